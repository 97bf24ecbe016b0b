#include "engine/bench.h"

int BenchMain(int, char**) { return 0; }
