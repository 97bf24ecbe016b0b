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
extern MaterialEntry (&MaterialTable)[MaterialTableSize];  // on huge pages

// Piece counts of one table index, indexed by Side.
struct MaterialCounts {
  int Pawns[2];
  int Knights[2];
  int LightBishops[2];
  int DarkBishops[2];
  int Rooks[2];
  int Queens[2];
  int Bishops[2];  // light plus dark
};

// A material weight at phase 32 (all pieces on), 24, 8 and 0 (no pieces).
struct StageValue {
  int At32, At24, At8, At0;
};

void InitMaterialTable();

StageValue MaterialBalance(const MaterialCounts* counts);
int MaterialPhase(const MaterialCounts* counts);                // 0..32
int InterpolateStages(const StageValue& balance, int phase);
// Draw scale in tenths (0..10) with the named side as the stronger one.
int ScaleWhiteStronger(const MaterialCounts* counts);
int ScaleBlackStronger(const MaterialCounts* counts);
uint8_t EndgameMultiplier(const MaterialCounts* counts);
uint8_t ComputeMaterialFlags(const MaterialCounts* counts);
// The entry InitMaterialTable stores for these counts.
MaterialEntry ComputeMaterialEntry(const MaterialCounts* counts);

inline const MaterialEntry* MaterialLookup(uint32_t materialCode) {
  return &MaterialTable[MaterialIndexOf(materialCode)];
}

// Plain material sum for counts outside the table; flags of that case through *flags.
int MaterialFallback(const Position* pos, uint8_t* flags);
