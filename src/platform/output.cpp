// Protocol output, the fatal-error exits and the clocks.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vprintf(format, args);
  va_end(args);
  // The interface waits on every line; nothing may sit in the buffer. A write that fails means
  // the interface has closed our output: nobody is left to talk to, so leave as "quit" does.
  // Windows' C library can report such a failure only in the stream's error flag.
  if (std::fflush(stdout) != 0 || written < 0 || std::ferror(stdout)) ExitProcessNow(0);
}

// Header, message, status 1, at once: worker threads may still be running and must not
// race global destructors; everything written so far has been flushed.
[[noreturn]] static void FatalExit(const char* header, const char* format, va_list args) {
  std::fputs(header, stdout);
  std::vprintf(format, args);
  std::fflush(stdout);
  ExitProcessNow(1);
}

void FatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FatalExit("*** ERRORE ***\n", format, args);
}

void FatalFenError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FatalExit("*** FEN ERR ***\n", format, args);
}

void FatalResourceError(const char* what) {
  std::printf("*** ERRORE *** memoria insufficiente: %s\n", what);
  std::fflush(stdout);
  ExitProcessNow(1);
}

int64_t TickMicroseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}
