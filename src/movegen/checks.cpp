// Checking moves and positional-gain moves for the reduced picker modes.
#include "movegen/checks.h"

#include <cstddef>

#include "board/tables.h"
#include "eval/evaluate.h"
#include "movegen/exchange.h"
#include "movegen/genutil.h"

using namespace gen;

namespace {

// Appends a plain move (no key, no flag) to every square of targets, lowest first.
inline MoveListEntry* AddPlain(MoveListEntry* list, Square from, Bitboard targets) {
  while (targets) *list++ = MakeEntry(0, from, PopLowest(&targets));
  return list;
}

// Appends the checking moves of one piece that survive the pawn/knight filter and the exchange test.
template <Side Us>
inline MoveListEntry* AddSafeChecks(Position* pos, MoveListEntry* list, Square from, Bitboard targets,
                                    Bitboard unsafe) {
  for (targets &= ~unsafe; targets;) {
    const Square to = PopLowest(&targets);
    const Move move = MakeMoveCode(from, to);
    if (ExchangeIsSafe<Us>(pos, move)) *list++ = move;
  }
  return list;
}

// Appends (gain << 16) | move for each square of targets whose recorded gain reaches threshold.
inline MoveListEntry* AddGain(MoveListEntry* list, const int16_t (*gain)[64], Square from, Bitboard targets,
                              int threshold) {
  while (targets) {
    const Square to = PopLowest(&targets);
    const int g = gain[from][to];
    if (g >= threshold) *list++ = MakeEntry(uint16_t(g), from, to);
  }
  return list;
}

}  // namespace

template <Side Us> MoveListEntry* GenerateChecks(Position* pos, MoveListEntry* list, Bitboard targets) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  PlyState* ply = pos->Current;
  const Square k = KingSquare<Them>(pos);
  const Bitboard empty = ~pos->Occupied;
  const Bitboard enemies = AllPieces<Them>(pos);
  const Bitboard allowed = ~AllPieces<Us>(pos) & ~targets;
  const Bitboard promotionRank = RelativeRankMask<Us>(6);
  const Bitboard lastRank = RelativeRankMask<Us>(7);
  const Bitboard secondRank = RelativeRankMask<Us>(1);
  const Bitboard blockers = XrayBlockers<Us>(ply);

  // Discovered checks: a lone piece between an own slider and the enemy king steps off the line.
  for (Bitboard b = AllPieces<Us>(pos) & blockers; b;) {
    const Square p = PopLowest(&b);
    switch (KindOf(pos->Board[p])) {
      case Pawn: {
        if (Bit(p) & promotionRank) break;
        if (FileOf(p) != FileOf(k) && (empty & Bit(p + Up))) {
          *list++ = MakeMoveCode(p, p + Up);
          if ((Bit(p) & secondRank) && (empty & Bit(p + 2 * Up))) *list++ = MakeMoveCode(p, p + 2 * Up);
        }
        const Bitboard victims = enemies & allowed;
        if (FileOf(p) != 0 && (victims & Bit(p + Up - 1))) *list++ = MakeMoveCode(p, p + Up - 1);
        if (FileOf(p) != 7 && (victims & Bit(p + Up + 1))) *list++ = MakeMoveCode(p, p + Up + 1);
        break;
      }
      case Knight:
        list = AddPlain(list, p, KnightAttacks[p] & allowed);
        break;
      case King: {
        // Off every line of the blocked kind through the enemy king, so the line really opens.
        const bool straight = FileOf(p) == FileOf(k) || RankOf(p) == RankOf(k);
        const Bitboard off = straight ? NotRookRays[k] : NotBishopRays[k];
        list = AddPlain(list, p, KingAttacks[p] & allowed & ~Attacks<Them>(ply) & off);
        break;
      }
      case LightBishop:
      case DarkBishop:
        list = AddPlain(list, p, BishopAttacksOf(pos, p) & allowed);
        break;
      case Rook:
        list = AddPlain(list, p, RookAttacksOf(pos, p) & allowed);
        break;
      default:
        break;  // a queen on the line would be giving check already
    }
  }

  // Pawn captures that check directly.
  const Bitboard pawns = Pieces<Us>(pos, Pawn);
  const Bitboard pawnChecks = PawnAttacks<Them>()[k];
  {
    const Bitboard wanted = pawnChecks & enemies & allowed & ~lastRank;
    for (Bitboard b = ShiftBy<Up - 1>(pawns & ~FileBits(0)) & wanted; b;) {
      const Square to = PopLowest(&b);
      *list++ = MakeMoveCode(to - Up + 1, to);
    }
    for (Bitboard b = ShiftBy<Up + 1>(pawns & ~FileBits(7)) & wanted; b;) {
      const Square to = PopLowest(&b);
      *list++ = MakeMoveCode(to - Up - 1, to);
    }
  }

  // Direct piece checks onto squares the checking piece does not simply lose.
  const Bitboard freeEnemy = ~blockers;
  const Bitboard enemyPawns = Pieces<Them>(pos, Pawn) & freeEnemy;
  const Bitboard enemyKnights = Pieces<Them>(pos, Knight) & freeEnemy;
  // Squares attacked by an unpinned enemy pawn, and by an unpinned enemy knight.
  Bitboard pawnGuarded = 0, knightGuarded = 0;
  if constexpr (Us == White) {
    pawnGuarded = ((enemyPawns & ~FileBits(0)) >> 9) | ((enemyPawns & ~FileBits(7)) >> 7);
  } else {
    pawnGuarded = ((enemyPawns & ~FileBits(0)) << 7) | ((enemyPawns & ~FileBits(7)) << 9);
  }
  for (Bitboard b = enemyKnights; b;) knightGuarded |= KnightAttacks[PopLowest(&b)];

  const Bitboard straightChecks = RookAttacksOf(pos, k) & allowed;
  const Bitboard diagonalChecks = BishopAttacksOf(pos, k) & allowed;
  for (Bitboard b = Pieces<Us>(pos, Queen); b;) {
    const Square from = PopLowest(&b);
    list = AddSafeChecks<Us>(pos, list, from, QueenAttacksOf(pos, from) & (straightChecks | diagonalChecks),
                             pawnGuarded | knightGuarded);
  }
  for (Bitboard b = Pieces<Us>(pos, Rook); b;) {
    const Square from = PopLowest(&b);
    list = AddSafeChecks<Us>(pos, list, from, RookAttacksOf(pos, from) & straightChecks,
                             pawnGuarded | knightGuarded);
  }
  for (Bitboard b = Bishops<Us>(pos); b;) {
    const Square from = PopLowest(&b);
    list = AddSafeChecks<Us>(pos, list, from, BishopAttacksOf(pos, from) & diagonalChecks, pawnGuarded);
  }
  const Bitboard knightChecks = KnightAttacks[k] & allowed;
  for (Bitboard b = Pieces<Us>(pos, Knight); b;) {
    const Square from = PopLowest(&b);
    list = AddSafeChecks<Us>(pos, list, from, KnightAttacks[from] & knightChecks, pawnGuarded);
  }

  // Pawn pushes onto a checking square that is defended, by an attack or by a rook behind.
  const Bitboard ownStraight = Pieces<Us>(pos, Rook) | Pieces<Us>(pos, Queen);
  constexpr int DoublePushKingRank = Us == White ? 4 : 3;
  // A push lands on the second rank or beyond: a checking square on the first rank has no
  // square behind it.
  for (Bitboard b = pawnChecks & empty & ~RelativeRankMask<Us>(0); b;) {
    const Square d = PopLowest(&b);
    auto tryPush = [&](Square from) {
      const bool defended = (Attacks<Us>(ply) & Bit(d)) || (FileAttacksOf(pos, from) & ownStraight);
      const Move move = MakeMoveCode(from, d);
      if (defended && ExchangeIsSafe<Us>(pos, move)) *list++ = move;
    };
    const Square behind = d - Up;
    if (pawns & Bit(behind)) {
      tryPush(behind);
    } else if (RankOf(k) == DoublePushKingRank && (empty & Bit(behind)) && (pawns & Bit(behind - Up))) {
      tryPush(behind - Up);
    }
  }

  *list = 0;
  return list;
}

template <Side Us> MoveListEntry* GenerateGainMoves(Position* pos, MoveListEntry* list, int threshold) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  const auto& gain = PositionalGain[pos->ThreadIndex];
  const Bitboard empty = ~pos->Occupied;
  MoveListEntry* const begin = list;

  // Pushes that do not promote, by the square ahead; the double push first.
  const auto& pawnGain = gain[PieceOf(Us, Pawn)];
  for (Bitboard b = ShiftBy<Up>(Pieces<Us>(pos, Pawn) & ~RelativeRankMask<Us>(6)) & empty; b;) {
    const Square to = PopLowest(&b);
    const Square from = to - Up;
    if ((Bit(to) & RelativeRankMask<Us>(2)) && (empty & Bit(to + Up)) && pawnGain[from][to + Up] >= threshold)
      *list++ = MakeEntry(uint16_t(pawnGain[from][to + Up]), from, to + Up);
    if (pawnGain[from][to] >= threshold) *list++ = MakeEntry(uint16_t(pawnGain[from][to]), from, to);
  }

  for (Bitboard b = Pieces<Us>(pos, Knight); b;) {
    const Square from = PopLowest(&b);
    list = AddGain(list, gain[PieceOf(Us, Knight)], from, KnightAttacks[from] & empty, threshold);
  }
  for (Bitboard b = Pieces<Us>(pos, LightBishop); b;) {
    const Square from = PopLowest(&b);
    list = AddGain(list, gain[PieceOf(Us, LightBishop)], from, BishopAttacksOf(pos, from) & empty, threshold);
  }
  for (Bitboard b = Pieces<Us>(pos, DarkBishop); b;) {
    const Square from = PopLowest(&b);
    list = AddGain(list, gain[PieceOf(Us, DarkBishop)], from, BishopAttacksOf(pos, from) & empty, threshold);
  }
  for (Bitboard b = Pieces<Us>(pos, Rook); b;) {
    const Square from = PopLowest(&b);
    list = AddGain(list, gain[PieceOf(Us, Rook)], from, RookAttacksOf(pos, from) & empty, threshold);
  }
  for (Bitboard b = Pieces<Us>(pos, Queen); b;) {
    const Square from = PopLowest(&b);
    list = AddGain(list, gain[PieceOf(Us, Queen)], from, QueenAttacksOf(pos, from) & empty, threshold);
  }
  const Square king = KingSquare<Us>(pos);
  list = AddGain(list, gain[PieceOf(Us, King)], king, KingAttacks[king] & empty & ~Attacks<Them>(pos->Current),
                 threshold);
  *list = 0;

  // Best gain first: insertion sort from the end of the list backward.
  const ptrdiff_t count = list - begin;
  for (ptrdiff_t i = count - 2; i >= 0; --i) {
    const MoveListEntry held = begin[i];
    ptrdiff_t j = i;
    for (; j + 1 < count && begin[j + 1] > held; ++j) begin[j] = begin[j + 1];
    begin[j] = held;
  }
  return list;
}

template MoveListEntry* GenerateChecks<White>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateChecks<Black>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateGainMoves<White>(Position*, MoveListEntry*, int);
template MoveListEntry* GenerateGainMoves<Black>(Position*, MoveListEntry*, int);
