#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "eval/kpk.h"
#include "test_support.h"

namespace {

// ---------------------------------------------------------------------------------------------
// An independent solver: plain square arithmetic and repeated passes over every position.

int Chebyshev(int a, int b) {
  return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8));
}
bool PawnAttacksSquare(int pawn, int s) {
  return s / 8 == pawn / 8 + 1 && std::abs(s % 8 - pawn % 8) == 1;
}
bool Legal(bool pawnToMove, int attacking, int defending, int pawn) {
  if (Chebyshev(attacking, defending) <= 1) return false;
  if (attacking == pawn || defending == pawn) return false;
  return !(pawnToMove && PawnAttacksSquare(pawn, defending));
}

enum : uint8_t { Unknown, Won, Drawn };

struct SlowKpk {
  // [pawn side to move][attacking][defending][pawn]
  std::vector<uint8_t> Result = std::vector<uint8_t>(2 * 64 * 64 * 64, Unknown);
  uint8_t& At(bool pawnToMove, int a, int d, int p) { return Result[((pawnToMove * 64 + a) * 64 + d) * 64 + p]; }

  // King steps from s; returns their number.
  static int KingSteps(int s, int* steps) {
    int n = 0;
    for (int df = -1; df <= 1; ++df)
      for (int dr = -1; dr <= 1; ++dr) {
        const int f = s % 8 + df, r = s / 8 + dr;
        if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) steps[n++] = r * 8 + f;
      }
    return n;
  }

  // The result of a position from its successors, or Unknown while they are open.
  uint8_t Decide(bool pawnToMove, int a, int d, int p) {
    int steps[8];
    if (pawnToMove) {
      uint8_t next[10];
      int n = 0;
      for (int i = 0, count = KingSteps(a, steps); i < count; ++i)
        if (steps[i] != p && Chebyshev(steps[i], d) > 1) next[n++] = At(false, steps[i], d, p);
      if (p / 8 <= 5 && p + 8 != a && p + 8 != d) {
        next[n++] = At(false, a, d, p + 8);
        if (p / 8 == 1 && p + 16 != a && p + 16 != d) next[n++] = At(false, a, d, p + 16);
      }
      bool allDrawn = true;
      for (int i = 0; i < n; ++i) {
        if (next[i] == Won) return Won;
        if (next[i] != Drawn) allDrawn = false;
      }
      return allDrawn ? Drawn : Unknown;
    }
    bool allWon = true;
    for (int i = 0, count = KingSteps(d, steps); i < count; ++i) {
      const int to = steps[i];
      if (to == p || Chebyshev(to, a) <= 1 || PawnAttacksSquare(p, to)) continue;
      const uint8_t r = At(true, a, to, p);
      if (r == Drawn) return Drawn;
      if (r != Won) allWon = false;
    }
    return allWon ? Won : Unknown;
  }

  SlowKpk() {
    for (int p = 8; p < 56; ++p)
      for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 64; ++d) {
          if (Legal(true, a, d, p) && p / 8 == 6) {
            const int q = p + 8;
            if (q != a && q != d && (Chebyshev(d, q) > 1 || Chebyshev(a, q) <= 1)) At(true, a, d, p) = Won;
          }
          if (Legal(false, a, d, p)) {
            int steps[8];
            bool stalemate = true;
            for (int i = 0, count = KingSteps(d, steps); i < count; ++i)
              if (Chebyshev(steps[i], a) > 1 && !PawnAttacksSquare(p, steps[i])) stalemate = false;
            if (stalemate || (Chebyshev(d, p) == 1 && Chebyshev(a, p) > 1)) At(false, a, d, p) = Drawn;
          }
        }
    for (bool changed = true; changed;) {
      changed = false;
      for (int side = 0; side < 2; ++side)
        for (int p = 8; p < 56; ++p)
          for (int a = 0; a < 64; ++a)
            for (int d = 0; d < 64; ++d) {
              if (!Legal(side, a, d, p) || At(side, a, d, p) != Unknown) continue;
              const uint8_t r = Decide(side, a, d, p);
              if (r != Unknown) At(side, a, d, p) = r, changed = true;
            }
    }
  }
};

TEST(KpkTables, AgreeWithASlowSolverOnEveryLegalPosition) {
  InitKpkTables();
  SlowKpk s;
  int wins[2] = {0, 0}, positions[2] = {0, 0}, wrong = 0;
  for (int side = 0; side < 2; ++side) {
    const uint8_t* table = side ? KpkPawnToMove : KpkDefenderToMove;
    for (int p = 8; p < 56; ++p)
      for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 64; ++d) {
          if (!Legal(side, a, d, p)) continue;
          const bool expected = s.At(side, a, d, p) == Won;
          ++positions[side];
          wins[side] += expected;
          if (KpkWin(table, a, d, p) != expected && ++wrong <= 10)
            ADD_FAILURE() << (side ? "pawn side" : "defender") << " to move, kings " << a << " " << d
                          << ", pawn " << p << ": expected " << (expected ? "win" : "draw");
        }
  }
  EXPECT_EQ(wrong, 0);
  // Sanity of the reference itself: most positions are won, a good share are not.
  for (int side = 0; side < 2; ++side) {
    EXPECT_GT(wins[side], positions[side] / 2);
    EXPECT_LT(wins[side], positions[side]);
  }
}

TEST(KpkTables, KnownPositions) {
  InitKpkTables();
  struct Case { Square Attacking, Defending, Pawn; bool PawnToMove, Win; } cases[] = {
      {E6, E8, E5, true, true},
      {D5, D7, D4, true, false},   // the defender keeps the opposition
      {D5, D7, D4, false, true},   // now it must give way
      {A6, A8, A5, true, false},   // rook pawn with the king in the corner
      {A6, A8, A5, false, false},
      {C2, A1, H5, true, true},    // outside the square
      {E4, E8, E2, true, true},    // king in front of its pawn, two ranks ahead
      {F6, F8, F7, true, true},    // Ke6 Kg7 Ke7 and the pawn queens
      {F6, F8, F7, false, false},  // stalemate
  };
  for (const Case& c : cases) {
    const uint8_t* table = c.PawnToMove ? KpkPawnToMove : KpkDefenderToMove;
    EXPECT_EQ(KpkWin(table, c.Attacking, c.Defending, c.Pawn), c.Win)
        << c.Attacking << " " << c.Defending << " " << c.Pawn << " " << c.PawnToMove;
  }
  // Byte layout: (attacking * 64 + defending) * 6 + rank - 1, bit = file.
  EXPECT_EQ((KpkPawnToMove[(E6 * 64 + E8) * 6 + 3] >> 4) & 1, 1);
}

// ---------------------------------------------------------------------------------------------
// Pawn endings through the evaluation.

class PawnEndingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
  }
  Position* Load(const char* fen) {
    return LoadPosition(fen);
  }
  // (material + endgame PawnScore + endgame PstScore) * Multiplier / 128, White's view.
  static int Base(Position* pos) {
    PawnEntry entry;
    EvaluatePawns(pos, &entry);
    const MaterialEntry* m = MaterialLookup(pos->Current->MaterialCode);
    return (m->Value + Endgame(entry.PawnScore) + Endgame(pos->Current->PstScore)) * m->Multiplier / 128;
  }
  static int WhiteView(Position* pos) {
    return pos->WhiteToMove ? pos->Current->StaticEval : -pos->Current->StaticEval;
  }
};

TEST_F(PawnEndingTest, SinglePawnAnsweredByTheWinTables) {
  struct Case { const char* Fen; int Rank; bool Win; } cases[] = {
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 4, true},
      {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 3, false},
      {"8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", 3, true},
      {"k7/8/K7/P7/8/8/8/8 w - - 0 1", 4, false},
      {"k7/8/K7/P7/8/8/8/8 b - - 0 1", 4, false},
      {"8/8/8/7P/8/8/2K5/k7 w - - 0 1", 4, true},
      // Black's pawn: the board is turned round, Black's king attacks.
      {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", 4, true},
      {"8/8/8/3p4/3k4/8/3K4/8 b - - 0 1", 3, false},
      {"8/8/8/3p4/3k4/8/3K4/8 w - - 0 1", 3, true},
  };
  for (const Case& c : cases) {
    Position* pos = Load(c.Fen);
    ASSERT_EQ(EndingClassOf(pos->Current->MaterialFlags), 7) << c.Fen;
    EXPECT_EQ(pos->Current->LazyCount, 1) << c.Fen;
    const bool whitePawn = pos->PieceBoards[WhitePawn] != 0;
    const int pst = Endgame(pos->Current->PstScore);
    const int expected = !c.Win ? 0 : whitePawn ? pst + 75 * c.Rank + 250 : pst - 75 * c.Rank - 250;
    EXPECT_EQ(WhiteView(pos), expected) << c.Fen;
  }
}

TEST_F(PawnEndingTest, UnstoppablePassers) {
  struct Case { const char* Fen; int Gain; } cases[] = {
      // m = 4 (a1 is outside the square of h5), h = 0.
      {"8/8/1p6/7P/8/8/2K5/k7 w - - 0 1", 350},
      // Black's pawn on b4 has rank 4 too: no gain.
      {"8/8/8/7P/1p6/8/2K5/k7 w - - 0 1", 0},
      // m = 6 (b7), h = 5 (f3): White queens first.
      {"8/1P6/8/K5P1/8/5p2/7k/8 w - - 0 1", 450},
      // The king on d7 escorts e6 although Black's king stands next to it: m = 5.
      {"5k2/3K4/p3P3/8/8/8/8/8 w - - 0 1", 400},
      {"5k2/8/p3P3/8/1K6/8/8/8 w - - 0 1", 0},
      // Black to move with the mirrored runner.
      {"K7/2k5/8/8/7p/1P6/8/8 b - - 0 1", -350},
      // White to move: Black's b-pawn runs two ranks ahead of White's h-pawn, and Black gains.
      {"8/8/8/8/8/k6K/1p5P/8 w - - 0 1", -(50 * 6 + 150)},
  };
  for (const Case& c : cases) {
    Position* pos = Load(c.Fen);
    ASSERT_EQ(PhaseOf(pos->Current->MaterialCode), 0) << c.Fen;
    EXPECT_EQ(WhiteView(pos), Base(pos) + c.Gain) << c.Fen;
  }
}

TEST_F(PawnEndingTest, DrawRules) {
  const char* draws[] = {
      "7k/8/6K1/7P/8/7P/8/8 w - - 0 1",   // h-pawns with the king on h8
      "8/1k6/8/P1K5/8/P7/8/8 b - - 0 1",  // a-pawns with the king next to a8
      "8/8/8/8/p7/2k5/8/K7 w - - 0 1",    // Black's a-pawn with White's king on a1
      "8/8/8/8/p7/2k5/8/K7 b - - 0 1",
  };
  for (const char* fen : draws) EXPECT_EQ(WhiteView(Load(fen)), 0) << fen;
  // Off the corner the same pawns count.
  EXPECT_GT(WhiteView(Load("8/8/5k2/8/2K4P/8/7P/8 w - - 0 1")), 0);

  // Better placed but without a pawn: no winning chances.
  Position* pos = Load("8/8/8/3K4/8/8/8/k7 w - - 0 1");
  ASSERT_GT(Base(pos), 0);
  EXPECT_EQ(WhiteView(pos), 0);
  pos = Load("8/8/8/3k4/8/8/8/K7 w - - 0 1");
  ASSERT_LT(Base(pos), 0);
  EXPECT_EQ(WhiteView(pos), 0);
}

TEST_F(PawnEndingTest, AttackRecordsAndNoXray) {
  Position* pos = Load("8/8/4k3/3P4/4K3/8/8/8 b - - 0 1");
  PlyState* ply = pos->Current;
  EXPECT_EQ(ply->WhiteCheckers, Bit(D5));
  EXPECT_EQ(ply->BlackCheckers, 0u);
  EXPECT_EQ(ply->WhiteAttacks, KingAttacks[E4] | Bit(C6) | Bit(E6));
  EXPECT_EQ(ply->BlackAttacks, KingAttacks[E6]);
  EXPECT_EQ(ply->WhiteXrayBlockers | ply->BlackXrayBlockers, 0u);
}

}  // namespace
