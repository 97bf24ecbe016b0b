// The page: a board to play QUENTAR or to analyse with it. The engine runs in a Worker (the npm
// package's createEngine); chess.js keeps the game and its rules, cm-chessboard draws the board
// and takes the moves. For automated tests the page exposes window.quentar (see the end).
import { Chess } from "./vendor/chess.js/chess.js";
import { Chessboard, COLOR, INPUT_EVENT_TYPE, FEN } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Markers } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { Arrows, ARROW_TYPE } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js";
import {
  PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE,
} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { createEngine, defaultBuild } from "./engine/index.mjs";

const $ = (id) => document.getElementById(id);
const LOG_LINES = 400;

// ---------------------------------------------------------------------------------------------
// The game

let startFen = null; // the position the game started from; null for the usual start
let game = new Chess();
// Raised on every change of the game: a search result for an older version is dropped.
let gameVersion = 0;
let mode = "play";
let userSide = "w";

function setGame(fen, sanOrUciMoves = []) {
  const next = new Chess(fen ?? undefined);
  for (const text of sanOrUciMoves) {
    if (!playText(next, text)) throw new Error(`not a legal move here: ${text}`);
  }
  startFen = fen;
  game = next;
  gameVersion++;
}

// A move as SAN (Nf3) or coordinates (g1f3, e7e8q) on a chess.js game; false when illegal.
function playText(chess, text) {
  const coordinates = /^([a-h][1-8])([a-h][1-8])([nbrq])?$/.exec(text);
  try {
    if (coordinates) chess.move({ from: coordinates[1], to: coordinates[2], promotion: coordinates[3] });
    else chess.move(text);
    return true;
  } catch {
    return false;
  }
}

function uciMoves(chess) {
  return chess.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion ?? ""));
}

function positionCommand(chess) {
  const moves = uciMoves(chess);
  const base = startFen ? `position fen ${startFen}` : "position startpos";
  return moves.length ? `${base} moves ${moves.join(" ")}` : base;
}

function moveListText(chess) {
  const history = chess.history();
  const first = new Chess(startFen ?? undefined);
  let number = Number(first.fen().split(" ")[5]);
  let white = first.turn() === "w";
  const parts = [];
  if (!white && history.length) parts.push(`${number}...`);
  for (const san of history) {
    if (white) parts.push(`${number}.`);
    parts.push(san);
    if (!white) number++;
    white = !white;
  }
  return parts.join(" ");
}

// ---------------------------------------------------------------------------------------------
// The board

const board = new Chessboard($("board"), {
  position: FEN.start,
  assetsUrl: "vendor/cm-chessboard/assets/",
  style: { pieces: { file: "pieces/staunty.svg" }, animationDuration: 150 },
  extensions: [{ class: Markers, props: { autoMarkers: null } }, { class: Arrows }, { class: PromotionDialog }],
});

function userMayMove() {
  if (game.isGameOver()) return false;
  return mode === "analysis" || (game.turn() === userSide && !search);
}

function onUserMove(from, to, promotion) {
  if (!playText(game, from + to + (promotion ?? ""))) return false;
  gameVersion++;
  afterGameChange();
  return true;
}

board.enableMoveInput((event) => {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      if (!userMayMove()) return false;
      const moves = game.moves({ square: event.squareFrom, verbose: true });
      board.removeLegalMovesMarkers();
      board.addLegalMovesMarkers(moves);
      return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      board.removeLegalMovesMarkers();
      const legal = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
      if (!legal.length) return false;
      if (legal[0].promotion) {
        const color = game.turn() === "w" ? COLOR.white : COLOR.black;
        board.showPromotionDialog(event.squareTo, color, (result) => {
          if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
            onUserMove(event.squareFrom, event.squareTo, result.piece.charAt(1));
          } else {
            board.setPosition(game.fen(), true);
          }
        });
        return true;
      }
      return onUserMove(event.squareFrom, event.squareTo);
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
      board.removeLegalMovesMarkers();
      return undefined;
    default:
      return undefined;
  }
});

// ---------------------------------------------------------------------------------------------
// The engine

const lines = [];
const times = [];
let engine = null;
let resolveReady;
const ready = new Promise((resolve) => { resolveReady = resolve; });
const timings = { created: 0, uciok: 0, readyok: 0, stops: [] };
// For automated tests: ready resolves once the engine has answered "uci" and "isready"; send
// passes one UCI line; lines holds every engine output line so far, and times when each came
// (performance.now()); timings: from the engine's creation to "uciok" and "readyok", and the
// latency of each stop the page sent; build: the engine's build.
window.quentar = { ready, lines, times, timings, build: defaultBuild(), send: (line) => engine?.send(line) };

// The running search, if any: { kind: "play" | "analysis", turn, done (a promise of the move) }.
let search = null;
let finishSearch = null;
let stopSentAt = 0;

// The panel and the log are drawn at most every DRAW_MS: a deep search reports faster than that,
// and the page must stay quick to pass "stop" on.
const DRAW_MS = 100;
let drawPending = false;
let latestInfo = [];  // report lines since the last drawing
let logPending = [];

function scheduleDraw() {
  if (drawPending) return;
  drawPending = true;
  setTimeout(() => {
    drawPending = false;
    for (const line of latestInfo.splice(0)) showInfo(line);
    appendLog(logPending.splice(0));
  }, DRAW_MS);
}

function handleLine(line) {
  const now = performance.now();
  lines.push(line);
  times.push(now);
  logPending.push(line);
  scheduleDraw();
  if (line === "uciok" && !timings.uciok) timings.uciok = now - timings.created;
  else if (line === "readyok" && !timings.readyok) {
    timings.readyok = now - timings.created;
    resolveReady();
  } else if (line.startsWith("info ")) {
    // Only the last PV report and the last depth matter for the panel.
    if (/ pv /.test(line)) latestInfo = latestInfo.filter((l) => !/ pv /.test(l));
    if (line.startsWith("info depth")) latestInfo = latestInfo.filter((l) => !l.startsWith("info depth"));
    latestInfo.push(line);
  } else if (line.startsWith("bestmove")) {
    if (stopSentAt) {
      timings.stops.push(now - stopSentAt);
      stopSentAt = 0;
    }
    const finish = finishSearch;
    search = null;
    finishSearch = null;
    if (finish) finish(line.split(" ")[1]);
  }
}

function appendLog(newLines) {
  if (!newLines.length) return;
  const log = $("log");
  const text = log.textContent + newLines.join("\n") + "\n";
  log.textContent = text.length > LOG_LINES * 120 ? text.slice(text.indexOf("\n", text.length - LOG_LINES * 60) + 1) : text;
}

async function stopSearch() {
  if (!search) return;
  const { done } = search;
  if (!stopSentAt) stopSentAt = performance.now();
  engine.send("stop");
  await done;
}

// Starts a search of the current position; resolves with its bestmove (after any earlier search
// has ended: the engine runs one at a time).
async function startSearch(kind, goCommand) {
  await stopSearch();
  latestInfo = [];
  clearInfo();
  const turn = game.turn();
  const done = new Promise((resolve) => { finishSearch = resolve; });
  search = { kind, turn, done, fen: game.fen() };
  engine.send(positionCommand(game));
  engine.send(goCommand);
  return done;
}

async function engineMove() {
  const version = gameVersion;
  const move = await startSearch("play", `go movetime ${$("movetime").value}`);
  if (version !== gameVersion || mode !== "play") return;
  if (move === "NULL" || !playText(game, move)) {
    setStatus(`the engine answered ${move}, which is not a legal move here`);
    return;
  }
  gameVersion++;
  afterGameChange();
}

async function analyse() {
  showEval();
  await startSearch("analysis", "go infinite");
}

// ---------------------------------------------------------------------------------------------
// What the page shows

function clearInfo() {
  for (const id of ["depth", "score", "nps", "nodes", "pv"]) $(id).textContent = "–";
  board.removeArrows();
}

// "info depth N", and the report lines: info time T nodes N nps X score cp S depth D ... pv M...
function showInfo(line) {
  if (!search) return;
  const words = line.split(" ");
  const field = (name) => {
    const at = words.indexOf(name);
    return at >= 0 ? words[at + 1] : undefined;
  };
  if (words[1] === "depth") {
    $("depth").textContent = words[2];
    return;
  }
  const nodes = field("nodes");
  if (nodes !== undefined) $("nodes").textContent = Number(nodes).toLocaleString("en");
  const nps = field("nps");
  if (nps !== undefined && Number(nps) > 0) $("nps").textContent = Number(nps).toLocaleString("en");
  const at = words.findIndex((w) => w === "score" || w === "lowerbound" || w === "upperbound");
  if (at < 0) return;
  const depth = field("depth");
  if (depth !== undefined) $("depth").textContent = depth;
  // Scores are the side to move's: shown from White's side.
  const sign = search.turn === "w" ? 1 : -1;
  const value = Number(words[at + 2]) * sign;
  const bound = words[at] === "lowerbound" ? (sign > 0 ? " ≥" : " ≤") : words[at] === "upperbound" ? (sign > 0 ? " ≤" : " ≥") : "";
  $("score").textContent = (words[at + 1] === "mate" ? `#${value}` : (value > 0 ? "+" : "") + (value / 100).toFixed(2)) + bound;
  const pvAt = words.indexOf("pv");
  if (pvAt >= 0) showPv(words.slice(pvAt + 1));
}

function showPv(moves) {
  const line = new Chess(search.fen);
  const sans = [];
  for (const move of moves) {
    const number = line.moveNumber();
    const white = line.turn() === "w";
    if (!playText(line, move)) break;
    const san = line.history().at(-1);
    sans.push(white ? `${number}. ${san}` : sans.length ? san : `${number}... ${san}`);
  }
  $("pv").textContent = sans.join(" ") || "–";
  board.removeArrows();
  if (moves[0] && mode === "analysis") board.addArrow(ARROW_TYPE.default, moves[0].slice(0, 2), moves[0].slice(2, 4));
}

function setStatus(text) { $("game-status").textContent = text; }

function gameOverText() {
  if (game.isCheckmate()) return `Checkmate: ${game.turn() === "w" ? "Black" : "White"} wins`;
  if (game.isStalemate()) return "Draw by stalemate";
  if (game.isThreefoldRepetition()) return "Draw by repetition";
  if (game.isInsufficientMaterial()) return "Draw: insufficient material";
  if (game.isDraw()) return "Draw by the fifty-move rule";
  return "";
}

function refresh() {
  board.setPosition(game.fen(), true);
  $("fen").value = game.fen();
  $("moves").value = moveListText(game);
  $("notation-error").textContent = "";
  const over = gameOverText();
  if (over) setStatus(over);
  else if (mode === "analysis") setStatus(`Analysis: ${game.turn() === "w" ? "White" : "Black"} to move`);
  else setStatus(game.turn() === userSide ? "Your move" : "QUENTAR is thinking…");
}

// The static evaluation, from the engine's "eval" mode in a short-lived engine of its own.
let evalVersion = 0;
async function showEval() {
  const version = ++evalVersion;
  const output = [];
  const evaluator = await createEngine({ build: "asyncify", arguments: ["eval", game.fen()], onLine: (l) => output.push(l) });
  await evaluator.exited;
  if (version === evalVersion) $("eval").textContent = output.join("\n");
}

// After every change of the game, by either side or by the boxes.
function afterGameChange() {
  refresh();
  if (game.isGameOver()) return;
  if (mode === "analysis") analyse();
  else if (game.turn() !== userSide) engineMove();
}

// ---------------------------------------------------------------------------------------------
// Controls

function setMode(next) {
  mode = next;
  document.body.dataset.mode = mode;
  $("eval-box").open = mode === "analysis";
  stopSearch().then(() => {
    if (mode === "play") board.setOrientation(userSide === "w" ? COLOR.white : COLOR.black);
    afterGameChange();
    if (mode === "play") clearInfo();
  });
}

for (const radio of document.querySelectorAll("input[name=mode]")) {
  radio.addEventListener("change", () => { if (radio.checked) setMode(radio.value); });
}

$("side").addEventListener("change", () => {
  userSide = $("side").value;
  if (mode === "play") setMode("play");
});

$("threads").addEventListener("change", async () => {
  await stopSearch();
  const threads = Number($("threads").value);
  engine.send(`setoption name DuzidozMode value ${threads > 1}`);
  engine.send(`setoption name DuzidozCPUsSizings value ${threads}`);
  if (mode === "analysis") analyse();
  else if (game.turn() !== userSide) engineMove();
});

$("new-game").addEventListener("click", async () => {
  await stopSearch();
  setGame(null);
  afterGameChange();
});

$("take-back").addEventListener("click", async () => {
  await stopSearch();
  const plies = mode === "play" && game.turn() === userSide ? 2 : 1;
  const moves = uciMoves(game).slice(0, -plies);
  setGame(startFen, moves);
  refresh();
  if (mode === "analysis") analyse();
  else if (game.turn() !== userSide) engineMove();
});

$("flip").addEventListener("click", () => {
  board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white, true);
});

$("analyse").addEventListener("click", () => {
  if (mode !== "analysis") {
    document.querySelector("input[name=mode][value=analysis]").checked = true;
    setMode("analysis");
  } else if (!search) {
    analyse();
  }
});

$("stop").addEventListener("click", () => stopSearch());

$("set-fen").addEventListener("click", async () => {
  const fen = $("fen").value.trim();
  try {
    new Chess(fen);
  } catch (error) {
    $("notation-error").textContent = `FEN: ${error.message}`;
    return;
  }
  await stopSearch();
  setGame(fen);
  afterGameChange();
});

$("set-moves").addEventListener("click", async () => {
  // Move numbers, results and comments are skipped; the moves are played from the start position.
  const words = $("moves").value.replace(/\{[^}]*\}/g, " ").split(/\s+/)
    .map((w) => w.replace(/^\d+\.+/, "")).filter((w) => w && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(w));
  try {
    setGame(startFen, words);
  } catch (error) {
    $("notation-error").textContent = error.message;
    return;
  }
  await stopSearch();
  afterGameChange();
});

// ---------------------------------------------------------------------------------------------
// Start

const build = window.quentar.build;
document.body.dataset.mode = mode;
$("engine-status").textContent = "starting the engine…";
if (build !== "pthreads") {
  $("threads").disabled = true;
  $("threads").title = "Threads need a cross-origin isolated page (the pthreads build)";
}
timings.created = performance.now();
try {
  engine = await createEngine({ build, onLine: handleLine });
} catch (error) {
  $("engine-status").textContent = `the engine could not start: ${error.message}`;
  throw error;
}
engine.exited.then((status) => {
  $("engine-status").textContent = `the engine has stopped (status ${status})`;
  board.disableMoveInput();
});
engine.send("uci");
engine.send("isready");
await ready;
$("engine-status").textContent =
  `${build === "pthreads" ? "threads build (cross-origin isolated page)" : "single-thread build (page not cross-origin isolated)"}` +
  ` · ready in ${Math.round(timings.readyok)} ms`;
refresh();
setStatus("Your move");
