// Parallel search subsystem: worker threads and split points.
#pragma once

#include <atomic>

#include "board/position.h"
#include "smp/platform.h"

struct MovePicker;

// Split-point kinds.
constexpr int SplitPv = 1;
constexpr int SplitAll = 2;
constexpr int SplitCut = 3;

extern std::atomic<int> IdleCount;  // threads waiting in the idle loop without work

// Offers a node to idle threads; false when no split took place. On true, *value is the
// split point's result and the caller returns it (after testing its StopFlag).
bool SplitNode(Position* pos, MovePicker* picker, int depth, int beta, int alpha, int kind, int* value);
