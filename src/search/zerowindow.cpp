// Zero-window nodes of four plies and more: cut nodes, all nodes and the exclusion search.
#include "search/node_common.h"

using namespace nodes;

namespace {

// Null move: reduced by four plies, and by up to three more plies the further the static value
// stands above beta (a half ply for every 32).
constexpr int NullReduction = 8, NullExcessCap = 96, NullExcessPerHalfPly = 32;
// Far below beta near the horizon only captures and checks can help: below by 48 a half ply
// less 240 (cut) or 192 (all); 96 less and even pawn captures cannot.
constexpr int CapturesOnlyPerDepth = 48, CutCapturesOnlyBase = 240, AllCapturesOnlyBase = 192;
constexpr int NoPawnCaptureBase = 96;
// Move-count futility of late quiet moves: the recorded gain, a depth allowance of factor << (depth
// - 6) and the static value must reach beta plus the margin (plus 2 for each move so far).
constexpr int CutGainFactor = 1, AllGainFactor = 5, ExclusionGainFactor = 6;
constexpr int GainFutilityMargin = 35, ExclusionGainFutilityMargin = 30, GainFutilityPerMove = 2;
// All and exclusion nodes prune a quiet move that loses its piece unless the static value with
// a depth allowance of 1 << (depth - 5) comes within 125 of beta.
constexpr int LosingQuietMargin = 125;
// Children are evaluated within this window around the bound.
constexpr int ChildEvalWindow = 300;
// A late quiet child whose own static value, less a depth allowance of 1 << (depth - 5), stays
// 15 (less one for each move so far) above the bound is not searched.
constexpr int ChildFutilityMargin = 15;
// Depths (half plies) from which the rules apply.
constexpr int FutilityMaxDepth = 20;    // the futility and captures-only rules below it
constexpr int CutSplitMinDepth = 16, AllSplitMinDepth = 14;

// A cut node expects to fail high, an all node to fail low; the exclusion search is an all-node
// search with one move left out.
enum NodeKind { KindCut, KindAll, KindExclusion };

// The zero-window child of kind K, Us to move, its depth capped for the table.
template <Side Us, NodeKind K> inline int SearchChild(Position* pos, int beta, int depth, bool inCheck) {
  return ZeroWindowSearch<Us, K == KindCut>(pos, beta, ClampDepth(depth), inCheck);
}

template <NodeKind K>
inline bool Probe(HashKey key, int depth, int beta, bool hasPieces, int* value, Move* hashMove) {
  if constexpr (K == KindCut) return ProbeCutNode(key, depth, beta, hasPieces, value, hashMove);
  else if constexpr (K == KindAll) return ProbeAllNode(key, depth, beta, hasPieces, value, hashMove);
  else return ProbeExclusion(key, depth, beta, hasPieces, value, hashMove);
}

// Fail-high store: all nodes mark their lower bounds, exclusion searches store under their key.
template <NodeKind K> inline void StoreFailHigh(Position* pos, HashKey key, Move move, int depth, int value) {
  if constexpr (K == KindAll)
    StoreAllLower(pos, move, depth, value);
  else
    StoreLower(key, move, depth, value);
}

// Fail-low store: cut nodes mark their upper bounds.
template <NodeKind K> inline void StoreFailLow(Position* pos, HashKey key, int depth, int value) {
  if constexpr (K == KindCut)
    StoreCutUpper(pos, depth, value);
  else
    StoreUpper(key, depth, value);
}

// Singular extension of the hash move of a cut node: how far the hash move stands above every
// other move, in half plies (0 to 4); -1 when the search was stopped meanwhile.
template <Side Us, bool InCheck> int SingularExtension(Position* pos, int beta, int depth, Move hashMove) {
  const int reduced = SingularTestDepth(depth);
  auto exclude = [&](int bound) {
    return InCheck ? ExclusionSearchCheck<Us>(pos, bound, reduced, hashMove)
                   : ExclusionSearch<Us>(pos, bound, reduced, hashMove);
  };
  const int height = pos->Height;
  int v = exclude(beta - depth);
  if (Stopped(pos)) return -1;
  if (v >= beta - depth) return 0;
  int ext = 4 * height <= depth ? 2 : 1;
  v = exclude(beta - 2 * depth);
  if (Stopped(pos)) return -1;
  if (v < beta - 2 * depth) {
    ext += 1;
    if (8 * height <= depth) ext += 1;
  }
  return ext;
}

// What every zero-window node checks before its probe: the bound inside the score range, the
// height limit, a stop, the fifty-move rule and repetitions. True, with the node's value, when
// one of them ends the node; *key is the key the node probes and stores under.
template <Side Us, NodeKind K, bool InCheck>
inline bool EntryEndsNode(Position* pos, int beta, Move excluded, HashKey* key, int* value) {
  if (beta < -ZeroWindowLimit) return *value = -ZeroWindowLimit, true;
  if (beta > ZeroWindowLimit) return *value = ZeroWindowLimit, true;
  const PlyState* ply = pos->Current;
  *key = K == KindExclusion ? ExclusionKey<Us>(pos, excluded) : ply->Key;
  ResultMove(pos) = 0;
  if (pos->Height >= MaxSearchHeight) return *value = ply->StaticEval, true;
  if (Stopped(pos)) return *value = 0, true;
  return EndsByRule<Us>(pos, InCheck, value);
}

// Cut, all and exclusion node, side to move not in check. `beta` is the exclusion search's bound.
template <Side Us, NodeKind K> int ZeroWindow(Position* pos, int beta, int depth, Move excluded) {
  constexpr Side Them = Opponent(Us);
  constexpr bool Cut = K == KindCut;
  constexpr bool Exclusion = K == KindExclusion;
  constexpr NodeKind Child = Cut ? KindAll : KindCut;

  HashKey key;
  int early;
  if (EntryEndsNode<Us, K, false>(pos, beta, excluded, &key, &early)) return early;
  PlyState* ply = pos->Current;

  const bool hasPieces = HasPieces<Us>(ply);
  int value;
  Move hashMove = 0;
  const bool hit = Probe<K>(key, depth, beta, hasPieces, &value, &hashMove);
  ResultMove(pos) = hashMove;
  if (hit) return value;

  const int eval = ply->StaticEval;

  // Null move: passing still reaching beta means the position is good enough.
  if (eval >= beta && hasPieces) {
    MakeNullMove(pos);
    const int r = depth - NullReduction - std::min(eval - beta, NullExcessCap) / NullExcessPerHalfPly;
    const int v = -SearchChild<Them, Child>(pos, 1 - beta, r, false);
    UndoNullMove(pos);
    if (Stopped(pos)) return 0;
    if (v >= beta) {
      // With a hash move the table already knows better than a moveless bound.
      if (!hashMove) StoreFailHigh<K>(pos, key, 0, depth, v);
      return v;
    }
  }

  // Internal iterative deepening: a cut node wants a move to try first.
  if constexpr (Cut) {
    if (!hashMove) {
      const int v = depth < 12 ? LowDepth<Us>(pos, beta, depth - 4) : CutNode<Us>(pos, beta, depth - 4);
      if (Stopped(pos)) return 0;
      if (v >= beta) hashMove = ResultMove(pos);
    }
  }

  int ext = 0;
  if constexpr (Cut) {
    if (depth >= SingularMinDepth && hashMove && MoveIsPlausible<Us>(pos, hashMove)) {
      ext = SingularExtension<Us, false>(pos, beta, depth, hashMove);
      if (ext < 0) return 0;
    }
  }

  // Far below beta near the horizon: only captures and checks can help.
  MovePicker picker;
  StartPicker(&picker, PickerFull, hashMove, AllPieces<Them>(pos));
  int n = 0;
  if (depth < FutilityMaxDepth &&
      beta - eval >= CapturesOnlyPerDepth * depth - (Cut ? CutCapturesOnlyBase : AllCapturesOnlyBase)) {
    picker.PickerStage = PickerCapturesChecks;
    n = 1;
    if (beta - eval >= CapturesOnlyPerDepth * depth - NoPawnCaptureBase) picker.TargetMask &= ~Pieces<Them>(pos, Pawn);
  }
  const int startStage = picker.PickerStage;

  const Move previous = PreviousOwnMove(pos);
  const bool reversals = beta > 0 && ply->Rule50 >= 2 && previous != 0;
  const Bitboard xray = XrayBlockers<Us>(ply);
  const int16_t(*gain)[64][64] = PositionalGain[pos->ThreadIndex];
  constexpr int FutilityFactor = Cut ? CutGainFactor : K == KindAll ? AllGainFactor : ExclusionGainFactor;
  const int marginBase = beta + (Exclusion ? ExclusionGainFutilityMargin : GainFutilityMargin);
  constexpr int LmrOffset = Cut ? CutLmrOffset : AllLmrOffset;
  bool offered = false;

  for (;;) {
    if constexpr (!Exclusion) {
      if (!offered && n >= 1 && depth >= (Cut ? CutSplitMinDepth : AllSplitMinDepth) &&
          InFullModeMainStages(picker.PickerStage) &&
          SplitPossible()) {
        offered = true;
        // Whatever the last own move was, it did not refute the node.
        ResultMove(pos) = 0;
        int result;
        const bool split = SplitNode(pos, &picker, depth, beta, beta, Cut ? SplitCut : SplitAll, &result);
        if (Stopped(pos)) return 0;
        if (split) return result;
      }
    }

    const MoveListEntry entry = NextMove<Us>(pos, &picker);
    if (entry == 0) break;
    const Move m = MoveOf(entry);
    if (Exclusion && m == excluded) continue;
    const Square from = MoveFrom(m);
    const Square to = MoveTo(m);

    // Undoing the previous own move wastes two plies.
    if (reversals && IsReversal(pos, previous, m)) {
      n += 1;
      continue;
    }

    const bool quietStage = picker.PickerStage == StageQuiet;
    if (n > 5 && quietStage && (entry & CheckOrSpecialBits) == 0 && !(xray & Bit(from)) &&
        depth < FutilityMaxDepth &&
        gain[pos->Board[from]][from][to] + (FutilityFactor << (depth - 6)) + eval < marginBase + GainFutilityPerMove * n) {
      n += 1;
      continue;
    }
    if constexpr (!Cut) {
      if (depth < FutilityMaxDepth && (1 << (depth - 5)) + eval < beta + LosingQuietMargin && quietStage &&
          pos->Board[from] != PieceOf(Us, King) && !(xray & Bit(from)) && !(entry & CheckFlag) &&
          !ExchangeIsSafe<Us>(pos, m)) {
        n += 1;
        continue;
      }
    }

    if (!MakeAndEvaluate<Us>(pos, m, beta - ChildEvalWindow, beta + ChildEvalWindow)) continue;
    PlyState* child = pos->Current;
    const bool captured = child->Captured != 0;
    const bool isHash = m == hashMove;

    int e = 0;
    const int passedRank = PassedPawnRank<Us>(pos, to);
    if (passedRank >= AdvancedPassedRank || (Cut && isHash && passedRank >= MiddlePassedRank)) e = 1;
    if constexpr (Cut) {
      if (isHash) {
        // (After a null move Captured is a stale copy: there was no capture to answer.)
        if (ply->Captured != 0 && ply->MoveMade != 0 && to == MoveTo(ply->MoveMade)) e += 1;
        e = std::max(e, ext);
      }
    }

    int v;
    if (Checkers<Us>(child) != 0) {
      const int d = Cut ? depth - 2 + std::max(e, 1) : depth - 1;
      v = -SearchChild<Them, Child>(pos, 1 - beta, d, true);
    } else {
      if (n > (Cut ? 2 : 5) && depth < FutilityMaxDepth && !captured &&
          (1 << (depth - 5)) - child->StaticEval < beta + n - ChildFutilityMargin) {
        UndoMove<Us>(pos, m);
        n += 1;
        continue;
      }
      bool full = true;
      if (quietStage && (Cut ? e == 0 : n >= 3)) {
        const int log = FloorLog2(n + LmrOffset);
        const int reduced = Cut ? depth - CutLmrBase - log : depth - 2 + e - log;
        v = -SearchChild<Them, Child>(pos, 1 - beta, reduced, false);
        full = v >= beta && !Stopped(pos);
      }
      if (full) v = -SearchChild<Them, Child>(pos, 1 - beta, depth - 2 + e, false);
    }
    UndoMove<Us>(pos, m);
    if (Stopped(pos)) return 0;
    n += 1;

    const bool quiet = IsQuietMove(captured, m);
    if (v >= beta) {
      if (quiet) RewardQuietCutoff(pos, m, depth);
      StoreFailHigh<K>(pos, key, m, depth, v);
      return v;
    }
    PenaliseFailedQuiet(pos, m, quiet, eval, beta, depth);
  }

  if constexpr (!Exclusion) {
    // No legal move while not in check: stalemate.
    if (n == 0 && startStage == PickerFull) return 0;
  }
  StoreFailLow<K>(pos, key, depth, beta - 1);
  return beta - 1;
}

// Cut, all and exclusion node with the side to move in check: every evasion, hash move first.
template <Side Us, NodeKind K> int ZeroWindowCheck(Position* pos, int beta, int depth, Move excluded) {
  constexpr Side Them = Opponent(Us);
  constexpr bool Cut = K == KindCut;
  constexpr bool Exclusion = K == KindExclusion;
  constexpr NodeKind Child = Cut ? KindAll : KindCut;

  HashKey key;
  int early;
  if (EntryEndsNode<Us, K, true>(pos, beta, excluded, &key, &early)) return early;
  PlyState* ply = pos->Current;

  int value;
  Move hashMove = 0;
  const bool hit = Probe<K>(key, depth, beta, true, &value, &hashMove);
  ResultMove(pos) = hashMove;
  if (hit) return value;
  if (hashMove && !MoveIsPlausible<Us>(pos, hashMove)) hashMove = 0;

  int best = pos->Height - MateScore;
  int ext = 0;
  if constexpr (Cut) {
    if (depth >= SingularMinDepth && hashMove) {
      ext = SingularExtension<Us, true>(pos, beta, depth, hashMove);
      if (ext < 0) return 0;
    }
  }

  // The hash move, then the other evasions by capture key, killers and history.
  MoveListEntry list[MaxMoves + 1];
  MoveListEntry* evasions = list + (hashMove ? 1 : 0);
  list[0] = hashMove;
  MoveListEntry* end = GenerateEvasions<Us>(pos, evasions, ~Bitboard{0});
  if (hashMove) {
    MoveListEntry* out = evasions;
    for (MoveListEntry* p = evasions; p < end; ++p)
      if (MoveOf(*p) != hashMove) *out++ = *p;
    end = out;
    *end = 0;
  }
  KeyQuietEvasions(pos, evasions, end);
  SortDescending(evasions, end);

  const Move previous = PreviousOwnMove(pos);
  const bool reversals = beta > 0 && ply->Rule50 >= 2 && previous != 0;
  const int checkReduction = Cut && depth > 8 ? FloorLog2(depth - 7) : 0;
  int n = 0;

  for (MoveListEntry* p = list; *p; ++p) {
    const Move m = MoveOf(*p);
    if (Exclusion && m == excluded) continue;
    if (reversals && IsReversal(pos, previous, m)) {
      n += 1;
      best = std::max(best, 0);
      continue;
    }
    if (!MakeAndEvaluate<Us>(pos, m, beta - ChildEvalWindow, beta + ChildEvalWindow)) continue;
    PlyState* child = pos->Current;
    const int phase = PlentyOfMaterial(child) ? 1 : 0;
    const int moveExt = Cut && m == hashMove ? ext : 0;

    int v;
    if (Checkers<Us>(child) != 0) {
      const int d = moveExt != 0 ? depth - 2 + moveExt : depth - 1;
      v = -SearchChild<Them, Child>(pos, 1 - beta, d, true);
    } else {
      bool full = true;
      if (n >= 1) {
        const int reduced = Cut ? depth - 3 - checkReduction - std::min(n, 2) + phase
                                : depth - 2 - std::min(n, 2) + phase;
        v = -SearchChild<Them, Child>(pos, 1 - beta, reduced, false);
        full = v >= beta && !Stopped(pos);
      }
      if (full) {
        const int d = moveExt != 0 ? depth - 2 + moveExt : depth - 2 + phase;
        v = -SearchChild<Them, Child>(pos, 1 - beta, d, false);
      }
    }
    UndoMove<Us>(pos, m);
    if (Stopped(pos)) return 0;
    best = std::max(best, v);
    if (v >= beta) {
      StoreFailHigh<K>(pos, key, m, std::max(depth, 1), v);
      return v;
    }
    n += 1;
  }

  StoreFailLow<K>(pos, key, std::max(depth, 1), best);
  return best;
}

}  // namespace

template <Side Us> int CutNode(Position* pos, int beta, int depth) {
  return ZeroWindow<Us, KindCut>(pos, beta, depth, 0);
}
template <Side Us> int CutNodeCheck(Position* pos, int beta, int depth) {
  return ZeroWindowCheck<Us, KindCut>(pos, beta, depth, 0);
}
template <Side Us> int AllNode(Position* pos, int beta, int depth) {
  return ZeroWindow<Us, KindAll>(pos, beta, depth, 0);
}
template <Side Us> int AllNodeCheck(Position* pos, int beta, int depth) {
  return ZeroWindowCheck<Us, KindAll>(pos, beta, depth, 0);
}
template <Side Us> int ExclusionSearch(Position* pos, int bound, int depth, Move excluded) {
  return ZeroWindow<Us, KindExclusion>(pos, bound, depth, Move(excluded & MoveMask));
}
template <Side Us> int ExclusionSearchCheck(Position* pos, int bound, int depth, Move excluded) {
  return ZeroWindowCheck<Us, KindExclusion>(pos, bound, depth, Move(excluded & MoveMask));
}

template int CutNode<White>(Position*, int, int);
template int CutNode<Black>(Position*, int, int);
template int CutNodeCheck<White>(Position*, int, int);
template int CutNodeCheck<Black>(Position*, int, int);
template int AllNode<White>(Position*, int, int);
template int AllNode<Black>(Position*, int, int);
template int AllNodeCheck<White>(Position*, int, int);
template int AllNodeCheck<Black>(Position*, int, int);
template int ExclusionSearch<White>(Position*, int, int, Move);
template int ExclusionSearch<Black>(Position*, int, int, Move);
template int ExclusionSearchCheck<White>(Position*, int, int, Move);
template int ExclusionSearchCheck<Black>(Position*, int, int, Move);
