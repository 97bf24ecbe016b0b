// "quentar bench [DEPTH]": fixed-depth searches of built-in positions, with a total node count.
#pragma once

constexpr int DefaultBenchDepth = 11;

int BenchMain(int argc, char** argv);
