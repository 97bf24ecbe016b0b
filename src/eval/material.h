// The material table: balance, multiplier and flags for every combination of piece counts.
#pragma once

#include <cstdint>

#include "board/position.h"

struct MaterialEntry {
  int16_t Value;       // balance, positive when White is better
  uint8_t Multiplier;  // 1/128ths applied to the final score
  uint8_t Flags;       // MaterialFlags bits (board/position.h)
};
static_assert(sizeof(MaterialEntry) == 4);

constexpr int MaterialTableSize = 419904;
extern MaterialEntry MaterialTable[MaterialTableSize];

void InitMaterialTable();

inline const MaterialEntry* MaterialLookup(uint32_t materialCode) {
  return &MaterialTable[MaterialIndexOf(materialCode)];
}

// Plain material sum for counts outside the table; flags of that case through *flags.
int MaterialFallback(const Position* pos, uint8_t* flags);
