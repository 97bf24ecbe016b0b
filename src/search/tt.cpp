// The transposition table and the PV table (placeholders until the real tables land).
#include "search/tt.h"

HashEntry* TranspositionTable = nullptr;
uint64_t HashMask = 0;
int SearchAge = 0;

int ResizeHash(int64_t megabytes) { return int(megabytes); }
void ClearHash() { SearchAge = 0; }
void AdvanceSearchAge() { SearchAge = (SearchAge + 1) & 255; }

void StoreLower(HashKey, Move, int, int) {}
void StoreUpper(HashKey, int, int) {}
void StoreAllLower(Position*, Move, int, int) {}
void StoreCutUpper(Position*, int, int) {}
void StoreExact(Position*, Move, int, int) {}
void StorePvEntry(Position*, Move, int, int) {}

bool ProbeQSearch(HashKey, int, int*, Move* hashMove) { *hashMove = 0; return false; }
bool ProbePvQSearch(HashKey, int, int, int*, Move* hashMove) { *hashMove = 0; return false; }
bool ProbeLowDepth(HashKey, int, int, int*, Move* hashMove, Move* cutMove) {
  *hashMove = 0;
  *cutMove = 0;
  return false;
}
bool ProbeLowDepthCheck(HashKey, int, int, int*, Move* hashMove) { *hashMove = 0; return false; }
bool ProbeCutNode(HashKey, int, int, bool, int*, Move* hashMove) { *hashMove = 0; return false; }
bool ProbeAllNode(HashKey, int, int, bool, int*, Move* hashMove) { *hashMove = 0; return false; }
bool ProbeExclusion(HashKey, int, int, bool, int*, Move* hashMove) { *hashMove = 0; return false; }
bool ProbePvNode(HashKey, int, bool, int*, Move* hashMove, int* maxDepth) {
  *hashMove = 0;
  *maxDepth = 0;
  return false;
}
RootProbe ProbeRoot(HashKey) { return RootProbe{0, false, 0, 0, 0}; }

Move PvTableMove(HashKey) { return 0; }
Move HashTableMove(HashKey) { return 0; }
