// The evaluation driver, the attack pre-pass and the tables it maintains.
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int WidestWindow = 0x7FFF0000;

// Fills StaticEval, PositionalEval, LazyCount, MaterialFlags and the attack, x-ray and
// checker records of pos->Current. alpha/beta are from the view of the side that made move.
void Evaluate(Position* pos, int alpha, int beta, Move move);
void AttackPrepass(Position* pos);
void ClearEvalCache();

// [thread][piece][from][to]: positional gain of quiet moves, maintained by the evaluation.
extern int16_t PositionalGain[4][16][64][64];
void ClearPositionalGain();
