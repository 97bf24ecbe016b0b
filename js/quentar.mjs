#!/usr/bin/env node
// QUENTAR as a Node program: the WebAssembly engine on standard input and output, with the
// native program's command-line modes (bench, perft, eval, --help, --version) and exit status.
// The threads build runs unless QUENTAR_WASM_BUILD=asyncify picks the one without threads.
import { startNodeEngine } from "./node-engine.mjs";

const build = process.env.QUENTAR_WASM_BUILD || "pthreads";

// Output the other side has closed: nobody is left to talk to, so leave as "quit" does.
process.stdout.on("error", () => process.exit(0));
process.stderr.on("error", () => {});

let engine;
try {
  engine = startNodeEngine({
    build,
    arguments: process.argv.slice(2),
    // Ready before main starts: the engine's main, the background job and the table fill's
    // helper (search threads come when DuzidozMode asks for them).
    poolSize: 3,
    // Byte for byte, as the native program writes: an unterminated fatal message included.
    onOutput: (fd, bytes) => (fd === 2 ? process.stderr : process.stdout).write(bytes),
    onExit: (status) => process.exit(status),
  });
} catch (error) {
  console.error(error.message);
  process.exit(2);
}
engine.ready.catch((error) => {
  console.error(`quentar: the engine did not start: ${error}`);
  process.exit(1);
});
process.stdin.on("data", (chunk) => engine.write(new Uint8Array(chunk)));
process.stdin.on("end", () => engine.end());
process.stdin.on("error", () => engine.end());
