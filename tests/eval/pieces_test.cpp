#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "test_support.h"

namespace {

std::string Text(int32_t packed) {
  char text[32];
  std::snprintf(text, sizeof(text), "(%d, %d)", Middlegame(packed), Endgame(packed));
  return text;
}

struct TermCase {
  const char* Fen;
  Side Owner;
  EvalTerm Term;
  int32_t Expected;  // packed, White's view
};

class TermsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
  }
  Position* Load(const char* fen) {
    LoadPosition(fen);
    EvaluateBreakdown(&MainPosition, &Terms);
    return &MainPosition;
  }
  int32_t Term(Side side, EvalTerm term) const { return Terms.Terms[side][term]; }
  template <size_t N> void ExpectTerms(const TermCase (&cases)[N]) {
    for (const TermCase& c : cases) {
      Load(c.Fen);
      const int32_t got = Term(c.Owner, c.Term);
      EXPECT_EQ(got, c.Expected) << c.Fen << " term " << c.Term << ": got " << Text(got) << ", expected "
                                 << Text(c.Expected);
    }
  }
  EvalBreakdown Terms{};
};

// ---------------------------------------------------------------------------------------------
// Piece terms.

TEST_F(TermsTest, RookFiles) {
  const TermCase cases[] = {
      // Open file with the king on it.
      {"4k3/pppp1ppp/8/8/8/8/PPPP1PPP/4R1K1 b - - 0 1", White, TermRookFile, Pack(23, 16)},
      {"4k3/pppp1ppp/8/8/8/8/PPPP1PPP/4R1K1 b - - 0 1", White, TermRookKingFile, Pack(15, 0)},
      // A minor in front that a pawn guards: one no pawn can ever chase, then one it can.
      {"6k1/8/5p2/4n3/8/8/8/4R1K1 w - - 0 1", White, TermRookFile, Pack(13, 6)},
      {"6k1/8/5p2/4n3/8/8/3P4/4R1K1 w - - 0 1", White, TermRookFile, Pack(18, 11)},
      {"6k1/8/8/4n3/8/8/3P4/4R1K1 w - - 0 1", White, TermRookFile, Pack(23, 16)},
      // Half-open: the first enemy pawn without and with a neighbour behind it.
      {"6k1/8/8/4p3/8/8/8/4R1K1 w - - 0 1", White, TermRookFile, Pack(8, 11)},
      {"6k1/8/5p2/4p3/8/8/8/4R1K1 w - - 0 1", White, TermRookFile, Pack(3, 6)},
      {"6k1/8/8/4p3/8/8/8/4R1K1 w - - 0 1", White, TermRookKingFile, 0},
      // An own pawn in front: nothing.
      {"6k1/8/8/8/8/4P3/8/4R1K1 w - - 0 1", White, TermRookFile, 0},
      // Black's rook, mirrored.
      {"4r1k1/8/8/8/4P3/8/8/6K1 w - - 0 1", Black, TermRookFile, -Pack(8, 11)},
      {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", Black, TermRookKingFile, -Pack(15, 0)},
  };
  ExpectTerms(cases);
}

TEST_F(TermsTest, RookAndQueenRanks) {
  const TermCase cases[] = {
      {"6k1/R7/8/8/8/8/8/6K1 w - - 0 1", White, TermRookRank, Pack(10, 30)},
      {"6k1/RR6/8/8/8/8/8/6K1 w - - 0 1", White, TermRookRank, 2 * Pack(20, 50)},
      {"8/R4p2/8/8/8/6k1/8/6K1 w - - 0 1", White, TermRookRank, Pack(10, 30)},  // a pawn on rank 7
      {"8/R7/8/8/8/6k1/8/6K1 w - - 0 1", White, TermRookRank, 0},          // nothing to attack there
      {"R5k1/8/8/8/8/8/8/6K1 b - - 0 1", White, TermRookRank, Pack(5, 10)},
      {"6k1/8/R7/8/8/8/8/6K1 w - - 0 1", White, TermRookRank, Pack(5, 15)},
      {"6k1/Q7/8/8/8/8/8/6K1 w - - 0 1", White, TermQueenSeventh, Pack(5, 25)},
      {"6k1/QR6/8/8/8/8/8/6K1 w - - 0 1", White, TermQueenSeventh, Pack(15, 40)},
      {"6k1/8/8/8/8/8/r7/6K1 w - - 0 1", Black, TermRookRank, -Pack(10, 30)},
  };
  ExpectTerms(cases);
}

TEST_F(TermsTest, Outposts) {
  const TermCase cases[] = {
      // Safe, defended, active, fifth rank, centre file.
      {"4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", White, TermKnightOutpost, Pack(14, 16)},
      {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", White, TermKnightOutpost, Pack(14, 16)},
      {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", White, TermKnightOutpost, Pack(2, 3)},
      {"4k3/8/8/1N6/2P5/8/8/4K3 w - - 0 1", White, TermKnightOutpost, Pack(4, 6)},  // nothing to hit
      {"4k3/8/2p5/3N4/4P3/8/8/4K3 w - - 0 1", White, TermKnightOutpost, 0},       // c6 can chase it
      {"4k3/8/8/8/4n3/3P1P2/8/4K3 w - - 0 1", Black, TermKnightOutpost, 0},       // d3 and f3 guard e4
      {"4k3/8/8/4p3/3n4/8/8/4K3 w - - 0 1", Black, TermKnightOutpost, -Pack(14, 16)},
      {"4k3/8/8/3B4/4P3/8/8/4K3 w - - 0 1", White, TermBishopOutpost, Pack(4, 6)},
      {"4k3/8/8/8/3R4/4P3/8/4K3 w - - 0 1", White, TermRookOutpost, Pack(1, 2)},
  };
  ExpectTerms(cases);
}

TEST_F(TermsTest, TrappedBishops) {
  const TermCase cases[] = {
      {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", White, TermTrappedBishop, Pack(-80, -80)},
      {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", White, TermTrappedBishop, Pack(-40, -40)},
      {"4k3/B1p5/8/8/8/8/8/4K3 w - - 0 1", White, TermTrappedBishop, 0},  // the second alone
      {"4k3/8/8/8/8/6P1/5P1b/4K3 w - - 0 1", Black, TermTrappedBishop, Pack(80, 80)},
  };
  ExpectTerms(cases);
}

TEST_F(TermsTest, ThreatsAndPawnAttacks) {
  // Knight and bishop both hit by d5: two penalties, and Black's two threats earn the bonus.
  Load("4k3/8/8/3p4/2N1B3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(Term(White, TermAttackedByPawn), Pack(-5, -7) + Pack(-5, -7));
  EXPECT_EQ(Terms.ThreatCount[Black], 2);
  EXPECT_EQ(Terms.ThreatCount[White], 0);
  EXPECT_EQ(Term(Black, TermThreatBonus), Pack(-15, -25));
  EXPECT_EQ(Term(White, TermThreatBonus), 0);

  // One threat is not enough.
  Load("4k3/8/8/3p4/2N5/8/8/4K3 w - - 0 1");
  EXPECT_EQ(Terms.ThreatCount[Black], 1);
  EXPECT_EQ(Term(Black, TermThreatBonus), 0);

  // White: a knight forking queen and rook (two threats), a rook on the queen counts once more.
  Load("1k6/8/2q1r3/8/3N4/8/8/2R3K1 w - - 0 1");
  EXPECT_EQ(Term(White, TermAttacksQueenOrRook), Pack(7, 10));
  EXPECT_EQ(Term(White, TermAttacksQueen), Pack(5, 5));
  EXPECT_EQ(Terms.ThreatCount[White], 2);
  EXPECT_EQ(Term(White, TermThreatBonus), Pack(15, 25));

  // Black pieces standing on White pawn attacks raise White's count.
  Load("4k3/8/8/2n1b3/3P4/8/8/4K3 w - - 0 1");
  EXPECT_EQ(Terms.ThreatCount[White], 2);
  EXPECT_EQ(Term(Black, TermAttackedByPawn), -(Pack(-5, -7) + Pack(-5, -7)));
}

TEST_F(TermsTest, Xrays) {
  // Black's bishop pins White's knight to the king: the Black row for a White knight.
  Position* pos = Load("4k3/8/8/1b6/8/3N4/8/5K2 w - - 0 1");
  EXPECT_EQ(Term(Black, TermXray), -Pack(2, 5));
  EXPECT_EQ(pos->Current->BlackXrayBlockers, Bit(D3));
  EXPECT_EQ(pos->BlackXraySource[D3], B5);
  // White's rook behind a Black queen on the king's file, and a queen's diagonal x-ray.
  const TermCase cases[] = {
      {"4k3/8/4q3/8/8/8/8/4RK2 w - - 0 1", White, TermXray, Pack(10, 20)},
      {"4k3/8/4r3/8/8/8/8/4BK2 w - - 0 1", White, TermXray, 0},           // a bishop has no file
      {"7k/8/5r2/8/3B4/8/8/K7 w - - 0 1", White, TermXray, Pack(15, 25)},
      {"7k/8/5n2/8/3Q4/8/8/K7 w - - 0 1", White, TermXray, Pack(2, 5)},
      {"7k/8/5P2/8/3Q4/8/8/K7 b - - 0 1", White, TermXray, Pack(1, 2)},
      // A check line is recorded with value 0.
      {"7k/8/8/8/3Q4/8/8/K7 b - - 0 1", White, TermXray, 0},
  };
  ExpectTerms(cases);
  pos = Load("7k/8/8/8/3Q4/8/8/K7 b - - 0 1");
  EXPECT_EQ(pos->Current->WhiteXrayBlockers, Bit(E5) | Bit(F6) | Bit(G7));
  EXPECT_EQ(pos->WhiteXraySource[E5], D4);
}

TEST_F(TermsTest, MobilityAndBishopColour) {
  // A lone rook on an empty board: 14 squares; nothing from Black's pawns.
  Load("7k/8/8/8/3R4/8/8/K7 w - - 0 1");
  EXPECT_EQ(Term(White, TermMobility), 14 * Pack(2, 3));
  // A knight counts forward squares only: from d4, c6 e6 b5 f5.
  Load("7k/8/8/8/3N4/8/8/K7 w - - 0 1");
  EXPECT_EQ(Term(White, TermMobility), 4 * Pack(6, 8));
  // Queen area excludes squares a Black pawn attacks.
  Load("7k/8/8/2p5/8/8/8/K2Q4 w - - 0 1");
  EXPECT_EQ(Term(White, TermMobility), 19 * Pack(2, 2));  // 21 squares but a1 and d4

  // A light-square bishop on e4 and a loose Black pawn on the light square d3 below it.
  Position* pos = Load("7k/8/8/8/4B3/3p4/8/K7 w - - 0 1");
  PawnEntry entry;
  EvaluatePawns(pos, &entry);
  const int x = entry.BlackLightPawns / 2 + entry.WhiteLightPawns;
  EXPECT_EQ(Term(White, TermBishopColour), Pack(0, 2) - Pack(x, x));
}

TEST_F(TermsTest, BlockedPawns) {
  Load("4k3/8/8/3p4/3P4/8/4P3/4K3 w - - 0 1");
  EXPECT_EQ(Term(White, TermBlockedPawns), Pack(-3, -10));
  EXPECT_EQ(Term(Black, TermBlockedPawns), Pack(3, 10));
}

// ---------------------------------------------------------------------------------------------
// King safety.

TEST_F(TermsTest, KingDanger) {
  // Queen (d5 on f7) and rook (h1 on h7) with the f6 pawn hitting g7: 3 attackers, weight 65.
  Position* pos = Load("6k1/5p1p/5Pp1/3Q4/8/8/8/6KR w - - 0 1");
  EXPECT_EQ(Terms.KingAttackers[Black], 3);
  EXPECT_EQ(Terms.KingAttackWeight[Black], 65);
  EXPECT_EQ(Term(Black, TermKingDanger), Pack(73 + KingShelterBlack(pos, G8), 0));

  // Rook and two knights and no queen: 61 plus the shelter, scaled by 3/8.
  pos = Load("6k1/5ppp/8/4N1N1/8/8/8/5RK1 w - - 0 1");
  EXPECT_EQ(Terms.KingAttackers[Black], 3);
  EXPECT_EQ(Terms.KingAttackWeight[Black], 55);
  const int shelter = KingShelterBlack(pos, G8);
  EXPECT_EQ(Term(Black, TermKingDanger), Pack(3 * (61 + shelter) / 8, 0));

  // Nothing near either king: only the shelters, which cancel in the initial position.
  Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(Terms.KingAttackers[White], 0);
  EXPECT_EQ(Terms.KingAttackers[Black], 0);
  EXPECT_EQ(Term(White, TermKingDanger), Pack(-10, 0));
  EXPECT_EQ(Term(Black, TermKingDanger), Pack(10, 0));
}

TEST_F(TermsTest, KingCorrections) {
  const TermCase cases[] = {
      // Rook shut in by the king.
      {"4k3/8/8/8/8/8/7P/6KR w - - 0 1", White, TermRookShutIn, Pack(-50, 0)},
      {"4k3/8/8/8/7P/8/8/6KR w - - 0 1", White, TermRookShutIn, Pack(-30, 0)},
      {"4k3/8/8/8/8/8/PP6/RK6 w - - 0 1", White, TermRookShutIn, Pack(-50, 0)},
      {"4k3/8/8/8/8/8/7P/5K1R w - - 0 1", White, TermRookShutIn, Pack(-50, 0)},
      {"4k3/8/8/8/8/8/7P/4K2R w - - 0 1", White, TermRookShutIn, 0},   // e1 shuts nothing in
      {"6kr/7p/8/8/8/8/8/4K3 w - - 0 1", Black, TermRookShutIn, Pack(50, 0)},
      // A loose enemy pawn beside the king.
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", White, TermPawnContact, 5},
      {"4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1", White, TermPawnContact, 0},   // e3 guards d2
      {"4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", Black, TermPawnContact, -5},
      // Heavy piece on the file beside an edge king.
      {"k7/8/8/8/8/8/8/1R4K1 w - - 0 1", Black, TermEdgeFile, Pack(5, 20)},
      {"k7/8/8/8/8/1P6/8/1R4K1 w - - 0 1", Black, TermEdgeFile, 5},
      {"6k1/8/8/8/8/8/8/K5q1 w - - 0 1", White, TermEdgeFile, 0},   // g-file is not beside a1
      {"6k1/8/8/8/8/8/8/K1q5 w - - 0 1", White, TermEdgeFile, 0},
      {"6k1/8/8/8/8/1r6/1p6/K7 w - - 0 1", White, TermEdgeFile, -5},
      {"6k1/1q6/8/8/8/8/8/K7 w - - 0 1", White, TermEdgeFile, Pack(-5, -20)},
  };
  ExpectTerms(cases);
}

// ---------------------------------------------------------------------------------------------
// Passed pawns in play.

TEST_F(TermsTest, PassedPawnsInPlay) {
  const TermCase cases[] = {
      // Rook ending: the rook in front of its pawn.
      {"R7/P5k1/8/8/8/8/6K1/r7 w - - 0 1", White, TermPassedRookEnding, Pack(-100, -100)},
      {"8/6k1/R7/P7/8/8/6K1/r7 w - - 0 1", White, TermPassedRookEnding, 0},
      {"7k/R7/P7/8/8/8/6K1/r7 w - - 0 1", White, TermPassedRookEnding, Pack(-25, -25)},
      // The king in front of its rook pawn with the enemy rook on the b-file: 2^(r - 1).
      {"K7/P7/8/8/8/8/1r4k1/7R w - - 0 1", White, TermPassedRookEnding, -32},
      {"8/K7/P7/8/8/8/1r4k1/7R w - - 0 1", White, TermPassedRookEnding, -16},
      {"7r/8/2K5/8/8/8/7p/6Rk b - - 0 1", Black, TermPassedRookEnding, 32},
      // Free square, no blockers, but e8 is Black's.
      {"1r5k/8/4P3/8/8/8/8/R3K3 w - - 0 1", White, TermPassedFreeSquare, Pack(3, 5)},
      {"1r5k/8/4P3/8/8/8/8/R3K3 w - - 0 1", White, TermPassedNoOwnBlocker, Pack(3, 5)},
      {"1r5k/8/4P3/8/8/8/8/R3K3 w - - 0 1", White, TermPassedNoEnemyBlocker, Pack(15, 30)},
      {"1r5k/8/4P3/8/8/8/8/R3K3 w - - 0 1", White, TermPassedSafePath, 0},
      {"7k/8/4P3/8/8/8/8/R3K3 w - - 0 1", White, TermPassedSafePath, Pack(10, 20)},
      {"7k/4n3/4P3/8/8/8/8/R3K3 w - - 0 1", White, TermPassedFreeSquare, 0},
      // Queen ending.
      {"q5k1/8/8/3P4/8/8/8/4K2Q w - - 0 1", White, TermPassedQueenEnding, Pack(10, 10)},
      {"1Q6/1P5k/8/8/8/7K/8/q7 w - - 0 1", White, TermPassedQueenEnding, Pack(30, 30)},
      {"1Q6/1P5k/8/8/8/7K/8/q7 w - - 0 1", White, TermPassedFreeSquare, 0},
      // Not in a queen ending without the queens alone.
      {"q5k1/8/8/3P4/8/8/8/3RK2Q w - - 0 1", White, TermPassedQueenEnding, 0},
      // Below rank index 3 nothing counts.
      {"7k/8/8/8/8/4P3/8/R3K3 w - - 0 1", White, TermPassedFreeSquare, 0},
      // Black's passer.
      {"7k/8/8/8/8/4p3/8/R3K3 b - - 0 1", Black, TermPassedFreeSquare, -Pack(3, 5)},
  };
  ExpectTerms(cases);
}

// ---------------------------------------------------------------------------------------------
// The breakdown is the evaluation.

TEST_F(TermsTest, BreakdownSumsToTheFullEvaluation) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R b KQ - 0 8",
      "6k1/5pp1/7p/3Q4/8/6PP/5P1K/3q4 w - - 0 40",
  };
  for (const char* fen : fens) {
    Position* pos = Load(fen);
    int32_t sum = pos->Current->PstScore;
    PawnEntry entry;
    EvaluatePawns(pos, &entry);
    sum += entry.PawnScore;
    for (int side = 0; side < 2; ++side)
      for (int t = 0; t < TermCount; ++t) sum += Terms.Terms[side][t];
    EXPECT_EQ(sum, Terms.Total) << fen;

    // And it is what the driver blends.
    const MaterialEntry* m = MaterialLookup(pos->Current->MaterialCode);
    const int phase = PhaseOf(pos->Current->MaterialCode);
    int v = ((Middlegame(sum) * phase + Endgame(sum) * (32 - phase)) / 32 + m->Value) * m->Multiplier / 128;
    if (v > 0) v -= entry.WhiteDamping * std::min(v, 100) / 64;
    else v += entry.BlackDamping * std::min(-v, 100) / 64;
    ClearEvalCache();
    Evaluate(pos, -WidestWindow, WidestWindow, 0);
    EXPECT_EQ(pos->WhiteToMove ? pos->Current->StaticEval : -pos->Current->StaticEval, v) << fen;
  }
}

}  // namespace
