// "go" parameters, the time budget for the move, and the rules that stop the search.
#include "engine/timecontrol.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <climits>
#include <cstring>

#include "engine/engine.h"
#include "search/nodes.h"
#include "search/root.h"

namespace {

// The next space-separated word of the line: *start and *length, false at the end of the line.
bool NextToken(const char** cursor, const char** start, size_t* length) {
  const char* p = *cursor;
  while (*p == ' ') ++p;
  if (*p == 0) return false;
  *start = p;
  while (*p != 0 && *p != ' ') ++p;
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

// Every parameter word, and what it does with its value; "infinite" takes none.
enum class GoWord { Infinite, Depth, MoveTime, WhiteTime, BlackTime, WhiteIncrement, BlackIncrement, MovesToGo };
constexpr struct {
  const char* Text;
  GoWord Word;
} GoWords[] = {
    {"infinite", GoWord::Infinite}, {"depth", GoWord::Depth},        {"movetime", GoWord::MoveTime},
    {"wtime", GoWord::WhiteTime},   {"btime", GoWord::BlackTime},    {"winc", GoWord::WhiteIncrement},
    {"binc", GoWord::BlackIncrement}, {"movestogo", GoWord::MovesToGo},
};

void ApplyGoWord(GoWord word, int64_t value, GoValues* go) {
  switch (word) {
    case GoWord::Infinite: InfiniteSearch = true; break;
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

  GoValues go;
  const char* cursor = line;
  const char* token;
  size_t length;
  if (!NextToken(&cursor, &token, &length)) return;  // the "go" itself
  while (NextToken(&cursor, &token, &length)) {
    const auto* entry = std::find_if(std::begin(GoWords), std::end(GoWords),
                                     [&](const auto& w) { return TokenIs(token, length, w.Text); });
    if (entry == std::end(GoWords)) {
      static char word[LineBufferSize];
      std::memcpy(word, token, length);
      word[length] = 0;
      FatalError("go string: %s", word);
    }
    if (entry->Word == GoWord::Infinite) {
      ApplyGoWord(entry->Word, 0, &go);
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
