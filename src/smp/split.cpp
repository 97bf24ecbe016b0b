// Worker threads, the pools of Positions and split points: how an idle thread is drafted to
// help at a node and how the search ends for every thread at once.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "search/limits.h"
#include "search/nodes.h"
#include "smp/smp.h"

SpinLock SmpLock;
Position PositionPool[MaxThreads][PoolSize];
SplitPoint SplitPoints[SplitPointCount];
Position IdleSentinel;
std::atomic<Position*> Work[MaxThreads];
// Made once, in storage of their own, and never destroyed: a worker may still be waiting on
// them while the process exits.
AutoResetEvent* WorkEvent = nullptr;
AutoResetEvent* StartEvent = nullptr;
std::atomic<uint8_t> StopRequest[MaxThreads];
std::jmp_buf WorkerContext[MaxThreads];
std::atomic<int> IdleCount{0};
std::atomic<int> StartedCount{1};
std::atomic<int> RunningCount{1};
std::atomic<uint8_t> Stopping{0};
std::atomic<int> ThreadsCreated{1};
std::atomic<int> SearchThreads{1};
ThreadTimes ThreadTime[MaxThreads];
int64_t ParallelSearchNanos = 0;
int ProcessorsForSearch = 0;

namespace {

// Threads counted in IdleCount: inside the idle loop with no work. A drafted thread leaves the
// count at once, not when it wakes, so that an offer made meanwhile does not find it. A thread
// marks itself without the global lock, so the count may lag a drafting for a moment (it is a
// hint); each flag change moves it by one, so it never drifts.
std::atomic<bool> Idle[MaxThreads];

inline void EnterIdle(int t) {
  if (!Idle[t].exchange(true, std::memory_order_acq_rel)) IdleCount.fetch_add(1, std::memory_order_relaxed);
}
inline void LeaveIdle(int t) {
  if (Idle[t].exchange(false, std::memory_order_acq_rel)) IdleCount.fetch_sub(1, std::memory_order_relaxed);
}

// The index each worker is started with.
int ThreadArgument[MaxThreads];

// How often the main thread, while it waits for the helpers of its split point, looks at the
// clock and the input: it alone can end the search.
// A tight clock is looked at more often.
constexpr int MainIdlePollMicros = 1000;
constexpr int TightIdlePollMicros = 100;

// How long an idle thread looks for work before it sleeps on its event, and whether it does
// (decided at each search start). Most idle spells of a four-thread search end within two
// milliseconds; a sleeping thread takes 60-300 us to wake here, one that spins a few.
constexpr int IdleSpinMicros = 2000;
std::atomic<bool> SpinBeforeSleep{false};

inline int64_t Nanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// When each thread was last handed work (for its wake delay), and when the search started.
std::atomic<int64_t> HandedWorkAt[MaxThreads];
int64_t SearchStartedAt = 0;

// Plies below a split node whose killers a helper's copy takes over.
constexpr int CopiedKillerPlies = 8;
static_assert(PoolPlyRecords >= SearchPlyRecords + CopiedKillerPlies + 1);

// Split points a search of this many threads draws from: four threads or fewer split exactly as
// the sixteen records allow.
inline int SplitPointsInUse(int threads) {
  return threads <= 4 ? SplitPointsForFew : std::min(SplitPointCount, 4 * threads);
}

// Pools already made: a machine of few processors keeps only the ones its threads use.
bool PoolReady[MaxThreads];

}  // namespace

bool PreparePool(int t) {
  if (PoolReady[t]) return true;
  for (int k = 0; k < PoolSize; ++k) {
    Position* p = &PositionPool[t][k];
    std::memset(static_cast<void*>(p), 0, sizeof(Position));
    p->PlyStack = static_cast<PlyState*>(std::calloc(PoolPlyRecords, sizeof(PlyState)));
    if (!p->PlyStack) return false;
    ZeroFill(p->PlyStack, PoolPlyRecords * sizeof(PlyState));  // the search's records, resident
    p->Current = p->PlyStack;
    p->ThreadIndex = uint64_t(t);
    p->PositionLock.Init();
  }
  PoolReady[t] = true;
  return true;
}

namespace {

// Everything of a Position that precedes Current: board, bitboards, x-ray sources, side to
// move, king squares and Height.
constexpr size_t BoardBytes() { return offsetof(Position, Current); }

inline int Threads() { return SearchThreads.load(std::memory_order_relaxed); }

// Copies the board part, the current ply record and the one before it, the killers of the plies
// below, and the key history of from into to, whose Current becomes its second record.
void CopySearchState(Position* to, const Position* from) {
  std::memcpy(static_cast<void*>(to), from, BoardBytes());
  const PlyState* current = from->Current;
  if (current > from->PlyStack)
    std::memcpy(static_cast<void*>(to->PlyStack), current - 1, sizeof(PlyState));
  else
    std::memset(static_cast<void*>(to->PlyStack), 0, sizeof(PlyState));
  std::memcpy(static_cast<void*>(to->PlyStack + 1), current, sizeof(PlyState));
  to->Current = to->PlyStack + 1;
  // The killers the split node's earlier moves left a few plies down order the helper's
  // subtrees as they would the master's.
  for (int k = 1; k <= CopiedKillerPlies; ++k) {
    to->PlyStack[1 + k].Killer1 = current[k].Killer1;
    to->PlyStack[1 + k].Killer2 = current[k].Killer2;
  }
  const uint64_t count = std::min<uint64_t>(from->KeyCount, PlyStackSize - 1);
  std::memcpy(to->KeyHistory, from->KeyHistory, (count + 1) * sizeof(HashKey));
  to->KeyCount = count;
}

}  // namespace

void ResetThreadTimes() {
  for (ThreadTimes& times : ThreadTime) times = ThreadTimes{};
  ParallelSearchNanos = 0;
}

void InitSmp() {
  static bool initialised = false;
  if (initialised) return;  // the pool and the threads are made once per process
  initialised = true;

  SmpLock.Init();
  for (int t = 0; t < MaxThreads; ++t) ThreadArgument[t] = t;
  if (!PreparePool(0)) FatalResourceError("pile delle posizioni dei thread");
  alignas(AutoResetEvent) static unsigned char events[2][MaxThreads][sizeof(AutoResetEvent)];
  WorkEvent = reinterpret_cast<AutoResetEvent*>(events[0]);
  StartEvent = reinterpret_cast<AutoResetEvent*>(events[1]);
  for (int t = 0; t < MaxThreads; ++t) {
    new (&WorkEvent[t]) AutoResetEvent;
    new (&StartEvent[t]) AutoResetEvent;
  }
  for (int t = 0; t < MaxThreads; ++t) {
    Work[t].store(nullptr, std::memory_order_relaxed);
    StopRequest[t].store(0, std::memory_order_relaxed);
  }
  StartedCount.store(1);
  RunningCount.store(1);
  for (SplitPoint& sp : SplitPoints) {
    sp.Active = 0;
    sp.SplitLock.Init();
  }
}

Position* MainPoolPosition() { return &PositionPool[0][0]; }

uint64_t PoolNodes() {
  uint64_t nodes = 0;
  for (int t = 0; t < Threads(); ++t)
    for (int k = 0; k < PoolSize; ++k) nodes += PositionPool[t][k].Nodes.load(std::memory_order_relaxed);
  return nodes;
}

void CreateWorkers() {
  // No more threads than processors the process may run on: a thread without one would take
  // the main thread's turns, and only the main thread keeps the clock.
  int threads = PlatformHasThreads ? int(std::clamp<int64_t>(CpuCount, 1, MaxThreads)) : 1;
  threads = std::min(threads, ProcessorsForSearch > 0 ? ProcessorsForSearch : UsableProcessors());
  // A count raised since the workers were made gets its missing workers now, so that every
  // index below it has a running thread before any work can be handed to it. A thread the
  // system cannot give leaves the search with the threads it has.
  int created = ThreadsCreated.load(std::memory_order_relaxed);
  while (created < threads && PreparePool(created) && StartThread(ThreadStart, &ThreadArgument[created])) ++created;
  ThreadsCreated.store(created, std::memory_order_relaxed);
  UseThreadSlices(created);
  threads = std::min(threads, created);
  SearchThreads.store(threads, std::memory_order_relaxed);
  while (StartedCount.load(std::memory_order_acquire) < created) CpuPause();
}

void StartWorkers(const Position* game) {
  CreateWorkers();
  const int threads = Threads();
  // Spinning threads would take processors from the searching ones on a smaller machine.
  const int processors = ProcessorsForSearch > 0 ? ProcessorsForSearch : UsableProcessors();
  SpinBeforeSleep.store(threads > 1 && std::min(processors, UsableProcessors()) >= threads, std::memory_order_relaxed);

  IdleCount.store(0, std::memory_order_relaxed);
  for (std::atomic<bool>& idle : Idle) idle.store(false, std::memory_order_relaxed);
  for (int t = 0; t < threads; ++t) {
    for (int k = 0; k < PoolSize; ++k) {
      PositionPool[t][k].InUse = 0;
      PositionPool[t][k].Nodes.store(0, std::memory_order_relaxed);
    }
  }
  for (SplitPoint& sp : SplitPoints) sp.Active = 0;
  for (int t = 0; t < threads; ++t) {
    Work[t].store(nullptr, std::memory_order_relaxed);
    StopRequest[t].store(0, std::memory_order_relaxed);
  }
  IdleSentinel.ChildCount.store(123, std::memory_order_relaxed);

  for (int t = 1; t < threads; ++t) StartEvent[t].Signal();
  // Every worker has joined (and cleared its stop request) before the search can stop again:
  // a worker still on its way in when StopWorkers runs would miss that stop.
  while (RunningCount.load(std::memory_order_acquire) < threads) CpuPause();

  Position* root = &PositionPool[0][0];
  root->InUse = 1;
  root->StopFlag.store(0, std::memory_order_relaxed);
  std::memcpy(static_cast<void*>(root), game, BoardBytes());
  std::memcpy(static_cast<void*>(root->PlyStack), game->PlyStack, 2 * sizeof(PlyState));
  // The same clean records as a search on the main Position starts with (killers included).
  std::memset(static_cast<void*>(root->PlyStack + 2), 0, (SearchPlyRecords - 2) * sizeof(PlyState));
  root->Current = root->PlyStack + 1;
  const uint64_t count = std::min<uint64_t>(game->KeyCount, PlyStackSize - 1);
  std::memcpy(root->KeyHistory, game->KeyHistory, (count + 1) * sizeof(HashKey));
  root->KeyCount = count;
  root->ChildCount.store(0, std::memory_order_relaxed);
  root->Parent = nullptr;
  for (Position*& child : root->Children) child = nullptr;
  root->ActiveSplitPoint = nullptr;
  Work[0].store(root, std::memory_order_relaxed);
  SearchStartedAt = Nanos();
}

void ThreadStart(void* argument) {
  const int t = *static_cast<int*>(argument);
  TouchStack(SearchStackBytes);
  WorkerMain(t);
}

void WorkerMain(int t) {
  SmpLock.Lock();
  StartedCount.fetch_add(1, std::memory_order_release);
  SmpLock.Unlock();
  while (StartedCount.load(std::memory_order_acquire) < Threads()) CpuPause();

  // A stop request brings the worker back here from anywhere in its search.
  if (setjmp(WorkerContext[t]) != 0) {
    SmpLock.Lock();
    RunningCount.fetch_sub(1, std::memory_order_release);
    SmpLock.Unlock();
  }
  for (;;) {
    while (Stopping.load(std::memory_order_acquire)) CpuPause();
    StartEvent[t].Wait();
    SmpLock.Lock();
    StopRequest[t].store(0, std::memory_order_relaxed);
    RunningCount.fetch_add(1, std::memory_order_release);
    SmpLock.Unlock();
    IdleLoop(&IdleSentinel, t);
  }
}

void IdleLoop(Position* master, int t) {
  for (;;) {
    if (Work[t].load(std::memory_order_acquire) == nullptr) EnterIdle(t);

    auto waiting = [master, t] {
      return Work[t].load(std::memory_order_acquire) == nullptr &&
             master->ChildCount.load(std::memory_order_acquire) != 0 &&
             StopRequest[t].load(std::memory_order_acquire) == 0;
    };
    ThreadTimes& times = ThreadTime[t];
    const bool atSplitPoint = master != &IdleSentinel;
    int64_t& spun = atSplitPoint ? times.WaitSpin : times.IdleSpin;
    int64_t& slept = atSplitPoint ? times.WaitSleep : times.IdleSleep;
    const int64_t waitStart = Nanos();
    int64_t sleepStart = waitStart;
    // New work mostly comes within a fraction of a millisecond: waiting for it awake saves the
    // wake-up, when every search thread has a processor of its own.
    if (SpinBeforeSleep.load(std::memory_order_relaxed)) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(IdleSpinMicros);
      for (int spins = 1; waiting(); ++spins) {
        CpuPause();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) break;
      }
      sleepStart = Nanos();
    }
    spun += sleepStart - waitStart;
    if (waiting()) {
      while (waiting()) {
        if (t != 0) {
          WorkEvent[t].Wait();
        } else if (!WorkEvent[0].WaitFor(HardLimit <= TightClockLimit ? TightIdlePollMicros : MainIdlePollMicros)) {
          // The time limit and "stop" still end the search while the helpers work; the abort
          // jump leaves from here as from make (no lock is held).
          slept += Nanos() - sleepStart;
          TimeCheck(master, 0);
          sleepStart = Nanos();
        }
      }
      slept += Nanos() - sleepStart;
    }
    if (StopRequest[t].load(std::memory_order_acquire) != 0) {
      Work[t].store(nullptr, std::memory_order_relaxed);
      std::longjmp(WorkerContext[t], 1);
    }

    SmpLock.Lock();
    LeaveIdle(t);
    Position* p = Work[t].load(std::memory_order_relaxed);
    if (p == nullptr) {
      // Every helper of the master's split point has finished.
      Work[t].store(master, std::memory_order_relaxed);
      SmpLock.Unlock();
      return;
    }
    SmpLock.Unlock();

    times.Jobs += 1;
    times.WakeDelay += std::max<int64_t>(0, Nanos() - HandedWorkAt[t].load(std::memory_order_relaxed));
    SearchAtSplitPoint(p);

    // The report needs the split point's own lock alone: only this thread clears its work slot
    // and its pool Position, and a drafter sees the Position free before the slot empty.
    // The slot is cleared before the count drops: at zero the master may leave and its Position
    // split again at once.
    Position* parent = p->Parent;
    const uint64_t master = parent->ThreadIndex;
    parent->PositionLock.Lock();
    parent->Children[t] = nullptr;
    const bool last = parent->ChildCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    parent->PositionLock.Unlock();
    p->InUse.store(0, std::memory_order_release);
    Work[t].store(nullptr, std::memory_order_release);
    // Signalled outside the lock: the woken thread may take this one's processor.
    if (last) WorkEvent[master].Signal();
  }
}

Position* AllocPoolPosition(int t) {
  for (Position& p : PositionPool[t]) {
    if (p.InUse.load(std::memory_order_acquire) == 0) {
      p.InUse.store(1, std::memory_order_relaxed);
      p.StopFlag.store(0, std::memory_order_relaxed);
      return &p;
    }
  }
  return nullptr;
}

Position* CopyPositionForThread(int t, Position* pos) {
  Position* c = AllocPoolPosition(t);
  if (c == nullptr) return nullptr;
  for (int i = 0; i < Threads(); ++i) c->Children[i] = nullptr;
  CopySearchState(c, pos);
  return c;
}

bool SplitNode(Position* pos, MovePicker* picker, int depth, int beta, int alpha, int kind, int* value) {
  const int threads = Threads();
  const int own = int(pos->ThreadIndex);

  SmpLock.Lock();
  int idle = 0;
  while (idle < threads && Work[idle].load(std::memory_order_relaxed) != nullptr) ++idle;
  if (idle == threads || pos->StopFlag.load(std::memory_order_relaxed)) {
    SmpLock.Unlock();
    return false;
  }
  // This thread can be drafted, to its own split point first, while it waits.
  Work[own].store(nullptr, std::memory_order_relaxed);
  pos->ChildCount.store(0, std::memory_order_relaxed);

  SplitPoint* sp = nullptr;
  for (int s = 0; s < SplitPointsInUse(threads) && sp == nullptr; ++s)
    if (!SplitPoints[s].Active) sp = &SplitPoints[s];
  if (sp == nullptr) {
    Work[own].store(pos, std::memory_order_relaxed);
    SmpLock.Unlock();
    return false;
  }

  sp->SplitLock.Lock();
  sp->Alpha.store(alpha, std::memory_order_relaxed);
  sp->Beta = beta;
  sp->Depth = depth;
  sp->SplitKind = kind;
  sp->Value = kind == SplitPv ? alpha : beta - 1;
  sp->CutoffMove = 0;
  sp->BestMove = 0;
  sp->Searchers = 0;
  sp->SharedPicker = *picker;
  sp->Picker = &sp->SharedPicker;
  sp->Cutoff.store(0, std::memory_order_relaxed);
  sp->Active = 1;
  sp->SplitLock.Unlock();

  // Drafting: the splitting thread first (its slot is empty now), then the idle ones after it in
  // turn, at most MaxParticipants in all. Four threads or fewer draft every idle one, as always;
  // with more, starting after the splitter spreads the drafts over every thread.
  pos->PositionLock.Lock();
  for (int i = 0; i < threads; ++i) pos->Children[i] = nullptr;
  int drafted = 0;
  for (int step = 0; step < threads && drafted < MaxParticipants; ++step) {
    const int i = (own + step) % threads;
    if (Work[i].load(std::memory_order_relaxed) != nullptr) continue;
    Position* c = CopyPositionForThread(i, pos);
    if (c == nullptr) continue;
    pos->Children[i] = c;
    c->ThreadIndex = uint64_t(i);
    c->Parent = pos;
    c->StopFlag.store(0, std::memory_order_relaxed);
    c->ActiveSplitPoint = sp;
    pos->ChildCount.fetch_add(1, std::memory_order_relaxed);
    drafted += 1;
  }
  pos->PositionLock.Unlock();

  if (drafted == 0) {
    Work[own].store(pos, std::memory_order_relaxed);
    sp->SplitLock.Lock();
    sp->Active = 0;
    sp->SplitLock.Unlock();
    SmpLock.Unlock();
    return false;
  }
  bool wake[MaxThreads] = {};
  const int64_t handedAt = Nanos();
  for (int i = 0; i < threads; ++i) {
    if (pos->Children[i] == nullptr) continue;
    HandedWorkAt[i].store(handedAt, std::memory_order_relaxed);
    Work[i].store(pos->Children[i], std::memory_order_release);
    LeaveIdle(i);
    wake[i] = i != own;
  }
  SmpLock.Unlock();

  // Woken outside the lock: a woken thread that takes this one's processor must not find the
  // lock held.
  for (int i = 0; i < threads; ++i)
    if (wake[i]) WorkEvent[i].Signal();

  IdleLoop(pos, own);

  SmpLock.Lock();
  sp->SplitLock.Lock();
  *value = sp->Value;
  const int32_t best = sp->Cutoff.load(std::memory_order_relaxed) ? sp->CutoffMove
                       : kind == SplitPv                          ? sp->BestMove
                                                                  : 0;
  sp->Active = 0;
  sp->SplitLock.Unlock();
  SmpLock.Unlock();
  // The node's best move, for internal deepening and the caller (the record above Current).
  (pos->Current + 1)->MoveMade = Move(best);
  return true;
}

void StopSubtree(Position* p) {
  p->PositionLock.Lock();
  p->StopFlag.store(1, std::memory_order_relaxed);
  for (int i = 0; i < Threads(); ++i)
    if (p->Children[i] != nullptr) StopSubtree(p->Children[i]);
  p->PositionLock.Unlock();
}

void StopWorkers() {
  const int threads = Threads();
  Stopping.store(1, std::memory_order_release);
  SmpLock.Lock();
  for (int t = 1; t < threads; ++t) StopRequest[t].store(1, std::memory_order_release);
  SmpLock.Unlock();
  for (int t = 1; t < threads; ++t) {
    StopRequest[t].store(1, std::memory_order_release);
    WorkEvent[t].Signal();
  }
  // A worker may start on a pool Position after a pass, so the flags are set until every
  // worker has left the search.
  do {
    for (int t = 0; t < threads; ++t)
      for (Position& p : PositionPool[t]) p.StopFlag.store(1, std::memory_order_relaxed);
    std::this_thread::yield();
  } while (RunningCount.load(std::memory_order_acquire) > 1);

  for (int t = 0; t < threads; ++t)
    for (Position& p : PositionPool[t]) p.InUse = 0;
  for (SplitPoint& sp : SplitPoints) sp.Active = 0;
  ParallelSearchNanos += Nanos() - SearchStartedAt;
  Stopping.store(0, std::memory_order_release);
}
