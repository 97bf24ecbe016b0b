// The static exchange test on hand-built positions, each also run colour-mirrored.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

#include "board/setup.h"
#include "board/tables.h"
#include "engine/engine.h"
#include "movegen/exchange.h"
#include "test_support.h"

namespace {


Square SquareOf(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }

class ExchangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once per binary, whichever suite comes first.
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
  }

  static Position* Load(const std::string& fen) {
    Position* pos = LoadPosition(fen);
    return pos;
  }

  // Runs the test for the side to move; the position must come out unchanged.
  static bool Safe(const std::string& fen, Square from, Square to) {
    Position* pos = Load(fen);
    uint8_t board[64];
    std::memcpy(board, pos->Board, sizeof board);
    const PlyState before = *pos->Current;
    const Move move = MakeMoveCode(from, to);
    const bool white = pos->WhiteToMove;
    const bool result = white ? ExchangeIsSafeWhite(pos, move) : ExchangeIsSafeBlack(pos, move);
    // Bits above the move are ignored.
    const bool flagged = white ? ExchangeIsSafeWhite(pos, Move(move | CheckFlag))
                               : ExchangeIsSafeBlack(pos, Move(move | CheckFlag));
    EXPECT_EQ(result, flagged) << fen;
    EXPECT_EQ(std::memcmp(board, pos->Board, sizeof board), 0) << fen;
    EXPECT_EQ(std::memcmp(&before, pos->Current, sizeof before), 0) << fen;
    return result;
  }
};

struct ExchangeCase {
  const char* Name;
  const char* Fen;
  const char* Move;
  bool Expected;
};

const ExchangeCase Cases[] = {
    // King captures: accepted exactly when no enemy piece that may move attacks the square.
    {"king takes an undefended pawn", "4k3/8/8/8/8/8/3p4/3K4 w - - 0 1", "d1d2", true},
    {"king takes a pawn guarded by a knight", "4k3/8/8/8/8/1n6/3p4/3K4 w - - 0 1", "d1d2", false},
    {"king takes a pawn guarded by a bishop pinned off the line", "k7/8/8/b7/8/8/3p4/R2K4 w - - 0 1", "d1d2", true},
    {"king takes a pawn guarded by a free bishop", "7k/8/8/b7/8/8/3p4/R2K4 w - - 0 1", "d1d2", false},
    // Quick rejections.
    {"rook takes a knight guarded by a pawn", "4k3/8/4p3/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", false},
    {"queen onto a pawn-guarded square, own pawn behind", "4k3/8/8/4p3/8/2P5/8/3QK3 w - - 0 1", "d1d4", false},
    {"queen onto a knight-guarded square", "4k3/8/8/8/4P3/2n5/8/3QK3 w - - 0 1", "d1d5", false},
    {"rook onto a bishop-guarded square, twice defended", "4k3/1b6/8/8/2P1P3/8/8/3RK3 w - - 0 1", "d1d5", false},
    {"rook onto a square a queen guards diagonally", "4k3/1q6/8/8/2P5/8/8/3RK3 w - - 0 1", "d1d5", true},
    // Pinned defenders.
    {"bishop takes a pawn guarded by a pinned knight", "7k/8/5n2/3p4/8/1B6/8/Q3K3 w - - 0 1", "b3d5", true},
    {"bishop takes a pawn guarded by a free knight", "7k/8/5n2/3p4/8/1B6/8/4K3 w - - 0 1", "b3d5", false},
    {"pinned pawn still takes on its pin line", "6k1/8/4p3/8/8/1B2N3/8/7K w - - 0 1", "e3d5", false},
    {"pinned pawn cannot take off its pin line", "6k1/8/4p3/8/8/1B2N3/8/7K w - - 0 1", "e3f5", true},
    {"the pinning rook itself moves", "4k3/8/8/4n3/8/4R3/8/7K w - - 0 1", "e3d3", false},
    // Quiet moves and recapture chains.
    {"knight onto a bishop-attacked square, pawn-defended", "4k3/8/8/b7/8/8/3P4/1N4K1 w - - 0 1", "b1c3", true},
    {"knight onto a bishop-attacked square, undefended", "4k3/8/8/b7/8/8/8/1N4K1 w - - 0 1", "b1c3", false},
    {"third rook of a battery counts", "3r3k/2r5/8/8/8/3R4/3R4/3R3K w - - 0 1", "d3d7", true},
    {"two rooks against two rooks", "3r3k/2r5/8/8/8/3R4/3R4/7K w - - 0 1", "d3d7", false},
    {"own rook behind the enemy recapturer", "3R4/3r3k/8/8/8/8/2N5/K7 w - - 0 1", "c2d4", true},
    {"no rook behind the enemy recapturer", "8/3r3k/8/8/8/8/2N5/K7 w - - 0 1", "c2d4", false},
    {"enemy rook behind the moving rook", "7k/8/8/8/3R4/8/7K/3r4 w - - 0 1", "d4d5", false},
    // A slider revealed by the enemy's x-ray and used at once is not found again by a later
    // x-ray through the same line: the knight is lost for a rook, a queen and nothing more.
    {"file battery revealed by an enemy rook counts once", "8/3Q4/1q1R4/3rk3/8/1N6/8/7K w - - 0 1", "b3d4", false},
    {"diagonal battery revealed by an enemy bishop counts once", "8/6Q1/3q1B2/4b3/8/1N2k3/8/7K w - - 0 1", "b3d4", false},
    {"revealed file battery that does win", "3Q4/3R4/1q1R4/3rk3/8/1N6/8/7K w - - 0 1", "b3d4", true},
    // The kings in the exchange.
    {"own king recaptures into a second rook", "k3r3/4r3/8/8/8/8/8/4K1N1 w - - 0 1", "g1e2", false},
    {"own king recaptures the last attacker", "k7/4r3/8/8/8/8/8/4K1N1 w - - 0 1", "g1e2", true},
    {"own king cannot recapture next to the enemy king", "8/8/8/2k5/q7/3PK3/8/8 w - - 0 1", "d3d4", false},
    {"kings on both sides of the square", "8/8/8/8/8/4k3/8/4K1N1 w - - 0 1", "g1e2", true},
    {"enemy king takes an undefended knight", "8/8/8/8/8/4k3/8/K5N1 w - - 0 1", "g1e2", false},
    {"enemy king cannot take a defended knight", "8/8/8/8/8/4k3/R7/K5N1 w - - 0 1", "g1e2", true},
    // A capture that already pays for the capturing piece is safe even when it is lost.
    {"pawn takes a pawn guarded by a pawn", "4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},
    {"knight takes a rook guarded by a pawn", "4k3/8/2p5/3r4/8/4N3/8/4K3 w - - 0 1", "e3d5", true},
};

TEST_F(ExchangeTest, CasesForBothColours) {
  for (const ExchangeCase& c : Cases) {
    const Square from = SquareOf(c.Move), to = SquareOf(c.Move + 2);
    EXPECT_EQ(Safe(c.Fen, from, to), c.Expected) << c.Name << ": " << c.Fen << " " << c.Move;
    const std::string mirrored = MirrorFen(c.Fen);
    EXPECT_EQ(Safe(mirrored, from ^ 56, to ^ 56), c.Expected) << c.Name << " (mirrored): " << mirrored;
  }
}

TEST_F(ExchangeTest, MirrorOfFenIsAnInvolution) {
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  EXPECT_EQ(MirrorFen(MirrorFen(fen)), fen);
  EXPECT_EQ(MirrorFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
}

}  // namespace
