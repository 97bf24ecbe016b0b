// Standard input and process set-up on Windows. A reader thread blocks on the input handle and
// appends what arrives to a staging buffer; the engine's reads only take from that buffer, so
// a poll never blocks, whatever the handle is: a pipe, a console, a file, or a Linux pipe
// under Wine (where peeking the pipe fails).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr int StagingSize = 1 << 16;
constexpr DWORD ChunkSize = 4096;

struct InputState {
  CRITICAL_SECTION Lock;
  CONDITION_VARIABLE Arrived;  // bytes or the end were added
  CONDITION_VARIABLE Drained;  // room was made
  char Staging[StagingSize];
  int Length = 0;      // bytes waiting at the start of Staging
  bool Ended = false;  // the handle reported the end of input or an error
  bool Started = false;
};
InputState Input;

DWORD WINAPI ReaderThread(void*) {
  static char chunk[ChunkSize];
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    DWORD n = 0;
    // A console gives a whole typed line at a time; a pipe whatever its writer has sent. A
    // broken pipe, the end of a file or Ctrl+Z at a console is the end of input.
    const bool ok = handle != nullptr && handle != INVALID_HANDLE_VALUE && ReadFile(handle, chunk, ChunkSize, &n, nullptr);
    EnterCriticalSection(&Input.Lock);
    if (!ok || n == 0) {
      Input.Ended = true;
      WakeAllConditionVariable(&Input.Arrived);
      LeaveCriticalSection(&Input.Lock);
      return 0;
    }
    for (DWORD done = 0; done < n;) {
      while (Input.Length == StagingSize) SleepConditionVariableCS(&Input.Drained, &Input.Lock, INFINITE);
      const DWORD room = DWORD(StagingSize - Input.Length);
      const DWORD take = n - done < room ? n - done : room;
      std::memcpy(Input.Staging + Input.Length, chunk + done, take);
      Input.Length += int(take);
      done += take;
      WakeAllConditionVariable(&Input.Arrived);
    }
    LeaveCriticalSection(&Input.Lock);
  }
}

}  // namespace

void InitProcess() {
  // Lines end in a bare newline, as on every other system (the interfaces accept both).
  _setmode(_fileno(stdout), _O_BINARY);
  // A crash ends the process at once instead of waiting on an error dialog nobody sees.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

// Not ExitProcess, which first stops the other threads one by one and then runs every library's
// detach code, while the reader may sit in a read and the background job in its fill; under Wine
// that dance can end in a kill signal or a message on standard error instead of the status.
void ExitProcessNow(int status) {
  TerminateProcess(GetCurrentProcess(), UINT(status));
  std::_Exit(status);
}

// The C library's clock() counts wall time here, not processor time.
int64_t ProcessCpuMilliseconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return int64_t((ticks(kernel) + ticks(user)) / 10000);  // 100 ns units
}

int ReadStandardInput(char* buffer, int capacity, bool wait) {
  // The reader starts with the first read, which comes before any search.
  if (!Input.Started) {
    Input.Started = true;
    InitializeCriticalSection(&Input.Lock);
    InitializeConditionVariable(&Input.Arrived);
    InitializeConditionVariable(&Input.Drained);
    HANDLE thread = CreateThread(nullptr, 0, ReaderThread, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    else Input.Ended = true;
  }
  EnterCriticalSection(&Input.Lock);
  while (wait && Input.Length == 0 && !Input.Ended) SleepConditionVariableCS(&Input.Arrived, &Input.Lock, INFINITE);
  int n = Input.Length < capacity ? Input.Length : capacity;
  if (n > 0) {
    std::memcpy(buffer, Input.Staging, size_t(n));
    std::memmove(Input.Staging, Input.Staging + n, size_t(Input.Length - n));
    Input.Length -= n;
    WakeAllConditionVariable(&Input.Drained);
  } else if (Input.Ended) {
    n = -1;
  }
  LeaveCriticalSection(&Input.Lock);
  return n;
}
