#include "board/zobrist.h"

HashKey ZobristSide;
HashKey ZobristCastling[16];
HashKey ZobristPiece[16][64];
HashKey ZobristEp[8];

uint64_t NextRandom64() { return 0; }
void InitZobrist() {}
