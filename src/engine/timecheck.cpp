#include "engine/engine.h"

void TimeCheck(Position*, int) {}
void AbortSearch() { longjmp(AbortPoint, 1); }
