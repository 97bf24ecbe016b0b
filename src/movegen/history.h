// The per-thread history table of quiet moves.
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr uint16_t HistoryInitial = 0x800;
constexpr int HistoryMaxDepth = 256;  // the formulas keep scores within 0 .. 0xFF00 up to this depth

extern uint16_t History[MaxSearchThreads][16][64];  // [thread][piece on from][to]
void ResetHistory();                   // every counter of every thread to HistoryInitial

// The slot of a move whose piece still stands on its from-square (before make or after undo).
inline uint16_t* HistorySlot(const Position* pos, Move move) {
  return &History[pos->ThreadIndex][pos->Board[MoveFrom(move)]][MoveTo(move)];
}

// A deeper d would push a score past 0xFF00 (or below 0) and wrap the 16-bit counter.
inline int HistoryDepth(int d) { return d < 0 ? 0 : d > HistoryMaxDepth ? HistoryMaxDepth : d; }

// Reward of a quiet move that produced a cutoff at remaining depth d.
inline void HistoryRewardSlot(uint16_t* h, int d) {
  int v = *h;
  *h = uint16_t(v + (((0xFF00 - v) * HistoryDepth(d)) >> 8));
}
// Penalty of a quiet move that failed at remaining depth d.
inline void HistoryPenaltySlot(uint16_t* h, int d) {
  int v = *h;
  *h = uint16_t(v - ((v * HistoryDepth(d)) >> 8));
}
inline void HistoryRewardMove(const Position* pos, Move move, int d) { HistoryRewardSlot(HistorySlot(pos, move), d); }
inline void HistoryPenaltyMove(const Position* pos, Move move, int d) { HistoryPenaltySlot(HistorySlot(pos, move), d); }
