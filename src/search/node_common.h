// Small pieces shared by the cut, all, exclusion and PV node searches.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "board/tables.h"
#include "engine/engine.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "movegen/picker.h"
#include "search/nodes.h"
#include "search/tt.h"
#include "smp/smp.h"

namespace nodes {

// Deepest remaining depth handed to a child. Extensions can push a line past the root's 250; the
// cap keeps every stored depth inside the table's depth byte (256 would read back as "no bound").
constexpr int MaxNodeDepth = 250;
// Best score of a PV node before any move was searched: below every real score.
constexpr int NoScore = -32750;

inline int ClampDepth(int depth) { return depth > MaxNodeDepth ? MaxNodeDepth : depth; }

inline bool Stopped(const Position* pos) { return pos->StopFlag.load(std::memory_order_relaxed) != 0; }

inline int FloorLog2(int x) { return int(std::bit_width(unsigned(x))) - 1; }

// The side to move has a knight, bishop, rook or queen.
template <Side Us> inline bool HasPieces(const PlyState* ply) {
  return (ply->MaterialFlags & (Us == White ? WhiteHasPieces : BlackHasPieces)) != 0;
}

// The side to move's own previous move (0 at the first search ply or after a null move).
inline Move PreviousOwnMove(const Position* pos) {
  return pos->Current > pos->PlyStack ? (pos->Current - 1)->MoveMade : Move(0);
}

// The move takes the piece straight back to where it stood before the previous own move.
inline bool IsReversal(const Position* pos, Move previous, Move move) {
  return MoveFrom(move) == MoveTo(previous) && MoveTo(move) == MoveFrom(previous) &&
         pos->Board[MoveTo(move)] == Empty;
}

// After the move to `to` is made: the relative rank of an own pawn standing there with no enemy
// pawn ahead of it on its own or the adjacent files; -1 when there is no such pawn.
template <Side Us> inline int PassedPawnRank(const Position* pos, Square to) {
  if (pos->Board[to] != PieceOf(Us, Pawn)) return -1;
  if (PassedSpan<Us>()[to] & Pieces<Opponent(Us)>(pos, Pawn)) return -1;
  return RelativeRank(Us, RankOf(to));
}

// Neither a capture nor en passant nor a promotion.
inline bool IsQuiet(bool captured, Move move) { return !captured && (move & 0x6000) == 0; }

// A quiet move refuted the node: history bonus and a new killer.
inline void RewardQuietCutoff(Position* pos, Move move, int depth) {
  HistoryRewardMove(pos, move, depth);
  PlyState* ply = pos->Current;
  if (ply->Killer1 != move) {
    ply->Killer2 = ply->Killer1;
    ply->Killer1 = move;
  }
}

// Order keys of the quiet evasions (entries not above 0x80000000): the killers first, the rest
// by history. The capture keys stay as the generator made them.
inline void KeyQuietEvasions(const Position* pos, MoveListEntry* begin, MoveListEntry* end) {
  const PlyState* ply = pos->Current;
  const uint16_t* history = &History[pos->ThreadIndex][0][0];
  for (MoveListEntry* p = begin; p < end; ++p) {
    const MoveListEntry e = *p;
    if (e > 0x80000000u) continue;
    const Move m = MoveOf(e);
    if (m == ply->Killer1)
      *p = e | 0x7FFF8000u;
    else if (m == ply->Killer2)
      *p = e | 0x7FFF0000u;
    else
      *p = e | (uint32_t(history[pos->Board[MoveFrom(m)] * 64 + MoveTo(m)]) << 15);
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
