// The evaluation driver, the attack pre-pass and the tables it maintains.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/pawns.h"

constexpr int WidestWindow = 0x7FFF0000;

// Fills StaticEval, PositionalEval, LazyCount, MaterialFlags and the attack, x-ray and
// checker records of pos->Current. alpha/beta are from the view of the side that made move.
void Evaluate(Position* pos, int alpha, int beta, Move move);
void AttackPrepass(Position* pos);
void ClearEvalCache();

// A packed middlegame/endgame value blended by the game phase (0..32).
inline int Blend(int32_t packed, int phase) {
  return (Middlegame(packed) * phase + Endgame(packed) * (32 - phase)) / 32;
}
// The material table cannot answer for the material code: some count lies outside it (a plain
// sum stands in).
inline bool MaterialOutsideTable(const Position* pos, uint32_t code) {
  return (code & MaterialOverflow) && (CountsOutsideTable<White>(pos) || CountsOutsideTable<Black>(pos));
}
// The evaluation's own start-up tables (the king-and-pawn win tables).
void InitEvalTables();

// [thread][piece][from][to]: positional gain of quiet moves, maintained by the evaluation
// (on huge pages, as the evaluation cache and the material table).
extern int16_t (&PositionalGain)[MaxSearchThreads][16][64][64];
void ClearPositionalGain();
// The per-thread slices of the positional gain and the evaluation cache in use: each new one is
// zeroed (and made resident) before its thread first searches; a new game clears those in use.
void UseThreadSlices(int threads);

// Evaluation cache, one per search thread (a shared one has its lines bounce between the cores
// that all write it), indexed by the Position's ThreadIndex. Word0 holds the upper half of the
// key's low word and the 16-bit evaluation, Word1 the key's high word. Slots are atomic words,
// since a split point's positions move between threads; a torn slot can only match when both
// key parts do.
constexpr int EvalCacheSlots = 32768;
struct alignas(8) EvalCacheSlot {
  std::atomic<uint32_t> Word0;
  std::atomic<uint32_t> Word1;
};
extern EvalCacheSlot (&EvalCache)[MaxSearchThreads][EvalCacheSlots];

inline EvalCacheSlot* EvalCacheSlotOf(HashKey key, uint64_t thread = 0) {
  return &EvalCache[thread][uint32_t(key) & (EvalCacheSlots - 1)];
}

inline bool ProbeEvalCache(HashKey key, int* value, uint64_t thread = 0) {
  const EvalCacheSlot* slot = EvalCacheSlotOf(key, thread);
  const uint32_t word0 = slot->Word0.load(std::memory_order_relaxed);
  const uint32_t word1 = slot->Word1.load(std::memory_order_relaxed);
  if (((word0 ^ uint32_t(key)) & 0xFFFF0000u) != 0 || word1 != uint32_t(key >> 32)) return false;
  *value = int16_t(uint16_t(word0 & 0xFFFF));
  return true;
}

inline void StoreEvalCache(HashKey key, int value, uint64_t thread = 0) {
  // A value outside 16 bits would come back wrong; such a position is simply not cached.
  if (value != int16_t(value)) return;
  EvalCacheSlot* slot = EvalCacheSlotOf(key, thread);
  slot->Word0.store((uint32_t(key) & 0xFFFF0000u) | (uint32_t(value) & 0xFFFFu),
                    std::memory_order_relaxed);
  slot->Word1.store(uint32_t(key >> 32), std::memory_order_relaxed);
}

// Named terms of the full evaluation, for the breakdown that tests read.
enum EvalTerm : int {
  // Piece walk (Us = the side whose pieces score).
  TermBlockedPawns, TermMobility, TermOwnKingCover, TermUndefendedPawn, TermUndefendedMan,
  TermAttacksQueen, TermAttacksQueenOrRook, TermAttackedByPawn, TermXray, TermQueenSeventh,
  TermRookFile, TermRookKingFile, TermRookOutpost, TermRookRank, TermBishopColour,
  TermBishopOutpost, TermTrappedBishop, TermKnightOutpost,
  // King terms (Us = the side whose king it is; the threat bonus: the side that profits).
  TermPawnContact, TermRookShutIn, TermKingDanger, TermThreatBonus, TermEdgeFile,
  // Passed pawns in play (Us = the side of the pawn).
  TermPassedRookEnding, TermPassedFreeSquare, TermPassedNoOwnBlocker, TermPassedNoEnemyBlocker,
  TermPassedSafePath, TermPassedQueenEnding,
  TermCount
};

// Every term of one full evaluation, packed and from White's view, by side and name.
struct EvalBreakdown {
  int32_t Terms[2][TermCount];
  int KingAttackers[2];     // by the side whose king is attacked
  int KingAttackWeight[2];
  int ThreatCount[2];       // by the side that profits
  int32_t Total;            // PstScore + PawnScore + every term
};

// Working state of one full evaluation, shared by the two piece walks and the king terms.
struct EvalWork {
  PawnEntry* Pawns;        // valid copy of the pawn entry of the position
  uint8_t MaterialFlags;
  int KingAttackers[2];    // by the side whose king is attacked
  int KingAttackWeight[2];
  int ThreatCount[2];      // by the side that profits
  EvalBreakdown* Trace;    // read only by the Trace instantiations
};

// The parts of the full evaluation; each returns a packed score from White's view. The search
// runs the Trace = false forms; Trace = true also books every term in work->Trace.
// Piece walk of side Us: fills Us's attack, checker and x-ray records and scores its pieces.
template <Side Us, bool Trace = false> int32_t EvaluatePieces(Position* pos, EvalWork* work);
// King danger and the king-related corrections, after both piece walks; adds the king
// neighbourhoods and touching-king checks to the records.
template <bool Trace = false> int32_t EvaluateKingSafety(Position* pos, EvalWork* work);
// Passed pawns of side Us in play, after the king terms.
template <Side Us, bool Trace = false> int32_t EvaluatePassedPawns(Position* pos, EvalWork* work);

// The full evaluation's packed sum of the position with its terms booked in *out (for tests
// and tools; the records of pos->Current are filled as by a full evaluation).
void EvaluateBreakdown(Position* pos, EvalBreakdown* out);

// Positions without knights, bishops, rooks and queens, Us to move: writes StaticEval and the
// attack records. pawnsValid tells whether *pawns already matches the PawnKey.
template <Side Us>
void EvaluatePawnEnding(Position* pos, int material, int multiplier, PawnEntry* pawns, bool pawnsValid);
inline void EvaluatePawnEndingWhite(Position* pos, int material, int multiplier, PawnEntry* pawns,
                                    bool pawnsValid) {
  EvaluatePawnEnding<White>(pos, material, multiplier, pawns, pawnsValid);
}
inline void EvaluatePawnEndingBlack(Position* pos, int material, int multiplier, PawnEntry* pawns,
                                    bool pawnsValid) {
  EvaluatePawnEnding<Black>(pos, material, multiplier, pawns, pawnsValid);
}
