// Zero-window nodes of the last plies above quiescence (depth 7 half plies or less), with their
// own pruning: hopeless and static cutoffs, a null move verified by quiescence, reduced picker
// modes far from beta, move-count futility and exchange pruning of quiet moves.
#include <algorithm>

#include "search/qsearch_impl.h"

using namespace qsearch_detail;

namespace {

// So far below beta that no line of these few plies can close the gap: fail low at once.
constexpr int HopelessMargin = 1125;
// So far above beta that the static value stands: 10 a half ply plus 70.
constexpr int StaticCutoffPerDepth = 10, StaticCutoffBase = 70;
// Below beta by 8 a half ply plus 50, only captures and checks can help.
constexpr int CapturesOnlyPerDepth = 8, CapturesOnlyBase = 50;
// The gap left after a capture's depth allowance (32 a half ply) decides which victims can still
// close it; what the victims left out could have won is credited to the fail-low value.
constexpr int VictimGapPerDepth = 32;
constexpr int NoPawnCaptureGap = 75, AttackedPawnCredit = 125;
constexpr int NoMinorCaptureGap = 400, MinorCredit = 300;
constexpr int NoRookCaptureGap = 600, RookCredit = 200;
// Close below beta on the last plies: the gain mode, for quiet moves whose gain could lift the
// value over beta (4 a half ply, plus 5 on the threshold).
constexpr int GainModePerDepth = 4, GainThresholdBase = 5;
// Move-count futility: a late quiet move whose recorded gain, 2 a half ply and 40 cannot reach
// beta (each further move lowers the bar by 2), and a late child whose value stays below beta.
constexpr int GainFutilityPerDepth = 2, GainFutilityBase = 40, GainFutilityPerMove = 2;
constexpr int ChildFutilityPerDepth = 2;

}  // namespace

template <Side Us> int LowDepth(Position* pos, int beta, int depth) {
  constexpr Side Them = Opponent(Us);
  if (beta < -ZeroWindowLimit) return -ZeroWindowLimit;
  if (beta > ZeroWindowLimit) return ZeroWindowLimit;
  PlyState* ply = pos->Current;
  ResultMove(pos) = 0;
  const int eval = ply->StaticEval;
  if (eval + HopelessMargin < beta) return beta - 1;
  if (Stopped(pos) || IsDrawnByRule(pos)) return 0;  // not in check: a draw
  // Never deeper than the ply stack allows, whatever the line of checks.
  if (pos->Height >= MaxSearchHeight) return eval;

  const HashKey key = ply->Key;
  int value;
  Move hashMove, cutMove;
  if (ProbeLowDepth(key, depth, beta, &value, &hashMove, &cutMove)) {
    ResultMove(pos) = cutMove;
    return value;
  }

  if (eval - (StaticCutoffPerDepth * depth + StaticCutoffBase) >= beta) return eval;
  int best = std::min(eval, beta - 1);

  // Null move, verified by quiescence; never without pieces, where zugzwang is common.
  const bool hasPieces = HasPieces<Us>(ply);
  if (eval >= beta && hasPieces) {
    MakeNullMove(pos);
    const int v = -QSearch<Them>(pos, 1 - beta, 0);
    UndoNullMove(pos);
    if (Stopped(pos)) return 0;
    if (v >= beta) {
      StoreLower(key, hashMove, depth, v);
      return v;
    }
  }

  MovePicker picker;
  StartPicker(&picker, PickerFull, hashMove, AllPieces<Them>(pos));
  if (eval + CapturesOnlyPerDepth * depth + CapturesOnlyBase < beta) {
    // Far below beta: only captures of pieces big enough to close the gap, and checks. The gap
    // left by the pieces no longer considered is credited to the fail-low value.
    picker.PickerStage = PickerCapturesChecks;
    const int gap = beta - eval - VictimGapPerDepth * depth;
    if (gap >= NoPawnCaptureGap) {
      picker.TargetMask &= ~Pieces<Them>(pos, Pawn);
      if (Pieces<Them>(pos, Pawn) & Attacks<Us>(ply)) best += AttackedPawnCredit;
      if (depth <= 3 && gap >= NoMinorCaptureGap) {
        picker.TargetMask &= ~(Pieces<Them>(pos, Knight) | Bishops<Them>(pos));
        best += MinorCredit;
        if (gap >= NoRookCaptureGap) {
          picker.TargetMask &= ~Pieces<Them>(pos, Rook);
          best += RookCredit;
        }
      }
    }
  } else if (depth <= 3 && eval + GainModePerDepth * depth < beta) {
    picker.PickerStage = PickerGain;
    picker.GainThreshold = beta - eval + GainModePerDepth * depth + GainThresholdBase;
  }
  const int startStage = picker.PickerStage;

  const Move previous = ReversibleMove(pos, beta);
  const Bitboard discoverers = XrayBlockers<Us>(ply);
  const int16_t(*gain)[64][64] = PositionalGain[pos->ThreadIndex];
  int n = 0;  // moves handled: searched, pruned or skipped
  while (const MoveListEntry entry = NextMove<Us>(pos, &picker)) {
    const Move move = MoveOf(entry);
    const Square from = MoveFrom(move), to = MoveTo(move);
    const int piece = pos->Board[from];
    const int victim = pos->Board[to];
    const int stage = picker.PickerStage;

    // Going straight back undoes our own last move: at best a draw-like waste of time.
    if (IsReversal(pos, previous, move)) {
      best = std::max(best, 0);
      ++n;
      continue;
    }
    // Late quiet moves whose recorded gain cannot reach beta.
    if (n >= depth && stage == StageQuiet && !(entry & CheckOrSpecialBits) && !(discoverers & Bit(from)) &&
        hasPieces && gain[piece][from][to] + GainFutilityPerDepth * depth + eval <
                         beta + GainFutilityBase + GainFutilityPerMove * n) {
      ++n;
      continue;
    }
    // Moves that lose material on their square, unless they uncover a check or cannot be judged
    // by the exchange test.
    if (!(victim != Empty && (depth > 5 || (entry & CaptureClassBits)))) {
      if (!(discoverers & Bit(from)) && KindOf(piece) != King && MoveKindOf(move) != KindEnPassant &&
          move != hashMove && !ExchangeIsSafe<Us>(pos, move)) {
        ++n;
        continue;
      }
    }

    if (!MakeAndEvaluate<Us>(pos, move, beta - EvalMargin, beta + EvalMargin)) continue;
    int v;
    if (InCheck<Them>(pos)) {
      // Checks already had their turn before the gain moves.
      if (stage == StageGainMoves) {
        UndoMove<Us>(pos, move);
        continue;
      }
      v = -LowDepthCheck<Them>(pos, 1 - beta, depth - 1);
    } else {
      if (n >= depth && -pos->Current->StaticEval + ChildFutilityPerDepth * depth < beta + n) {
        UndoMove<Us>(pos, move);
        ++n;
        continue;
      }
      v = depth <= 3 ? -QSearch<Them>(pos, 1 - beta, 0) : -LowDepth<Them>(pos, 1 - beta, depth - 2);
    }
    ++n;
    UndoMove<Us>(pos, move);
    if (Stopped(pos)) return 0;

    const bool quiet = victim == Empty && !(move & SpecialKindBits);
    if (v >= beta) {
      if (quiet) RewardQuietCutoff(pos, move, depth);
      StoreLower(key, move, depth, v);
      return v;
    }
    if (v >= best) best = v;
    PenaliseFailedQuiet(pos, move, quiet, eval, beta, depth);
  }

  // No legal move at all, and not in check.
  if (n == 0 && startStage == PickerFull) return 0;
  StoreUpper(key, depth, best);
  return best;
}

template <Side Us> int LowDepthCheck(Position* pos, int beta, int depth) {
  constexpr Side Them = Opponent(Us);
  if (beta < -ZeroWindowLimit) return -ZeroWindowLimit;
  if (beta > ZeroWindowLimit) return ZeroWindowLimit;
  PlyState* ply = pos->Current;
  if (Stopped(pos)) return 0;
  int ruled;
  if (EndsByRule<Us>(pos, true, &ruled)) return ruled;
  if (pos->Height >= MaxSearchHeight) return 0;

  const HashKey key = ply->Key;
  int value;
  Move hashMove;
  if (ProbeLowDepthCheck(key, depth, beta, &value, &hashMove)) return value;
  // Castling never answers a check, whatever a colliding table entry says.
  if (hashMove && (MoveKindOf(hashMove) == KindCastling || !MoveIsPlausible<Us>(pos, hashMove)))
    hashMove = 0;

  const Move previous = ReversibleMove(pos, beta);
  int best = pos->Height - MateScore;
  bool pruned = false;

  // One evasion: true when it ends the node with *out.
  auto tryMove = [&](MoveListEntry entry, int* out) {
    const Move move = MoveOf(entry);
    if (IsReversal(pos, previous, move)) {
      best = std::max(best, 0);
      return false;
    }
    // An interposed piece that is simply lost.
    if ((entry & CheckFlag) && beta > -MateBound && move != hashMove && !ExchangeIsSafe<Us>(pos, move)) {
      pruned = true;
      return false;
    }
    if (!MakeAndEvaluate<Us>(pos, move, beta - EvalMargin, beta + EvalMargin)) return false;
    // With plenty of material on the board an evasion keeps its depth.
    const int e = PlentyOfMaterial(pos->Current) ? 1 : 0;
    int v;
    if (InCheck<Them>(pos)) {
      v = -LowDepthCheck<Them>(pos, 1 - beta, depth - 1 + e);
    } else {
      const int d = depth - 2 + e;
      v = d > 1 ? -LowDepth<Them>(pos, 1 - beta, d) : -QSearch<Them>(pos, 1 - beta, 0);
    }
    UndoMove<Us>(pos, move);
    if (Stopped(pos)) return *out = 0, true;
    if (v > best) {
      best = v;
      if (v >= beta) {
        StoreLower(key, move, std::max(depth, 1), v);
        return *out = v, true;
      }
    }
    return false;
  };

  int result;
  if (hashMove && tryMove(hashMove, &result)) return result;

  MoveListEntry list[MaxMoves];
  MoveListEntry* end = GenerateEvasions<Us>(pos, list, ~Bitboard{0});
  // Without the hash move; quiet evasions ordered by killers, then history.
  MoveListEntry* last = list;
  for (MoveListEntry* p = list; p < end; ++p) {
    MoveListEntry entry = *p;
    const Move move = MoveOf(entry);
    if (move == hashMove) continue;
    if (entry <= QuietEntryLimit) {
      if (move == ply->Killer1)
        entry |= Killer1EvasionKey;
      else if (move == ply->Killer2)
        entry |= Killer2EvasionKey;
      else
        entry |= MoveListEntry(*HistorySlot(pos, move) & ~1u) << HistoryKeyShift;  // CheckFlag stays
    }
    // Insertion into the descending run built so far.
    MoveListEntry* q = last++;
    while (q > list && *(q - 1) < entry) {
      *q = *(q - 1);
      --q;
    }
    *q = entry;
  }

  for (MoveListEntry* p = list; p < last; ++p)
    if (tryMove(*p, &result)) return result;

  // Evasions left out do not make a mate.
  if (pruned && best < -MateBound) best = beta - 1;
  StoreUpper(key, std::max(depth, 1), best);
  return best;
}

template int LowDepth<White>(Position*, int, int);
template int LowDepth<Black>(Position*, int, int);
template int LowDepthCheck<White>(Position*, int, int);
template int LowDepthCheck<Black>(Position*, int, int);
