// Root search: the legal root moves in order, the instant replay of a clearly best stored move,
// and iterative deepening with aspiration windows.
#include "search/root.h"

#include <algorithm>

#include "board/makemove.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "movegen/picker.h"
#include "search/limits.h"
#include "search/search.h"
#include "search/tt.h"

MoveListEntry RootMoveList[FullMoveListSize];
Move RootBestMove = 0;
int RootBestScore = 0;
int RootBestDepth = 0;
int PreviousDepth = NoPreviousDepth;
int PreviousScore = -MateScore;
bool InstantMoveAllowed = false;
bool ScoreDropped = false;
bool RootChanged = false;
bool EasyMove = false;
bool RootListComplete = false;
Move MultiPvMove[MaxMultiPv];
int MultiPvScore[MaxMultiPv];
int MultiPvDepth[MaxMultiPv];
int MultiPvLines = 0;

namespace {

// Root sort keys (the upper 16 bits of a root entry): the hash move first, then captures by
// victim and mover, then the rest; after an iteration each move's score, biased to 16 bits.
constexpr uint32_t RootHashKey = 0xFFFF;
constexpr uint32_t RootCaptureBase = 0xFF00;
constexpr int ScoreKeyBias = 0x8000;
// After the first iteration a move this far ahead of the second (in centipawns) is an easy move.
constexpr int EasyMoveGap = 200;
// A best score this far below the previous iteration's counts as a drop (more time is taken).
constexpr int ScoreDropMargin = 25;
// Aspiration windows from this depth (half plies) on, starting this wide each side and widened
// by half again after each failure.
constexpr int AspirationMinDepth = 14, AspirationWindow = 8;
// The previous search's move is replayed at once when its exact entry is at most three plies
// short of that search's depth (itself at least nine plies) and no other move comes within 50.
constexpr int InstantMoveMinDepth = 18, InstantMoveDepthSlack = 6, InstantMoveMargin = 50;
// In analysis, from depth 16 on a later root move is first probed by PV searches at depth - 12,
// - 8, - 4 and the full depth; from depth 24 the move being searched is reported.
constexpr int AnalysisProbeMinDepth = 16, AnalysisProbeStart = 12, AnalysisProbeStep = 4;
constexpr int CurrentMoveMinDepth = 24;

inline MoveListEntry ScoredRootEntry(int score, Move move) {
  return (uint32_t(score + ScoreKeyBias) & 0xffff) << 16 | move;
}

int64_t Elapsed() { return TickMicroseconds() - SearchStartTime; }

// Stable insertion sort on the sort keys (upper 16 bits), largest first, of the list from first on.
void SortRootMoves(int first = 0) {
  if (RootMoveList[first] == 0) return;
  for (int i = first + 1; RootMoveList[i]; ++i) {
    const MoveListEntry entry = RootMoveList[i];
    int j = i;
    for (; j > first && SortKeyOf(RootMoveList[j - 1]) < SortKeyOf(entry); --j) RootMoveList[j] = RootMoveList[j - 1];
    RootMoveList[j] = entry;
  }
}

// The first sort key of a root move: the hash move, then captures by victim and mover.
template <Side Us> uint32_t RootSortKey(const Position* pos, Move move, Move hashMove) {
  const int mover = pos->Board[MoveFrom(move)];
  const int victim = MoveKindOf(move) == KindEnPassant ? PieceOf(Opponent(Us), Pawn) : pos->Board[MoveTo(move)];
  if (move == hashMove) return RootHashKey;
  if (victim != 0) return uint32_t(16 * MvvLvaValue[victim] - MvvLvaValue[mover] + RootCaptureBase);
  return 0;
}

// The root's moves as it generates them: evasions in check, else captures then the quiet moves
// in history order.
template <Side Us> MoveListEntry* GenerateRootMoves(Position* pos, MoveListEntry* list, bool inCheck) {
  if (inCheck) return GenerateEvasions<Us>(pos, list, ~Bitboard{0});
  MoveListEntry* quiet = GenerateCaptures<Us>(pos, list, AllPieces<Opponent(Us)>(pos));
  MoveListEntry* end = GenerateQuiet<Us>(pos, quiet);
  SortQuietList(quiet, end, 0, 0, 0);
  return end;
}

// Every pseudo-legal root move with its first sort key, in the order the root searches them.
template <Side Us> MoveListEntry* OrderedRootMoves(Position* pos, MoveListEntry* list, Move hashMove) {
  MoveListEntry* end = GenerateRootMoves<Us>(pos, list, KingAttacked<Us>(pos));
  for (MoveListEntry* e = list; e < end; ++e) *e = RootSortKey<Us>(pos, MoveOf(*e), hashMove) << 16 | MoveOf(*e);
  std::stable_sort(list, end, [](MoveListEntry a, MoveListEntry b) { return SortKeyOf(a) > SortKeyOf(b); });
  return end;
}

// The move just made captured, gave check, or pushed a passed pawn to the fourth rank or beyond.
template <Side Us> bool RootExtension(Position* pos, Move move) {
  constexpr Side Them = Opponent(Us);
  if (pos->Current->Captured != 0 || MoveKindOf(move) == KindEnPassant) return true;
  if (InCheck<Them>(pos)) return true;
  const Square to = MoveTo(move);
  return pos->Board[to] == PieceOf(Us, Pawn) && RelativeRank(Us, RankOf(to)) >= 3 &&
         (PassedSpan<Us>()[to] & Pieces<Them>(pos, Pawn)) == 0;
}

}  // namespace

template <Side Us> int RootMoves(Position* pos, int alpha, int beta, int depth, int first) {
  constexpr Side Them = Opponent(Us);
  // A later MultiPV line searches the moves from `first` on for the best of them; it leaves the
  // best move, the time-control flags and the reports to the first line.
  const bool firstLine = first == 0;
  const bool reports = firstLine && MultiPv == 1;
  if (beta > MateScore) beta = MateScore;
  if (alpha < -MateScore) alpha = -MateScore;
  if (firstLine) ReportDepth(depth / 2);
  for (MoveListEntry* e = RootMoveList + first; *e; ++e) *e &= MoveMask;
  int best = NoScore;
  const int alpha0 = alpha;

  for (int i = first; RootMoveList[i]; ++i) {
    const Move move = Move(RootMoveList[i]);
    MakeMove<Us>(pos, move);
    Evaluate(pos, -WidestWindow, WidestWindow, 0);
    const bool childInCheck = InCheck<Them>(pos);
    const int d = depth - 2 + (RootExtension<Us>(pos, move) ? 1 : 0);
    if (NoClockMode && depth >= CurrentMoveMinDepth) ReportCurrentMove(move, i + 1);

    int v;
    if (best == NoScore || depth <= 2) {
      v = -PvNode<Them>(pos, -beta, -alpha, d, childInCheck);
    } else {
      // In analysis, deep enough: PV probes at rising depths first. If all of them beat alpha,
      // the move goes straight to the open window.
      bool refuted = true;
      if (NoClockMode && d >= AnalysisProbeMinDepth) {
        refuted = false;
        for (int probe = d - AnalysisProbeStart; probe <= d; probe += AnalysisProbeStep) {
          if (-PvNode<Them>(pos, -alpha - 1, -alpha, probe, childInCheck) <= alpha) {
            refuted = true;
            break;
          }
        }
      }
      const bool fullWindow = !refuted;
      v = refuted ? -ZeroWindowSearch<Them, true>(pos, -alpha, d, childInCheck) : alpha + 1;
      if (v > alpha) {
        if (firstLine) {
          RootChanged = true;
          EasyMove = false;
        }
        if (!fullWindow) v = -PvNode<Them>(pos, -alpha - 1, -alpha, d, childInCheck);
        if (v > alpha) v = -PvNode<Them>(pos, -beta, -alpha, d, childInCheck);
      }
      if (v <= alpha) v = alpha;
    }

    UndoMove<Us>(pos, move);
    if (pos->StopFlag.load(std::memory_order_relaxed)) return 0;

    RootMoveList[i] = ScoredRootEntry(v > alpha ? v : alpha0, move);
    if (v > best) {
      best = v;
      if (v > alpha && firstLine) {
        RootBestMove = move;
        RootBestScore = v;
        RootBestDepth = depth;
        if (v < beta && reports) ReportPv(pos, Elapsed(), alpha0, v, beta);
        if (v < PreviousScore - ScoreDropMargin) {
          ScoreDropped = true;
          EasyMove = false;
        } else {
          ScoreDropped = false;
        }
      }
    }
    if (v > alpha) {
      alpha = v;
    } else if (i == 0) {  // the first line's first move
      ScoreDropped = true;
      EasyMove = false;
    }
    if (v >= beta) break;
  }

  SortRootMoves(first);
  if (!firstLine) return best;
  RootBestDepth = depth;
  if (reports) ReportPv(pos, Elapsed(), alpha0, best, beta);
  return best;
}

namespace {

// MultiPV: after the first line, each later line searches the moves not yet placed, to an exact
// score; every line is then reported, the best first.
template <Side Us> void SearchLaterLines(Position* pos, int depth) {
  for (int line = 1; line < MultiPv && RootMoveList[line]; ++line) {
    const int v = RootMoves<Us>(pos, -MateScore, MateScore, depth, line);
    MultiPvMove[line] = MoveOf(RootMoveList[line]);
    MultiPvScore[line] = v;
    MultiPvDepth[line] = depth;
    if (MultiPvLines < line + 1) MultiPvLines = line + 1;
  }
  ReportMultiPv(pos, Elapsed());
}

}  // namespace

template <Side Us> void RootSearch(Position* pos) {
  RootListComplete = false;
  MultiPvLines = 0;
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  const bool inCheck = KingAttacked<Us>(pos);
  MoveListEntry* end = GenerateRootMoves<Us>(pos, RootMoveList, inCheck);

  const RootProbe probe = ProbeRoot(pos->Current->Key);
  const Move hashMove = probe.HashMove;

  // The previous search's move, stored as exact and deep enough, is played at once unless some
  // other move comes close to it.
  const Move stored = probe.ExactMove;
  const int storedValue = probe.ExactValue;
  // Not when only some moves are to be searched, nor when several lines are asked for.
  const bool wholeRoot = RootMoveFilterCount == 0 && MultiPv == 1;
  if (probe.ExactFound && probe.ExactDepth >= PreviousDepth - InstantMoveDepthSlack && stored == hashMove &&
      stored != 0 && wholeRoot && InstantMoveAllowed && PreviousDepth >= InstantMoveMinDepth && MoveIsPlausible<Us>(pos, stored) &&
      storedValue >= -MateBound + 1 && storedValue <= MateBound - 1 && !NoClockMode) {
    RootBestScore = storedValue;
    RootBestMove = stored;
    RootBestDepth = probe.ExactDepth;
    InstantMoveAllowed = false;
    const int bound = storedValue - InstantMoveMargin;
    const int reduced = PreviousDepth - InstantMoveDepthSlack;
    const int v = inCheck ? ExclusionSearchCheck<Us>(pos, bound, reduced, stored)
                          : ExclusionSearch<Us>(pos, bound, reduced, stored);
    if (v < bound) return;
  }
  InstantMoveAllowed = true;

  // Keep the legal moves, with their first sort keys.
  MoveListEntry* kept = RootMoveList;
  for (MoveListEntry* e = RootMoveList; e < end; ++e) {
    const Move move = MoveOf(*e);
    if (!RootMoveAllowed(move)) continue;
    const uint32_t key = RootSortKey<Us>(pos, move, hashMove);
    MakeMove<Us>(pos, move);
    Evaluate(pos, -WidestWindow, WidestWindow, 0);
    const bool legal = !KingAttacked<Us>(pos);
    UndoMove<Us>(pos, move);
    if (!legal) continue;
    *kept++ = key << 16 | move;
  }
  *kept = 0;
  SortRootMoves();
  RootListComplete = true;

  if (RootMoveList[0] == 0) {
    RootBestMove = 0;
    RootBestDepth = 0;
    RootBestScore = inCheck ? -MateScore : 0;
    return;
  }

  for (int depth = 2; depth <= MaxRootDepth; depth += 2) {
    ScoreDropped = false;
    RootChanged = false;
    if (depth < AspirationMinDepth || RootBestScore > MateBound || RootBestScore < -MateBound) {
      RootMoves<Us>(pos, -MateScore, MateScore, depth);
    } else {
      int delta = AspirationWindow;
      int lo = RootBestScore - AspirationWindow;
      if (lo < -MateBound) lo = -MateScore;
      int hi = RootBestScore + AspirationWindow;
      if (hi > MateBound) hi = MateScore;
      for (;;) {
        const int v = RootMoves<Us>(pos, lo, hi, depth);
        if (v <= lo) {
          lo -= delta;
          RootBestScore = lo;
          delta += delta / 2;
        } else if (v >= hi) {
          hi += delta;
          RootBestScore = hi;
          delta += delta / 2;
        } else {
          break;
        }
      }
    }
    if (depth == 2 && (RootMoveList[1] == 0 || RootMoveList[0] - RootMoveList[1] >= uint32_t(EasyMoveGap) << 16)) EasyMove = true;
    if (MultiPv > 1) SearchLaterLines<Us>(pos, depth);
    PreviousScore = RootBestScore;
    TimeCheck(pos, depth / 2);
  }
}

template void RootSearch<White>(Position*);
template void RootSearch<Black>(Position*);
template int RootMoves<White>(Position*, int, int, int, int);
template int RootMoves<Black>(Position*, int, int, int, int);

void ReportMultiPv(Position* pos, int64_t elapsed) {
  // The first line is the root's best move as it stands; a later line that an unfinished
  // iteration left holding the same move is not repeated.
  ReportPvLine(pos, elapsed, 1, RootBestMove, RootBestDepth, RootBestScore);
  int number = 2;
  for (int line = 1; line < MultiPvLines; ++line)
    if (MultiPvMove[line] != RootBestMove)
      ReportPvLine(pos, elapsed, number++, MultiPvMove[line], MultiPvDepth[line], MultiPvScore[line]);
}

template <Side Us> Move FallbackRootMoveFor(Position* pos) {
  AttackPrepass(pos);
  auto legal = [pos](Move move) {
    if (move == 0 || !RootMoveAllowed(move) || !MoveIsPlausible<Us>(pos, move)) return false;
    MakeMoveUncounted<Us>(pos, move);
    AttackPrepass(pos);
    const bool ok = !KingAttacked<Us>(pos);
    UndoMove<Us>(pos, move);
    return ok;
  };
  const Move hashMove = ProbeRoot(pos->Current->Key).HashMove;
  if (legal(hashMove)) return hashMove;
  // The root's own order: its list once it is complete, else its moves as the root would order them.
  if (RootListComplete) return MoveOf(RootMoveList[0]);
  MoveListEntry list[FullMoveListSize];
  MoveListEntry* end = OrderedRootMoves<Us>(pos, list, hashMove);
  for (MoveListEntry* e = list; e < end; ++e)
    if (legal(MoveOf(*e))) return MoveOf(*e);
  return 0;
}

Move FallbackRootMove(Position* pos) {
  return pos->WhiteToMove ? FallbackRootMoveFor<White>(pos) : FallbackRootMoveFor<Black>(pos);
}
