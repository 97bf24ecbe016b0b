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

// Both tables are shared by the search threads without locks: every slot is read and written as
// two relaxed atomic 64-bit words, so go through the functions below rather than the pointers.
extern HashEntry* TranspositionTable;  // 64-byte aligned, HashMask + 4 entries, never null
extern PvEntry* PvTable;               // PvTableSize entries, 64-byte aligned
extern uint64_t HashMask;              // entry count - 4
extern int SearchAge;                  // 0..255

// The Hash option: table size in MB (rounded down to a power of two).
constexpr int64_t MinHashMb = 4;
constexpr int64_t MaxHashMb = 16384;
constexpr int64_t DefaultHashMb = 128;

// Entry count for a Hash size in MB: the largest power of two <= megabytes (taken within
// 4..16384), times 65536.
uint64_t HashEntryCount(int64_t megabytes);
// Frees the old table and allocates one of HashEntryCount(megabytes) entries; if that much
// memory cannot be had, the largest smaller power of two that can (4 MB at the very least, from
// a static reserve). The new table is zero-filled, so every page is resident before a search
// touches it: at once, or with Background by the background job, which WaitForHash waits for
// (start-up answers "uciok" meanwhile). Zero-fills the PV table, SearchAge = 0. Returns the
// size in MB.
enum class TableFill { Now, Background };
int ResizeHash(int64_t megabytes, TableFill fill = TableFill::Now);
void WaitForHash();
void ClearHash();                   // zero both tables (in place), SearchAge = 0
void AdvanceSearchAge();            // += 1, wrapping at 256

// Stores (the move is masked to 15 bits; depths are kept as their low 8 bits).
void StoreLower(HashKey key, Move move, int depth, int value);
void StoreUpper(HashKey key, int depth, int value);
void StoreAllLower(Position* pos, Move move, int depth, int value);
void StoreCutUpper(Position* pos, int depth, int value);
void StoreExact(Position* pos, Move move, int depth, int value);
void StorePvEntry(Position* pos, Move move, int depth, int value);

// Probes, one per node kind. Each returns true when the table ends the node, with the value to
// return in *value; otherwise *hashMove is the move of the matching slot with the deepest lower
// bound (0 if none; unchecked, so test it before playing it). A bound whose depth byte is 0 is
// absent. The cut, all, exclusion and PV probes refresh the slot they return from.
bool ProbeQSearch(HashKey key, int beta, int* value, Move* hashMove);
bool ProbePvQSearch(HashKey key, int alpha, int beta, int* value, Move* hashMove);
// *cutMove: the move of the slot whose lower bound cut off (for ResultMove).
bool ProbeLowDepth(HashKey key, int depth, int beta, int* value, Move* hashMove, Move* cutMove);
bool ProbeLowDepthCheck(HashKey key, int depth, int beta, int* value, Move* hashMove);
// sideHasPiece: the side to move has a piece other than king and pawns (in-check forms pass true).
bool ProbeCutNode(HashKey key, int depth, int beta, bool sideHasPiece, int* value, Move* hashMove);
bool ProbeAllNode(HashKey key, int depth, int beta, bool sideHasPiece, int* value, Move* hashMove);
bool ProbeExclusion(HashKey key, int depth, int bound, bool sideHasPiece, int* value, Move* hashMove);
// *maxDepth: greatest stored depth among matching slots. An exact slot at least depth deep is
// refreshed and ends the node, unless noClock.
bool ProbePvNode(HashKey key, int depth, bool noClock, int* value, Move* hashMove, int* maxDepth);

// The root's hash move and, from the last exact slot, its move, depth and value.
struct RootProbe {
  Move HashMove;
  bool ExactFound;
  Move ExactMove;
  int ExactDepth;
  int ExactValue;
};
RootProbe ProbeRoot(HashKey key);

// Lookups for the PV walk: the stored best move of a position, 0 if none (the first slot of the
// bucket that matches the key and holds a move).
Move PvTableMove(HashKey key);
Move HashTableMove(HashKey key);

// Slot access by index (atomic, like the searches' own), for tests and diagnostics.
HashEntry ReadHashSlot(uint64_t slot);
void WriteHashSlot(uint64_t slot, const HashEntry& entry);
PvEntry ReadPvSlot(uint64_t slot);
void WritePvSlot(uint64_t slot, const PvEntry& entry);
inline uint64_t HashBucketOf(HashKey key) { return uint32_t(key) & HashMask; }
inline uint64_t PvBucketOf(HashKey key) { return uint32_t(key) & 0xfffc; }
// Starts loading a position's bucket, to be probed a little later.
inline void PrefetchHash(HashKey key) { __builtin_prefetch(TranspositionTable + HashBucketOf(key)); }
