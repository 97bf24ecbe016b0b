// Move generation subsystem: move lists, generators, history.
#pragma once

#include "movegen/generators.h"
#include "movegen/history.h"
#include "movegen/movelist.h"
