// The transposition table (separate lower and upper bounds, four-slot buckets) and the PV table.
//
// Search threads share both tables without locks. Every slot is two 64-bit words, loaded and
// stored with relaxed atomics: a reader copies the words into a local record and decides on the
// copy; a writer builds the record locally and stores whole words. A slot torn by two writers
// can only mislead through a matching Lock, and moves taken from it are checked by the searcher.
#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr uint64_t EntriesPerMb = 65536;
constexpr uint64_t MinEntries = MinHashMb * EntriesPerMb;
constexpr int BucketSlots = 4;
constexpr size_t BucketBytes = 64;

static_assert(sizeof(HashEntry) == 16 && sizeof(HashEntry) * BucketSlots == BucketBytes);
static_assert(sizeof(PvEntry) == 16 && sizeof(PvEntry) * BucketSlots == BucketBytes);
static_assert(offsetof(HashEntry, BoundFlags) == 4 && offsetof(HashEntry, Age) == 5 &&
              offsetof(HashEntry, UpperDepth) == 6 && offsetof(HashEntry, LowerDepth) == 7 &&
              offsetof(HashEntry, LowerValue) == 8 && offsetof(HashEntry, UpperValue) == 10 &&
              offsetof(HashEntry, BestMove) == 12);
static_assert(offsetof(PvEntry, KeyHigh) == 4 && offsetof(PvEntry, Score) == 8 &&
              offsetof(PvEntry, BestMove) == 12 && offsetof(PvEntry, Depth) == 14 &&
              offsetof(PvEntry, Age) == 15);

// The smallest table lives in static storage, so there is a table before start-up sizes it and
// one to fall back on when no memory can be had.
alignas(BucketBytes) uint64_t ReserveWords[2 * MinEntries];
alignas(BucketBytes) uint64_t PvWords[2 * PvTableSize];

uint64_t* TableWords = ReserveWords;  // two words per slot
void* TableBlock = nullptr;           // the large block holding TableWords, if any
uint64_t TableBytes = 0;              // its size

// Set by the first store since the last clear: a clear of a table nothing wrote (new games in a
// row, start-up's) has nothing to do. Tested before it is set, so the line stays shared.
std::atomic<bool> TableWritten{false};
inline void MarkWritten() {
  if (!TableWritten.load(std::memory_order_relaxed)) TableWritten.store(true, std::memory_order_relaxed);
}

inline uint64_t LoadWord(uint64_t* word) {
  return std::atomic_ref<uint64_t>(*word).load(std::memory_order_relaxed);
}
inline void StoreWord(uint64_t* word, uint64_t value) {
  std::atomic_ref<uint64_t>(*word).store(value, std::memory_order_relaxed);
}

template <typename Entry> inline Entry LoadEntry(uint64_t* words) {
  const uint64_t copy[2] = {LoadWord(words), LoadWord(words + 1)};
  Entry entry;
  std::memcpy(&entry, copy, sizeof(entry));
  return entry;
}
template <typename Entry> inline void SaveEntry(uint64_t* words, const Entry& entry) {
  uint64_t copy[2];
  std::memcpy(copy, &entry, sizeof(entry));
  StoreWord(words, copy[0]);
  StoreWord(words + 1, copy[1]);
}

inline uint64_t* BucketWords(HashKey key) { return TableWords + 2 * HashBucketOf(key); }
inline uint64_t* PvBucketWords(HashKey key) { return PvWords + 2 * PvBucketOf(key); }
inline uint32_t LockOf(HashKey key) { return uint32_t(key >> 32); }

inline uint8_t CurrentAge() { return uint8_t(SearchAge); }
inline int StoredDepth(const HashEntry& e) { return std::max(e.LowerDepth, e.UpperDepth); }

// Higher goes first: older searches before the current one, shallower before deeper.
inline int ReplacementScore(uint8_t age, int depth) {
  return (uint8_t(age - CurrentAge()) << 8) + 256 - depth;
}

// The slot a fresh entry overwrites; ties go to the lower slot.
int ReplacementSlot(const HashEntry* slots) {
  int chosen = 0;
  int best = ReplacementScore(slots[0].Age, StoredDepth(slots[0]));
  for (int i = 1; i < BucketSlots; i++) {
    const int score = ReplacementScore(slots[i].Age, StoredDepth(slots[i]));
    if (score > best) best = score, chosen = i;
  }
  return chosen;
}

inline void LoadBucket(uint64_t* words, HashEntry* slots) {
  for (int i = 0; i < BucketSlots; i++) slots[i] = LoadEntry<HashEntry>(words + 2 * i);
}

// Marks a slot as used by this search. Only the word holding Age changes, and only if the
// slot still holds what was read.
void Refresh(uint64_t* words, const HashEntry& read) {
  // Already current: no locked instruction, and the line is not taken from other cores.
  if (read.Age == CurrentAge()) return;
  HashEntry fresh = read;
  fresh.Age = CurrentAge();
  uint64_t expected, desired;
  std::memcpy(&expected, &read, sizeof(expected));
  std::memcpy(&desired, &fresh, sizeof(desired));
  std::atomic_ref<uint64_t>(*words).compare_exchange_strong(expected, desired,
                                                            std::memory_order_relaxed);
}

// Hash move: the move of the matching slot with the deepest lower bound.
struct HashMoveScan {
  Move BestMove = 0;
  int Depth = 0;
  void See(const HashEntry& e) {
    if (e.BestMove != 0 && e.LowerDepth > Depth) Depth = e.LowerDepth, BestMove = e.BestMove;
  }
};

enum class LowerKind { General, AllNode };
enum class UpperKind { General, CutNode };

void StoreLowerBound(HashKey key, Move move, int depth, int value, LowerKind kind) {
  MarkWritten();
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  const uint8_t addFlags = kind == LowerKind::AllNode ? HashLower | HashAllLower : HashLower;
  HashEntry slots[BucketSlots];
  LoadBucket(words, slots);
  for (int i = 0; i < BucketSlots; i++) {
    HashEntry e = slots[i];
    if (e.Lock != lock || (e.BoundFlags & HashExact) || depth < e.LowerDepth) continue;
    // An all node's bound never replaces one that cut nodes may trust.
    if (kind == LowerKind::AllNode && e.LowerDepth != 0 && !(e.BoundFlags & HashAllLower)) continue;
    if (kind == LowerKind::General) e.BoundFlags &= uint8_t(~HashAllLower);
    e.BoundFlags |= addFlags;
    e.LowerDepth = uint8_t(depth);
    e.LowerValue = int16_t(value);
    e.BestMove = Move(move & MoveMask);
    e.Age = CurrentAge();
    SaveEntry(words + 2 * i, e);
    return;
  }
  const HashEntry fresh{lock, addFlags, CurrentAge(), 0, uint8_t(depth), int16_t(value), 0,
                        Move(move & MoveMask), 0};
  SaveEntry(words + 2 * ReplacementSlot(slots), fresh);
}

void StoreUpperBound(HashKey key, int depth, int value, UpperKind kind) {
  MarkWritten();
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  const uint8_t addFlags = kind == UpperKind::CutNode ? HashUpper | HashCutUpper : HashUpper;
  HashEntry slots[BucketSlots];
  LoadBucket(words, slots);
  for (int i = 0; i < BucketSlots; i++) {
    HashEntry e = slots[i];
    if (e.Lock != lock || (e.BoundFlags & HashExact) || depth < e.UpperDepth) continue;
    // A cut node's bound never replaces one that all nodes may trust.
    if (kind == UpperKind::CutNode && e.UpperDepth != 0 && !(e.BoundFlags & HashCutUpper)) continue;
    if (kind == UpperKind::General) e.BoundFlags &= uint8_t(~HashCutUpper);
    e.BoundFlags |= addFlags;
    e.UpperDepth = uint8_t(depth);
    e.UpperValue = int16_t(value);
    e.Age = CurrentAge();
    SaveEntry(words + 2 * i, e);
    return;
  }
  const HashEntry fresh{lock, addFlags, CurrentAge(), uint8_t(depth), 0, 0, int16_t(value), 0, 0};
  SaveEntry(words + 2 * ReplacementSlot(slots), fresh);
}

// A fill of a fresh table left to the background job (start-up's), not yet waited for. Nothing
// writes the table meanwhile: every search waits for it first.
bool FillPending = false;

}  // namespace

HashEntry* TranspositionTable = reinterpret_cast<HashEntry*>(ReserveWords);
PvEntry* PvTable = reinterpret_cast<PvEntry*>(PvWords);
uint64_t HashMask = MinEntries - BucketSlots;
int SearchAge = 0;

uint64_t HashEntryCount(int64_t megabytes) {
  const int64_t mb = std::clamp(megabytes, MinHashMb, MaxHashMb);
  return std::bit_floor(uint64_t(mb)) * EntriesPerMb;
}

int ResizeHash(int64_t megabytes, TableFill fill) {
  WaitForHash();
  FreeLarge(TableBlock, size_t(TableBytes));
  TableBlock = nullptr;
  TableBytes = 0;
  uint64_t entries = HashEntryCount(megabytes);
  for (; entries > MinEntries; entries >>= 1)
    if ((TableBlock = AllocateLarge(size_t(entries * sizeof(HashEntry))))) break;
  if (TableBlock) {
    TableBytes = entries * sizeof(HashEntry);
    TableWords = static_cast<uint64_t*>(TableBlock);
    if (fill == TableFill::Background) {
      FillPending = true;
      StartBackgroundJob([](void* words) { ZeroFill(words, size_t(TableBytes)); }, TableWords);
    } else {
      ZeroFill(TableWords, size_t(TableBytes));
    }
  } else {
    entries = MinEntries;
    TableWords = ReserveWords;
    std::memset(ReserveWords, 0, sizeof(ReserveWords));
  }
  TableWritten.store(false, std::memory_order_relaxed);
  TranspositionTable = reinterpret_cast<HashEntry*>(TableWords);
  HashMask = entries - BucketSlots;
  std::memset(PvWords, 0, sizeof(PvWords));
  SearchAge = 0;
  return int(entries / EntriesPerMb);
}

void WaitForHash() {
  if (!FillPending) return;
  FinishBackgroundJob();
  FillPending = false;
}

void ClearHash() {
  // A fresh table still being filled will read zero without a second pass.
  if (!FillPending && TableWritten.load(std::memory_order_relaxed))
    ZeroFill(TableWords, size_t((HashMask + BucketSlots) * sizeof(HashEntry)));
  TableWritten.store(false, std::memory_order_relaxed);
  std::memset(PvWords, 0, sizeof(PvWords));
  SearchAge = 0;
}

void AdvanceSearchAge() { SearchAge = (SearchAge + 1) & 255; }

void StoreLower(HashKey key, Move move, int depth, int value) {
  StoreLowerBound(key, move, depth, value, LowerKind::General);
}
void StoreUpper(HashKey key, int depth, int value) {
  StoreUpperBound(key, depth, value, UpperKind::General);
}
void StoreAllLower(Position* pos, Move move, int depth, int value) {
  StoreLowerBound(pos->Current->Key, move, depth, value, LowerKind::AllNode);
}
void StoreCutUpper(Position* pos, int depth, int value) {
  StoreUpperBound(pos->Current->Key, depth, value, UpperKind::CutNode);
}

void StoreExact(Position* pos, Move move, int depth, int value) {
  StorePvEntry(pos, move, depth, value);
  MarkWritten();
  const HashKey key = pos->Current->Key;
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  const HashEntry exact{lock, HashExact, CurrentAge(), uint8_t(depth), uint8_t(depth),
                        int16_t(value), int16_t(value), Move(move & MoveMask), 0};
  HashEntry slots[BucketSlots];
  LoadBucket(words, slots);
  for (int i = 0; i < BucketSlots; i++) {
    if (slots[i].Lock != lock || StoredDepth(slots[i]) > depth) continue;
    SaveEntry(words + 2 * i, exact);
    // Shallower copies of the same position further on are now worthless: free them, ranked
    // after every older search's entries and before every entry of this one.
    HashEntry cleared{};
    cleared.Age = uint8_t(CurrentAge() ^ 128);
    for (int j = i + 1; j < BucketSlots; j++)
      if (slots[j].Lock == lock && StoredDepth(slots[j]) <= depth) SaveEntry(words + 2 * j, cleared);
    return;
  }
  SaveEntry(words + 2 * ReplacementSlot(slots), exact);
}

void StorePvEntry(Position* pos, Move move, int depth, int value) {
  const HashKey key = pos->Current->Key;
  uint64_t* words = PvBucketWords(key);
  const PvEntry entry{uint32_t(key), LockOf(key), int32_t(value), Move(move & MoveMask),
                      uint8_t(depth), CurrentAge()};
  PvEntry slots[BucketSlots];
  for (int i = 0; i < BucketSlots; i++) slots[i] = LoadEntry<PvEntry>(words + 2 * i);
  for (int i = 0; i < BucketSlots; i++)
    if (slots[i].KeyLow == entry.KeyLow && slots[i].KeyHigh == entry.KeyHigh) {
      SaveEntry(words + 2 * i, entry);
      return;
    }
  int chosen = 0;
  int best = ReplacementScore(slots[0].Age, slots[0].Depth);
  for (int i = 1; i < BucketSlots; i++) {
    const int score = ReplacementScore(slots[i].Age, slots[i].Depth);
    if (score > best) best = score, chosen = i;
  }
  SaveEntry(words + 2 * chosen, entry);
}

// Quiescence (zero window, in check or not): any stored bound, no refresh.
bool ProbeQSearch(HashKey key, int beta, int* value, Move* hashMove) {
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  HashMoveScan scan;
  for (int i = 0; i < BucketSlots; i++) {
    const HashEntry e = LoadEntry<HashEntry>(words + 2 * i);
    if (e.Lock != lock) continue;
    scan.See(e);
    if (e.LowerDepth != 0 && e.LowerValue >= beta) {
      *value = e.LowerValue;
      *hashMove = scan.BestMove;
      return true;
    }
    if (e.UpperDepth != 0 && e.UpperValue < beta) {
      *value = e.UpperValue;
      *hashMove = scan.BestMove;
      return true;
    }
  }
  *hashMove = scan.BestMove;
  return false;
}

bool ProbePvQSearch(HashKey key, int alpha, int beta, int* value, Move* hashMove) {
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  HashMoveScan scan;
  for (int i = 0; i < BucketSlots; i++) {
    const HashEntry e = LoadEntry<HashEntry>(words + 2 * i);
    if (e.Lock != lock) continue;
    scan.See(e);
    if (e.BoundFlags & HashExact) {
      *value = e.UpperValue;
      *hashMove = scan.BestMove;
      return true;
    }
    if (e.LowerDepth != 0 && e.LowerValue >= beta) {
      *value = e.LowerValue;
      *hashMove = scan.BestMove;
      return true;
    }
    if (e.UpperDepth != 0 && e.UpperValue <= alpha) {
      *value = e.UpperValue;
      *hashMove = scan.BestMove;
      return true;
    }
  }
  *hashMove = scan.BestMove;
  return false;
}

bool ProbeLowDepth(HashKey key, int depth, int beta, int* value, Move* hashMove, Move* cutMove) {
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  HashMoveScan scan;
  *cutMove = 0;
  for (int i = 0; i < BucketSlots; i++) {
    const HashEntry e = LoadEntry<HashEntry>(words + 2 * i);
    if (e.Lock != lock) continue;
    scan.See(e);
    if (e.LowerDepth != 0 && e.LowerDepth >= depth && e.LowerValue >= beta) {
      *value = e.LowerValue;
      *cutMove = e.BestMove;
      *hashMove = scan.BestMove;
      return true;
    }
    if (e.UpperDepth != 0 && e.UpperDepth >= depth && e.UpperValue < beta) {
      *value = e.UpperValue;
      *hashMove = scan.BestMove;
      return true;
    }
  }
  *hashMove = scan.BestMove;
  return false;
}

bool ProbeLowDepthCheck(HashKey key, int depth, int beta, int* value, Move* hashMove) {
  Move unused;
  return ProbeLowDepth(key, depth, beta, value, hashMove, &unused);
}

namespace {

// Shared by the cut, all and exclusion probes: which flag disqualifies a bound for this kind.
bool ProbeZeroWindow(HashKey key, int depth, int beta, bool sideHasPiece, uint8_t lowerBar,
                     uint8_t upperBar, int* value, Move* hashMove) {
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  HashMoveScan scan;
  for (int i = 0; i < BucketSlots; i++) {
    uint64_t* slot = words + 2 * i;
    const HashEntry e = LoadEntry<HashEntry>(slot);
    if (e.Lock != lock) continue;
    scan.See(e);
    // A lower bound without a move comes from a null move, which pawn endings cannot trust.
    if (e.LowerDepth != 0 && e.LowerDepth >= depth && e.LowerValue >= beta &&
        !(e.BoundFlags & lowerBar) && (sideHasPiece || e.BestMove != 0)) {
      Refresh(slot, e);
      *value = e.LowerValue;
      *hashMove = scan.BestMove;
      return true;
    }
    if (e.UpperDepth != 0 && e.UpperDepth >= depth && e.UpperValue < beta &&
        !(e.BoundFlags & upperBar)) {
      Refresh(slot, e);
      *value = e.UpperValue;
      *hashMove = scan.BestMove;
      return true;
    }
  }
  *hashMove = scan.BestMove;
  return false;
}

}  // namespace

bool ProbeCutNode(HashKey key, int depth, int beta, bool sideHasPiece, int* value, Move* hashMove) {
  return ProbeZeroWindow(key, depth, beta, sideHasPiece, HashAllLower, 0, value, hashMove);
}
bool ProbeAllNode(HashKey key, int depth, int beta, bool sideHasPiece, int* value, Move* hashMove) {
  return ProbeZeroWindow(key, depth, beta, sideHasPiece, 0, HashCutUpper, value, hashMove);
}
bool ProbeExclusion(HashKey key, int depth, int bound, bool sideHasPiece, int* value, Move* hashMove) {
  return ProbeZeroWindow(key, depth, bound, sideHasPiece, 0, 0, value, hashMove);
}

bool ProbePvNode(HashKey key, int depth, bool noClock, int* value, Move* hashMove, int* maxDepth) {
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  HashMoveScan scan;
  int deepest = 0;
  for (int i = 0; i < BucketSlots; i++) {
    uint64_t* slot = words + 2 * i;
    const HashEntry e = LoadEntry<HashEntry>(slot);
    if (e.Lock != lock) continue;
    scan.See(e);
    const int stored = StoredDepth(e);
    deepest = std::max(deepest, stored);
    if ((e.BoundFlags & HashExact) && stored >= depth) {
      Refresh(slot, e);
      if (!noClock) {
        *value = e.LowerDepth > e.UpperDepth ? e.LowerValue : e.UpperValue;
        *hashMove = scan.BestMove;
        *maxDepth = deepest;
        return true;
      }
    }
  }
  *hashMove = scan.BestMove;
  *maxDepth = deepest;
  return false;
}

RootProbe ProbeRoot(HashKey key) {
  uint64_t* words = BucketWords(key);
  const uint32_t lock = LockOf(key);
  HashMoveScan scan;
  RootProbe probe{0, false, 0, 0, 0};
  for (int i = 0; i < BucketSlots; i++) {
    const HashEntry e = LoadEntry<HashEntry>(words + 2 * i);
    if (e.Lock != lock) continue;
    scan.See(e);
    if (e.BoundFlags & HashExact) {
      probe.ExactFound = true;
      probe.ExactMove = e.BestMove;
      probe.ExactDepth = e.LowerDepth;
      probe.ExactValue = e.UpperValue;
    }
  }
  probe.HashMove = scan.BestMove;
  return probe;
}

Move PvTableMove(HashKey key) {
  uint64_t* words = PvBucketWords(key);
  for (int i = 0; i < BucketSlots; i++) {
    const PvEntry e = LoadEntry<PvEntry>(words + 2 * i);
    if (e.KeyLow == uint32_t(key) && e.KeyHigh == LockOf(key) && e.BestMove != 0) return e.BestMove;
  }
  return 0;
}

Move HashTableMove(HashKey key) {
  uint64_t* words = BucketWords(key);
  for (int i = 0; i < BucketSlots; i++) {
    const HashEntry e = LoadEntry<HashEntry>(words + 2 * i);
    if (e.Lock == LockOf(key) && e.BestMove != 0) return e.BestMove;
  }
  return 0;
}

HashEntry ReadHashSlot(uint64_t slot) {
  WaitForHash();
  return LoadEntry<HashEntry>(TableWords + 2 * slot);
}
void WriteHashSlot(uint64_t slot, const HashEntry& entry) {
  WaitForHash();
  MarkWritten();
  SaveEntry(TableWords + 2 * slot, entry);
}
PvEntry ReadPvSlot(uint64_t slot) { return LoadEntry<PvEntry>(PvWords + 2 * (slot & (PvTableSize - 1))); }
void WritePvSlot(uint64_t slot, const PvEntry& entry) {
  SaveEntry(PvWords + 2 * (slot & (PvTableSize - 1)), entry);
}
