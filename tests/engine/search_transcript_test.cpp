// Searches through the built engine: limits, interruption by commands, end of input, positions
// without moves, and mates found with their distance.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/transcript.h"
#include "engine_session.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Long = 120000;  // ms: generous bound for searches that end by themselves

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const BlackFen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3";

long Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(SearchTranscript, DepthLimitEndsWithLegalBestmove) {
  const char* const fens[] = {
      StartFen,
      BlackFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",  // in check
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo depth 5\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
    EXPECT_EQ(LegalMoves(fen).count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
    // Depths 1 to 5, each announced, none beyond.
    EXPECT_GE(Count(lines, "info depth 5"), 1);
    EXPECT_EQ(Count(lines, "info depth 6"), 0);
    // The final report: the whole window, so the plain word "score", and depth 5.
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines[lines.size() - 2];
    EXPECT_TRUE(std::regex_match(last, std::regex("info time \\d+ nodes \\d+ nps \\d+ score (cp|mate) -?\\d+ "
                                                  "depth 5 seldepth 0 pv [a-h][1-8][a-h][1-8][nbrq]?( .*)?")))
        << last;
    EXPECT_EQ(last.substr(last.find(" pv ") + 4, BestMoveOf(lines).size()), BestMoveOf(lines));
    engine.Send("quit\n");
    EXPECT_EQ(engine.WaitExit(10000), 0);
  }
}

// Boards crowded with queens, where nearly every capture is met by another and most moves check:
// a depth or node limit must still be answered, in a second or so, with a legal move.
TEST(SearchTranscript, CrowdedBoardsAnswerBoundedRequests) {
  const char* const fens[] = {
      "6q1/1QP1q2k/B3q1R1/p1QQqqq1/1Q1q1N2/1PPr4/qQn1Q1QK/n1Q2r1R b - - 15 15",
      "qQ1R1q1Q/1q3qb1/QP1q2Q1/5R1Q/1KQ3B1/Rp2Q2r/2q3q1/1k3q2 w - - 0 1",
      "1q6/Q1R2K2/r3Qn2/Q2qqRr1/q2q1q1N/kR1Q1Q1R/5q2/2qQ2Q1 b - - 0 1",
  };
  for (const char* given : fens) {
    for (bool mirrored : {false, true}) {
      const std::string fen = mirrored ? MirrorFen(given) : given;
      SCOPED_TRACE(fen);
      const std::set<std::string> legal = LegalMoves(fen);
      EngineSession engine;
      engine.Send("position fen " + fen + "\n");
      for (const char* request : {"go depth 1", "go depth 3", "go nodes 200000"}) {
        SCOPED_TRACE(request);
        engine.Send(std::string(request) + "\n");
        std::vector<std::string> lines;
        if (!engine.WaitFor("bestmove", Long, &lines)) {
          ADD_FAILURE() << "no bestmove";
          engine.Kill();
          break;
        }
        EXPECT_EQ(legal.count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
      }
    }
  }
}

TEST(SearchTranscript, SearchesFollowOneAnother) {
  EngineSession engine;
  for (int i = 0; i < 3; ++i) {
    engine.Send("position startpos moves e2e4\ngo depth 3\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
    EXPECT_EQ(LegalMoves("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").count(BestMoveOf(lines)), 1u);
  }
  engine.Send("isready\n");
  EXPECT_TRUE(engine.WaitFor("readyok", 10000));
}

TEST(SearchTranscript, InfiniteEndsOnStop) {
  EngineSession engine;
  engine.Send("position startpos\ngo infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 3", Long));
  usleep(300000);
  engine.Send("stop\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
  EXPECT_EQ(LegalMoves(StartFen).count(BestMoveOf(lines)), 1u);
  // stop with no search running does nothing.
  engine.Send("stop\nisready\n");
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("readyok", 10000, &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"readyok"});
}

// "infinite" means until "stop": a search that ends by itself (here at its last depth, in a few
// milliseconds, since the fifty-move rule makes every line a draw) holds its bestmove back.
TEST(SearchTranscript, InfiniteSearchThatEndsByItselfWaitsForStop) {
  const char* const fen = "4k3/8/8/8/8/8/8/R3K3 w - - 99 80";
  for (const char* release : {"stop\n", "ucinewgame\n", "quit\n"}) {
    SCOPED_TRACE(release);
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo infinite\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("info depth 125", Long, &lines));
    usleep(200000);
    engine.Send("isready\n");
    ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
    EXPECT_EQ(Count(lines, "bestmove"), 0);
    // Commands other than these four are dropped, as during any search.
    engine.Send("position startpos\ngo depth 1\nisready\n");
    lines.clear();
    ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
    EXPECT_EQ(lines, std::vector<std::string>{"readyok"});
    engine.Send(release);
    if (std::strcmp(release, "quit\n") == 0) {
      EXPECT_EQ(engine.WaitExit(20000), 0);
      EXPECT_EQ(Count(engine.All(), "bestmove"), 0);
      continue;
    }
    lines.clear();
    ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
    ASSERT_EQ(lines.size(), 2u);  // the final report, then the move
    EXPECT_NE(lines[0].find(" pv "), std::string::npos) << lines[0];
    EXPECT_EQ(LegalMoves(fen).count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
    // The game is the one it was (ucinewgame only ended the search); limits end searches again.
    engine.Send("go depth 4\n");
    lines.clear();
    ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
    EXPECT_EQ(LegalMoves(fen).count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
  }
}

// A line longer than the input buffer that has not ended yet is no reason to stop polling: the
// clock, the progress lines and the other commands go on, and the line is dropped whole.
TEST(SearchTranscript, LongUnfinishedLineNeverFreezesTheSearch) {
  const std::string partial(70000, 'x');
  EngineSession engine;
  engine.Send("position startpos\ngo movetime 2500\n");
  ASSERT_TRUE(engine.WaitFor("info depth 2", Long));
  engine.Send(partial);  // no newline yet
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines)) << "the search waited for the newline";
  EXPECT_GE(Count(lines, "info time"), 2) << "progress lines stopped";
  EXPECT_EQ(LegalMoves(StartFen).count(BestMoveOf(lines)), 1u);
  // The line ends here: none of it, its end included, is a command.
  engine.Send("stop\nisready\n");
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"readyok"});

  // The same during analysis: "stop" at the end of the long line is part of it, not a command.
  engine.Send("go infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 2", Long));
  engine.Send(partial + "stop\n");
  engine.Send("isready\n");
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
  EXPECT_EQ(Count(lines, "bestmove"), 0);
  engine.Send("stop\n");
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
  EXPECT_EQ(LegalMoves(StartFen).count(BestMoveOf(lines)), 1u);
}

TEST(SearchTranscript, IsReadyIsAnsweredAndTheSearchGoesOn) {
  EngineSession engine;
  engine.Send("position startpos\ngo infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 2", Long));
  engine.Send("isready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
  EXPECT_EQ(Count(lines, "bestmove"), 0);
  // Still searching: a further iteration follows (the search may have passed any fixed depth
  // before the poll read "isready", so wait for the next one rather than for a given depth).
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("info depth", Long, &lines));
  EXPECT_EQ(Count(lines, "bestmove"), 0);
  engine.Send("stop\n");
  EXPECT_TRUE(engine.WaitFor("bestmove", 20000));
}

TEST(SearchTranscript, QuitDuringSearchExitsWithoutBestmove) {
  EngineSession engine;
  engine.Send("position startpos\ngo infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 3", Long));
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(20000), 0);
  EXPECT_EQ(Count(engine.All(), "bestmove"), 0);
}

TEST(SearchTranscript, EndOfInputDuringSearchIsQuit) {
  EngineSession engine;
  engine.Send("position startpos\ngo infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 3", Long));
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(20000), 0);
  EXPECT_EQ(Count(engine.All(), "bestmove"), 0);
}

TEST(SearchTranscript, UciNewGameEndsTheSearchAndKeepsThePosition) {
  EngineSession engine;
  engine.Send(std::string("position fen ") + BlackFen + "\ngo infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 3", Long));
  engine.Send("ucinewgame\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
  const std::set<std::string> legal = LegalMoves(BlackFen);
  EXPECT_EQ(legal.count(BestMoveOf(lines)), 1u);
  // No new game was set up: the next search is still Black's.
  engine.Send("go depth 2\n");
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
  EXPECT_EQ(legal.count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
}

TEST(SearchTranscript, OtherCommandsDuringSearchAreDropped) {
  EngineSession engine;
  engine.Send(std::string("position fen ") + BlackFen + "\ngo infinite\n");
  ASSERT_TRUE(engine.WaitFor("info depth 3", Long));
  engine.Send("position startpos\ngo depth 1\nuci\nsetoption name Hash value 4\nucinewgamex\n");
  usleep(300000);
  engine.Send("stop\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
  // Nothing was queued: no second search, no identity.
  engine.Send("isready\n");
  ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
  EXPECT_EQ(Count(lines, "bestmove"), 1);
  EXPECT_EQ(Count(lines, "uciok"), 0);
  engine.Send("go depth 2\n");
  lines.clear();
  ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
  EXPECT_EQ(LegalMoves(BlackFen).count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
}

TEST(SearchTranscript, NoLegalMovePrintsBestmoveNull) {
  struct Case {
    const char* Fen;
    const char* Score;
  };
  const Case cases[] = {
      {"r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", "score mate 0"},  // mated
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "score mate 0"},       // mated
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "score cp 0"},                                        // stalemate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fen);
    ASSERT_TRUE(LegalMoves(c.Fen).empty());
    for (const char* go : {"go depth 6\n", "go infinite\n", "go wtime 1000 btime 1000\n"}) {
      EngineSession engine;
      // A search before leaves a full root list behind; none of it may come back.
      engine.Send("position startpos\ngo depth 2\n");
      ASSERT_TRUE(engine.WaitFor("bestmove", Long));
      engine.Send(std::string("position fen ") + c.Fen + "\n" + go);
      std::vector<std::string> lines;
      if (std::strstr(go, "infinite")) {
        // Analysis of a finished game still waits for "stop".
        engine.Send("isready\n");
        ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
        EXPECT_EQ(Count(lines, "bestmove"), 0);
        engine.Send("stop\n");
      }
      ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
      EXPECT_EQ(lines.back(), "bestmove NULL");
      ASSERT_GE(lines.size(), 2u);
      const std::string& report = lines[lines.size() - 2];
      EXPECT_NE(report.find(std::string(" ") + c.Score + " depth 0 seldepth 0 pv NULL"), std::string::npos) << report;
      EXPECT_EQ(Count(lines, "info depth"), 0);
    }
  }
}

TEST(SearchTranscript, MatesAreFoundWithTheirDistance) {
  struct Case {
    const char* Fen;
    const char* Mate;
  };
  const Case cases[] = {
      {"k7/8/8/2K5/8/8/8/1Q6 w - - 0 1", "mate 2"},
      {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", "mate 2"},
      {"k7/8/8/8/3K4/8/8/1Q6 w - - 0 1", "mate 3"},
      {"1q6/8/8/3k4/8/8/8/K7 b - - 0 1", "mate 3"},
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate 1"},
      {"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "mate 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fen);
    EngineSession engine;
    engine.Send(std::string("position fen ") + c.Fen + "\ngo depth 8\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
    ASSERT_GE(lines.size(), 2u);
    const std::string& report = lines[lines.size() - 2];
    EXPECT_NE(report.find(std::string(" score ") + c.Mate + " depth "), std::string::npos) << report;
    EXPECT_EQ(LegalMoves(c.Fen).count(BestMoveOf(lines)), 1u);
  }
}

TEST(SearchTranscript, CurrentMoveLinesInAnalysisFromTwelvePlies) {
  const char* const fen = "8/8/8/3k4/8/8/3KP3/8 w - - 0 1";
  const std::set<std::string> legal = LegalMoves(fen);
  for (const char* go : {"go depth 12\n", "go wtime 3600000 btime 3600000 depth 12\n"}) {
    SCOPED_TRACE(go);
    const bool analysis = std::string(go).find("wtime") == std::string::npos;
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\n" + go);
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
    bool deepEnough = false;
    long count = 0;
    int expected = 1;
    const std::regex currmove("info currmove (\\S+) currmovenumber (\\d+)");
    for (const std::string& line : lines) {
      if (line.rfind("info depth ", 0) == 0) {
        deepEnough = std::stoi(line.substr(11)) >= 12;
        expected = 1;
      }
      std::smatch m;
      if (!std::regex_match(line, m, currmove)) continue;
      ++count;
      EXPECT_TRUE(deepEnough) << line;
      EXPECT_EQ(legal.count(m[1]), 1u) << line;
      // Numbered from 1 in list order; a cutoff may end the list early.
      EXPECT_EQ(std::stoi(m[2]), expected++) << line;
    }
    if (analysis) {
      EXPECT_GT(count, 0);
    } else {
      EXPECT_EQ(count, 0);
    }
  }
}

TEST(SearchTranscript, MovetimeAndClockLimits) {
  {
    EngineSession engine;
    engine.Send("position startpos\n");
    const Clock::time_point start = Clock::now();
    engine.Send("go movetime 1000\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", 30000, &lines));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(ms, 900);
    EXPECT_LE(ms, 10000);
    EXPECT_EQ(LegalMoves(StartFen).count(BestMoveOf(lines)), 1u);
  }
  {
    // Two seconds, no increment: a hard limit of 990 ms (half the clock less 10 ms) and a target
    // of 45 ms. The move takes 35-70 ms in a release build, under 0.5 s in a sanitizer build on
    // two loaded cores; the bound leaves half a second past the hard limit, yet fails an engine
    // that spends the clock. The tables come first: the search's clock starts only once they are
    // in memory, which in a sanitizer build can take longer than the move.
    EngineSession engine;
    engine.Send(std::string("position fen ") + BlackFen + "\nisready\n");
    ASSERT_TRUE(engine.WaitFor("readyok", Long));
    const Clock::time_point start = Clock::now();
    engine.Send("go wtime 2000 btime 2000\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", 30000, &lines));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LE(ms, 1500);
    EXPECT_EQ(LegalMoves(BlackFen).count(BestMoveOf(lines)), 1u);
  }
}

TEST(SearchTranscript, ProgressLineOncePerSecond) {
  EngineSession engine;
  engine.Send("position startpos\ngo movetime 3500\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.WaitFor("bestmove", 60000, &lines));
  const std::regex progress("info time (\\d+) nodes \\d+ nps \\d+ cpuload \\d+");
  std::vector<long> times;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, progress)) times.push_back(std::stol(m[1]));
  }
  // Three at the first checks past 1, 2 and 3 s; a heavily loaded machine may push the third
  // past the end of the search.
  EXPECT_GE(times.size(), 2u);
  EXPECT_LE(times.size(), 3u);
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_GE(times[i], long(i + 1) * 1000);
    if (i > 0) {
      EXPECT_GE(times[i] - times[i - 1], 1000);
    }
  }
}

// The session's verdict on how the engine ended: an ending the test did not declare fails it, a
// declared one passes.
TEST(SessionVerdict, UndeclaredEndingsFailDeclaredOnesPass) {
  EXPECT_NONFATAL_FAILURE(
      {
        EngineSession engine;
        engine.Send("go depth 2 nonsense\n");
        EXPECT_TRUE(engine.WaitFor("*** ERRORE", 20000));
      },
      "engine exit status 1, expected 0");
  {
    EngineSession engine;
    engine.ExpectExit(1);
    engine.Send("go depth 2 nonsense\n");
    EXPECT_TRUE(engine.WaitFor("*** ERRORE", 20000));
  }
  EXPECT_NONFATAL_FAILURE(
      {
        EngineSession engine;
        engine.ExpectExit(1);
        engine.Send("isready\n");
        EXPECT_TRUE(engine.WaitFor("readyok", 20000));
      },
      "engine exit status 0, expected 1");
  EXPECT_NONFATAL_FAILURE(
      {
        EngineSession engine;
        engine.Send("go infinite\n");
        EXPECT_TRUE(engine.WaitFor("info depth 1", Long));
        if (engine.Pid() > 0) kill(engine.Pid(), SIGKILL);
      },
      "engine ended by signal 9");
  {
    EngineSession engine;
    engine.Send("go infinite\n");
    EXPECT_TRUE(engine.WaitFor("info depth 1", Long));
    engine.Kill();
  }
}

}  // namespace

// "readyok" means a search could start at once: the tables are already in memory, so the first
// search does not spend its time faulting them in. So does a "go" sent before they are ready.
TEST(SearchTranscript, TablesAreResidentBeforeReadyokAndBeforeASearch) {
  {
    EngineSession engine;
    engine.Send("uci\nisready\n");
    ASSERT_TRUE(engine.WaitFor("readyok", Long));
    EXPECT_GE(engine.ResidentAnonymousMb(), 128 + 2);  // default transposition table, pawn hash
    engine.Send("setoption name Hash value 1024\nisready\n");
    ASSERT_TRUE(engine.WaitFor("readyok", Long));
    EXPECT_GE(engine.ResidentAnonymousMb(), 1024 + 2);
    engine.Send("ucinewgame\nsetoption name PawnsZobrist value 64\nsetoption name Hash value 256\nisready\n");
    ASSERT_TRUE(engine.WaitFor("readyok", Long));
    const long resident = engine.ResidentAnonymousMb();
    EXPECT_GE(resident, 256 + 64);
    EXPECT_LT(resident, 1024) << "the old table is still held";
    engine.Send("quit\n");
    EXPECT_EQ(engine.WaitExit(Long), 0);
  }
  // No "isready": the search waits for the tables before it takes its start time.
  for (const char* burst : {"position startpos moves e2e4\ngo movetime 50\n",
                            "setoption name Hash value 1024\nposition startpos moves e2e4\ngo depth 5\n"}) {
    SCOPED_TRACE(burst);
    EngineSession engine;
    engine.Send(burst);
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
    EXPECT_EQ(LegalMoves("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").count(BestMoveOf(lines)), 1u);
    EXPECT_GE(engine.ResidentAnonymousMb(), std::strstr(burst, "1024") ? 1024 : 128);
    engine.Send("quit\n");
    EXPECT_EQ(engine.WaitExit(Long), 0);
  }
}
