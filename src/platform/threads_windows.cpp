// Threads and events on Windows.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace {

struct ThreadStart {
  void (*Body)(void*);
  void* Argument;
};
// One record per thread ever started: threads live until the process ends, and few are made.
constexpr int MaxThreadStarts = 256;
ThreadStart ThreadStarts[MaxThreadStarts];
std::atomic<int> ThreadsStarted{0};

DWORD WINAPI RunThread(void* start) {
  const ThreadStart* call = static_cast<const ThreadStart*>(start);
  call->Body(call->Argument);
  return 0;
}

HANDLE Create(void (*body)(void*), void* argument) {
  const int slot = ThreadsStarted.fetch_add(1);
  if (slot >= MaxThreadStarts) return nullptr;
  ThreadStarts[slot] = {body, argument};
  return CreateThread(nullptr, ThreadStackBytes, RunThread, &ThreadStarts[slot], STACK_SIZE_PARAM_IS_A_RESERVATION,
                      nullptr);
}

}  // namespace

bool StartThread(void (*body)(void*), void* argument) {
  HANDLE thread = Create(body, argument);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

bool StartJoinableThread(JoinableThread* thread, void (*body)(void*), void* argument) {
  thread->Native = Create(body, argument);
  return thread->Native != nullptr;
}

void JoinThread(JoinableThread* thread) {
  WaitForSingleObject(static_cast<HANDLE>(thread->Native), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread->Native));
}

int UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    for (DWORD_PTR m = process; m; m &= m - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

// The main thread's stack is reserved at link time (8 MB), every other one as it is started.
size_t StackRoom() { return ThreadStackBytes; }

AutoResetEvent::AutoResetEvent() : Handle(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void AutoResetEvent::Signal() { SetEvent(Handle); }

void AutoResetEvent::Wait() { WaitForSingleObject(Handle, INFINITE); }

bool AutoResetEvent::WaitFor(int microseconds) {
  const DWORD milliseconds = microseconds <= 0 ? 0 : DWORD((microseconds + 999) / 1000);
  return WaitForSingleObject(Handle, milliseconds) == WAIT_OBJECT_0;
}
