// Check evasions: king steps, and against a single checker its capture and interpositions.
#include "board/tables.h"
#include "movegen/generators.h"
#include "movegen/genutil.h"

using namespace gen;

namespace {

// Under-promotions that escape a check are keyed 0: they are tried last.
inline MoveListEntry* AddUnderPromotions(MoveListEntry* list, Square from, Square to) {
  *list++ = MakeEntry(0, from, to, KindPromoteKnight);
  *list++ = MakeEntry(0, from, to, KindPromoteRook);
  *list++ = MakeEntry(0, from, to, KindPromoteBishop);
  return list;
}

}  // namespace

template <Side Us>
MoveListEntry* GenerateEvasions(Position* pos, MoveListEntry* list, Bitboard targets) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  constexpr int EnemyPawn = PieceOf(Them, Pawn);
  constexpr Bitboard LastRank = RelativeRankMask<Us>(7);
  const uint32_t* keys = CaptureKeys<Us>();
  const uint8_t* board = pos->Board;
  PlyState* ply = pos->Current;
  const Bitboard checkers = Checkers<Them>(ply);
  // Not in check: nothing to evade (and no checker square to index the tables with).
  if (!checkers) {
    *list = 0;
    return list;
  }
  const Square king = KingSquare<Us>(pos);
  const Square checker = LowestSquare(checkers);

  // A pawn checks along no line, so the king may step anywhere around it.
  Bitboard kingTo = KingEscape[king][checker];
  if (board[checker] == EnemyPawn) kingTo |= KingAttacks[king];
  kingTo &= ~AllPieces<Us>(pos) & ~Attacks<Them>(ply) & targets;
  const Bitboard others = checkers & (checkers - 1);
  if (others) {
    Square second = LowestSquare(others);
    if (board[second] != EnemyPawn) kingTo &= KingEscape[king][second];
  }
  list = AddFrom(list, keys + CaptureRowKing * 16, board, king, kingTo);
  if (others) {
    *list = 0;
    return list;
  }

  const Bitboard block = Interposition[king][checker] & targets;
  if (!block) {
    *list = 0;
    return list;
  }

  // Pawn captures of the checker: the pawn on its lower file first.
  const Bitboard pawns = Pieces<Us>(pos, Pawn);
  const uint32_t* pawnKeys = keys + CaptureRowPawn * 16;
  if (block & Bit(checker)) {
    auto pawnCapture = [&](Square from) {
      uint32_t key = pawnKeys[board[checker]];
      if (LastRank & Bit(checker)) {
        *list++ = (key + (KeyEvasionQueenCapturePromotion << 16)) |
                  MakeEntry(0, from, checker, KindPromoteQueen);
        list = AddUnderPromotions(list, from, checker);
      } else {
        *list++ = key | MakeEntry(0, from, checker);
      }
    };
    // Ascending squares put the lower file first for both colours.
    for (Bitboard p = PawnAttacks<Them>()[checker] & pawns; p;) pawnCapture(PopLowest(&p));
  }

  // En passant, only when it removes the checking pawn itself.
  if (Square e = ply->EpSquare) {
    if (block & Bit(e - Up)) {
      for (Bitboard p = PawnAttacks<Them>()[e] & pawns; p;)
        *list++ = MakeEntry(KeyPawnTakesPawn, PopLowest(&p), e, KindEnPassant);
    }
  }

  // Pawn pushes onto the blocking squares.
  const Bitboard empty = ~pos->Occupied;
  const uint32_t pushKey = pawnKeys[Empty];  // carries CheckFlag
  const Bitboard singles = ShiftBy<Up>(pawns) & empty;
  for (Bitboard b = singles & block; b;) {
    Square to = PopLowest(&b);
    if (LastRank & Bit(to)) {
      *list++ = pushKey | MakeEntry(0, to - Up, to, KindPromoteQueen);
      list = AddUnderPromotions(list, to - Up, to);
    } else {
      *list++ = pushKey | MakeEntry(0, to - Up, to);
    }
  }
  for (Bitboard b = ShiftBy<Up>(singles & RelativeRankMask<Us>(2)) & empty & block; b;) {
    Square to = PopLowest(&b);
    *list++ = pushKey | MakeEntry(0, to - 2 * Up, to);
  }

  // Pieces capturing the checker or stepping between.
  for (Bitboard p = Pieces<Us>(pos, Knight); p;) {
    Square from = PopLowest(&p);
    list = AddFrom(list, keys + CaptureRowKnight * 16, board, from, KnightAttacks[from] & block);
  }
  for (Bitboard p = Bishops<Us>(pos); p;) {
    Square from = PopLowest(&p);
    list = AddFrom(list, keys + CaptureRowBishop * 16, board, from, BishopAttacksOf(pos, from) & block);
  }
  for (Bitboard p = Pieces<Us>(pos, Rook); p;) {
    Square from = PopLowest(&p);
    list = AddFrom(list, keys + CaptureRowRook * 16, board, from, RookAttacksOf(pos, from) & block);
  }
  for (Bitboard p = Pieces<Us>(pos, Queen); p;) {
    Square from = PopLowest(&p);
    list = AddFrom(list, keys + CaptureRowQueen * 16, board, from, QueenAttacksOf(pos, from) & block);
  }

  *list = 0;
  return list;
}

template MoveListEntry* GenerateEvasions<White>(Position*, MoveListEntry*, Bitboard);
template MoveListEntry* GenerateEvasions<Black>(Position*, MoveListEntry*, Bitboard);
