// Standard input and process set-up on POSIX systems: descriptor 0 read as it is, with a
// readiness test so that a poll never blocks.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdlib>

#include "platform/platform.h"

namespace {
bool InputEnded = false;
}  // namespace

void InitProcess() {
  // An interface that closes our output must not kill us in the middle of a write: the write
  // fails instead, and the engine ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
}

void ExitProcessNow(int status) { std::_Exit(status); }

int64_t ProcessCpuMilliseconds() { return int64_t(std::clock()) * 1000 / CLOCKS_PER_SEC; }

int ReadStandardInput(char* buffer, int capacity, bool wait) {
  if (InputEnded) return -1;
  for (;;) {
    if (!wait) {
      pollfd fd = {0, POLLIN, 0};
      // Nothing waiting: no byte, no end of input and no error to report.
      if (poll(&fd, 1, 0) <= 0) return 0;
    }
    const ssize_t n = read(0, buffer, size_t(capacity));
    if (n > 0) return int(n);
    if (n < 0 && errno == EINTR) continue;
    // A descriptor left non-blocking by the parent: nothing yet.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait) return 0;
      pollfd fd = {0, POLLIN, 0};
      poll(&fd, 1, -1);
      continue;
    }
    InputEnded = true;
    return -1;
  }
}
