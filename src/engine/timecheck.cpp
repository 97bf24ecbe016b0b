// The time check made from inside the search, and the abort of a search.
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"

void TimeCheck(Position* pos, int d) {
  if (!Searching) return;  // only a running search has a clock or an abort point
  const int64_t elapsed = TickMicroseconds() - SearchStartTime;
  if (d == DepthLimit) AbortSearch();
  if (elapsed - LastReportTime > 1000000) ReportProgress(elapsed);
  if (TimeIsUp(elapsed, d)) AbortSearch();
  // Each waiting line is served now: quit, stop, ucinewgame and isready act, the rest is dropped.
  while (InputPolling && InputPending()) ReadCommand(pos);
}

void MakeMoveTimeCheck(Position* pos) { TimeCheck(pos, 0); }

// Every frame between RunSearch and here is trivially destructible, so none is owed any cleanup.
void AbortSearch() { longjmp(AbortPoint, 1); }

bool StopReceived = false;

namespace {
bool SearchOver = false;  // inside AwaitStop: nothing is left to abandon
}  // namespace

void EndSearchByCommand() {
  StopReceived = true;
  if (!SearchOver) AbortSearch();
}

void AwaitStop(Position* pos) {
  SearchOver = true;
  while (!StopReceived) ReadCommand(pos);
  SearchOver = false;
}
