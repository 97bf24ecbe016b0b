// Masks, weights and side helpers of the evaluation's piece, king and passed-pawn terms, its
// pawn endings and its driver (the pawn-structure weights live with the pawn table). Everything
// here is a compile-time constant, so nothing needs building at start-up.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "eval/evaluate.h"

namespace evalterms {

constexpr Bitboard LightSquares = ~DarkSquares;

struct MaskTables {
  Bitboard FrontFile[2][64];      // squares in front on the same file
  Bitboard AdjacentFront[2][64];  // neighbouring files, ranks in front (where chasing pawns come from)
  Bitboard AdjacentBehind[2][64]; // neighbouring files, ranks behind
  Bitboard RanksAhead[2][8];      // every rank in front of a rank
  Bitboard RanksBehind[2][8];     // every rank behind a rank
  Bitboard RanksFrom[2][8];       // a relative rank and every rank in front of it, by relative rank
  Bitboard Outposts[2];
  Bitboard EscortZone[2][64];
  Bitboard RookTrap[2][64];       // by king square: the squares where its own rook is shut in
  Bitboard TrappedBishopFirst[64];   // the pawn square that shuts a bishop in (both colours)
  Bitboard TrappedBishopSecond[64];  // the pawn square that seals it
};

constexpr Bitboard SquareBits(int file, int rank) {
  return (file < 0 || file > 7 || rank < 0 || rank > 7) ? 0 : Bitboard{1} << MakeSquare(file, rank);
}

// The same squares seen from the other side of the board (rank r becomes rank 7 - r).
constexpr Bitboard MirrorRanks(Bitboard b) {
  Bitboard m = 0;
  for (int r = 0; r < 8; ++r) m |= ((b >> (8 * r)) & 0xff) << (8 * (7 - r));
  return m;
}

constexpr MaskTables BuildMaskTables() {
  MaskTables m{};
  for (int r = 0; r < 8; ++r) {
    for (int q = 0; q < 8; ++q) {
      if (q > r) m.RanksAhead[White][r] |= RankBits(q), m.RanksBehind[Black][r] |= RankBits(q);
      if (q < r) m.RanksBehind[White][r] |= RankBits(q), m.RanksAhead[Black][r] |= RankBits(q);
      if (q >= r) m.RanksFrom[White][r] |= RankBits(q), m.RanksFrom[Black][r] |= RankBits(7 - q);
    }
  }
  for (int s = 0; s < 64; ++s) {
    const int f = FileOf(s), r = RankOf(s);
    for (int side = 0; side < 2; ++side) {
      m.FrontFile[side][s] = FileBits(f) & m.RanksAhead[side][r];
      Bitboard adjacent = 0;
      if (f > 0) adjacent |= FileBits(f - 1);
      if (f < 7) adjacent |= FileBits(f + 1);
      m.AdjacentFront[side][s] = adjacent & m.RanksAhead[side][r];
      m.AdjacentBehind[side][s] = adjacent & m.RanksBehind[side][r];
    }
    // A king here walks its pawn in: rank 7 ahead of a fifth-rank pawn, ranks 7 and 8 ahead of a
    // pawn on the sixth or seventh; beside a rook pawn, not in front of it.
    const int relative[2] = {r, 7 - r};
    for (int side = 0; side < 2; ++side) {
      const int rr = relative[side];
      if (rr < 4 || rr > 6) continue;
      Bitboard files = 0;
      if (f == 0) files = FileBits(1);
      else if (f == 7) files = FileBits(6);
      else files = FileBits(f - 1) | FileBits(f) | FileBits(f + 1);
      const Bitboard ranks = rr == 4 ? RankBits(side == White ? 6 : 1)
                                     : RankBits(side == White ? 6 : 1) | RankBits(side == White ? 7 : 0);
      m.EscortZone[side][s] = files & ranks;
    }
  }
  for (int f = 1; f <= 6; ++f) {
    m.Outposts[White] |= SquareBits(f, 3) | SquareBits(f, 4) | SquareBits(f, 5);
    m.Outposts[Black] |= SquareBits(f, 2) | SquareBits(f, 3) | SquareBits(f, 4);
  }
  // Rook-trap squares, White's; Black's are the same on rank 8.
  struct Trap { int King; Bitboard Rooks; };
  const Trap traps[4] = {
      {B1, SquareBits(0, 0) | SquareBits(0, 1)},
      {C1, SquareBits(0, 0) | SquareBits(1, 0) | SquareBits(0, 1) | SquareBits(1, 1)},
      {F1, SquareBits(6, 0) | SquareBits(7, 0) | SquareBits(6, 1) | SquareBits(7, 1)},
      {G1, SquareBits(7, 0) | SquareBits(7, 1)},
  };
  for (const Trap& t : traps) {
    m.RookTrap[White][t.King] = t.Rooks;
    m.RookTrap[Black][t.King ^ 56] = MirrorRanks(t.Rooks);
  }
  // Trapped bishops: bishop square -> pawn square, already symmetric between the colours.
  struct Pair { int Bishop, First, Second; };
  const Pair pairs[12] = {
      {B1, C2, D1}, {G1, F2, E1}, {A2, B3, C2}, {H2, G3, F2}, {A3, B4, C3}, {H3, G4, F3},
      {A6, B5, C6}, {H6, G5, F6}, {A7, B6, C7}, {H7, G6, F7}, {B8, C7, D8}, {G8, F7, E8},
  };
  for (const Pair& p : pairs) {
    m.TrappedBishopFirst[p.Bishop] = Bitboard{1} << p.First;
    m.TrappedBishopSecond[p.Bishop] = Bitboard{1} << p.Second;
  }
  return m;
}
inline constexpr MaskTables Masks = BuildMaskTables();

// Value of an x-ray blocker by its PieceCode, for a White slider: bishop, rook, queen along a
// diagonal, queen along a rank or file. Black's rows are the same with the colours swapped.
enum XrayRow : int { XrayBishop, XrayRook, XrayQueenDiagonal, XrayQueenStraight };
constexpr int32_t XrayWhite[4][16] = {
    {0, Pack(3, 5), Pack(3, 5), Pack(3, 5), 0, 0, Pack(3, 5), 0,
     0, Pack(2, 5), Pack(2, 5), 0, 0, 0, Pack(15, 25), Pack(10, 20)},
    {0, 0, Pack(3, 5), Pack(3, 5), Pack(3, 5), Pack(3, 5), 0, 0,
     0, Pack(2, 5), Pack(2, 5), 0, Pack(2, 5), Pack(2, 5), 0, Pack(10, 20)},
    {0, Pack(1, 2), Pack(2, 4), Pack(2, 4), 0, 0, Pack(2, 4), 0,
     0, 0, Pack(2, 5), 0, 0, 0, Pack(2, 5), 0},
    {0, 0, Pack(2, 4), Pack(2, 4), Pack(2, 4), Pack(2, 4), 0, 0,
     0, 0, Pack(2, 5), 0, Pack(2, 5), Pack(2, 5), 0, 0},
};
struct XrayTables { int32_t Value[2][4][16]; };  // signed for White's view
constexpr XrayTables BuildXrayTables() {
  XrayTables t{};
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 16; ++c) {
      t.Value[White][row][c] = XrayWhite[row][c];
      t.Value[Black][row][c] = -XrayWhite[row][c ^ 8];
    }
  return t;
}
inline constexpr XrayTables XrayValue = BuildXrayTables();

// ---------------------------------------------------------------------------------------------
// Weights, (middlegame, endgame) pairs for Us. A count weight is paid for each square or pawn
// counted. An attack weight goes into the enemy king's attack record when the piece reaches a
// square next to that king.

// Own pawns that cannot advance, each.
constexpr int32_t BlockedPawn = Pack(-3, -10);

// Queens.
constexpr int QueenAttackWeight = 40;
constexpr int32_t QueenMobility = Pack(2, 2);          // per square not own and not hit by an enemy pawn
constexpr int32_t QueenOwnKingCover = Pack(5, 2);      // reaches a square next to its own king
constexpr int32_t QueenUndefendedMan = Pack(4, 4);     // hits an enemy man no enemy pawn defends
constexpr int32_t QueenAttackedByPawn = Pack(-8, -12);
constexpr int32_t QueenSeventh = Pack(5, 25);          // on the 7th, enemy pawns or king on the 7th or 8th
constexpr int32_t QueenSeventhDoubled = Pack(15, 40);  // instead: king on the 8th, own rook on the 7th

// Rooks.
constexpr int RookAttackWeight = 25;
constexpr int32_t RookMobility = Pack(2, 3);           // per square without own pawn, not hit by enemy pawn
constexpr int32_t RookOwnKingCover = Pack(3, 1);
constexpr int32_t RookUndefendedPawn = Pack(2, 3);
constexpr int32_t RookUndefendedMan = Pack(4, 5);      // an enemy minor no enemy pawn defends
constexpr int32_t RookAttacksQueen = Pack(5, 5);
constexpr int32_t RookAttackedByPawn = Pack(-7, -10);
// No own pawn in front: an open file; open but for an enemy minor an enemy pawn holds (worth more
// when an own pawn can chase the minor away); half-open (worth less when an enemy pawn beside and
// ahead of the one on the file can come to defend it).
constexpr int32_t RookOpenFile = Pack(23, 16);
constexpr int32_t RookOpenFileChasableMinor = Pack(18, 11);
constexpr int32_t RookOpenFileGuardedMinor = Pack(13, 6);
constexpr int32_t RookHalfOpenFile = Pack(8, 11);
constexpr int32_t RookHalfOpenFileBackedPawn = Pack(3, 6);
constexpr int32_t RookKingFile = Pack(15, 0);          // that file also holds the enemy king
constexpr int32_t RookOutpost = Pack(1, 2);
constexpr int32_t RookOutpostActive = Pack(3, 4);      // along its rank it hits a loose man or the king zone
constexpr int32_t RookEighthRank = Pack(5, 10);        // on the 8th with the enemy king
constexpr int32_t RookSeventhRank = Pack(10, 30);      // on the 7th, enemy pawns or king on the 7th or 8th
// Instead of RookSeventhRank: the king on the 8th, and the rook reaches an own rook or queen on the 7th.
constexpr int32_t RookSeventhRankDoubled = Pack(20, 50);
constexpr int32_t RookSixthRank = Pack(5, 15);         // on the 6th, enemy pawns or king on the 6th to 8th

// Bishops.
constexpr int BishopAttackWeight = 15;
constexpr int32_t BishopMobility = Pack(5, 5);         // per square ahead, not own, not hit by enemy pawn
constexpr int32_t BishopOwnKingCover = Pack(2, 1);
constexpr int BishopColourTarget = 2;   // endgame, per loose enemy pawn of its colour behind it
constexpr int BishopColourPawn = 1;     // taken from both halves, per weighted pawn of its colour
                                        // (enemy pawns at half)
constexpr int32_t BishopOutpost = Pack(1, 2);
constexpr int32_t BishopOutpostActive = Pack(3, 4);    // it hits a loose man or the king zone
constexpr int32_t BishopTrapped = Pack(-40, -40);      // an enemy pawn shuts it in
constexpr int32_t BishopTrappedSealed = Pack(-40, -40);  // a second enemy pawn seals it

// Knights.
constexpr int KnightAttackWeight = 15;                 // also paid for attacking the king itself
constexpr int32_t KnightMobility = Pack(6, 8);         // per square ahead, not own, not hit by enemy pawn
constexpr int32_t KnightOwnKingCover = Pack(4, 2);     // a square next to its own king or the king
// Outpost steps, each needing the one before: safe from enemy pawns, defended by an own pawn,
// attacking a loose man or the king's zone; then on the 5th rank, and on the d- or e-file.
constexpr int32_t KnightOutpostSafe = Pack(2, 3);
constexpr int32_t KnightOutpostDefended = Pack(2, 3);
constexpr int32_t KnightOutpostActive = Pack(5, 5);
constexpr int32_t KnightOutpostFifth = Pack(2, 2);
constexpr int32_t KnightOutpostCentre = Pack(3, 3);

// Bishops and knights alike.
constexpr int32_t MinorUndefendedPawn = Pack(3, 4);
constexpr int32_t MinorUndefendedMan = Pack(5, 5);     // a loose enemy minor of the other kind
constexpr int32_t MinorAttacksQueenOrRook = Pack(7, 10);
constexpr int32_t MinorAttackedByPawn = Pack(-5, -7);

// Kings.
// Weight of the king danger by the number of attackers.
constexpr int KingAttackScale[16] = {0, 1, 4, 9, 16, 25, 36, 49, 50, 50, 50, 50, 50, 50, 50, 50};
constexpr int32_t KingPawnContact = Pack(0, 5);        // a loose enemy pawn next to the king
// Middlegame, for a rook its king shuts in: per rank the pawn in front of it is short of the 7th.
constexpr int KingRookShutIn = 10;
constexpr int32_t KingEdgeFile = Pack(0, -5);          // on an edge file, enemy queen or rook beside
constexpr int32_t KingEdgeFileOpen = Pack(-5, -20);    // instead: that file holds no pawn
constexpr int32_t ThreatBonus = Pack(15, 25);          // for two or more threats

// Passed pawns in play, by rank counted from the pawn's side.
constexpr int32_t PassedFreeSquare[8] = {0, 0, 0, Pack(1, 2), Pack(2, 3), Pack(3, 5), Pack(5, 10), 0};
constexpr int32_t PassedNoOwnBlocker[8] = {0, 0, 0, 0, 0, Pack(3, 5), Pack(5, 10), 0};
constexpr int32_t PassedNoEnemyBlocker[8] = {0, 0, 0, 0, Pack(5, 10), Pack(15, 30), Pack(25, 50), 0};
constexpr int32_t PassedSafePath[8] = {0, 0, 0, 0, Pack(5, 10), Pack(10, 20), Pack(20, 40), 0};
constexpr int32_t PassedQueenEnding[8] = {0, 0, 0, Pack(5, 5), Pack(10, 10), Pack(20, 20), Pack(40, 40), 0};
// Rook endings: an own rook in front of the pawn; the own king in front of it on an edge file with
// the enemy rook on the file beside. Queen endings: the own queen in front of it.
constexpr int32_t PassedRookInFront[8] = {0, 0, 0, 0, 0, Pack(-25, -25), Pack(-100, -100), 0};
constexpr int32_t PassedKingCutOff[8] = {0, 0, 0, Pack(0, -4), Pack(0, -8), Pack(0, -16), Pack(0, -32), 0};
constexpr int32_t PassedQueenInFront[8] = {0, 0, 0, 0, 0, 0, Pack(-10, -10), 0};

// Pawn endings, plain values: a passer that queens unanswered, and a won king-and-pawn ending,
// each a base and a step for every rank the pawn has advanced.
constexpr int UnstoppableBase = 150;
constexpr int UnstoppablePerRank = 50;
constexpr int KpkWinBase = 250;
constexpr int KpkWinPerRank = 75;

// The driver.
constexpr int LazyMargin = 16;       // widens the lazy exit's window for every lazy exit in a row
constexpr int DampedAdvantage = 100; // the part of an advantage the pawn files' damping reaches
constexpr int MateDrive = 10;        // bishop and knight mate: per step of the bare king from the
                                     // right corner (counted twice) and from the edge

// ---------------------------------------------------------------------------------------------
// Side helpers.

// A term of side Us, turned into White's view.
template <Side Us> constexpr int32_t ForSide(int32_t packed) { return Us == White ? packed : -packed; }

template <Side Us> constexpr Bitboard PushForward(Bitboard b) {
  if constexpr (Us == White) return b << 8; else return b >> 8;
}
template <Side Us> constexpr Bitboard PushBack(Bitboard b) {
  if constexpr (Us == White) return b >> 8; else return b << 8;
}
// The square of b furthest toward Us's promotion rank, and the one nearest Us's first rank.
template <Side Us> inline Square Frontmost(Bitboard b) {
  if constexpr (Us == White) return 63 - std::countl_zero(b); else return std::countr_zero(b);
}
template <Side Us> inline Square Rearmost(Bitboard b) {
  if constexpr (Us == White) return std::countr_zero(b); else return 63 - std::countl_zero(b);
}
template <Side Us> constexpr int RankFrom(Square s) { return RelativeRank(Us, RankOf(s)); }
template <Side Us> constexpr Bitboard RelativeRankBits(int r) { return RankBits(RelativeRank(Us, r)); }

// Adds a term; the Trace forms also book it under its name and side.
template <Side S, bool Trace>
inline void AddTerm(int32_t* score, EvalWork* work, EvalTerm term, int32_t value) {
  *score += value;
  if constexpr (Trace) work->Trace->Terms[S][term] += value;
}

}  // namespace evalterms
