// Start-up tables: masks, rotated-occupancy maps, line attacks, leapers, rays,
// square-pair geometry and the piece-square values.
#include "board/tables.h"

#include "board/zobrist.h"

// Fills the lookup tables that turn questions about lines, leaps and placement into array reads.
// InitBoardTables runs the geometry builders in sequence, and InitPieceSquare fills the placement
// values separately. The square tables come first because the pair tables read KingAttacks from
// them. The rotated indices, the line shifts and the line-attack tables share one numbering of the
// squares along each line, so a change to one has to be made in all three. Walk, which steps from
// a square to the edge or the first blocker, underlies the rays, the pair geometry and the PEXT
// tables.
Bitboard SquareBit[64];
Bitboard SquareClear[64];
uint8_t FileMajorIndex[64];
Bitboard FileMajorBit[64];
Bitboard FileMajorClear[64];
uint8_t AntiDiagonalIndex[64];
Bitboard AntiDiagonalBit[64];
Bitboard AntiDiagonalClear[64];
uint8_t DiagonalIndex[64];
Bitboard DiagonalBit[64];
Bitboard DiagonalClear[64];
int32_t LineShiftRank[64];
int32_t LineShiftFile[64];
int32_t LineShiftAntiDiagonal[64];
int32_t LineShiftDiagonal[64];
// The second index is the occupancy of the line's six inner squares. The two end squares are left
// out because a slider reaches them, or is stopped earlier, whether or not they are occupied.
Bitboard RankAttacks[64][64];
Bitboard FileAttacks[64][64];
Bitboard AntiDiagonalAttacks[64][64];
Bitboard DiagonalAttacks[64][64];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Bitboard PawnAttacksWhite[64];
Bitboard PawnAttacksBlack[64];
Bitboard BishopRays[64];
Bitboard RookRays[64];
Bitboard QueenRays[64];
Bitboard NotBishopRays[64];
Bitboard NotRookRays[64];
Bitboard PassedSpanWhite[64];
Bitboard PassedSpanBlack[64];
uint8_t LineKind[64][64];
// Not symmetric: [a][b] leaves out a and includes b, so swapping the indices gives a different
// set.
Bitboard Interposition[64][64];
Bitboard KingEscape[64][64];
int32_t PieceSquare[16][64];
// The PEXT tables are filled only in builds with PEXT lookups; elsewhere they stay zero and must
// not be read.
PextSlider RookPext[64];
PextSlider BishopPext[64];
Bitboard LineSquares[4][64];

namespace {

constexpr bool OnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
constexpr int Sign(int x) { return (x > 0) - (x < 0); }

// First bit of diagonal line k (0..14) in the two diagonal copies: lines are packed end to end.
constexpr int DiagonalLineStart(int k) { return k <= 7 ? k * (k + 1) / 2 : 64 - (15 - k) * (16 - k) / 2; }

// Squares from s stepping (df, dr) up to the edge, stopping at and including the first one in occ.
Bitboard Walk(Square s, int df, int dr, Bitboard occ) {
  Bitboard result = 0;
  // The walk starts one step away, so s itself is never in the result.
  int f = FileOf(s) + df, r = RankOf(s) + dr;
  for (; OnBoard(f, r); f += df, r += dr) {
    Square t = MakeSquare(f, r);
    result |= Bit(t);
    // The blocker is added before the walk stops, whatever its colour, since the table cannot know
    // whose piece it is.
    if (occ & Bit(t)) break;
  }
  return result;
}

// One line of a square in the order of its occupancy copy.
struct Line {
  Square Squares[8];
  int Length;
  int Position;  // where the square itself stands in the line
};

// These values are not the LineRank, LineFile, ... constants of the header, which number the lines
// in another order; LineSquares and LineKind use those.
enum LineType { RankLine, FileLine, AntiDiagonalLine, DiagonalLine };

// The order in which squares are added must be the bit order of the matching occupancy copy. For
// c2 on its anti-diagonal the line is a4, b3, c2, d1, so Length is 4 and Position is 2.
Line LineOf(Square s, LineType type) {
  Line line{};
  int f = FileOf(s), r = RankOf(s);
  auto add = [&line, s](Square t) {
    if (t == s) line.Position = line.Length;
    line.Squares[line.Length++] = t;
  };
  switch (type) {
    case RankLine:
      for (int i = 0; i < 8; ++i) add(MakeSquare(i, r));
      break;
    case FileLine:  // from rank 8 down
      for (int i = 7; i >= 0; --i) add(MakeSquare(f, i));
      break;
    case AntiDiagonalLine:  // file + rank constant, by increasing file
      for (int i = 0; i < 8; ++i)
        if (OnBoard(i, f + r - i)) add(MakeSquare(i, f + r - i));
      break;
    case DiagonalLine:  // file - rank constant, by increasing file
      for (int i = 0; i < 8; ++i)
        if (OnBoard(i, r - f + i)) add(MakeSquare(i, r - f + i));
      break;
  }
  return line;
}

// Attacks from s along its line when bit j of u marks the (j + 1)-th square of the line occupied.
void BuildLineAttacks(Bitboard table[64][64], LineType type) {
  for (Square s = 0; s < 64; ++s) {
    Line line = LineOf(s, type);
    // All 64 patterns are filled even for short lines. The lookup takes six bits regardless, so on
    // a four-square line bits 2 to 5 come from neighbouring lines; stops ignores them and such
    // patterns give equal entries.
    for (unsigned u = 0; u < 64; ++u) {
      auto stops = [&line, u](int i) { return i > 0 && i < line.Length - 1 && ((u >> (i - 1)) & 1); };
      Bitboard attacks = 0;
      // Each direction runs up to and including its first occupied inner square. On rank 1 from d1
      // (Position 3) with u = 16, bit 4 marks f1: this loop gives e1 and f1, the next one c1, b1
      // and a1.
      for (int i = line.Position + 1; i < line.Length; ++i) {
        attacks |= Bit(line.Squares[i]);
        if (stops(i)) break;
      }
      for (int i = line.Position - 1; i >= 0; --i) {
        attacks |= Bit(line.Squares[i]);
        if (stops(i)) break;
      }
      table[s][u] = attacks;
    }
  }
}

// Steps are tested as file and rank, not as square offsets, so a leap over the edge is dropped
// instead of wrapping to the other side. A knight on a1 keeps only b3 and c2.
Bitboard Leaper(Square s, const int (*deltas)[2], int count) {
  Bitboard result = 0;
  for (int i = 0; i < count; ++i) {
    int f = FileOf(s) + deltas[i][0], r = RankOf(s) + deltas[i][1];
    if (OnBoard(f, r)) result |= Bit(MakeSquare(f, r));
  }
  return result;
}

constexpr int KnightDeltas[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingDeltas[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int WhitePawnDeltas[2][2] = {{-1, 1}, {1, 1}};
constexpr int BlackPawnDeltas[2][2] = {{-1, -1}, {1, -1}};

void BuildSquareTables() {
  for (Square s = 0; s < 64; ++s) {
    int f = FileOf(s), r = RankOf(s);
    SquareBit[s] = Bit(s);
    SquareClear[s] = ~Bit(s);

    // Each file fills one byte with rank 8 in its lowest bit: a8 is 0, a1 is 7, b8 is 8.
    FileMajorIndex[s] = uint8_t(f * 8 + (7 - r));
    // Numbers the anti-diagonals from 0 at a1 to 14 at h8.
    int k = f + r;
    // The last term is the file where the line begins, which is above 0 once k passes 7. For g5, k
    // is 10, the line starts at bit 49 and at file 3 (d8), so the index is 49 + 6 - 3 = 52.
    AntiDiagonalIndex[s] = uint8_t(DiagonalLineStart(k) + f - (k > 7 ? k - 7 : 0));
    // Numbers the diagonals from 0 at h1 to 14 at a8; here the lines with m below 7 are the ones
    // that begin to the right of file a.
    int m = 7 - f + r;
    DiagonalIndex[s] = uint8_t(DiagonalLineStart(m) + f - (m < 7 ? 7 - m : 0));
    FileMajorBit[s] = Bit(FileMajorIndex[s]);
    AntiDiagonalBit[s] = Bit(AntiDiagonalIndex[s]);
    DiagonalBit[s] = Bit(DiagonalIndex[s]);
    FileMajorClear[s] = ~FileMajorBit[s];
    AntiDiagonalClear[s] = ~AntiDiagonalBit[s];
    DiagonalClear[s] = ~DiagonalBit[s];

    // The added 1 skips the line's first square, an end square that cannot change the attacks. For
    // e4 the rank shift is 25, which brings b4 to bit 0 and g4 to bit 5.
    LineShiftRank[s] = 8 * r + 1;
    LineShiftFile[s] = 8 * f + 1;
    LineShiftAntiDiagonal[s] = DiagonalLineStart(k) + 1;  // 64 for h8
    LineShiftDiagonal[s] = DiagonalLineStart(m) + 1;      // 64 for a8

    KnightAttacks[s] = Leaper(s, KnightDeltas, 8);
    KingAttacks[s] = Leaper(s, KingDeltas, 8);
    PawnAttacksWhite[s] = r == 7 ? 0 : Leaper(s, WhitePawnDeltas, 2);
    PawnAttacksBlack[s] = r == 0 ? 0 : Leaper(s, BlackPawnDeltas, 2);

    BishopRays[s] = Walk(s, 1, 1, 0) | Walk(s, -1, 1, 0) | Walk(s, 1, -1, 0) | Walk(s, -1, -1, 0);
    RookRays[s] = Walk(s, 1, 0, 0) | Walk(s, -1, 0, 0) | Walk(s, 0, 1, 0) | Walk(s, 0, -1, 0);
    QueenRays[s] = BishopRays[s] | RookRays[s];
    // The rays exclude s, so the complements include it.
    NotBishopRays[s] = ~BishopRays[s];
    NotRookRays[s] = ~RookRays[s];

    PassedSpanWhite[s] = 0;
    PassedSpanBlack[s] = 0;
    // Collects the squares strictly ahead on the pawn's own file and its neighbours. For White on
    // e4 that is d5 to f8, twelve squares; on a4 the missing file leaves eight.
    for (int rr = 0; rr < 8; ++rr)
      for (int ff = f - 1; ff <= f + 1; ++ff) {
        if (!OnBoard(ff, rr)) continue;
        if (rr > r) PassedSpanWhite[s] |= Bit(MakeSquare(ff, rr));
        if (rr < r) PassedSpanBlack[s] |= Bit(MakeSquare(ff, rr));
      }
  }
}

void BuildLineSquares() {
  for (Square s = 0; s < 64; ++s) {
    // Each line joins two opposite walks on an empty board, so occupancy plays no part; the
    // lookups use these sets to cut one line out of a rook's or bishop's attacks.
    LineSquares[LineRank][s] = Walk(s, 1, 0, 0) | Walk(s, -1, 0, 0);
    LineSquares[LineFile][s] = Walk(s, 0, 1, 0) | Walk(s, 0, -1, 0);
    LineSquares[LineAntiDiagonal][s] = Walk(s, 1, -1, 0) | Walk(s, -1, 1, 0);
    LineSquares[LineDiagonal][s] = Walk(s, 1, 1, 0) | Walk(s, -1, -1, 0);
  }
}

#if defined(QUENTAR_PEXT) && defined(__BMI2__)
constexpr int RookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopDirections[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

// The last square from s stepping (df, dr) before the edge; 0 when s is on that edge.
Bitboard RayEnd(Square s, int df, int dr) {
  Bitboard last = 0;
  for (int f = FileOf(s) + df, r = RankOf(s) + dr; OnBoard(f, r); f += df, r += dr) last = Bit(MakeSquare(f, r));
  return last;
}

// 4096 occupancies of the relevant squares at most per rook square, 512 per bishop square.
constexpr int RookPextEntries = 102400;
// The sum over all squares of 2 to the number of relevant squares: 4 squares with 6, 44 with 5, 12
// with 7 and 4 with 9 give 256 + 1408 + 1536 + 2048. There is no spare room, so a larger mask
// would overrun the array.
constexpr int BishopPextEntries = 5248;
Bitboard RookPextAttacks[RookPextEntries];
Bitboard BishopPextAttacks[BishopPextEntries];

// The occupancy whose PEXT under mask is index: index's bits deposited on mask's squares.
Bitboard Deposit(unsigned index, Bitboard mask) {
  Bitboard occ = 0;
  for (int bit = 0; mask; ++bit) {
    // Isolates the lowest set bit. Taking mask squares from the lowest up is the order PEXT uses:
    // index 5 under a mask of bits 1, 3 and 6 gives bits 1 and 6.
    const Bitboard lowest = mask & (0 - mask);
    if ((index >> bit) & 1) occ |= lowest;
    mask ^= lowest;
  }
  return occ;
}

void BuildPextSlider(PextSlider* table, Bitboard* storage, const int (*directions)[2]) {
  Bitboard* next = storage;
  for (Square s = 0; s < 64; ++s) {
    Bitboard mask = 0;
    for (int d = 0; d < 4; ++d) {
      const Bitboard ray = Walk(s, directions[d][0], directions[d][1], 0);
      // The end is removed per ray, not by clearing the whole board edge: a rook on a1 still needs
      // a2 to a7 and b1 to g1, twelve squares and so 4096 entries.
      mask |= ray & ~RayEnd(s, directions[d][0], directions[d][1]);
    }
    table[s].Mask = mask;
    // Points into static storage, where the squares' blocks lie end to end with sizes that vary by
    // square.
    table[s].Attacks = next;
    const unsigned count = 1u << PopCount(mask);
    for (unsigned index = 0; index < count; ++index) {
      // Every subset of the mask is visited once, at the index PEXT will later compute for it;
      // pieces outside the mask cannot alter the result.
      const Bitboard occ = Deposit(index, mask);
      Bitboard attacks = 0;
      for (int d = 0; d < 4; ++d) attacks |= Walk(s, directions[d][0], directions[d][1], occ);
      next[index] = attacks;
    }
    next += count;
  }
}
#endif

void BuildPextTables() {
#if defined(QUENTAR_PEXT) && defined(__BMI2__)
  BuildPextSlider(RookPext, RookPextAttacks, RookDirections);
  BuildPextSlider(BishopPext, BishopPextAttacks, BishopDirections);
#endif
}

void BuildSquarePairTables() {
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      int df = FileOf(b) - FileOf(a), dr = RankOf(b) - RankOf(a);
      uint8_t kind = LineNone;
      if (a != b) {
        if (df == 0) kind = LineFile;
        else if (dr == 0) kind = LineRank;
        else if (df == dr) kind = LineDiagonal;
        else if (df == -dr) kind = LineAntiDiagonal;
      }
      LineKind[a][b] = kind;
      if (kind == LineNone) {
        // With no common line nothing can stand between, so only b itself remains; for a == b that
        // is the square itself.
        Interposition[a][b] = Bit(b);
        KingEscape[a][b] = a == b ? 0 : KingAttacks[a];
        continue;
      }
      int sf = Sign(df), sr = Sign(dr);
      // From a1 to d1 this gives b1, c1 and d1.
      Interposition[a][b] = Walk(a, sf, sr, Bit(b));  // the squares between, then b
      // Taken on an empty board and in both directions, so it also covers the squares behind a,
      // which a king on a would otherwise shield from a slider on b.
      Bitboard line = Walk(a, sf, sr, 0) | Walk(a, -sf, -sr, 0);
      // Removes king steps that stay on the line but keeps b, so capturing an adjacent piece
      // remains possible. From e1 against e8, e2 is dropped and d1, f1, d2 and f2 remain; against
      // e2, e2 stays. Other attackers and own pieces are not considered here.
      KingEscape[a][b] = KingAttacks[a] & ~(line & ~Bit(b));
    }
}

// Packed values of the White pieces, rank 8 first, files a to h.
struct PstCell {
  int16_t Mg, Eg;
};

// The rows for ranks 8 and 1 are zero because SetupPosition refuses a pawn there.
constexpr PstCell PawnSquares[64] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {-17, -2}, {-5, -4}, {1, -6}, {8, -8}, {8, -8}, {1, -6}, {-5, -4}, {-17, -2},
    {-18, -4}, {-6, -6}, {0, -8}, {7, -10}, {7, -10}, {0, -8}, {-6, -6}, {-18, -4},
    {-19, -5}, {-7, -7}, {-1, -9}, {6, -11}, {6, -11}, {-1, -9}, {-7, -7}, {-19, -5},
    {-21, -6}, {-9, -8}, {-3, -10}, {4, -12}, {4, -12}, {-3, -10}, {-9, -8}, {-21, -6},
    {-22, -7}, {-10, -9}, {-4, -11}, {3, -13}, {3, -13}, {-4, -11}, {-10, -9}, {-22, -7},
    {-23, -7}, {-11, -9}, {-5, -11}, {2, -13}, {2, -13}, {-5, -11}, {-11, -9}, {-23, -7},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
};
constexpr PstCell KnightSquares[64] = {
    {-120, -15}, {-21, -10}, {-10, -5}, {-6, -2}, {-6, -2}, {-10, -5}, {-21, -10}, {-120, -15},
    {-16, -8}, {0, -1}, {11, 3}, {15, 5}, {15, 5}, {11, 3}, {0, -1}, {-16, -8},
    {-7, -3}, {9, 3}, {20, 8}, {24, 10}, {24, 10}, {20, 8}, {9, 3}, {-7, -3},
    {-5, -4}, {11, 1}, {22, 6}, {26, 10}, {26, 10}, {22, 6}, {11, 1}, {-5, -4},
    {-11, -6}, {5, -1}, {16, 4}, {20, 8}, {20, 8}, {16, 4}, {5, -1}, {-11, -6},
    {-20, -10}, {-4, -4}, {7, 1}, {11, 3}, {11, 3}, {7, 1}, {-4, -4}, {-20, -10},
    {-36, -15}, {-20, -8}, {-9, -4}, {-5, -2}, {-5, -2}, {-9, -4}, {-20, -8}, {-36, -15},
    {-58, -22}, {-42, -17}, {-31, -12}, {-27, -9}, {-27, -9}, {-31, -12}, {-42, -17}, {-58, -22},
};
// Ranks 8 to 2 mirror ranks 1 to 7 except that the first value on rank 1 is 5 lower than on rank
// 8; the queen's board has the same lowering.
constexpr PstCell BishopSquares[64] = {
    {-2, 0}, {-3, -1}, {-6, -2}, {-8, -2}, {-8, -2}, {-6, -2}, {-3, -1}, {-2, 0},
    {-3, -1}, {3, 1}, {0, 0}, {-2, 0}, {-2, 0}, {0, 0}, {3, 1}, {-3, -1},
    {-6, -2}, {0, 0}, {7, 3}, {6, 2}, {6, 2}, {7, 3}, {0, 0}, {-6, -2},
    {-8, -2}, {-2, 0}, {6, 2}, {15, 5}, {15, 5}, {6, 2}, {-2, 0}, {-8, -2},
    {-8, -2}, {-2, 0}, {6, 2}, {15, 5}, {15, 5}, {6, 2}, {-2, 0}, {-8, -2},
    {-6, -2}, {0, 0}, {7, 3}, {6, 2}, {6, 2}, {7, 3}, {0, 0}, {-6, -2},
    {-3, -1}, {3, 1}, {0, 0}, {-2, 0}, {-2, 0}, {0, 0}, {3, 1}, {-3, -1},
    {-7, 0}, {-8, -1}, {-11, -2}, {-13, -2}, {-13, -2}, {-11, -2}, {-8, -1}, {-7, 0},
};
// The first value depends only on the file, the second only on the rank.
constexpr PstCell RookSquares[64] = {
    {-4, -2}, {0, -2}, {4, -2}, {8, -2}, {8, -2}, {4, -2}, {0, -2}, {-4, -2},
    {-4, 1}, {0, 1}, {4, 1}, {8, 1}, {8, 1}, {4, 1}, {0, 1}, {-4, 1},
    {-4, 1}, {0, 1}, {4, 1}, {8, 1}, {8, 1}, {4, 1}, {0, 1}, {-4, 1},
    {-4, 1}, {0, 1}, {4, 1}, {8, 1}, {8, 1}, {4, 1}, {0, 1}, {-4, 1},
    {-4, 0}, {0, 0}, {4, 0}, {8, 0}, {8, 0}, {4, 0}, {0, 0}, {-4, 0},
    {-4, 0}, {0, 0}, {4, 0}, {8, 0}, {8, 0}, {4, 0}, {0, 0}, {-4, 0},
    {-4, 0}, {0, 0}, {4, 0}, {8, 0}, {8, 0}, {4, 0}, {0, 0}, {-4, 0},
    {-4, 0}, {0, 0}, {4, 0}, {8, 0}, {8, 0}, {4, 0}, {0, 0}, {-4, 0},
};
constexpr PstCell QueenSquares[64] = {
    {-11, -15}, {-7, -10}, {-4, -8}, {-2, -7}, {-2, -7}, {-4, -8}, {-7, -10}, {-11, -15},
    {-7, -10}, {-1, -5}, {1, -3}, {3, -2}, {3, -2}, {1, -3}, {-1, -5}, {-7, -10},
    {-4, -8}, {1, -3}, {5, 0}, {6, 2}, {6, 2}, {5, 0}, {1, -3}, {-4, -8},
    {-2, -7}, {3, -2}, {6, 2}, {9, 5}, {9, 5}, {6, 2}, {3, -2}, {-2, -7},
    {-2, -7}, {3, -2}, {6, 2}, {9, 5}, {9, 5}, {6, 2}, {3, -2}, {-2, -7},
    {-4, -8}, {1, -3}, {5, 0}, {6, 2}, {6, 2}, {5, 0}, {1, -3}, {-4, -8},
    {-7, -10}, {-1, -5}, {1, -3}, {3, -2}, {3, -2}, {1, -3}, {-1, -5}, {-7, -10},
    {-16, -15}, {-12, -10}, {-9, -8}, {-7, -7}, {-7, -7}, {-9, -8}, {-12, -10}, {-16, -15},
};
// The two values pull apart: the first is highest on b1 and g1 (49), the second on d5 and e5 (27).
constexpr PstCell KingSquares[64] = {
    {5, -53}, {10, -30}, {-20, -14}, {-40, -8}, {-40, -8}, {-20, -14}, {10, -30}, {5, -53},
    {15, -35}, {20, -10}, {-10, 2}, {-30, 8}, {-30, 8}, {-10, 2}, {20, -10}, {15, -35},
    {25, -24}, {30, -3}, {0, 12}, {-20, 18}, {-20, 18}, {0, 12}, {30, -3}, {25, -24},
    {30, -18}, {35, 3}, {5, 18}, {-15, 27}, {-15, 27}, {5, 18}, {35, 3}, {30, -18},
    {35, -23}, {40, -2}, {10, 13}, {-10, 22}, {-10, 22}, {10, 13}, {40, -2}, {35, -23},
    {38, -29}, {43, -8}, {13, 7}, {-7, 13}, {-7, 13}, {13, 7}, {43, -8}, {38, -29},
    {41, -40}, {46, -15}, {16, -3}, {-4, 3}, {-4, 3}, {16, -3}, {46, -15}, {41, -40},
    {44, -73}, {49, -50}, {19, -34}, {-1, -28}, {-1, -28}, {19, -34}, {49, -50}, {44, -73},
};

void FillPieceSquare(int code, const PstCell* cells) {
  for (int i = 0; i < 64; ++i) {
    // For example, i = 52 is the fifth cell of the seventh row and lands on square 12, e2.
    Square s = i ^ 56;  // rows of the boards run from rank 8 down
    PieceSquare[code][s] = Pack(cells[i].Mg, cells[i].Eg);
  }
}

}  // namespace

// Has to run before SetupPosition, which builds the occupancy copies from the single-square masks
// filled here.
void InitBoardTables() {
  BuildSquareTables();
  BuildLineAttacks(RankAttacks, RankLine);
  BuildLineAttacks(FileAttacks, FileLine);
  BuildLineAttacks(AntiDiagonalAttacks, AntiDiagonalLine);
  BuildLineAttacks(DiagonalAttacks, DiagonalLine);
  BuildLineSquares();
  BuildPextTables();
  BuildSquarePairTables();
  InitZobrist();
}

void InitPieceSquare() {
  for (Square s = 0; s < 64; ++s) {
    // Rows 0 and 8 belong to no piece and are not written by the fills below, so looking up an
    // empty square adds nothing.
    PieceSquare[Empty][s] = 0;
    PieceSquare[8][s] = 0;
  }
  // All White rows must be filled before the closing loop derives Black's from them: a Black pawn
  // on e7 (52) takes the negated value of e2 (12). That negation works on the packed value as
  // unsigned, where wrap-around is well defined.
  FillPieceSquare(WhitePawn, PawnSquares);
  FillPieceSquare(WhiteKnight, KnightSquares);
  FillPieceSquare(WhiteKing, KingSquares);
  FillPieceSquare(WhiteLightBishop, BishopSquares);
  // Both bishop codes share one board, so the split by square colour does not affect the placement
  // value.
  FillPieceSquare(WhiteDarkBishop, BishopSquares);
  FillPieceSquare(WhiteRook, RookSquares);
  FillPieceSquare(WhiteQueen, QueenSquares);
  // Black's values are White's seen from the other side, with the sign of a Black score.
  for (int code = WhitePawn; code <= WhiteQueen; ++code)
    for (Square s = 0; s < 64; ++s)
      PieceSquare[code + 8][s] = int32_t(0u - uint32_t(PieceSquare[code][s ^ 56]));
}
