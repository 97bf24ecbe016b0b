// Evaluation subsystem: material table, pawn structure and pawn hash, static evaluation.
#pragma once

#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
