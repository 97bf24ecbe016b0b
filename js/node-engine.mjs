// Starts a WebAssembly engine in Node: its build's script and .wasm from this folder.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { startEngine } = require("./host.js");

export const BUILDS = ["pthreads", "asyncify"];

// The options of startEngine in host.js, with build: "pthreads" or "asyncify".
export function startNodeEngine({ build = "pthreads", ...options }) {
  if (!BUILDS.includes(build)) throw new Error(`unknown build ${build}: pthreads or asyncify`);
  const factory = require(`./quentar-${build}.js`);
  // Given the bytes, the loader does not try to fetch a file path.
  const wasmBinary = readFileSync(new URL(`./quentar-${build}.wasm`, import.meta.url));
  return startEngine(factory, { ...options, wasmBinary });
}
