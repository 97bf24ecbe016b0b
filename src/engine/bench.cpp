// The bench mode: a fixed-depth search of each built-in position from a new game, on one thread,
// and the total node count. Everything printed but the last line is the same on every run.
#include "engine/bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/setup.h"
#include "engine/game.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"
#include "engine/usage.h"
#include "search/driver.h"
#include "search/root.h"
#include "smp/smp.h"

namespace {

// Openings, middlegames, endgames and positions in check, both sides to move.
const char* const BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 4 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "r2q1rk1/pp2ppbp/2p2np1/6B1/3PP1b1/Q1P2N2/P4PPP/3RKB1R b K - 0 13",
    "2r3k1/pp3ppp/4p3/3pP3/1n1P4/1P3N2/P4PPP/2R3K1 b - - 0 20",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "3r1rk1/p4ppp/1qp5/2p1p3/4P1n1/1PN3P1/P1PQ1P1P/R4RK1 w - - 0 18",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/pp3k2/2p1p1p1/3pP1P1/3P4/1PP1K3/P7/8 w - - 0 30",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/3KP3/8 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
    "8/3k4/8/8/8/8/3BN3/4K3 w - - 0 1",
    "2r5/3k4/8/8/3K4/8/2Q5/8 w - - 0 1",
    "k7/8/8/8/3K4/8/8/1Q6 w - - 0 1",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "3k4/8/8/8/8/8/8/3QK3 b - - 0 1",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
};

// Where the threads' time went over the whole run, as shares of the searches' wall time.
void PrintThreadTimes(int threads) {
  const double total = double(std::max<int64_t>(1, ParallelSearchNanos));
  Print("\nthread  searching  idle-spin  idle-sleep  wait-spin  wait-sleep      jobs  wake-us\n");
  for (int t = 0; t < threads; ++t) {
    const ThreadTimes& times = ThreadTime[t];
    const int64_t away = times.IdleSpin + times.IdleSleep + times.WaitSpin + times.WaitSleep;
    auto share = [total](int64_t nanos) { return 100.0 * double(nanos) / total; };
    Print("%6d  %8.1f%%  %8.1f%%  %9.1f%%  %8.1f%%  %9.1f%%  %8lld  %7.1f\n", t,
          share(std::max<int64_t>(0, int64_t(total) - away)), share(times.IdleSpin), share(times.IdleSleep), share(times.WaitSpin),
          share(times.WaitSleep), (long long)times.Jobs,
          times.Jobs ? double(times.WakeDelay) / double(times.Jobs) / 1000.0 : 0.0);
  }
}

}  // namespace

int BenchMain(int argc, char** argv) {
  long depth = DefaultBenchDepth;
  long threads = 1;
  for (int i = 2; i < argc; ++i) {
    char* endOfNumber = nullptr;
    if (i > 3) return RefuseArguments(argv[0], "bench takes DEPTH and THREADS, and '%s' is one argument too many", argv[i]);
    const long value = std::strtol(argv[i], &endOfNumber, 10);
    const bool bad = argv[i][0] == 0 || *endOfNumber != 0;
    if (i == 2 && (bad || value < 1 || value > MaxRootDepth / 2))
      return RefuseArguments(argv[0], "bench DEPTH must be a whole number from 1 to %d, not '%s'", MaxRootDepth / 2,
                             argv[i]);
    if (i == 3 && (bad || value < 1 || value > MaxSearchThreads))
      return RefuseArguments(argv[0], "bench THREADS must be a whole number from 1 to %d, not '%s'", MaxSearchThreads,
                             argv[i]);
    (i == 2 ? depth : threads) = value;
  }

  InitEngineTables();
  // One thread, no input, no report lines: only the node counts depend on the search. With
  // more threads the counts vary from run to run, and the threads' times are shown.
  DuzidozMode = threads > 1;
  CpuCount = threads;
  ResetThreadTimes();
  InputPolling = false;
  SearchReports = false;
  Position* pos = &MainPosition;
  char go[32];
  std::snprintf(go, sizeof go, "go depth %ld", depth);

  uint64_t total = 0;
  int64_t elapsed = 0;  // searching only: each new game's table clear is left out
  int index = 0;
  for (const char* fen : BenchPositions) {
    char command[256 + 2] = {};
    std::snprintf(command, sizeof command - 2, "fen %s", fen);
    NewGame(pos);
    ParsePositionCommand(pos, command);
    ParseGo(go, pos);
    const int64_t start = TickMicroseconds();
    RunSearch(pos);
    elapsed += TickMicroseconds() - start;
    const uint64_t nodes = SearchNodes();
    total += nodes;
    Print("%2d %-5s %12llu  %s\n", ++index, MoveToText(RootBestMove), (unsigned long long)nodes, fen);
  }
  if (threads > 1) PrintThreadTimes(int(threads));
  const uint64_t ms = elapsed > 0 ? uint64_t(elapsed) / 1000 : 0;
  Print("\nNodes searched: %llu\n", (unsigned long long)total);
  Print("Nodes/second: %llu\n", (unsigned long long)(ms > 0 ? total * 1000 / ms : total * 1000));
  return 0;
}
