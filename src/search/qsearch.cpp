// Quiescence search: stand pat, captures behind a shrinking target mask, early checks, and
// evasions when in check. Zero-window forms answer "score >= beta?"; PV forms keep a window.
#include "search/qsearch_impl.h"

using namespace qsearch_detail;

namespace {

// Standing pat is worth the static value plus the side to move's tempo.
constexpr int StandPatBonus = 5;
// Far below the bound only captures of bigger pieces can close the gap: beyond 160 no pawn (what
// one could win is credited instead), beyond 500 no minor piece, beyond 800 no rook.
constexpr int NoPawnCaptureGap = 160, PawnCredit = 160;
constexpr int NoMinorCaptureGap = 500, NoRookCaptureGap = 800;
// Quiet checks are tried on the first plies (down to qdepth -1, PV -2) while the static value
// lies within CheckMarginUnit << (qdepth + 4) (PV: + 5) plus 100 of the bound.
constexpr int LastCheckQdepth = -1, PvLastCheckQdepth = -2;
constexpr int CheckMarginUnit = 12, CheckMarginBase = 100;
// In check: the static value plus 10 stands in for the quiet evasions; 200 below the bound only
// captures can help, and 500 further below no capture of a minor piece either.
constexpr int EvasionBonus = 10, EvasionCaptureGap = 200, EvasionMinorGap = 500;
// A quiet evasion whose recorded gain cannot bring the value within 25 of beta is pruned.
constexpr int QuietEvasionMargin = 25;
// PV nodes at the first quiescence ply try quiet gain moves while alpha is within 150 of the value.
constexpr int GainMoveWindow = 150;
// Moves one quiescence search may make: 200 games needed 5051 at most, exchanges among many queens
// never end. Past it every node returns its static value, as a leaf.
constexpr uint64_t QuiescenceNodeLimit = uint64_t(1) << 16;

// Each thread's node count when its current quiescence search began (a thread runs one at a time).
struct alignas(64) QuiescenceStart {
  uint64_t Nodes;
};
QuiescenceStart QuiescenceStarts[MaxSearchThreads];

inline void BeginQuiescence(const Position* pos) {
  QuiescenceStarts[pos->ThreadIndex].Nodes = pos->Nodes.load(std::memory_order_relaxed);
}
inline bool QuiescenceSpent(const Position* pos) {
  return pos->Nodes.load(std::memory_order_relaxed) - QuiescenceStarts[pos->ThreadIndex].Nodes >= QuiescenceNodeLimit;
}

// The forms as the quiescence search calls them; the entries of the main search start the count.
template <Side Us> int QSearchNode(Position* pos, int beta, int qdepth);
template <Side Us> int QSearchCheckNode(Position* pos, int beta, int qdepth);
template <Side Us> int PvQSearchNode(Position* pos, int alpha, int beta, int qdepth);
template <Side Us> int PvQSearchCheckNode(Position* pos, int alpha, int beta, int qdepth);

// Enemy pieces, minus the kinds a capture could no longer lift far enough.
template <Side Them> inline Bitboard WithoutPawns(const Position* pos, Bitboard mask) {
  return mask & ~Pieces<Them>(pos, Pawn);
}
template <Side Them> inline Bitboard WithoutMinors(const Position* pos, Bitboard mask) {
  return mask & ~(Pieces<Them>(pos, Knight) | Bishops<Them>(pos));
}
template <Side Them> inline Bitboard WithoutRooks(const Position* pos, Bitboard mask) {
  return mask & ~Pieces<Them>(pos, Rook);
}

// Entry steps of the zero-window forms up to the table probe; true when the node is decided.
template <Side Us> inline bool ZeroWindowEntry(Position* pos, int beta, bool inCheck, int* result) {
  if (beta < -ZeroWindowLimit) return *result = -ZeroWindowLimit, true;
  if (beta > ZeroWindowLimit) return *result = ZeroWindowLimit, true;
  if (Stopped(pos)) return *result = 0, true;
  const PlyState* ply = pos->Current;
  if (EndsByRule<Us>(pos, inCheck, result)) return true;
  // Never deeper than the ply stack allows, whatever the line of checks and captures.
  if (pos->Height >= MaxSearchHeight) return *result = inCheck ? 0 : ply->StaticEval, true;
  if (QuiescenceSpent(pos)) return *result = ply->StaticEval, true;
  return false;
}

// The same for the PV forms, whose window clamp comes after the draw tests.
template <Side Us> inline bool PvWindowEntry(Position* pos, int alpha, int beta, bool inCheck, int* result) {
  if (Stopped(pos)) return *result = 0, true;
  const PlyState* ply = pos->Current;
  if (EndsByRule<Us>(pos, inCheck, result)) return true;
  if (beta < -MateScore) return *result = -MateScore, true;
  if (alpha > MateScore) return *result = MateScore, true;
  if (pos->Height >= MaxSearchHeight) return *result = inCheck ? 0 : ply->StaticEval, true;
  if (QuiescenceSpent(pos)) return *result = ply->StaticEval, true;
  return false;
}

// In check, what the evasions may capture and the best value before any is searched: well below
// the bound only captures can help, and the evaluation stands in for the quiet evasions.
template <Side Us> inline Bitboard EvasionTargets(const Position* pos, int bound, int* best) {
  constexpr Side Them = Opponent(Us);
  *best = pos->Height - MateScore;
  const int v0 = pos->Current->StaticEval + EvasionBonus;
  if (v0 >= bound) return ~Bitboard{0};
  *best = v0;
  if (v0 >= bound - EvasionCaptureGap) return AllPieces<Them>(pos);
  *best = v0 + EvasionCaptureGap;
  const Bitboard targets = WithoutPawns<Them>(pos, AllPieces<Them>(pos));
  return v0 + EvasionCaptureGap < bound - EvasionMinorGap ? WithoutMinors<Them>(pos, targets) : targets;
}

// Makes a move, evaluates it for a zero-window node and searches the matching child.
// False when the move was illegal (nothing searched, position unchanged).
template <Side Us> inline bool ZeroWindowChild(Position* pos, Move move, int beta, int qdepth, int* value) {
  constexpr Side Them = Opponent(Us);
  if (!MakeAndEvaluate<Us>(pos, move, beta - EvalMargin, beta + EvalMargin)) return false;
  *value = InCheck<Them>(pos) ? -QSearchCheckNode<Them>(pos, 1 - beta, qdepth)
                              : -QSearchNode<Them>(pos, 1 - beta, qdepth);
  UndoMove<Us>(pos, move);
  return true;
}

// Searches a move of a zero-window node and keeps *best. True when that settles the node, with
// *result what it returns: 0 once stopped, or the value of a cutoff, stored as a lower bound.
template <Side Us>
inline bool SearchMove(Position* pos, Move move, int beta, int qdepth, HashKey key, int* best, int* result) {
  int v;
  if (!ZeroWindowChild<Us>(pos, move, beta, qdepth - 1, &v)) return false;
  if (Stopped(pos)) return *result = 0, true;
  if (v > *best) {
    *best = v;
    if (v >= beta) {
      StoreLower(key, move, 1, v);
      return *result = v, true;
    }
  }
  return false;
}

// The same for the open-window forms.
template <Side Us>
inline bool PvChild(Position* pos, Move move, int alpha, int beta, int qdepth, int* value) {
  constexpr Side Them = Opponent(Us);
  if (!MakeAndEvaluate<Us>(pos, move, -WidestWindow, WidestWindow)) return false;
  *value = InCheck<Them>(pos) ? -PvQSearchCheckNode<Them>(pos, -beta, -alpha, qdepth)
                              : -PvQSearchNode<Them>(pos, -beta, -alpha, qdepth);
  UndoMove<Us>(pos, move);
  return true;
}

template <Side Us> int QSearchNode(Position* pos, int beta, int qdepth) {
  constexpr Side Them = Opponent(Us);
  int result;
  if (ZeroWindowEntry<Us>(pos, beta, false, &result)) return result;
  PlyState* ply = pos->Current;
  const HashKey key = ply->Key;
  Move hashMove;
  if (ProbeQSearch(key, beta, &result, &hashMove)) return result;

  const int standPat = ply->StaticEval + StandPatBonus;
  int best = standPat;
  if (best >= beta) return best;

  // Far below beta only captures of bigger pieces can help; an attacked pawn is worth counting.
  Bitboard targets = AllPieces<Them>(pos);
  if (standPat < beta - NoPawnCaptureGap) {
    targets = WithoutPawns<Them>(pos, targets);
    if (Pieces<Them>(pos, Pawn) & Attacks<Us>(ply)) best += PawnCredit;
    if (standPat < beta - NoMinorCaptureGap) {
      targets = WithoutMinors<Them>(pos, targets);
      if (standPat < beta - NoRookCaptureGap) targets = WithoutRooks<Them>(pos, targets);
    }
  }

  MoveListEntry list[MaxMoves];
  MoveListEntry* end = GenerateCaptures<Us>(pos, list, targets);
  MarkHashMove(list, end, hashMove, HashMoveMark);
  const Bitboard discoverers = XrayBlockers<Us>(ply);
  for (MoveListEntry* at = list; at < end; ++at) {
    const MoveListEntry entry = SelectBest(at);
    const Move move = MoveOf(entry);
    // Captures of a cheaper piece must survive the exchange, unless they uncover a check.
    if (!(entry & CaptureClassBits) && move != hashMove && !(discoverers & Bit(MoveFrom(move))) &&
        !ExchangeIsSafe<Us>(pos, move))
      continue;
    if (SearchMove<Us>(pos, move, beta, qdepth, key, &best, &result)) return result;
  }

  // Quiet checks on the first plies, while the evaluation is not too far below beta.
  if (qdepth >= LastCheckQdepth && ply->StaticEval >= beta - (CheckMarginUnit << (qdepth + 4)) - CheckMarginBase) {
    end = GenerateChecks<Us>(pos, list, targets);
    for (MoveListEntry* at = list; at < end; ++at) {
      const Move move = MoveOf(*at);
      if (SearchMove<Us>(pos, move, beta, qdepth, key, &best, &result)) return result;
    }
  }

  StoreUpper(key, 1, best);
  return best;
}

template <Side Us> int QSearchCheckNode(Position* pos, int beta, int qdepth) {
  int result;
  if (ZeroWindowEntry<Us>(pos, beta, true, &result)) return result;
  PlyState* ply = pos->Current;
  const HashKey key = ply->Key;
  Move hashMove;
  if (ProbeQSearch(key, beta, &result, &hashMove)) return result;

  int best;
  const Bitboard targets = EvasionTargets<Us>(pos, beta, &best);

  MoveListEntry list[MaxMoves];
  MoveListEntry* end = GenerateEvasions<Us>(pos, list, targets);
  MarkHashMove(list, end, hashMove, HashEvasionMark);
  // A forced reply costs no quiescence depth.
  const int childQdepth = end - list >= 2 ? qdepth - 1 : qdepth;
  const bool hasPieces = HasPieces<Us>(ply);
  const int16_t(*gain)[64][64] = PositionalGain[pos->ThreadIndex];
  bool pruned = false;
  for (MoveListEntry* at = list; at < end; ++at) {
    const MoveListEntry entry = SelectBest(at);
    const Move move = MoveOf(entry);
    const Square from = MoveFrom(move), to = MoveTo(move);
    if (move != hashMove && beta > -MateBound) {
      // An interposed piece that is simply lost.
      if ((entry & CheckFlag) && !ExchangeIsSafe<Us>(pos, move)) {
        pruned = true;
        continue;
      }
      // A quiet evasion that cannot bring the evaluation up to beta.
      if (pos->Board[to] == Empty && !(move & SpecialKindBits) && hasPieces &&
          gain[pos->Board[from]][from][to] + ply->StaticEval < beta + QuietEvasionMargin) {
        pruned = true;
        continue;
      }
    }
    int v;
    if (!ZeroWindowChild<Us>(pos, move, beta, childQdepth, &v)) continue;
    if (Stopped(pos)) return 0;
    if (v > best) {
      best = v;
      if (v >= beta) {
        StoreLower(key, move, 1, v);
        return v;
      }
    }
  }

  // Evasions left out do not make a mate.
  if (pruned && best < -MateBound) best = beta - 1;
  StoreUpper(key, 1, best);
  return best;
}

template <Side Us> int PvQSearchNode(Position* pos, int alpha, int beta, int qdepth) {
  constexpr Side Them = Opponent(Us);
  int result;
  if (PvWindowEntry<Us>(pos, alpha, beta, false, &result)) return result;
  PlyState* ply = pos->Current;
  const HashKey key = ply->Key;
  Move hashMove;
  if (ProbePvQSearch(key, alpha, beta, &result, &hashMove)) return result;

  int best = ply->StaticEval + StandPatBonus;
  if (best >= beta) return best;
  Bitboard targets = AllPieces<Them>(pos);
  if (best > alpha) {
    alpha = best;
  } else if (best < alpha - NoPawnCaptureGap) {
    targets = WithoutPawns<Them>(pos, targets);
    if (best < alpha - NoMinorCaptureGap) {
      targets = WithoutMinors<Them>(pos, targets);
      if (best < alpha - NoRookCaptureGap) targets = WithoutRooks<Them>(pos, targets);
    }
    best += PawnCredit;
  }

  Move bestMove = 0;
  // Shared by every move kind below: true when the node is finished with *out.
  auto consider = [&](Move move, int v, int* out) {
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = move;
        if (v >= beta) {
          StoreLower(key, move, 1, v);
          *out = v;
          return true;
        }
        alpha = v;
      }
    }
    return false;
  };

  MoveListEntry list[MaxMoves];
  MoveListEntry* end = GenerateCaptures<Us>(pos, list, targets);
  MarkHashMove(list, end, hashMove, HashMoveMark);
  // Captures that fail the exchange test wait at the front of the list, in the slots that
  // selection has already consumed.
  int deferred = 0;
  for (MoveListEntry* at = list; at < end; ++at) {
    const MoveListEntry entry = SelectBest(at);
    const Move move = MoveOf(entry);
    if (!(entry & CaptureClassBits) && move != hashMove && !ExchangeIsSafe<Us>(pos, move)) {
      list[deferred++] = entry;
      continue;
    }
    int v;
    if (!PvChild<Us>(pos, move, alpha, beta, qdepth - 1, &v)) continue;
    if (Stopped(pos)) return 0;
    if (consider(move, v, &result)) return result;
  }

  if (qdepth > 0) {
    for (int i = 0; i < deferred; ++i) {
      const Move move = MoveOf(list[i]);
      int v;
      if (!PvChild<Us>(pos, move, alpha, beta, qdepth - 1, &v)) continue;
      if (Stopped(pos)) return 0;
      if (consider(move, v, &result)) return result;
    }
  }

  if (qdepth >= PvLastCheckQdepth && ply->StaticEval >= alpha - (CheckMarginUnit << (qdepth + 5)) - CheckMarginBase) {
    end = GenerateChecks<Us>(pos, list, targets);
    for (MoveListEntry* at = list; at < end; ++at) {
      const Move move = MoveOf(*at);
      int v;
      if (!PvChild<Us>(pos, move, alpha, beta, qdepth - 1, &v)) continue;
      if (Stopped(pos)) return 0;
      if (consider(move, v, &result)) return result;
    }
  }

  // Quiet moves whose recorded gain could lift the evaluation above alpha.
  if (qdepth >= 0 && alpha <= ply->StaticEval + GainMoveWindow) {
    end = GenerateGainMoves<Us>(pos, list, alpha - ply->StaticEval);
    for (MoveListEntry* at = list; at < end; ++at) {
      const Move move = MoveOf(*at);
      if (!MakeAndEvaluate<Us>(pos, move, -WidestWindow, WidestWindow)) continue;
      if (-pos->Current->StaticEval < alpha || InCheck<Them>(pos)) {
        UndoMove<Us>(pos, move);
        continue;
      }
      const int v = -PvQSearchNode<Them>(pos, -beta, -alpha, 0);
      UndoMove<Us>(pos, move);
      if (Stopped(pos)) return 0;
      if (v > best) {
        best = v;
        if (v > alpha) {
          StoreLower(key, move, 1, v);
          alpha = v;
          bestMove = move;
          if (v >= beta) return v;
        }
      }
    }
  }

  if (bestMove)
    StoreExact(pos, bestMove, 1, best);
  else
    StoreUpper(key, 1, best);
  return best;
}

template <Side Us> int PvQSearchCheckNode(Position* pos, int alpha, int beta, int qdepth) {
  int result;
  if (PvWindowEntry<Us>(pos, alpha, beta, true, &result)) return result;
  PlyState* ply = pos->Current;
  const HashKey key = ply->Key;
  Move hashMove;
  if (ProbePvQSearch(key, alpha, beta, &result, &hashMove)) return result;

  int best;
  const Bitboard targets = EvasionTargets<Us>(pos, alpha, &best);

  MoveListEntry list[MaxMoves];
  MoveListEntry* end = GenerateEvasions<Us>(pos, list, targets);
  MarkHashMove(list, end, hashMove, HashEvasionMark);
  const int childQdepth = end - list >= 2 ? qdepth - 1 : qdepth;
  Move bestMove = 0;
  for (MoveListEntry* at = list; at < end; ++at) {
    const Move move = MoveOf(SelectBest(at));
    int v;
    if (!PvChild<Us>(pos, move, alpha, beta, childQdepth, &v)) continue;
    if (Stopped(pos)) return 0;
    if (v > best) {
      best = v;
      if (v > alpha) {
        StoreLower(key, move, 1, v);
        bestMove = move;
        if (v >= beta) return v;
        alpha = v;
      }
    }
  }

  if (bestMove)
    StoreExact(pos, bestMove, 1, best);
  else
    StoreUpper(key, 1, best);
  return best;
}

}  // namespace

// Entered from the main search: each begins the count of its own quiescence search.
template <Side Us> int QSearch(Position* pos, int beta, int qdepth) {
  BeginQuiescence(pos);
  return QSearchNode<Us>(pos, beta, qdepth);
}
template <Side Us> int QSearchCheck(Position* pos, int beta, int qdepth) {
  BeginQuiescence(pos);
  return QSearchCheckNode<Us>(pos, beta, qdepth);
}
template <Side Us> int PvQSearch(Position* pos, int alpha, int beta, int qdepth) {
  BeginQuiescence(pos);
  return PvQSearchNode<Us>(pos, alpha, beta, qdepth);
}
template <Side Us> int PvQSearchCheck(Position* pos, int alpha, int beta, int qdepth) {
  BeginQuiescence(pos);
  return PvQSearchCheckNode<Us>(pos, alpha, beta, qdepth);
}

template int QSearch<White>(Position*, int, int);
template int QSearch<Black>(Position*, int, int);
template int QSearchCheck<White>(Position*, int, int);
template int QSearchCheck<Black>(Position*, int, int);
template int PvQSearch<White>(Position*, int, int, int);
template int PvQSearch<Black>(Position*, int, int, int);
template int PvQSearchCheck<White>(Position*, int, int, int);
template int PvQSearchCheck<Black>(Position*, int, int, int);
