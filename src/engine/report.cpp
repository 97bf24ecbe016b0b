#include "engine/report.h"

#include "engine/engine.h"

bool SearchReports = true;

const char* MoveToText(Move) { return "NULL"; }
uint64_t SearchNodes() { return MainPosition.Nodes.load(std::memory_order_relaxed); }
void ScoreText(int, char* text) { text[0] = 0; }
const char* BoundWord(int, int, int) { return "score"; }
void ReportPv(Position*, int64_t, int, int, int) {}
void ReportProgress(int64_t) {}
