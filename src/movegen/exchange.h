// Static exchange test: is a move's destination safe enough to move there?
#pragma once

#include "board/position.h"

template <Side Us> bool ExchangeIsSafe(Position* pos, Move move);

inline bool ExchangeIsSafeWhite(Position* pos, Move move) { return ExchangeIsSafe<White>(pos, move); }
inline bool ExchangeIsSafeBlack(Position* pos, Move move) { return ExchangeIsSafe<Black>(pos, move); }
