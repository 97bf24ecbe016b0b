// QUENTAR as a JavaScript module, in Node and in browsers:
//
//   const engine = await createEngine({ threads: 2 });
//   engine.onLine((line) => console.log(line));
//   engine.send("position startpos moves e2e4");
//   engine.send("go movetime 1000");        // ... "bestmove ..."
//   await engine.quit();
//
// In a browser the engine runs in a Worker of its own (worker.js beside this file). Two builds:
// "pthreads" (threads on shared memory: Node, or a cross-origin isolated page) and "asyncify"
// (one thread, for any page); the default picks the first where it can run.

const inNode = typeof process === "object" && typeof process.versions?.node === "string" &&
  typeof window === "undefined";

// Largest DuzidozCPUsSizings.
export const MAX_THREADS = 4;

// "pthreads" where shared memory can be used, else "asyncify".
export function defaultBuild() {
  if (inNode) return "pthreads";
  const isolated = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === "function";
  return isolated ? "pthreads" : "asyncify";
}

// options:
//   threads    search threads, 1 to 4 (default 1); more than one sets DuzidozMode. The asyncify
//              build searches on one thread whatever this says.
//   build      "pthreads", "asyncify" or "auto" (default)
//   arguments  command-line words for a mode other than UCI (["bench"], ["eval", FEN]): the
//              engine prints and exits, and exited resolves with its status
//   baseUrl    in a browser, where the engine's files are (default: beside this module)
//   onLine     a first listener, which sees every line from the banner on
// Resolves once the engine runs, with an object:
//   send(line)    one line of UCI input (the newline is added)
//   onLine(cb)    cb(line) for each output line from now on; returns a function that removes it
//   quit()        sends "quit"; resolves with the exit status once the engine has ended
//   exited        a promise of the exit status
//   build, threads
export async function createEngine(options = {}) {
  const requested = options.build && options.build !== "auto" ? options.build : defaultBuild();
  if (requested !== "pthreads" && requested !== "asyncify")
    throw new Error(`unknown build ${requested}: pthreads, asyncify or auto`);
  const threads = Math.max(1, Math.min(MAX_THREADS, Math.floor(options.threads ?? 1)));
  const usedThreads = requested === "pthreads" ? threads : 1;
  const args = options.arguments ?? [];

  const listeners = new Set(options.onLine ? [options.onLine] : []);
  let resolveExit;
  const exited = new Promise((resolve) => { resolveExit = resolve; });
  let done = false;
  const emit = (line) => { for (const cb of [...listeners]) cb(line); };
  const finish = (status) => {
    if (done) return;
    done = true;
    resolveExit(status);
  };
  // The engine's main, the background job, the table fill's helper and the search threads.
  const poolSize = 2 + usedThreads;

  let input;
  if (inNode) {
    const { startNodeEngine } = await import("./node-engine.mjs");
    const encoder = new TextEncoder();
    const host = startNodeEngine({
      build: requested, arguments: args, poolSize,
      onLine: emit, onExit: finish,
    });
    input = (text) => host.write(encoder.encode(text + "\n"));
    await Promise.race([host.ready, exited]);
  } else {
    const base = options.baseUrl ? new URL(options.baseUrl, globalThis.location?.href) : new URL("./", import.meta.url);
    const worker = new Worker(new URL("worker.js", base));
    let started;
    const ready = new Promise((resolve, reject) => {
      started = resolve;
      worker.onerror = (event) => reject(new Error(`engine worker: ${event.message || "failed to load"}`));
    });
    worker.onmessage = ({ data }) => {
      if (data.line !== undefined) emit(data.line);
      else if (data.ready) started();
      else if (data.exit !== undefined) {
        finish(data.exit);
        worker.terminate();
      }
    };
    worker.postMessage({ start: { build: requested, arguments: args, poolSize, baseUrl: base.href } });
    input = (text) => worker.postMessage({ line: text });
    await Promise.race([ready, exited]);
  }

  if (usedThreads > 1 && args.length === 0) {
    input("setoption name DuzidozMode value true");
    input(`setoption name DuzidozCPUsSizings value ${usedThreads}`);
  }
  return {
    build: requested,
    threads: usedThreads,
    exited,
    send(line) {
      if (!done) input(String(line));
    },
    onLine(cb) {
      listeners.add(cb);
      return () => listeners.delete(cb);
    },
    quit() {
      if (!done) input("quit");
      return exited;
    },
  };
}
