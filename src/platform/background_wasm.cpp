// The background job in a WebAssembly build without threads: it runs on the one thread when it
// is first waited for (or when the next job starts), so that start-up answers "uci" before the
// transposition table is filled and "isready" after.
#include "platform/platform.h"

namespace {
void (*PendingBody)(void*) = nullptr;
void* PendingArgument = nullptr;
}  // namespace

void StartBackgroundJob(void (*body)(void*), void* argument) {
  FinishBackgroundJob();
  PendingBody = body;
  PendingArgument = argument;
}

void FinishBackgroundJob() {
  if (!PendingBody) return;
  void (*body)(void*) = PendingBody;
  PendingBody = nullptr;
  body(PendingArgument);
}
