// Standard input and process set-up in WebAssembly. The host (Node, or the Worker a page runs the
// engine in) owns the real input: it writes the bytes into a ring in the engine's memory and
// raises a wake-up count; the engine reads the ring. The C library's own standard input would
// read a host descriptor set non-blocking and take its first EAGAIN for the end of input.
//
// With threads the engine's main runs on a thread of its own, so the host's thread is free to
// push while a search runs, and a wait sleeps on the wake-up count. Without threads engine and
// host share one thread: a wait suspends the engine until the host pushes (Asyncify), and a
// poll during a search lets the host's events run now and then.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr uint32_t RingBytes = uint32_t(1) << 18;

// The host's view, read from its side by byte offsets: keep the fields in this order (js/host.js).
struct InputRing {
  std::atomic<uint32_t> Head;    // bytes the host has written, ever (wraps)
  std::atomic<uint32_t> Tail;    // bytes the engine has read, ever (wraps)
  std::atomic<uint32_t> Closed;  // the host's input has ended: nothing follows Head
  std::atomic<int32_t> Wake;     // raised by the host after every write and at the end
  uint32_t Capacity;
  unsigned char Bytes[RingBytes];
};
static_assert(offsetof(InputRing, Bytes) == 20);

InputRing Ring = {{0}, {0}, {0}, {0}, RingBytes, {}};
bool InputEnded = false;

// Copies what the ring holds (at most capacity bytes); 0 when it is empty.
int TakeFromRing(char* buffer, int capacity) {
  const uint32_t tail = Ring.Tail.load(std::memory_order_relaxed);
  const uint32_t held = Ring.Head.load(std::memory_order_acquire) - tail;
  const uint32_t n = held < uint32_t(capacity) ? held : uint32_t(capacity);
  const uint32_t at = tail % RingBytes;
  const uint32_t first = n < RingBytes - at ? n : RingBytes - at;
  std::memcpy(buffer, Ring.Bytes + at, first);
  std::memcpy(buffer + first, Ring.Bytes, n - first);
  Ring.Tail.store(tail + n, std::memory_order_release);
  return int(n);
}

#ifdef __EMSCRIPTEN_PTHREADS__
void WaitForHost(int32_t seen) {
  __builtin_wasm_memory_atomic_wait32(reinterpret_cast<int32_t*>(&Ring.Wake), seen, -1);
}
void LetHostRun() {}
#else
// Resolved by the host's next write or end of input (js/host.js).
EM_ASYNC_JS(void, SuspendUntilInput, (), {
  await new Promise(resolve => { Module["quentarInputWaiter"] = resolve; });
});
// One turn of the host's event loop: its messages and timers run, then the engine goes on.
// Not a timer: a browser stretches nested zero timers to 4 ms.
EM_ASYNC_JS(void, YieldToHost, (), {
  await new Promise(resolve => {
    if (typeof setImmediate == "function") return setImmediate(resolve);
    const channel = Module["quentarYieldChannel"] || (Module["quentarYieldChannel"] = new MessageChannel());
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
});

void WaitForHost(int32_t) { SuspendUntilInput(); }

// How long a search may run before the host's events get a turn: the latency of "stop" and
// "isready", against the cost of each turn.
constexpr double YieldMilliseconds = 10;
double LastYield = 0;

void LetHostRun() {
  const double now = emscripten_get_now();
  if (now - LastYield < YieldMilliseconds) return;
  YieldToHost();
  LastYield = emscripten_get_now();
}
#endif

}  // namespace

// The host finds the ring through this.
extern "C" EMSCRIPTEN_KEEPALIVE InputRing* quentar_input_ring() { return &Ring; }

void InitProcess() {}

#ifdef __EMSCRIPTEN_PTHREADS__
// The host's thread ends the runtime: every thread stops, this one included, and the status
// goes to the host (js/host.js). Meanwhile this thread waits; the C library's exit would come
// back here once the host had done it, and run into a trap.
void ExitProcessNow(int status) {
  MAIN_THREAD_ASYNC_EM_ASM({ procExit($0); }, status);
  static std::atomic<int32_t> never{0};
  for (;;) __builtin_wasm_memory_atomic_wait32(reinterpret_cast<int32_t*>(&never), 0, -1);
}
#else
// Without threads the exit would be an exception thrown through whatever host callback resumed
// the engine last; instead the status goes to the host (js/host.js), and the engine stays
// suspended for good.
EM_ASYNC_JS(void, EndEngine, (int status), {
  Module["quentarExit"](status);
  await new Promise(() => {});
});

void ExitProcessNow(int status) {
  EndEngine(status);
  std::abort();  // never resumed
}
#endif

// A WebAssembly host shows no processor time: the time since start-up stands in for it, as for
// one thread that is always busy.
int64_t ProcessCpuMilliseconds() { return int64_t(emscripten_get_now()); }

int ReadStandardInput(char* buffer, int capacity, bool wait) {
  if (InputEnded) return -1;
  if (!wait) LetHostRun();
  for (;;) {
    const int32_t seen = Ring.Wake.load(std::memory_order_acquire);
    if (const int n = TakeFromRing(buffer, capacity)) return n;
    // The end is marked after the last byte: an empty ring with the mark has nothing more.
    if (Ring.Closed.load(std::memory_order_acquire) && Ring.Head.load(std::memory_order_acquire) ==
                                                           Ring.Tail.load(std::memory_order_relaxed)) {
      InputEnded = true;
      return -1;
    }
    if (!wait) return 0;
    WaitForHost(seen);
  }
}
