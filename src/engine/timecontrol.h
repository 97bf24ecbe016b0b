// Search limits from "go", the time budget, and the rules that end a search on time.
#pragma once

#include <cstdint>

#include "board/position.h"

// Every time is a signed count of microseconds; this one means "no limit".
constexpr int64_t UnlimitedTime = 0x0FFFFFFFFFFFFFFF;
// Clock values beyond this many milliseconds (about 31 years) are taken as this many, so every
// product of the budget stays far inside 64 bits and below UnlimitedTime.
constexpr int64_t MaxClockMs = 1000000000000;
constexpr int DefaultDepthLimit = 255;
constexpr int64_t MinimumBudget = 5000;

extern int DepthLimit;      // completed plies that end the search
extern int64_t HardLimit;   // never exceeded; also the movetime
extern int64_t TargetTime;  // the normal time for this move
extern int64_t EasyTime;    // TargetTime / 4: enough when one move stands out
extern int64_t LateTime;    // TargetTime * 3 / 4: enough when the best move stayed put
// "infinite" was on the "go" line: however the search ends, its bestmove waits for "stop".
extern bool InfiniteSearch;
// Set by "go" when no remaining time is given for the side to move: exact table hits then do not
// end PV nodes, so the whole principal variation is searched again.
extern bool NoClockMode;

extern int64_t SearchStartTime;   // TickMicroseconds() when the search started
extern int64_t SearchStartClock;  // ProcessClockMs() when the search started
extern int64_t LastReportTime;    // elapsed time of the last progress line
// False in the bench mode: the search then never reads standard input.
extern bool InputPolling;

// Millisecond tick count times 1000.
int64_t TickMicroseconds();
// Processor time used by the process, in milliseconds.
int64_t ProcessClockMs();

// Sets the limits and NoClockMode from a "go" line (not modified); an unknown word is fatal.
void ParseGo(const char* line, Position* pos);
// The stop rules for elapsed time e at depth argument d (0 from make, completed plies after an
// iteration). Reads the root search's flags.
bool TimeIsUp(int64_t elapsed, int d);
