// The host side of a WebAssembly engine, shared by Node (index.mjs, quentar.mjs) and the browser
// Worker (worker.js): it starts one of the two builds, writes input into the engine's input ring
// (src/platform/input_wasm.cpp) and hands every output line and the exit status to callbacks.
// A classic script, so that a Worker can load it with importScripts, and CommonJS for Node.
(function (root) {
  "use strict";

  // The ring's fields, as 32-bit words from its start, then its bytes.
  const HEAD = 0, TAIL = 1, CLOSED = 2, WAKE = 3, CAPACITY = 4, BYTES = 20;
  // While the ring is full, the rest waits here and is retried this often (milliseconds).
  const RETRY_MS = 1;

  // factory: QuentarPthreads or QuentarAsyncify. options:
  //   arguments      command-line words (["bench"], ...), none for UCI
  //   onLine(text)   each line of standard output, without its newline (an unterminated last
  //                  line comes at the end)
  //   onError(text)  each line of standard error (default: onLine)
  //   onOutput(fd, bytes)  instead of both: every write as it is (fd 1 or 2, a Uint8Array)
  //   onExit(status) once, when the engine has ended
  //   wasmBinary, locateFile, mainScriptUrlOrBlob: how the build finds its files
  //   poolSize       threads to make ready before the engine starts (threads build)
  // Returns { write(bytes), end(), ready }; ready resolves once the engine runs.
  function startEngine(factory, options) {
    let instance = null;
    let pending = [];   // Uint8Arrays not yet in the ring
    let ending = false; // end() was called: close once pending is empty
    let closed = false;
    let exited = false;
    let retry = null;
    const output = options.onOutput || lineSplitter(options.onLine, options.onError || options.onLine);

    function exit(status) {
      if (exited) return;
      exited = true;
      if (output.flush) output.flush();
      pending = [];
      if (retry !== null) clearTimeout(retry);
      if (options.onExit) options.onExit(status);
    }

    const settings = {
      arguments: options.arguments || [],
      quentarOutput: (fd, bytes) => { if (!exited) output(fd, bytes); },
      // The runtime ends the engine: after the last thread has stopped, or when main has
      // returned; the threads build ends this way on "quit" too.
      onExit: (status) => exit(status),
      // Called after every exit the runtime makes, also when main returns into a suspended
      // engine (which goes on): the exception then unwinds main's stack. After the end there is
      // nothing to unwind.
      quit: (status, toThrow) => {
        if (!exited) throw toThrow;
      },
      // The build without threads ends here, its stack left suspended.
      quentarExit: (status) => exit(status),
      // A crash: its reason on standard error, and the status of a native abort.
      onAbort: (what) => {
        if (!exited) output(2, new TextEncoder().encode(`Aborted(${what})\n`));
        exit(134);
      },
      quentarPoolSize: options.poolSize,
    };
    for (const key of ["wasmBinary", "locateFile", "mainScriptUrlOrBlob"])
      if (options[key] !== undefined) settings[key] = options[key];

    // The views are taken anew each time: a growing heap replaces them without threads.
    function words() { return new Int32Array(instance.HEAPU8.buffer, ringAddress, 5); }
    let ringAddress = 0;

    function wake(w) {
      Atomics.add(w, WAKE, 1);
      Atomics.notify(w, WAKE);
      // Without threads the engine may be suspended until input comes.
      const waiter = instance.quentarInputWaiter;
      if (waiter) {
        instance.quentarInputWaiter = null;
        waiter();
      }
    }

    function pump() {
      retry = null;
      if (!instance || exited) return;
      const w = words();
      const capacity = w[CAPACITY] >>> 0;
      const bytes = instance.HEAPU8;
      let head = Atomics.load(w, HEAD) >>> 0;
      let wrote = false;
      while (pending.length) {
        const tail = Atomics.load(w, TAIL) >>> 0;
        const room = capacity - ((head - tail) >>> 0);
        if (room === 0) break;
        const chunk = pending[0];
        const n = Math.min(room, chunk.length);
        const at = head % capacity;
        const first = Math.min(n, capacity - at);
        bytes.set(chunk.subarray(0, first), ringAddress + BYTES + at);
        if (n > first) bytes.set(chunk.subarray(first, n), ringAddress + BYTES);
        head = (head + n) >>> 0;
        if (n === chunk.length) pending.shift();
        else pending[0] = chunk.subarray(n);
        wrote = true;
      }
      if (wrote) Atomics.store(w, HEAD, head | 0);
      if (pending.length) {
        retry = setTimeout(pump, RETRY_MS);
      } else if (ending && !closed) {
        closed = true;
        Atomics.store(w, CLOSED, 1);
        wrote = true;
      }
      if (wrote) wake(w);
    }

    const ready = factory(settings).then((module) => {
      instance = module;
      ringAddress = module._quentar_input_ring();
      pump();
      return module;
    });

    return {
      ready,
      write(data) {
        if (ending || exited || !data.length) return;
        pending.push(data);
        if (retry === null) pump();
      },
      end() {
        if (ending) return;
        ending = true;
        if (retry === null) pump();
      },
    };
  }

  // Output writes cut into lines, one decoder and one unfinished line per stream.
  function lineSplitter(onLine, onError) {
    const streams = { 1: { sink: onLine, text: "" }, 2: { sink: onError, text: "" } };
    const decoder = new TextDecoder("latin1");
    const split = (fd, bytes) => {
      const stream = streams[fd] || streams[1];
      const lines = (stream.text + decoder.decode(bytes)).split("\n");
      stream.text = lines.pop();
      for (const line of lines) stream.sink(line);
    };
    split.flush = () => {
      for (const stream of Object.values(streams)) if (stream.text) stream.sink(stream.text);
    };
    return split;
  }

  const api = { startEngine };
  if (typeof module === "object" && module.exports) module.exports = api;
  else root.QuentarHost = api;
})(typeof self !== "undefined" ? self : this);
