// A legal move on every clock, through the built engine: tiny clocks on crowded boards, the hard
// limit held at a few milliseconds, threads pinned to fewer processors, short memory and stack,
// and a mate on the hundredth half move.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine/transcript.h"
#include "engine_session.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A crowded board whose first iteration is long, and its colour mirror.
const char* const Crowded = "2B5/1Nnqb1k1/8/1QB1b1qQ/2r4R/K3N3/3n1Q1q/3R1r2 b - - 0 1";
const char* const CrowdedWhite = "3r1R2/3N1q1Q/k3n3/2R4r/1qb1B1Qq/8/1nNQB1K1/2b5 w - - 0 1";

const char* const FourThreads = "setoption name DuzidozMode value true\nsetoption name DuzidozCPUsSizings value 4\n";

TEST(Clock, EveryWayOfStoppingEarlyAnswersALegalMove) {
  for (const char* fen : {Crowded, CrowdedWhite}) {
    const std::set<std::string> legal = LegalMoves(fen);
    for (const char* threads : {"", FourThreads}) {
      for (const char* go : {"go movetime 1\n", "go wtime 10 btime 10\n", "go wtime 1 btime 1\n",
                             "go nodes 1\n", "go infinite\nstop\n"}) {
        SCOPED_TRACE(std::string(fen) + (*threads ? " 4 threads " : " ") + go);
        EngineSession engine;
        engine.Send(std::string(threads) + "position fen " + fen + "\nisready\n");
        ASSERT_TRUE(engine.WaitFor("readyok", 60000));
        engine.Send(go);
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.WaitFor("bestmove", 30000, &lines));
        EXPECT_EQ(legal.count(BestMoveOf(lines)), 1u) << lines.back();
      }
    }
  }
}

TEST(Clock, ThreadsAboveTheProcessorsSearchOnTheProcessorsThereAre) {
  // Four threads asked for on one processor: one searches, so a node-limited search gives the
  // same count every time, as a single thread does.
  std::string reports[2];
  for (std::string& report : reports) {
    PinnedChildren one(1);
    EngineSession engine;
    engine.Send(std::string(FourThreads) + "position startpos moves e2e4\ngo nodes 200000\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", 60000, &lines));
    const std::string& last = lines[lines.size() - 2];
    report = last.substr(last.find(" nodes "), last.find(" nps ") - last.find(" nodes ")) + last.substr(last.find(" pv "));
  }
  EXPECT_EQ(reports[0], reports[1]);

}

// The engine started through sh with a resource limit set first.
Transcript Limited(const std::string& limit, const std::string& input) {
  TranscriptOptions options;
  options.Program = "/bin/sh";
  options.Args = {"-c", limit + "; exec " + std::string(QUENTAR_BINARY)};
  return RunTranscript({{input, 0}, {"quit\n", 1000}}, options);
}

TEST(Clock, ShortMemoryAndStackEndCleanly) {
  if (QUENTAR_SANITIZED) GTEST_SKIP() << "address-space limits do not mix with sanitizer shadow memory";
  const std::string search = "uci\nisready\nposition startpos moves e2e4\ngo depth 8\nisready\n";
  const std::string threaded = std::string("uci\n") + FourThreads + "isready\nposition startpos\ngo depth 8\nisready\n";
  for (const std::string& limit : {std::string("ulimit -v 100000"), std::string("ulimit -v 60000"),
                                   std::string("ulimit -s 1024")}) {
    for (const std::string& input : {search, threaded}) {
      SCOPED_TRACE(limit);
      Transcript t = Limited(limit, input);  // the search ends before the input does
      EXPECT_EQ(t.ExitCode, 0) << t.Out << t.Err;
      EXPECT_EQ(t.Err, "");
      EXPECT_NE(t.Out.find("\nbestmove "), std::string::npos) << t.Out;
    }
  }
  // A stack too small for a deep line: one line naming it, status 1, no signal.
  Transcript t = Limited("ulimit -s 256", "isready\n");
  EXPECT_EQ(t.ExitCode, 1);
  EXPECT_EQ(t.Err, "");
  EXPECT_EQ(t.Out, std::string(EngineBanner) + "*** ERRORE *** memoria insufficiente: pila della macchina (ulimit -s)\n");
}

TEST(Clock, MateOnTheHundredthHalfMoveStands) {
  for (const char* fen : {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 60", "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 99 60"}) {
    SCOPED_TRACE(fen);
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo depth 6\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", 60000, &lines));
    EXPECT_EQ(BestMoveOf(lines), fen[0] == '6' ? "d1d8" : "d8d1");
    EXPECT_NE(lines[lines.size() - 2].find(" score mate 1 "), std::string::npos) << lines[lines.size() - 2];
  }
  // Any other move that reaches the hundredth half move draws.
  EngineSession engine;
  engine.Send("position fen 8/8/8/4k3/8/8/8/5RK1 w - - 99 60\ngo depth 6\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 60000, &lines));
  EXPECT_NE(lines[lines.size() - 2].find(" score cp 0 "), std::string::npos) << lines[lines.size() - 2];
}

TEST(Clock, HeldSearchReportsItsOwnTime) {
  // An infinite search that ends by itself at once, held for two seconds: its report's time is
  // the search's, not the wait's.
  EngineSession engine;
  engine.Send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite depth 1\n");
  std::vector<std::string> lines;
  EXPECT_FALSE(engine.WaitFor("bestmove", 1500, &lines));
  engine.Send("stop\n");
  ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
  const std::string& report = lines[lines.size() - 2];
  ASSERT_EQ(report.rfind("info time ", 0), 0u) << report;
  EXPECT_LT(std::stoi(report.substr(10)), 500) << report;
}

}  // namespace
