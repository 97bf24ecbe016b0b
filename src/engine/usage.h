// The command line's own text: the usage, and the refusal of an argument.
#pragma once

#include <cstdio>

void PrintUsage(std::FILE* out, const char* program);
// Prints "PROGRAM: MESSAGE" and the usage on standard error; returns the exit status 2.
int RefuseArguments(const char* program, const char* format, ...) __attribute__((format(printf, 2, 3)));
