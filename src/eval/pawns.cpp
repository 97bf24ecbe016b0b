// Pawn-structure evaluation and the shared pawn hash table.
#include "eval/pawns.h"

int ResizePawnHash(int64_t megabytes) { return int(megabytes); }
void ClearPawnHash() {}
void InitPawnTables() {}
bool ProbePawnHash(const Position*, PawnEntry*) { return false; }
void EvaluatePawns(const Position*, PawnEntry*) {}
int KingShelterWhite(const Position*, Square) { return 0; }
int KingShelterBlack(const Position*, Square) { return 0; }
