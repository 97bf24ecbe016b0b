// Quiet moves: castling, pushes, piece moves and under-promotions, keyed by history.
#include "board/tables.h"
#include "movegen/generators.h"
#include "movegen/genutil.h"
#include "movegen/history.h"

using namespace gen;

namespace {

// Appends a quiet move to every square of targets, flagging those in checks.
inline MoveListEntry* AddQuiet(MoveListEntry* list, const uint16_t* historyRow, Square from,
                               Bitboard targets, Bitboard checks) {
  while (targets) {
    Square to = PopLowest(&targets);
    uint32_t flag = (checks >> to) & 1 ? CheckFlag : 0;
    *list++ = MakeEntry(historyRow[to], from, to) | flag;
  }
  return list;
}

}  // namespace

// Writes from list onwards and returns the position of the closing zero, so the result minus the
// start is the number of moves. Pins are not examined: a listed move may leave the mover's own
// king attacked. Queen promotions are not produced here.
template <Side Us>
MoveListEntry* GenerateQuiet(Position* pos, MoveListEntry* list) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  // Rows are chosen by thread, then piece, then destination. The origin plays no part, so two
  // rooks reaching the same square get equal keys.
  const uint16_t (*history)[64] = History[pos->ThreadIndex];
  const uint8_t* board = pos->Board;
  PlyState* ply = pos->Current;
  const Bitboard empty = ~pos->Occupied;
  const Bitboard enemyAttacks = Attacks<Them>(ply);
  const Square king = KingSquare<Us>(pos);

  // Castling; the generator is never called in check, so the king's square is not looked at.
  {
    constexpr uint8_t ShortRight = Us == White ? WhiteKingSide : BlackKingSide;
    constexpr uint8_t LongRight = Us == White ? WhiteQueenSide : BlackQueenSide;
    constexpr Square From = RelativeSquare(Us, E1);
    constexpr Square ShortTo = RelativeSquare(Us, G1);
    constexpr Square LongTo = RelativeSquare(Us, C1);
    constexpr Bitboard ShortPath = Bit(RelativeSquare(Us, F1)) | Bit(ShortTo);
    constexpr Bitboard LongPath = Bit(RelativeSquare(Us, D1)) | Bit(LongTo);
    // The b-file square must be empty for the rook to pass, but it may be attacked, since the king
    // never crosses it.
    constexpr Bitboard LongEmpty = LongPath | Bit(RelativeSquare(Us, B1));
    const uint16_t* kingRow = history[PieceOf(Us, King)];
    // The castling right alone vouches for king and rook standing at home; the board is not
    // consulted.
    if ((ply->Castling & ShortRight) && (empty & ShortPath) == ShortPath && !(enemyAttacks & ShortPath))
      *list++ = MakeEntry(kingRow[ShortTo], From, ShortTo, KindCastling);
    if ((ply->Castling & LongRight) && (empty & LongEmpty) == LongEmpty && !(enemyAttacks & LongPath))
      *list++ = MakeEntry(kingRow[LongTo], From, LongTo, KindCastling);
  }

  // Squares from which each kind of piece would check the enemy king directly.
  const Square enemyKing = KingSquare<Them>(pos);
  // Pawn attacks are reversed here: with White to move and the enemy king on e8, a black pawn
  // there would attack d7 and f7, the squares from which a white pawn gives check.
  const Bitboard pawnChecks = PawnAttacks<Them>()[enemyKing];
  const Bitboard knightChecks = KnightAttacks[enemyKing];
  const Bitboard queens = Pieces<Us>(pos, Queen);
  // The slider lookups are skipped when no piece could use them; with a queen on the board both
  // are made, as her moves need the union.
  const Bitboard rookChecks = (Pieces<Us>(pos, Rook) | queens) ? RookAttacksOf(pos, enemyKing) : 0;
  const Bitboard bishopChecks = (Bishops<Us>(pos) | queens) ? BishopAttacksOf(pos, enemyKing) : 0;

  // Pawn pushes by square ahead; from the second rank the double push comes first.
  const Bitboard pawns = Pieces<Us>(pos, Pawn);
  const uint16_t* pawnRow = history[PieceOf(Us, Pawn)];
  // Pawns one step from promotion are left out, since their moves need a promotion kind and are
  // made further down.
  for (Bitboard b = ShiftBy<Up>(pawns & ~RelativeRankMask<Us>(6)) & empty; b;) {
    Square to = PopLowest(&b);
    Square from = to - Up;
    // Landing on the third rank proves a start on the second, and that the square between is
    // empty. For e2, to is e3 and only e4 remains to be tested.
    if ((Bit(to) & RelativeRankMask<Us>(2)) && (empty & Bit(to + Up))) {
      uint32_t flag = (pawnChecks >> (to + Up)) & 1 ? CheckFlag : 0;
      *list++ = MakeEntry(pawnRow[to + Up], from, to + Up) | flag;
    }
    uint32_t flag = (pawnChecks >> to) & 1 ? CheckFlag : 0;
    *list++ = MakeEntry(pawnRow[to], from, to) | flag;
  }

  for (Bitboard p = queens; p;) {
    Square from = PopLowest(&p);
    list = AddQuiet(list, history[PieceOf(Us, Queen)], from, QueenAttacksOf(pos, from) & empty,
                    rookChecks | bishopChecks);
  }
  for (Bitboard p = Pieces<Us>(pos, Rook); p;) {
    Square from = PopLowest(&p);
    list = AddQuiet(list, history[PieceOf(Us, Rook)], from, RookAttacksOf(pos, from) & empty, rookChecks);
  }
  for (Bitboard p = Bishops<Us>(pos); p;) {
    Square from = PopLowest(&p);
    list = AddQuiet(list, history[board[from]], from, BishopAttacksOf(pos, from) & empty, bishopChecks);
  }
  // A king cannot give check directly, hence the empty mask.
  list = AddQuiet(list, history[PieceOf(Us, King)], king, KingAttacks[king] & empty & ~enemyAttacks, 0);
  for (Bitboard p = Pieces<Us>(pos, Knight); p;) {
    Square from = PopLowest(&p);
    list = AddQuiet(list, history[PieceOf(Us, Knight)], from, KnightAttacks[from] & empty, knightChecks);
  }

  // Under-promotions; a knight promotion that checks belongs to the capture list.
  const Bitboard enemies = AllPieces<Them>(pos);
  for (Bitboard p = pawns & RelativeRankMask<Us>(6); p;) {
    Square from = PopLowest(&p);
    auto underPromotions = [&](Square to) {
      // All promotions to one square share the pawn's key, so history does not rank them against
      // each other.
      uint32_t key = pawnRow[to];
      if (!(knightChecks & Bit(to))) *list++ = MakeEntry(key, from, to, KindPromoteKnight);
      *list++ = MakeEntry(key, from, to, KindPromoteRook);
      *list++ = MakeEntry(key, from, to, KindPromoteBishop);
    };
    if (empty & Bit(from + Up)) underPromotions(from + Up);
    // Without the file tests, a step sideways from an edge file would wrap to the opposite edge or
    // leave the board.
    if (FileOf(from) != 0 && (enemies & Bit(from + Up - 1))) underPromotions(from + Up - 1);
    if (FileOf(from) != 7 && (enemies & Bit(from + Up + 1))) underPromotions(from + Up + 1);
  }

  *list = 0;
  return list;
}

// The template's body is visible only in this file, so both sides must be instantiated here for
// other files to link.
template MoveListEntry* GenerateQuiet<White>(Position*, MoveListEntry*);
template MoveListEntry* GenerateQuiet<Black>(Position*, MoveListEntry*);
