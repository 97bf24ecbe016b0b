// Side-mirrored masks and shifts shared by the generators.
#pragma once

#include "board/position.h"
#include "movegen/movelist.h"

namespace gen {

// Rank r (0 = own first rank) seen from side S.
template <Side S> constexpr Bitboard RelativeRankMask(int r) {
  return Bitboard{0xFF} << (8 * RelativeRank(S, r));
}

template <int D> constexpr Bitboard ShiftBy(Bitboard b) {
  if constexpr (D > 0) return b << D; else return b >> -D;
}

// Appends (template | move) for every square of targets, lowest first.
inline MoveListEntry* AddFrom(MoveListEntry* list, const uint32_t* keyRow, const uint8_t* board,
                              Square from, Bitboard targets) {
  while (targets) {
    Square to = PopLowest(&targets);
    *list++ = keyRow[board[to]] | MakeEntry(0, from, to);
  }
  return list;
}

}  // namespace gen
