// The requests beyond depth and clock limits, through the built engine: node and mate limits,
// searchmoves, pondering, MultiPV, the Clear Hash button, the standard score lines and blanks
// anywhere the protocol allows them.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/transcript.h"
#include "engine_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Long = 120000;  // ms: generous bound for searches that end by themselves

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const BlackFen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3";

// The words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The word after `key` in a line ("" when absent).
std::string After(const std::string& line, const std::string& key) {
  const std::vector<std::string> w = Words(line);
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == key) return w[i + 1];
  return "";
}

struct Answer {
  std::string Move, Ponder;
  std::string Report;  // the last info line with a pv
  std::vector<std::string> Lines;
};

// Waits for the search's bestmove and splits what came before it.
Answer Await(EngineSession& engine, int ms = Long) {
  Answer a;
  EXPECT_TRUE(engine.WaitFor("bestmove", ms, &a.Lines));
  if (a.Lines.empty()) return a;
  const std::vector<std::string> w = Words(a.Lines.back());
  if (w.size() >= 2) a.Move = w[1];
  if (w.size() == 4 && w[2] == "ponder") a.Ponder = w[3];
  for (auto it = a.Lines.rbegin(); it != a.Lines.rend(); ++it)
    if (it->find(" pv ") != std::string::npos) {
      a.Report = *it;
      break;
    }
  return a;
}

long long Ms(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

TEST(Requests, NodeLimitStopsAtTheCountAndRepeatsIt) {
  for (const char* fen : {StartFen, BlackFen}) {
    const std::set<std::string> legal = LegalMoves(fen);
    for (long long n : {1LL, 700LL, 25000LL, 400000LL}) {
      SCOPED_TRACE(std::string(fen) + " nodes " + std::to_string(n));
      std::string first;
      for (int run = 0; run < 2; ++run) {
        EngineSession engine;
        engine.Send(std::string("position fen ") + fen + "\ngo nodes " + std::to_string(n) + "\n");
        const Answer a = Await(engine);
        EXPECT_EQ(legal.count(a.Move), 1u) << a.Move;
        const long long nodes = std::stoll(After(a.Report, "nodes"));
        // Never more than the limit, 1% and 100 beyond; never less unless the search ends first.
        EXPECT_GE(nodes, n);
        EXPECT_LE(nodes, n + n / 100 + 100);
        // One thread: the same count and move on every run.
        const std::string result = a.Move + " " + std::to_string(nodes);
        if (run == 0) first = result;
        else EXPECT_EQ(result, first);
      }
    }
  }
}

// Mates checked by hand (the distances also by MatesAreFoundWithTheirDistance).
struct MateCase {
  const char* Fen;
  int Moves;
};
const MateCase Mates[] = {
    {"k7/8/8/2K5/8/8/8/1Q6 w - - 0 1", 2}, {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 2},
    {"7K/8/5k2/8/8/8/8/r7 b - - 0 1", 2},  {"k7/8/8/8/3K4/8/8/1Q6 w - - 0 1", 3},
    {"1q6/8/8/3k4/8/8/8/K7 b - - 0 1", 3},
};

TEST(Requests, MateLimitAnswersOnceTheMateIsFound) {
  for (const MateCase& c : Mates) {
    SCOPED_TRACE(c.Fen);
    EngineSession engine;
    engine.Send(std::string("position fen ") + c.Fen + "\ngo mate " + std::to_string(c.Moves) + "\n");
    const Answer a = Await(engine);
    EXPECT_NE(a.Report.find(" score mate " + std::to_string(c.Moves) + " "), std::string::npos) << a.Report;
    EXPECT_EQ(LegalMoves(c.Fen).count(a.Move), 1u);
  }
}

TEST(Requests, MateLimitWithoutTheMateWaitsForStopOrItsOtherLimit) {
  const char* const fen = "k7/8/8/8/3K4/8/8/1Q6 w - - 0 1";  // mate in 3, not in 2
  {
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo mate 2\n");
    std::vector<std::string> lines;
    EXPECT_FALSE(engine.WaitFor("bestmove", 1500, &lines));
    engine.Send("stop\n");
    const Answer a = Await(engine, 20000);
    EXPECT_EQ(LegalMoves(fen).count(a.Move), 1u);
  }
  {
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo mate 2 depth 4\n");
    const Answer a = Await(engine);
    EXPECT_EQ(After(a.Report, "depth"), "4");
  }
}

TEST(Requests, SearchmovesLimitsTheRoot) {
  struct Case {
    const char* Fen;
    const char* Go;
    std::set<std::string> Allowed;  // empty: every legal move
  };
  const Case cases[] = {
      {StartFen, "go depth 6 searchmoves a2a3 h2h4", {"a2a3", "h2h4"}},
      {StartFen, "go searchmoves b1a3 e2e5 zz e7e5 depth 5", {"b1a3"}},  // illegal words pass
      {StartFen, "go searchmoves e2e5 a1a1 depth 4", {}},               // none legal: every move
      {BlackFen, "go depth 6 searchmoves a7a6 f8b4", {"a7a6", "f8b4"}},
      {BlackFen, "go movetime 200 searchmoves g8f6", {"g8f6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Go);
    EngineSession engine;
    engine.Send(std::string("position fen ") + c.Fen + "\n" + c.Go + "\n");
    const Answer a = Await(engine);
    const std::set<std::string> allowed = c.Allowed.empty() ? LegalMoves(c.Fen) : c.Allowed;
    EXPECT_EQ(allowed.count(a.Move), 1u) << a.Move;
    for (const std::string& line : a.Lines) {
      if (line.find(" pv ") == std::string::npos) continue;
      EXPECT_EQ(allowed.count(After(line, "pv")), 1u) << line;
    }
  }
}

TEST(Requests, PonderhitStartsTheClockAndStopAnswersAtOnce) {
  for (const char* fen : {StartFen, BlackFen}) {
    SCOPED_TRACE(fen);
    const std::set<std::string> legal = LegalMoves(fen);
    {
      // Two seconds each: a hard limit of 990 ms from the ponderhit, and nothing before it.
      EngineSession engine;
      engine.Send(std::string("position fen ") + fen + "\nisready\n");
      ASSERT_TRUE(engine.WaitFor("readyok", Long));
      engine.Send("go ponder wtime 2000 btime 2000\n");
      std::vector<std::string> lines;
      EXPECT_FALSE(engine.WaitFor("bestmove", 1200, &lines)) << "no bestmove while pondering";
      const Clock::time_point hit = Clock::now();
      engine.Send("ponderhit\n");
      const Answer a = Await(engine, 30000);
      EXPECT_LE(Ms(hit), 1500);
      EXPECT_EQ(legal.count(a.Move), 1u);
    }
    {
      EngineSession engine;
      engine.Send(std::string("position fen ") + fen + "\ngo ponder wtime 600000 btime 600000\n");
      std::vector<std::string> lines;
      EXPECT_FALSE(engine.WaitFor("bestmove", 500, &lines));
      const Clock::time_point stop = Clock::now();
      engine.Send("stop\n");
      const Answer a = Await(engine, 30000);
      EXPECT_LE(Ms(stop), 1000);
      EXPECT_EQ(legal.count(a.Move), 1u);
    }
  }
}

TEST(Requests, PonderSearchThatEndsByItselfWaitsForPonderhit) {
  EngineSession engine;
  engine.Send("position startpos\ngo ponder depth 3 wtime 60000 btime 60000\n");
  std::vector<std::string> lines;
  EXPECT_FALSE(engine.WaitFor("bestmove", 800, &lines));
  engine.Send("ponderhit\n");
  const Answer a = Await(engine, 20000);
  EXPECT_EQ(After(a.Report, "depth"), "3");
}

TEST(Requests, BestmoveNamesThePrincipalVariationsReply) {
  for (const char* fen : {StartFen, BlackFen}) {
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo depth 8\n");
    const Answer a = Await(engine);
    const std::vector<std::string> pv = Words(a.Report.substr(a.Report.find(" pv ") + 4));
    ASSERT_GE(pv.size(), 2u) << a.Report;
    EXPECT_EQ(a.Move, pv[0]);
    EXPECT_EQ(a.Ponder, pv[1]);
  }
  // Without a reply on the line (the side to move mates at once) there is no ponder word.
  EngineSession engine;
  engine.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo depth 4\n");
  const Answer a = Await(engine);
  EXPECT_EQ(a.Lines.back(), "bestmove d1d8");
}

TEST(Requests, MultiPvReportsDistinctOrderedLines) {
  for (const char* fen : {StartFen, BlackFen}) {
    SCOPED_TRACE(fen);
    const std::set<std::string> legal = LegalMoves(fen);
    EngineSession engine;
    engine.Send(std::string("setoption name MultiPV value 3\nposition fen ") + fen + "\ngo depth 9\n");
    const Answer a = Await(engine);
    // The final report: lines 1 to 3, the best first, each a different legal move.
    std::vector<std::string> last(a.Lines.end() - 4, a.Lines.end() - 1);
    std::set<std::string> moves;
    int previous = 100000;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(After(last[i], "multipv"), std::to_string(i + 1)) << last[i];
      EXPECT_EQ(After(last[i], "depth"), "9") << last[i];
      EXPECT_EQ(After(last[i], "score"), "cp") << last[i];
      const int score = std::stoi(After(last[i], "cp"));
      EXPECT_LE(score, previous) << last[i];
      previous = score;
      const std::string move = After(last[i], "pv");
      EXPECT_EQ(legal.count(move), 1u) << move;
      moves.insert(move);
    }
    EXPECT_EQ(moves.size(), 3u);
    EXPECT_EQ(a.Move, After(last[0], "pv"));
    // Every iteration printed its three lines.
    long lines = 0;
    for (const std::string& line : a.Lines) lines += line.find(" multipv ") != std::string::npos;
    EXPECT_GE(lines, 3 * 9);
  }
  // More lines than moves (h2h3, h2h4, h1g1, h1g2): as many lines as there are moves.
  EngineSession engine;
  engine.Send("setoption name MultiPV value 5\nposition fen 7k/8/8/8/8/8/7P/7K w - - 0 1\ngo depth 4\n");
  const Answer a = Await(engine);
  EXPECT_EQ(After(a.Lines[a.Lines.size() - 2], "multipv"), "4");
}

TEST(Requests, MultiPvOneReportsAsBefore) {
  EngineSession engine;
  engine.Send("setoption name MultiPV value 3\nsetoption name MultiPV value 1\nposition startpos\ngo depth 6\n");
  const Answer a = Await(engine);
  for (const std::string& line : a.Lines) EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
}

TEST(Requests, ClearHashButtonClearsWhatANewGameClears) {
  // The same fixed-depth search after a search and the button as in a fresh engine.
  std::string fresh;
  {
    EngineSession engine;
    engine.Send("position startpos moves e2e4\ngo depth 9\n");
    fresh = After(Await(engine).Report, "nodes");
  }
  EngineSession engine;
  engine.Send("position startpos moves d2d4\ngo depth 10\n");
  Await(engine);
  engine.Send("setoption name Clear Hash\nposition startpos moves e2e4\ngo depth 9\n");
  EXPECT_EQ(After(Await(engine).Report, "nodes"), fresh);
}

TEST(Requests, ScoreLinesInTheStandardForm) {
  // Deep enough for aspiration windows, so that bounds appear; every score in the standard form.
  const std::regex scoreForm(".* score (cp|mate) -?[0-9]+( upperbound| lowerbound)? depth [0-9]+ .*");
  long bounds = 0;
  for (const char* fen : {"r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
                          "r2q1rk1/pp2ppbp/2p2np1/6B1/3PP1b1/Q1P2N2/P4PPP/3RKB1R b K - 0 13"}) {
    EngineSession engine;
    engine.Send(std::string("position fen ") + fen + "\ngo depth 10\n");
    for (const std::string& line : Await(engine).Lines) {
      if (line.find(" pv ") == std::string::npos) continue;
      EXPECT_TRUE(std::regex_match(line, scoreForm)) << line;
      bounds += line.find("bound") != std::string::npos;
    }
  }
  EXPECT_GT(bounds, 0);
}

TEST(Requests, BlanksAroundAndBetweenWordsOfSearchCommands) {
  {
    // A clock in tabs is a clock: the hard limit is 490 ms.
    EngineSession engine;
    engine.Send("position\tstartpos  moves \te2e4\nisready\n");
    ASSERT_TRUE(engine.WaitFor("readyok", Long));
    const Clock::time_point start = Clock::now();
    engine.Send("go\twtime\t1000\tbtime\t1000 \n");
    const Answer a = Await(engine, 30000);
    EXPECT_LE(Ms(start), 1000);
    EXPECT_EQ(LegalMoves("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").count(a.Move), 1u);
  }
  {
    // " stop" ends analysis, "isready " is answered during it, "quit " ends the engine.
    EngineSession engine;
    engine.Send("position startpos\n go infinite \n");
    ASSERT_TRUE(engine.WaitFor("info depth 3", Long));
    engine.Send("isready \n");
    ASSERT_TRUE(engine.WaitFor("readyok", 5000));
    engine.Send(" stop\n");
    Await(engine, 5000);
    engine.Send("quit \n");
    EXPECT_EQ(engine.WaitExit(5000), 0);
  }
}

}  // namespace
