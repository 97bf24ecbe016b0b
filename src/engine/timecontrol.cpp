// "go" parameters, the time budget for the move, and the rules that stop the search.
#include "engine/timecontrol.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <climits>
#include <cstring>

#include "board/setup.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "search/nodes.h"
#include "search/root.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The next word of the line (words are separated by runs of spaces and tabs): *start and
// *length, false at the end of the line.
bool NextToken(const char** cursor, const char** start, size_t* length) {
  const char* p = *cursor;
  while (IsSpace(*p)) ++p;
  if (*p == 0) return false;
  *start = p;
  while (*p != 0 && !IsSpace(*p)) ++p;
  *length = size_t(p - *start);
  *cursor = p;
  return true;
}

bool TokenIs(const char* start, size_t length, const char* word) {
  return std::strlen(word) == length && std::strncmp(start, word, length) == 0;
}

// Leading decimal integer of a word (0 if none, like atoi); beyond 10^17 it saturates, which
// every caller clamps further.
int64_t TokenInteger(const char* start, size_t length) {
  size_t i = 0;
  bool negative = false;
  if (i < length && (start[i] == '-' || start[i] == '+')) negative = start[i++] == '-';
  int64_t value = 0;
  for (; i < length && start[i] >= '0' && start[i] <= '9'; ++i)
    value = value < 100000000000000000 ? value * 10 + (start[i] - '0') : value;
  return negative ? -value : value;
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A clock value in milliseconds as microseconds; absurd values saturate.
int64_t ClockMicroseconds(int64_t ms) { return Clamp(ms, -MaxClockMs, MaxClockMs) * 1000; }

// What the parameters of one "go" line say.
struct GoValues {
  int64_t Remaining[2] = {UnlimitedTime, UnlimitedTime};
  int64_t Increment[2] = {0, 0};
  int64_t MovesToGo = 0;
};

// Every parameter word, and what it does with its value; "infinite" and "ponder" take none,
// "searchmoves" takes the moves up to the next parameter word.
enum class GoWord {
  Infinite, Ponder, Depth, MoveTime, WhiteTime, BlackTime, WhiteIncrement, BlackIncrement, MovesToGo,
  Nodes, Mate, SearchMoves
};
constexpr struct {
  const char* Text;
  GoWord Word;
} GoWords[] = {
    {"infinite", GoWord::Infinite},   {"ponder", GoWord::Ponder},       {"depth", GoWord::Depth},
    {"movetime", GoWord::MoveTime},   {"wtime", GoWord::WhiteTime},     {"btime", GoWord::BlackTime},
    {"winc", GoWord::WhiteIncrement}, {"binc", GoWord::BlackIncrement}, {"movestogo", GoWord::MovesToGo},
    {"nodes", GoWord::Nodes},         {"mate", GoWord::Mate},           {"searchmoves", GoWord::SearchMoves},
};

const auto* FindGoWord(const char* token, size_t length) {
  return std::find_if(std::begin(GoWords), std::end(GoWords), [&](const auto& w) { return TokenIs(token, length, w.Text); });
}

// The longest mate "mate N" can ask for: one whose score still reads as a mate.
constexpr int64_t MaxMateLimit = (MateScore - MateBound) / 2;

void ApplyGoWord(GoWord word, int64_t value, GoValues* go) {
  switch (word) {
    case GoWord::Infinite: InfiniteSearch = true; break;
    case GoWord::Ponder: PonderSearch = true; break;
    // No node count is below one: "nodes 0" stops as soon as it can, with a legal move.
    case GoWord::Nodes: NodeLimit = uint64_t(Clamp(value, 1, INT64_MAX)); break;
    // A mate in zero or fewer moves is no request: the limit is not set.
    case GoWord::Mate: MateLimit = int(Clamp(value, 0, MaxMateLimit)); break;
    case GoWord::SearchMoves: break;
    case GoWord::Depth: DepthLimit = int(Clamp(value, 1, INT_MAX)); break;
    case GoWord::MoveTime: HardLimit = Clamp(value, 1, MaxClockMs) * 1000; break;
    case GoWord::WhiteTime: go->Remaining[White] = ClockMicroseconds(value); break;
    case GoWord::BlackTime: go->Remaining[Black] = ClockMicroseconds(value); break;
    case GoWord::WhiteIncrement: go->Increment[White] = ClockMicroseconds(value); break;
    case GoWord::BlackIncrement: go->Increment[Black] = ClockMicroseconds(value); break;
    // A negative count is meaningless: it counts as not given.
    case GoWord::MovesToGo: go->MovesToGo = Clamp(value, 0, 25); break;
  }
}

}  // namespace

void ParseGo(const char* line, Position* pos) {
  DepthLimit = DefaultDepthLimit;
  HardLimit = TargetTime = EasyTime = LateTime = UnlimitedTime;
  LastReportTime = 0;
  InfiniteSearch = false;
  PonderSearch = false;
  NodeLimit = 0;
  MateLimit = 0;
  RootMoveFilterCount = 0;

  GoValues go;
  const char* cursor = line;
  const char* token;
  size_t length;
  if (!NextToken(&cursor, &token, &length)) return;  // the "go" itself
  bool pending = false;  // a token read ahead by the move list
  while (pending || NextToken(&cursor, &token, &length)) {
    pending = false;
    const auto* entry = FindGoWord(token, length);
    static char word[LineBufferSize];
    if (entry == std::end(GoWords)) {
      std::memcpy(word, token, length);
      word[length] = 0;
      FatalError("go string: %s\n", word);
    }
    if (entry->Word == GoWord::Infinite || entry->Word == GoWord::Ponder) {
      ApplyGoWord(entry->Word, 0, &go);
      continue;
    }
    if (entry->Word == GoWord::SearchMoves) {
      // Moves up to the next parameter word; words that are no legal move here are passed over.
      while (NextToken(&cursor, &token, &length)) {
        if (FindGoWord(token, length) != std::end(GoWords)) {
          pending = true;
          break;
        }
        if (length >= WordBufferSize || RootMoveFilterCount >= MaxRootFilter) continue;
        std::memcpy(word, token, length);
        word[length] = 0;
        const Move move = RootLegalMove(pos, word);
        Move* const end = RootMoveFilter + RootMoveFilterCount;
        if (move != 0 && std::find(RootMoveFilter, end, move) == end) RootMoveFilter[RootMoveFilterCount++] = move;
      }
      continue;
    }
    const char* valueStart;
    size_t valueLength;
    // A parameter word that ends the line has no value: it is ignored.
    if (!NextToken(&cursor, &valueStart, &valueLength)) break;
    ApplyGoWord(entry->Word, TokenInteger(valueStart, valueLength), &go);
  }

  const Side us = pos->WhiteToMove ? White : Black;
  const int64_t t = go.Remaining[us];
  const int64_t inc = go.Increment[us];
  MateWithoutLimit = MateLimit != 0 && t == UnlimitedTime && DepthLimit == DefaultDepthLimit &&
                     HardLimit == UnlimitedTime && NodeLimit == 0;
  if (t == UnlimitedTime) {
    NoClockMode = true;
    return;
  }

  if (go.MovesToGo != 0) {
    const int64_t m = go.MovesToGo;
    TargetTime = t / m + inc;
    int64_t q = t / 10;
    if (q > 1000000) q = 1000000;
    HardLimit = (t * m) / (2 * m - 1) - q;
    if (HardLimit < MinimumBudget) HardLimit = MinimumBudget;
  } else {
    HardLimit = t / 2 - 10000;
    if (HardLimit < MinimumBudget) HardLimit = MinimumBudget;
    TargetTime = HardLimit / 22 + inc;
  }
  if (TargetTime > HardLimit) TargetTime = HardLimit;
  if (TargetTime < MinimumBudget) TargetTime = MinimumBudget;
  EasyTime = TargetTime / 4;
  LateTime = (TargetTime * 3) / 4;
  NoClockMode = false;
}

bool TimeIsUp(int64_t elapsed, int d) {
  if ((d == 0 || d >= 8) && elapsed > HardLimit) return true;
  if (d >= 8) {
    if (!ScoreDropped && elapsed >= TargetTime) return true;
    if (EasyMove && elapsed >= EasyTime) return true;
    if (!RootChanged && !ScoreDropped && elapsed >= LateTime) return true;
  }
  return false;
}
