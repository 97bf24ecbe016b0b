#include "smp/smp.h"
#include "engine/engine.h"

std::atomic<int> IdleCount{0};

// Without worker threads nobody is ever idle, so no node splits.
bool SplitNode(Position*, MovePicker*, int, int, int, int, int*) { return false; }

// Placeholders until the worker threads exist: the search runs on the main Position itself.
void StartWorkers() {}
void StopWorkers() {}
Position* MainPoolPosition() { return &MainPosition; }
void InitSmp() {}
uint64_t PoolNodes() { return MainPosition.Nodes.load(std::memory_order_relaxed); }
