// The staged move picker and the plausibility test for stored moves.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "movegen/movelist.h"

constexpr int MaxBadCaptures = 64;

// Start stages of the three picker modes.
constexpr int PickerFull = 0;          // hash, good captures, killers, quiet, bad captures
constexpr int PickerCapturesChecks = 7;
constexpr int PickerGain = 12;
constexpr int StageQuiet = 5;          // the entry just returned came from mode 0's quiet stage
constexpr int StageGainMoves = 16;     // ... from mode 12's gain stage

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

template <Side Us> MoveListEntry NextMove(Position* pos, MovePicker* picker);
template <Side Us> bool MoveIsPlausible(Position* pos, Move move);
void SortQuietList(MoveListEntry* begin, MoveListEntry* end, Move hashMove, Move killer1, Move killer2);

inline MoveListEntry NextMoveWhite(Position* p, MovePicker* k) { return NextMove<White>(p, k); }
inline MoveListEntry NextMoveBlack(Position* p, MovePicker* k) { return NextMove<Black>(p, k); }
inline bool MoveIsPlausibleWhite(Position* p, Move m) { return MoveIsPlausible<White>(p, m); }
inline bool MoveIsPlausibleBlack(Position* p, Move m) { return MoveIsPlausible<Black>(p, m); }
