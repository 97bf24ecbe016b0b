// Board subsystem: position record, encodings, tables, Zobrist keys, setup, make and undo.
#pragma once

#include "board/makemove.h"
#include "board/position.h"
#include "board/setup.h"
#include "board/tables.h"
#include "board/types.h"
#include "board/zobrist.h"
