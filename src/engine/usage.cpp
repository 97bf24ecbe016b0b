// The command line's own text, in English; the protocol's messages stay as they are.
#include "engine/usage.h"

#include <cstdarg>

// The adjacent literals join into one format string whose single %s takes the program name, so a
// literal percent sign added to this text must be doubled. The depth range, default depth and
// position count are typed in here by hand and do not follow a change elsewhere.
void PrintUsage(std::FILE* out, const char* program) {
  std::fprintf(out,
               "usage: %s [perft DEPTH [FEN] | bench [DEPTH [THREADS]] | eval [FEN] | help | version]\n"
               "Without arguments: a UCI engine on standard input and standard output.\n"
               "  perft DEPTH [FEN]       count the leaves of the move tree to DEPTH (0 to 64), move by move\n"
               "  bench [DEPTH [THREADS]] search 30 built-in positions to DEPTH (default 11): nodes, nodes/second;\n"
               "                          with THREADS (1 to the most), each thread's times too\n"
               "  eval [FEN]              the static evaluation term by term (default: the start position)\n"
               "  help, -h, --help        this text\n"
               "  version, -v, --version  name and version\n"
               "FEN is one argument or its six words. UCI commands: uci, isready,\n"
               "  setoption name NAME value VALUE, ucinewgame, position startpos|fen FEN [moves MOVES],\n"
               "  go [depth N] [movetime MS] [wtime MS] [btime MS] [winc MS] [binc MS] [movestogo N] [nodes N]\n"
               "  [mate N] [searchmoves MOVES] [ponder] [infinite], ponderhit, stop, quit\n",
               program);
}

// The message is formatted straight to standard error, so its length has no limit here. The caller
// leaves out the final newline: format "bad depth %d" with 65 gives "PROGRAM: bad depth 65", then
// the usage. Text typed by the user belongs in an argument for %s, since a percent sign inside
// format would be read as a conversion.
int RefuseArguments(const char* program, const char* format, ...) {
  std::fprintf(stderr, "%s: ", program);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  PrintUsage(stderr, program);
  // Nothing exits here; the caller has to pass the status on.
  return 2;
}
