// Captures, en passant, queen promotions and checking knight promotions.
#include "board/tables.h"
#include "movegen/generators.h"
#include "movegen/genutil.h"

using namespace gen;

template <Side Us>
MoveListEntry* GenerateCaptures(Position* pos, MoveListEntry* list, Bitboard targets) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  const uint32_t* keys = CaptureKeys<Us>();
  const uint8_t* board = pos->Board;
  PlyState* ply = pos->Current;
  const Bitboard pawns = Pieces<Us>(pos, Pawn);
  // Only enemy pieces can be captured, whatever the caller passes.
  targets &= AllPieces<Them>(pos);

  // En passant is listed whatever targets holds; the pawn on the higher file first.
  if (Square e = ply->EpSquare) {
    for (Bitboard p = PawnAttacks<Them>()[e] & pawns; p;) {
      Square from = 63 - std::countl_zero(p);  // higher square = higher file, for both colours
      p ^= Bit(from);
      *list++ = MakeEntry(KeyPawnTakesPawn, from, e, KindEnPassant);
    }
  }

  // Piece captures only when some wanted victim is attacked at all.
  if (targets & Attacks<Us>(ply)) {
    const uint32_t* pawnKeys = keys + CaptureRowPawn * 16;
    const Bitboard notLast = ~RelativeRankMask<Us>(7);
    // Pawns on the file to the right of the victim, then on the file to its left.
    Bitboard b = ShiftBy<Up - 1>(pawns & ~FileBits(0)) & targets & notLast;
    while (b) {
      Square to = PopLowest(&b);
      *list++ = pawnKeys[board[to]] | MakeEntry(0, to - Up + 1, to);
    }
    b = ShiftBy<Up + 1>(pawns & ~FileBits(7)) & targets & notLast;
    while (b) {
      Square to = PopLowest(&b);
      *list++ = pawnKeys[board[to]] | MakeEntry(0, to - Up - 1, to);
    }
    for (Bitboard p = Pieces<Us>(pos, Knight); p;) {
      Square from = PopLowest(&p);
      list = AddFrom(list, keys + CaptureRowKnight * 16, board, from, KnightAttacks[from] & targets);
    }
    for (Bitboard p = Bishops<Us>(pos); p;) {
      Square from = PopLowest(&p);
      list = AddFrom(list, keys + CaptureRowBishop * 16, board, from, BishopAttacksOf(pos, from) & targets);
    }
    for (Bitboard p = Pieces<Us>(pos, Rook); p;) {
      Square from = PopLowest(&p);
      list = AddFrom(list, keys + CaptureRowRook * 16, board, from, RookAttacksOf(pos, from) & targets);
    }
    for (Bitboard p = Pieces<Us>(pos, Queen); p;) {
      Square from = PopLowest(&p);
      list = AddFrom(list, keys + CaptureRowQueen * 16, board, from, QueenAttacksOf(pos, from) & targets);
    }
    const Square king = KingSquare<Us>(pos);
    list = AddFrom(list, keys + CaptureRowKing * 16, board, king, KingAttacks[king] & targets);
  }

  // Promotions to queen, and to knight when the knight checks at once.
  const Bitboard enemyKing = Pieces<Them>(pos, King);
  for (Bitboard p = pawns & RelativeRankMask<Us>(6); p;) {
    Square from = PopLowest(&p);
    Square to = from + Up;
    if (board[to] == Empty) {
      *list++ = MakeEntry(KeyQueenPushPromotion, from, to, KindPromoteQueen);
      if (KnightAttacks[to] & enemyKing)
        *list++ = MakeEntry(KeyKnightCheckPushPromotion, from, to, KindPromoteKnight);
    }
    auto capturePromotion = [&](Square to) {
      uint32_t victimKey = keys[CaptureRowPawn * 16 + board[to]];
      *list++ = (victimKey + (KeyQueenCapturePromotion << 16)) | MakeEntry(0, from, to, KindPromoteQueen);
      if (KnightAttacks[to] & enemyKing)
        *list++ = (victimKey + (KeyKnightCheckCapturePromotion << 16)) |
                  MakeEntry(0, from, to, KindPromoteKnight);
    };
    if (FileOf(from) != 0 && (targets & Bit(from + Up - 1))) capturePromotion(from + Up - 1);
    if (FileOf(from) != 7 && (targets & Bit(from + Up + 1))) capturePromotion(from + Up + 1);
  }

  *list = 0;
  return list;
}

template MoveListEntry* GenerateCaptures<White>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateCaptures<Black>(Position*, MoveListEntry*, Bitboard);
