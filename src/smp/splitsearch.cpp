// The move loops of the threads working at one split point: each draws the next move from the
// shared picker under the split lock, searches it on its own copy of the node, and reports
// improvements, the cutoff and the final bound to the split point.
#include <algorithm>

#include "board/tables.h"
#include "movegen/history.h"
#include "search/search.h"
#include "smp/smp.h"

namespace {

// Takes the split lock for the next move; false (lock released) once another participant cut off.
inline bool LockUnlessCutoff(SplitPoint* sp) {
  sp->SplitLock.Lock();
  if (sp->Cutoff.load(std::memory_order_relaxed)) {
    sp->SplitLock.Unlock();
    return false;
  }
  return true;
}

// Next entry of the shared picker, the split lock held; an exhausted picker stays exhausted for
// every participant.
template <Side Us> inline MoveListEntry NextShared(Position* p, MovePicker* picker) {
  const MoveListEntry entry = NextMove<Us>(p, picker);
  if (entry == 0) picker->PickerStage = PickerExhausted;
  return entry;
}

// The loop of the zero-window kinds: at an all node the children are cut nodes, at a cut node
// all nodes, and a cut node reduces late quiet moves harder.
template <Side Us, int Kind> void SplitSearchZeroWindow(Position* p) {
  constexpr Side Them = Opponent(Us);
  constexpr bool Cut = Kind == SplitCut;
  constexpr int LmrOffset = Cut ? SplitCutLmrOffset : SplitAllLmrOffset;
  constexpr int LmrBase = Cut ? SplitCutLmrBase : SplitAllLmrBase;
  SplitPoint* sp = p->ActiveSplitPoint;
  MovePicker* picker = sp->Picker;
  const int beta = sp->Beta;
  const int depth = sp->Depth;
  auto child = [p](int bound, int d, bool check) {
    if constexpr (Cut) return check ? -AllNodeCheck<Them>(p, bound, d) : -AllNode<Them>(p, bound, d);
    else return check ? -CutNodeCheck<Them>(p, bound, d) : -CutNode<Them>(p, bound, d);
  };

  if (!LockUnlessCutoff(sp)) return;
  for (;;) {
    const MoveListEntry entry = NextShared<Us>(p, picker);
    const int stage = picker->PickerStage;
    const int handedOut = picker->ListIndex;
    sp->SplitLock.Unlock();
    if (entry == 0) return;
    const Move m = MoveOf(entry);

    if (MakeAndEvaluate<Us>(p, m, -WidestWindow, WidestWindow)) {
      PlyState* next = p->Current;
      const bool quiet = IsQuietMove(next->Captured != 0, m);
      int v;
      if (Checkers<Us>(next) != 0) {
        v = child(1 - beta, depth - 1, true);
      } else {
        const int e = PassedPawnRank<Us>(p, MoveTo(m)) >= AdvancedPassedRank ? 1 : 0;
        bool full = true;
        if (stage == StageQuiet && e == 0) {
          const int r = FloorLog2(handedOut + LmrOffset) + LmrBase;
          v = child(1 - beta, std::max(depth - r, SplitLmrFloor), false);
          full = v >= beta && !Stopped(p);
        }
        if (full) v = child(1 - beta, depth + e - 2, false);
      }
      UndoMove<Us>(p, m);
      if (Stopped(p)) return;
      if (v >= beta) {
        SplitCutoff(sp, p, m);
        return;
      }
      PenaliseFailedQuiet(p, m, quiet, p->Current->StaticEval, sp->Alpha.load(std::memory_order_relaxed), depth);
    }
    if (!LockUnlessCutoff(sp)) return;
  }
}

}  // namespace

void HistoryReward(Move m, Position* p, SplitPoint* sp) { HistoryRewardMove(p, m, sp->Depth); }

template <Side Us> void SplitSearchPv(Position* p) {
  constexpr Side Them = Opponent(Us);
  SplitPoint* sp = p->ActiveSplitPoint;
  MovePicker* picker = sp->Picker;
  const int depth = sp->Depth;

  if (!LockUnlessCutoff(sp)) return;
  for (;;) {
    const int alpha = sp->Alpha.load(std::memory_order_relaxed);
    const int beta = sp->Beta;
    const Move m = MoveOf(NextShared<Us>(p, picker));
    sp->SplitLock.Unlock();
    if (m == 0) return;

    if (MakeAndEvaluate<Us>(p, m, -WidestWindow, WidestWindow)) {
      PlyState* next = p->Current;
      const bool captured = next->Captured != 0;
      const bool givesCheck = Checkers<Us>(next) != 0;
      const int passed = PassedPawnRank<Us>(p, MoveTo(m));
      const int e = passed >= AdvancedPassedRank                         ? 2
                    : captured || givesCheck || passed >= MiddlePassedRank ? 1
                                                                           : 0;
      const int d = depth + e - 2;
      int v = givesCheck ? -CutNodeCheck<Them>(p, -alpha, d) : -CutNode<Them>(p, -alpha, d);
      if (v <= alpha) {
        UndoMove<Us>(p, m);
        if (Stopped(p)) return;
        PenaliseFailedQuiet(p, m, IsQuietMove(captured, m), p->Current->StaticEval,
                            sp->Alpha.load(std::memory_order_relaxed), depth);
      } else {
        if (!sp->Cutoff.load(std::memory_order_relaxed) && !Stopped(p)) {
          v = -PvNode<Them>(p, -beta, -alpha, d, givesCheck);
          UndoMove<Us>(p, m);
          if (Stopped(p)) return;
          if (v > alpha) {
            sp->SplitLock.Lock();
            if (v > sp->Alpha.load(std::memory_order_relaxed)) {
              sp->Alpha.store(v, std::memory_order_relaxed);
              sp->Value = v;
              sp->BestMove = m;
            }
            sp->SplitLock.Unlock();
            StoreLower(p->Current->Key, m, depth, v);
          }
        } else {
          UndoMove<Us>(p, m);
        }
        if (Stopped(p)) return;
        if (v >= beta) {
          SplitCutoff(sp, p, m);
          return;
        }
      }
    }
    if (!LockUnlessCutoff(sp)) return;
  }
}

template <Side Us> void SplitSearchAll(Position* p) { SplitSearchZeroWindow<Us, SplitAll>(p); }
template <Side Us> void SplitSearchCut(Position* p) { SplitSearchZeroWindow<Us, SplitCut>(p); }

template void SplitSearchPv<White>(Position*);
template void SplitSearchPv<Black>(Position*);
template void SplitSearchAll<White>(Position*);
template void SplitSearchAll<Black>(Position*);
template void SplitSearchCut<White>(Position*);
template void SplitSearchCut<Black>(Position*);

void SearchAtSplitPoint(Position* p) {
  SplitPoint* sp = p->ActiveSplitPoint;
  sp->SplitLock.Lock();
  sp->Searchers += 1;
  sp->SplitLock.Unlock();

  const bool white = p->WhiteToMove != 0;
  switch (sp->SplitKind) {
    case SplitPv: white ? SplitSearchPvWhite(p) : SplitSearchPvBlack(p); break;
    case SplitAll: white ? SplitSearchAllWhite(p) : SplitSearchAllBlack(p); break;
    default: white ? SplitSearchCutWhite(p) : SplitSearchCutBlack(p); break;
  }

  sp->SplitLock.Lock();
  sp->Searchers -= 1;
  // The last one out of a split point without a cutoff stores the node's bound; p is back at
  // the split node.
  if (!sp->Cutoff.load(std::memory_order_relaxed) && sp->Searchers == 0 && !Stopped(p)) {
    const HashKey key = p->Current->Key;
    if (sp->SplitKind == SplitPv) {
      const Move best = Move(sp->BestMove);
      if (best != 0) {
        StoreExact(p, best, sp->Depth, sp->Value);
        if (IsQuietMove(p->Board[MoveTo(best)] != Empty, best)) HistoryReward(best, p, sp);
      } else {
        StoreUpper(key, sp->Depth, sp->Value);
      }
    } else if (sp->SplitKind == SplitAll) {
      StoreUpper(key, sp->Depth, sp->Value);
    } else {
      StoreCutUpper(p, sp->Depth, sp->Value);
    }
  }
  sp->SplitLock.Unlock();
}

void SplitCutoff(SplitPoint* sp, Position* p, Move m) {
  sp->SplitLock.Lock();
  if (sp->Cutoff.load(std::memory_order_relaxed) || Stopped(p)) {
    sp->SplitLock.Unlock();
    return;
  }
  sp->Cutoff.store(1, std::memory_order_relaxed);
  sp->CutoffMove = m;
  sp->Value = sp->Beta;
  sp->SplitLock.Unlock();

  if (IsQuietMove(p->Board[MoveTo(m)] != Empty, m)) HistoryReward(m, p, sp);
  if (sp->SplitKind == SplitAll) StoreAllLower(p, m, sp->Depth, sp->Beta);
  else StoreLower(p->Current->Key, m, sp->Depth, sp->Beta);

  // The master's lock suffices: a participant leaves its Children slot only under it, so every
  // Position reached from there is still at work for this split point.
  Position* parent = p->Parent;
  parent->PositionLock.Lock();
  if (!Stopped(p)) {
    const int threads = SearchThreads.load(std::memory_order_relaxed);
    for (int i = 0; i < threads; ++i)
      if (i != int(p->ThreadIndex) && parent->Children[i] != nullptr) StopSubtree(parent->Children[i]);
  }
  parent->PositionLock.Unlock();
}
