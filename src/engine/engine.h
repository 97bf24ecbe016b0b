// Engine front end: start-up, the UCI command loop, options, output and fatal errors.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "board/position.h"
#include "engine/game.h"
#include "search/limits.h"
#include "search/tt.h"

extern Position MainPosition;

// The name and version word of the banner, the identity and --version.
constexpr const char EngineName[] = "QUENTAR";
constexpr const char EngineVersion[] = "MULTICORE";
// The release number, CMake's project version (also the package's): in --version and "id about".
#ifndef QUENTAR_VERSION
#error "QUENTAR_VERSION is set by CMakeLists.txt from the project version"
#endif
constexpr const char EngineVersionNumber[] = QUENTAR_VERSION;

// Size of a dispatched line buffer: text, a terminator where the newline was, and one more zero.
constexpr int LineBufferSize = 65536;

// Ends the process with status 0 ("quit", end of input), output flushed.
[[noreturn]] void QuitEngine();

// Start-up: banner, tables, new game, then the command loop for ever.
[[noreturn]] void Main();
// Everything start-up builds before the first new game: the main Position and its ply stack,
// the option defaults, the hash tables, History and every start-up table, in start-up order.
// Also used by the command-line modes (perft, bench). With hashFill Background the
// transposition table is made resident by the background job (every search waits for it).
void InitEngineTables(TableFill hashFill = TableFill::Now);

void ReadCommand(Position* pos);
void DispatchCommand(Position* pos, char* line);
void SendIdentity();

// Input reader over standard input. ReadInputLine blocks until a whole line is read and stores
// at most LineBufferSize - 2 characters of it followed by two zero bytes (a longer line is
// consumed whole, its tail dropped; a carriage return before the newline is dropped). Returns
// the stored length, or -1 at the end of input. InputPending never blocks: true when a whole
// line (or the end of input) can be read at once.
int ReadInputLine(char* line);
bool InputPending();

// Abandons the running search: jumps back to AbortPoint.
[[noreturn]] void AbortSearch();
// "stop" or "ucinewgame" during a search: abandons it, or, once it has ended by itself and only
// its bestmove is held back (AwaitStop), releases that.
void EndSearchByCommand();
// "ponderhit": a pondering search starts its clock (or, once it has ended by itself, answers).
void PonderHit();
