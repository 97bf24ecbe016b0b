/*
 * Pins the slot rules of the transposition table and the PV table at the level of raw slots. A
 * typical test writes a bucket of four hand-made entries, runs one store or probe, and compares
 * the whole bucket read back, so a change to a neighbouring slot fails as surely as a wrong
 * result. The tables, HashMask and SearchAge are global: the fixture resizes first and sets the
 * age afterwards, and tests that resize leave 4 MB behind them. Large rule tables feed two short
 * loops, one for stores and one for probes. The rest covers sizes, clearing, the Hash option,
 * failed allocation in a child process, and threads sharing a bucket.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "search/search.h"
#include "test_support.h"

// Slot comparison and printing for the expectations below (global, so that lookup finds them).
static bool operator==(const HashEntry& a, const HashEntry& b) {
  // The comparison is bytewise, so it includes the last member, which E() sets to zero and PrintTo
  // leaves out. Two slots can therefore print alike in a failure message and still be unequal.
  return std::memcmp(&a, &b, sizeof(HashEntry)) == 0;
}
// The one-byte fields go through int because a stream would print a uint8_t as a character.
// std::dec undoes the hex set for the lock, or the depths and values after it would come out in
// hex too.
static void PrintTo(const HashEntry& e, std::ostream* os) {
  *os << "{lock " << std::hex << e.Lock << std::dec << " flags " << int(e.BoundFlags) << " age "
      << int(e.Age) << " up " << int(e.UpperDepth) << "/" << e.UpperValue << " low "
      << int(e.LowerDepth) << "/" << e.LowerValue << " move " << e.BestMove << "}";
}

namespace {

using Bucket = std::array<HashEntry, 4>;

// X is not the same as L | U: RootProbeTakesTheLastExactSlot writes an L | U slot with equal
// values and depths and expects that no exact score is found in it.
constexpr uint8_t L = HashLower, U = HashUpper, CU = HashCutUpper, AL = HashAllLower, X = HashExact;
constexpr uint8_t Now = 7;   // SearchAge during the tests
constexpr uint8_t Prev = 6;  // the search before
// Kept apart from Prev because the slot choice treats them differently. In "the previous search's
// entry is replaced first", a Prev entry of depth 60 goes while an Old one of depth 30 stays.
constexpr uint8_t Old = 3;   // some earlier search
// Locks are the upper key halves. Four different ones over the same lower half give four positions
// that compete for one bucket.
constexpr uint32_t A = 0xa1a1a1a1, B = 0xb2b2b2b2, C = 0xc3c3c3c3, D = 0xd4d4d4d4;
// The low two bits are clear and the value is below the 2^18 slots of a 4 MB table, so it is
// itself the first slot of a bucket, and BucketLow + 4 belongs to the next one.
constexpr uint32_t BucketLow = 0x0002a5c4;

const Move M1 = MakeMoveCode(E2, E4);
const Move M2 = MakeMoveCode(G1, F3);
// M3 and M4 carry a move kind besides their squares, so a PV table store that lost the kind would
// hand back a different move and fail.
const Move M3 = MakeMoveCode(D7, D8, KindPromoteQueen);
const Move M4 = MakeMoveCode(E1, G1, KindCastling);

// Puts the lock in the upper 32 bits and the bucket part in the lower 32: KeyOf(A) is
// 0xa1a1a1a10002a5c4. The widening cast comes before the shift, since shifting a 32-bit value by
// 32 is undefined.
constexpr HashKey KeyOf(uint32_t lock, uint32_t low = BucketLow) {
  return (uint64_t(lock) << 32) | low;
}

// Slot fields in the order: lock, flags, age, upper depth, lower depth, lower value, upper value, move.
constexpr HashEntry E(uint32_t lock, uint8_t flags, uint8_t age, uint8_t upperDepth,
                      uint8_t lowerDepth, int16_t lowerValue, int16_t upperValue, Move move) {
  // The closing 0 fills the last member of the slot. It has to be what the stores leave there,
  // because the expectations compare every byte.
  return HashEntry{lock, flags, age, upperDepth, lowerDepth, lowerValue, upperValue, move, 0};
}
constexpr HashEntry Z{};                                 // never written
// What StoreExact leaves in a further matching slot: all zero except the age, which is 7 ^ 128 =
// 135, half the 8-bit range away from Now. The store cases show the effect: such a slot is
// replaced before current entries but after those of the previous search. The age also keeps it
// from comparing equal to Z.
constexpr HashEntry Cleared = E(0, 0, Now ^ 128, 0, 0, 0, 0, 0);

// Writes the slots directly, past the store rules, so a case can set up any state, such as one
// lock in several slots. All four are overwritten, and nothing of an earlier case remains.
void SetBucket(HashKey key, const Bucket& slots) {
  for (int i = 0; i < 4; i++) WriteHashSlot(HashBucketOf(key) + i, slots[i]);
}
// Returns copies, so later stores do not change a bucket already read. The array starts without
// values, and the loop fills each of its four slots before it is returned.
Bucket GetBucket(HashKey key) {
  Bucket slots;
  for (int i = 0; i < 4; i++) slots[i] = ReadHashSlot(HashBucketOf(key) + i);
  return slots;
}

// A position that is nothing but a key, for the stores that take a position.
struct KeyedPosition {
  // Pos->Current points at the Ply inside this same object. The unique_ptr rules out copying, but
  // a move would leave Current aimed at the Ply of the moved-from object, so use a KeyedPosition
  // where it was built and keep it alive for as long as its position is in use.
  std::unique_ptr<Position> Pos{new Position()};
  PlyState Ply{};
  explicit KeyedPosition(HashKey key) {
    Ply.Key = key;
    Pos->Current = &Ply;
  }
};

// Every test starts with zeroed tables of 4 MB, that is 2^18 slots, and with a known age, whatever
// the test before it left in the globals.
class TtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ResizeHash(4), 4);
    // Has to follow the resize, which sets SearchAge back to 0. In the other order the tests would
    // run at age 0 and every expected Now would be wrong.
    SearchAge = Now;
  }
};

// ---------------------------------------------------------------------------------------------
// Stores

enum class Op { Lower, Upper, AllLower, CutUpper, Exact };

// One row runs one store for KeyOf(A) on the bucket Before and expects After in all four slots.
// Slots that should stay untouched are spelled out again, so a stray write shows up.
struct StoreCase {
  const char* Name;
  Bucket Before;
  Op Operation;
  // Passed on for Lower, AllLower and Exact. The two upper-bound stores take no move, and their
  // rows hold 0 here.
  Move StoredMove;
  // A slot keeps the low 8 bits of the depth. The row with depth 260 therefore expects 260 - 256 =
  // 4.
  int Depth;
  int Value;
  Bucket After;
};

// The rows follow two steps. A slot with the same lock is updated in place if its bound of that
// side is no deeper than the new one and its kind allows it; otherwise a slot is chosen for
// replacement, so one position can occupy several slots. Among current entries the choice goes by
// the larger of the two depths: with 9/2, 5/0, 0/7 and 0/5 these are 9, 5, 7 and 5, and the tie at
// 5 goes to slot 1. An update in place also sets the age to Now, as the rows that start from Old
// show.
const StoreCase StoreCases[] = {
    {"fresh lower in an empty bucket goes to slot 0", {Z, Z, Z, Z}, Op::Lower, M1, 6, 40,
     {E(A, L, Now, 0, 6, 40, 0, M1), Z, Z, Z}},
    {"lower in place at equal depth takes move 0, keeps the upper bound, drops all-lower",
     {E(B, U, Now, 8, 0, 0, -5, 0), E(A, L | U | AL, Old, 4, 6, 10, 30, M2), Z, Z}, Op::Lower, 0, 6,
     25, {E(B, U, Now, 8, 0, 0, -5, 0), E(A, L | U, Now, 4, 6, 25, 30, 0), Z, Z}},
    {"shallower lower is not stored in place", {E(A, L, Now, 0, 8, 10, 0, M1), Z, Z, Z}, Op::Lower,
     M2, 4, 20, {E(A, L, Now, 0, 8, 10, 0, M1), E(A, L, Now, 0, 4, 20, 0, M2), Z, Z}},
    {"shallower lower may overwrite its own slot by the slot choice",
     {E(A, L, Now, 0, 2, 10, 0, M1), E(B, L, Now, 0, 9, 1, 0, M1), E(C, U, Now, 9, 0, 0, 1, 0),
      E(D, L, Now, 0, 12, 1, 0, M2)},
     Op::Lower, M2, 1, 20,
     {E(A, L, Now, 0, 1, 20, 0, M2), E(B, L, Now, 0, 9, 1, 0, M1), E(C, U, Now, 9, 0, 0, 1, 0),
      E(D, L, Now, 0, 12, 1, 0, M2)}},
    {"general lower leaves an exact slot alone", {E(A, X, Now, 4, 4, 15, 15, M1), Z, Z, Z},
     Op::Lower, M2, 10, 50, {E(A, X, Now, 4, 4, 15, 15, M1), E(A, L, Now, 0, 10, 50, 0, M2), Z, Z}},
    {"upper in place keeps the lower bound and move, drops cut-upper",
     {E(A, L | U | CU, Old, 3, 5, 10, 40, M1), Z, Z, Z}, Op::Upper, 0, 3, 35,
     {E(A, L | U, Now, 3, 5, 10, 35, M1), Z, Z, Z}},
    {"shallower upper makes a fresh entry without lower bound or move",
     {E(A, L | U, Now, 6, 6, 10, 40, M1), Z, Z, Z}, Op::Upper, 0, 5, 30,
     {E(A, L | U, Now, 6, 6, 10, 40, M1), E(A, U, Now, 5, 0, 0, 30, 0), Z, Z}},
    {"general upper leaves an exact slot alone", {E(A, X, Now, 4, 4, 15, 15, M1), Z, Z, Z},
     Op::Upper, 0, 9, 0, {E(A, X, Now, 4, 4, 15, 15, M1), E(A, U, Now, 9, 0, 0, 0, 0), Z, Z}},
    {"all-lower does not overwrite a general lower in place even when deeper",
     {E(A, L, Now, 0, 4, 10, 0, M1), Z, Z, Z}, Op::AllLower, M2, 8, 30,
     {E(A, L, Now, 0, 4, 10, 0, M1), E(A, L | AL, Now, 0, 8, 30, 0, M2), Z, Z}},
    {"all-lower in place over an all-lower bound", {E(A, L | AL | U, Old, 2, 4, 10, 50, M1), Z, Z, Z},
     Op::AllLower, M2, 4, 20, {E(A, L | AL | U, Now, 2, 4, 20, 50, M2), Z, Z, Z}},
    {"all-lower in place over an upper-only slot", {E(A, U, Old, 6, 0, 0, -20, 0), Z, Z, Z},
     Op::AllLower, M1, 3, 5, {E(A, U | L | AL, Now, 6, 3, 5, -20, M1), Z, Z, Z}},
    {"cut-upper does not overwrite a general upper in place even when deeper",
     {E(A, U, Now, 3, 0, 0, 10, 0), Z, Z, Z}, Op::CutUpper, 0, 6, 5,
     {E(A, U, Now, 3, 0, 0, 10, 0), E(A, U | CU, Now, 6, 0, 0, 5, 0), Z, Z}},
    {"cut-upper in place over a lower-only slot keeps lower bound and move",
     {E(A, L, Old, 0, 5, 30, 0, M1), Z, Z, Z}, Op::CutUpper, 0, 2, 25,
     {E(A, L | U | CU, Now, 2, 5, 30, 25, M1), Z, Z, Z}},
    {"cut-upper in place over a cut-upper bound", {E(A, U | CU, Old, 4, 0, 0, 10, 0), Z, Z, Z},
     Op::CutUpper, 0, 4, 12, {E(A, U | CU, Now, 4, 0, 0, 12, 0), Z, Z, Z}},
    // An exact slot whose depth byte wrapped to 0 still holds an exact score.
    {"all-lower leaves an exact slot alone even with depth byte 0",
     {E(A, X, Now, 0, 0, 15, 15, M1), Z, Z, Z}, Op::AllLower, M2, 3, 5,
     {E(A, X, Now, 0, 0, 15, 15, M1), E(A, L | AL, Now, 0, 3, 5, 0, M2), Z, Z}},
    {"cut-upper leaves an exact slot alone even with depth byte 0",
     {E(A, X, Now, 0, 0, 15, 15, M1), Z, Z, Z}, Op::CutUpper, 0, 3, 5,
     {E(A, X, Now, 0, 0, 15, 15, M1), E(A, U | CU, Now, 3, 0, 0, 5, 0), Z, Z}},
    {"the first slot that qualifies is updated",
     {E(B, L, Now, 0, 3, 1, 0, M1), E(A, L, Old, 0, 3, 10, 0, M1), E(A, L, Old, 0, 2, 11, 0, M2), Z},
     Op::Lower, M2, 3, 9,
     {E(B, L, Now, 0, 3, 1, 0, M1), E(A, L, Now, 0, 3, 9, 0, M2), E(A, L, Old, 0, 2, 11, 0, M2), Z}},
    {"move stored without its check flag, depth as its low 8 bits", {Z, Z, Z, Z}, Op::Lower,
     Move(M1 | CheckFlag), 260, 7, {E(A, L, Now, 0, 4, 7, 0, M1), Z, Z, Z}},
    {"the previous search's entry is replaced first",
     {E(B, L, Now, 0, 1, 0, 0, M1), E(C, L, Old, 0, 30, 0, 0, M1), E(D, L, Prev, 0, 60, 0, 0, M1), Z},
     Op::Lower, M2, 5, 1,
     {E(B, L, Now, 0, 1, 0, 0, M1), E(C, L, Old, 0, 30, 0, 0, M1), E(A, L, Now, 0, 5, 1, 0, M2), Z}},
    {"among current entries the shallowest by its deeper bound goes, ties to the lower slot",
     {E(B, L | U, Now, 9, 2, 0, 0, M1), E(C, U, Now, 5, 0, 0, 0, 0), E(D, L, Now, 0, 7, 0, 0, M1),
      E(B, L, Now, 0, 5, 0, 0, M2)},
     Op::Lower, M2, 5, 1,
     {E(B, L | U, Now, 9, 2, 0, 0, M1), E(A, L, Now, 0, 5, 1, 0, M2), E(D, L, Now, 0, 7, 0, 0, M1),
      E(B, L, Now, 0, 5, 0, 0, M2)}},
    {"a cleared slot goes before every current entry",
     {E(B, L, Now, 0, 1, 0, 0, M1), Cleared, E(C, U, Now, 2, 0, 0, 0, 0), E(D, L, Now, 0, 1, 0, 0, M1)},
     Op::Upper, 0, 4, 3,
     {E(B, L, Now, 0, 1, 0, 0, M1), E(A, U, Now, 4, 0, 0, 3, 0), E(C, U, Now, 2, 0, 0, 0, 0),
      E(D, L, Now, 0, 1, 0, 0, M1)}},
    {"a cleared slot goes after the previous search's entries",
     {Cleared, E(B, L, Prev, 0, 60, 0, 0, M1), E(C, U, Now, 2, 0, 0, 0, 0), E(D, L, Now, 0, 1, 0, 0, M1)},
     Op::Upper, 0, 4, 3,
     {Cleared, E(A, U, Now, 4, 0, 0, 3, 0), E(C, U, Now, 2, 0, 0, 0, 0), E(D, L, Now, 0, 1, 0, 0, M1)}},
    {"exact over two matching shallower slots: exact in the first, the later one cleared",
     {E(B, L, Now, 0, 3, 1, 0, M1), E(A, L, Old, 0, 4, 10, 0, M1), E(C, U, Now, 2, 0, 0, 1, 0),
      E(A, U | CU, Now, 6, 0, 0, -4, 0)},
     Op::Exact, M2, 6, 12,
     {E(B, L, Now, 0, 3, 1, 0, M1), E(A, X, Now, 6, 6, 12, 12, M2), E(C, U, Now, 2, 0, 0, 1, 0),
      Cleared}},
    {"exact neither uses nor clears deeper matching slots",
     {E(A, L, Now, 0, 10, 5, 0, M1), E(A, U, Now, 3, 0, 0, 2, 0), E(A, L, Now, 0, 12, 6, 0, M1), Z},
     Op::Exact, M2, 8, 4,
     {E(A, L, Now, 0, 10, 5, 0, M1), E(A, X, Now, 8, 8, 4, 4, M2), E(A, L, Now, 0, 12, 6, 0, M1), Z}},
    {"exact in place over an exact slot of equal depth", {E(A, X, Old, 5, 5, 3, 3, M1), Z, Z, Z},
     Op::Exact, M2, 5, 8, {E(A, X, Now, 5, 5, 8, 8, M2), Z, Z, Z}},
    {"exact keeps a deeper exact slot and takes a fresh one",
     {E(A, X, Now, 9, 9, 3, 3, M1), Z, Z, Z}, Op::Exact, M2, 5, 8,
     {E(A, X, Now, 9, 9, 3, 3, M1), E(A, X, Now, 5, 5, 8, 8, M2), Z, Z}},
    {"exact with no matching slot goes by the slot choice",
     {E(B, L, Now, 0, 4, 0, 0, M1), E(C, L, Now, 0, 3, 0, 0, M1), E(D, L, Old, 0, 50, 0, 0, M1),
      E(B, U, Now, 2, 0, 0, 0, 0)},
     Op::Exact, M1, 2, -7,
     {E(B, L, Now, 0, 4, 0, 0, M1), E(C, L, Now, 0, 3, 0, 0, M1), E(A, X, Now, 2, 2, -7, -7, M1),
      E(B, U, Now, 2, 0, 0, 0, 0)}},
};

// Each row rewrites the whole bucket first, so rows are independent and can be added or moved
// freely. Worked example for two matching slots: an exact store of depth 6 meets lock A in slot 1
// at depth 4 and in slot 3 at depth 6. Neither is deeper, so slot 1 takes the exact score and slot
// 3 becomes Cleared.
TEST_F(TtTest, StoreRules) {
  const HashKey key = KeyOf(A);
  KeyedPosition keyed(key);
  for (const StoreCase& c : StoreCases) {
    SCOPED_TRACE(c.Name);
    SetBucket(key, c.Before);
    // Lower and Upper take the bare key, while the other three read it from the position's current
    // ply. That is why keyed is built from the same key as the bucket.
    switch (c.Operation) {
      case Op::Lower: StoreLower(key, c.StoredMove, c.Depth, c.Value); break;
      case Op::Upper: StoreUpper(key, c.Depth, c.Value); break;
      case Op::AllLower: StoreAllLower(keyed.Pos.get(), c.StoredMove, c.Depth, c.Value); break;
      case Op::CutUpper: StoreCutUpper(keyed.Pos.get(), c.Depth, c.Value); break;
      case Op::Exact: StoreExact(keyed.Pos.get(), c.StoredMove, c.Depth, c.Value); break;
    }
    EXPECT_EQ(GetBucket(key), c.After);
  }
}

// Runs all five stores on one bucket and then looks at both sides of it: the four slots after it
// and the single slot before it. The fixture has just zeroed the table, so any non-zero byte there
// was written by these stores.
TEST_F(TtTest, StoresTouchOnlyTheirBucket) {
  const HashKey key = KeyOf(A);
  const HashKey neighbour = KeyOf(A, BucketLow + 4);
  KeyedPosition keyed(key);
  StoreLower(key, M1, 4, 1);
  StoreUpper(key, 4, 1);
  StoreAllLower(keyed.Pos.get(), M1, 5, 1);
  StoreCutUpper(keyed.Pos.get(), 5, 1);
  StoreExact(keyed.Pos.get(), M1, 6, 1);
  EXPECT_EQ(GetBucket(neighbour), (Bucket{Z, Z, Z, Z}));
  // Subtracting 1 stays inside the table because BucketLow is not the first bucket.
  EXPECT_EQ(ReadHashSlot(HashBucketOf(key) - 1), Z);
}

// The age is one byte, so it wraps from 255 to 0, and an entry's age in searches is known only
// modulo 256.
TEST_F(TtTest, SearchAgeWrapsAfter256Searches) {
  SearchAge = 0;
  for (int i = 0; i < 255; i++) AdvanceSearchAge();
  EXPECT_EQ(SearchAge, 255);
  AdvanceSearchAge();
  EXPECT_EQ(SearchAge, 0);

  // An entry written 256 searches ago looks current again; one written 255 searches ago counts
  // as older than every current entry and goes first, deep as it is.
  const HashKey key = KeyOf(A);
  // With SearchAge at 0, three entries look current, while the one in slot 2, of age 1, counts as
  // (0 - 1) mod 256 = 255 searches old.
  SetBucket(key, {E(B, L, 0, 0, 3, 0, 0, M1), E(C, L, 0, 0, 40, 0, 0, M1),
                  E(D, L, 1, 0, 60, 0, 0, M1), E(B, L, 0, 0, 40, 0, 0, M2)});
  // No slot holds lock A, so nothing can be updated in place and the slot choice alone decides. It
  // takes slot 2 although its depth of 60 is the greatest in the bucket.
  StoreLower(key, M2, 30, 9);
  EXPECT_EQ(ReadHashSlot(HashBucketOf(key) + 2), E(A, L, 0, 0, 30, 9, 0, M2));
  const uint32_t other = 0x01234567;
  StoreUpper(KeyOf(other), 2, 9);  // all entries are current now: the shallowest goes
  // After the first store the depths are 3, 40, 30 and 40, all of the current age, so slot 0 goes.
  // The new lock matches none of the four, which again leaves the decision to the slot choice.
  EXPECT_EQ(ReadHashSlot(HashBucketOf(key) + 0), E(other, U, 0, 2, 0, 0, 9, 0));
}

// ---------------------------------------------------------------------------------------------
// Probes

enum class Probe { QSearch, PvQSearch, LowDepth, LowDepthCheck, Cut, All, Exclusion, PvNode };

// One row shared by probes with different parameters. Columns that a probe does not take are
// filled in but have no effect; RunProbe shows which ones are passed on.
struct ProbeCase {
  const char* Name;
  Probe Kind;
  Bucket Slots;
  int Depth;
  // Reaches the PV quiescence probe alone, where an upper bound ends the node at or below alpha:
  // with alpha 30 a value of 30 cuts and 31 does not.
  int Alpha;
  int Beta;  // the bound for the exclusion probe
  // Decides whether a lower bound without a move may cut in the cut, all and exclusion probes. At
  // depth 8 and beta 50, a moveless lower bound of 60 cuts when this is true and not when it is
  // false; with a move in the slot, the cut probe cuts even when it is false.
  bool SideHasPiece;
  bool NoClock;
  bool Cuts;
  int Value;
  int Refreshed;  // slot whose Age became SearchAge, -1 for none
  Move CutMove;   // low-depth probe only
  // The greatest depth of either bound among slots with the probed lock. In the row with depths
  // 4/12 and 7/0 it is 12; the depth 20 beside them belongs to lock B and does not count.
  int MaxDepth;   // PV probe only, when it does not cut
};

// No slot in the probe cases holds this value, so a probe that writes its value output without
// cutting is caught.
constexpr int NoValue = 12345;

// The defaults are markers that no case expects: an output that a probe fails to set stays at
// 0xffff or -1 and breaks the comparison. Cut has no default, because each branch of RunProbe
// assigns it.
struct ProbeResult {
  bool Cut;
  int Value = NoValue;
  Move HashMove = 0xffff;
  Move CutMove = 0xffff;
  int MaxDepth = -1;
};

// Brings the eight probes to one signature so that a table can drive them. Outputs that a probe
// does not have keep their markers, so a test must look at CutMove for LowDepth and at MaxDepth
// for PvNode alone.
ProbeResult RunProbe(Probe kind, HashKey key, int depth, int alpha, int beta, bool piece,
                     bool noClock) {
  ProbeResult r;
  switch (kind) {
    case Probe::QSearch: r.Cut = ProbeQSearch(key, beta, &r.Value, &r.HashMove); break;
    case Probe::PvQSearch: r.Cut = ProbePvQSearch(key, alpha, beta, &r.Value, &r.HashMove); break;
    case Probe::LowDepth:
      r.Cut = ProbeLowDepth(key, depth, beta, &r.Value, &r.HashMove, &r.CutMove);
      break;
    case Probe::LowDepthCheck:
      r.Cut = ProbeLowDepthCheck(key, depth, beta, &r.Value, &r.HashMove);
      break;
    case Probe::Cut: r.Cut = ProbeCutNode(key, depth, beta, piece, &r.Value, &r.HashMove); break;
    case Probe::All: r.Cut = ProbeAllNode(key, depth, beta, piece, &r.Value, &r.HashMove); break;
    case Probe::Exclusion:
      r.Cut = ProbeExclusion(key, depth, beta, piece, &r.Value, &r.HashMove);
      break;
    case Probe::PvNode:
      r.Cut = ProbePvNode(key, depth, noClock, &r.Value, &r.HashMove, &r.MaxDepth);
      break;
  }
  return r;
}

// The probe cases use a stale age on purpose. A refresh to Now is then visible as a changed byte,
// and the rows that cut show that a bound from an earlier search still counts.
constexpr uint8_t O = Old;

// Rows come in pairs on either side of a limit. A lower bound cuts at beta or above, an upper
// bound strictly below it: with beta 40, a lower 40 and an upper 39 cut, a lower 39 and an upper
// 40 do not. Where the probe takes a depth, the bound's depth must reach it, and a depth byte of 0
// means that the bound is absent. The PV probe cuts on exact slots only and returns the value of
// the deeper side: depths 12 upper and 10 lower with values 40 and 44 give 44.
const ProbeCase ProbeCases[] = {
    // name, kind, slots, depth, alpha, beta, piece, noClock, cuts, value, refreshed, cutMove, maxDepth
    {"qsearch: lower bound equal to beta", Probe::QSearch, {E(A, L, O, 0, 1, 40, 0, M1), Z, Z, Z},
     0, 0, 40, true, false, true, 40, -1, 0, 0},
    {"qsearch: lower bound below beta", Probe::QSearch, {E(A, L, O, 0, 1, 40, 0, M1), Z, Z, Z}, 0,
     0, 41, true, false, false, 0, -1, 0, 0},
    {"qsearch: upper bound below beta", Probe::QSearch, {E(A, U, O, 1, 0, 0, 39, 0), Z, Z, Z}, 0,
     0, 40, true, false, true, 39, -1, 0, 0},
    {"qsearch: upper bound equal to beta", Probe::QSearch, {E(A, U, O, 1, 0, 0, 40, 0), Z, Z, Z},
     0, 0, 40, true, false, false, 0, -1, 0, 0},
    {"qsearch: bounds with depth byte 0 are absent", Probe::QSearch,
     {E(A, L | U, O, 0, 0, 100, -100, 0), Z, Z, Z}, 0, 0, 0, true, false, false, 0, -1, 0, 0},
    {"qsearch: other locks are ignored", Probe::QSearch, {E(B, L, O, 0, 1, 100, 0, M1), Z, Z, Z},
     0, 0, 0, true, false, false, 0, -1, 0, 0},
    {"qsearch: the first qualifying slot returns", Probe::QSearch,
     {E(A, U, O, 1, 0, 0, 10, 0), E(A, L, O, 0, 1, 90, 0, M1), Z, Z}, 0, 0, 50, true, false, true,
     10, -1, 0, 0},

    {"pv qsearch: an exact slot returns its upper value at once", Probe::PvQSearch,
     {E(A, X, O, 1, 1, 21, 25, M1), Z, Z, Z}, 0, 30, 40, true, false, true, 25, -1, 0, 0},
    {"pv qsearch: lower bound equal to beta", Probe::PvQSearch,
     {E(A, L, O, 0, 1, 40, 0, M1), Z, Z, Z}, 0, 30, 40, true, false, true, 40, -1, 0, 0},
    {"pv qsearch: lower bound below beta", Probe::PvQSearch,
     {E(A, L, O, 0, 1, 39, 0, M1), Z, Z, Z}, 0, 30, 40, true, false, false, 0, -1, 0, 0},
    {"pv qsearch: upper bound equal to alpha", Probe::PvQSearch,
     {E(A, U, O, 1, 0, 0, 30, 0), Z, Z, Z}, 0, 30, 40, true, false, true, 30, -1, 0, 0},
    {"pv qsearch: upper bound above alpha", Probe::PvQSearch,
     {E(A, U, O, 1, 0, 0, 31, 0), Z, Z, Z}, 0, 30, 40, true, false, false, 0, -1, 0, 0},

    {"low depth: lower bound at depth hands over its move", Probe::LowDepth,
     {E(A, L, O, 0, 4, 40, 0, M2), Z, Z, Z}, 4, 0, 40, true, false, true, 40, -1, M2, 0},
    {"low depth: lower bound one short of depth", Probe::LowDepth,
     {E(A, L, O, 0, 4, 40, 0, M2), Z, Z, Z}, 5, 0, 40, true, false, false, 0, -1, 0, 0},
    {"low depth: lower bound below beta", Probe::LowDepth, {E(A, L, O, 0, 4, 39, 0, M2), Z, Z, Z},
     4, 0, 40, true, false, false, 0, -1, 0, 0},
    {"low depth: upper bound at depth below beta", Probe::LowDepth,
     {E(A, U, O, 4, 0, 0, 39, 0), Z, Z, Z}, 4, 0, 40, true, false, true, 39, -1, 0, 0},
    {"low depth: upper bound equal to beta", Probe::LowDepth,
     {E(A, U, O, 4, 0, 0, 40, 0), Z, Z, Z}, 4, 0, 40, true, false, false, 0, -1, 0, 0},
    {"low depth: upper bound one short of depth", Probe::LowDepth,
     {E(A, U, O, 3, 0, 0, 39, 0), Z, Z, Z}, 4, 0, 40, true, false, false, 0, -1, 0, 0},
    {"low depth in check: lower bound at depth", Probe::LowDepthCheck,
     {E(A, L, O, 0, 2, 40, 0, M2), Z, Z, Z}, 2, 0, 40, true, false, true, 40, -1, 0, 0},
    {"low depth in check: at depth 0 an absent bound does not cut", Probe::LowDepthCheck,
     {E(A, U, O, 0, 0, 0, -50, 0), Z, Z, Z}, 0, 0, 0, true, false, false, 0, -1, 0, 0},

    {"cut: lower bound at depth and beta refreshes and cuts", Probe::Cut,
     {Z, E(A, L, O, 0, 8, 50, 0, M1), Z, Z}, 8, 0, 50, true, false, true, 50, 1, 0, 0},
    {"cut: lower bound one short of depth", Probe::Cut, {E(A, L, O, 0, 7, 50, 0, M1), Z, Z, Z}, 8,
     0, 50, true, false, false, 0, -1, 0, 0},
    {"cut: lower bound below beta", Probe::Cut, {E(A, L, O, 0, 8, 49, 0, M1), Z, Z, Z}, 8, 0, 50,
     true, false, false, 0, -1, 0, 0},
    {"cut: an all-lower bound is not trusted", Probe::Cut,
     {E(A, L | AL, O, 0, 8, 60, 0, M1), Z, Z, Z}, 8, 0, 50, true, false, false, 0, -1, 0, 0},
    {"cut: moveless lower bound without pieces is not trusted", Probe::Cut,
     {E(A, L, O, 0, 8, 60, 0, 0), Z, Z, Z}, 8, 0, 50, false, false, false, 0, -1, 0, 0},
    {"cut: moveless lower bound with pieces", Probe::Cut, {E(A, L, O, 0, 8, 60, 0, 0), Z, Z, Z}, 8,
     0, 50, true, false, true, 60, 0, 0, 0},
    {"cut: lower bound with a move, no pieces", Probe::Cut, {E(A, L, O, 0, 8, 60, 0, M1), Z, Z, Z},
     8, 0, 50, false, false, true, 60, 0, 0, 0},
    {"cut: a cut-upper bound is trusted", Probe::Cut, {E(A, U | CU, O, 8, 0, 0, 49, 0), Z, Z, Z},
     8, 0, 50, true, false, true, 49, 0, 0, 0},
    {"cut: upper bound equal to beta", Probe::Cut, {E(A, U, O, 8, 0, 0, 50, 0), Z, Z, Z}, 8, 0, 50,
     true, false, false, 0, -1, 0, 0},
    {"cut: upper bound one short of depth", Probe::Cut, {E(A, U, O, 7, 0, 0, 10, 0), Z, Z, Z}, 8,
     0, 50, true, false, false, 0, -1, 0, 0},

    {"all: an all-lower bound is trusted", Probe::All, {E(A, L | AL, O, 0, 8, 50, 0, M1), Z, Z, Z},
     8, 0, 50, true, false, true, 50, 0, 0, 0},
    {"all: a cut-upper bound is not trusted", Probe::All,
     {E(A, U | CU, O, 8, 0, 0, 10, 0), Z, Z, Z}, 8, 0, 50, true, false, false, 0, -1, 0, 0},
    {"all: general upper bound refreshes and cuts", Probe::All, {Z, Z, E(A, U, O, 8, 0, 0, 49, 0), Z},
     8, 0, 50, true, false, true, 49, 2, 0, 0},
    {"all: moveless lower bound without pieces is not trusted", Probe::All,
     {E(A, L, O, 0, 8, 60, 0, 0), Z, Z, Z}, 8, 0, 50, false, false, false, 0, -1, 0, 0},
    {"all: upper bound one short of depth", Probe::All, {E(A, U, O, 7, 0, 0, 10, 0), Z, Z, Z}, 8,
     0, 50, true, false, false, 0, -1, 0, 0},

    {"exclusion: an all-lower bound is trusted", Probe::Exclusion,
     {E(A, L | AL, O, 0, 8, 50, 0, M1), Z, Z, Z}, 8, 0, 50, true, false, true, 50, 0, 0, 0},
    {"exclusion: a cut-upper bound is trusted", Probe::Exclusion,
     {E(A, U | CU, O, 8, 0, 0, 49, 0), Z, Z, Z}, 8, 0, 50, true, false, true, 49, 0, 0, 0},
    {"exclusion: moveless lower bound without pieces is not trusted", Probe::Exclusion,
     {E(A, L, O, 0, 8, 60, 0, 0), Z, Z, Z}, 8, 0, 50, false, false, false, 0, -1, 0, 0},
    {"exclusion: lower bound below the bound", Probe::Exclusion,
     {E(A, L, O, 0, 8, 49, 0, M1), Z, Z, Z}, 8, 0, 50, true, false, false, 0, -1, 0, 0},
    {"exclusion: upper bound equal to the bound", Probe::Exclusion,
     {E(A, U, O, 8, 0, 0, 50, 0), Z, Z, Z}, 8, 0, 50, true, false, false, 0, -1, 0, 0},

    {"pv: an exact slot at depth refreshes and returns its score", Probe::PvNode,
     {E(A, L, O, 0, 12, 0, 0, M1), E(A, X, O, 10, 10, 33, 33, M2), Z, Z}, 10, 0, 0, true, false,
     true, 33, 1, 0, 0},
    {"pv: an exact slot one short of depth", Probe::PvNode,
     {E(A, X, O, 9, 9, 33, 33, M2), Z, Z, Z}, 10, 0, 0, true, false, false, 0, -1, 0, 9},
    {"pv: without the clock an exact slot is refreshed but does not end the node", Probe::PvNode,
     {E(A, X, O, 10, 10, 33, 33, M2), Z, Z, Z}, 10, 0, 0, true, true, false, 0, 0, 0, 10},
    {"pv: plain bounds never cut; max depth is the deeper bound of any slot", Probe::PvNode,
     {E(A, L | U, O, 4, 12, 5, 9, M1), E(A, U, O, 7, 0, 0, 1, 0), E(B, L, O, 0, 20, 0, 0, M1), Z},
     10, 0, 0, true, false, false, 0, -1, 0, 12},
    {"pv: score is the lower value when the lower bound is deeper", Probe::PvNode,
     {E(A, X, O, 10, 12, 40, 44, M1), Z, Z, Z}, 10, 0, 0, true, false, true, 40, 0, 0, 0},
    {"pv: score is the upper value otherwise", Probe::PvNode,
     {E(A, X, O, 12, 10, 40, 44, M1), Z, Z, Z}, 10, 0, 0, true, false, true, 44, 0, 0, 0},
};

// Checks three things for each row: the verdict, the outputs, and that the bucket is unchanged
// except for the one age a refresh may write.
TEST_F(TtTest, ProbeRules) {
  const HashKey key = KeyOf(A);
  for (const ProbeCase& c : ProbeCases) {
    SCOPED_TRACE(c.Name);
    SetBucket(key, c.Slots);
    const ProbeResult r = RunProbe(c.Kind, key, c.Depth, c.Alpha, c.Beta, c.SideHasPiece, c.NoClock);
    EXPECT_EQ(r.Cut, c.Cuts);
    // Without a cut the caller's value must be left alone, so the marker has to survive.
    EXPECT_EQ(r.Value, c.Cuts ? c.Value : NoValue);
    if (c.Kind == Probe::LowDepth) {
      // Compared whether or not the probe cuts. Rows that expect 0 require the probe to write 0,
      // since the marker is 0xffff.
      EXPECT_EQ(r.CutMove, c.CutMove);
    }
    if (c.Kind == Probe::PvNode && !c.Cuts) {
      EXPECT_EQ(r.MaxDepth, c.MaxDepth);
    }
    Bucket expected = c.Slots;
    // Only the age of the named slot may differ. Bounds, move and the other three slots must come
    // back as they were written.
    if (c.Refreshed >= 0) expected[c.Refreshed].Age = Now;
    EXPECT_EQ(GetBucket(key), expected);
  }
}

// All probes must agree on the move they suggest, whatever their own rules for cutting. The three
// buckets are built so that none of them can cut, which leaves the move as the result to compare.
TEST_F(TtTest, HashMoveIsTheMoveOfTheDeepestLowerBound) {
  const HashKey key = KeyOf(A);
  // Bounds that no probe below can cut on: lower values low, upper values high, no exact slot.
  const Bucket deepestFirst = {E(A, L, O, 0, 3, -999, 0, M1), E(A, L | U, O, 9, 5, -999, 999, M2),
                               E(A, L, O, 0, 5, -999, 0, M3), E(B, L, O, 0, 20, -999, 0, M4)};
  // The first slot has the deepest lower bound but no move, and the second has a move but no lower
  // bound. That leaves M1 at depth 1.
  const Bucket onlyCounted = {E(A, L, O, 0, 9, -999, 0, 0), E(A, U, O, 9, 0, 0, 999, M4),
                              E(A, L, O, 0, 1, -999, 0, M1), Z};
  const Bucket none = {E(A, U, O, 9, 0, 0, 999, 0), E(B, L, O, 0, 9, -999, 0, M1), Z, Z};
  const struct {
    const char* Name;
    Bucket Slots;
    Move Expected;
  } buckets[] = {{"deepest lower bound, first on ties, other locks ignored", deepestFirst, M2},
                 {"slots without a move or lower depth do not count", onlyCounted, M1},
                 {"no candidate", none, 0}};
  for (const auto& b : buckets) {
    SetBucket(key, b.Slots);
    for (Probe kind : {Probe::QSearch, Probe::PvQSearch, Probe::LowDepth, Probe::LowDepthCheck,
                       Probe::Cut, Probe::All, Probe::Exclusion, Probe::PvNode}) {
      SCOPED_TRACE(::testing::Message() << b.Name << ", probe " << int(kind));
      // With alpha -1 and beta 0, the lower bounds of -999 and upper bounds of 999 cannot cut.
      // Without a cut no age is refreshed either, so the same bucket serves all eight probes.
      const ProbeResult r = RunProbe(kind, key, 1, -1, 0, true, false);
      EXPECT_FALSE(r.Cut);
      EXPECT_EQ(r.HashMove, b.Expected);
    }
    EXPECT_EQ(ProbeRoot(key).HashMove, b.Expected) << b.Name;
  }
}

// The root probe gathers two results that may come from different slots. The suggested move is
// that of the deepest lower bound, M2 at depth 9, while the exact score and its move come from
// slot 3 with depth 8. Slot 2 is exact and deeper than both, but has another lock.
TEST_F(TtTest, RootProbeTakesTheLastExactSlot) {
  const HashKey key = KeyOf(A);
  const Bucket slots = {E(A, X, O, 6, 6, 20, 20, M1), E(A, L, O, 0, 9, 0, 0, M2),
                        E(B, X, O, 12, 12, 1, 1, M4), E(A, X, O, 8, 8, 35, 35, M3)};
  SetBucket(key, slots);
  const RootProbe probe = ProbeRoot(key);
  EXPECT_EQ(probe.HashMove, M2);
  EXPECT_TRUE(probe.ExactFound);
  EXPECT_EQ(probe.ExactMove, M3);
  EXPECT_EQ(probe.ExactDepth, 8);
  EXPECT_EQ(probe.ExactValue, 35);
  EXPECT_EQ(GetBucket(key), slots);  // no refresh

  // Two bounds that meet at 3 with equal depth are still not an exact score, because the slot
  // lacks the exact flags. Its move is suggested all the same.
  SetBucket(key, {E(A, L | U, O, 4, 4, 3, 3, M1), Z, Z, Z});
  const RootProbe plain = ProbeRoot(key);
  EXPECT_EQ(plain.HashMove, M1);
  EXPECT_FALSE(plain.ExactFound);
}

// ---------------------------------------------------------------------------------------------
// PV table and the PV walk's lookups

bool SamePv(const PvEntry& a, const PvEntry& b) { return std::memcmp(&a, &b, sizeof(PvEntry)) == 0; }
// Builds the entry with both key halves, low half first. A hash slot stores just the upper half as
// its lock, so a PV entry identifies its position by the full 64 bits.
PvEntry Pv(HashKey key, int score, Move move, uint8_t depth, uint8_t age) {
  return PvEntry{uint32_t(key), uint32_t(key >> 32), score, move, depth, age};
}

TEST_F(TtTest, PvTableStoresAndFindsFullKeys) {
  const HashKey key = KeyOf(A);
  const uint64_t base = PvBucketOf(key);
  EXPECT_EQ(base % 4, 0u);
  KeyedPosition keyed(key);

  // The check flag is passed in and must be gone in the stored move, as with the hash table
  // stores.
  StorePvEntry(keyed.Pos.get(), Move(M1 | CheckFlag), 12, -250);
  EXPECT_TRUE(SamePv(ReadPvSlot(base), Pv(key, -250, M1, 12, Now)));
  // A second store for the key overwrites it in place, shallower or not.
  SearchAge = Now + 1;
  // Depth 4 replaces depth 12, unlike a lower bound in the hash table, which does not update a
  // deeper one in place. The next slot must stay empty, which shows that no second copy was made.
  StorePvEntry(keyed.Pos.get(), M2, 4, 31);
  EXPECT_TRUE(SamePv(ReadPvSlot(base), Pv(key, 31, M2, 4, Now + 1)));
  EXPECT_TRUE(SamePv(ReadPvSlot(base + 1), PvEntry{}));
  EXPECT_EQ(PvTableMove(key), M2);

  // Same bucket and same low half, other high half: not the position.
  EXPECT_EQ(PvTableMove(KeyOf(B)), 0);
  // A matching entry without a move gives none.
  WritePvSlot(base + 2, Pv(KeyOf(C), 5, 0, 3, Now));
  EXPECT_EQ(PvTableMove(KeyOf(C)), 0);
}

// Age comes before depth in the choice. In the first case the entry of the previous search goes at
// depth 50 although a current one has depth 1; in the second all are current, and of the depths 5,
// 2, 2 and 9 the first 2 goes, in slot 1. The keys in Before all differ from the stored one, so
// there is no update in place.
TEST_F(TtTest, PvTableSlotChoice) {
  const HashKey key = KeyOf(A);
  const uint64_t base = PvBucketOf(key);
  KeyedPosition keyed(key);
  const struct {
    const char* Name;
    std::array<PvEntry, 4> Before;
    int Chosen;
  } cases[] = {
      {"previous search first", {Pv(KeyOf(B), 0, M1, 5, Now), Pv(KeyOf(C), 0, M1, 50, Prev),
                                 Pv(KeyOf(D), 0, M1, 1, Now), Pv(KeyOf(B, 1), 0, M1, 9, Old)}, 1},
      {"shallowest current, ties to the lower slot",
       {Pv(KeyOf(B), 0, M1, 5, Now), Pv(KeyOf(C), 0, M1, 2, Now), Pv(KeyOf(D), 0, M1, 2, Now),
        Pv(KeyOf(B, 1), 0, M1, 9, Now)}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The entries are placed by slot number, so KeyOf(B, 1) need not map to this bucket. It serves
    // as a fourth key that differs from the others.
    for (int i = 0; i < 4; i++) WritePvSlot(base + i, c.Before[i]);
    StorePvEntry(keyed.Pos.get(), M3, 7, 99);
    for (int i = 0; i < 4; i++)
      EXPECT_TRUE(SamePv(ReadPvSlot(base + i), i == c.Chosen ? Pv(key, 99, M3, 7, Now) : c.Before[i]))
          << "slot " << i;
  }
}

// One exact store must reach both tables, with the score, depth and age of the call in the PV
// entry. The two move lookups read different tables, so each confirms its own half.
TEST_F(TtTest, StoreExactAlsoWritesThePvTable) {
  const HashKey key = KeyOf(A);
  KeyedPosition keyed(key);
  StoreExact(keyed.Pos.get(), M4, 9, 17);
  EXPECT_TRUE(SamePv(ReadPvSlot(PvBucketOf(key)), Pv(key, 17, M4, 9, Now)));
  EXPECT_EQ(PvTableMove(key), M4);
  EXPECT_EQ(HashTableMove(key), M4);
}

// This lookup stops at the first slot that has the lock and a move and does not compare depths: M2
// at depth 2 wins over M3 at depth 8. The probes would suggest M3 for the same bucket.
TEST_F(TtTest, HashTableMoveIsTheFirstMatchingSlotWithAMove) {
  const HashKey key = KeyOf(A);
  SetBucket(key, {E(B, L, O, 0, 9, 0, 0, M1), E(A, U, O, 9, 0, 0, 5, 0), E(A, L, O, 0, 2, 0, 0, M2),
                  E(A, L, O, 0, 8, 0, 0, M3)});
  EXPECT_EQ(HashTableMove(key), M2);
  EXPECT_EQ(HashTableMove(KeyOf(C)), 0);
}

// ---------------------------------------------------------------------------------------------
// Sizes, clearing and the option

TEST(HashSize, EntryCountIsTheLargestPowerOfTwoMegabytes) {
  // A megabyte holds 65536 entries of 16 bytes, and the size is rounded down to a power of two: 5
  // and 7 MB give the 2^18 entries of 4 MB, and 100 MB gives those of 64 MB.
  const struct {
    int64_t Mb;
    uint64_t Entries;
  } cases[] = {{4, 1u << 18},       {5, 1u << 18},        {7, 1u << 18},
               {8, 1u << 19},       {100, 64ull << 16},   {128, 128ull << 16},
               {16383, 8192ull << 16}, {16384, 1ull << 30}};
  for (const auto& c : cases) EXPECT_EQ(HashEntryCount(c.Mb), c.Entries) << c.Mb << " MB";
  // Ties the count to bytes: 2^30 entries of 16 bytes are 2^34 bytes, which needs the 64-bit
  // constant on the right.
  EXPECT_EQ(HashEntryCount(16384) * sizeof(HashEntry), 16384ull << 20);
}

// A resize returns the size obtained, not the size asked for, and always starts empty: asking for
// 5 MB yields the 4 MB already in use, yet the stored entry is gone from both tables and the age
// is back at 0.
TEST_F(TtTest, ResizeAllocatesAlignedZeroedTables) {
  const HashKey key = KeyOf(A);
  KeyedPosition keyed(key);
  StoreExact(keyed.Pos.get(), M1, 4, 4);
  EXPECT_EQ(ResizeHash(5), 4);
  // The mask is the slot count less 4, here 0x3fffc. Its clear low bits make a masked key the
  // first slot of a bucket, and HashMask + 4 is the slot count used throughout.
  EXPECT_EQ(HashMask, (1u << 18) - 4);
  EXPECT_EQ(GetBucket(key), (Bucket{Z, Z, Z, Z}));
  EXPECT_EQ(PvTableMove(key), 0);
  EXPECT_EQ(SearchAge, 0);

  // Set again so that the second resize has an age to reset; otherwise the later check for 0 would
  // pass without it.
  SearchAge = Now;
  EXPECT_EQ(ResizeHash(100), 64);
  EXPECT_EQ(HashMask, (64u << 16) - 4);
  // Four slots of 16 bytes fill 64 bytes, so with this alignment no bucket crosses a 64-byte
  // boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(TranspositionTable) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(PvTable) % 64, 0u);
  EXPECT_EQ(SearchAge, 0);
  // The last bucket of the larger table is usable.
  const HashKey high = KeyOf(B, 0xfffffffc);
  // The low half has every bit of the mask set, so the key maps to the highest bucket. A table
  // allocated too short would show up there.
  EXPECT_EQ(HashBucketOf(high), HashMask);
  StoreLower(high, M2, 6, 21);
  int value = 0;
  Move hashMove = 0;
  EXPECT_TRUE(ProbeQSearch(high, 21, &value, &hashMove));
  EXPECT_EQ(value, 21);
  // The size is global and outlives the test, so it is put back for tests that do not use the
  // fixture.
  ResizeHash(4);
}

TEST_F(TtTest, ClearEmptiesBothTables) {
  const HashKey key = KeyOf(A);
  KeyedPosition keyed(key);
  StoreExact(keyed.Pos.get(), M1, 4, 4);
  // The low half 0 selects the very first bucket, so the clear is checked there as well as in the
  // middle of the table.
  StoreLower(KeyOf(B, 0), M2, 3, 3);
  ClearHash();
  EXPECT_EQ(SearchAge, 0);
  EXPECT_EQ(GetBucket(key), (Bucket{Z, Z, Z, Z}));
  EXPECT_EQ(GetBucket(KeyOf(B, 0)), (Bucket{Z, Z, Z, Z}));
  EXPECT_EQ(PvTableMove(key), 0);
  EXPECT_EQ(HashMask, (1u << 18) - 4);
}

// The lines run in order on one table, each starting from what the line before left. After 16 MB
// has been set, 16385 and 0 must both leave it at 16 MB, which shows that they are ignored rather
// than moved to the nearest limit. The last line brings the table back to 4 MB.
TEST_F(TtTest, HashOptionIgnoresValuesOutOfRange) {
  Position* pos = nullptr;  // setoption does not look at the position
  const struct {
    const char* Line;
    uint64_t Entries;
  } cases[] = {{"setoption name Hash value 3", 1u << 18},
               {"setoption name Hash value 16", 16u << 16},
               {"setoption name Hash value 16385", 16u << 16},
               {"setoption name Hash value 0", 16u << 16},
               {"setoption name Hash value 5", 1u << 18}};
  for (const auto& c : cases) {
    char line[64];
    std::snprintf(line, sizeof(line), "%s", c.Line);
    DispatchCommand(pos, line);
    EXPECT_EQ(HashMask + 4, c.Entries) << c.Line;
  }
}

// Address space of the process in bytes.
uint64_t AddressSpaceInUse() {
  unsigned long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  // The first number in statm is the total virtual size in pages, hence the multiplication by the
  // page size. An unreadable file or number gives 0.
  if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
  std::fclose(f);
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

// Allows headroom bytes beyond what is mapped at the time of the call. It lowers the soft limit
// and keeps the hard one, so a later call can raise it again. The limit holds for the whole
// process, so this belongs in a child process. Sanitizer builds skip the one test that uses it,
// hence maybe_unused.
[[maybe_unused]] bool LimitAddressSpace(uint64_t headroom) {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = AddressSpaceInUse() + headroom;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Exit status 0 when a table of mb megabytes works for a store and a probe.
[[maybe_unused]] int CheckTableWorks(int mb) {
  // Each failed check has its own status, which becomes the exit status of the child: 10 for the
  // size, 11 for a missing or misaligned table, 12 for a bound that is not found again.
  if (HashMask + 4 != uint64_t(mb) * 65536) return 10;
  if (!TranspositionTable || reinterpret_cast<uintptr_t>(TranspositionTable) % 64) return 11;
  // The last bucket is used because it lies at the far end of the block, where a table shorter
  // than its mask claims would fail.
  const HashKey key = KeyOf(C, 0xfffffffc);
  StoreLower(key, M1, 6, 17);
  int value = 0;
  Move hashMove = 0;
  if (!ProbeQSearch(key, 17, &value, &hashMove) || value != 17) return 12;
  return 0;
}

TEST(HashAllocation, FailureFallsBackToATableThatExists) {
#if QUENTAR_SANITIZED
  GTEST_SKIP() << "address-space limits do not mix with sanitizer shadow memory";
#else
  // In this style the child runs the test binary afresh instead of going on from a fork. The
  // address-space limit and the resized table stay in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Statuses 20 and 22 mean that a limit could not be set, 21 and 23 that a resize returned an
  // unexpected size; the others come from CheckTableWorks. The second limit is measured anew and
  // leaves 300 MB, so a 256 MB table can fit and 512 MB cannot. got & (got - 1) is zero for powers
  // of two alone: 256 & 255 is 0, while 96 & 95 is 64.
  EXPECT_EXIT(
      {
        ResizeHash(4);
        // Hardly any memory left: even 8 MB cannot be had, the static 4 MB reserve serves.
        if (!LimitAddressSpace(2u << 20)) std::_Exit(20);
        const int reserve = ResizeHash(64);
        if (reserve != 4) std::_Exit(21);
        if (int status = CheckTableWorks(reserve)) std::_Exit(status);
        // Room for about 256 MB: 2048 MB is not there, the largest power of two that is serves.
        if (!LimitAddressSpace(300u << 20)) std::_Exit(22);
        const int got = ResizeHash(2048);
        if (got < 8 || got > 256 || (got & (got - 1))) std::_Exit(23);
        if (int status = CheckTableWorks(got)) std::_Exit(status);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// ---------------------------------------------------------------------------------------------
// Sharing: several threads storing and probing one bucket (meant for the thread sanitizer).

TEST_F(TtTest, ThreadsShareABucketWithoutLocks) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // t is captured by value, because the loop goes on changing it while the threads run.
    threads.emplace_back([t] {
      const uint32_t locks[] = {A, B, C, D};
      // Each thread owns its position, so the table is what they share. Exact stores therefore
      // keep to the thread's own lock, while the other operations move through the locks.
      KeyedPosition keyed(KeyOf(locks[t]));
      for (int i = 0; i < 20000; i++) {
        // Steps through the four locks, starting at a different one in each thread. All of them
        // map to the same bucket, so the threads keep replacing and reading each other's slots.
        const HashKey key = KeyOf(locks[(t + i) & 3]);
        const int depth = 1 + i % 20;
        int value, maxDepth;
        Move hashMove;
        // Results are ignored, since what a probe finds depends on how the threads interleave. The
        // outputs are never read, so they need no initial values.
        switch (i % 6) {
          case 0: StoreLower(key, M1, depth, t); break;
          case 1: StoreUpper(key, depth, -t); break;
          case 2: StoreExact(keyed.Pos.get(), M2, depth, t); break;
          case 3: ProbeCutNode(key, depth, 0, true, &value, &hashMove); break;
          case 4: ProbePvNode(key, depth, false, &value, &hashMove, &maxDepth); break;
          case 5: PvTableMove(key); HashTableMove(key); break;
        }
      }
    });
  }
  // Joining first makes the check below run with no writer left.
  for (std::thread& thread : threads) thread.join();
  // A lock outside this set would mean a slot that no store had written. Zero is allowed because
  // StoreExact may leave a cleared slot behind.
  for (const HashEntry& e : GetBucket(KeyOf(A))) EXPECT_TRUE(e.Lock == 0 || e.Lock == A ||
                                                             e.Lock == B || e.Lock == C || e.Lock == D);
}

}  // namespace
