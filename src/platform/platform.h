// Small platform layer: a spin lock for short critical sections, an auto-reset event, detached
// threads with one pointer argument, standard input in raw bytes, and resident memory for the
// large tables. POSIX systems and Windows each have their own files (*_posix.cpp, *_windows.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef __EMSCRIPTEN__
#include "platform/atomic_ref_wasm.h"
#endif

// One step of a busy wait: lets a sibling hyper-thread run.
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Non-recursive lock held for a few instructions at a time.
struct SpinLock {
  std::atomic<bool> Locked{false};

  void Lock() {
    for (int spins = 0;; ) {
      if (!Locked.exchange(true, std::memory_order_acquire)) return;
      while (Locked.load(std::memory_order_relaxed)) {
        // A holder that lost its processor is not waited for by spinning a whole time slice.
        if (++spins < 1024) CpuPause();
        else std::this_thread::yield();
      }
    }
  }
  void Unlock() { Locked.store(false, std::memory_order_release); }
  void Init() { Locked.store(false, std::memory_order_relaxed); }
};

// Auto-reset event: Signal wakes one waiter (or the next one to wait), then resets. Signals
// do not accumulate: several before a wait release one wait.
#ifdef _WIN32
// A kernel event, made when the record is constructed (never during a search).
struct AutoResetEvent {
  void* Handle;

  AutoResetEvent();
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;
  void Signal();
  void Wait();
  // Like Wait, but gives up after the time-out (whole milliseconds, rounded up); true when the
  // event was signalled.
  bool WaitFor(int microseconds);
};

#else
struct AutoResetEvent {
  std::mutex Mutex;
  std::condition_variable Condition;
  bool Signalled = false;

  void Signal() {
    {
      std::lock_guard<std::mutex> guard(Mutex);
      Signalled = true;
    }
    Condition.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> guard(Mutex);
    Condition.wait(guard, [this] { return Signalled; });
    Signalled = false;
  }
  // Like Wait, but gives up after the time-out; true when the event was signalled.
  bool WaitFor(int microseconds) {
    std::unique_lock<std::mutex> guard(Mutex);
    if (!Condition.wait_for(guard, std::chrono::microseconds(microseconds), [this] { return Signalled; }))
      return false;
    Signalled = false;
    return true;
  }
};

#endif

// Machine stack of every thread the engine starts: as much as a search may use, with room.
constexpr size_t ThreadStackBytes = size_t(4) << 20;
// Starts body(argument) on a new thread that runs until the process ends; false (and nothing
// started) when the system has no thread to give, for want of memory or of threads.
bool StartThread(void (*body)(void*), void* argument);
// A thread that is waited for: started as StartThread does, then joined.
struct JoinableThread {
  void* Native;
};
bool StartJoinableThread(JoinableThread* thread, void (*body)(void*), void* argument);
void JoinThread(JoinableThread* thread);
// Processors this process may run on (its affinity), at least 1.
int UsableProcessors();
// Bytes the calling thread's stack may still grow by (an estimate; the main thread's limit may
// be set small, as by ulimit -s).
size_t StackRoom();

// False in a build that cannot start threads (WebAssembly without shared memory): a search
// there runs on the calling thread alone, and StartThread must not be called.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool PlatformHasThreads = false;
#else
constexpr bool PlatformHasThreads = true;
#endif

// Process set-up before anything is read or written: a closed standard output must make writes
// fail rather than end the process, and protocol lines go out byte for byte as printed.
void InitProcess();

// Processor time used by the whole process so far (every thread), in milliseconds.
int64_t ProcessCpuMilliseconds();
// A steady clock in microseconds: every time of the engine is a signed microsecond count, and a
// clock of a few milliseconds needs finer steps than whole ones.
int64_t TickMicroseconds();

// Every protocol line goes through Print, flushed at once; a failed write (the interface closed
// our output) ends the process quietly with status 0.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Header line, then the message, then exit status 1: malformed positions, FEN records, move
// lists and "go" parameters end the process through these.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FatalFenError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Memory or stack the engine cannot do without could not be had: one line naming what ran out,
// then exit status 1.
[[noreturn]] void FatalResourceError(const char* what);

// Ends the process at once with the status: no destructors and no exit handlers run, since other
// threads may still be running. Whatever must be seen has to be flushed before.
[[noreturn]] void ExitProcessNow(int status);

// Raw bytes of standard input for the engine's line reader: copies at most capacity bytes of
// what has arrived into buffer. With wait it blocks until at least one byte has arrived or the
// input has ended; without it never blocks. Returns the number of bytes copied (0 only without
// wait: nothing yet), or -1 at the end of input or on a read error (and for ever after).
int ReadStandardInput(char* buffer, int capacity, bool wait);

constexpr size_t HugePageBytes = size_t(2) << 20;
constexpr size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Memory for the large tables: starts on a 2 MB boundary (huge pages are asked for where the
// system has them) and reads zero (in WebAssembly only after ZeroFill, which every caller
// makes before reading), but pages are only made resident by ZeroFill. nullptr when
// the block cannot be had, or when it is more than half of the machine's physical memory: a
// table that large would be paged out or get the process killed once it is filled.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes);
// The system's side of AllocateLarge: its physical memory, and a fresh zero mapping of bytes (a
// multiple of HugePageBytes) on a HugePageBytes boundary, or nullptr.
size_t PhysicalMemory();
void* MapLarge(size_t bytes);
// Whether the process could still map this many bytes more (tried, then given back).
bool AddressSpaceLeft(size_t bytes);
// Address space kept free when a table is mapped, for the stacks of the threads started later.
constexpr size_t ThreadStackReserve = 6 * ThreadStackBytes;
// Writes zeros over mapped memory, leaving every page resident; large blocks are shared among
// several threads.
void ZeroFill(void* memory, size_t bytes);
// AllocateLarge, then ZeroFill.
void* AllocateResident(size_t bytes);
// Memory for a table of fixed size that the search reads at every node: on 2 MB boundaries and
// huge pages like the large tables, zeroed and resident. Taken at program start; normal memory
// when no such block can be had.
// Only the first `resident` bytes are zeroed and made resident here; the owner fills the rest
// before it is read (a table of per-thread slices fills each slice as its thread is made).
void* StaticTableMemory(size_t bytes, size_t resident = SIZE_MAX);
// A fixed-size table T in such memory, for a global reference to it.
template <typename T> T& StaticTable(size_t resident = SIZE_MAX) {
  return *static_cast<T*>(StaticTableMemory(sizeof(T), resident));
}
// Makes the next bytes of the calling thread's stack resident (no more than StackRoom leaves),
// so that deep searches do not fault them in.
void TouchStack(size_t bytes);

// One job at a time on a background thread: Start waits for the previous job first.
void StartBackgroundJob(void (*body)(void*), void* argument);
void FinishBackgroundJob();
