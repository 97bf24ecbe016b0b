/*
 * Checks the board's precomputed lookup tables against answers reached another way:
 * square-by-square walks for the sliders, mirror and set identities, and cases small enough to
 * work out by hand. The fixture fills the tables once, and the tests then read them as shared
 * globals. The slider tests write an occupancy into a Position with SetOccupancy, then compare the
 * board's lookups with LineWalk, or the PEXT lookups with the rotated ones. Squares count from a1
 * as bit 0 along the rank, so a2 is bit 8.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "board/board.h"

namespace {

class TablesTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so no test may leave a table
  // changed for a later one.
  static void SetUpTestSuite() {
    InitBoardTables();
    InitPieceSquare();
  }
};

Bitboard Squares(std::initializer_list<int> list) {
  Bitboard b = 0;
  for (int s : list) b |= Bit(s);
  return b;
}

// File and rank are tested apart because a square number alone cannot show a wrap: one step east
// of h1, number 7, would give 8, which is a2.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Reference slider: step until the edge, stopping at and including the first occupied square.
Bitboard RayWalk(Square s, int df, int dr, Bitboard occ) {
  Bitboard result = 0;
  // The walk starts one step away, so s itself is not in the result.
  for (int f = FileOf(s) + df, r = RankOf(s) + dr; OnBoard(f, r); f += df, r += dr) {
    result |= Bit(MakeSquare(f, r));
    // Tested after the square is added, so a blocker counts as attacked: from a1 going north with
    // a4 occupied, the result is a2, a3 and a4.
    if (occ & Bit(MakeSquare(f, r))) break;
  }
  return result;
}
Bitboard LineWalk(Square s, int df, int dr, Bitboard occ) {
  return RayWalk(s, df, dr, occ) | RayWalk(s, -df, -dr, occ);
}

// All four occupancy copies, written here since a PEXT build's make and setup keep Occupied alone.
void SetOccupancy(Position* pos, Bitboard occ) {
  pos->Occupied = occ;
  // The rotated copies are built up by OR, so they must start empty or pieces of the previous
  // occupancy would stay behind.
  pos->OccupiedFileMajor = pos->OccupiedAntiDiagonal = pos->OccupiedDiagonal = 0;
  for (Bitboard b = occ; b;) {
    const Square s = PopLowest(&b);
    pos->OccupiedFileMajor |= FileMajorBit[s];
    pos->OccupiedAntiDiagonal |= AntiDiagonalBit[s];
    pos->OccupiedDiagonal |= DiagonalBit[s];
  }
}

// Farthest square from s in one direction, 0 when s is at the edge.
Bitboard RayEnd(Square s, int df, int dr) {
  Bitboard last = 0;
  for (int f = FileOf(s) + df, r = RankOf(s) + dr; OnBoard(f, r); f += df, r += dr)
    last = Bit(MakeSquare(f, r));
  return last;
}

// Every square, every line through it, every occupancy of the line's inner squares, with each
// combination of its end squares occupied and with unrelated pieces elsewhere, read through the
// rotated occupancy copies exactly as make and setup keep them. The slider's own square is occupied.
TEST_F(TablesTest, LineLookupsMatchRayWalks) {
  struct Kind {
    int df, dr;
    Bitboard (*lookup)(const Position*, Square);
  };
  // Each step is paired with the lookup for its line: (1, -1) leads from a2 to b1, an
  // anti-diagonal, and (1, 1) from a1 to b2, a diagonal. LineWalk adds the opposite direction.
  const Kind kinds[] = {{1, 0, RankAttacksOf}, {0, 1, FileAttacksOf},
                        {1, -1, AntiDiagonalAttacksOf}, {1, 1, DiagonalAttacksOf}};
  auto pos = std::make_unique<Position>();
  // The fixed seed makes each run test the same boards. It must not be zero, since the shifts and
  // XORs below would then yield zero for ever.
  uint64_t noise = 0x9e3779b97f4a7c15ULL;
  int checked = 0;
  for (Square s = 0; s < 64; ++s)
    for (const Kind& kind : kinds) {
      Bitboard line = LineWalk(s, kind.df, kind.dr, 0) | Bit(s);
      Bitboard endA = RayEnd(s, kind.df, kind.dr), endB = RayEnd(s, -kind.df, -kind.dr);
      // With s on the edge an end can be missing, and s takes its place; the next line removes s
      // in either case.
      Bitboard ends = (endA ? endA : Bit(s)) | (endB ? endB : Bit(s));
      Bitboard inner = line & ~ends & ~Bit(s);
      // Six is the largest count: a line of eight squares less s at one end and the far end. From
      // a1 along the rank these are b1 to g1, giving 64 patterns; from d1 they are b1, c1, e1, f1
      // and g1, giving 32.
      Square innerSquares[6];
      int count = 0;
      for (Bitboard b = inner; b;) innerSquares[count++] = PopLowest(&b);
      ASSERT_LE(count, 6);
      for (unsigned pattern = 0; pattern < (1u << count); ++pattern)
        for (int endMask = 0; endMask < 4; ++endMask)
          for (int withNoise = 0; withNoise < 2; ++withNoise) {
            Bitboard occ = Bit(s);
            // Bit i of the pattern stands for innerSquares[i], so pattern 5 occupies the first and
            // the third.
            for (int i = 0; i < count; ++i)
              if (pattern & (1u << i)) occ |= Bit(innerSquares[i]);
            if (endMask & 1) occ |= endA;
            if (endMask & 2) occ |= endB;
            if (withNoise) {
              noise ^= noise << 13, noise ^= noise >> 7, noise ^= noise << 17;
              // Noise stays off the tested line, so the pattern there remains exact, but it falls
              // on the crossing lines and gives the rook and bishop checks below varied blockers.
              occ |= noise & ~line;
            }
            SetOccupancy(pos.get(), occ);
            ASSERT_EQ(kind.lookup(pos.get(), s), LineWalk(s, kind.df, kind.dr, occ))
                << "square " << s << " direction " << kind.df << "," << kind.dr << " occ " << std::hex << occ;
            ASSERT_EQ(RookAttacksOf(pos.get(), s), LineWalk(s, 1, 0, occ) | LineWalk(s, 0, 1, occ));
            ASSERT_EQ(BishopAttacksOf(pos.get(), s), LineWalk(s, 1, 1, occ) | LineWalk(s, 1, -1, occ));
            ASSERT_EQ(QueenAttacksOf(pos.get(), s),
                      RookAttacksOf(pos.get(), s) | BishopAttacksOf(pos.get(), s));
            ++checked;
          }
    }
  // A line without inner squares still gives 1 * 4 * 2 = 8 checks, so a count above 64 * 4 * 8
  // shows that longer patterns ran too.
  EXPECT_GT(checked, 64 * 4 * 8);
}

// Where the build looks sliders up by PEXT: for every square and every occupancy of its relevant
// squares (with the slider's own square occupied, and once more with every edge square the
// masks leave out), the PEXT lookups and each line's share of them equal the rotated lookups.
TEST_F(TablesTest, PextLookupsMatchRotatedLookups) {
  if (!PextLookups) GTEST_SKIP() << "this build keeps the rotated lookups alone";
  const Bitboard edges = 0xff818181818181ffULL;
  auto pos = std::make_unique<Position>();
  int checked = 0;
  for (Square s = 0; s < 64; ++s)
    for (const PextSlider* slider : {&RookPext[s], &BishopPext[s]}) {
      const Bitboard mask = slider->Mask;
      // The relevant squares: the lines through s less their end squares.
      const Bitboard fileEnds = 0x8181818181818181ULL, rankEnds = 0xff000000000000ffULL;
      // The slider's address tells rook from bishop, here and below. A rook's lines lose different
      // ends: on a1 it keeps a2 to a7 and b1 to g1, twelve squares, whereas removing the whole
      // edge would leave none.
      const Bitboard expected = slider == &RookPext[s]
          ? (LineSquares[LineRank][s] & ~fileEnds) | (LineSquares[LineFile][s] & ~rankEnds)
          : (LineSquares[LineAntiDiagonal][s] | LineSquares[LineDiagonal][s]) & ~edges;
      ASSERT_EQ(mask, expected) << s;
      Bitboard subset = 0;
      do {
        // A ray stops at its end square whether or not that square is occupied, so filling the
        // edge squares outside the mask must not make the lookups differ.
        for (Bitboard extra : {Bitboard{0}, edges & ~mask}) {
          const Bitboard occ = subset | extra | Bit(s);
          SetOccupancy(pos.get(), occ);
          if (slider == &RookPext[s]) {
            ASSERT_EQ(RookAttacksOf(pos.get(), s), RookAttacksRotated(pos.get(), s)) << s << " " << std::hex << occ;
            ASSERT_EQ(FileAttacksOf(pos.get(), s), FileAttacksRotated(pos.get(), s)) << s << " " << std::hex << occ;
          } else {
            ASSERT_EQ(BishopAttacksOf(pos.get(), s), BishopAttacksRotated(pos.get(), s)) << s << " " << std::hex << occ;
            ASSERT_EQ(AntiDiagonalAttacksOf(pos.get(), s), AntiDiagonalAttacksRotated(pos.get(), s)) << s;
            ASSERT_EQ(DiagonalAttacksOf(pos.get(), s), DiagonalAttacksRotated(pos.get(), s)) << s;
          }
          ++checked;
        }
        // Steps through the subsets of the mask in rising order: mask 101 in binary gives 000,
        // 001, 100, 101 and then 000 again. The walk starts and ends at the empty subset, so the
        // condition has to come last.
        subset = (subset - mask) & mask;
      } while (subset != 0);
    }
  // A rook has 12 relevant squares in the 4 corners, 11 on the 24 other edge squares and 10 on the
  // 36 inner ones: 4 * 4096 + 24 * 2048 + 36 * 1024 = 102400 subsets. The bishop's add up to 5248,
  // and each subset is checked with two values of extra.
  EXPECT_EQ(checked, 2 * (102400 + 5248));
}

TEST_F(TablesTest, RotatedMapsArePermutationsWithTheirLayout) {
  const uint8_t* maps[] = {FileMajorIndex, AntiDiagonalIndex, DiagonalIndex};
  const Bitboard* bits[] = {FileMajorBit, AntiDiagonalBit, DiagonalBit};
  const Bitboard* clears[] = {FileMajorClear, AntiDiagonalClear, DiagonalClear};
  for (int m = 0; m < 3; ++m) {
    Bitboard seen = 0;
    for (Square s = 0; s < 64; ++s) {
      seen |= Bit(maps[m][s]);
      EXPECT_EQ(bits[m][s], Bit(maps[m][s]));
      EXPECT_EQ(clears[m][s], ~Bit(maps[m][s]));
    }
    // Sixty-four entries can set all 64 bits only if no index is repeated.
    EXPECT_EQ(seen, ~Bitboard{0}) << "map " << m;
  }
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(SquareBit[s], Bit(s));
    EXPECT_EQ(SquareClear[s], ~Bit(s));
  }
  // This map runs down each file from rank 8, file after file: 8 * file + 7 - rank, with both
  // counted from 0.
  EXPECT_EQ(FileMajorIndex[A8], 0);
  EXPECT_EQ(FileMajorIndex[A1], 7);
  EXPECT_EQ(FileMajorIndex[B8], 8);
  EXPECT_EQ(FileMajorIndex[H1], 63);
  // Lines follow one another from a corner with lengths 1, 2, 3 and so on, each read from its
  // lowest file. The eighth line, the long one, therefore starts at 1 + 2 + ... + 7 = 28.
  const int anti[] = {A1, A2, B1, A3, B2, C1};
  const int diag[] = {H1, G1, H2, F1, G2, H3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(AntiDiagonalIndex[anti[i]], i);
    EXPECT_EQ(DiagonalIndex[diag[i]], i);
  }
  EXPECT_EQ(AntiDiagonalIndex[A8], 28);  // line k = 7 starts at 28
  EXPECT_EQ(AntiDiagonalIndex[B8], 36);  // line k = 8 starts at 36
  EXPECT_EQ(AntiDiagonalIndex[H8], 63);
  EXPECT_EQ(DiagonalIndex[A1], 28);
  EXPECT_EQ(DiagonalIndex[A8], 63);
}

TEST_F(TablesTest, OneSquareCornerLines) {
  EXPECT_EQ(LineShiftAntiDiagonal[H8], 64);
  EXPECT_EQ(LineShiftDiagonal[A8], 64);
  // The whole row has to be empty, so that a one-square line gives no attacks whichever entry is
  // read.
  for (int u = 0; u < 64; ++u) {
    EXPECT_EQ(AntiDiagonalAttacks[H8][u], 0u);
    EXPECT_EQ(DiagonalAttacks[A8][u], 0u);
    EXPECT_EQ(AntiDiagonalAttacks[A1][u], 0u);
    EXPECT_EQ(DiagonalAttacks[H1][u], 0u);
  }
  auto pos = std::make_unique<Position>();
  SetOccupancy(pos.get(), ~Bitboard{0});
  EXPECT_EQ(AntiDiagonalAttacksOf(pos.get(), H8), 0u);
  EXPECT_EQ(DiagonalAttacksOf(pos.get(), A8), 0u);
  EXPECT_EQ(BishopAttacksOf(pos.get(), H8), Bit(G7));
  SetOccupancy(pos.get(), Bit(H8));
  EXPECT_EQ(BishopAttacksOf(pos.get(), H8), Squares({A1, B2, C3, D4, E5, F6, G7}));
}

TEST_F(TablesTest, RookOnA1) {
  auto pos = std::make_unique<Position>();
  SetOccupancy(pos.get(), Bit(A1));
  Bitboard fileA = 0x0101010101010101ULL, rank1 = 0xffULL;
  EXPECT_EQ(RookAttacksOf(pos.get(), A1), (fileA | rank1) & ~Bit(A1));
  // Here the board's own update functions change the occupancy, so they must keep up to date
  // whatever the lookups read.
  SetOccupied(pos.get(), A4);
  EXPECT_EQ(FileAttacksOf(pos.get(), A1), Squares({A2, A3, A4}));
  EXPECT_EQ(RookAttacksOf(pos.get(), A1), (rank1 & ~Bit(A1)) | Squares({A2, A3, A4}));
  ClearOccupied(pos.get(), A4);
  EXPECT_EQ(FileAttacksOf(pos.get(), A1), fileA & ~Bit(A1));
}

TEST_F(TablesTest, LeapersPawnsRaysAndSpans) {
  EXPECT_EQ(KnightAttacks[A1], Squares({B3, C2}));
  EXPECT_EQ(KnightAttacks[H8], Squares({G6, F7}));
  EXPECT_EQ(PopCount(KnightAttacks[D4]), 8);
  EXPECT_EQ(KingAttacks[H8], Squares({G8, G7, H7}));
  EXPECT_EQ(KingAttacks[E1], Squares({D1, F1, D2, E2, F2}));
  EXPECT_EQ(PawnAttacksWhite[A2], Bit(B3));
  EXPECT_EQ(PawnAttacksWhite[E4], Squares({D5, F5}));
  EXPECT_EQ(PawnAttacksWhite[H7], Bit(G8));
  EXPECT_EQ(PawnAttacksWhite[E8], 0u);
  EXPECT_EQ(PawnAttacksBlack[H7], Bit(G6));
  EXPECT_EQ(PawnAttacksBlack[E1], 0u);
  // The span covers the pawn's own file and its neighbours on the ranks ahead; on the a-file or
  // h-file only one neighbour exists.
  EXPECT_EQ(PassedSpanWhite[E4], Squares({D5, E5, F5, D6, E6, F6, D7, E7, F7, D8, E8, F8}));
  EXPECT_EQ(PassedSpanWhite[A7], Squares({A8, B8}));
  EXPECT_EQ(PassedSpanBlack[H2], Squares({G1, H1}));
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(PopCount(RookRays[s]), 14);
    EXPECT_EQ(RookRays[s], LineWalk(s, 1, 0, 0) | LineWalk(s, 0, 1, 0));
    EXPECT_EQ(BishopRays[s], LineWalk(s, 1, 1, 0) | LineWalk(s, 1, -1, 0));
    EXPECT_EQ(QueenRays[s], RookRays[s] | BishopRays[s]);
    EXPECT_EQ(NotRookRays[s], ~RookRays[s]);
    EXPECT_EQ(NotBishopRays[s], ~BishopRays[s]);
    // s ^ 56 flips the rank, e4 to e5, and the byte swap flips the resulting set the same way, as
    // each byte is one rank. Black's tables must be White's seen from the other side.
    EXPECT_EQ(PassedSpanBlack[s], __builtin_bswap64(PassedSpanWhite[s ^ 56]));
    EXPECT_EQ(PawnAttacksBlack[s], __builtin_bswap64(PawnAttacksWhite[s ^ 56]));
  }
}

TEST_F(TablesTest, SquarePairGeometry) {
  EXPECT_EQ(LineKind[A1][A1], LineNone);
  EXPECT_EQ(LineKind[A1][H8], LineDiagonal);
  EXPECT_EQ(LineKind[H1][A8], LineAntiDiagonal);
  EXPECT_EQ(LineKind[A1][A8], LineFile);
  EXPECT_EQ(LineKind[A1][H1], LineRank);
  EXPECT_EQ(LineKind[A1][B3], LineNone);
  // The four line kinds also index LineSquares, so their numbers matter and not just their being
  // distinct.
  EXPECT_EQ(LineDiagonal, 1);
  EXPECT_EQ(LineAntiDiagonal, 0);
  EXPECT_EQ(LineRank, 2);
  EXPECT_EQ(LineFile, 3);
  EXPECT_EQ(LineNone, 37);

  // The set leaves out the first square and includes the second, so the order of the pair matters.
  // Squares that share no line, such as e1 and f3, give the second square alone.
  EXPECT_EQ(Interposition[E1][A5], Squares({D2, C3, B4, A5}));
  EXPECT_EQ(Interposition[E1][F3], Bit(F3));
  EXPECT_EQ(Interposition[E1][E2], Bit(E2));
  EXPECT_EQ(Interposition[H8][A1], Squares({G7, F6, E5, D4, C3, B2, A1}));
  EXPECT_EQ(Interposition[A1][A8], Squares({A2, A3, A4, A5, A6, A7, A8}));

  // The king's moves from the first square, less those on the line to the second: e8 takes e2
  // away. An adjacent second square stays in the set, and an unaligned one removes nothing.
  EXPECT_EQ(KingEscape[E1][E8], Squares({D1, F1, D2, F2}));
  EXPECT_EQ(KingEscape[E1][E2], KingAttacks[E1]);
  EXPECT_EQ(KingEscape[E1][F3], KingAttacks[E1]);
  EXPECT_EQ(KingEscape[E1][E1], 0u);
  // The line continues behind the king: f5 is as unsafe as d3.
  EXPECT_EQ(KingEscape[E4][C2], Squares({E3, F3, D4, F4, D5, E5}));
  EXPECT_EQ(KingEscape[E4][A4], Squares({D3, E3, F3, D5, E5, F5}));
}

TEST_F(TablesTest, PieceSquareValues) {
  // Failures are reported from inside this lambda, so the code and square are printed to tell
  // which entry was wrong.
  auto expect = [](int code, Square s, int mg, int eg) {
    EXPECT_EQ(Middlegame(PieceSquare[code][s]), mg) << code << " " << s;
    EXPECT_EQ(Endgame(PieceSquare[code][s]), eg) << code << " " << s;
  };
  expect(BlackPawn, A7, 23, 7);
  expect(WhitePawn, A2, -23, -7);
  expect(WhitePawn, E4, 4, -12);
  expect(WhiteKnight, A8, -120, -15);
  expect(WhiteKnight, B1, -42, -17);
  expect(WhiteKing, G1, 49, -50);
  expect(WhiteKing, E5, -15, 27);
  expect(WhiteLightBishop, A1, -7, 0);
  expect(WhiteDarkBishop, D4, 15, 5);
  expect(WhiteRook, A7, -4, 1);
  expect(WhiteQueen, D1, -7, -7);
  expect(BlackKnight, A1, 120, 15);
  expect(BlackKing, G8, -49, 50);
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(PieceSquare[0][s], 0);
    EXPECT_EQ(PieceSquare[8][s], 0);
    EXPECT_EQ(PieceSquare[WhiteLightBishop][s], PieceSquare[WhiteDarkBishop][s]);
    // A black code is the white one plus 8, and its value is the negated white value on the
    // mirrored square: White's knight on a8 has -120, Black's on a1 has 120. Codes 0 and 8 are
    // checked above as all zero.
    for (int code = 1; code < 8; ++code) {
      EXPECT_EQ(Middlegame(PieceSquare[code + 8][s]), -Middlegame(PieceSquare[code][s ^ 56]));
      EXPECT_EQ(Endgame(PieceSquare[code + 8][s]), -Endgame(PieceSquare[code][s ^ 56]));
    }
  }
  for (int file = 0; file < 8; ++file) {
    EXPECT_EQ(PieceSquare[WhitePawn][MakeSquare(file, 0)], 0);
    EXPECT_EQ(PieceSquare[WhitePawn][MakeSquare(file, 7)], 0);
  }
}

}  // namespace
