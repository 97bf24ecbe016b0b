// Small helpers shared by the quiescence and low-depth searches.
#pragma once

#include <atomic>

#include "movegen/movegen.h"
#include "search/search.h"

namespace qsearch_detail {

// Zero-window nodes evaluate their children within this margin around their bound.
constexpr int EvalMargin = 150;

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

}  // namespace qsearch_detail
