#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "board/makemove.h"
#include "board/tables.h"
#include "eval/pawns.h"
#include "test_support.h"

namespace {

// A position with only what the pawn evaluation reads: pieces, occupancy, kings, rights,
// PawnKey. White to move; the rights need no rooks.
struct TestBoard {
  LocalPosition own;
  Position& pos = *own.get();
  PlyState& ply = own.Stack[0];
};

std::unique_ptr<TestBoard> Board(const uint8_t* board, uint8_t castling) {
  auto b = std::make_unique<TestBoard>();
  LoadBoard(&b->pos, board, true, castling, 0, 0, {.Checked = false});
  return b;
}

// Builds a position from the placement field of a FEN record.
std::unique_ptr<TestBoard> Board(const char* placement, uint8_t castling = 0) {
  uint8_t board[64];
  ParseFenBoard(board, placement);
  return Board(board, castling);
}

// The same position with the ranks turned over and the colours swapped.
std::unique_ptr<TestBoard> Mirror(const TestBoard& from) {
  uint8_t board[64] = {};
  for (Square s = 0; s < 64; ++s) {
    const int code = from.pos.Board[s];
    if (code == Empty) continue;
    int mirrored = code ^ 8;
    if (KindOf(code) == LightBishop || KindOf(code) == DarkBishop) mirrored ^= 1;  // square colour flips
    board[s ^ 56] = uint8_t(mirrored);
  }
  const uint8_t rights = from.ply.Castling;
  return Board(board, uint8_t(((rights & 3) << 2) | (rights >> 2)));
}

PawnEntry Evaluate(const TestBoard& b) {
  PawnEntry e{};
  EvaluatePawns(&b.pos, &e);
  return e;
}

class PawnsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitBoardTables();
    InitPawnTables();
    ResizePawnHash(2);
    ClearPawnHash();
  }
};

struct StructureCase {
  const char* name;
  const char* placement;
  uint8_t castling;
  int mg, eg;
  uint8_t whitePassed, blackPassed;
  uint8_t whiteLight, whiteDark, blackLight, blackDark;
  uint8_t whiteFiles, blackFiles, openFiles;
  uint8_t whiteDamping, blackDamping;
};

// Every number below was worked out by hand from the scoring rules.
const StructureCase StructureCases[] = {
    // Only the castling terms: +5 for each White right, -5 for Black's one.
    {"no pawns, KQk", "4k3/8/8/8/8/8/8/4K3", 7, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 36, 36},
    {"no pawns, no rights", "4k3/8/8/8/8/8/8/4K3", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 36, 36},
    // Island -3, isolated (-15,-20), PassedBase[3] (10,10), kings -6 and -6 in the endgame.
    {"lone e4", "4k3/8/8/8/4P3/8/8/4K3", 0, -5, -25, 16, 0, 5, 0, 0, 0, 1, 0, 7, 25, 36},
    // Split pair (-1,-2) on the c-pawn, two isolated pawns, two islands.
    {"split a2 c2", "4k3/8/8/8/8/8/P1P5/4K3", 0, -31, -42, 5, 0, 3, 0, 0, 0, 2, 0, 6, 16, 36},
    // b3 joins them: one island, no split pair, nothing isolated.
    {"a2 b3 c2", "4k3/8/8/8/8/1P6/P1P5/4K3", 0, 0, 3, 7, 0, 5, 0, 0, 0, 3, 0, 5, 9, 36},
    // Open backward e3, candidate c5 (one stopper, one defender), protected passer, half-open d5.
    {"candidate and backward", "7k/8/1p6/2Pp4/1P3P2/4P3/8/7K", 0, 40, 107, 36, 0, 0, 11, 5, 2, 4, 2, 3, 6, 20},
    // Closed doubled isolated pawns, far passers with king distances, pawns touching both kings.
    {"doubled and contacts", "4k3/5P2/3p4/3P4/3P4/8/4p3/4K3", 7, -18, 28, 32, 16, 12, 5, 2, 6, 2, 2, 5, 20, 20},
    // Open doubled isolated h-pawn, d6 connected to two earlier passers.
    {"connected passers", "7k/8/3P4/2P1P2P/7P/8/8/K7", 0, 117, 188, 156, 0, 1, 12, 0, 0, 4, 0, 4, 4, 36},
    // Closed backward d3 (-5,-5), Black's open backward e5 with a half-open bonus.
    {"closed backward", "4k3/8/8/4p3/2Pp4/3P4/8/4K3", 0, 10, 18, 4, 0, 9, 0, 0, 15, 2, 2, 5, 20, 20},
    {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 15, 0, 0, 0, 0, 6, 6, 6, 6, 8, 8, 0, 0, 0},
};

TEST_F(PawnsTest, StructureExamples) {
  for (const StructureCase& c : StructureCases) {
    SCOPED_TRACE(c.name);
    const auto b = Board(c.placement, c.castling);
    const PawnEntry e = Evaluate(*b);
    EXPECT_EQ(Middlegame(e.PawnScore), c.mg);
    EXPECT_EQ(Endgame(e.PawnScore), c.eg);
    EXPECT_EQ(e.PawnScore, Pack(c.mg, c.eg));
    EXPECT_EQ(e.WhitePassedFiles, c.whitePassed);
    EXPECT_EQ(e.BlackPassedFiles, c.blackPassed);
    EXPECT_EQ(e.WhiteLightPawns, c.whiteLight);
    EXPECT_EQ(e.WhiteDarkPawns, c.whiteDark);
    EXPECT_EQ(e.BlackLightPawns, c.blackLight);
    EXPECT_EQ(e.BlackDarkPawns, c.blackDark);
    EXPECT_EQ(e.WhiteFiles, c.whiteFiles);
    EXPECT_EQ(e.BlackFiles, c.blackFiles);
    EXPECT_EQ(e.OpenFiles, c.openFiles);
    EXPECT_EQ(e.WhiteDamping, c.whiteDamping);
    EXPECT_EQ(e.BlackDamping, c.blackDamping);
    EXPECT_EQ(e.Reserved, 0);
    EXPECT_EQ(e.Lock, b->ply.PawnKey);
  }
}

struct ShelterCase {
  const char* name;
  const char* placement;
  Square king;
  bool white;
  int penalty;
};

TEST_F(PawnsTest, KingShelterExamples) {
  const ShelterCase cases[] = {
      // No escape square (10), f2 on the diagonal (0), no enemy pawns: storm 5 + 10 + 10.
      {"g1 f2 g2 h2", "6k1/8/8/8/8/8/5PPP/6K1", G1, true, 35},
      {"g8 f7 g7 h7", "6k1/5ppp/8/8/8/8/8/6K1", G8, false, 35},
      // Shelter 15 (g3 moved), storm h5 5, g4 rammed on g3 halved 20 -> 10, open f-file 10.
      {"g1 f2 g3 h2 against g4 h5", "6k1/8/8/7p/6p1/6P1/5P1P/6K1", G1, true, 40},
      {"g8 mirrored", "6k1/5p1p/6p1/6P1/7P/8/8/6K1", G8, false, 40},
      // Missing c-pawn 30, d3 on the b1 king's diagonal at rank index 2 costs 2, storm 25.
      {"b1 a2 b2 d3", "4k3/8/8/8/8/3P4/PP6/1K6", B1, true, 57},
      // Bare king on e1: 30 + 55 + 30, diagonal 4, storm 25.
      {"bare e1", "4k3/8/8/8/8/8/8/4K3", E1, true, 144},
      {"initial e1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", E1, true, 10},
      {"initial e8", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", E8, false, 10},
  };
  for (const ShelterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = Board(c.placement);
    EXPECT_EQ(c.white ? KingShelterWhite(&b->pos, c.king) : KingShelterBlack(&b->pos, c.king), c.penalty);
  }
}

TEST_F(PawnsTest, ShelterFieldsTakeTheCastlingSquares) {
  // On e1 the king has only f2 in front: 0 + 55 + 30 + diagonal 4 + storm 25 = 114.
  const char* placement = "4k3/8/8/8/8/8/5PPP/4K3";
  EXPECT_EQ(KingShelterWhite(&Board(placement)->pos, E1), 114);
  EXPECT_EQ(Evaluate(*Board(placement, 0)).WhiteShelter, 114 * 65536);
  // With the short right the shelter on g1 (35) plus 5 is counted instead.
  EXPECT_EQ(Evaluate(*Board(placement, WhiteKingSide)).WhiteShelter, 40 * 65536);
  // The long right alone does not help: c1 is worse than e1.
  EXPECT_EQ(Evaluate(*Board(placement, WhiteQueenSide)).WhiteShelter, 114 * 65536);
  // Black's rights never touch White's shelter.
  EXPECT_EQ(Evaluate(*Board(placement, BlackKingSide | BlackQueenSide)).WhiteShelter, 114 * 65536);

  const PawnEntry initial = Evaluate(*Board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 15));
  EXPECT_EQ(initial.WhiteShelter, 10 * 65536);
  EXPECT_EQ(initial.BlackShelter, 10 * 65536);
  EXPECT_EQ(Middlegame(initial.WhiteShelter), 10);
  EXPECT_EQ(Endgame(initial.WhiteShelter), 0);
}

// Random pawn structures: turning the board over and swapping colours must negate the score and
// swap every White/Black field, which checks the Black twin against the White one.
TEST_F(PawnsTest, MirroredPositionsGiveMirroredEntries) {
  std::mt19937_64 rng(20240611);
  for (int trial = 0; trial < 3000; ++trial) {
    uint8_t board[64] = {};
    for (int code : {WhitePawn, BlackPawn}) {
      const int count = int(rng() % 9);
      for (int i = 0; i < count; ++i) {
        const Square s = Square(8 + rng() % 48);
        if (board[s] == Empty) board[s] = uint8_t(code);
      }
    }
    for (int code : {WhiteKing, BlackKing}) {
      Square s;
      do s = Square(rng() % 64); while (board[s] != Empty);
      board[s] = uint8_t(code);
    }
    const auto b = Board(board, uint8_t(rng() % 16));
    const auto m = Mirror(*b);

    const PawnEntry e = Evaluate(*b);
    const PawnEntry f = Evaluate(*m);
    SCOPED_TRACE(trial);
    ASSERT_EQ(e.PawnScore, -f.PawnScore);
    ASSERT_EQ(e.WhiteShelter, f.BlackShelter);
    ASSERT_EQ(e.BlackShelter, f.WhiteShelter);
    ASSERT_EQ(e.WhiteFiles, f.BlackFiles);
    ASSERT_EQ(e.BlackFiles, f.WhiteFiles);
    ASSERT_EQ(e.OpenFiles, f.OpenFiles);
    // Turning the board over also swaps the square colours.
    ASSERT_EQ(e.WhiteLightPawns, f.BlackDarkPawns);
    ASSERT_EQ(e.WhiteDarkPawns, f.BlackLightPawns);
    ASSERT_EQ(e.BlackLightPawns, f.WhiteDarkPawns);
    ASSERT_EQ(e.BlackDarkPawns, f.WhiteLightPawns);
    ASSERT_EQ(e.WhitePassedFiles, f.BlackPassedFiles);
    ASSERT_EQ(e.BlackPassedFiles, f.WhitePassedFiles);
    ASSERT_EQ(e.WhiteDamping, f.BlackDamping);
    ASSERT_EQ(e.BlackDamping, f.WhiteDamping);
    ASSERT_LE(e.WhiteDamping, 36);
    ASSERT_LE(e.BlackDamping, 36);
  }
}

TEST_F(PawnsTest, TableSizes) {
  struct SizeCase {
    int64_t request;
    int megabytes;
  };
  const SizeCase cases[] = {
      {1, 1}, {2, 2}, {3, 2}, {1000, 512}, {1024, 1024}, {3000, 1024}, {0, 1}, {-7, 1}, {100, 64},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(ResizePawnHash(c.request), c.megabytes);
    EXPECT_EQ(PawnHashEntries(), uint64_t(c.megabytes) * 32768);
  }
  EXPECT_EQ(ResizePawnHash(2), 2);
  EXPECT_EQ(PawnHashEntries(), 65536u);
}

TEST_F(PawnsTest, ProbeRoundTrip) {
  ResizePawnHash(1);
  const auto b = Board("4k3/8/1p6/2Pp4/1P3P2/4P3/8/7K");
  PawnEntry copy{};
  EXPECT_FALSE(ProbePawnHash(&b->pos, &copy));  // a fresh table holds nothing

  PawnEntry stored{};
  stored.Reserved = 0x5a;  // the reserved byte is carried, never computed
  EvaluatePawns(&b->pos, &stored);
  EXPECT_EQ(stored.Lock, b->ply.PawnKey);
  EXPECT_EQ(stored.Reserved, 0x5a);

  PawnEntry hit{};
  ASSERT_TRUE(ProbePawnHash(&b->pos, &hit));
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&hit) + 8, reinterpret_cast<const char*>(&stored) + 8, 24), 0);
  uint64_t words[4];
  std::memcpy(words, &hit, sizeof words);
  EXPECT_EQ(words[0] ^ words[1] ^ words[2] ^ words[3], b->ply.PawnKey);

  // A key for the same slot that differs in its high half misses.
  const uint64_t key = b->ply.PawnKey;
  b->ply.PawnKey = key ^ (uint64_t{1} << 45);
  EXPECT_FALSE(ProbePawnHash(&b->pos, &copy));
  // So does a key for another slot.
  b->ply.PawnKey = key ^ 1;
  EXPECT_FALSE(ProbePawnHash(&b->pos, &copy));
  b->ply.PawnKey = key;
  EXPECT_TRUE(ProbePawnHash(&b->pos, &copy));

  // A new game forgets everything; a resize as well.
  ClearPawnHash();
  EXPECT_FALSE(ProbePawnHash(&b->pos, &copy));
  EvaluatePawns(&b->pos, &stored);
  ResizePawnHash(2);
  EXPECT_FALSE(ProbePawnHash(&b->pos, &copy));
}

TEST_F(PawnsTest, EvaluatingOverAStaleCopyGivesTheSameEntry) {
  const auto b = Board("4k3/5P2/3p4/3P4/3P4/8/4p3/4K3", 7);
  PawnEntry fresh{};
  EvaluatePawns(&b->pos, &fresh);
  PawnEntry stale;
  std::memset(&stale, 0xff, sizeof stale);
  stale.Reserved = 0;
  EvaluatePawns(&b->pos, &stale);
  EXPECT_EQ(std::memcmp(&fresh, &stale, sizeof fresh), 0);
}

// Two pawn structures whose keys share a slot, stored over each other by one thread while
// another probes: a hit must always hand back exactly the entry of the probed structure.
TEST_F(PawnsTest, ConcurrentStoresNeverYieldAForeignEntry) {
  ResizePawnHash(1);
  const auto a = Board("4k3/8/1p6/2Pp4/1P3P2/4P3/8/7K");
  const auto b = Board("4k3/5P2/3p4/3P4/3P4/8/4p3/4K3", 7);
  b->ply.PawnKey = a->ply.PawnKey ^ 0x5555555500000000ULL;  // same slot, other lock
  const PawnEntry expected = Evaluate(*a);

  std::thread writer([&] {
    for (int i = 0; i < 200000; ++i) {
      PawnEntry scratch{};
      EvaluatePawns(i % 3 ? &b->pos : &a->pos, &scratch);
    }
  });
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    PawnEntry copy;
    if (ProbePawnHash(&a->pos, &copy))
      wrong += std::memcmp(reinterpret_cast<const char*>(&copy) + 8,
                           reinterpret_cast<const char*>(&expected) + 8, 24) != 0;
  }
  writer.join();
  EXPECT_EQ(wrong, 0);
  ResizePawnHash(2);
}


// Runs in a child process: limits the address space, resizes, and exits with 0 when all is well.
[[noreturn]] void ResizeUnderMemoryLimit() {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages <= 0) std::_Exit(3);
  const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{48} << 20);
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  const int mb = ResizePawnHash(1024);
  if (mb < 1 || mb > 32 || !std::has_single_bit(unsigned(mb))) std::_Exit(5);
  if (PawnHashEntries() != uint64_t(mb) * 32768) std::_Exit(6);
  ClearPawnHash();
  const auto b = Board("4k3/8/8/8/4P3/8/8/4K3");
  PawnEntry e{};
  if (ProbePawnHash(&b->pos, &e)) std::_Exit(7);
  EvaluatePawns(&b->pos, &e);
  if (!ProbePawnHash(&b->pos, &e)) std::_Exit(8);
  std::_Exit(0);
}

// With the address space nearly used up, a 1024 MB request settles for what can be had and the
// table keeps working.
TEST_F(PawnsTest, ResizeSurvivesShortMemory) {
  if (QUENTAR_SANITIZED) GTEST_SKIP() << "sanitizers reserve address space of their own";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ResizeUnderMemoryLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
