#include "smp/smp.h"

std::atomic<int> IdleCount{0};

// Without worker threads nobody is ever idle, so no node splits.
bool SplitNode(Position*, MovePicker*, int, int, int, int, int*) { return false; }
