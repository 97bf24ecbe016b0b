// The transposition table (bounds by depth, four-slot buckets) and the PV table.
#pragma once

#include <cstdint>

#include "board/position.h"

// BoundFlags bits.
constexpr uint8_t HashLower = 1;
constexpr uint8_t HashUpper = 2;
constexpr uint8_t HashCutUpper = 4;
constexpr uint8_t HashAllLower = 8;
constexpr uint8_t HashExact = 16;

struct HashEntry {
  uint32_t Lock;  // upper 32 bits of the key
  uint8_t BoundFlags;
  uint8_t Age;
  uint8_t UpperDepth;
  uint8_t LowerDepth;
  int16_t LowerValue;
  int16_t UpperValue;
  uint16_t BestMove;
  uint16_t Unused;
};
static_assert(sizeof(HashEntry) == 16);

struct PvEntry {
  uint32_t KeyLow;
  uint32_t KeyHigh;
  int32_t Score;
  uint16_t BestMove;
  uint8_t Depth;
  uint8_t Age;
};
static_assert(sizeof(PvEntry) == 16);

constexpr int PvTableSize = 65536;

extern HashEntry* TranspositionTable;  // 64-byte aligned, HashMask + 4 entries
extern uint64_t HashMask;              // entry count - 4
extern int SearchAge;                  // used modulo 256

int ResizeHash(int64_t megabytes);  // returns the size in MB actually allocated
void ClearHash();                   // zero both tables, SearchAge = 0
void AdvanceSearchAge();            // += 1, wrapping at 256

// Stores (the move is masked to 15 bits).
void StoreLower(HashKey key, Move move, int depth, int value);
void StoreUpper(HashKey key, int depth, int value);
void StoreAllLower(Position* pos, Move move, int depth, int value);
void StoreCutUpper(Position* pos, int depth, int value);
void StoreExact(Position* pos, Move move, int depth, int value);
void StorePvEntry(Position* pos, Move move, int depth, int value);

// Probes, one per node kind. Each sets *hashMove (0 if none) and returns true when the
// table ends the node, with the value to return in *value.
bool ProbeQSearch(HashKey key, int beta, int* value, Move* hashMove);
bool ProbePvQSearch(HashKey key, int alpha, int beta, int* value, Move* hashMove);
// *cutMove: the move of the slot whose lower bound cut off (for ResultMove).
bool ProbeLowDepth(HashKey key, int depth, int beta, int* value, Move* hashMove, Move* cutMove);
bool ProbeLowDepthCheck(HashKey key, int depth, int beta, int* value, Move* hashMove);
// sideHasPiece: the side to move has a piece other than king and pawns (in-check forms pass true).
bool ProbeCutNode(HashKey key, int depth, int beta, bool sideHasPiece, int* value, Move* hashMove);
bool ProbeAllNode(HashKey key, int depth, int beta, bool sideHasPiece, int* value, Move* hashMove);
bool ProbeExclusion(HashKey key, int depth, int bound, bool sideHasPiece, int* value, Move* hashMove);
// *maxDepth: greatest stored depth among matching slots. Exact slots end the node unless noClock.
bool ProbePvNode(HashKey key, int depth, bool noClock, int* value, Move* hashMove, int* maxDepth);

struct RootProbe {
  Move HashMove;
  bool ExactFound;
  Move ExactMove;
  int ExactDepth;
  int ExactValue;
};
RootProbe ProbeRoot(HashKey key);

// Lookups for the PV walk: the stored best move of a position, 0 if none.
Move PvTableMove(HashKey key);
Move HashTableMove(HashKey key);
