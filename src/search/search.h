// Search subsystem: transposition and PV tables, node searches, root search, driver.
#pragma once

#include "search/nodes.h"
#include "search/tt.h"
