// Pawn-structure evaluation and the pawn hash table.
#pragma once

#include <cstdint>

#include "board/position.h"

struct PawnEntry {
  uint64_t Lock;           // PawnKey ^ word 1 ^ word 2 ^ word 3
  uint8_t WhiteFiles;
  uint8_t BlackFiles;
  uint8_t OpenFiles;
  uint8_t Reserved;
  int32_t WhiteShelter;    // penalty * 65536
  int32_t BlackShelter;
  uint8_t WhiteLightPawns;
  uint8_t WhiteDarkPawns;
  uint8_t BlackLightPawns;
  uint8_t BlackDarkPawns;
  uint8_t WhitePassedFiles;
  uint8_t BlackPassedFiles;
  uint8_t WhiteDamping;
  uint8_t BlackDamping;
  int32_t PawnScore;       // packed, good for White when positive
};
static_assert(sizeof(PawnEntry) == 32);

int ResizePawnHash(int64_t megabytes);
void ClearPawnHash();
void InitPawnTables();  // the pawn-structure weight tables
bool ProbePawnHash(const Position* pos, PawnEntry* copy);
void EvaluatePawns(const Position* pos, PawnEntry* copy);
int KingShelterWhite(const Position* pos, Square king);
int KingShelterBlack(const Position* pos, Square king);
