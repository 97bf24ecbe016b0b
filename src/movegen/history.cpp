/*
 * Holds the history counters, which are zero until ResetHistory runs.
 */
#include "movegen/history.h"

uint16_t History[MaxSearchThreads][16][64];

void ResetHistory() {
  for (auto& thread : History)
    for (auto& piece : thread)
      for (uint16_t& slot : piece) slot = HistoryInitial;
}
