// Search subsystem: transposition and PV tables, node searches, root search, driver, and the
// small rules that every node search shares.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>

#include "board/tables.h"
#include "movegen/history.h"
#include "search/nodes.h"
#include "search/tt.h"

// Best score of a node before any move was searched: below every real score.
constexpr int NoScore = -32750;

// Relative ranks of a passed pawn that earn an extension: the sixth and beyond, the fourth and fifth.
constexpr int AdvancedPassedRank = 5;
constexpr int MiddlePassedRank = 3;

// Another participant's cutoff or the end of the search stops this position's search.
inline bool Stopped(const Position* pos) { return pos->StopFlag.load(std::memory_order_relaxed) != 0; }

inline int FloorLog2(int x) { return int(std::bit_width(unsigned(x))) - 1; }

// A quiet move refuted the node: history bonus and a new killer.
inline void RewardQuietCutoff(Position* pos, Move move, int depth) {
  HistoryRewardMove(pos, move, depth);
  PlyState* ply = pos->Current;
  if (ply->Killer1 != move) {
    ply->Killer2 = ply->Killer1;
    ply->Killer1 = move;
  }
}

// A quiet move failed to reach the bound: its history is lowered, unless the node's static value
// lies this far below the bound (there the node was lost whatever the move).
constexpr int HistoryPenaltyMargin = 50;
inline void PenaliseFailedQuiet(const Position* pos, Move move, bool quiet, int eval, int bound, int depth) {
  if (quiet && eval > bound - HistoryPenaltyMargin) HistoryPenaltyMove(pos, move, depth);
}

// The singular test of a hash move, from this depth (half plies) on.
constexpr int SingularMinDepth = 16;
// Depth of the exclusion searches that test whether the hash move stands alone: half the depth
// less, by at most six plies.
inline int SingularTestDepth(int depth) { return depth - std::min(depth / 2, 12); }

// Late-move reductions of quiet moves, serial and at split points: the n-th move searched (the
// serial loops count from their own n, the split loops from the shared picker's list index) is
// reduced by FloorLog2(n + offset), plus a fixed base in the cut nodes of both.
constexpr int CutLmrOffset = 4, CutLmrBase = 6;        // serial cut node: depth - 6 - log
constexpr int AllLmrOffset = 1;                        // serial all node: depth - 2 + e - log, from the third move
constexpr int SplitCutLmrOffset = 5, SplitCutLmrBase = 4;  // split cut loop: depth - (log + 4), at least 8
constexpr int SplitAllLmrOffset = 2, SplitAllLmrBase = 2;  // split all loop: depth - (log + 2), at least 8
constexpr int SplitLmrFloor = 8;

// The side has a knight, bishop, rook or queen.
template <Side Us> inline bool HasPieces(const PlyState* ply) {
  return (ply->MaterialFlags & (Us == White ? WhiteHasPieces : BlackHasPieces)) != 0;
}

// The move takes the piece straight back to where its previous move started, onto an empty square.
inline bool IsReversal(const Position* pos, Move previous, Move move) {
  return previous != 0 && MoveFrom(move) == MoveTo(previous) && MoveTo(move) == MoveFrom(previous) &&
         pos->Board[MoveTo(move)] == Empty;
}

// After the move to `to` is made: the relative rank of an own pawn standing there with no enemy
// pawn ahead of it on its own or the adjacent files; -1 when there is no such pawn.
template <Side Us> inline int PassedPawnRank(const Position* pos, Square to) {
  if (pos->Board[to] != PieceOf(Us, Pawn)) return -1;
  if (PassedSpan<Us>()[to] & Pieces<Opponent(Us)>(pos, Pawn)) return -1;
  return RelativeRank(Us, RankOf(to));
}

// The zero-window search of a node of Us at depth against beta: quiescence, the low-depth search,
// or a cut node (Cut) or an all node, each in its in-check form when Us is in check.
template <Side Us, bool Cut> inline int ZeroWindowSearch(Position* pos, int beta, int depth, bool inCheck) {
  if (depth <= 1) return inCheck ? QSearchCheck<Us>(pos, beta, 0) : QSearch<Us>(pos, beta, 0);
  if (depth <= 7) return inCheck ? LowDepthCheck<Us>(pos, beta, depth) : LowDepth<Us>(pos, beta, depth);
  if constexpr (Cut) return inCheck ? CutNodeCheck<Us>(pos, beta, depth) : CutNode<Us>(pos, beta, depth);
  else return inCheck ? AllNodeCheck<Us>(pos, beta, depth) : AllNode<Us>(pos, beta, depth);
}
