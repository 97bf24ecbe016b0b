// Open-window nodes on the principal variation.
#include "search/node_common.h"

using namespace nodes;

namespace {

// Internal deepening searches at a window widened by the depth, at depth - 8 and depth - 4 (from
// depth 6, the shallower one from 10), when there is no hash move or only a shallow one.
constexpr int DeepeningMinDepth = 6, TwoStepDeepeningMinDepth = 10;
// The singular test: the hash move's own score, searched five plies shallower, against the
// others', a half depth below it (once singular) and a whole depth below it (twice).
constexpr int SingularProbeReduction = 10;
// Splits are offered from this depth on, once the first move has been searched.
constexpr int SplitMinDepth = 14;

}  // namespace

template <Side Us> int PvNode(Position* pos, int alpha, int beta, int depth, bool inCheck) {
  constexpr Side Them = Opponent(Us);

  if (beta < -MateScore) return -MateScore;
  if (alpha > MateScore) return MateScore;
  if (depth <= 1)
    return inCheck ? PvQSearchCheck<Us>(pos, alpha, beta, 1) : PvQSearch<Us>(pos, alpha, beta, 1);
  PlyState* ply = pos->Current;
  if (pos->Height >= MaxSearchHeight) return ply->StaticEval;
  if (Stopped(pos)) return 0;
  int ruled;
  if (EndsByRule<Us>(pos, inCheck, &ruled)) return ruled;

  ResultMove(pos) = 0;
  int value, maxDepth;
  Move hashMove = 0;
  const bool hit = ProbePvNode(ply->Key, depth, NoClockMode, &value, &hashMove, &maxDepth);
  ResultMove(pos) = hashMove;
  if (hit) return value;

  // Internal iterative deepening with a widened window, for a move to search first.
  const int low = alpha - depth;
  const int high = beta + depth;
  auto takeResultMove = [&] {
    if (ResultMove(pos) != 0) hashMove = ResultMove(pos);
  };
  if (!hashMove) {
    if (depth >= DeepeningMinDepth) {
      bool deeper = true;
      if (depth >= TwoStepDeepeningMinDepth) {
        const int v = PvNode<Us>(pos, low, high, depth - 8, inCheck);
        if (Stopped(pos)) return 0;
        deeper = v > low;
        if (deeper) takeResultMove();
      }
      if (deeper) {
        const int v = PvNode<Us>(pos, low, high, depth - 4, inCheck);
        if (Stopped(pos)) return 0;
        if (v > low) takeResultMove();
      }
    }
  } else if (depth >= TwoStepDeepeningMinDepth && maxDepth + 8 < depth) {
    int v = PvNode<Us>(pos, low, high, depth - 8, inCheck);
    if (Stopped(pos)) return 0;
    if (v > low) {
      takeResultMove();
      v = PvNode<Us>(pos, low, high, depth - 4, inCheck);
      if (Stopped(pos)) return 0;
      if (v > low) takeResultMove();
    }
  }

  // In check the picker only walks the ordered evasion list; few evasions extend the hash move.
  MovePicker picker;
  StartPicker(&picker, PickerFull, hashMove, AllPieces<Them>(pos));
  int s = 0;
  if (inCheck) {
    MoveListEntry* end = GenerateEvasions<Us>(pos, picker.Moves, ~Bitboard{0});
    for (MoveListEntry* p = picker.Moves; p < end; ++p)
      if (hashMove && MoveOf(*p) == hashMove) *p |= HashMoveMark;
    KeyQuietEvasions(pos, picker.Moves, end);
    SortDescending(picker.Moves, end);
    const long count = end - picker.Moves;
    s = count <= 1 ? 2 : count == 2 ? 1 : 0;
    picker.PickerStage = StageChecks;  // hands the list out in order
  }

  // Singular test: the hash move's own PV score against the best of the others.
  if (depth >= SingularMinDepth && hashMove && s < 2 && MoveIsPlausible<Us>(pos, hashMove)) {
    if (MakeAndEvaluate<Us>(pos, hashMove, -WidestWindow, WidestWindow)) {
      const bool childInCheck = Checkers<Us>(pos->Current) != 0;
      const int w = -PvNode<Them>(pos, -beta, -alpha, depth - SingularProbeReduction, childInCheck);
      UndoMove<Us>(pos, hashMove);
      if (Stopped(pos)) return 0;
      const int h = depth / 2;
      const int reduced = SingularTestDepth(depth);
      auto exclude = [&](int bound) {
        return inCheck ? ExclusionSearchCheck<Us>(pos, bound, reduced, hashMove)
                       : ExclusionSearch<Us>(pos, bound, reduced, hashMove);
      };
      int v = exclude(w - h);
      if (Stopped(pos)) return 0;
      if (v < w - h) {
        s = 1;
        v = exclude(w - depth);
        if (Stopped(pos)) return 0;
        if (v < w - depth) s = 2;
      }
    }
  }

  const Move previous = PreviousOwnMove(pos);
  const bool reversals = ply->Rule50 >= 2 && previous != 0;
  const int eval = ply->StaticEval;
  int best = NoScore;
  Move bestMove = 0;
  bool bestQuiet = false;
  bool offered = false;

  for (;;) {
    if (!offered && !inCheck && depth >= SplitMinDepth && best != NoScore && SplitPossible()) {
      offered = true;
      int result;
      const bool split = SplitNode(pos, &picker, depth, beta, alpha, SplitPv, &result);
      if (Stopped(pos)) return 0;
      if (split) {
        if (result > alpha || bestMove == 0) return result;
        best = result;
        break;
      }
    }

    const MoveListEntry entry = NextMove<Us>(pos, &picker);
    if (entry == 0) break;
    const Move m = MoveOf(entry);

    if (reversals && alpha > 0 && IsReversal(pos, previous, m)) {
      best = std::max(best, 0);
      continue;
    }
    if (!MakeAndEvaluate<Us>(pos, m, -WidestWindow, WidestWindow)) continue;
    PlyState* child = pos->Current;
    const bool captured = child->Captured != 0;
    const bool givesCheck = Checkers<Us>(child) != 0;

    const int passedRank = PassedPawnRank<Us>(pos, MoveTo(m));
    int e = 0;
    if (passedRank >= AdvancedPassedRank)
      e = 2;
    else if (captured || givesCheck || (inCheck && PlentyOfMaterial(child)) || passedRank >= MiddlePassedRank)
      e = 1;
    const bool isHash = m == hashMove;
    if (isHash)
      e = std::max(e, s);
    else
      s = 0;
    const int d = ClampDepth(depth - 2 + e);

    int v;
    if (isHash || d <= 1) {
      v = -PvNode<Them>(pos, -beta, -alpha, d, givesCheck);
    } else {
      // Zero-window test of a later move: does it beat alpha?
      v = -ZeroWindowSearch<Them, true>(pos, -alpha, d, givesCheck);
      if (v > alpha && !Stopped(pos)) v = -PvNode<Them>(pos, -beta, -alpha, d, givesCheck);
    }
    UndoMove<Us>(pos, m);
    if (Stopped(pos)) return 0;

    const bool quiet = IsQuietMove(captured, m);
    if (v <= alpha) PenaliseFailedQuiet(pos, m, quiet, eval, alpha, depth);
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = m;
        bestQuiet = quiet;
        alpha = v;
        StoreLower(ply->Key, m, depth, v);
        if (v >= beta) {
          if (quiet) RewardQuietCutoff(pos, m, depth);
          return v;
        }
      }
    }
  }

  ResultMove(pos) = bestMove;
  if (best == NoScore) return inCheck ? pos->Height - MateScore : 0;
  if (bestMove) {
    if (bestQuiet) RewardQuietCutoff(pos, bestMove, depth);
    StoreExact(pos, bestMove, depth, best);
    return best;
  }
  StoreUpper(ply->Key, depth, best);
  return best;
}

template int PvNode<White>(Position*, int, int, int, bool);
template int PvNode<Black>(Position*, int, int, int, bool);
