#include "engine/engine.h"

int ReadInputLine(char*) { return -1; }
bool InputPending() { return false; }
