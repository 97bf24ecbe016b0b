// Perft: leaf-node counts of the legal move tree, run from the command line.
#pragma once

#include <cstdint>

#include "board/position.h"

uint64_t Perft(Position* pos, int depth);
int PerftMain(int argc, char** argv);  // "quentar perft DEPTH [FEN]"
