// Search limits from "go", the time budget, and the rules that end a search on time.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/limits.h"

// Clock values beyond this many milliseconds (about 31 years) are taken as this many, so every
// product of the budget stays far inside 64 bits and below UnlimitedTime.
constexpr int64_t MaxClockMs = 1000000000000;
constexpr int64_t MinimumBudget = 5000;

// Sets the limits and NoClockMode from a "go" line (not modified); an unknown word is fatal.
void ParseGo(const char* line, Position* pos);
// The stop rules for elapsed time e at depth argument d (0 from make, completed plies after an
// iteration). Reads the root search's flags.
bool TimeIsUp(int64_t elapsed, int d);
