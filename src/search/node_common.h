// Small pieces shared by the cut, all, exclusion and PV node searches.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "board/tables.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "movegen/picker.h"
#include "search/limits.h"
#include "search/parallel.h"
#include "search/search.h"

namespace nodes {

// Deepest remaining depth handed to a child. Extensions can push a line past the root's 250; the
// cap keeps every stored depth inside the table's depth byte (256 would read back as "no bound").
constexpr int MaxNodeDepth = 250;

inline int ClampDepth(int depth) { return depth > MaxNodeDepth ? MaxNodeDepth : depth; }

// The side to move's own previous move (0 at the first search ply or after a null move).
inline Move PreviousOwnMove(const Position* pos) {
  return pos->Current > pos->PlyStack ? (pos->Current - 1)->MoveMade : Move(0);
}

// Order keys of the quiet evasions (entries not above QuietEntryLimit): the killers first, the rest
// by history. The capture keys stay as the generator made them.
inline void KeyQuietEvasions(const Position* pos, MoveListEntry* begin, MoveListEntry* end) {
  const PlyState* ply = pos->Current;
  const uint16_t* history = &History[pos->ThreadIndex][0][0];
  for (MoveListEntry* p = begin; p < end; ++p) {
    const MoveListEntry e = *p;
    if (e > QuietEntryLimit) continue;
    const Move m = MoveOf(e);
    if (m == ply->Killer1)
      *p = e | Killer1EvasionKey;
    else if (m == ply->Killer2)
      *p = e | Killer2EvasionKey;
    else
      *p = e | (uint32_t(history[pos->Board[MoveFrom(m)] * 64 + MoveTo(m)]) << HistoryKeyShift);
  }
}

// Insertion sort, largest entry first; evasion lists are short.
inline void SortDescending(MoveListEntry* begin, MoveListEntry* end) {
  for (MoveListEntry* p = begin + 1; p < end; ++p) {
    const MoveListEntry e = *p;
    MoveListEntry* q = p;
    for (; q > begin && q[-1] < e; --q) *q = q[-1];
    *q = e;
  }
}

// Some thread waits for work, so a split offer can succeed (read without the lock).
inline bool SplitPossible() { return DuzidozMode && IdleCount.load(std::memory_order_relaxed) > 0; }

}  // namespace nodes
