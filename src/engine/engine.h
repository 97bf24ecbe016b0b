// Engine front end: start-up, the UCI command loop, options, output and fatal errors.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "board/position.h"

extern bool DuzidozMode;
extern int64_t CpuCount;
extern bool Searching;
extern bool PositionValid;
extern jmp_buf AbortPoint;
extern Position MainPosition;

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FatalFenError(const char* format, ...) __attribute__((format(printf, 1, 2)));

void ReadCommand(Position* pos);
void DispatchCommand(Position* pos, char* line);
void SendIdentity();

// Time check called from make (d = 0) and after each iteration (d = completed plies).
void TimeCheck(Position* pos, int d);
