/*
 * Builds one table per side of ready-made entry bits, so that a generator only has to OR in the
 * squares and kind. The tables are all zero until InitCaptureKeys has run.
 */
#include "movegen/movelist.h"

uint32_t CaptureKeyWhite[128];
uint32_t CaptureKeyBlack[128];

namespace {

// Exchange ranks: victims pawn 1 .. queen 5, movers pawn 0 .. queen 4, king 5; worth for the class.
constexpr int VictimRank[8] = {0, 1, 2, 0, 3, 3, 4, 5};
constexpr int MoverRank[8] = {0, 0, 1, 5, 2, 2, 3, 4};
constexpr int Worth[8] = {0, 1, 3, 100, 3, 3, 5, 9};
// Non-capture keys per mover kind: the king steps first among quiet evasions, then pawn .. queen.
constexpr uint32_t EmptyKey[8] = {0, 0x0600, 0x0500, 0x0700, 0x0400, 0x0400, 0x0300, 0x0200};

uint32_t KeyTemplate(int moverKind, int victimKind) {
  if (victimKind == NoPiece) {
    return (EmptyKey[moverKind] << 16) | (moverKind == King ? 0 : CheckFlag);
  }
  if (victimKind == King) return 0;
  // Victim steps of 8 outweigh the mover's 0 to 5, so the victim decides first and the cheaper
  // mover breaks ties. Pawn takes queen: 0xA8 + 40 - 0 = 0xD0, with class 2 the sort key 0xD020.
  uint32_t high = 0xA8 + 8 * VictimRank[victimKind] - MoverRank[moverKind];
  uint32_t captureClass = 0;
  // King captures keep class 0, so the full picker mode puts them to ExchangeIsSafe.
  if (moverKind != King) {
    if (Worth[victimKind] > Worth[moverKind]) captureClass = 2;
    else if (Worth[victimKind] == Worth[moverKind]) captureClass = 1;
  }
  return ((high << 8) | (captureClass << 4)) << 16;
}

void FillCaptureKeys(uint32_t* table, Side mover) {
  for (int row = 0; row < 8; ++row) {
    for (int code = 0; code < 16; ++code) {
      uint32_t key = 0;
      int moverKind = row + 1;
      if (row < 7) {
        // Cells for own pieces stay 0.
        if (code == Empty) key = KeyTemplate(moverKind, NoPiece);
        else if (code != 8 && IsBlackPiece(code) != (mover == Black)) key = KeyTemplate(moverKind, KindOf(code));
      }
      table[row * 16 + code] = key;
    }
  }
}

}  // namespace

void InitCaptureKeys() {
  FillCaptureKeys(CaptureKeyWhite, White);
  FillCaptureKeys(CaptureKeyBlack, Black);
}
