// Zobrist keys and the material-code deltas.
#pragma once

#include <cstdint>

#include "board/types.h"

extern HashKey ZobristSide;
extern HashKey ZobristCastling[16];
extern HashKey ZobristPiece[16][64];
extern HashKey ZobristEp[8];

constexpr uint64_t PawnKeyConstant = 0x74d3c012a8bf965eULL;

// Added to MaterialCode when a piece is placed, subtracted when it is removed.
constexpr uint32_t MaterialDelta[16] = {
    0,       0x144000, 0x24001, 0, 0x2401, 0x4801,  0x403, 0x106,
    0,       0xb64000, 0x6c001, 0, 0x9001, 0x12001, 0xc03, 0x206,
};

uint64_t NextRandom64();  // the key generator; used only by InitZobrist
void InitZobrist();
