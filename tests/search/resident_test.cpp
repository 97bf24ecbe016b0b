// The tables a search reads are resident and zero before its clock starts: after start-up, after
// a new game and after every resize. A search in a warm engine then faults in no page at all.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/driver.h"
#include "search/root.h"
#include "search/search.h"
#include "test_support.h"

namespace {

struct Table {
  const char* Name;
  const void* Data;
  size_t Bytes;
};

std::vector<Table> SearchTables() {
  return {{"transposition table", TranspositionTable, size_t(HashMask + 4) * sizeof(HashEntry)},
          {"PV table", PvTable, size_t(PvTableSize) * sizeof(PvEntry)},
          {"pawn hash", PawnHashSlots(), size_t(PawnHashEntries()) * sizeof(PawnEntry)},
          // The slices of the four threads a search starts with; a further thread's slice is
          // filled as the thread is made.
          {"evaluation cache", EvalCache, 4 * sizeof(EvalCache[0])}};
}

// Pages of the block that are not in memory, asked of the kernel without touching them.
size_t MissingPages(const void* data, size_t bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
  std::vector<unsigned char> resident((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return resident.size();
  size_t missing = 0;
  for (unsigned char r : resident) missing += !(r & 1);
  return missing;
}

size_t NonZeroWords(const void* data, size_t bytes) {
  const uint64_t* words = static_cast<const uint64_t*>(data);
  size_t dirty = 0;
  for (size_t i = 0; i < bytes / 8; ++i) dirty += words[i] != 0;
  return dirty;
}

// The evaluation cache is cleared by new games only: a resize leaves its entries valid.
void ExpectReadyTables(const char* when, bool cacheCleared = true) {
  for (const Table& t : SearchTables()) {
    EXPECT_EQ(MissingPages(t.Data, t.Bytes), 0u) << t.Name << " pages not resident " << when;
    if (t.Data == EvalCache && !cacheCleared) continue;
    EXPECT_EQ(NonZeroWords(t.Data, t.Bytes), 0u) << t.Name << " not zero " << when;
  }
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

class ResidentTables : public testing::Test {
 protected:
  QuietSearches quiet;
  // A search of a new game, the way the engine makes it; the minor page faults of the search
  // itself (from "go" to "bestmove"), not of the new game before it.
  static long Search(const std::string& position, const char* go) {
    LoadPosition(position);
    ParseGo(go, &MainPosition);
    const long before = MinorFaults();
    RunSearch(&MainPosition);
    const long faults = MinorFaults() - before;
    EXPECT_NE(RootBestMove, 0);
    return faults;
  }
};

const char* const Middlegame = "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7";
const char* const Endgame = "fen 8/pp3k2/2p1p1p1/3pP1P1/3P4/1PP1K3/P7/8 w - - 0 30";

TEST_F(ResidentTables, AfterStartUpNewGamesAndResizes) {
  // As the engine starts: the table is filled in the background while "uciok" goes out.
  InitEngineTables(TableFill::Background);
  NewGame(&MainPosition);
  WaitForHash();
  ExpectReadyTables("after start-up");

  Search(Middlegame, "go depth 8");
  NewGame(&MainPosition);
  ExpectReadyTables("after a search and a new game");

  for (int mb : {8, 16, 4}) {
    SCOPED_TRACE(mb);
    Search(Endgame, "go depth 8");
    ResizeHash(mb);
    ResizePawnHash(mb / 4);
    ExpectReadyTables("after a resize", false);
  }
  ResizeHash(128);
  ResizePawnHash(2);
  ExpectReadyTables("after the resize back", false);
}

// A search that has to fault in a page cannot check its clock until the kernel is done.
TEST_F(ResidentTables, SearchOfANewGameFaultsInNothing) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers fault in their own shadow memory as the search goes";
#endif
  InitEngineTables();
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "four threads" : "one thread");
    DuzidozMode = threads;
    CpuCount = 4;
    Search(Middlegame, "go depth 10");  // warms up whatever a first search starts
    EXPECT_EQ(Search(Endgame, "go depth 14"), 0);
    EXPECT_EQ(Search(Middlegame, "go depth 10"), 0);
  }
}

}  // namespace
