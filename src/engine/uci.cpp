// The UCI command loop: line dispatch, options and identification.
#include <cstdlib>
#include <cstring>

#include "board/setup.h"
#include "engine/engine.h"
#include "engine/timecontrol.h"
#include "eval/pawns.h"
#include "search/driver.h"
#include "search/tt.h"

bool DuzidozMode = false;
int64_t CpuCount = 1;
bool Searching = false;
bool PositionValid = false;
jmp_buf AbortPoint;

namespace {

bool StartsWith(const char* line, const char* word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// Leading decimal integer of the text, 0 if there is none; huge values saturate.
int64_t OptionInteger(const char* text) { return std::strtoll(text, nullptr, 10); }

void SetOption(char* line) {
  char* name = std::strstr(line, "name ");
  char* value = std::strstr(line, "value ");
  if (!name || !value || value < name) return;
  name += 5;
  // "name value ..." has an empty name, which no option has.
  if (value <= name) return;
  value[-1] = 0;
  value += 6;

  if (std::strcmp(name, "PawnsZobrist") == 0) {
    // Values below the advertised minimum still resize: to the smallest table, 1 MB.
    ResizePawnHash(OptionInteger(value));
  } else if (std::strcmp(name, "DuzidozCPUsSizings") == 0) {
    int64_t n = OptionInteger(value);
    CpuCount = n < 1 ? 1 : n > MaxCpuCount ? MaxCpuCount : n;
  } else if (std::strcmp(name, "DuzidozMode") == 0) {
    if (std::strcmp(value, "true") == 0) DuzidozMode = true;
    else if (std::strcmp(value, "false") == 0) DuzidozMode = false;
  } else if (std::strcmp(name, "Hash") == 0) {
    int64_t mb = OptionInteger(value);
    if (mb >= 4 && mb <= 16384) {
      ResizeHash(mb);
    }
  }
}

}  // namespace

void ReadCommand(Position* pos) {
  char line[LineBufferSize];
  if (ReadInputLine(line) < 0) QuitEngine();  // end of input: nobody is left to talk to
  DispatchCommand(pos, line);
}

void DispatchCommand(Position* pos, char* line) {
  // Rows served at any time, even from the polls inside a search.
  if (std::strcmp(line, "quit") == 0) QuitEngine();
  if (std::strcmp(line, "stop") == 0) {
    if (Searching) EndSearchByCommand();
    return;
  }
  if (std::strcmp(line, "isready") == 0) {
    WaitForHash();  // ready means a search could start at once
    Print("readyok\n");
    return;
  }
  if (std::strcmp(line, "ucinewgame") == 0) {
    // During a search it ends the search only; the game is left as it was.
    if (Searching) EndSearchByCommand();
    else NewGame(pos);
    return;
  }
  // Anything else waits for no one during a search: it is dropped, not queued.
  if (Searching) return;

  if (StartsWith(line, "go")) {
    ParseGo(line, pos);
    if (PositionValid) RunSearch(pos);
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
        MaxCpuCount);
  Print("option name Hash type spin default 128 min 4 max 16384\n");
  Print("option name PawnsZobrist type spin min 1 max 1024 default 2\n");
  Print("option name DuzidozMode type check default false\n");
  Print("option name DuzidozCPUsSizings type spin min 1 max %d default 1\n", MaxCpuCount);
  Print("uciok\n");
}
