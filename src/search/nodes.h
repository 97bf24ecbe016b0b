// The node searches: quiescence, low-depth, cut/all/exclusion and PV nodes.
#pragma once

#include <type_traits>

#include "board/makemove.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "movegen/movelist.h"
#include "movegen/picker.h"
#include "search/tt.h"

// The stop jump abandons every frame between RunSearch and make (or the idle loop) without
// unwinding it: whatever lives on those frames must need no destructor.
static_assert(std::is_trivially_destructible_v<MovePicker>);
static_assert(std::is_trivially_destructible_v<MoveListEntry[MaxMoves]>);
static_assert(std::is_trivially_destructible_v<PlyState>);
static_assert(std::is_trivially_destructible_v<Position>);
static_assert(std::is_trivially_destructible_v<PawnEntry>);
static_assert(std::is_trivially_destructible_v<RootProbe>);

// Machine stack that the deepest search line can take, made resident by every search thread
// before its first search (MaxSearchHeight nodes and their quiescence, with room to spare).
constexpr size_t SearchStackBytes = size_t(1) << 20;
// Less than this and a long line of checks could overflow the stack.
constexpr size_t MinimumSearchStack = size_t(512) << 10;

template <Side Us> int QSearch(Position* pos, int beta, int qdepth);
template <Side Us> int QSearchCheck(Position* pos, int beta, int qdepth);
template <Side Us> int PvQSearch(Position* pos, int alpha, int beta, int qdepth);
template <Side Us> int PvQSearchCheck(Position* pos, int alpha, int beta, int qdepth);
template <Side Us> int LowDepth(Position* pos, int beta, int depth);
template <Side Us> int LowDepthCheck(Position* pos, int beta, int depth);
template <Side Us> int CutNode(Position* pos, int beta, int depth);
template <Side Us> int CutNodeCheck(Position* pos, int beta, int depth);
template <Side Us> int AllNode(Position* pos, int beta, int depth);
template <Side Us> int AllNodeCheck(Position* pos, int beta, int depth);
template <Side Us> int ExclusionSearch(Position* pos, int bound, int depth, Move excluded);
template <Side Us> int ExclusionSearchCheck(Position* pos, int bound, int depth, Move excluded);
template <Side Us> int PvNode(Position* pos, int alpha, int beta, int depth, bool inCheck);

#define QUENTAR_TWIN(name, params, args)                                   \
  inline int name##White params { return name<White> args; }              \
  inline int name##Black params { return name<Black> args; }
QUENTAR_TWIN(QSearch, (Position* p, int b, int q), (p, b, q))
QUENTAR_TWIN(QSearchCheck, (Position* p, int b, int q), (p, b, q))
QUENTAR_TWIN(PvQSearch, (Position* p, int a, int b, int q), (p, a, b, q))
QUENTAR_TWIN(PvQSearchCheck, (Position* p, int a, int b, int q), (p, a, b, q))
QUENTAR_TWIN(LowDepth, (Position* p, int b, int d), (p, b, d))
QUENTAR_TWIN(LowDepthCheck, (Position* p, int b, int d), (p, b, d))
QUENTAR_TWIN(CutNode, (Position* p, int b, int d), (p, b, d))
QUENTAR_TWIN(CutNodeCheck, (Position* p, int b, int d), (p, b, d))
QUENTAR_TWIN(AllNode, (Position* p, int b, int d), (p, b, d))
QUENTAR_TWIN(AllNodeCheck, (Position* p, int b, int d), (p, b, d))
QUENTAR_TWIN(ExclusionSearch, (Position* p, int b, int d, Move x), (p, b, d, x))
QUENTAR_TWIN(ExclusionSearchCheck, (Position* p, int b, int d, Move x), (p, b, d, x))
QUENTAR_TWIN(PvNode, (Position* p, int a, int b, int d, bool c), (p, a, b, d, c))
#undef QUENTAR_TWIN

// The move last made from the current position (the MoveMade of the record above Current).
inline uint16_t& ResultMove(Position* pos) { return (pos->Current + 1)->MoveMade; }

// Repetition of the current position, scanning back from distance 4 within Rule50.
inline bool IsRepetition(const Position* pos) {
  const PlyState* ply = pos->Current;
  const uint64_t count = pos->KeyCount;
  const uint64_t limit = ply->Rule50;
  for (uint64_t i = 4; i <= limit && i <= count; i += 2)
    if (pos->KeyHistory[count - i] == ply->Key) return true;
  return false;
}

// The fifty-move rule or a repetition makes the current position a draw.
constexpr int FiftyMoveLimit = 100;  // half moves
inline bool IsDrawnByRule(const Position* pos) {
  return pos->Current->Rule50 >= FiftyMoveLimit || IsRepetition(pos);
}

// Side Us, in check, has a legal move (each evasion is made and tested).
template <Side Us> inline bool HasLegalEvasion(Position* pos) {
  MoveListEntry list[MaxMoves];
  MoveListEntry* end = GenerateEvasions<Us>(pos, list, ~Bitboard{0});
  for (MoveListEntry* e = list; e < end; ++e) {
    const Move move = MoveOf(*e);
    MakeMove<Us>(pos, move);
    AttackPrepass(pos);
    const bool legal = !KingAttacked<Us>(pos);
    UndoMove<Us>(pos, move);
    if (legal) return true;
  }
  return false;
}

// The fifty-move rule or a repetition ends the node, with *value: a draw, except that a mate
// reached on the hundredth half move stands, as the rules of chess have it.
template <Side Us> inline bool EndsByRule(Position* pos, bool inCheck, int* value) {
  if (pos->Current->Rule50 >= FiftyMoveLimit) {
    *value = inCheck && !HasLegalEvasion<Us>(pos) ? pos->Height - MateScore : 0;
    return true;
  }
  if (IsRepetition(pos)) {
    *value = 0;
    return true;
  }
  return false;
}

// Enough material left (game phase 18 of 32 or more) that an evasion keeps its depth: a king
// hunted with many pieces on the board is where the danger lies.
constexpr int EvasionExtensionPhase = 18;
inline bool PlentyOfMaterial(const PlyState* ply) { return PhaseOf(ply->MaterialCode) >= EvasionExtensionPhase; }

// Makes move, evaluates it with (alpha, beta) from the mover's view, and undoes it again when
// it left the mover's king attacked. Returns whether the move was legal (and is now made).
template <Side Us> inline bool MakeAndEvaluate(Position* pos, Move move, int alpha, int beta) {
  MakeMove<Us>(pos, move);
  // The child probes the table right after the evaluation: its bucket loads meanwhile.
  PrefetchHash(pos->Current->Key);
  Evaluate(pos, alpha, beta, move);
  if (KingAttacked<Us>(pos)) {
    UndoMove<Us>(pos, move);
    return false;
  }
  return true;
}

// Key under which an exclusion search probes and stores.
template <Side Us> inline HashKey ExclusionKey(const Position* pos, Move excluded) {
  return pos->Current->Key ^ ZobristPiece[PieceOf(Us, King)][MoveFrom(excluded)] ^
         ZobristPiece[PieceOf(Opponent(Us), King)][MoveTo(excluded)];
}
