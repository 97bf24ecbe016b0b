// The search driver: from "go" to "bestmove".
#pragma once

#include "board/position.h"

// Prepares the position, searches it under AbortPoint, restores it, prints the final report
// and "bestmove".
void RunSearch(Position* pos);
