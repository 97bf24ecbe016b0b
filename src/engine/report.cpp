// The principal-variation line, rebuilt from the tables by playing it out, the progress line,
// and the search's other report lines.
#include "engine/report.h"

#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/setup.h"
#include "engine/engine.h"
#include "engine/timecontrol.h"
#include "eval/evaluate.h"
#include "movegen/picker.h"
#include "search/root.h"
#include "search/tt.h"
#include "smp/smp.h"

bool SearchReports = true;

namespace {

constexpr int MaxPvMoves = 250;  // the walk stops once this many positions past the root are on it

// A PV move made and evaluated outside the search's counts.
template <Side Us> void MakeUncounted(Position* pos, Move move) {
  MakeMoveUncounted<Us>(pos, move);
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
}

// The stored move of the position, if the side to move could play it.
template <Side Us> Move StoredPvMove(Position* pos) {
  const HashKey key = pos->Current->Key;
  Move move = PvTableMove(key);
  if (move == 0) move = HashTableMove(key);
  if (move == 0 || !MoveIsPlausible<Us>(pos, move)) return 0;
  return move;
}

// Appends text and a space at *end.
void Append(char** end, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(*end, text, n);
  (*end)[n] = ' ';
  *end += n + 1;
}

}  // namespace

uint64_t SearchNodes() {
  // With DuzidozMode the search runs on the pool positions of the threads in use.
  return DuzidozMode ? PoolNodes() : MainPosition.Nodes.load(std::memory_order_relaxed);
}

void ScoreText(int score, char* text) {
  if (score > MateReportLimit) std::snprintf(text, 24, "mate %d", (MateScore + 1 - score) / 2);
  else if (score < -MateReportLimit) std::snprintf(text, 24, "mate %d", (-MateScore - score) / 2);
  else std::snprintf(text, 24, "cp %d", score);
}

const char* BoundWord(int alpha, int score, int beta) {
  if (score <= alpha) return " upperbound";
  if (score >= beta) return " lowerbound";
  return "";
}

namespace {

// The reply the principal variation of the best move expects, for "bestmove ... ponder".
Move PonderFirst = 0;
Move PonderReply = 0;

// One PV line: line 0 is the plain report, 1 .. the MultiPV lines.
void PrintPvLine(Position* pos, int64_t elapsed, int line, Move first, int depth, int alpha, int score, int beta) {
  const uint64_t nodes = SearchNodes();
  const int64_t t = elapsed / 1000;
  const uint64_t rate = t > 0 ? nodes / uint64_t(t) : 0;

  PlyState* const root = pos->Current;
  HashKey keys[MaxPvMoves + 2];
  Move moves[MaxPvMoves + 2];
  int count = 1;
  int length = 1;  // moves of the line kept in the text
  keys[0] = root->Key;
  moves[0] = first;
  char pv[(MaxPvMoves + 2) * 6 + 8];
  char* end = pv;
  Append(&end, MoveToText(first));

  char* moveText = pv;  // where the text of the move being played starts
  for (Move move = first; move != 0;) {
    Move next;
    if (pos->WhiteToMove) MakeUncounted<White>(pos, move);
    else MakeUncounted<Black>(pos, move);
    // A stored move is only known to be plausible, which is pseudo-legal: one from a colliding
    // entry may leave the mover's king attacked. The search checked the root move itself.
    if (count > 1 && (pos->WhiteToMove ? KingAttacked<Black>(pos) : KingAttacked<White>(pos))) {
      TakeBackTo(pos, pos->Current - 1);
      end = moveText;
      length -= 1;
      break;
    }
    const HashKey key = pos->Current->Key;
    bool repeated = false;
    for (int i = 0; i < count && !repeated; ++i) repeated = keys[i] == key;
    if (repeated) break;
    keys[count++] = key;
    next = pos->WhiteToMove ? StoredPvMove<White>(pos) : StoredPvMove<Black>(pos);
    if (next == 0 || count > MaxPvMoves) break;
    moveText = end;
    Append(&end, MoveToText(next));
    moves[length++] = next;
    move = next;
  }
  end[-1] = 0;  // the last space
  TakeBackTo(pos, root);
  if (line <= 1) {
    PonderFirst = first;
    PonderReply = length >= 2 ? moves[1] : Move(0);
  }

  if (!SearchReports) return;
  char scoreText[24];
  ScoreText(score, scoreText);
  char lineText[24] = "";
  if (line > 0) std::snprintf(lineText, sizeof lineText, " multipv %d", line);
  Print("info%s time %lld nodes %lld nps %lld score %s%s depth %d seldepth %d pv %s\n", lineText,
        (long long)t, (long long)nodes, (long long)(rate * 1000), scoreText, BoundWord(alpha, score, beta),
        depth / 2, 0, pv);
}

}  // namespace

void ReportPv(Position* pos, int64_t elapsed, int alpha, int score, int beta) {
  PrintPvLine(pos, elapsed, 0, RootBestMove, RootBestDepth, alpha, score, beta);
}

void ReportPvLine(Position* pos, int64_t elapsed, int line, Move move, int depth, int score) {
  PrintPvLine(pos, elapsed, line, move, depth, -FullReportWindow, score, FullReportWindow);
}

void ReportProgress(int64_t elapsed) {
  const uint64_t nodes = SearchNodes();
  LastReportTime = elapsed;
  const int64_t t = elapsed / 1000;
  const uint64_t nps = t > 0 ? nodes / uint64_t(t) * 1000 : 0;
  const int load = t > 0 ? int((ProcessCpuMilliseconds() - SearchStartClock) * 1000 / t) : 0;
  if (!SearchReports) return;
  Print("info time %lld nodes %lld nps %lld cpuload %d\n", (long long)t, (long long)nodes,
        (long long)nps, load);
}

void ReportDepth(int depth) {
  if (SearchReports) Print("info depth %d\n", depth);
}

void ReportCurrentMove(Move move, int number) {
  if (SearchReports) Print("info currmove %s currmovenumber %d\n", MoveToText(move), number);
}

void ReportBestMove(Move move) {
  if (!SearchReports) return;
  if (move != 0 && move == PonderFirst && PonderReply != 0) {
    char text[8];
    std::snprintf(text, sizeof text, "%s", MoveToText(move));
    Print("bestmove %s ponder %s\n", text, MoveToText(PonderReply));
  } else {
    Print("bestmove %s\n", MoveToText(move));
  }
}
