// Parallel search subsystem: worker threads and split points.
#pragma once

#include <atomic>
#include <cstdint>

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

// Around a search with DuzidozMode on: StartWorkers readies the pool and copies the root of the
// main Position into the main thread's pool position; StopWorkers ends every worker's part of
// the search, whether it finished or was abandoned.
void StartWorkers();
void StopWorkers();
// Start-up: pool Positions with their ply stacks, locks and events, before any search.
void InitSmp();
// Nodes of every pool Position of the threads taking part in the (last) search.
uint64_t PoolNodes();
// The position the main thread searches while DuzidozMode is on.
Position* MainPoolPosition();
