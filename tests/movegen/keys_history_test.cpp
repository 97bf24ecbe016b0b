// Capture-key templates and the history table arithmetic.
#include <gtest/gtest.h>

#include <cstdint>

#include "movegen_reference.h"

namespace {

using namespace mgtest;

// Rows are the moving piece type minus one and columns the full code of the piece on the target
// square, so a cell is row * 16 + code. Own pieces, code 8 and the whole of row 7 must hold zero.
TEST(CaptureKeyTest, EveryCellOfBothTables) {
  for (Side mover : {White, Black}) {
    const uint32_t* table = mover == White ? CaptureKeyWhite : CaptureKeyBlack;
    for (int row = 0; row < 8; ++row) {
      for (int code = 0; code < 16; ++code) {
        SCOPED_TRACE(testing::Message() << "mover " << mover << " row " << row << " code " << code);
        uint32_t expected = 0;
        // Codes 9 to 15 are enemies for White and 1 to 7 for Black; 0 and 8 stand for no piece of
        // either side.
        bool enemy = code != 0 && code != 8 && (code >= 8) == (mover == White);
        if (row < 7 && code == 0) expected = ref::TableKey(row + 1, NoPiece);
        if (row < 7 && enemy) expected = ref::TableKey(row + 1, code & 7);
        EXPECT_EQ(table[row * 16 + code], expected) << std::hex << table[row * 16 + code];
      }
    }
  }
}

TEST(CaptureKeyTest, ListedCells) {
  struct Cell { int row, code; uint32_t white; };
  const Cell cells[] = {
      {0, 0, 0x06008000},                  // pawn push: CheckFlag in the template
      {0, BlackPawn, 0xB0100000},
      {0, BlackQueen, 0xD0200000},
      {1, BlackDarkBishop, 0xBF100000},
      {2, 0, 0x07000000},                  // king step: no CheckFlag
      {2, BlackQueen, 0xCB000000},
      {2, BlackKing, 0},
      {3, BlackRook, 0xC6200000},
      {4, BlackLightBishop, 0xBE100000},   // the dark-square row equals the light-square row
      {5, BlackRook, 0xC5100000},
      {6, 0, 0x02008000},
      {6, BlackQueen, 0xCC100000},
      {6, WhitePawn, 0},                   // own piece
      {7, BlackQueen, 0},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(CaptureKeyWhite[c.row * 16 + c.code], c.white) << c.row << " " << c.code;
    // Flipping bit 3 swaps the colour. Code 0 has to stay 0, since 8 is a column of zeros and the
    // quiet-move cells would fail there.
    int mirrored = c.code ? c.code ^ 8 : 0;
    EXPECT_EQ(CaptureKeyBlack[c.row * 16 + mirrored], c.white) << c.row << " " << mirrored;
  }
}

TEST(HistoryTest, ResetFillsEveryThread) {
  // Both values differ from the initial score, so a reset that does nothing cannot pass.
  History[3][15][63] = 7;
  History[0][0][0] = 0;
  ResetHistory();
  for (auto& thread : History)
    for (auto& piece : thread)
      for (uint16_t slot : piece) ASSERT_EQ(slot, HistoryInitial);
  EXPECT_EQ(HistoryInitial, 0x800);
}

TEST(HistoryTest, RewardAndPenaltyArithmetic) {
  // A reward adds (0xFF00 - h) * d >> 8 and a penalty subtracts h * d >> 8, so steps shrink near
  // either end. For h = 0x1234 (4660) and d = 7 that is +1657 and -127, fractions dropped.
  struct Case { uint16_t h; int d; uint16_t reward, penalty; };
  const Case cases[] = {
      {0x800, 0, 0x800, 0x800},
      {0x800, 256, 0xFF00, 0},
      {0x800, 16, 0x800 + (0xF700 * 16 >> 8), 0x800 - (0x800 * 16 >> 8)},  // 0x1770, 0x780
      {0xFF00, 40, 0xFF00, 0xFF00 - (0xFF00 * 40 >> 8)},
      {0, 100, 0xFF00 * 100 >> 8, 0},
      {0x1234, 7, 0x1234 + ((0xFF00 - 0x1234) * 7 >> 8), 0x1234 - (0x1234 * 7 >> 8)},
  };
  for (const Case& c : cases) {
    uint16_t r = c.h, p = c.h;
    HistoryRewardSlot(&r, c.d);
    HistoryPenaltySlot(&p, c.d);
    EXPECT_EQ(r, c.reward) << c.h << " " << c.d;
    EXPECT_EQ(p, c.penalty) << c.h << " " << c.d;
  }
  uint16_t h = 0x800;
  HistoryRewardSlot(&h, 16);
  EXPECT_EQ(h, 0x1770);
}

// Without the cap, a penalty of depth 257 on 0x800 would subtract 2056 from 2048 and wrap to
// 65528, turning a bad score into a top one.
TEST(HistoryTest, ScoresStayInRangeForOversizedDepths) {
  // Depths beyond 256 count as 256 instead of wrapping the 16-bit counter.
  for (int d : {257, 300, 1000, 100000}) {
    uint16_t r = 0x800, p = 0x800;
    HistoryRewardSlot(&r, d);
    HistoryPenaltySlot(&p, d);
    EXPECT_EQ(r, 0xFF00) << d;
    EXPECT_EQ(p, 0) << d;
  }
  // Negative depths count as 0; otherwise a reward would lower the score.
  uint16_t r = 0x800, p = 0x800;
  HistoryRewardSlot(&r, -5);
  HistoryPenaltySlot(&p, -5);
  EXPECT_EQ(r, 0x800);
  EXPECT_EQ(p, 0x800);
}

TEST(HistoryTest, MoveSlotUsesThreadAndPieceOnFromSquare) {
  ResetHistory();
  TestPosition tp;
  Position* pos = tp.Load(ref::FromFen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1"), 2);  // dark-square bishop c1
  Move m = MakeMoveCode(C1, G5);
  // The slot comes from the piece standing on c1, so the move must not have been made yet. Depth
  // 256 reaches the maximum in one step, and the flag bit must not disturb the lookup.
  HistoryRewardMove(pos, m | CheckFlag, 256);
  EXPECT_EQ(History[2][WhiteDarkBishop][G5], 0xFF00);
  EXPECT_EQ(History[2][WhiteLightBishop][G5], HistoryInitial);
  EXPECT_EQ(History[0][WhiteDarkBishop][G5], HistoryInitial);
  // The quiet list reads the generating thread's slot.
  bool found = false;
  for (MoveListEntry e : Quiet(pos))
    if (MoveOf(e) == m) found = SortKeyOf(e) == 0xFF00;
  // This also fails if the bishop move is missing from the list.
  EXPECT_TRUE(found);
  HistoryPenaltyMove(pos, m, 256);
  EXPECT_EQ(History[2][WhiteDarkBishop][G5], 0);
  // The table is global, and other tests expect initial scores in it.
  ResetHistory();
}

}  // namespace
