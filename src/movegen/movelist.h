// Move-list entries and the capture-ordering key templates.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int MaxMoves = 256;

constexpr uint32_t SortKeyOf(MoveListEntry e) { return e >> 16; }
constexpr Move MoveOf(MoveListEntry e) { return Move(e & MoveMask); }

extern uint32_t CaptureKeyWhite[128];  // [mover row * 16 + victim code]
extern uint32_t CaptureKeyBlack[128];
void InitCaptureKeys();
