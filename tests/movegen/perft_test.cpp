// Perft counts of well-known positions: the generators, make/undo and the attack pre-pass
// together must reproduce every leaf count exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>

#include "board/setup.h"
#include "engine/engine.h"
#include "engine/perft.h"
#include "test_support.h"

namespace {

// Walks the legal move tree of each listed position to a fixed depth and compares the number of
// leaves with a known total, so one missing or extra move anywhere in the tree shows up as a wrong
// count. The fixture tests call Perft in this process, on engine tables built once for the suite,
// and one of them checks that the walk restores the Position. The remaining tests start the engine
// binary through a shell and match its printed output and exit status.
struct PerftCase {
  const char* Fen;
  int Depth;
  uint64_t Leaves;
};

class PerftTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the tables are ready by the
  // time a test loads a position. The PerftCommand tests need no fixture, since they run a
  // separate process.
  static void SetUpTestSuite() { EnsureEngineTables(); }

  static uint64_t Count(const char* fen, int depth) {
    return Perft(LoadPosition(fen), depth);
  }

  static void RunAll(const PerftCase* cases, size_t count) {
    // EXPECT rather than ASSERT: a wrong count is reported with its position and depth, and the
    // remaining cases still run.
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(Count(cases[i].Fen, cases[i].Depth), cases[i].Leaves)
          << cases[i].Fen << " depth " << cases[i].Depth;
  }
};

// At depth 1 the initial position has 16 pawn moves and 4 knight moves, which gives 20.
const PerftCase StandardCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    // The same position mirrored, so the Black twins are exercised the same way.
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

// Promotions (with and without capture, under-promotions, checking knight promotions).
const PerftCase PromotionCases[] = {
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 5, 3605103},
    {"8/PPPk4/8/8/8/8/4Kppp/8 w - - 0 1", 4, 79355},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
};

// En passant through pins and discovered checks, castling rights and castling through attack,
// evasions of sliders and knights.
const PerftCase SpecialCases[] = {
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
};

// Positions from the tables above, one or two plies deeper. The initial position grows about
// 24-fold, from 4865609 leaves at depth 5 to 119060324 at depth 6.
const PerftCase LongCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 6, 71179139},
};

TEST_F(PerftTest, StandardPositions) { RunAll(StandardCases, std::size(StandardCases)); }
TEST_F(PerftTest, PromotionPositions) { RunAll(PromotionCases, std::size(PromotionCases)); }
TEST_F(PerftTest, EnPassantCastlingAndEvasions) { RunAll(SpecialCases, std::size(SpecialCases)); }

TEST_F(PerftTest, DeepCounts) {
  const char* flag = std::getenv("QUENTAR_LONG_TESTS");
  // getenv returns null for an unset variable, so that is tested before strcmp. Only the exact
  // value 1 enables the test, and GTEST_SKIP returns from the body before RunAll.
  if (!flag || std::strcmp(flag, "1") != 0) GTEST_SKIP() << "set QUENTAR_LONG_TESTS=1 to run";
  RunAll(LongCases, std::size(LongCases));
}

TEST_F(PerftTest, PerftLeavesThePositionAsItFoundIt) {
  Position* pos = LoadPosition("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1");
  uint8_t board[64];
  std::memcpy(board, pos->Board, 64);
  // A copy, not a pointer: compared through the pointer, the key would only be checked against
  // itself.
  const PlyState before = *pos->Current;
  const Bitboard occupied[4] = {pos->Occupied, pos->OccupiedFileMajor, pos->OccupiedAntiDiagonal,
                                pos->OccupiedDiagonal};
  Perft(pos, 3);
  EXPECT_EQ(std::memcmp(board, pos->Board, 64), 0);
  // Equal only if each ply pushed during the walk was popped again. The key check below reads
  // through this pointer.
  EXPECT_EQ(pos->Current, pos->PlyStack);
  EXPECT_EQ(pos->Current->Key, before.Key);
  EXPECT_EQ(pos->Occupied, occupied[0]);
  EXPECT_EQ(pos->OccupiedFileMajor, occupied[1]);
  EXPECT_EQ(pos->OccupiedAntiDiagonal, occupied[2]);
  EXPECT_EQ(pos->OccupiedDiagonal, occupied[3]);
  EXPECT_EQ(pos->KeyCount, 0u);
  EXPECT_EQ(pos->WhiteToMove, 1);
}

// The command-line mode: one "move: count" line per legal root move, then the total.
std::string RunBinary(const std::string& arguments, int* status) {
  // Empty standard input keeps the binary from waiting for commands, and errors are dropped, so
  // expected text must arrive on standard output. The shell splits the arguments, so quoting is up
  // to the caller.
  const std::string command = std::string(QUENTAR_BINARY) + " " + arguments + " </dev/null 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output = "\n";  // so every line, the first too, can be searched as "\n...\n"
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  // pclose returns a wait status, not the exit code. The macros below extract the code, or give -1
  // if the process did not exit normally.
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

TEST(PerftCommand, DividesTheInitialPosition) {
  int status = 0;
  const std::string out = RunBinary("perft 2", &status);
  EXPECT_EQ(status, 0);
  // Black has 20 replies to each of White's 20 first moves, hence the total of 400.
  EXPECT_NE(out.find("\ne2e4: 20\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ng1f3: 20\n"), std::string::npos) << out;
  const std::string tail = "\n\nNodes searched: 400\n";
  // Must stop the test here: with shorter output the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(PerftCommand, PromotionsUseTheirLetterAndTheFenMayBeSplit) {
  int status = 0;
  // Unquoted, so the shell passes the FEN as six separate arguments.
  const std::string out = RunBinary("perft 1 4k3/1P6/8/8/8/8/K7/8 w - - 0 1", &status);
  EXPECT_EQ(status, 0);
  for (const char* line : {"\nb7b8q: 1\n", "\nb7b8r: 1\n", "\nb7b8b: 1\n", "\nb7b8n: 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  // Four promotions on b8 plus five king moves from a2 make 9.
  EXPECT_NE(out.find("\n\nNodes searched: 9\n"), std::string::npos) << out;
}

TEST(PerftCommand, BadFenFailsLikeThePositionCommand) {
  int status = 0;
  // The inner quotes keep the FEN together as one argument, the other form besides the split one
  // above.
  const std::string out = RunBinary("perft 1 \"4k3/8/8/8/8/8/8/4K3 w QK - 0 1\"", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("*** FEN ERR ***\nFEN oo QK\n"), std::string::npos) << out;
}

}  // namespace
