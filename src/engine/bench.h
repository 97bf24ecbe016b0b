// "quentar bench [DEPTH [THREADS]]": fixed-depth searches of built-in positions, with a total node
// count; with several threads also where each thread's time went.
#pragma once

constexpr int DefaultBenchDepth = 11;

int BenchMain(int argc, char** argv);
