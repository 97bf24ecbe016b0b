// Make and undo of moves and the null move.
#pragma once

#include <cstdint>

#include "board/position.h"

extern uint64_t TimeCheckCounter;  // moves made on the main thread; paces the time check

template <Side Us> inline void MakeMove(Position*, Move) {}
template <Side Us> inline void UndoMove(Position*, Move) {}
template <Side Us> inline void CastleRook(Position*, Square) {}
inline void MakeNullMove(Position*) {}
inline void UndoNullMove(Position*) {}

inline void MakeMoveWhite(Position* pos, Move move) { MakeMove<White>(pos, move); }
inline void MakeMoveBlack(Position* pos, Move move) { MakeMove<Black>(pos, move); }
inline void UndoMoveWhite(Position* pos, Move move) { UndoMove<White>(pos, move); }
inline void UndoMoveBlack(Position* pos, Move move) { UndoMove<Black>(pos, move); }
inline void CastleRookWhite(Position* pos, Square kingTo) { CastleRook<White>(pos, kingTo); }
inline void CastleRookBlack(Position* pos, Square kingTo) { CastleRook<Black>(pos, kingTo); }

// Recomputes Key, PawnKey, MaterialCode and PstScore of the current position from the board.
struct PositionSums {
  HashKey Key;
  uint64_t PawnKey;
  uint32_t MaterialCode;
  int32_t PstScore;
};
PositionSums ComputePositionSums(const Position* pos);
