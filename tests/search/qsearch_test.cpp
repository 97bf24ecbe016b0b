// Quiescence search on small positions, each case also run with the colours mirrored.
#include <gtest/gtest.h>

#include <string>

#include "search/qsearch_fixture.h"

namespace {

using namespace qsearch_fixture;

// Black to move and checkmated by the queen on g7.
const char* const MatedFen = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";

TEST(QSearch, FiftyMoveCountEndsTheNodeBeforeTheTable) {
  for (bool mirrored : {false, true}) {
    // The counter has run out: a mate stands, any other position in check is a draw; a stored
    // bound would otherwise answer.
    Position* pos = Load(Oriented("7k/6Q1/6K1/8/8/8/8/8 b - - 100 1", mirrored));
    HashKey key = pos->Current->Key;
    StoreUpper(key, 1, -500);
    EXPECT_EQ(QSearchFor(pos, 100, 0), -MateScore);
    EXPECT_EQ(PvQSearchFor(pos, -100, 100, 1), -MateScore);
    pos = Load(Oriented("7k/6Q1/8/8/8/8/8/K7 b - - 100 1", mirrored));
    key = pos->Current->Key;
    StoreUpper(key, 1, -500);
    EXPECT_EQ(QSearchFor(pos, 100, 0), 0);
    EXPECT_EQ(PvQSearchFor(pos, -100, 100, 1), 0);
    pos->Current->Rule50 = 99;
    EXPECT_EQ(QSearchFor(pos, 100, 0), -500) << "the stored bound answers below 100";
  }
}

TEST(QSearch, RepetitionCountsFromFourPliesBackWithinTheCounter) {
  struct Case {
    const char* Moves;
    int Rule50;   // -1: as the moves left it
    int PlantAt;  // distance at which the current key is planted into the history, 0: none
    int SpoilAt;  // distance at which the history key is spoiled, 0: none
    bool Repetition;
  };
  const char* const fourPlies = "g1f3 e8d8 f3g1 d8e8";       // back where the game started
  const char* const sixPlies = "g1f3 e8d8 f3g1 d8e8 g1f3 e8d8";
  const Case cases[] = {
      {fourPlies, -1, 0, 0, true},
      {fourPlies, 3, 0, 0, false},   // beyond the reach of the counter
      {fourPlies, -1, 2, 4, false},  // two plies back is never looked at
      {sixPlies, -1, 0, 0, true},
      {sixPlies, -1, 6, 4, true},
      {sixPlies, 5, 6, 4, false},
  };
  for (bool mirrored : {false, true}) {
    for (const Case& c : cases) {
      const std::string moves = mirrored ? MirrorMoves(c.Moves) : c.Moves;
      Position* pos = Load(Oriented("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", mirrored), moves);
      if (c.Rule50 >= 0) pos->Current->Rule50 = uint8_t(c.Rule50);
      if (c.SpoilAt) pos->KeyHistory[pos->KeyCount - c.SpoilAt] ^= 1;
      if (c.PlantAt) pos->KeyHistory[pos->KeyCount - c.PlantAt] = pos->Current->Key;
      const int standPat = pos->Current->StaticEval + 5;
      ASSERT_NE(standPat, 0);
      const int expected = c.Repetition ? 0 : standPat;
      EXPECT_EQ(QSearchFor(pos, -1000, 0), expected) << c.Moves << " mirrored " << mirrored;
      EXPECT_EQ(PvQSearchFor(pos, -1000, -999, 1), expected) << c.Moves << " mirrored " << mirrored;
    }
  }
}

TEST(QSearch, StandPatAtBetaReturnsWithoutStoring) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("4k3/pp6/8/8/8/8/PP6/4K1N1 w - - 0 1", mirrored));
    const int standPat = pos->Current->StaticEval + 5;
    EXPECT_EQ(QSearchFor(pos, standPat, 0), standPat);
    EXPECT_EQ(PvQSearchFor(pos, standPat - 10, standPat, 1), standPat);
    HashEntry slot;
    EXPECT_FALSE(FindSlot(pos->Current->Key, &slot));
    EXPECT_EQ(pos->Nodes.load(), 0u);
  }
}

TEST(QSearch, MatedSideScoresItsHeightAndStoresAnUpperBound) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented(MatedFen, mirrored));
    pos->Height = 3;
    const HashKey key = pos->Current->Key;
    EXPECT_EQ(QSearchFor(pos, -29000, 0), 3 - MateScore);
    HashEntry slot;
    ASSERT_TRUE(FindSlot(key, &slot));
    EXPECT_EQ(slot.BoundFlags, HashUpper);
    EXPECT_EQ(slot.UpperDepth, 1);
    EXPECT_EQ(slot.UpperValue, 3 - MateScore);
    EXPECT_EQ(slot.LowerDepth, 0);

    ClearHash();
    EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), 3 - MateScore);
    ASSERT_TRUE(FindSlot(key, &slot));
    EXPECT_EQ(slot.BoundFlags, HashUpper);
    EXPECT_EQ(slot.UpperValue, 3 - MateScore);
    pos->Height = 0;
  }
}

TEST(QSearch, PrunedEvasionsAreNotAMate) {
  for (bool mirrored : {false, true}) {
    // The only evasion, Rd8, simply loses the rook to Rxd8 mate.
    Position* pos = Load(Oriented("R6k/3r2pp/8/8/8/8/8/K7 b - - 0 1", mirrored));
    EXPECT_EQ(QSearchFor(pos, -100, 0), -101);
    EXPECT_EQ(pos->Nodes.load(), 0u);
    // Near a mate score nothing is pruned.
    ClearHash();
    EXPECT_GT(QSearchFor(pos, -26000, 0), -MateBound);
    EXPECT_GT(pos->Nodes.load(), 0u);
  }
}

TEST(QSearch, CapturesResolveToTheRightMaterial) {
  for (bool mirrored : {false, true}) {
    // The rook on d5 hangs: the result is the evaluation after Qxd5, where Black has no reply
    // and White no check.
    Position* pos = Load(Oriented("k7/pp6/8/3r4/8/8/8/3Q2K1 w - - 0 1", mirrored));
    const Move capture = mirrored ? MoveOfText("d8d4") : MoveOfText("d1d5");
    const int standPat = pos->Current->StaticEval + 5;
    const int won = -(EvalAfter(pos, capture) + 5);
    EXPECT_GT(won, standPat + 300);
    EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), won);
    EXPECT_EQ(PvTableMove(pos->Current->Key), capture);
    ClearHash();
    EXPECT_GE(QSearchFor(pos, won - 50, 0), won - 50);
    ClearHash();
    EXPECT_LT(QSearchFor(pos, won + 50, 0), won + 50);

    // Defended by a pawn, the rook is poison: standing pat is best.
    pos = Load(Oriented("k7/pp6/4p3/3r4/8/8/8/3Q2K1 w - - 0 1", mirrored));
    const int quiet = pos->Current->StaticEval + 5;
    EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), quiet);
    ClearHash();
    EXPECT_EQ(QSearchFor(pos, quiet + 1, 0), quiet) << "the exchange test drops Qxd5";
  }
}

TEST(QSearch, QuietChecksOnlyOnTheFirstPlies) {
  struct Case {
    int Qdepth;
    bool Pv;
    bool FindsMate;
  };
  // Zero window: checks down to qdepth -1; the PV form down to -2.
  const Case cases[] = {{0, false, true}, {-1, false, true}, {-2, false, false},
                        {1, true, true},  {-2, true, true},  {-3, true, false}};
  for (bool mirrored : {false, true}) {
    for (const Case& c : cases) {
      // Ra8 mates on the back rank.
      Position* pos = Load(Oriented("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", mirrored));
      const int eval = pos->Current->StaticEval;
      const int v = c.Pv ? PvQSearchFor(pos, eval + 50, eval + 100, c.Qdepth)
                         : QSearchFor(pos, eval + 100, c.Qdepth);
      EXPECT_EQ(v, c.FindsMate ? MateScore - 1 : eval + 5)
          << "qdepth " << c.Qdepth << " pv " << c.Pv << " mirrored " << mirrored;
    }
  }
}

TEST(QSearch, SingleEvasionKeepsTheQuiescenceDepth) {
  for (bool mirrored : {false, true}) {
    for (int qdepth : {-1, -2}) {
      // Kg8 is forced; then Ra8 mates, a quiet check that qdepth -1 still looks at. With beta
      // a little below the evaluation White cannot simply stand pat after Kg8.
      Position* pos = Load(Oriented("7k/5Npp/8/8/2B5/8/8/R5K1 b - - 0 1", mirrored));
      const int v = QSearchFor(pos, pos->Current->StaticEval - 100, qdepth);
      if (qdepth == -1)
        EXPECT_EQ(v, 2 - MateScore);
      else
        EXPECT_GT(v, -MateBound);
    }
  }
}

TEST(QSearch, HeightLimitStopsTheLine) {
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("6k1/8/8/3r4/8/8/8/3Q2K1 w - - 0 1", mirrored));
    pos->Height = MaxSearchHeight;
    EXPECT_EQ(QSearchFor(pos, 29000, 0), pos->Current->StaticEval);
    EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), pos->Current->StaticEval);
    pos = Load(Oriented(MatedFen, mirrored));
    pos->Height = MaxSearchHeight;
    EXPECT_EQ(QSearchFor(pos, -29000, 0), 0);
    EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), 0);
    EXPECT_EQ(pos->Nodes.load(), 0u);
    pos->Height = 0;
  }
}

TEST(QSearch, CrowdedExchangesEndAndTheNextSearchCountsAfresh) {
  // Eight queens a side: the exchanges would run for ever; each search stops after a bounded
  // number of moves, and the search that follows is not cut short by what this one spent.
  const char* const crowded = "6q1/1QP1q2k/B3q1R1/p1QQqqq1/1Q1q1N2/1PPr4/qQn1Q1QK/n1Q2r1R b - - 15 15";
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented(crowded, mirrored));
    PvQSearchFor(pos, -29000, 29000, 1);
    EXPECT_LT(pos->Nodes.load(), 200000u);
    ClearHash();
    const uint64_t spent = pos->Nodes.load();
    QSearchFor(pos, pos->Current->StaticEval + 40, 0);
    EXPECT_LT(pos->Nodes.load() - spent, 200000u);

    pos = Load(Oriented("k7/pp6/8/3r4/8/8/8/3Q2K1 w - - 0 1", mirrored));
    const Move capture = mirrored ? MoveOfText("d8d4") : MoveOfText("d1d5");
    EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), -(EvalAfter(pos, capture) + 5));
  }
}

TEST(QSearch, StopFlagReturnsZeroWithoutStoring) {
  Position* pos = Load("6k1/8/8/3r4/8/8/8/3Q2K1 w - - 0 1");
  pos->StopFlag.store(1);
  EXPECT_EQ(QSearchFor(pos, 29000, 0), 0);
  EXPECT_EQ(PvQSearchFor(pos, -29000, 29000, 1), 0);
  pos->StopFlag.store(0);
  HashEntry slot;
  EXPECT_FALSE(FindSlot(pos->Current->Key, &slot));
}

TEST(QSearch, NodeCountsRepeatRunToRun) {
  const char* const fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
      "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPP1Q1PP/R4RK1 b - - 0 11",
      "4r1k1/1p3ppp/p1n5/3q4/3P4/P1Q2N2/1P3PPP/4R1K1 w - - 0 24",
  };
  for (const char* fen : fens) {
    uint64_t counts[2];
    int values[2];
    for (int run = 0; run < 2; ++run) {
      Position* pos = Load(fen);
      values[run] = PvQSearchFor(pos, -29000, 29000, 1) + QSearchFor(pos, pos->Current->StaticEval + 40, 0);
      counts[run] = pos->Nodes.load();
    }
    EXPECT_GT(counts[0], 0u) << fen;
    EXPECT_EQ(counts[0], counts[1]) << fen;
    EXPECT_EQ(values[0], values[1]) << fen;
  }
}

}  // namespace
