#include "engine/engine.h"

Position MainPosition;

void InitEngineTables() {}
