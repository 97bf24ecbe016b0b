// Entry point: the UCI engine, or a command-line mode named by the first argument.
#include <cstdio>
#include <cstring>

#include "board/setup.h"
#include "engine/game.h"
#include "engine/bench.h"
#include "engine/engine.h"
#include "engine/evalmode.h"
#include "engine/perft.h"
#include "engine/usage.h"
#include "platform/platform.h"

void Main() {
  Print("%s verzione %s\n", EngineName, EngineVersion);
  Print("Zavadozivo multicore mode compiled\n");
  // "uciok" need not wait for the transposition table: it is filled in the background.
  InitEngineTables(TableFill::Background);
  NewGame(&MainPosition);
  for (;;) ReadCommand(&MainPosition);
}

int main(int argc, char** argv) {
  InitProcess();
  if (argc == 1) Main();
  const char* mode = argv[1];
  if (std::strcmp(mode, "perft") == 0) return PerftMain(argc, argv);
  if (std::strcmp(mode, "bench") == 0) return BenchMain(argc, argv);
  if (std::strcmp(mode, "eval") == 0) return EvalMain(argc, argv);
  const auto is = [mode](const char* a, const char* b, const char* c) {
    return std::strcmp(mode, a) == 0 || std::strcmp(mode, b) == 0 || std::strcmp(mode, c) == 0;
  };
  if (is("help", "-h", "--help")) {
    PrintUsage(stdout, argv[0]);
    return 0;
  }
  if (is("version", "-v", "--version")) {
    std::printf("%s %s (verzione %s)\n", EngineName, EngineVersionNumber, EngineVersion);
    return 0;
  }
  // A caller that meant something else must not be left waiting on a UCI engine.
  return RefuseArguments(argv[0], "unknown argument '%s'", mode);
}
