#include "movegen/history.h"

uint16_t History[4][16][64];

void ResetHistory() {}
