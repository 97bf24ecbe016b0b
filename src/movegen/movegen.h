// Move generation subsystem: move lists, generators, exchange test, picker, history.
#pragma once

#include "movegen/checks.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "movegen/movelist.h"
#include "movegen/picker.h"
