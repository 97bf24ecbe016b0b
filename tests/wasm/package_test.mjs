// The npm package as a user gets it: the packed tarball installed into an empty folder, then, in
// a Node program of that folder, one search through the API with each build, a fatal position,
// and the installed command's --version.
//
//   node tests/wasm/package_test.mjs build-wasm/quentar-VERSION.tgz
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const tarball = resolve(process.argv[2] || "");
const dir = mkdtempSync(join(tmpdir(), "quentar-package-"));
const failures = [];
try {
  writeFileSync(join(dir, "package.json"), JSON.stringify({ name: "uses-quentar", private: true }));
  // The package has no dependencies: nothing is fetched.
  execFileSync("npm", ["install", "--no-audit", "--no-fund", "--offline", "--silent", tarball], { cwd: dir, stdio: "inherit" });

  writeFileSync(join(dir, "search.mjs"), `
import { createEngine } from "quentar";
const START_MOVES = "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3".split(" ");
const REPLIES = "a7a6 a7a5 b7b6 b7b5 c7c6 c7c5 d7d6 d7d5 e7e6 e7e5 f7f6 f7f5 g7g6 g7g5 h7h6 h7h5 b8a6 b8c6 g8f6 g8h6".split(" ");
const failures = [];
for (const [build, threads] of [["pthreads", 2], ["asyncify", 1]]) {
  const engine = await createEngine({ build, threads });
  const lines = [];
  engine.onLine((line) => lines.push(line));
  const best = new Promise((resolve) => engine.onLine((line) => { if (line.startsWith("bestmove")) resolve(line); }));
  engine.send("uci");
  engine.send("position startpos moves e2e4");
  engine.send("go depth 10");
  const move = (await best).split(" ")[1];
  if (engine.build !== build || engine.threads !== threads) failures.push(build + ": started " + engine.build + " with " + engine.threads + " threads");
  if (!REPLIES.includes(move)) failures.push(build + ": bestmove " + move + " is no reply to e2e4");
  if (!lines.includes("uciok")) failures.push(build + ": no uciok");
  if (!lines.some((l) => / depth 10 .* pv /.test(l))) failures.push(build + ": no depth 10 report");
  const status = await engine.quit();
  if (status !== 0) failures.push(build + ": quit ended with status " + status);
  console.log(build + ": bestmove " + move + ", status " + status);
}
// A malformed position ends the engine with status 1 after its message.
const bad = await createEngine({ build: "asyncify" });
const said = [];
bad.onLine((line) => said.push(line));
bad.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1");
const status = await bad.exited;
if (status !== 1 || !said.some((l) => l === "*** FEN ERR ***" || l === "*** ERRORE ***")) failures.push("bad FEN: status " + status + ", " + JSON.stringify(said));
// A command-line mode through the API.
const out = [];
const perft = await createEngine({ arguments: ["perft", "3"], onLine: (line) => out.push(line) });
if ((await perft.exited) !== 0 || !out.includes("Nodes searched: 8902")) failures.push("perft 3: " + out.slice(-2).join(" | "));
if (START_MOVES.length !== 20) failures.push("test table");
for (const failure of failures) console.log("FAIL: " + failure);
process.exit(failures.length ? 1 : 0);
`);
  const run = spawnSync(process.execPath, ["search.mjs"], { cwd: dir, encoding: "utf8", timeout: 120000 });
  process.stdout.write(run.stdout);
  if (run.stderr) failures.push(`standard error: ${run.stderr.trim()}`);
  if (run.status !== 0) failures.push(`the API program ended with status ${run.status}`);

  const version = spawnSync(join(dir, "node_modules", ".bin", "quentar"), ["--version"], { encoding: "utf8", timeout: 60000 });
  if (!/^QUENTAR \d+\.\d+\.\d+ \(verzione MULTICORE\)\n$/.test(version.stdout) || version.status !== 0)
    failures.push(`quentar --version: '${version.stdout}' status ${version.status}`);
} catch (error) {
  failures.push(error.message);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
for (const failure of failures) console.log(`FAIL: ${failure}`);
console.log(`package: ${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
