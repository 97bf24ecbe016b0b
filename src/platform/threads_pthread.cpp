// Threads, the processor count and the stack limit through POSIX threads: POSIX systems and
// WebAssembly with shared memory; a WebAssembly build without it starts no thread at all.
#ifndef _WIN32
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/platform.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

bool StartThread(void (*)(void*), void*) { return false; }
bool StartJoinableThread(JoinableThread*, void (*)(void*), void*) { return false; }
void JoinThread(JoinableThread*) {}
int UsableProcessors() { return 1; }

#else

namespace {

struct Start {
  void (*Body)(void*);
  void* Argument;
};
// One record per thread ever started: threads live until the process ends, and few are made.
constexpr int MaxStarts = 256;
Start Starts[MaxStarts];
std::atomic<int> StartCount{0};

void* Run(void* start) {
  const Start* call = static_cast<const Start*>(start);
  call->Body(call->Argument);
  return nullptr;
}

bool Create(pthread_t* thread, void (*body)(void*), void* argument) {
  const int slot = StartCount.fetch_add(1);
  if (slot >= MaxStarts) return false;
  Starts[slot] = {body, argument};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, ThreadStackBytes);
  const bool made = pthread_create(thread, &attr, Run, &Starts[slot]) == 0;
  pthread_attr_destroy(&attr);
  return made;
}

}  // namespace

bool StartThread(void (*body)(void*), void* argument) {
  pthread_t thread;
  if (!Create(&thread, body, argument)) return false;
  pthread_detach(thread);
  return true;
}

bool StartJoinableThread(JoinableThread* thread, void (*body)(void*), void* argument) {
  pthread_t native;
  if (!Create(&native, body, argument)) return false;
  static_assert(sizeof(pthread_t) <= sizeof(void*));
  thread->Native = reinterpret_cast<void*>(native);
  return true;
}

void JoinThread(JoinableThread* thread) { pthread_join(reinterpret_cast<pthread_t>(thread->Native), nullptr); }

int UsableProcessors() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? int(n) : 1;
}

#endif

size_t StackRoom() {
#ifdef __EMSCRIPTEN__
  return ThreadStackBytes;  // every stack there is made with the engine's own size
#else
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  // What the process has used of it before the engine starts is small; a quarter of the limit,
  // at least 64 KB, is left for it and for the guard.
  const size_t total = size_t(limit.rlim_cur);
  const size_t keep = total / 4 > 65536 ? total / 4 : 65536;
  return total > keep ? total - keep : 0;
#endif
}

#endif  // _WIN32
