// Low-depth zero-window nodes on small positions, each case also run with the colours mirrored.
#include <gtest/gtest.h>

#include <string>

#include "search/qsearch_fixture.h"

namespace {

using namespace qsearch_fixture;

const char* const QuietFen = "4k3/pp6/8/8/8/8/PP6/4K1N1 w - - 0 1";

TEST(LowDepth, HopelessNodeFailsLowBeforeTableAndRepetition) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", mirrored),
                         mirrored ? MirrorMoves("g1f3 e8d8 f3g1 d8e8") : "g1f3 e8d8 f3g1 d8e8");
    const int eval = pos->Current->StaticEval;
    StoreLower(pos->Current->Key, 0, 50, 29000);
    EXPECT_EQ(LowDepthFor(pos, eval + 1126, 4), eval + 1125);
    EXPECT_EQ(LowDepthFor(pos, eval + 1125, 4), 0) << "within reach: the repetition answers";
  }
}

TEST(LowDepth, FiftyMoveCountAndRepetitionReturnZero) {
  for (bool mirrored : {false, true}) {
    // In check on the hundredth half move: mated it stays a mate, with an escape it is a draw.
    Position* pos = Load(Oriented("7k/6Q1/6K1/8/8/8/8/8 b - - 100 1", mirrored));
    StoreUpper(pos->Current->Key, 50, -500);
    EXPECT_EQ(LowDepthFor(pos, 100, 5), -MateScore) << "mated";
    pos = Load(Oriented("7k/6Q1/8/8/8/8/8/K7 b - - 100 1", mirrored));
    StoreUpper(pos->Current->Key, 50, -500);
    EXPECT_EQ(LowDepthFor(pos, 100, 5), 0) << "in check, the queen can be taken";
    pos = Load(Oriented("4k3/pp6/8/8/8/8/PP6/4K1N1 w - - 100 1", mirrored));
    StoreUpper(pos->Current->Key, 50, -500);
    EXPECT_EQ(LowDepthFor(pos, pos->Current->StaticEval, 5), 0);
    pos->Current->Rule50 = 99;
    EXPECT_EQ(LowDepthFor(pos, pos->Current->StaticEval, 5), -500);
  }
}

TEST(LowDepth, StaticFailHighReturnsTheEvaluation) {
  for (bool mirrored : {false, true}) {
    for (int depth : {2, 5, 7}) {
      Position* pos = Load(Oriented(QuietFen, mirrored));
      const int eval = pos->Current->StaticEval;
      EXPECT_EQ(LowDepthFor(pos, eval - 10 * depth - 70, depth), eval) << depth;
      EXPECT_EQ(pos->Nodes.load(), 0u);
    }
  }
}

TEST(LowDepth, NullMoveNeedsPieces) {
  for (bool mirrored : {false, true}) {
    // A rook up: passing is verified by quiescence and cuts off, storing the table's move.
    Position* pos = Load(Oriented("4k3/pp6/8/8/8/8/PP6/4K2R w - - 0 1", mirrored));
    const HashKey key = pos->Current->Key;
    const int eval = pos->Current->StaticEval;
    const Move stored = OrientedMove("h1h2", mirrored);
    StoreLower(key, stored, 1, -1000);
    const int v = LowDepthFor(pos, eval - 20, 4);
    EXPECT_GE(v, eval - 20);
    EXPECT_EQ(ResultMove(pos), 0) << "the null move was the last move made";
    HashEntry slot;
    ASSERT_TRUE(FindSlot(key, &slot));
    EXPECT_EQ(slot.LowerDepth, 4);
    EXPECT_EQ(slot.LowerValue, v);
    EXPECT_EQ(slot.BestMove, stored);

    // Only king and pawns: no null move, the moves are searched.
    pos = Load(Oriented("4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", mirrored));
    const int kp = pos->Current->StaticEval;
    LowDepthFor(pos, kp - 20, 4);
    EXPECT_NE(ResultMove(pos), 0);
  }
}

TEST(LowDepth, NoLegalMove) {
  for (bool mirrored : {false, true}) {
    // Stalemate: full ordering, nothing handled.
    Position* pos = Load(Oriented("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", mirrored));
    const int eval = pos->Current->StaticEval;
    EXPECT_EQ(LowDepthFor(pos, eval, 2), 0);
    HashEntry slot;
    EXPECT_FALSE(FindSlot(pos->Current->Key, &slot));

    // Far below beta only captures and checks are looked at: finding none is no stalemate.
    EXPECT_EQ(LowDepthFor(pos, eval + 200, 2), eval);
    ASSERT_TRUE(FindSlot(pos->Current->Key, &slot));
    EXPECT_EQ(slot.BoundFlags, HashUpper);
    EXPECT_EQ(slot.UpperDepth, 2);
    EXPECT_EQ(slot.UpperValue, eval);

    // Mated: the in-check form scores the height and stores it at depth 1 at least.
    pos = Load(Oriented("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", mirrored));
    pos->Height = 4;
    EXPECT_EQ(LowDepthFor(pos, -29000, 0), 4 - MateScore);
    ASSERT_TRUE(FindSlot(pos->Current->Key, &slot));
    EXPECT_EQ(slot.BoundFlags, HashUpper);
    EXPECT_EQ(slot.UpperDepth, 1);
    EXPECT_EQ(slot.UpperValue, 4 - MateScore);
    pos->Height = 0;
  }
}

TEST(LowDepth, PrunedInterpositionIsNotAMate) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("R6k/3r2pp/8/8/8/8/8/K7 b - - 0 1", mirrored));
    EXPECT_EQ(LowDepthFor(pos, -100, 3), -101);
    EXPECT_EQ(pos->Nodes.load(), 0u);
  }
}

TEST(LowDepth, QuietCutoffUpdatesKillersHistoryAndTable) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", mirrored));
    const HashKey key = pos->Current->Key;
    const Move mate = OrientedMove("a1a8", mirrored);
    const uint16_t before = *HistorySlot(pos, mate);
    // A stale killer, no longer playable here, moves down when the mate becomes the killer.
    pos->Current->Killer1 = OrientedMove("b2b3", mirrored);
    EXPECT_EQ(LowDepthFor(pos, pos->Current->StaticEval + 1, 2), MateScore - 1);
    EXPECT_EQ(ResultMove(pos), mate);
    EXPECT_EQ(pos->Current->Killer1, mate);
    EXPECT_EQ(pos->Current->Killer2, OrientedMove("b2b3", mirrored));
    EXPECT_EQ(*HistorySlot(pos, mate), before + (((0xFF00 - before) * 2) >> 8));
    HashEntry slot;
    ASSERT_TRUE(FindSlot(key, &slot));
    EXPECT_EQ(slot.BoundFlags, HashLower);
    EXPECT_EQ(slot.LowerDepth, 2);
    EXPECT_EQ(slot.LowerValue, MateScore - 1);
    EXPECT_EQ(slot.BestMove, mate);

    // The table now answers, and hands its move back through ResultMove.
    ResultMove(pos) = 0;
    EXPECT_EQ(LowDepthFor(pos, pos->Current->StaticEval + 1, 2), MateScore - 1);
    EXPECT_EQ(ResultMove(pos), mate);
  }
}

TEST(LowDepth, GoingStraightBackIsNotSearched) {
  // White's only move, Kg1, takes back its last move.
  const char* const fen = "4k3/8/8/8/8/1p4pp/1P6/B5K1 w - - 0 1";
  struct Case {
    int Beta;
    int Rule50;      // -1: as the moves left it (2)
    bool KeepLast;   // the previous own move is still on record
    bool Skipped;
  };
  const Case cases[] = {
      {1, -1, true, true},
      {0, -1, true, false},   // only when a draw would be welcome
      {1, 1, true, false},    // a capture or pawn move came in between
      {1, -1, false, false},
  };
  for (bool mirrored : {false, true}) {
    for (const Case& c : cases) {
      Position* pos = Load(Oriented(fen, mirrored), mirrored ? MirrorMoves("g1h1 e8d8") : "g1h1 e8d8");
      if (c.Rule50 >= 0) pos->Current->Rule50 = uint8_t(c.Rule50);
      if (!c.KeepLast) (pos->Current - 1)->MoveMade = 0;
      const int v = LowDepthFor(pos, c.Beta, 7);
      if (c.Skipped) {
        EXPECT_EQ(v, 0) << "counts as a score of 0";
        EXPECT_EQ(pos->Nodes.load(), 0u);
      } else {
        EXPECT_GT(pos->Nodes.load(), 0u) << "beta " << c.Beta << " rule50 " << c.Rule50;
      }
    }
  }
}

TEST(LowDepth, HeightLimitStopsTheLine) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented(QuietFen, mirrored));
    pos->Height = MaxSearchHeight;
    EXPECT_EQ(LowDepthFor(pos, pos->Current->StaticEval + 10, 7), pos->Current->StaticEval);
    pos = Load(Oriented("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", mirrored));
    pos->Height = MaxSearchHeight;
    EXPECT_EQ(LowDepthFor(pos, -29000, 7), 0);
    EXPECT_EQ(pos->Nodes.load(), 0u);
    pos->Height = 0;
  }
}

TEST(LowDepth, NodeCountsRepeatRunToRun) {
  const char* const fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
      "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPP1Q1PP/R4RK1 b - - 0 11",
      "4r1k1/1p3ppp/p1n5/3q4/3P4/P1Q2N2/1P3PPP/4R1K1 w - - 0 24",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    for (int depth : {2, 4, 7}) {
      uint64_t counts[2];
      int values[2];
      for (int run = 0; run < 2; ++run) {
        Position* pos = Load(fen);
        const int eval = pos->Current->StaticEval;
        values[run] = LowDepthFor(pos, eval + 30, depth) + LowDepthFor(pos, eval - 30, depth);
        counts[run] = pos->Nodes.load();
      }
      EXPECT_EQ(counts[0], counts[1]) << fen << " depth " << depth;
      EXPECT_EQ(values[0], values[1]) << fen << " depth " << depth;
    }
  }
}

}  // namespace
