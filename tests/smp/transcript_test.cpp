// The built engine with DuzidozMode on: legal moves with every thread count, many stopped
// searches in a row, thread counts changed between searches, one thread searching exactly like
// the single-thread engine, and (in a ThreadSanitizer build) no reported race.
#include <random>
#include <regex>

#include "engine/transcript.h"
#include "engine_session.h"
#include "smp_fixture.h"

namespace {

using Transcripts = SmpFixture;

constexpr int Long = 120000;  // ms: generous bound for searches that end by themselves

// The last report of a search without its clock readings: nodes, score, depth and line.
std::string FinalReport(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->compare(0, 10, "info time ") != 0 || it->find(" pv ") == std::string::npos) continue;
    return std::regex_replace(*it, std::regex("^info time \\d+ (nodes \\d+) nps \\d+ "), "$1 ");
  }
  return "";
}

void Configure(EngineSession& engine, bool duzidoz, int cpus) {
  engine.Send(std::string("setoption name DuzidozMode value ") + (duzidoz ? "true" : "false") + "\n");
  engine.Send("setoption name DuzidozCPUsSizings value " + std::to_string(cpus) + "\n");
}

// A search from the position, its best move checked against the legal moves.
std::string SearchLegal(EngineSession& engine, const std::string& position, const std::string& go) {
  SmpFixture::SetPosition(position);
  const std::set<std::string> legal = SmpFixture::LegalMoves();
  engine.Send("position " + position + "\n" + go + "\n");
  std::vector<std::string> lines;
  EXPECT_TRUE(engine.WaitFor("bestmove", Long, &lines));
  const std::string move = BestMoveOf(lines);
  EXPECT_TRUE(legal.count(move)) << position << ": " << move;
  return move;
}

TEST_F(Transcripts, EveryThreadCountFindsLegalMoves) {
  // Counts beyond the machine's processors search on as many threads as it has.
  for (int cpus : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE(cpus);
    EngineSession engine;
    Configure(engine, true, cpus);
    for (const std::string& position : SmpPositions) SearchLegal(engine, position, "go depth 9");
    SearchLegal(engine, SmpPositions[1], "go movetime 300");
    EXPECT_EQ(engine.Quit(), 0);
  }
}

TEST_F(Transcripts, HundredsOfStoppedSearchesNeverHang) {
  EngineSession engine;
  Configure(engine, true, 4);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    engine.Send("position " + SmpPositions[i % SmpPositions.size()] + "\n");
    if (i % 3 == 0) {
      engine.Send("go infinite\n");
      usleep(1000 * (i % 7));
      engine.Send("stop\n");
    } else {
      engine.Send(i % 3 == 1 ? "go movetime 1\n" : "go movetime 8\n");
    }
    ASSERT_TRUE(engine.WaitFor("bestmove", 20000));
    // The engine still answers between searches.
    if (i % 50 == 0) {
      engine.Send("isready\n");
      ASSERT_TRUE(engine.WaitFor("readyok", 20000));
    }
  }
  SearchLegal(engine, SmpPositions[2], "go depth 10");
  EXPECT_EQ(engine.Quit(), 0);
}

TEST_F(Transcripts, SixteenThreadsStoppedAtRandomTimesAnswerEveryRequest) {
  // Sixteen threads asked for (as many as the machine gives search): 200 searches, each asked
  // whether it is ready while it runs and stopped at a random moment, each answering a legal
  // move; between them the option names the threads the standard way too.
  EngineSession engine;
  engine.Send("setoption name Threads value 16\n");
  std::mt19937 random(16);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const std::string& position = SmpPositions[i % SmpPositions.size()];
    SmpFixture::SetPosition(position);
    const std::set<std::string> legal = SmpFixture::LegalMoves();
    engine.Send("position " + position + "\n" + (i % 4 == 3 ? "go movetime 40\n" : "go infinite\n"));
    usleep(useconds_t(1000 * (random() % 25)));
    engine.Send("isready\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.WaitFor("readyok", 20000, &lines));
    usleep(useconds_t(1000 * (random() % 10)));
    engine.Send("stop\n");
    // A timed search may have answered before readyok (a loaded machine answers isready late);
    // its bestmove then stands just before readyok.
    const bool answered = lines.size() >= 2 && lines[lines.size() - 2].rfind("bestmove ", 0) == 0;
    if (answered) lines.pop_back();
    else ASSERT_TRUE(engine.WaitFor("bestmove", 20000, &lines));
    EXPECT_EQ(legal.count(BestMoveOf(lines)), 1u) << BestMoveOf(lines);
  }
  EXPECT_EQ(engine.Quit(), 0);
}

TEST_F(Transcripts, ThreadCountsChangedBetweenSearches) {
  // Started with two threads, raised to four (the missing workers are made then), lowered and
  // raised again, and switched off and on.
  EngineSession engine;
  int step = 0;
  for (int cpus : {2, 4, 1, 8, 3, 2, 4}) {
    SCOPED_TRACE(cpus);
    Configure(engine, true, cpus);
    SearchLegal(engine, SmpPositions[step++ % SmpPositions.size()], "go depth 11");
    SearchLegal(engine, SmpPositions[1], "go movetime 100");
  }
  Configure(engine, false, 4);
  SearchLegal(engine, SmpPositions[3], "go depth 9");
  Configure(engine, true, 4);
  SearchLegal(engine, SmpPositions[3], "go depth 11");
  EXPECT_EQ(engine.Quit(), 0);
}

TEST_F(Transcripts, OneThreadSearchesExactlyLikeTheSingleThreadEngine) {
  const char* const depths[] = {"go depth 10", "go depth 11", "go depth 9"};
  for (int i = 0; i < 3; ++i) {
    const std::string& position = SmpPositions[i + 1];
    SCOPED_TRACE(position);
    std::string reports[2];
    for (int duzidoz = 0; duzidoz < 2; ++duzidoz) {
      EngineSession engine;
      Configure(engine, duzidoz == 1, 1);
      engine.Send("position " + position + "\n" + depths[i] + "\n");
      std::vector<std::string> lines;
      ASSERT_TRUE(engine.WaitFor("bestmove", Long, &lines));
      reports[duzidoz] = FinalReport(lines) + " / " + lines.back();
      EXPECT_EQ(engine.Quit(), 0);
    }
    EXPECT_NE(reports[0].find("nodes "), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0], reports[1]);
  }
}

TEST_F(Transcripts, StoppedAndFinishedSearchesInARowReportNoRace) {
  // Meant for the ThreadSanitizer build, where any race or lock-order inversion is reported on
  // standard error; elsewhere it is one more run of stopped and finished searches.
  for (int cpus : {2, 4}) {
    SCOPED_TRACE(cpus);
    EngineSession engine;
    Configure(engine, true, cpus);
    for (size_t i = 0; i < 4; ++i) {
      const std::string& position = SmpPositions[i];
      engine.Send("position " + position + "\ngo infinite\n");
      usleep(400000);
      engine.Send("stop\n");
      EXPECT_TRUE(engine.WaitFor("bestmove", Long));
      SearchLegal(engine, position, "go depth 8");
      SearchLegal(engine, position, "go movetime 200");
    }
    EXPECT_EQ(engine.Quit(), 0);
  }
}

}  // namespace
