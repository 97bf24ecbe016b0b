// Checking-move and positional-gain-move generators for the reduced picker modes.
#pragma once

#include "board/position.h"

// NextMove passes TargetMask or all enemy pieces as targets, then hands the entries out in list
// order, unsorted, until it reads a zero.
template <Side Us> MoveListEntry* GenerateChecks(Position* pos, MoveListEntry* list, Bitboard targets);
// NextMove passes GainThreshold and calls this after the checking moves are used up, over the same
// buffer.
template <Side Us> MoveListEntry* GenerateGainMoves(Position* pos, MoveListEntry* list, int threshold);

inline MoveListEntry* GenerateChecksWhite(Position* p, MoveListEntry* l, Bitboard t) { return GenerateChecks<White>(p, l, t); }
inline MoveListEntry* GenerateChecksBlack(Position* p, MoveListEntry* l, Bitboard t) { return GenerateChecks<Black>(p, l, t); }
inline MoveListEntry* GenerateGainMovesWhite(Position* p, MoveListEntry* l, int t) { return GenerateGainMoves<White>(p, l, t); }
inline MoveListEntry* GenerateGainMovesBlack(Position* p, MoveListEntry* l, int t) { return GenerateGainMoves<Black>(p, l, t); }
