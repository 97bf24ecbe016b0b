// The page in headless Chromium, as a person would use it: served cross-origin isolated (the
// threads build) or not (the Asyncify build), it must start its engine, play 10 moves against
// the user through the board's own mouse events (every engine move checked with chess.js), run
// an analysis for 2 s and stop it, and show what it found; the package's API must work in a
// module Worker of the page as well.
//
//   node tests/wasm/page_test.mjs [--no-isolation] [--screenshot FILE] [WEB_DIR]
//
// Prints the start-up, stop and isready times it measured in the page, then a closing line.
import { Chess } from "chess.js";
import { join } from "node:path";
import { launchChromium, openPage, ROOT, startServer } from "./browser.mjs";

const args = process.argv.slice(2);
const take = (name) => {
  const at = args.indexOf(name);
  return at < 0 ? undefined : args.splice(at, 2)[1];
};
const screenshot = take("--screenshot");
const isolated = !args.includes("--no-isolation");
const webDir = args.filter((a) => a !== "--no-isolation")[0] || join(ROOT, "build-wasm", "web");
const expectedBuild = isolated ? "pthreads" : "asyncify";
const USER_MOVES = 10;
const ANALYSIS_MS = 2000;

const failures = [];
const errors = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
  return ok;
};

// The user's moves: a plain opening where it fits, else a seeded choice among the moves that do
// not allow mate at once (so that the game lasts its 10 moves and the analysis has a position).
const OPENING = ["e4", "Nf3", "Bc4", "O-O", "d3", "c3", "Re1", "h3", "Nbd2", "a4", "Bb3", "Nf1"];
let seed = 29;
function userMove(game) {
  const safe = game.moves({ verbose: true }).filter((m) => {
    if (m.promotion) return false;  // the board would ask for the piece
    game.move(m);
    const allowsMate = game.moves().some((reply) => reply.endsWith("#"));
    game.undo();
    return !allowsMate;
  });
  const list = safe.length ? safe : game.moves({ verbose: true });
  const book = OPENING.map((san) => list.find((m) => m.san === san)).find(Boolean);
  if (book) return book;
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return list[seed % list.length];
}

async function clickSquare(page, square) {
  const box = await (await page.$(`#board rect[data-square="${square}"]`)).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const bestmoves = (page) => page.evaluate(() => window.quentar.lines.filter((l) => l.startsWith("bestmove")).length);

async function waitFor(page, fn, arg, timeout = 30000) {
  await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
}

async function play(page) {
  await page.select("#movetime", "100");
  let game = new Chess();
  for (let n = 0; n < USER_MOVES; n++) {
    if (game.isGameOver()) {
      // A finished game: a new one, through its button.
      await page.click("#new-game");
      game = new Chess();
    }
    await waitFor(page, (fen) => document.getElementById("fen").value === fen &&
      document.getElementById("game-status").textContent === "Your move", game.fen());
    const move = userMove(game);
    const before = await bestmoves(page);
    await clickSquare(page, move.from);
    await clickSquare(page, move.to);
    game.move(move);
    if (game.isGameOver()) continue;
    // The engine's answer: a legal move in the position after ours, then shown on the board.
    await waitFor(page, (count) => window.quentar.lines.filter((l) => l.startsWith("bestmove")).length > count, before);
    const answer = await page.evaluate(() => window.quentar.lines.filter((l) => l.startsWith("bestmove")).at(-1));
    const uci = answer.split(" ")[1];
    const legal = game.moves({ verbose: true }).find((m) => m.from + m.to + (m.promotion ?? "") === uci);
    if (!check(legal, `move ${n + 1}: the engine played ${uci}, not legal after ${move.san} in ${game.fen()}`)) return;
    game.move(legal);
    await waitFor(page, (fen) => document.getElementById("fen").value === fen, game.fen());
    // The board shows the game's position once its animation is over.
    const placement = game.board().flat().filter(Boolean).map((p) => `${p.color}${p.type}@${p.square}`).sort().join(" ");
    await waitFor(page, (expected) => [...document.querySelectorAll("#board g[data-piece][data-square]")]
      .map((g) => `${g.dataset.piece}@${g.dataset.square}`).sort().join(" ") === expected, placement, 5000)
      .catch(() => failures.push(`move ${n + 1}: the board does not show ${game.fen()}`));
  }
  await waitFor(page, (fen) => document.getElementById("fen").value === fen, game.fen(), 5000)
    .catch(() => failures.push("the page's position is not the game's"));
  console.log(`played: ${game.history().join(" ")}`);
  if (game.isGameOver()) {
    await page.click("#new-game");
    game = new Chess();
  }
  return game;
}

async function analyse(page, game) {
  const before = await bestmoves(page);
  await page.click("#analyse");
  await waitFor(page, () => document.body.dataset.mode === "analysis");
  await waitFor(page, () => document.getElementById("pv").textContent !== "–");
  // isready during the search, answered at once.
  const isready = [];
  for (let i = 0; i < 3; i++) {
    await new Promise((resolve) => setTimeout(resolve, ANALYSIS_MS / 4));
    const sent = await page.evaluate(() => {
      const at = window.quentar.lines.length;
      window.quentar.probe = { at, time: performance.now() };
      window.quentar.send("isready");
      return at;
    });
    await waitFor(page, (at) => window.quentar.lines.slice(at).includes("readyok"), sent, 5000);
    isready.push(await page.evaluate(() => {
      const { at, time } = window.quentar.probe;
      const index = window.quentar.lines.indexOf("readyok", at);
      return window.quentar.times[index] - time;
    }));
  }
  await new Promise((resolve) => setTimeout(resolve, ANALYSIS_MS / 4));
  const shown = await page.evaluate(() => Object.fromEntries(
    ["depth", "score", "nps", "nodes", "pv"].map((id) => [id, document.getElementById(id).textContent])));
  check(Number(shown.depth) >= 8, `analysis depth ${shown.depth} after 2 s`);
  check(/^[+-]?\d+\.\d\d|^#-?\d+/.test(shown.score), `analysis score '${shown.score}'`);
  check(Number(shown.nps.replace(/,/g, "")) > 10000, `analysis speed '${shown.nps}'`);
  check(shown.pv.split(" ").length >= 2, `analysis PV '${shown.pv}'`);
  check(await bestmoves(page) === before, "the analysis ended before its stop");
  await page.click("#stop");
  await waitFor(page, (count) => window.quentar.lines.filter((l) => l.startsWith("bestmove")).length > count, before, 5000);
  const answer = await page.evaluate(() => window.quentar.lines.filter((l) => l.startsWith("bestmove")).at(-1));
  const uci = answer.split(" ")[1];
  check(game.moves({ verbose: true }).some((m) => m.from + m.to + (m.promotion ?? "") === uci),
    `analysis bestmove ${uci} not legal in ${game.fen()}`);
  await waitFor(page, () => document.getElementById("eval").textContent.includes("piece-square"), undefined, 10000);
  const stop = await page.evaluate(() => window.quentar.timings.stops.at(-1));
  console.log(`analysis: depth ${shown.depth}, score ${shown.score}, ${shown.nps} nodes/s, pv ${shown.pv}`);
  return { stop, isready };
}

// The package's API from a module Worker of the page: one search, then quit.
async function workerApi(page) {
  const result = await page.evaluate(async () => {
    const source = `import { createEngine } from "${location.origin}/engine/index.mjs";
      const engine = await createEngine({ threads: 2 });
      engine.onLine((line) => {
        if (line.startsWith("bestmove"))
          engine.quit().then((status) => postMessage({ build: engine.build, threads: engine.threads, line, status }));
      });
      engine.send("position startpos moves e2e4");
      engine.send("go depth 8");`;
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })), { type: "module" });
    return new Promise((resolve) => {
      worker.onmessage = ({ data }) => resolve(data);
      worker.onerror = (event) => resolve({ error: event.message || "failed" });
      setTimeout(() => resolve({ error: "no bestmove in 20 s" }), 20000);
    });
  });
  const threads = isolated ? 2 : 1;
  check(result.build === expectedBuild && result.threads === threads && result.status === 0 &&
    /^bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$/.test(result.line ?? ""), `the API in a Worker: ${JSON.stringify(result)}`);
}

const server = await startServer(webDir, { isolated });
const chromium = await launchChromium();
let timings = {};
try {
  const page = await openPage(chromium.browser, server.url, errors);
  await page.waitForFunction(() => !!window.quentar, { timeout: 30000 });
  await page.evaluate(() => window.quentar.ready);
  const state = await page.evaluate(() => ({ build: window.quentar.build, isolated: crossOriginIsolated, ...window.quentar.timings }));
  check(state.build === expectedBuild, `the page took the ${state.build} build, not ${expectedBuild}`);
  check(state.isolated === isolated, `crossOriginIsolated is ${state.isolated}`);
  timings = { uciok: state.uciok, readyok: state.readyok };
  const game = await play(page);
  if (game && !failures.length) Object.assign(timings, await analyse(page, game));
  if (screenshot) await page.screenshot({ path: screenshot });
  await workerApi(page);
} catch (error) {
  failures.push(`${error.message}`);
} finally {
  await chromium.close();
  server.stop();
}
failures.push(...errors);

const ms = (x) => (x === undefined ? "-" : `${x.toFixed(0)} ms`);
console.log(`${expectedBuild} build, ${isolated ? "isolated" : "not isolated"} page: uciok ${ms(timings.uciok)}, ` +
  `readyok ${ms(timings.readyok)} after the engine's creation; stop ${ms(timings.stop)}; ` +
  `isready during the search ${(timings.isready || []).map(ms).join(", ") || "-"}`);
for (const failure of failures) console.log(`FAIL: ${failure}`);
console.log(`page: ${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
