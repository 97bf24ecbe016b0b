// The UCI command loop: line dispatch, options and identification.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/setup.h"
#include "engine/game.h"
#include "engine/engine.h"
#include "engine/timecontrol.h"
#include "eval/pawns.h"
#include "search/driver.h"
#include "search/tt.h"

namespace {

bool StartsWith(const char* line, const char* word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// Leading decimal integer of the text, 0 if there is none; huge values saturate.
int64_t OptionInteger(const char* text) { return std::strtoll(text, nullptr, 10); }

// One option of the "uci" reply: its line is printed from the row, and "setoption" hands the
// value text to the row's setter, which reads its limits from the row too.
struct OptionRow {
  const char* Name;
  const char* Type;  // "spin", "check" or "button"
  int64_t Default, Min, Max;
  bool DefaultFirst;  // the line gives the default before the range
  void (*Set)(const OptionRow* row, const char* value);
};

void SetHash(const OptionRow* row, const char* value) {
  const int64_t mb = OptionInteger(value);
  if (mb >= row->Min && mb <= row->Max) ResizeHash(mb);  // any other value is ignored
}
// Values below the advertised minimum still resize: to the smallest table.
void SetPawnHash(const OptionRow*, const char* value) { ResizePawnHash(OptionInteger(value)); }
// A check option's value: "true" or "false", compared whole; any other text leaves it as it is.
void SetCheck(bool* flag, const char* value) {
  if (std::strcmp(value, "true") == 0) *flag = true;
  else if (std::strcmp(value, "false") == 0) *flag = false;
}
void SetDuzidozMode(const OptionRow*, const char* value) { SetCheck(&DuzidozMode, value); }
// The engine ponders whenever asked to ("go ponder"); the option only tells the interface so.
bool PonderOption = false;
void SetPonder(const OptionRow*, const char* value) { SetCheck(&PonderOption, value); }
void SetMultiPv(const OptionRow* row, const char* value) {
  MultiPv = int(std::clamp(OptionInteger(value), row->Min, row->Max));
}
void PressClearHash(const OptionRow*, const char*) { ClearGameTables(); }
void SetCpuCount(const OptionRow* row, const char* value) {
  CpuCount = std::clamp(OptionInteger(value), row->Min, row->Max);
}
// The standard option: N threads, several of them with DuzidozMode on. It and the two engine
// options set the same state, so the last one set wins.
void SetThreads(const OptionRow* row, const char* value) {
  SetCpuCount(row, value);
  DuzidozMode = CpuCount > 1;
}

const OptionRow Options[] = {
    {"Hash", "spin", DefaultHashMb, MinHashMb, MaxHashMb, true, SetHash},
    {"PawnsZobrist", "spin", DefaultPawnHashMb, MinPawnHashMb, MaxPawnHashMb, false, SetPawnHash},
    {"DuzidozMode", "check", 0, 0, 1, true, SetDuzidozMode},
    {"DuzidozCPUsSizings", "spin", DefaultCpuCount, 1, MaxSearchThreads, false, SetCpuCount},
    {"Threads", "spin", DefaultCpuCount, 1, MaxSearchThreads, true, SetThreads},
    {"Ponder", "check", 0, 0, 1, true, SetPonder},
    {"MultiPV", "spin", 1, 1, MaxMultiPv, true, SetMultiPv},
    {"Clear Hash", "button", 0, 0, 0, true, PressClearHash},
};

void PrintOptionLine(const OptionRow& o) {
  if (std::strcmp(o.Type, "button") == 0)
    Print("option name %s type button\n", o.Name);
  else if (std::strcmp(o.Type, "check") == 0)
    Print("option name %s type check default %s\n", o.Name, o.Default ? "true" : "false");
  else if (o.DefaultFirst)
    Print("option name %s type spin default %lld min %lld max %lld\n", o.Name, (long long)o.Default,
          (long long)o.Min, (long long)o.Max);
  else
    Print("option name %s type spin min %lld max %lld default %lld\n", o.Name, (long long)o.Min,
          (long long)o.Max, (long long)o.Default);
}

void SetOption(char* line) {
  char* name = std::strstr(line, "name ");
  char* value = std::strstr(line, "value ");
  if (!name) return;
  name += 5;
  // A button takes no value: its name runs to the end of the line.
  if (!value) {
    for (const OptionRow& o : Options)
      if (std::strcmp(o.Type, "button") == 0 && std::strcmp(name, o.Name) == 0) o.Set(&o, "");
    return;
  }
  // "name value ..." has an empty name, which no option has.
  if (value <= name) return;
  value[-1] = 0;
  value += 6;
  for (const OptionRow& o : Options)
    if (std::strcmp(name, o.Name) == 0) o.Set(&o, value);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Words are separated by runs of spaces and tabs, and blanks around the line mean nothing: the
// line is rewritten with single spaces between its words, ending in two zero bytes again.
void NormaliseBlanks(char* line) {
  char* out = line;
  const char* in = line;
  while (IsBlank(*in)) ++in;
  while (*in) {
    if (IsBlank(*in)) {
      while (IsBlank(*in)) ++in;
      if (*in) *out++ = ' ';
    } else {
      *out++ = *in++;
    }
  }
  out[0] = 0;
  out[1] = 0;
}

}  // namespace

void QuitEngine() {
  std::fflush(stdout);
  ExitProcessNow(0);
}

void ReadCommand(Position* pos) {
  char line[LineBufferSize];
  const int length = ReadInputLine(line);
  if (length < 0) QuitEngine();  // end of input: nobody is left to talk to
  // A line with a zero byte in it is damaged: it is dropped whole, never read in part.
  if (std::memchr(line, 0, size_t(length)) != nullptr) return;
  DispatchCommand(pos, line);
}

void DispatchCommand(Position* pos, char* line) {
  NormaliseBlanks(line);
  // Rows served at any time, even from the polls inside a search.
  if (std::strcmp(line, "quit") == 0) QuitEngine();
  if (std::strcmp(line, "stop") == 0) {
    if (SearchRunning()) EndSearchByCommand();
    return;
  }
  if (std::strcmp(line, "isready") == 0) {
    WaitForHash();  // ready means a search could start at once
    Print("readyok\n");
    return;
  }
  if (std::strcmp(line, "ponderhit") == 0) {
    if (SearchRunning()) PonderHit();
    return;
  }
  if (std::strcmp(line, "ucinewgame") == 0) {
    // During a search it ends the search only; the game is left as it was.
    if (SearchRunning()) EndSearchByCommand();
    else NewGame(pos);
    return;
  }
  // Anything else waits for no one during a search: it is dropped, not queued.
  if (SearchRunning()) return;

  if (StartsWith(line, "go")) {
    ParseGo(line, pos);
    if (Session != SessionState::NoPosition) RunSearch(pos);
    return;
  }
  if (StartsWith(line, "position")) {
    ParsePositionCommand(pos, line + 9);
    return;
  }
  if (StartsWith(line, "setoption")) {
    SetOption(line);
    return;
  }
  if (std::strcmp(line, "uci") == 0) SendIdentity();
}

void SendIdentity() {
  Print("id name %s verzione %s\n", EngineName, EngineVersion);
  Print("id author the QUENTAR authors\n");
  Print("id protocol UCI\n");
  Print("id about version %s, bitboard alpha-beta engine, up to %d search threads\n", EngineVersionNumber,
        MaxSearchThreads);
  for (const OptionRow& o : Options) PrintOptionLine(o);
  Print("uciok\n");
}
