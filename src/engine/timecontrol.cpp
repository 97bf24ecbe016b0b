#include "engine/timecontrol.h"

#include "search/nodes.h"

int DepthLimit = DefaultDepthLimit;
int64_t HardLimit = UnlimitedTime;
int64_t TargetTime = UnlimitedTime;
int64_t EasyTime = UnlimitedTime;
int64_t LateTime = UnlimitedTime;
int64_t SearchStartTime = 0;
int64_t SearchStartClock = 0;
int64_t LastReportTime = 0;
bool InputPolling = true;

int64_t TickMicroseconds() { return 0; }
int64_t ProcessClockMs() { return 0; }
void ParseGo(const char*, Position*) {}
bool TimeIsUp(int64_t, int) { return false; }
