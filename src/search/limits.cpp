// The request the search serves, as the front end sets it.
#include "search/limits.h"

int DepthLimit = DefaultDepthLimit;
// Lies above TightClockLimit, so while NodeLimit is 0 RunSearch picks the full time-check mask.
int64_t HardLimit = UnlimitedTime;
int64_t TargetTime = UnlimitedTime;
int64_t EasyTime = UnlimitedTime;
int64_t LateTime = UnlimitedTime;
bool InfiniteSearch = false;
bool NoClockMode = false;
bool InputPolling = true;
uint64_t NodeLimit = 0;
int MateLimit = 0;
bool MateWithoutLimit = false;
bool PonderSearch = false;
Move RootMoveFilter[MaxRootFilter];
// At 0 RootMoveAllowed accepts every move without reading the array.
int RootMoveFilterCount = 0;
int MultiPv = 1;
int64_t SearchStartTime = 0;
int64_t ClockStartTime = 0;
int64_t SearchStartClock = 0;
int64_t LastReportTime = 0;
bool DuzidozMode = false;
int64_t CpuCount = DefaultCpuCount;
SessionState Session = SessionState::NoPosition;
// Filled by setjmp in RunSearch; jumping here is valid only until that call returns.
jmp_buf AbortPoint;
