// Entry point: the UCI engine, or a command-line mode named by the first argument.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/setup.h"
#include "engine/bench.h"
#include "engine/engine.h"
#include "engine/perft.h"

void Main() {
  Print("%s verzione %s\n", "QUENTAR", "MULTICORE");
  Print("Zavadozivo multicore mode compiled\n");
  // "uciok" need not wait for the transposition table: it is filled in the background.
  InitEngineTables(TableFill::Background);
  NewGame(&MainPosition);
  for (;;) ReadCommand(&MainPosition);
}

int main(int argc, char** argv) {
  // An interface that closes our output must not kill us in the middle of a write: the write
  // fails instead, and Print ends the process quietly.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc > 1 && std::strcmp(argv[1], "perft") == 0) return PerftMain(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return BenchMain(argc, argv);
  Main();
}
