// Make and undo live inline in makemove.h; here are the counter and the from-scratch sums.
#include "board/makemove.h"

uint64_t TimeCheckCounter = 0;

PositionSums ComputePositionSums(const Position*) { return PositionSums{}; }
