// King and pawn against king: exact win tables, built at start-up by retrograde analysis.
#pragma once

#include <cstdint>

#include "board/types.h"

// Pawn side normalised to White (pawn moving toward rank 8). Byte index =
// (attacking king * 64 + defending king) * 6 + (pawn rank - 1), pawn rank 1..6; bit = pawn file.
// A set bit is a win for the side with the pawn; the bits of impossible positions are arbitrary.
constexpr int KpkTableSize = 64 * 64 * 6;
extern uint8_t KpkPawnToMove[KpkTableSize];
extern uint8_t KpkDefenderToMove[KpkTableSize];

void InitKpkTables();

constexpr int KpkIndex(Square attackingKing, Square defendingKing, Square pawn) {
  return (attackingKing * 64 + defendingKing) * 6 + RankOf(pawn) - 1;
}
inline bool KpkWin(const uint8_t* table, Square attackingKing, Square defendingKing, Square pawn) {
  return (table[KpkIndex(attackingKing, defendingKing, pawn)] >> FileOf(pawn)) & 1;
}
