// Search subsystem: transposition and PV tables, node searches, root search, driver.
#pragma once

#include "board/position.h"
