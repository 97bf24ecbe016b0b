// Checking moves and positional-gain moves for the reduced picker modes.
#include "movegen/checks.h"

template <Side Us> MoveListEntry* GenerateChecks(Position*, MoveListEntry* list, Bitboard) {
  *list = 0;
  return list;
}

template <Side Us> MoveListEntry* GenerateGainMoves(Position*, MoveListEntry* list, int) {
  *list = 0;
  return list;
}

template MoveListEntry* GenerateChecks<White>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateChecks<Black>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateGainMoves<White>(Position*, MoveListEntry*, int);
template MoveListEntry* GenerateGainMoves<Black>(Position*, MoveListEntry*, int);
