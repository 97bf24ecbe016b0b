// The staged move picker and the plausibility test for stored moves.
#include "movegen/picker.h"

template <Side Us> MoveListEntry NextMove(Position*, MovePicker*) { return 0; }
template <Side Us> bool MoveIsPlausible(Position*, Move) { return false; }
void SortQuietList(MoveListEntry*, MoveListEntry*, Move, Move, Move) {}

template MoveListEntry NextMove<White>(Position*, MovePicker*);
template MoveListEntry NextMove<Black>(Position*, MovePicker*);
template bool MoveIsPlausible<White>(Position*, Move);
template bool MoveIsPlausible<Black>(Position*, Move);
