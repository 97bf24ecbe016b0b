// Entry point: the UCI engine, or a command-line mode named by the first argument.
#include <cstdio>
#include <cstring>

#include "board/setup.h"
#include "engine/game.h"
#include "engine/bench.h"
#include "engine/engine.h"
#include "engine/evalmode.h"
#include "engine/perft.h"
#include "platform/platform.h"

namespace {

void Usage(std::FILE* out, const char* program) {
  std::fprintf(out,
               "uso: %s [perft PROFONDITA [FEN] | bench [PROFONDITA [THREAD]] | eval [FEN] | --help | --version]\n"
               "Senza argomenti: motore UCI su standard input e standard output.\n"
               "  perft PROFONDITA [FEN]  conta le foglie dell'albero delle mosse, mossa per mossa\n"
               "  bench [PROFONDITA [THREAD]]  cerca 30 posizioni fisse (profondita' 11): nodi e nodi al\n"
               "                          secondo; con piu' thread anche il tempo di ciascuno\n"
               "  eval [FEN]              valutazione statica termine per termine (posizione iniziale)\n"
               "  --help, --version       questo aiuto; nome e versione\n"
               "UCI: uci, isready, setoption name NOME value VALORE, ucinewgame,\n"
               "  position startpos|fen FEN [moves MOSSE], go [depth N] [movetime MS] [wtime MS]\n"
               "  [btime MS] [winc MS] [binc MS] [movestogo N] [infinite], stop, quit\n",
               program);
}

}  // namespace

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
  if (std::strcmp(mode, "--help") == 0 || std::strcmp(mode, "-h") == 0) {
    Usage(stdout, argv[0]);
    return 0;
  }
  if (std::strcmp(mode, "--version") == 0) {
    std::printf("%s verzione %s\n", EngineName, EngineVersion);
    return 0;
  }
  // A caller that meant something else must not be left waiting on a UCI engine.
  Usage(stderr, argv[0]);
  return 2;
}
