// Root search: the root move list, the instant move and iterative deepening.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "movegen/generators.h"
#include "board/setup.h"
#include "search/limits.h"

// Legal root moves, (sort key << 16) | move, ended by 0.
extern MoveListEntry RootMoveList[FullMoveListSize];
extern Move RootBestMove;     // 0 = none
extern int RootBestScore;
extern int RootBestDepth;     // half plies
// RootBestDepth of the previous search; NoPreviousDepth after a new game, which no entry reaches.
constexpr int NoPreviousDepth = 1000;
extern int PreviousDepth;
extern int PreviousScore;
extern bool InstantMoveAllowed;
extern bool ScoreDropped;
extern bool RootChanged;
extern bool EasyMove;

constexpr int MaxRootDepth = 250;  // half plies

// Capture value by piece code, both colours.
inline constexpr int MvvLvaValue[16] = {0, 1, 3, 0, 3, 3, 5, 9, 0, 1, 3, 0, 3, 3, 5, 9};

// The root list is complete and in its searching order (the moves a fallback may take).
extern bool RootListComplete;

// MultiPV: the lines after the first, found by the latest iterations (the first line is
// RootBestMove and its score). MultiPvLines lines hold a move.
extern Move MultiPvMove[MaxMultiPv];
extern int MultiPvScore[MaxMultiPv];
extern int MultiPvDepth[MaxMultiPv];
extern int MultiPvLines;

template <Side Us> void RootSearch(Position* pos);
// One iteration over the root moves from `first` on (a later MultiPV line when first > 0).
template <Side Us> int RootMoves(Position* pos, int alpha, int beta, int depth, int first = 0);
// "mate N": the best move found mates in N moves or fewer.
inline bool MateFound() {
  return MateLimit != 0 && RootBestMove != 0 && RootBestScore >= MateScore - (2 * MateLimit - 1);
}
// The MultiPV report: every line found so far, the best first.
void ReportMultiPv(Position* pos, int64_t elapsed);
// A legal move for a search stopped before any root move was searched: the hash move if it is
// legal, otherwise the first of the root's own order (0 when the side to move has none).
Move FallbackRootMove(Position* pos);

inline void RootSearchWhite(Position* pos) { RootSearch<White>(pos); }
inline void RootSearchBlack(Position* pos) { RootSearch<Black>(pos); }
inline int RootMovesWhite(Position* pos, int a, int b, int d) { return RootMoves<White>(pos, a, b, d); }
inline int RootMovesBlack(Position* pos, int a, int b, int d) { return RootMoves<Black>(pos, a, b, d); }
