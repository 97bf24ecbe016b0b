// The search driver: prepares the position, runs the root search under the abort point, takes
// the position back to the root however the search ended, and reports the move.
#include "search/driver.h"

#include <cstring>

#include "board/makemove.h"
#include "platform/platform.h"
#include "search/limits.h"
#include "search/nodes.h"
#include "search/parallel.h"
#include "search/root.h"
#include "search/tt.h"

namespace {

// The key history holds exactly the game line up to the root.
void RebuildKeyHistory(Position* pos) {
  const int64_t root = pos->Current - pos->PlyStack;
  for (int64_t i = 0; i <= root; ++i) pos->KeyHistory[i] = pos->PlyStack[i].Key;
  pos->KeyCount = uint64_t(root);
}

// Without a clock a single earlier occurrence is no draw: only positions already repeated in the
// game (and the root) stay in the history. The root then has no last move.
void ThinKeyHistory(Position* pos) {
  const int64_t root = pos->Current - pos->PlyStack;
  for (int64_t q = 0; q < root; ++q) {
    bool repeated = false;
    for (int64_t r = q + 2; r < root && !repeated; r += 2) repeated = pos->PlyStack[r].Key == pos->PlyStack[q].Key;
    if (!repeated) pos->KeyHistory[q] = 0;
    pos->PlyStack[q + 1].MoveMade = 0;
  }
}

// The root goes to record 1; record 0 and the records the search will use are cleared.
void ResetPlyStack(Position* pos) {
  PlyState* stack = pos->PlyStack;
  if (pos->Current != stack + 1) std::memcpy(static_cast<void*>(stack + 1), pos->Current, sizeof(PlyState));
  std::memset(static_cast<void*>(stack), 0, sizeof(PlyState));
  std::memset(static_cast<void*>(stack + 2), 0, (SearchPlyRecords - 2) * sizeof(PlyState));
  pos->Current = stack + 1;
}

}  // namespace

void RunSearch(Position* pos) {
  // The clock starts once nothing is left to fault in: tables resident, workers running.
  WaitForHash();
  if (DuzidozMode) CreateWorkers();
  SearchStartTime = TickMicroseconds();
  ClockStartTime = SearchStartTime;
  SearchStartClock = ProcessCpuMilliseconds();

  RebuildKeyHistory(pos);
  RootBestScore = 0;
  RootBestDepth = 0;
  RootBestMove = 0;
  TimeCheckCounter = 0;
  // A node limit or a tight clock is looked at more often than the full check comes, so that the
  // search stops close to it.
  TimeCheckMask = NodeLimit != 0 || HardLimit <= TightClockLimit ? FineTimeCheckMask : FullTimeCheckMask;
  pos->Nodes.store(0, std::memory_order_relaxed);
  if (NoClockMode) ThinKeyHistory(pos);
  ResetPlyStack(pos);
  AdvanceSearchAge();

  pos->Height = 0;
  PreviousScore = -MateScore;
  EasyMove = false;
  Session = SessionState::Searching;

  // Locals read after the jump are volatile so that setjmp cannot leave them stale.
  const volatile bool workers = DuzidozMode;
  Position* volatile searched = pos;
  if (workers) {
    StartWorkers(pos);
    searched = MainPoolPosition();
  }

  if (setjmp(AbortPoint) == 0) {
    if (searched->WhiteToMove) RootSearchWhite(searched);
    else RootSearchBlack(searched);
  }
  // Here after the last iteration, or by the jump of an abandoned search, possibly deep in the tree.

  if (workers) StopWorkers();
  if (searched == pos) TakeBackTo(pos, pos->PlyStack + 1);  // the root record
  // The report gives the search's own time, not that of a wait for "stop" below.
  const int64_t elapsed = TickMicroseconds() - SearchStartTime;
  // Analysis, pondering and a mate search without other limits never end on their own: the
  // move is held back until "stop" (or "ponderhit"), however early the search ended (last
  // depth, a mate, no legal move). Nobody can send one without polling.
  const bool open = InfiniteSearch || PonderSearch || (MateWithoutLimit && !MateFound());
  if (open && Session != SessionState::Stopped && InputPolling) AwaitStop(pos);
  Session = SessionState::Idle;
  PreviousDepth = RootBestDepth;
  // Stopped before any root move was searched: a legal move all the same.
  if (RootBestMove == 0) RootBestMove = FallbackRootMove(pos);

  if (MultiPv > 1) ReportMultiPv(pos, elapsed);
  else ReportPv(pos, elapsed, -FullReportWindow, RootBestScore, FullReportWindow);
  ReportBestMove(RootBestMove);
}
