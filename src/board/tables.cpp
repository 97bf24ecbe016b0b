#include "board/tables.h"

#include "board/zobrist.h"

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
Bitboard Interposition[64][64];
Bitboard KingEscape[64][64];
int32_t PieceSquare[16][64];

void InitBoardTables() { InitZobrist(); }
void InitPieceSquare() {}
