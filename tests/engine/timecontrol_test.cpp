// The "go" parameters and the time budget, and the stop rules that read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/timecontrol.h"
#include "engine/transcript.h"
#include "search/nodes.h"
#include "search/root.h"

namespace {

struct GoCase {
  const char* Line;
  bool WhiteToMove;
  int Depth;
  int64_t Hard, Target, Easy, Late;
  bool NoClock;
};

constexpr int64_t U = UnlimitedTime;

Position* SideToMove(bool white) {
  static Position pos;
  pos.WhiteToMove = white ? 1 : 0;
  return &pos;
}

TEST(ParseGo, LimitsAndBudget) {
  const std::vector<GoCase> cases = {
      // Both clocks a minute, nothing else.
      {"go wtime 60000 btime 60000", true, 255, 29990000, 1363181, 340795, 1022385, false},
      {"go wtime 60000 btime 60000", false, 255, 29990000, 1363181, 340795, 1022385, false},
      // Moves to go above 25 count as 25; the increment is added to the target.
      {"go wtime 60000 winc 1000 movestogo 40", true, 255, 29612244, 3400000, 850000, 2550000, false},
      // One move to go: the target is capped by the hard limit.
      {"go wtime 60000 movestogo 1", true, 255, 59000000, 59000000, 14750000, 44250000, false},
      // Only the side to move's clock counts.
      {"go wtime 1000 btime 60000", false, 255, 29990000, 1363181, 340795, 1022385, false},
      {"go wtime 60000", false, 255, U, U, U, U, true},
      {"go btime 60000 binc 2000", true, 255, U, U, U, U, true},
      // Ten milliseconds left: both floors.
      {"go wtime 10 btime 10", true, 255, 5000, 5000, 1250, 3750, false},
      {"go depth 0", true, 1, U, U, U, U, true},
      {"go depth 1", true, 1, U, U, U, U, true},
      {"go depth -4", true, 1, U, U, U, U, true},
      {"go depth 9", true, 9, U, U, U, U, true},
      {"go movetime 0", true, 255, 1000, U, U, U, true},
      {"go movetime 1500", true, 255, 1500000, U, U, U, true},
      {"go movetime 2500 depth 7", true, 7, 2500000, U, U, U, true},
      // A clock overrides the movetime.
      {"go movetime 500 wtime 60000", true, 255, 29990000, 1363181, 340795, 1022385, false},
      {"go infinite", true, 255, U, U, U, U, true},
      {"go", true, 255, U, U, U, U, true},
      {"go   depth    3   ", true, 3, U, U, U, U, true},
      // A parameter word that ends the line is ignored; nothing past the line is read.
      {"go depth", true, 255, U, U, U, U, true},
      {"go movetime", true, 255, U, U, U, U, true},
      {"go wtime", true, 255, U, U, U, U, true},
      {"go wtime 60000 btime 60000 movestogo", true, 255, 29990000, 1363181, 340795, 1022385, false},
      // A negative moves-to-go counts as none.
      {"go wtime 60000 movestogo -3", true, 255, 29990000, 1363181, 340795, 1022385, false},
      // No time left, or less than none: the minimum budget, never a negative one.
      {"go wtime 0", true, 255, 5000, 5000, 1250, 3750, false},
      {"go wtime -5000 winc -100000", true, 255, 5000, 5000, 1250, 3750, false},
      {"go wtime -60000 movestogo 10", true, 255, 5000, 5000, 1250, 3750, false},
      {"go wtime -99999999999999999999999 movestogo 25", true, 255, 5000, 5000, 1250, 3750, false},
      // Absurd values saturate instead of overflowing.
      {"go movetime 99999999999999999999999", true, 255, MaxClockMs * 1000, U, U, U, true},
      {"go movetime 9223372036854775807", true, 255, MaxClockMs * 1000, U, U, U, true},
      {"go wtime 99999999999999999999999", true, 255, MaxClockMs * 500 - 10000,
       (MaxClockMs * 500 - 10000) / 22, (MaxClockMs * 500 - 10000) / 22 / 4,
       (MaxClockMs * 500 - 10000) / 22 * 3 / 4, false},
      {"go wtime 99999999999999999999999 winc 99999999999999999999999 movestogo 25", true, 255,
       MaxClockMs * 1000 * 25 / 49 - 1000000, MaxClockMs * 1000 * 25 / 49 - 1000000,
       (MaxClockMs * 1000 * 25 / 49 - 1000000) / 4, (MaxClockMs * 1000 * 25 / 49 - 1000000) * 3 / 4, false},
      {"go depth 99999999999999999999", true, 2147483647, U, U, U, U, true},
  };
  for (const GoCase& c : cases) {
    SCOPED_TRACE(std::string(c.Line) + (c.WhiteToMove ? " (white)" : " (black)"));
    LastReportTime = 777;
    NoClockMode = !c.NoClock;
    ParseGo(c.Line, SideToMove(c.WhiteToMove));
    EXPECT_EQ(DepthLimit, c.Depth);
    EXPECT_EQ(HardLimit, c.Hard);
    EXPECT_EQ(TargetTime, c.Target);
    EXPECT_EQ(EasyTime, c.Easy);
    EXPECT_EQ(LateTime, c.Late);
    EXPECT_EQ(NoClockMode, c.NoClock);
    EXPECT_EQ(LastReportTime, 0);
  }
}

TEST(ParseGo, NothingCarriesOverToTheNextGo) {
  ParseGo("go depth 4 movetime 300", SideToMove(true));
  ParseGo("go", SideToMove(true));
  EXPECT_EQ(DepthLimit, 255);
  EXPECT_EQ(HardLimit, UnlimitedTime);
}

TEST(ParseGo, UnknownWordsAreFatal) {
  const char* const words[] = {"Ponder", "node", "Mate", "searchmove", "Depth", "5", "infinite2"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    const std::string line = std::string("go depth 3 ") + word + " 1\n";
    Transcript t = RunTranscript("position startpos\n" + line + "quit\n");
    EXPECT_FALSE(t.TimedOut);
    EXPECT_EQ(t.ExitCode, 1);
    EXPECT_EQ(t.Out, std::string(EngineBanner) + "*** ERRORE ***\ngo string: " + word + "\n");
  }
}

struct StopCase {
  int64_t Elapsed;
  int D;
  bool Dropped, Changed, Easy;
  bool Stop;
};

TEST(TimeIsUp, HardLimitAndSoftMarks) {
  ParseGo("go wtime 60000 btime 60000", SideToMove(true));  // hard 29.99 s, target 1.363181 s
  const std::vector<StopCase> cases = {
      // From make (d = 0): only the hard limit.
      {29990000, 0, false, false, false, false},
      {29990001, 0, false, false, false, true},
      {20000000, 0, false, false, true, false},
      // Iterations 1-7: nothing at all, not even the hard limit.
      {40000000, 1, false, false, false, false},
      {40000000, 7, false, false, true, false},
      // From iteration 8 on: the hard limit and the soft marks.
      {40000000, 8, true, true, false, true},
      {1363181, 8, false, true, false, true},   // target, score held
      {1363180, 8, false, true, false, false},
      {1363181, 8, true, true, false, false},   // the score dropped: keep going
      {340795, 9, true, true, true, true},      // one move stands out
      {340794, 9, true, true, true, false},
      {1022385, 10, false, false, false, true}, // late: the best move stayed
      {1022385, 10, false, true, false, false},
      {1022385, 10, true, false, false, false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "e " << c.Elapsed << " d " << c.D << " dropped " << c.Dropped
                                    << " changed " << c.Changed << " easy " << c.Easy);
    ScoreDropped = c.Dropped;
    RootChanged = c.Changed;
    EasyMove = c.Easy;
    EXPECT_EQ(TimeIsUp(c.Elapsed, c.D), c.Stop);
  }
  ParseGo("go infinite", SideToMove(true));
  ScoreDropped = RootChanged = EasyMove = false;
  EXPECT_FALSE(TimeIsUp(int64_t(1) << 50, 0));
  EXPECT_FALSE(TimeIsUp(int64_t(1) << 50, 20));
}

}  // namespace
