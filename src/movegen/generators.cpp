/*
 * Each generator here stores a zero at list and returns that address, which callers read as an
 * empty list. GenerateAllMoves starts the quiet moves at the end GenerateCaptures returns,
 * overwriting its zero so that the two lists join.
 */
#include "movegen/generators.h"

template <Side Us> MoveListEntry* GenerateCaptures(Position*, MoveListEntry* list, Bitboard) {
  *list = 0;
  return list;
}
template <Side Us> MoveListEntry* GenerateQuiet(Position*, MoveListEntry* list) {
  *list = 0;
  return list;
}
template <Side Us> MoveListEntry* GenerateEvasions(Position*, MoveListEntry* list, Bitboard) {
  *list = 0;
  return list;
}

template MoveListEntry* GenerateCaptures<White>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateCaptures<Black>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateQuiet<White>(Position*, MoveListEntry*);
template MoveListEntry* GenerateQuiet<Black>(Position*, MoveListEntry*);
template MoveListEntry* GenerateEvasions<White>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateEvasions<Black>(Position*, MoveListEntry*, Bitboard);
