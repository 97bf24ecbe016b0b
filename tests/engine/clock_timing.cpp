// Moves timed against clocks of a few milliseconds, through the built engine. These run alone
// (no other test takes the processors they measure).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/transcript.h"
#include "engine_session.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const FourThreads = "setoption name DuzidozMode value true\nsetoption name DuzidozCPUsSizings value 4\n";
const char* const Crowded = "2B5/1Nnqb1k1/8/1QB1b1qQ/2r4R/K3N3/3n1Q1q/3R1r2 b - - 0 1";
const char* const CrowdedWhite = "3r1R2/3N1q1Q/k3n3/2R4r/1qb1B1Qq/8/1nNQB1K1/2b5 w - - 0 1";

TEST(ClockTiming, HardLimitHeldOnTinyClocks) {
  if (QUENTAR_SANITIZED) GTEST_SKIP() << "a sanitizer build's timings measure its instrumentation";
  // The hard limit of a clock under 20 ms is 5 ms: the move comes well inside the clock.
  const char* const fens[] = {Crowded, CrowdedWhite, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                              "r2q1rk1/pp2ppbp/2p2np1/6B1/3PP1b1/Q1P2N2/P4PPP/3RKB1R b K - 0 13"};
  for (const char* threads : {"", FourThreads}) {
    for (int clock : {8, 10, 15}) {
      SCOPED_TRACE(std::string(*threads ? "4 threads, " : "") + "clock " + std::to_string(clock));
      EngineSession engine;
      engine.Send(threads);
      std::vector<double> times;
      for (int round = 0; round < 3; ++round) {
        for (const char* fen : fens) {
          engine.Send(std::string("ucinewgame\nposition fen ") + fen + "\nisready\n");
          ASSERT_TRUE(engine.WaitFor("readyok", 60000));
          const Clock::time_point start = Clock::now();
          engine.Send("go wtime " + std::to_string(clock) + " btime " + std::to_string(clock) + "\n");
          ASSERT_TRUE(engine.WaitFor("bestmove", 30000));
          times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
      }
      // A busy machine can only slow a move down, so the fastest shows what the engine does:
      // within a millisecond of the hard limit (checked once every 4096 moves, it overran by
      // milliseconds). The median stays inside the clock's reach, and no move is far beyond it.
      std::sort(times.begin(), times.end());
      EXPECT_LE(times.front(), 6.0);
      EXPECT_LE(times[times.size() / 2], clock + 10.0);
      EXPECT_LE(times.back(), clock + 60.0);
    }
  }
}

TEST(ClockTiming, FourThreadsOnTwoProcessorsKeepTheClock) {
  // Four threads on two processors keep the clock: the main thread is never starved of one.
  PinnedChildren two(2);
  EngineSession engine;
  engine.Send(std::string(FourThreads) + "position startpos\nisready\n");
  ASSERT_TRUE(engine.WaitFor("readyok", 60000));
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    const Clock::time_point start = Clock::now();
    engine.Send("go movetime 50\n");
    ASSERT_TRUE(engine.WaitFor("bestmove", 30000));
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  EXPECT_LE(times[2], 80.0);
}

TEST(ClockTiming, NodeLimitWithFourThreads) {
  // The helpers count on until the stop reaches them: with a processor each, within 1% and 100.
  EngineSession engine;
  engine.Send("setoption name DuzidozMode value true\nsetoption name DuzidozCPUsSizings value 4\n"
              "position startpos\ngo nodes 300000\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 60000, &lines));
  EXPECT_EQ(LegalMoves("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").count(BestMoveOf(lines)), 1u);
  const std::string& report = lines[lines.size() - 2];
  const long long nodes = std::stoll(report.substr(report.find(" nodes ") + 7));
  EXPECT_GE(nodes, 300000);
  EXPECT_LE(nodes, 300000 + 3000 + 100);
}

}  // namespace
