// Small helpers shared by the quiescence and low-depth searches.
#pragma once

#include <atomic>

#include "movegen/movegen.h"
#include "search/nodes.h"
#include "search/tt.h"

namespace qsearch_detail {

// Entry bits 20-21: 2 the victim outweighs the mover, 1 an even trade.
constexpr MoveListEntry CaptureClassBits = 0x00300000u;
// Move bits 13-14: en passant or a promotion.
constexpr uint32_t SpecialKindBits = 0x6000u;
// Zero-window nodes evaluate their children within this margin around their bound.
constexpr int EvalMargin = 150;

inline bool Stopped(const Position* pos) {
  return pos->StopFlag.load(std::memory_order_relaxed) != 0;
}

// The side has a knight, bishop, rook or queen.
template <Side S> inline bool SideHasPieces(const PlyState* ply) {
  return ply->MaterialFlags & (S == White ? WhiteHasPieces : BlackHasPieces);
}

// Moves the greatest entry of [at, end) to *at and returns it.
inline MoveListEntry SelectBest(MoveListEntry* at, MoveListEntry* end) {
  MoveListEntry held = *at;
  for (MoveListEntry* p = at + 1; p < end; ++p) {
    if (*p > held) {
      const MoveListEntry t = *p;
      *p = held;
      held = t;
    }
  }
  *at = held;
  return held;
}

// Lifts the table's move to the top of a list so that selection takes it first.
inline void MarkHashMove(MoveListEntry* list, MoveListEntry* end, Move hashMove, uint32_t mark) {
  if (hashMove == 0) return;
  for (MoveListEntry* p = list; p < end; ++p) {
    if (MoveOf(*p) == hashMove) {
      *p |= mark;
      return;
    }
  }
}

// The side's own previous move when a move undoing it could be a mere reversal, else 0.
inline Move ReversibleMove(const Position* pos, int beta) {
  const PlyState* ply = pos->Current;
  if (beta <= 0 || ply->Rule50 < 2 || ply == pos->PlyStack) return 0;
  return (ply - 1)->MoveMade;
}

// The move takes the piece straight back to where its previous move started, onto an empty square.
inline bool IsReversal(const Position* pos, Move previous, Move move) {
  return previous != 0 && MoveFrom(move) == MoveTo(previous) && MoveTo(move) == MoveFrom(previous) &&
         pos->Board[MoveTo(move)] == Empty;
}

}  // namespace qsearch_detail
