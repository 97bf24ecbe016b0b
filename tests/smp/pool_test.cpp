// Pool Positions, split points and the split-point searches, driven on the test's own thread:
// what a participant receives, how a cutoff stops the others, what the last one out stores, and
// what SplitNode hands back to the node that offered itself.
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <thread>

#include "smp_fixture.h"
#include "test_support.h"

namespace {

using Pool = SmpFixture;

TEST_F(Pool, CopyForThreadCarriesTheNodeTwoRecordsKillersAndTheKeyHistory) {
  // A game line makes a key history longer than the two copied records.
  Position* root = PrepareRoot("startpos moves g1f3 g8f6 f3g1 f6g8 e2e4 e7e5");
  ASSERT_TRUE(root->WhiteToMove ? MakeAndEvaluate<White>(root, MakeMoveCode(G1, F3), -WidestWindow, WidestWindow)
                                : false);
  const HashKey nodeKey = root->Current->Key;
  root->Current->Killer1 = MakeMoveCode(B8, C6);
  // Killers a few plies below the node come along; those further down do not.
  (root->Current + 1)->Killer1 = MakeMoveCode(F1, C4);
  (root->Current + 8)->Killer2 = MakeMoveCode(D2, D4);
  (root->Current + 9)->Killer1 = MakeMoveCode(A2, A3);
  PositionPool[2][0].PlyStack[10].Killer1 = 0;

  Position* c = CopyPositionForThread(2, root);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, &PositionPool[2][0]);
  EXPECT_EQ(c->InUse, 1);
  EXPECT_EQ(c->ThreadIndex, 2u);  // the pool's own index, not the source's
  EXPECT_EQ(0, std::memcmp(c->Board, root->Board, sizeof(root->Board)));
  EXPECT_EQ(0, std::memcmp(c->PieceBoards, root->PieceBoards, sizeof(root->PieceBoards)));
  EXPECT_EQ(c->Occupied, root->Occupied);
  EXPECT_EQ(c->OccupiedDiagonal, root->OccupiedDiagonal);
  EXPECT_EQ(c->WhiteToMove, root->WhiteToMove);
  EXPECT_EQ(c->BlackKingSquare, root->BlackKingSquare);
  EXPECT_EQ(c->Height, root->Height);
  EXPECT_EQ(c->Current, c->PlyStack + 1);
  EXPECT_EQ(0, std::memcmp(c->PlyStack, root->Current - 1, 2 * sizeof(PlyState)));
  EXPECT_EQ(c->Current->Key, nodeKey);
  EXPECT_EQ(c->Current->Killer1, MakeMoveCode(B8, C6));
  EXPECT_EQ((c->Current + 1)->Killer1, MakeMoveCode(F1, C4));
  EXPECT_EQ((c->Current + 8)->Killer2, MakeMoveCode(D2, D4));
  EXPECT_EQ((c->Current + 9)->Killer1, 0);
  EXPECT_EQ(c->KeyCount, root->KeyCount);
  EXPECT_EQ(c->KeyCount, 7u);  // six game moves and the one made here
  for (uint64_t i = 0; i <= c->KeyCount; ++i) EXPECT_EQ(c->KeyHistory[i], root->KeyHistory[i]) << i;
  EXPECT_EQ(c->KeyHistory[c->KeyCount], nodeKey);

  // The participant sees the split node's own key, so a return to it counts as a repetition.
  for (Move m : {MakeMoveCode(G8, F6), MakeMoveCode(F3, G1), MakeMoveCode(F6, G8), MakeMoveCode(G1, F3)}) {
    const bool legal = c->WhiteToMove ? MakeAndEvaluate<White>(c, m, -WidestWindow, WidestWindow)
                                      : MakeAndEvaluate<Black>(c, m, -WidestWindow, WidestWindow);
    ASSERT_TRUE(legal);
  }
  EXPECT_EQ(c->Current->Key, nodeKey);
  EXPECT_TRUE(IsRepetition(c));
  ReleaseAll();
}

TEST_F(Pool, EightPositionsPerThreadThenNone) {
  Position* root = PrepareRoot("startpos");
  SearchThreads.store(4);
  EXPECT_EQ(root->InUse, 1);  // the main thread's root takes the first of its pool
  for (int k = 1; k < PoolSize; ++k) EXPECT_EQ(CopyPositionForThread(0, root), &PositionPool[0][k]);
  EXPECT_EQ(CopyPositionForThread(0, root), nullptr);
  EXPECT_EQ(AllocPoolPosition(0), nullptr);
  // Other threads' pools are separate; a freed position is handed out again, cleared to go on.
  EXPECT_EQ(AllocPoolPosition(3), &PositionPool[3][0]);
  PositionPool[0][5].InUse = 0;
  PositionPool[0][5].StopFlag.store(1);
  EXPECT_EQ(AllocPoolPosition(0), &PositionPool[0][5]);
  EXPECT_EQ(PositionPool[0][5].StopFlag.load(), 0);
  // The end of a search frees them all.
  StopWorkers();
  for (auto& row : PositionPool)
    for (Position& p : row) EXPECT_EQ(p.InUse, 0);
  ReleaseAll();
}

TEST_F(Pool, StopSubtreeReachesEveryDescendantButNotTheParent) {
  Position* root = PrepareRoot("startpos");
  SearchThreads.store(4);
  SplitPoint* sp = MakeSplitPoint(root, SplitAll, 0, 0, 14);
  Position* a = Draft(root, sp, 1);
  Position* b = Draft(root, sp, 2);
  // b split again further down: its own participants for threads 2 and 3.
  Position* b2 = Draft(b, sp, 2);
  Position* b3 = Draft(b, sp, 3);
  Position* b33 = Draft(b3, sp, 3);
  StopSubtree(b);
  for (Position* p : {b, b2, b3, b33}) EXPECT_EQ(p->StopFlag.load(), 1);
  EXPECT_EQ(a->StopFlag.load(), 0);
  EXPECT_EQ(root->StopFlag.load(), 0);
  ReleaseAll();
}

TEST_F(Pool, SplitNodeRefusesWithoutAnIdleThreadAStoppedNodeOrAFreeSplitPoint) {
  Position* root = PrepareRoot("startpos");
  SearchThreads.store(2);
  MovePicker picker = MakeSplitPoint(root, SplitCut, 0, 0, 16)->SharedPicker;
  SplitPoints[SplitPointCount - 1].Active = 0;
  int value = 12345;

  // Thread 1 is busy.
  Work[1].store(&PositionPool[1][0]);
  EXPECT_FALSE(SplitNode(root, &picker, 16, 10, 10, SplitCut, &value));
  EXPECT_EQ(Work[0].load(), root);

  // Thread 1 idle, but the node is already stopping.
  Work[1].store(nullptr);
  root->StopFlag.store(1);
  EXPECT_FALSE(SplitNode(root, &picker, 16, 10, 10, SplitCut, &value));
  root->StopFlag.store(0);
  EXPECT_EQ(Work[0].load(), root);

  // Every split point is in use: the node keeps its own thread.
  for (SplitPoint& s : SplitPoints) s.Active = 1;
  EXPECT_FALSE(SplitNode(root, &picker, 16, 10, 10, SplitCut, &value));
  EXPECT_EQ(Work[0].load(), root);
  EXPECT_EQ(value, 12345);
  for (SplitPoint& s : SplitPoints) s.Active = 0;

  // The idle thread's pool is used up and so is this thread's: nobody can be drafted.
  for (auto* row : {PositionPool[0], PositionPool[1]})
    for (int k = 0; k < PoolSize; ++k) row[k].InUse = 1;
  EXPECT_FALSE(SplitNode(root, &picker, 16, 10, 10, SplitCut, &value));
  EXPECT_EQ(Work[0].load(), root);
  for (SplitPoint& s : SplitPoints) EXPECT_EQ(s.Active, 0);
  ReleaseAll();
}

TEST_F(Pool, OnlyTheFirstOfTwoCutoffsIsRecordedStoredAndRewarded) {
  Position* root = PrepareRoot("fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  ClearHash();
  ResetHistory();
  SearchThreads.store(4);
  SplitPoint* sp = MakeSplitPoint(root, SplitCut, 40, 40, 16);
  Position* first = Draft(root, sp, 1);
  Position* second = Draft(root, sp, 2);
  Position* own = Draft(root, sp, 0);
  Position* deeper = Draft(second, sp, 3);  // second had split below the node

  const Move quiet = MakeMoveCode(F1, B5);
  const Move other = MakeMoveCode(D2, D4);
  const uint16_t firstBefore = *HistorySlot(first, quiet);
  const uint16_t secondBefore = *HistorySlot(second, other);
  SplitCutoff(sp, first, quiet);

  EXPECT_EQ(sp->Cutoff.load(), 1);
  EXPECT_EQ(sp->CutoffMove, quiet);
  EXPECT_EQ(sp->Value, 40);
  for (Position* p : {second, own, deeper}) EXPECT_EQ(p->StopFlag.load(), 1);
  EXPECT_EQ(first->StopFlag.load(), 0);
  EXPECT_EQ(root->StopFlag.load(), 0);
  EXPECT_GT(*HistorySlot(first, quiet), firstBefore);
  HashEntry e = SlotOf(root->Current->Key);
  EXPECT_EQ(e.BestMove, quiet);
  EXPECT_EQ(e.LowerDepth, 16);
  EXPECT_EQ(e.LowerValue, 40);

  // The second one, stopped or not, changes nothing.
  SplitCutoff(sp, second, other);
  second->StopFlag.store(0);
  SplitCutoff(sp, second, other);
  EXPECT_EQ(sp->CutoffMove, quiet);
  EXPECT_EQ(*HistorySlot(second, other), secondBefore);
  EXPECT_EQ(SlotOf(root->Current->Key).BestMove, quiet);
  ReleaseAll();
}

TEST_F(Pool, AllNodeCutoffStoresAnAllNodeLowerBound) {
  Position* root = PrepareRoot("startpos");
  ClearHash();
  SearchThreads.store(2);
  SplitPoint* sp = MakeSplitPoint(root, SplitAll, -7, -7, 14);
  Position* a = Draft(root, sp, 1);
  const Move move = MakeMoveCode(E2, E4);
  SplitCutoff(sp, a, move);
  HashEntry e = SlotOf(root->Current->Key);
  EXPECT_EQ(e.BestMove, move);
  EXPECT_EQ(e.LowerDepth, 14);
  EXPECT_EQ(e.LowerValue, -7);
  EXPECT_TRUE(e.BoundFlags & HashAllLower);
  ReleaseAll();
}

// One participant searching a whole split point on this thread.
struct SplitCase {
  const char* Name;
  int Kind, Alpha, Beta;
};

TEST_F(Pool, TheLastParticipantOutStoresTheNodesBound) {
  // A quiet middlegame searched shallow: every move fails low against +3000, and the first one
  // already reaches -3000.
  const char* fen = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
  const SplitCase cases[] = {
      {"pv, never beats alpha", SplitPv, 3000, 3100},
      {"all, fails low", SplitAll, 3000, 3000},
      {"cut, fails low", SplitCut, 3000, 3000},
      {"cut, cuts off", SplitCut, -3000, -3000},
      {"pv, improves", SplitPv, -3000, 3000},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Position* root = PrepareRoot(fen);
    ClearHash();
    SearchThreads.store(2);
    SplitPoint* sp = MakeSplitPoint(root, c.Kind, c.Alpha, c.Beta, 10);
    Position* p = Draft(root, sp, 1);
    SearchAtSplitPoint(p);
    EXPECT_EQ(sp->Searchers, 0);
    const bool cutoff = c.Kind == SplitCut && c.Beta == -3000;
    // Without a cutoff the participant leaves only once the shared picker is used up.
    if (!cutoff) {
      EXPECT_EQ(sp->Picker->PickerStage, PickerExhausted);
    }
    EXPECT_EQ(p->Current, p->PlyStack + 1);  // back at the split node
    const HashEntry e = SlotOf(root->Current->Key);
    if (cutoff) {
      EXPECT_EQ(sp->Cutoff.load(), 1);
      EXPECT_EQ(sp->Value, -3000);
      EXPECT_NE(sp->CutoffMove, 0);
      EXPECT_EQ(e.LowerDepth, 10);
      EXPECT_EQ(e.LowerValue, -3000);
      EXPECT_EQ(e.BestMove, sp->CutoffMove);
    } else if (c.Kind == SplitPv && c.Alpha == -3000) {
      EXPECT_EQ(sp->Cutoff.load(), 0);
      EXPECT_NE(sp->BestMove, 0);
      EXPECT_GT(sp->Value, -3000);
      EXPECT_LT(sp->Value, 3000);
      EXPECT_EQ(sp->Alpha.load(), sp->Value);
      EXPECT_TRUE(e.BoundFlags & HashExact);
      EXPECT_EQ(e.BestMove, sp->BestMove);
      EXPECT_EQ(PvTableMove(root->Current->Key), sp->BestMove);
    } else {
      // A fail low: kind 1 keeps the alpha it started with, the others Beta - 1.
      const int expected = c.Kind == SplitPv ? c.Alpha : c.Beta - 1;
      EXPECT_EQ(sp->Cutoff.load(), 0);
      EXPECT_EQ(sp->BestMove, 0);
      EXPECT_EQ(sp->Value, expected);
      EXPECT_EQ(e.UpperDepth, 10);
      EXPECT_EQ(e.UpperValue, expected);
      EXPECT_EQ(bool(e.BoundFlags & HashCutUpper), c.Kind == SplitCut);
    }
    ReleaseAll();
  }
}

// The moves a participant will draw from the split point's picker, in order, with the stage and
// the count of the stage's entries handed out that the loop sees for each.
struct HandedOut {
  Move M;
  int Stage;
  int Index;
};
std::vector<HandedOut> DrawOrder(Position* pos, const MovePicker& shared) {
  MovePicker copy = shared;
  std::vector<HandedOut> order;
  for (;;) {
    const MoveListEntry entry = pos->WhiteToMove ? NextMove<White>(pos, &copy) : NextMove<Black>(pos, &copy);
    if (entry == 0) return order;
    order.push_back({MoveOf(entry), copy.PickerStage, copy.ListIndex});
  }
}

// The position after a move, and whether it is legal and gives check.
struct Child {
  HashKey Key;
  bool Legal, Check;
};
Child ChildOf(Position* pos, Move m) {
  const bool white = pos->WhiteToMove != 0;
  const bool legal = white ? MakeAndEvaluate<White>(pos, m, -WidestWindow, WidestWindow)
                           : MakeAndEvaluate<Black>(pos, m, -WidestWindow, WidestWindow);
  if (!legal) return {0, false, false};
  const Child c{pos->Current->Key, true, white ? Checkers<White>(pos->Current) != 0 : Checkers<Black>(pos->Current) != 0};
  if (white) UndoMove<White>(pos, m);
  else UndoMove<Black>(pos, m);
  return c;
}

int FloorLog2(int x) {
  int n = -1;
  for (; x > 0; x >>= 1) ++n;
  return n;
}

// At a zero-window split a late quiet move is searched first at a reduced depth: at an all
// node r = log2(k + 2) + 2 for the k-th quiet entry handed out, at a cut node log2(k + 5) + 4,
// never below 8 half plies; the 14th quiet move at depth 20 goes to 14, the 3rd at a cut node
// of depth 16 to 9. A check is never reduced and goes one half ply deeper than a plain move.
// Against a beta far above the position every reduced search fails low, so the depth each
// child stored is the depth it was searched at.
TEST_F(Pool, ZeroWindowSplitsReduceLateQuietMovesByTheirRankAndChecksNot) {
  const std::string fen = "rnbqkbnr/ppp2ppp/8/3pp3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3";  // Bb5+ is a quiet check
  struct Case {
    int Kind, Depth, Offset, Base;
  };
  for (const Case& c : {Case{SplitAll, 20, 2, 2}, Case{SplitCut, 16, 5, 4}}) {
    for (bool mirrored : {false, true}) {
      SCOPED_TRACE(std::string(c.Kind == SplitAll ? "all" : "cut") + (mirrored ? ", Black" : ", White"));
      Position* root = PrepareRoot("fen " + (mirrored ? MirrorFen(fen) : fen));
      ClearHash();
      ResetHistory();
      SearchThreads.store(2);
      const int beta = root->Current->StaticEval + 600;
      SplitPoint* sp = MakeSplitPoint(root, c.Kind, beta, beta, c.Depth);
      const std::vector<HandedOut> order = DrawOrder(root, sp->SharedPicker);
      Position* p = Draft(root, sp, 1);
      SearchAtSplitPoint(p);
      ASSERT_EQ(sp->Cutoff.load(), 0);
      int checked = 0, reduced = 0, examples = 0;
      for (const HandedOut& h : order) {
        const Child child = ChildOf(root, h.M);
        if (!child.Legal) continue;
        int expected = c.Depth - 2;
        if (child.Check) {
          expected = c.Depth - 1;
          ++checked;
        } else if (h.Stage == StageQuiet) {
          expected = std::max(c.Depth - (FloorLog2(h.Index + c.Offset) + c.Base), 8);
          ++reduced;
          if ((c.Kind == SplitAll && h.Index == 14) || (c.Kind == SplitCut && h.Index == 3)) {
            EXPECT_EQ(expected, c.Kind == SplitAll ? 14 : 9);
            ++examples;
          }
        }
        EXPECT_EQ(SlotOf(child.Key).LowerDepth, expected) << MoveToText(h.M) << ", entry " << h.Index;
      }
      EXPECT_GE(checked, 1);
      EXPECT_GE(reduced, 14);
      EXPECT_EQ(examples, 1);
      ReleaseAll();
    }
  }
}

// A quiet move that fails low costs it History only while the node's static value is above the
// split point's alpha - 50. The penalty at the split depth leaves a value no deeper update makes.
TEST_F(Pool, FailedQuietMovesArePenalisedOnlyWithinFiftyOfAlpha) {
  const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
  constexpr int Depth = 12;
  const uint16_t penalised = uint16_t(HistoryInitial - ((HistoryInitial * Depth) >> 8));
  for (int kind : {SplitAll, SplitCut, SplitPv}) {
    for (bool mirrored : {false, true}) {
      for (int margin : {49, 50}) {
        SCOPED_TRACE(std::to_string(kind) + (mirrored ? ", Black" : ", White") + ", margin " + std::to_string(margin));
        Position* root = PrepareRoot("fen " + (mirrored ? MirrorFen(fen) : fen));
        ClearHash();
        ResetHistory();
        SearchThreads.store(2);
        const int eval = root->Current->StaticEval;
        // A zero-window split searches against Beta, far out of reach; alpha alone decides.
        SplitPoint* sp = MakeSplitPoint(root, kind, eval + margin, eval + 2000, Depth);
        const std::vector<HandedOut> order = DrawOrder(root, sp->SharedPicker);
        Position* p = Draft(root, sp, 1);
        SearchAtSplitPoint(p);
        ASSERT_EQ(sp->Cutoff.load(), 0);
        int hit = 0;
        for (const HandedOut& h : order)
          if (root->Board[MoveTo(h.M)] == Empty && (h.M & 0x6000) == 0) hit += *HistorySlot(p, h.M) == penalised;
        if (margin == 49) EXPECT_GT(hit, 0);
        else EXPECT_EQ(hit, 0);
        ReleaseAll();
      }
    }
  }
}

TEST_F(Pool, AStoppedParticipantReturnsWithoutStoring) {
  Position* root = PrepareRoot("fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9");
  ClearHash();
  SearchThreads.store(2);
  SplitPoint* sp = MakeSplitPoint(root, SplitAll, 3000, 3000, 10);
  Position* p = Draft(root, sp, 1);
  p->StopFlag.store(1);
  SearchAtSplitPoint(p);
  EXPECT_EQ(p->Current, p->PlyStack + 1);
  EXPECT_EQ(SlotOf(root->Current->Key).Lock, 0u);
  ReleaseAll();
}

TEST_F(Pool, SplitNodeReturnsTheValueAndLeavesTheBestMoveAsResultMove) {
  // Thread 1 counts as idle but has no pool Position left, so the offering thread alone works
  // through its split point, the whole way from offer to result.
  const char* fen = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
  const SplitCase cases[] = {
      {"cut, cuts off", SplitCut, -3000, -3000},
      {"all, fails low", SplitAll, 3000, 3000},
      {"pv, improves", SplitPv, -3000, 3000},
      {"pv, never beats alpha", SplitPv, 3000, 3100},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Position* root = PrepareRoot(fen);
    ClearHash();
    SearchThreads.store(2);
    for (Position& q : PositionPool[1]) q.InUse = 1;
    MovePicker picker = MakeSplitPoint(root, c.Kind, c.Alpha, c.Beta, 10)->SharedPicker;
    SplitPoints[SplitPointCount - 1].Active = 0;
    ResultMove(root) = MakeMoveCode(A2, A3);  // what the node tried before its offer
    int value = 12345;
    ASSERT_TRUE(SplitNode(root, &picker, 10, c.Beta, c.Alpha, c.Kind, &value));
    EXPECT_EQ(Work[0].load(), root);
    EXPECT_EQ(root->ChildCount.load(), 0);
    EXPECT_EQ(PositionPool[0][1].InUse, 0);  // the thread's own participant is released
    for (SplitPoint& s : SplitPoints) EXPECT_EQ(s.Active, 0);
    if (c.Kind == SplitCut) {
      EXPECT_EQ(value, -3000);
      EXPECT_NE(ResultMove(root), 0);
      EXPECT_EQ(ResultMove(root), SlotOf(root->Current->Key).BestMove);
    } else if (c.Kind == SplitAll) {
      EXPECT_EQ(value, 2999);
      EXPECT_EQ(ResultMove(root), 0);
    } else if (c.Alpha == -3000) {
      EXPECT_GT(value, -3000);
      EXPECT_NE(ResultMove(root), 0);
      EXPECT_EQ(ResultMove(root), PvTableMove(root->Current->Key));
    } else {
      EXPECT_EQ(value, 3000);
      EXPECT_EQ(ResultMove(root), 0);
    }
    ReleaseAll();
  }
}

TEST_F(Pool, TheMainThreadWaitingForHelpersStillEndsTheSearchOnTime) {
  // A helper that never reports: without its own clock checks the main thread would wait for
  // ever. With the hard limit passed, the wait ends by the abort jump.
  Position* root = PrepareRoot("startpos");
  SearchThreads.store(2);
  Work[0].store(nullptr);
  root->ChildCount.store(1);
  ParseGo("go movetime 30", root);
  SearchStartTime = TickMicroseconds();
  ClockStartTime = SearchStartTime;
  LastReportTime = 0;
  Session = SessionState::Searching;
  // Should the clock be ignored, the helper "reports" after three seconds and the wait ends
  // without the jump, which fails the test instead of hanging it.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done.load()) {
      root->ChildCount.store(0);
      WorkEvent[0].Signal();
    }
  });
  static volatile bool jumped;
  jumped = false;
  if (setjmp(AbortPoint) == 0) {
    IdleLoop(root, 0);
  } else {
    jumped = true;
  }
  done.store(true);
  watchdog.join();
  Session = SessionState::Idle;
  EXPECT_TRUE(jumped);
  EXPECT_GE(TickMicroseconds() - SearchStartTime, 30000);
  root->ChildCount.store(0);
  ReleaseAll();
}

}  // namespace
