// Threads and events on Windows.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace {

// As much stack as a POSIX thread gets by default: searches recurse deep.
constexpr SIZE_T ThreadStackBytes = SIZE_T(8) << 20;

struct ThreadStart {
  void (*Body)(void*);
  void* Argument;
};
// One record per thread ever started: threads live until the process ends, and few are made.
constexpr int MaxThreadStarts = 64;
ThreadStart ThreadStarts[MaxThreadStarts];
std::atomic<int> ThreadsStarted{0};

DWORD WINAPI RunThread(void* start) {
  const ThreadStart* call = static_cast<const ThreadStart*>(start);
  call->Body(call->Argument);
  return 0;
}

}  // namespace

// A thread that cannot be had ends the process, as std::thread does elsewhere.
void StartThread(void (*body)(void*), void* argument) {
  const int slot = ThreadsStarted.fetch_add(1);
  if (slot >= MaxThreadStarts) std::abort();
  ThreadStarts[slot] = {body, argument};
  HANDLE thread = CreateThread(nullptr, ThreadStackBytes, RunThread, &ThreadStarts[slot],
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) std::abort();
  CloseHandle(thread);
}

AutoResetEvent::AutoResetEvent() : Handle(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void AutoResetEvent::Signal() { SetEvent(Handle); }

void AutoResetEvent::Wait() { WaitForSingleObject(Handle, INFINITE); }

bool AutoResetEvent::WaitFor(int microseconds) {
  const DWORD milliseconds = microseconds <= 0 ? 0 : DWORD((microseconds + 999) / 1000);
  return WaitForSingleObject(Handle, milliseconds) == WAIT_OBJECT_0;
}

int UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return __builtin_popcountll(process);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}
