// The time check made from inside the search, and the abort of a search.
#include "engine/engine.h"

void TimeCheck([[maybe_unused]] Position* pos, [[maybe_unused]] int d) {
  if (!Searching) return;  // only a running search has a clock or an abort point
  // SEARCH: elapsed time, depth and time limits, progress report, pending input.
}

void AbortSearch() { longjmp(AbortPoint, 1); }
