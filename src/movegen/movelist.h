// Move-list entries and the capture-ordering key templates.
#pragma once

#include <cstdint>

#include "board/types.h"

// Entries are (SortKey << 16) | move, compared as unsigned numbers; a zero entry ends a list.
constexpr int MaxMoves = 512;  // validated positions with many promoted pieces can exceed 256 pseudo-legal moves

constexpr uint32_t SortKeyOf(MoveListEntry e) { return e >> 16; }
constexpr Move MoveOf(MoveListEntry e) { return Move(e & MoveMask); }
constexpr MoveListEntry MakeEntry(uint32_t sortKey, Square from, Square to, int kind = KindOrdinary) {
  return (sortKey << 16) | (uint32_t(kind) << 12) | (uint32_t(from) << 6) | uint32_t(to);
}

// Entry templates: [mover row * 16 + code of the piece on the to-square], row = own code - 1
// (White) or - 9 (Black). High half = SortKey; bit 15 = CheckFlag on the non-capture cells.
extern uint32_t CaptureKeyWhite[128];
extern uint32_t CaptureKeyBlack[128];
void InitCaptureKeys();

constexpr int CaptureRowPawn = 0;
constexpr int CaptureRowKnight = 1;
constexpr int CaptureRowKing = 2;
constexpr int CaptureRowBishop = 3;  // the light-square row; the dark-square row is the same
constexpr int CaptureRowRook = 5;
constexpr int CaptureRowQueen = 6;

template <Side S> inline const uint32_t* CaptureKeys() {
  if constexpr (S == White) return CaptureKeyWhite; else return CaptureKeyBlack;
}

// Sort keys that the generators add on their own.
constexpr uint32_t KeyPawnTakesPawn = 0xB010;     // en passant
constexpr uint32_t KeyQueenPushPromotion = 0xD800;
constexpr uint32_t KeyQueenCapturePromotion = 0x2800;   // added to the pawn-row victim key
constexpr uint32_t KeyKnightCheckPushPromotion = 0xC200;
constexpr uint32_t KeyKnightCheckCapturePromotion = 0x1A00;  // added to the pawn-row victim key
constexpr uint32_t KeyEvasionQueenCapturePromotion = 0x2000;  // added to the pawn-row victim key
