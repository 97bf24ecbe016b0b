// Speed of the WebAssembly builds against the native engine, side by side in one run: each round
// runs `bench` natively, in Node (threads build and Asyncify build) and in headless Chromium (the
// threads build on a cross-origin isolated page, the Asyncify build on a plain one), in turn, and
// a UCI search to a fixed depth the same way (the wasm builds then poll their input as in play).
//
//   node bench/wasm_speed.mjs [--rounds N] [--depth D] [--native build/quentar]
//
// Needs make web (and npm ci for puppeteer-core). Prints each run, then per engine the median and
// best nodes per second, the ratio to native, and the node counts (which must all be equal).
import { spawn } from "node:child_process";
import { join } from "node:path";
import { launchChromium, ROOT, startServer } from "../tests/wasm/browser.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : args[at + 1];
};
const rounds = Number(option("--rounds", 3));
const depth = Number(option("--depth", 16));
const native = option("--native", join(ROOT, "build", "quentar"));
const web = join(ROOT, "build-wasm", "web");
const SEARCH = [
  "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
  `go depth ${depth}`,
];

// bench: "Nodes searched: N" and "Nodes/second: N". search: the last report line before bestmove.
function parse(kind, lines) {
  if (kind === "bench") {
    const nodes = Number(/Nodes searched: (\d+)/.exec(lines.join("\n"))?.[1]);
    const nps = Number(/Nodes\/second: (\d+)/.exec(lines.join("\n"))?.[1]);
    return { nodes, nps };
  }
  const report = lines.filter((l) => / nodes \d+ nps \d+ .*pv /.test(l)).at(-1) ?? "";
  const nodes = Number(/ nodes (\d+)/.exec(report)?.[1]);
  const time = Number(/ time (\d+)/.exec(report)?.[1]);
  return { nodes, nps: time > 0 ? Math.round(nodes / time * 1000) : 0 };
}

function runProcess(command, commandArgs, env, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, commandArgs, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (input && /^bestmove/m.test(out)) child.stdin.end("quit\n");
    });
    child.on("error", reject);
    child.on("exit", () => resolve(out.split("\n")));
    if (input) child.stdin.write(input.join("\n") + "\n");
    else child.stdin.end();
  });
}

const node = (build) => async (kind) => runProcess(process.execPath, [join(ROOT, "build-wasm", "quentar.mjs"),
  ...(kind === "bench" ? ["bench"] : [])], { QUENTAR_WASM_BUILD: build }, kind === "bench" ? null : SEARCH);

// The page itself hosts the runs: its own engine waits for input meanwhile, costing nothing.
async function chromiumEngine(browser, url, build) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => !!window.quentar, { timeout: 30000 });
  await page.evaluate(() => window.quentar.ready);
  return async (kind) => {
    // A page in the background gets a renderer of lower priority.
    await page.bringToFront();
    return page.evaluate(async (build, kind, search) => {
      const { createEngine } = await import("./engine/index.mjs");
      const lines = [];
      const engine = await createEngine({ build, arguments: kind === "bench" ? ["bench"] : [], onLine: (l) => lines.push(l) });
      if (kind === "bench") {
        await engine.exited;
      } else {
        await new Promise((resolve) => {
          engine.onLine((l) => { if (l.startsWith("bestmove")) resolve(); });
          for (const line of search) engine.send(line);
        });
        await engine.quit();
      }
      return lines;
    }, build, kind, SEARCH);
  };
}

const isolated = await startServer(web, { isolated: true });
const plain = await startServer(web, { isolated: false });
const chromium = await launchChromium();
const engines = {
  native: (kind) => runProcess(native, kind === "bench" ? ["bench"] : [], {}, kind === "bench" ? null : SEARCH),
  "node pthreads": node("pthreads"),
  "node asyncify": node("asyncify"),
  "chromium pthreads": await chromiumEngine(chromium.browser, isolated.url, "pthreads"),
  "chromium asyncify": await chromiumEngine(chromium.browser, plain.url, "asyncify"),
};
const results = {};
try {
  for (let round = 1; round <= rounds; round++) {
    for (const kind of ["bench", "search"]) {
      for (const [name, run] of Object.entries(engines)) {
        const result = parse(kind, await run(kind));
        ((results[kind] ??= {})[name] ??= []).push(result);
        console.log(`round ${round} ${kind} ${name}: ${result.nodes} nodes, ${result.nps} nodes/s`);
      }
    }
  }
} finally {
  await chromium.close();
  isolated.stop();
  plain.stop();
}

// On a shared machine single runs vary: the ratio is taken round by round (each engine against
// the native run just before it), and the best run is shown beside the median.
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const [kind, byEngine] of Object.entries(results)) {
  console.log(`\n${kind === "bench" ? "bench" : `search to depth ${depth}`} (${rounds} rounds)` +
    "      median nodes/s    best   ratio to native (median of rounds)");
  for (const [name, runs] of Object.entries(byEngine)) {
    const nps = runs.map((r) => r.nps);
    const ratio = median(runs.map((r, i) => r.nps / byEngine.native[i].nps));
    const counts = [...new Set(runs.map((r) => r.nodes))].join("/");
    console.log(`  ${name.padEnd(18)} ${String(median(nps)).padStart(9)} ${String(Math.max(...nps)).padStart(9)}` +
      `   ${ratio.toFixed(2)}x   nodes ${counts}`);
  }
}
