// The browser Worker that runs one engine (started by index.mjs). A classic script: the builds
// and host.js are loaded with importScripts, and the threads build's own Workers load its script
// the same way. Messages in: { start: { build, arguments, poolSize, baseUrl } }, then { line }.
// Messages out: { ready: true }, { line } for each output line, { exit: status } at the end.
"use strict";

let engine = null;
const pendingLines = [];
const encoder = new TextEncoder();

function start({ build, arguments: args, poolSize, baseUrl }) {
  const script = new URL(`quentar-${build}.js`, baseUrl).href;
  importScripts(new URL("host.js", baseUrl).href, script);
  const factory = build === "pthreads" ? self.QuentarPthreads : self.QuentarAsyncify;
  engine = self.QuentarHost.startEngine(factory, {
    arguments: args,
    poolSize,
    locateFile: (file) => new URL(file, baseUrl).href,
    // The threads build's Workers load the same script.
    mainScriptUrlOrBlob: script,
    onLine: (line) => postMessage({ line }),
    onExit: (status) => postMessage({ exit: status }),
  });
  for (const line of pendingLines.splice(0)) engine.write(encoder.encode(line + "\n"));
  engine.ready.then(() => postMessage({ ready: true }), (error) => {
    postMessage({ line: `engine failed to start: ${error}` });
    postMessage({ exit: 1 });
  });
}

self.onmessage = ({ data }) => {
  if (data.start) start(data.start);
  else if (data.line !== undefined) {
    if (engine) engine.write(encoder.encode(data.line + "\n"));
    else pendingLines.push(data.line);
  }
};
