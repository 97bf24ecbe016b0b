// In-process fixture for the parallel search: the engine's tables, a search root prepared the
// way the search driver prepares it, pool copies, split points and table lookups.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/generators.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"
#include "movegen/history.h"
#include "search/driver.h"
#include "search/search.h"
#include "smp/smp.h"
#include "test_support.h"

class SmpFixture : public testing::Test {
 public:
  void SetUp() override {
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
    // The pools the tests draft into by hand, as the workers' creation would make them.
    for (int t = 0; t < 4; ++t) ASSERT_TRUE(PreparePool(t));
  }
  QuietSearches quiet;

  // The main Position set up by a "position" command text ("startpos ...", "fen ...").
  static void SetPosition(const std::string& command) {
    LoadPosition(command);
    Evaluate(&MainPosition, -WidestWindow, WidestWindow, 0);
  }

  // The main thread's pool position as the root of a search of the given position, with no
  // worker running: the layout the driver makes (root in the second record, key history up to
  // it), copied by StartWorkers with one thread.
  static Position* PrepareRoot(const std::string& command) {
    SetPosition(command);
    Position* m = &MainPosition;
    const int64_t root = m->Current - m->PlyStack;
    for (int64_t i = 0; i <= root; ++i) m->KeyHistory[i] = m->PlyStack[i].Key;
    m->KeyCount = uint64_t(root);
    if (root != 1) std::memcpy(static_cast<void*>(m->PlyStack + 1), m->Current, sizeof(PlyState));
    std::memset(static_cast<void*>(m->PlyStack), 0, sizeof(PlyState));
    m->Current = m->PlyStack + 1;
    m->Height = 0;
    CpuCount = 1;
    StartWorkers(&MainPosition);
    return MainPoolPosition();
  }

  // Frees every pool Position and split point again (no worker is running in these tests).
  static void ReleaseAll() {
    StopWorkers();
    for (auto& row : PositionPool)
      for (Position& p : row) {
        p.InUse = 0;
        p.StopFlag.store(0);
        p.ChildCount.store(0);
        for (Position*& c : p.Children) c = nullptr;
      }
    for (auto& w : Work) w.store(nullptr);
    SearchThreads.store(1);
  }

  // A split point as SplitNode fills it, drawing from a fresh full picker of pos.
  static SplitPoint* MakeSplitPoint(Position* pos, int kind, int alpha, int beta, int depth) {
    SplitPoint* sp = &SplitPoints[SplitPointCount - 1];
    sp->Alpha.store(alpha);
    sp->Beta = beta;
    sp->Depth = depth;
    sp->SplitKind = kind;
    sp->Value = kind == SplitPv ? alpha : beta - 1;
    sp->CutoffMove = 0;
    sp->BestMove = 0;
    sp->Searchers = 0;
    MovePicker& picker = sp->SharedPicker;
    picker.PickerStage = PickerFull;
    picker.GainThreshold = 0;
    picker.BadCount = 0;
    picker.HashMove = 0;
    picker.ListIndex = 0;
    picker.TargetMask = pos->WhiteToMove ? AllPieces<Black>(pos) : AllPieces<White>(pos);
    sp->Picker = &picker;
    sp->Cutoff.store(0);
    sp->Active = 1;
    return sp;
  }

  // A participant for thread t working for pos's split point sp, as SplitNode drafts it.
  static Position* Draft(Position* pos, SplitPoint* sp, int t) {
    Position* c = CopyPositionForThread(t, pos);
    if (c == nullptr) return nullptr;
    c->ThreadIndex = uint64_t(t);
    c->Parent = pos;
    c->StopFlag.store(0);
    c->ActiveSplitPoint = sp;
    pos->Children[t] = c;
    pos->ChildCount.fetch_add(1);
    return c;
  }

  // The table slot of a key, or a slot with Lock 0 when the key has none.
  static HashEntry SlotOf(HashKey key) {
    for (uint64_t i = 0; i < 4; ++i) {
      HashEntry e = ReadHashSlot(HashBucketOf(key) + i);
      if (e.Lock == uint32_t(key >> 32)) return e;
    }
    return HashEntry{};
  }

  // Coordinate texts of every legal move of the main Position.
  static std::set<std::string> LegalMoves() {
    Position* pos = &MainPosition;
    MoveListEntry list[1024];
    std::set<std::string> moves;
    const bool white = pos->WhiteToMove != 0;
    MoveListEntry* end = white ? GenerateAllMoves<White>(pos, list) : GenerateAllMoves<Black>(pos, list);
    for (MoveListEntry* e = list; e < end; ++e) {
      const Move m = MoveOf(*e);
      const bool legal = white ? MakeAndEvaluate<White>(pos, m, -WidestWindow, WidestWindow)
                               : MakeAndEvaluate<Black>(pos, m, -WidestWindow, WidestWindow);
      if (!legal) continue;
      if (white) UndoMove<White>(pos, m);
      else UndoMove<Black>(pos, m);
      moves.insert(MoveToText(m));
    }
    return moves;
  }
};

// Middlegame and endgame positions of both colours to move, for searches.
inline const std::vector<std::string> SmpPositions = {
    "startpos",
    "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "fen 2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/2PBPN2/P2N1PPP/R2Q1RK1 b - - 0 13",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 8/5pk1/6p1/3P4/1p3P2/1P4P1/5K2/8 b - - 0 40",
    "startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
};
