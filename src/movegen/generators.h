// Pseudo-legal move generators. Each appends entries and a terminating zero, and returns
// the address of that zero.
#pragma once

#include "board/position.h"

template <Side Us> MoveListEntry* GenerateCaptures(Position* pos, MoveListEntry* list, Bitboard targets);
template <Side Us> MoveListEntry* GenerateQuiet(Position* pos, MoveListEntry* list);
template <Side Us> MoveListEntry* GenerateEvasions(Position* pos, MoveListEntry* list, Bitboard targets);

inline MoveListEntry* GenerateCapturesWhite(Position* p, MoveListEntry* l, Bitboard t) { return GenerateCaptures<White>(p, l, t); }
inline MoveListEntry* GenerateCapturesBlack(Position* p, MoveListEntry* l, Bitboard t) { return GenerateCaptures<Black>(p, l, t); }
inline MoveListEntry* GenerateQuietWhite(Position* p, MoveListEntry* l) { return GenerateQuiet<White>(p, l); }
inline MoveListEntry* GenerateQuietBlack(Position* p, MoveListEntry* l) { return GenerateQuiet<Black>(p, l); }
inline MoveListEntry* GenerateEvasionsWhite(Position* p, MoveListEntry* l, Bitboard t) { return GenerateEvasions<White>(p, l, t); }
inline MoveListEntry* GenerateEvasionsBlack(Position* p, MoveListEntry* l, Bitboard t) { return GenerateEvasions<Black>(p, l, t); }

// Room for every pseudo-legal move of a position that passes validation (up to 16 pieces a side,
// nine queens among them), with margin.
constexpr int FullMoveListSize = 1024;

// Every pseudo-legal move of side Us: the evasions when in check, otherwise the captures of all
// enemy pieces followed by the quiet moves. Needs the attack records of pos->Current. Returns the
// end of the list (its terminating zero).
template <Side Us> inline MoveListEntry* GenerateAllMoves(Position* pos, MoveListEntry* list) {
  if (KingAttacked<Us>(pos)) return GenerateEvasions<Us>(pos, list, ~Bitboard{0});
  MoveListEntry* end = GenerateCaptures<Us>(pos, list, AllPieces<Opponent(Us)>(pos));
  return GenerateQuiet<Us>(pos, end);
}
