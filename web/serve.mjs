// make serve: the page over HTTP on this machine, cross-origin isolated (the headers that let it
// use shared memory, and so the threads build), or not with --no-isolation.
//   node web/serve.mjs [--port N] [--host H] [--no-isolation] [--exit-with-input] DIR
// Port 0 takes a free one; the first line printed names the address. With --exit-with-input the
// server ends when its standard input does (a test's server dies with the test).
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return value;
};
const port = Number(option("--port", process.env.PORT || 8080));
const host = option("--host", "127.0.0.1");
const flags = ["--no-isolation", "--exit-with-input"];
const isolated = !args.includes("--no-isolation");
const dir = resolve(args.filter((a) => !flags.includes(a))[0] || "build-wasm/web");
if (args.includes("--exit-with-input")) {
  process.stdin.on("end", () => process.exit(0));
  process.stdin.resume();
}

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
};

// Every answer carries them: an error page is a document too.
const isolation = isolated ? {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
} : {};

const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  let file = normalize(join(dir, path));
  if (file !== dir && !file.startsWith(dir + sep)) {
    response.writeHead(403, isolation).end();
    return;
  }
  let stat;
  try {
    stat = statSync(file);
    if (stat.isDirectory()) stat = statSync((file = join(file, "index.html")));
  } catch {
    response.writeHead(404, { ...isolation, "Content-Type": "text/plain" }).end("not found\n");
    return;
  }
  response.writeHead(200, {
    ...isolation,
    "Content-Type": TYPES[extname(file)] || "application/octet-stream",
    "Content-Length": stat.size,
    "Cache-Control": "no-cache",
  });
  if (request.method === "HEAD") response.end();
  else createReadStream(file).pipe(response);
});

server.listen(port, host, () => {
  const { port: bound } = server.address();
  console.log(`serving ${dir} on http://${host}:${bound}/ (${isolated ? "cross-origin isolated" : "not isolated"})`);
});
process.on("SIGTERM", () => process.exit(0));
process.on("SIGINT", () => process.exit(0));
