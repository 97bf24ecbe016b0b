// The principal-variation report, the progress line and the text form of moves.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/limits.h"

// False suppresses every line a search prints (the bench mode wants only its own output).
extern bool SearchReports;

// Nodes of every position that searches: the main position, or with DuzidozMode the pool.
uint64_t SearchNodes();
// "cp N" or "mate N" for a score, into text (at least 24 bytes).
void ScoreText(int score, char* text);
// " upperbound", " lowerbound" or nothing, the bound after the score found in the window (alpha, beta).
const char* BoundWord(int alpha, int score, int beta);
// The once-per-second progress line.
void ReportProgress(int64_t elapsed);
