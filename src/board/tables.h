// Start-up bitboard tables and the inline sliding-attack lookups.
#pragma once

#include <cstdint>

#include "board/position.h"

extern Bitboard SquareBit[64];
extern Bitboard SquareClear[64];

// Rotated occupancy maps: index of each square in its rotated copy, with set and clear masks.
extern uint8_t FileMajorIndex[64];
extern Bitboard FileMajorBit[64];
extern Bitboard FileMajorClear[64];
extern uint8_t AntiDiagonalIndex[64];
extern Bitboard AntiDiagonalBit[64];
extern Bitboard AntiDiagonalClear[64];
extern uint8_t DiagonalIndex[64];
extern Bitboard DiagonalBit[64];
extern Bitboard DiagonalClear[64];

// Shift that brings a square's line's inner squares to bits 0..5 of its occupancy copy.
extern int32_t LineShiftRank[64];
extern int32_t LineShiftFile[64];
extern int32_t LineShiftAntiDiagonal[64];
extern int32_t LineShiftDiagonal[64];

extern Bitboard RankAttacks[64][64];
extern Bitboard FileAttacks[64][64];
extern Bitboard AntiDiagonalAttacks[64][64];
extern Bitboard DiagonalAttacks[64][64];

extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard PawnAttacksWhite[64];
extern Bitboard PawnAttacksBlack[64];

extern Bitboard BishopRays[64];
extern Bitboard RookRays[64];
extern Bitboard QueenRays[64];
extern Bitboard NotBishopRays[64];
extern Bitboard NotRookRays[64];
extern Bitboard PassedSpanWhite[64];
extern Bitboard PassedSpanBlack[64];

// Line kinds of LineKind.
constexpr uint8_t LineAntiDiagonal = 0;
constexpr uint8_t LineDiagonal = 1;
constexpr uint8_t LineRank = 2;
constexpr uint8_t LineFile = 3;
constexpr uint8_t LineNone = 37;

extern uint8_t LineKind[64][64];
extern Bitboard Interposition[64][64];
extern Bitboard KingEscape[64][64];

extern int32_t PieceSquare[16][64];

void InitBoardTables();  // every table above but PieceSquare; ends with InitZobrist()
void InitPieceSquare();

// Line index of an occupancy copy. A shift of 64 (the one-square corner lines) must give 0;
// those lines have all-empty attack rows, so masking the shift to 6 bits gives the same lookup.
inline unsigned LineIndex(Bitboard occupancy, int32_t shift) {
  return unsigned(occupancy >> (shift & 63)) & 63;
}

// The lookups through the rotated occupancy copies.
inline Bitboard RankAttacksOf(const Position* pos, Square s) {
  return RankAttacks[s][LineIndex(pos->Occupied, LineShiftRank[s])];
}
inline Bitboard FileAttacksRotated(const Position* pos, Square s) {
  return FileAttacks[s][LineIndex(pos->OccupiedFileMajor, LineShiftFile[s])];
}
inline Bitboard AntiDiagonalAttacksRotated(const Position* pos, Square s) {
  return AntiDiagonalAttacks[s][LineIndex(pos->OccupiedAntiDiagonal, LineShiftAntiDiagonal[s])];
}
inline Bitboard DiagonalAttacksRotated(const Position* pos, Square s) {
  return DiagonalAttacks[s][LineIndex(pos->OccupiedDiagonal, LineShiftDiagonal[s])];
}
inline Bitboard RookAttacksRotated(const Position* pos, Square s) {
  return RankAttacksOf(pos, s) | FileAttacksRotated(pos, s);
}
inline Bitboard BishopAttacksRotated(const Position* pos, Square s) {
  return AntiDiagonalAttacksRotated(pos, s) | DiagonalAttacksRotated(pos, s);
}

// Builds for a processor with a fast PEXT (QUENTAR_PEXT, set by the build) find a slider's
// attacks with one PEXT of Occupied under the square's relevant squares and one load; every
// other build keeps the rotated lookups.
#if defined(QUENTAR_PEXT) && defined(__BMI2__)
constexpr bool PextLookups = true;
#else
constexpr bool PextLookups = false;
#endif

// Per square: the squares whose occupancy matters (the rays less their edge squares) and the
// block of attack sets indexed by their PEXT.
struct PextSlider {
  const Bitboard* Attacks;
  Bitboard Mask;
};
extern PextSlider RookPext[64];
extern PextSlider BishopPext[64];
// By line kind (LineAntiDiagonal .. LineFile): the squares of s's line, s excluded.
extern Bitboard LineSquares[4][64];

#if defined(QUENTAR_PEXT) && defined(__BMI2__)
inline Bitboard RookAttacksPext(Bitboard occupied, Square s) {
  return RookPext[s].Attacks[__builtin_ia32_pext_di(occupied, RookPext[s].Mask)];
}
inline Bitboard BishopAttacksPext(Bitboard occupied, Square s) {
  return BishopPext[s].Attacks[__builtin_ia32_pext_di(occupied, BishopPext[s].Mask)];
}
inline Bitboard RookAttacksOf(const Position* pos, Square s) { return RookAttacksPext(pos->Occupied, s); }
inline Bitboard BishopAttacksOf(const Position* pos, Square s) { return BishopAttacksPext(pos->Occupied, s); }
// One line's part of a slider's attacks.
inline Bitboard FileAttacksOf(const Position* pos, Square s) {
  return RookAttacksOf(pos, s) & LineSquares[LineFile][s];
}
inline Bitboard AntiDiagonalAttacksOf(const Position* pos, Square s) {
  return BishopAttacksOf(pos, s) & LineSquares[LineAntiDiagonal][s];
}
inline Bitboard DiagonalAttacksOf(const Position* pos, Square s) {
  return BishopAttacksOf(pos, s) & LineSquares[LineDiagonal][s];
}
#else
inline Bitboard FileAttacksOf(const Position* pos, Square s) { return FileAttacksRotated(pos, s); }
inline Bitboard AntiDiagonalAttacksOf(const Position* pos, Square s) { return AntiDiagonalAttacksRotated(pos, s); }
inline Bitboard DiagonalAttacksOf(const Position* pos, Square s) { return DiagonalAttacksRotated(pos, s); }
inline Bitboard RookAttacksOf(const Position* pos, Square s) { return RookAttacksRotated(pos, s); }
inline Bitboard BishopAttacksOf(const Position* pos, Square s) { return BishopAttacksRotated(pos, s); }
#endif
inline Bitboard QueenAttacksOf(const Position* pos, Square s) {
  return RookAttacksOf(pos, s) | BishopAttacksOf(pos, s);
}

// s is the square itself or one of its neighbours.
inline bool OnOrNextTo(Square square, Square s) { return ((KingAttacks[square] | Bit(square)) >> s) & 1; }

template <Side S> inline const Bitboard* PawnAttacks() {
  if constexpr (S == White) return PawnAttacksWhite; else return PawnAttacksBlack;
}
template <Side S> inline const Bitboard* PassedSpan() {
  if constexpr (S == White) return PassedSpanWhite; else return PassedSpanBlack;
}

// A PEXT build reads only Occupied, so make, undo and setup leave the rotated copies at zero
// there (the fields stay in the record, which keeps its layout).
constexpr bool RotatedCopiesKept = !PextLookups;

// Occupancy updates of the occupancy copies for one square.
inline void SetOccupied(Position* pos, Square s) {
  pos->Occupied |= SquareBit[s];
  if constexpr (RotatedCopiesKept) {
    pos->OccupiedFileMajor |= FileMajorBit[s];
    pos->OccupiedAntiDiagonal |= AntiDiagonalBit[s];
    pos->OccupiedDiagonal |= DiagonalBit[s];
  }
}
inline void ClearOccupied(Position* pos, Square s) {
  pos->Occupied &= SquareClear[s];
  if constexpr (RotatedCopiesKept) {
    pos->OccupiedFileMajor &= FileMajorClear[s];
    pos->OccupiedAntiDiagonal &= AntiDiagonalClear[s];
    pos->OccupiedDiagonal &= DiagonalClear[s];
  }
}
