// Move-list entries and the capture-ordering key templates.
#pragma once

#include <cstdint>

#include "board/types.h"

// Entries are (SortKey << 16) | move, compared as unsigned numbers; a zero entry ends a list.
constexpr int MaxMoves = 512;  // validated positions with many promoted pieces can exceed 256 pseudo-legal moves

// Entry bits 20-21 of a capture: 2 the victim outweighs the mover, 1 an even trade.
constexpr MoveListEntry CaptureClassBits = 0x00300000u;

// Entry bits 13-15: the move gives check (CheckFlag), or is en passant or a promotion.
constexpr MoveListEntry CheckOrSpecialBits = CheckFlag | SpecialKindBits;

// Ordering keys of evasion lists: captures carry sort keys of 0x8000 and more, so their entries
// lie above QuietEntryLimit and quiet evasions' entries do not. Quiet evasions are keyed by the
// killers, just below every capture, then by history (its counter shifted into the sort key).
constexpr MoveListEntry QuietEntryLimit = 0x80000000u;
constexpr MoveListEntry Killer1EvasionKey = 0x7FFF8000u;
constexpr MoveListEntry Killer2EvasionKey = 0x7FFF0000u;
constexpr int HistoryKeyShift = 15;
// Marks that lift a table's move to the top of a capture list or of an evasion list.
constexpr MoveListEntry HashMoveMark = 0xFFFF0000u;
constexpr MoveListEntry HashEvasionMark = 0xFFF00000u;

// Neither a capture nor en passant nor a promotion.
constexpr bool IsQuietMove(bool captured, Move move) { return !captured && (move & SpecialKindBits) == 0; }

constexpr uint32_t SortKeyOf(MoveListEntry e) { return e >> 16; }
constexpr Move MoveOf(MoveListEntry e) { return Move(e & MoveMask); }
constexpr MoveListEntry MakeEntry(uint32_t sortKey, Square from, Square to, int kind = KindOrdinary) {
  return (sortKey << 16) | (uint32_t(kind) << 12) | (uint32_t(from) << 6) | uint32_t(to);
}

// The selection step: moves the greatest entry of the zero-terminated list from at on to *at
// and returns it; 0 when the list is used up.
inline MoveListEntry SelectBest(MoveListEntry* at) {
  MoveListEntry held = *at;
  if (held == 0) return 0;
  for (MoveListEntry* p = at + 1; *p; ++p) {
    if (*p > held) {
      const MoveListEntry t = *p;
      *p = held;
      held = t;
    }
  }
  *at = held;
  return held;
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
