// The time check made from inside the search, and the abort of a search.
#include "board/makemove.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"
#include "search/root.h"

void TimeCheck(Position* pos, int d) {
  if (Session != SessionState::Searching) return;  // only a running search has a clock to keep
  const int64_t now = TickMicroseconds();
  const int64_t elapsed = now - SearchStartTime;
  if (d > 0 && (d >= DepthLimit || MateFound())) AbortSearch();
  if (NodeLimit != 0 && SearchNodes() >= NodeLimit) AbortSearch();
  if (elapsed - LastReportTime > 1000000) ReportProgress(elapsed);
  // The clock does not run while the search ponders.
  if (!PonderSearch && TimeIsUp(now - ClockStartTime, d)) AbortSearch();
  // Each waiting line is served now: quit, stop, ucinewgame, ponderhit and isready act, the
  // rest is dropped.
  while (InputPolling && InputPending()) ReadCommand(pos);
}

void MakeMoveTimeCheck(Position* pos) {
  // At a finer pace than the full check's, only the node limit and the hard limit are looked at
  // in between: the input and the progress line keep the full pace.
  if ((TimeCheckCounter & FullTimeCheckMask) != 0) {
    if (Session != SessionState::Searching) return;
    if (NodeLimit != 0 && SearchNodes() >= NodeLimit) AbortSearch();
    if (!PonderSearch && HardLimit <= TightClockLimit && TickMicroseconds() - ClockStartTime > HardLimit)
      AbortSearch();
    return;
  }
  TimeCheck(pos, 0);
}

// Every frame between RunSearch and here is trivially destructible, so none is owed any cleanup.
void AbortSearch() { longjmp(AbortPoint, 1); }

void EndSearchByCommand() {
  const SessionState was = Session;
  Session = SessionState::Stopped;
  // A search held back for "stop" has nothing left to abandon.
  if (was == SessionState::Searching) AbortSearch();
}

void PonderHit() {
  if (!PonderSearch) return;
  PonderSearch = false;
  // A search that ended by itself while pondering answers now.
  if (Session == SessionState::Holding) {
    Session = SessionState::Stopped;
    return;
  }
  // The clock starts now. A search that has already spent its normal time pondering (and
  // searched deep enough for the clock's own rules to apply) answers at once.
  const int64_t now = TickMicroseconds();
  ClockStartTime = now;
  if (now - SearchStartTime >= TargetTime && RootBestDepth >= 16) AbortSearch();
}

// Serves input until "stop" or "ucinewgame" (isready answered, quit and the end of input quit,
// the rest dropped), however early the search ended.
void AwaitStop(Position* pos) {
  Session = SessionState::Holding;
  while (Session == SessionState::Holding) ReadCommand(pos);
}
