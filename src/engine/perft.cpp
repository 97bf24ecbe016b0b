#include "engine/perft.h"

uint64_t Perft(Position*, int) { return 0; }
int PerftMain(int, char**) { return 0; }
