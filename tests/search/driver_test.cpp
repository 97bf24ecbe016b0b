// The search driver in process: the history it hands the search, the ply-stack layout, the table
// age, and the position it leaves behind however the search ended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"
#include "search/driver.h"
#include "search/root.h"
#include "search/search.h"
#include "test_support.h"

namespace {

class Driver : public testing::Test {
 protected:
  void SetUp() override {
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
    pos = &MainPosition;
  }
  QuietSearches quiet;

  void SetPosition(const std::string& command) {
    LoadPosition(command);
  }
  void Go(const char* line) { ParseGo(line, pos); }

  Position* pos = nullptr;
};

const char* const Positions[] = {
    "startpos moves e2e4 e7e5 g1f3 b8c6",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "fen 8/5pk1/6p1/7p/7P/6P1/5PK1/8 b - - 0 1",
};

TEST_F(Driver, AbortAnywhereLeavesTheRootAsItWas) {
  // Hard limits of a few milliseconds abandon the search at arbitrary points of the tree, null
  // moves included; the driver must take every move back.
  for (const char* text : Positions) {
    for (const char* go : {"go movetime 1", "go movetime 3", "go movetime 7", "go movetime 20", "go depth 4"}) {
      SCOPED_TRACE(std::string(text) + " / " + go);
      SetPosition(text);
      Go(go);
      Evaluate(pos, -WidestWindow, WidestWindow, 0);  // a move list leaves the root's flags unset
      const PositionSnapshot before(pos);
      const int64_t rootIndex = pos->Current - pos->PlyStack;
      RunSearch(pos);
      EXPECT_FALSE(SearchRunning());
      ASSERT_EQ(pos->Current, pos->PlyStack + 1);
      // Left out: the x-ray sources (the evaluation's scratch); where the root record sits, as
      // the driver moves it to the second record and rebuilds the history below it; the root's
      // last move, which a search without a clock forgets.
      EXPECT_TRUE(GivesBack(before, pos, LeaveXraySources | LeaveStackPlace | LeaveMoveMade));
      EXPECT_EQ(int64_t(pos->KeyCount), rootIndex);
      EXPECT_NE(RootBestMove, 0);
      EXPECT_EQ(PreviousDepth, RootBestDepth);
    }
  }
}

TEST_F(Driver, PlyStackAndHistoryLayout) {
  // Knights out and back twice: the start position occurs three times before the root, the
  // three positions after it twice each.
  SetPosition("startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4");
  const int64_t root = pos->Current - pos->PlyStack;
  ASSERT_EQ(root, 9);
  std::vector<HashKey> keys;
  for (int64_t i = 0; i <= root; ++i) keys.push_back(pos->PlyStack[i].Key);
  const Move lastMove = pos->Current->MoveMade;

  // With a clock every game position stays, and the root keeps the last move.
  Go("go wtime 100 btime 100 depth 1");
  RunSearch(pos);
  for (int64_t i = 0; i <= root; ++i) EXPECT_EQ(pos->KeyHistory[i], keys[size_t(i)]) << i;
  EXPECT_EQ(pos->PlyStack[1].MoveMade, lastMove);
  EXPECT_EQ(pos->PlyStack[1].Key, keys[size_t(root)]);
  PlyState zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&pos->PlyStack[0], &zero, sizeof zero), 0);

  // Without one only positions repeated later in the game line keep their key.
  SetPosition("startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4");
  Go("go depth 1");
  RunSearch(pos);
  // Kept: every occurrence that comes back later in the line (plies 0-4; ply 4 returns at 8).
  const std::vector<bool> kept = {true, true, true, true, true, false, false, false, false};
  for (int64_t i = 0; i < root; ++i) {
    EXPECT_EQ(pos->KeyHistory[i], kept[size_t(i)] ? keys[size_t(i)] : 0) << i;
  }
  EXPECT_EQ(pos->KeyHistory[root], keys[size_t(root)]);
  EXPECT_EQ(pos->PlyStack[1].MoveMade, 0);
  EXPECT_EQ(pos->PlyStack[1].Key, keys[size_t(root)]);
}

TEST_F(Driver, EverySearchAdvancesTheTableAge) {
  SetPosition("fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  Go("go depth 1");
  const int start = SearchAge;
  for (int i = 1; i <= 256; ++i) {
    RunSearch(pos);
    ASSERT_EQ(SearchAge, (start + i) % 256);
  }
  EXPECT_EQ(SearchAge, start);
}

TEST_F(Driver, NoMoveNoIteration) {
  SetPosition("fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  Go("go depth 5");
  RunSearch(pos);
  EXPECT_EQ(RootBestMove, 0);
  EXPECT_EQ(RootBestDepth, 0);
  EXPECT_EQ(RootBestScore, 0);
  SetPosition("fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  Go("go depth 5");
  RunSearch(pos);
  EXPECT_EQ(RootBestMove, 0);
  EXPECT_EQ(RootBestScore, -30000);
}

TEST_F(Driver, SingleLegalMoveStandsOut) {
  // Only Kxe2 gets the king out of check.
  SetPosition("fen 4k3/8/8/8/8/8/4q3/4K3 w - - 0 1");
  Go("go depth 1");
  RunSearch(pos);
  EXPECT_TRUE(EasyMove);
  EXPECT_EQ(RootBestMove, MakeMoveCode(E1, E2));
  EXPECT_EQ(RootMoveList[1], 0u);
}

TEST_F(Driver, InstantMoveFromTheTable) {
  // The capture is the only sensible move (in check, and not in check); an exact entry from a
  // deep enough earlier search is played at once, without an iteration.
  struct Case {
    const char* Text;
    Move Take;
  };
  const Case cases[] = {
      {"fen 4k3/3p4/4Q3/8/8/8/8/4K3 b - - 0 1", MakeMoveCode(D7, E6)},
      {"fen 4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", MakeMoveCode(E4, D5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    auto prepare = [&](const char* go) {
      SetPosition(c.Text);
      StoreExact(pos, c.Take, 12, 0);
      PreviousDepth = 18;
      InstantMoveAllowed = true;
      Go(go);
    };

    prepare("go wtime 60000 btime 60000");
    RunSearch(pos);
    EXPECT_EQ(RootBestMove, c.Take);
    EXPECT_EQ(RootBestDepth, 12);
    EXPECT_EQ(RootBestScore, 0);
    EXPECT_FALSE(InstantMoveAllowed);
    EXPECT_EQ(PreviousDepth, 12);

    // Not twice in a row: the next search iterates.
    prepare("go wtime 60000 btime 60000 depth 3");
    InstantMoveAllowed = false;
    RunSearch(pos);
    EXPECT_EQ(RootBestDepth, 6);
    EXPECT_TRUE(InstantMoveAllowed);

    // Never without a clock, nor after a shallow previous search.
    prepare("go depth 3");
    RunSearch(pos);
    EXPECT_EQ(RootBestDepth, 6);
    prepare("go wtime 60000 btime 60000 depth 3");
    PreviousDepth = 16;
    RunSearch(pos);
    EXPECT_EQ(RootBestDepth, 6);
    EXPECT_EQ(RootBestMove, c.Take);
  }
}

TEST_F(Driver, InstantMoveNeedsAClearLead) {
  // In the opening another move comes within 50 of any stored one: the search runs normally.
  SetPosition("startpos");
  StoreExact(pos, MakeMoveCode(E2, E4), 12, 10);
  PreviousDepth = 18;
  InstantMoveAllowed = true;
  Go("go wtime 60000 btime 60000 depth 3");
  RunSearch(pos);
  EXPECT_EQ(RootBestDepth, 6);
  EXPECT_TRUE(InstantMoveAllowed);
}

TEST_F(Driver, BenchNodeCountsRepeat) {
  // The same search from a new game twice: same nodes, same move, with the time check running.
  uint64_t nodes[2];
  Move best[2];
  for (int run = 0; run < 2; ++run) {
    SetPosition("fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    Go("go depth 6");
    RunSearch(pos);
    nodes[run] = SearchNodes();
    best[run] = RootBestMove;
  }
  EXPECT_EQ(nodes[0], nodes[1]);
  EXPECT_EQ(best[0], best[1]);
  EXPECT_GT(nodes[0], 4096u);
}

}  // namespace
