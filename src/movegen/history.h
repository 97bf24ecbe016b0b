// The per-thread history table of quiet moves.
#pragma once

#include <cstdint>

#include "board/position.h"

extern uint16_t History[4][16][64];  // [thread][piece on from][to]
void ResetHistory();                   // every counter to 0x800

inline uint16_t* HistorySlot(const Position* pos, Move move) {
  return &History[pos->ThreadIndex][pos->Board[MoveFrom(move)]][MoveTo(move)];
}
// Reward of a quiet move that produced a cutoff at remaining depth d.
inline void HistoryRewardSlot(uint16_t* h, int d) {
  int v = *h;
  *h = uint16_t(v + (((0xFF00 - v) * d) >> 8));
}
// Penalty of a quiet move that failed at remaining depth d.
inline void HistoryPenaltySlot(uint16_t* h, int d) {
  int v = *h;
  *h = uint16_t(v - ((v * d) >> 8));
}
