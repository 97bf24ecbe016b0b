// The evaluation driver and the attack pre-pass.
#include "eval/evaluate.h"

#include <cstring>

int16_t PositionalGain[4][16][64][64];

void Evaluate(Position*, int, int, Move) {}
void AttackPrepass(Position*) {}
void ClearEvalCache() {}
void ClearPositionalGain() { std::memset(PositionalGain, 0, sizeof(PositionalGain)); }
