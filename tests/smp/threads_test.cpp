// Whole searches with worker threads, in process: who takes part, what a changed thread count
// does, and the state every search leaves behind, however it ended.
#ifdef __linux__
#include <sched.h>
#endif

#include "search/root.h"
#include "smp_fixture.h"

namespace {

class Threads : public SmpFixture {
 protected:
  // One search of the position with the given thread count and "go" line.
  uint64_t Search(const std::string& position, int cpus, const char* go) {
    SetPosition(position);
    const std::set<std::string> legal = LegalMoves();
    DuzidozMode = true;
    CpuCount = cpus;
    ParseGo(go, &MainPosition);
    RunSearch(&MainPosition);
    if (!legal.empty()) {
      EXPECT_TRUE(legal.count(MoveToText(RootBestMove))) << MoveToText(RootBestMove);
    }
    ExpectQuiet();
    return SearchNodes();
  }

  // Between searches: every worker has left, nothing is taken, and the main Position is back at
  // its root.
  static void ExpectQuiet() {
    EXPECT_EQ(RunningCount.load(), 1);
    EXPECT_EQ(Stopping.load(), 0);
    for (auto& row : PositionPool)
      for (Position& p : row) EXPECT_EQ(p.InUse, 0);
    for (SplitPoint& sp : SplitPoints) EXPECT_EQ(sp.Active, 0);
    EXPECT_EQ(MainPosition.Current, MainPosition.PlyStack + 1);
  }

  // Threads a search may use here: no more than the processors the process may run on.
  static int Usable(int wanted) { return std::min(wanted, UsableProcessors()); }

  static uint64_t ThreadNodes(int t) {
    uint64_t n = 0;
    for (Position& p : PositionPool[t]) n += p.Nodes.load();
    return n;
  }
};

const char* const Middlegame = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";

TEST_F(Threads, OneCpuStartsNoWorkerAndSearchesThePoolRoot) {
  const int created = ThreadsCreated.load();
  const uint64_t nodes = Search(Middlegame, 1, "go depth 9");
  EXPECT_EQ(ThreadsCreated.load(), created);
  EXPECT_EQ(IdleCount.load(), 0);
  EXPECT_GT(nodes, 0u);
  EXPECT_EQ(nodes, PositionPool[0][0].Nodes.load());
  EXPECT_EQ(nodes, PoolNodes());
}

TEST_F(Threads, ARaisedCountGetsItsMissingWorkers) {
  Search(Middlegame, 2, "go depth 10");
  EXPECT_GE(ThreadsCreated.load(), Usable(2));
  Search(Middlegame, 4, "go depth 11");
  const int threads = Usable(4);
  EXPECT_EQ(ThreadsCreated.load(), threads);
  uint64_t sum = 0;
  for (int t = 0; t < threads; ++t) sum += ThreadNodes(t);
  for (int t = 1; t < threads; ++t) EXPECT_GT(ThreadNodes(t), 0u) << "thread " << t;
  EXPECT_EQ(SearchNodes(), sum);
}

TEST_F(Threads, ALoweredCountLeavesTheExtraWorkersAsleep) {
  // The most threads this machine lets the process run, then one fewer: the last one sleeps.
  const int most = Usable(4);
  if (most < 2) GTEST_SKIP() << "one processor: no worker to leave asleep";
  Search(Middlegame, most, "go depth 10");
  const uint64_t last = ThreadNodes(most - 1);
  const uint64_t nodes = Search("startpos", most - 1, "go depth 11");
  uint64_t sum = 0;
  for (int t = 0; t < most - 1; ++t) sum += ThreadNodes(t);
  EXPECT_EQ(ThreadNodes(most - 1), last);
  EXPECT_EQ(nodes, sum);
  Search(Middlegame, most, "go depth 10");
  EXPECT_GT(ThreadNodes(most - 1), 0u);
}

TEST_F(Threads, EightThreadsOnAnyMachine) {
  // More threads than a small machine has, on purpose: the split points, the pools and the stop
  // of eight threads (the thread sanitizer's gate runs this too).
  ProcessorsForSearch = 8;
  const uint64_t nodes = Search(Middlegame, 8, "go depth 12");
  uint64_t sum = 0;
  int working = 0;
  for (int t = 0; t < 8; ++t) sum += ThreadNodes(t), working += ThreadNodes(t) > 0;
  EXPECT_EQ(nodes, sum);
  EXPECT_GE(working, 6) << "most threads found work";
  for (int i = 0; i < 12; ++i) Search(SmpPositions[i % SmpPositions.size()], 8, i % 2 ? "go movetime 20" : "go movetime 50");
  ProcessorsForSearch = 0;
}

TEST_F(Threads, SearchesEndedByTheClockLeaveEveryThreadReady) {
  // Short clocks end most of these searches by the abort jump, in the middle of split points.
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    Search(SmpPositions[i % SmpPositions.size()], 2 + i % 3, i % 2 ? "go movetime 15" : "go movetime 40");
  }
  // Afterwards a search to a fixed depth still finishes normally on every thread.
  Search(Middlegame, 4, "go depth 11");
  for (int t = 1; t < Usable(4); ++t) EXPECT_GT(ThreadNodes(t), 0u) << "thread " << t;
}

#ifdef __linux__
// Idle threads spin only with a processor for each: the count is the affinity mask's (what
// taskset or a container allows), not the machine's.
TEST(UsableProcessors, FollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableProcessors(), CPU_COUNT(&saved));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessors(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
#endif

}  // namespace
