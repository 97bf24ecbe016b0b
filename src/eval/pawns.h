// Pawn-structure evaluation and the pawn hash table.
#pragma once

#include <cstddef>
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
// The lock covers the entry as four 64-bit words, so every field sits at a fixed byte.
static_assert(offsetof(PawnEntry, Lock) == 0);
static_assert(offsetof(PawnEntry, WhiteFiles) == 8);
static_assert(offsetof(PawnEntry, BlackFiles) == 9);
static_assert(offsetof(PawnEntry, OpenFiles) == 10);
static_assert(offsetof(PawnEntry, Reserved) == 11);
static_assert(offsetof(PawnEntry, WhiteShelter) == 12);
static_assert(offsetof(PawnEntry, BlackShelter) == 16);
static_assert(offsetof(PawnEntry, WhiteLightPawns) == 20);
static_assert(offsetof(PawnEntry, WhiteDarkPawns) == 21);
static_assert(offsetof(PawnEntry, BlackLightPawns) == 22);
static_assert(offsetof(PawnEntry, BlackDarkPawns) == 23);
static_assert(offsetof(PawnEntry, WhitePassedFiles) == 24);
static_assert(offsetof(PawnEntry, BlackPassedFiles) == 25);
static_assert(offsetof(PawnEntry, WhiteDamping) == 26);
static_assert(offsetof(PawnEntry, BlackDamping) == 27);
static_assert(offsetof(PawnEntry, PawnScore) == 28);

// Side-indexed access to the White/Black pairs of an entry, for the twin templates.
template <Side S> constexpr int32_t Shelter(const PawnEntry* e) {
  if constexpr (S == White) return e->WhiteShelter; else return e->BlackShelter;
}
template <Side S> constexpr uint8_t PassedFiles(const PawnEntry* e) {
  if constexpr (S == White) return e->WhitePassedFiles; else return e->BlackPassedFiles;
}
template <Side S> constexpr uint8_t LightPawns(const PawnEntry* e) {
  if constexpr (S == White) return e->WhiteLightPawns; else return e->BlackLightPawns;
}
template <Side S> constexpr uint8_t DarkPawns(const PawnEntry* e) {
  if constexpr (S == White) return e->WhiteDarkPawns; else return e->BlackDarkPawns;
}

// The PawnsZobrist option: pawn hash size in MB (rounded down to a power of two).
constexpr int64_t MinPawnHashMb = 1;
constexpr int64_t MaxPawnHashMb = 1024;
constexpr int64_t DefaultPawnHashMb = 2;

// Resizes the table (requests are clamped to MinPawnHashMb..MaxPawnHashMb and rounded down to a power of two);
// returns its size in megabytes. If memory is short the table shrinks instead of failing.
int ResizePawnHash(int64_t megabytes);
uint64_t PawnHashEntries();  // current number of entries
const PawnEntry* PawnHashSlots();  // the table itself, for tests and diagnostics
void ClearPawnHash();
void InitPawnTables();  // the pawn-structure weight tables
// Copies the key's slot into copy; true when the copy is a valid entry for the current PawnKey.
bool ProbePawnHash(const Position* pos, PawnEntry* copy);
// Fills copy for the current pawns and kings and stores it; copy->Lock is left as the plain key.
void EvaluatePawns(const Position* pos, PawnEntry* copy);

// Shelter-and-storm penalty of side Us's king standing on king, from the current pawns.
template <Side Us> int KingShelter(const Position* pos, Square king);
inline int KingShelterWhite(const Position* pos, Square king) { return KingShelter<White>(pos, king); }
inline int KingShelterBlack(const Position* pos, Square king) { return KingShelter<Black>(pos, king); }
