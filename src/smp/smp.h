// Parallel search subsystem: worker threads and split points.
#pragma once

#include "board/position.h"
#include "smp/platform.h"
