// make web: the page in BUILD/web/, with the engine's package files in engine/ and the board and
// the rules (cm-chessboard, chess.js) vendored from node_modules, as package-lock.json pins them.
//   node web/build.mjs BUILD
import { cpSync, existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const build = process.argv[2] || join(root, "build-wasm");
const out = join(build, "web");

function fail(message) {
  console.error(`make web: ${message}`);
  process.exit(1);
}

// What npm installed must be what the lock file names.
const lock = JSON.parse(readFileSync(join(root, "package-lock.json"), "utf8"));
for (const name of ["chess.js", "cm-chessboard"]) {
  const manifest = join(root, "node_modules", name, "package.json");
  if (!existsSync(manifest)) fail(`node_modules/${name} is missing: run npm ci`);
  const installed = JSON.parse(readFileSync(manifest, "utf8")).version;
  const locked = lock.packages[`node_modules/${name}`]?.version;
  if (installed !== locked) fail(`node_modules/${name} is ${installed}, package-lock.json has ${locked}: run npm ci`);
}

const pkg = JSON.parse(readFileSync(join(root, "js", "package.json"), "utf8"));
for (const file of pkg.files) if (!existsSync(join(build, file))) fail(`${join(build, file)} is missing: make wasm builds it`);

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
for (const file of ["index.html", "app.mjs", "style.css"]) cpSync(join(root, "web", file), join(out, file));
for (const file of pkg.files) cpSync(join(build, file), join(out, "engine", file));

const vendor = (name, pieces) => {
  for (const [from, to] of pieces) {
    cpSync(join(root, "node_modules", name, from), join(out, "vendor", name, to), {
      recursive: true,
      filter: (path) => !/\.(scss|map)$/.test(path),
    });
  }
};
vendor("chess.js", [["dist/esm/chess.js", "chess.js"], ["LICENSE", "LICENSE"]]);
vendor("cm-chessboard", [["src", "src"], ["assets", "assets"], ["LICENSE", "LICENSE"]]);
console.log(`make web: the page is in ${out}`);
