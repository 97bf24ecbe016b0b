/*
 * Checks the random keys for position hashing: their exact values, the XOR rule for castling keys,
 * and that they differ and can be rebuilt. The tests share the global key tables, which the last
 * one fills again with the same values.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/board.h"

namespace {

class ZobristTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBoardTables(); }
};

// Values worked out once by hand from the generator (state 1, four 16-bit draws per key), so any
// change to the generator or to the filling order shows here.
TEST_F(ZobristTest, KeysArePinned) {
  EXPECT_EQ(ZobristSide, 0x1220ab8c8d92bd3dULL);
  EXPECT_EQ(ZobristCastling[1], 0x11c6f2a70f50e768ULL);
  EXPECT_EQ(ZobristCastling[2], 0x29bd74fc1f7a30a0ULL);
  EXPECT_EQ(ZobristCastling[4], 0x497993cbb9bf1c79ULL);
  EXPECT_EQ(ZobristCastling[8], 0x03779ff6ecf442e0ULL);
  EXPECT_EQ(ZobristPiece[0][0], 0x8ebf214fc30500feULL);
  EXPECT_EQ(ZobristPiece[1][8], 0x654a013a885daed7ULL);
  EXPECT_EQ(ZobristPiece[15][63], 0x41a4c4028c3fe8abULL);
  EXPECT_EQ(ZobristEp[0], 0xf7af5050f048aa92ULL);
  EXPECT_EQ(ZobristEp[7], 0x47d4765f542515ecULL);
}

TEST_F(ZobristTest, CastlingKeysComposeByXor) {
  // The empty set needs key 0, because a ^ a is 0 in the loop below. Composite keys follow from
  // four single ones: key 5 is key 1 ^ key 4.
  EXPECT_EQ(ZobristCastling[0], 0u);
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b)
      EXPECT_EQ(ZobristCastling[a] ^ ZobristCastling[b], ZobristCastling[a ^ b]) << a << " " << b;
}

TEST_F(ZobristTest, DrawnKeysAreDistinctAndRebuildIdentically) {
  std::set<HashKey> keys{ZobristSide, ZobristCastling[1], ZobristCastling[2], ZobristCastling[4],
                         ZobristCastling[8]};
  for (auto& row : ZobristPiece) keys.insert(std::begin(row), std::end(row));
  keys.insert(std::begin(ZobristEp), std::end(ZobristEp));
  // A set drops duplicates, so one repeated key would bring the size below 1037.
  EXPECT_EQ(keys.size(), 1u + 4 + 16 * 64 + 8);

  HashKey side = ZobristSide, last = ZobristEp[7];
  // A second call must restart the generator, not continue it, or these keys would change.
  InitZobrist();
  EXPECT_EQ(ZobristSide, side);
  EXPECT_EQ(ZobristEp[7], last);
}

}  // namespace
