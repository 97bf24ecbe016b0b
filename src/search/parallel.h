// What the search asks of the parallel search: split offers from the nodes, and the workers'
// start and stop around a search. The parallel search (smp/) defines all of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "movegen/picker.h"

// Split-point kinds.
constexpr int SplitPv = 1;
constexpr int SplitAll = 2;
constexpr int SplitCut = 3;

// Threads waiting in the idle loop without work (a hint, read without the lock).
extern std::atomic<int> IdleCount;

// Offers a node to idle threads; false when no split took place. On true, *value is the
// split point's result and the caller returns it (after testing its StopFlag); the node's
// ResultMove then holds the split point's best move (the cutoff move, the PV move, or 0).
bool SplitNode(Position* pos, MovePicker* picker, int depth, int beta, int alpha, int kind, int* value);

// Creates the workers CpuCount asks for that do not exist yet and waits until they run; called
// before a search takes its start time, so that no thread is made on the clock.
void CreateWorkers();
// Around a search with DuzidozMode on: StartWorkers creates any missing workers, readies the
// pool and copies the root of the game's Position into the main thread's pool position;
// StopWorkers ends every worker's part of the search, whether it finished or was abandoned.
void StartWorkers(const Position* root);
void StopWorkers();
// The position the main thread searches while DuzidozMode is on.
Position* MainPoolPosition();
// Nodes of every pool Position of the threads taking part in the (last) search.
uint64_t PoolNodes();
