// Retrograde analysis of king and pawn against king.
//
// For each pawn square the positions form two sets of bitboards indexed by the attacking king,
// each bit a defending-king square: Win[to move][attacking king]. Pawn moves only lead to a
// higher pawn square, so the squares are solved from the seventh rank down, each one to a fixed
// point of its king moves with the already final results of the pawn's moves as a base.
#include "eval/kpk.h"

#include <cstring>

#include "board/tables.h"

uint8_t KpkPawnToMove[KpkTableSize];
uint8_t KpkDefenderToMove[KpkTableSize];

namespace {

// Squares next to at least one square of b.
inline Bitboard Neighbours(Bitboard b) {
  const Bitboard sideways = ((b << 1) & ~FileBits(0)) | ((b >> 1) & ~FileBits(7));
  const Bitboard row = b | sideways;
  return sideways | (row << 8) | (row >> 8);
}

// [pawn square][attacking king]: defending-king squares won for the pawn side.
Bitboard PawnToMoveWins[64][64];
Bitboard DefenderToMoveWins[64][64];

void SolvePawnSquare(Square pawn) {
  Bitboard* wins = PawnToMoveWins[pawn];
  Bitboard* defender = DefenderToMoveWins[pawn];
  Bitboard base[64];     // pawn side to move: won by promotion or by a pawn step
  Bitboard safe[64];     // squares the defending king may step to
  Bitboard drawn[64];    // defender to move: stalemated, or free to take the pawn
  const Square ahead = pawn + 8;
  const bool seventh = RankOf(pawn) == 6;

  for (Square king = 0; king < 64; ++king) {
    const Bitboard covered = KingAttacks[king] | PawnAttacksWhite[pawn];
    safe[king] = ~covered & ~Bit(pawn) & ~Bit(king);
    const bool guarded = (KingAttacks[king] >> pawn) & 1;
    drawn[king] = ~Neighbours(~covered) | (guarded ? 0 : KingAttacks[pawn]);

    Bitboard b = 0;
    if (seventh) {
      // Promotion wins unless the new queen falls at once.
      if (king != ahead)
        b = ~Bit(ahead) & (((KingAttacks[king] >> ahead) & 1) ? ~Bitboard{0} : ~KingAttacks[ahead]);
    } else if (king != ahead) {
      b = DefenderToMoveWins[ahead][king] & ~Bit(ahead);
      if (RankOf(pawn) == 1 && king != ahead + 8)
        b |= DefenderToMoveWins[ahead + 8][king] & ~Bit(ahead) & ~Bit(ahead + 8);
    }
    base[king] = b;
    wins[king] = b;
    defender[king] = 0;
  }

  // Wins only grow, so updating in place reaches the same least fixed point sooner.
  for (bool changed = true; changed;) {
    changed = false;
    for (Square king = 0; king < 64; ++king) {
      // Defender to move: lost when every safe step leads to a loss.
      const Bitboard d = ~Neighbours(safe[king] & ~wins[king]) & ~drawn[king];
      if (d != defender[king]) defender[king] = d, changed = true;
    }
    for (Square king = 0; king < 64; ++king) {
      // Pawn side to move: won when some king step (not beside the other king) leads to a win.
      Bitboard w = base[king];
      for (Bitboard steps = KingAttacks[king] & ~Bit(pawn); steps;) {
        const Square to = PopLowest(&steps);
        w |= defender[to] & ~KingAttacks[to] & ~Bit(to);
      }
      if (w != wins[king]) wins[king] = w, changed = true;
    }
  }
}

}  // namespace

void InitKpkTables() {
  for (Square pawn = H7; pawn >= A2; --pawn) SolvePawnSquare(pawn);

  std::memset(KpkPawnToMove, 0, sizeof(KpkPawnToMove));
  std::memset(KpkDefenderToMove, 0, sizeof(KpkDefenderToMove));
  for (Square pawn = A2; pawn <= H7; ++pawn) {
    const int file = FileOf(pawn);
    for (Square attacking = 0; attacking < 64; ++attacking) {
      const Bitboard wins = PawnToMoveWins[pawn][attacking];
      const Bitboard defends = DefenderToMoveWins[pawn][attacking];
      uint8_t* row = &KpkPawnToMove[KpkIndex(attacking, 0, pawn)];
      uint8_t* defenderRow = &KpkDefenderToMove[KpkIndex(attacking, 0, pawn)];
      for (Square defending = 0; defending < 64; ++defending) {
        row[defending * 6] |= uint8_t(((wins >> defending) & 1) << file);
        defenderRow[defending * 6] |= uint8_t(((defends >> defending) & 1) << file);
      }
    }
  }
}
