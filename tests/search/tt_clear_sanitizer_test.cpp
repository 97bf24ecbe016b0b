// Clearing the transposition table in place: a new game must leave every slot zero, the first
// and last ones included (they need not start or end a page), keep the table where it is, and
// leave it usable. The sanitizer builds run this too: the clear must not touch memory outside
// the table.
#include <gtest/gtest.h>

#include <cstring>

#include "search/tt.h"

namespace {

bool IsZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(ClearHash, ZeroesEverySlotInPlace) {
  const int64_t before = int64_t((HashMask + 4) / 65536);
  // 4 MB is the static reserve; 8 and 16 MB are heap blocks whose whole pages go back to the kernel.
  for (int64_t mb : {4, 8, 16}) {
    SCOPED_TRACE(mb);
    ASSERT_EQ(ResizeHash(mb), mb);
    const HashEntry* table = TranspositionTable;
    const uint64_t slots = HashMask + 4;
    HashEntry full;
    std::memset(static_cast<void*>(&full), 0xA5, sizeof full);
    PvEntry pv;
    std::memset(static_cast<void*>(&pv), 0x5A, sizeof pv);
    for (uint64_t i = 0; i < slots; ++i) WriteHashSlot(i, full);
    for (uint64_t i = 0; i < uint64_t(PvTableSize); ++i) WritePvSlot(i, pv);
    SearchAge = 77;

    ClearHash();

    EXPECT_EQ(TranspositionTable, table);
    EXPECT_EQ(HashMask + 4, slots);
    EXPECT_EQ(SearchAge, 0);
    uint64_t dirty = 0;
    for (uint64_t i = 0; i < slots; ++i) {
      const HashEntry e = ReadHashSlot(i);
      dirty += !IsZero(&e, sizeof e);
    }
    EXPECT_EQ(dirty, 0u);
    for (uint64_t i = 0; i < uint64_t(PvTableSize); ++i) {
      const PvEntry e = ReadPvSlot(i);
      ASSERT_TRUE(IsZero(&e, sizeof e)) << "pv slot " << i;
    }

    // Still a working table: a stored bound is found again, in the first and the last bucket.
    for (HashKey key : {HashKey(0xfffffffc) << 32, (HashKey(0x12345) << 32) | HashMask}) {
      StoreLower(key, 0, 6, 17);
      int value = 0;
      Move hashMove = 0;
      EXPECT_TRUE(ProbeQSearch(key, 17, &value, &hashMove));
      EXPECT_EQ(value, 17);
    }
  }
  ResizeHash(before);
}

}  // namespace
