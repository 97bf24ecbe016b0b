// The staged move picker and the plausibility test for stored moves.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "movegen/movelist.h"

constexpr int MaxBadCaptures = 64;

// The picker's stages, in the order each mode walks them. A mode starts at its first stage
// (PickerFull, PickerCapturesChecks, PickerGain); PickerStage is where the next call resumes, so
// after a call StageQuiet and StageGainMoves also say where the entry just returned came from
// (the second killer, handed out as the quiet stage begins, counts as a quiet move).
enum PickerStageNumber : int32_t {
  // Full mode: hash move, good captures, killers, quiet moves, bad captures.
  PickerFull = 0,        // the hash move
  StageFullCaptures = 1, // generate the captures
  StageGoodCaptures = 2, // captures that keep their material; losing ones are set aside
  StageKiller1 = 3,
  StageKiller2 = 4,      // and generate the quiet moves
  StageQuiet = 5,
  StageBadCaptures = 6,
  // Captures-and-checks mode: hash move, captures of TargetMask pieces, checking moves.
  PickerCapturesChecks = 7,
  StageTargetCaptures = 8,  // generate the captures of the target pieces
  StageTargetSelect = 9,
  StageChecks = 10,         // also the mode a ready list is handed out in, in order
  StageChecksAgain = 11,
  // Gain mode: hash move, all captures, checking moves, positional-gain moves.
  PickerGain = 12,
  StageGainCaptures = 13,  // generate every capture
  StageGainSelect = 14,
  StageGainChecks = 15,
  StageGainMoves = 16,
  // Hands out nothing more (a split point's shared picker once any participant found the end).
  PickerExhausted = 17,
};

// The full mode past its hash move and before its bad captures: where a node's first move has
// been searched and the moves still to come are worth sharing with other threads.
constexpr bool InFullModeMainStages(int32_t stage) { return stage >= StageFullCaptures && stage <= StageQuiet; }

struct MovePicker {
  int32_t PickerStage;
  int32_t GainThreshold;
  int32_t BadCount;
  int32_t HashMove;
  int32_t ListIndex;
  Bitboard TargetMask;
  MoveListEntry Moves[MaxMoves];
  MoveListEntry BadCaptures[MaxBadCaptures + 1];  // + terminating zero
};

// A picker about to hand out the moves of mode `stage` (PickerFull, PickerCapturesChecks or
// PickerGain) with the table's move first; TargetMask limits the captures of the reduced modes.
inline void StartPicker(MovePicker* picker, int32_t stage, Move hashMove, Bitboard targets, int32_t gainThreshold = 0) {
  picker->PickerStage = stage;
  picker->GainThreshold = gainThreshold;
  picker->BadCount = 0;
  picker->HashMove = hashMove;
  picker->ListIndex = 0;
  picker->TargetMask = targets;
}

template <Side Us> MoveListEntry NextMove(Position* pos, MovePicker* picker);
template <Side Us> bool MoveIsPlausible(Position* pos, Move move);
void SortQuietList(MoveListEntry* begin, MoveListEntry* end, Move hashMove, Move killer1, Move killer2);

inline MoveListEntry NextMoveWhite(Position* p, MovePicker* k) { return NextMove<White>(p, k); }
inline MoveListEntry NextMoveBlack(Position* p, MovePicker* k) { return NextMove<Black>(p, k); }
inline bool MoveIsPlausibleWhite(Position* p, Move m) { return MoveIsPlausible<White>(p, m); }
inline bool MoveIsPlausibleBlack(Position* p, Move m) { return MoveIsPlausible<Black>(p, m); }
