// The time check made from inside the search, and the abort of a search.
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"

void TimeCheck(Position* pos, int d) {
  if (Session != SessionState::Searching) return;  // only a running search has a clock to keep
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

void EndSearchByCommand() {
  const SessionState was = Session;
  Session = SessionState::Stopped;
  // A search held back for "stop" has nothing left to abandon.
  if (was == SessionState::Searching) AbortSearch();
}

// Serves input until "stop" or "ucinewgame" (isready answered, quit and the end of input quit,
// the rest dropped), however early the search ended.
void AwaitStop(Position* pos) {
  Session = SessionState::Holding;
  while (Session == SessionState::Holding) ReadCommand(pos);
}
