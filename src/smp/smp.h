// Parallel search subsystem: worker threads, pools of Positions, split points and the move
// loops that several threads run over one split point.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <type_traits>

#include "board/position.h"
#include "movegen/picker.h"
#include "platform/platform.h"
#include "search/parallel.h"

constexpr int MaxThreads = MaxSearchThreads;  // the main thread and the workers
constexpr int PoolSize = 8;          // pool Positions per thread
// Split points: sixteen serve four threads or fewer; a larger search has four per thread.
constexpr int SplitPointsForFew = 16;
constexpr int SplitPointCount = 4 * MaxThreads;
static_assert(SplitPointCount >= SplitPointsForFew);
// Threads drafted to one split point at most, the splitting one included.
constexpr int MaxParticipants = 8;
// Ply records of a pool Position: a search line from its second record, and the killers a
// helper's copy takes over from the plies below the split node.
constexpr int PoolPlyRecords = SearchPlyRecords + 16;
// The processors a search may use: 0 means those the process may run on. A test sets it to
// try more threads than the machine gives (many threads on few processors).
extern int ProcessorsForSearch;

struct SplitPoint {
  std::atomic<int32_t> Alpha;  // read outside the lock: a stale value only widens a window
  int32_t Beta;
  int32_t Depth;
  int32_t SplitKind;
  int32_t Value;
  int32_t CutoffMove;
  int32_t BestMove;
  int32_t Searchers;
  MovePicker* Picker;
  std::atomic<uint8_t> Cutoff;
  uint8_t Active;
  SpinLock SplitLock;
  // The participants draw from this copy of the master's picker: it lives as long as the split
  // point, even when the master's frame is abandoned by the abort jump.
  MovePicker SharedPicker;
};

// A split point outlives the frames of its master, which the stop jump abandons.
static_assert(std::is_trivially_destructible_v<SplitPoint>);

// Every global below is guarded by SmpLock unless it is atomic and read only as a hint.
extern SpinLock SmpLock;
extern Position PositionPool[MaxThreads][PoolSize];
extern SplitPoint SplitPoints[SplitPointCount];
extern Position IdleSentinel;                    // its ChildCount never reaches 0
extern std::atomic<Position*> Work[MaxThreads];  // empty: the thread can be drafted
extern AutoResetEvent* WorkEvent;                // [MaxThreads]
extern AutoResetEvent* StartEvent;               // [MaxThreads]
extern std::atomic<uint8_t> StopRequest[MaxThreads];
extern std::jmp_buf WorkerContext[MaxThreads];
extern std::atomic<int> StartedCount;  // threads started so far, the main thread included
extern std::atomic<int> RunningCount;  // threads taking part in the current search
extern std::atomic<uint8_t> Stopping;  // StopWorkers is running
extern std::atomic<int> ThreadsCreated;  // threads that exist, the main thread included
extern std::atomic<int> SearchThreads;   // CpuCount in force for the current (or last) search

// Where each thread's wall time goes during parallel searches, in nanoseconds, summed over the
// searches since the last ResetThreadTimes. Each thread writes only its own record; the totals
// are read once the workers have left the search.
struct ThreadTimes {
  int64_t IdleSpin;   // a worker without work, spinning
  int64_t IdleSleep;  // the same, asleep on its event
  int64_t WaitSpin;   // a master whose split point still has helpers at work, spinning
  int64_t WaitSleep;  // the same, asleep
  int64_t WakeDelay;  // from being handed work to starting on it
  int64_t Jobs;       // split points joined (as helper or as master)
};
extern ThreadTimes ThreadTime[MaxThreads];
extern int64_t ParallelSearchNanos;  // wall time from StartWorkers to StopWorkers, summed
void ResetThreadTimes();

// Start-up: the main thread's pool Positions with their ply stacks, locks and events, before
// any search.
void InitSmp();
// The pool Positions of thread t with their ply stacks, made resident when the thread is first
// needed; false when the memory cannot be had.
bool PreparePool(int t);

// Thread bodies.
void ThreadStart(void* argument);
void WorkerMain(int t);
void IdleLoop(Position* master, int t);

// Pool Positions: the first free one of thread t, or a copy of pos for thread t (both empty
// when all eight are taken).
Position* AllocPoolPosition(int t);
Position* CopyPositionForThread(int t, Position* pos);
// Sets StopFlag on p and on every Position working for p's split point, recursively.
void StopSubtree(Position* p);

// The split-point searches.
void SearchAtSplitPoint(Position* p);
void SplitCutoff(SplitPoint* sp, Position* p, Move m);
void HistoryReward(Move m, Position* p, SplitPoint* sp);
template <Side Us> void SplitSearchPv(Position* p);
template <Side Us> void SplitSearchAll(Position* p);
template <Side Us> void SplitSearchCut(Position* p);
inline void SplitSearchPvWhite(Position* p) { SplitSearchPv<White>(p); }
inline void SplitSearchPvBlack(Position* p) { SplitSearchPv<Black>(p); }
inline void SplitSearchAllWhite(Position* p) { SplitSearchAll<White>(p); }
inline void SplitSearchAllBlack(Position* p) { SplitSearchAll<Black>(p); }
inline void SplitSearchCutWhite(Position* p) { SplitSearchCut<White>(p); }
inline void SplitSearchCutBlack(Position* p) { SplitSearchCut<Black>(p); }
