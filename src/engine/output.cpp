/*
 * Drops printed text and ends the process with status 1 on fatal errors.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"

void Print(const char*, ...) {}
// Must not return: ParseGo would go on to read past GoWords.
void FatalError(const char*, ...) { std::exit(1); }
void FatalFenError(const char*, ...) { std::exit(1); }
