// What the search reads of the request it serves: the limits a "go" line set, the session
// state, the thread settings and the start of the clock; and the hooks through which it reports
// and polls. The front end (engine/) writes the limits and defines the hooks.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "board/position.h"

// Every time is a signed count of microseconds; this one means "no limit".
constexpr int64_t UnlimitedTime = 0x0FFFFFFFFFFFFFFF;
constexpr int DefaultDepthLimit = 255;

extern int DepthLimit;      // completed plies that end the search
extern int64_t HardLimit;   // never exceeded; also the movetime
// A hard limit this small (microseconds) is watched at the fine pace of make's time check: at
// the full pace a search could run several milliseconds past it.
constexpr int64_t TightClockLimit = 200000;
extern int64_t TargetTime;  // the normal time for this move
extern int64_t EasyTime;    // TargetTime / 4: enough when one move stands out
extern int64_t LateTime;    // TargetTime * 3 / 4: enough when the best move stayed put
// "infinite" was on the "go" line: however the search ends, its bestmove waits for "stop".
extern bool InfiniteSearch;
// Set by "go" when no remaining time is given for the side to move: exact table hits then do not
// end PV nodes, so the whole principal variation is searched again.
extern bool NoClockMode;
// False in the bench mode: the search then never reads standard input.
extern bool InputPolling;
// "nodes N": the search stops once the node count it reports reaches this (0: no limit).
extern uint64_t NodeLimit;
// "mate N": the search stops once it has found a mate in this many moves or fewer (0: none).
extern int MateLimit;
// "mate N" and no other limit: without the mate, the search goes on until "stop".
extern bool MateWithoutLimit;
// "ponder": the search runs without its clock until "ponderhit" starts the clock (and clears
// this) or "stop" ends it; its bestmove waits for one of them.
extern bool PonderSearch;
// "searchmoves": the root searches only these legal moves (none listed: every move).
constexpr int MaxRootFilter = 256;
extern Move RootMoveFilter[MaxRootFilter];
extern int RootMoveFilterCount;
inline bool RootMoveAllowed(Move move) {
  if (RootMoveFilterCount == 0) return true;
  for (int i = 0; i < RootMoveFilterCount; ++i)
    if (RootMoveFilter[i] == move) return true;
  return false;
}

// The MultiPV option: root moves searched to an exact score and reported in each iteration.
constexpr int MaxMultiPv = 256;
extern int MultiPv;

extern int64_t SearchStartTime;   // TickMicroseconds() when the search started
extern int64_t ClockStartTime;    // when its clock started: at the start, or at "ponderhit"
extern int64_t SearchStartClock;  // ProcessCpuMilliseconds() when the search started
extern int64_t LastReportTime;    // elapsed time of the last progress line

// The DuzidozMode option: search with several threads.
extern bool DuzidozMode;
// The DuzidozCPUsSizings option, 1 .. MaxSearchThreads: threads searching when DuzidozMode is on.
extern int64_t CpuCount;
constexpr int64_t DefaultCpuCount = 1;

// Where the engine stands between commands, one state at a time. A search is running (the
// front end serves only "quit", "stop", "isready" and "ucinewgame") in Searching, Holding and
// Stopped.
enum class SessionState : uint8_t {
  NoPosition,  // no position set up yet: "go" has nothing to search
  FreshGame,   // a new game and no search since: its first position clears the positional gain
  Idle,        // a position set up, no search running
  Searching,   // the search runs on the clock
  Holding,     // the search ended by itself; an infinite search's bestmove waits for "stop"
  Stopped,     // "stop" or "ucinewgame" ended the search; it is unwinding to its report
};
extern SessionState Session;
inline bool SearchRunning() {
  return Session == SessionState::Searching || Session == SessionState::Holding || Session == SessionState::Stopped;
}

// RunSearch's resumption point for the jump that abandons a search.
extern jmp_buf AbortPoint;

// Hooks the front end defines.
// The time check, from make (d = 0), the main thread's idle loop (d = 0) and after each
// iteration (d = completed plies): the clock rules, the progress line and the waiting input. It
// may abandon the search by a jump to AbortPoint.
void TimeCheck(Position* pos, int d);
// Serves input until "stop" or "ucinewgame": an infinite search's bestmove waits for it.
void AwaitStop(Position* pos);
// One PV line of the search; Current must be the root record. Leaves the position as it found it.
void ReportPv(Position* pos, int64_t elapsed, int alpha, int score, int beta);
// One line of a MultiPV report (line 1 .. MultiPv): its root move, depth (half plies) and score.
void ReportPvLine(Position* pos, int64_t elapsed, int line, Move move, int depth, int score);
// "info depth", "info currmove" and "bestmove".
void ReportDepth(int depth);
void ReportCurrentMove(Move move, int number);
void ReportBestMove(Move move);
