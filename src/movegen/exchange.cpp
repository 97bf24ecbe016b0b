// Static exchange test on a move's destination square: a threshold test, not a value.
#include "movegen/exchange.h"

#include "board/tables.h"

namespace {

constexpr int SeeMargin = -60;

// Value of the piece on a square, by PieceCode; both colours alike.
constexpr int PieceValue[16] = {0, 100, 325, 12345678, 325, 325, 500, 975,
                                0, 100, 325, 12345678, 325, 325, 500, 975};

// What a recapturing piece is counted at inside the exchange loop.
constexpr int PawnValue = 100;
constexpr int KnightValue = 325;
constexpr int BishopValue = 325;
constexpr int RookValue = 500;
constexpr int QueenValue = 975;
constexpr int EnemyKingValue = 12345;
constexpr int OwnKingValue = 23456;
// A recapture by the mover's king is accepted outright from this balance on.
constexpr int OwnKingAcceptBalance = 6175;

// Sliding attacks from s along one line kind (never LineNone).
inline Bitboard LineAttacksOf(const Position* pos, Square s, int kind) {
  switch (kind) {
    case LineAntiDiagonal: return AntiDiagonalAttacksOf(pos, s);
    case LineDiagonal: return DiagonalAttacksOf(pos, s);
    case LineRank: return RankAttacksOf(pos, s);
    default: return FileAttacksOf(pos, s);
  }
}

// State of one exchange on t: attackers still to use, squares that may still join, and the
// slider sets through which x-rays are found.
struct Exchange {
  const Position* Pos;
  Square To;
  Bitboard Attackers;
  Bitboard Avail;
  Bitboard Diagonal;  // sliders that move diagonally
  Bitboard Straight;  // sliders that move along ranks and files
};

// Takes side Q's cheapest attacker out of the exchange and lets the slider behind it join.
// Returns its value (the king at kingValue), or 0 when Q has no attacker left.
template <Side Q>
inline int TakeCheapest(Exchange* x, int kingValue) {
  const Position* pos = x->Pos;
  const Bitboard mine = x->Attackers & AllPieces<Q>(pos);
  if (!mine) return 0;
  Bitboard b;
  if ((b = mine & Pieces<Q>(pos, Pawn))) {
    x->Attackers ^= Bit(LowestSquare(b));
    return PawnValue;
  }
  if ((b = mine & Pieces<Q>(pos, Knight))) {
    x->Attackers ^= Bit(LowestSquare(b));
    return KnightValue;
  }
  int value;
  if ((b = mine & Bishops<Q>(pos))) {
    value = BishopValue;
  } else if ((b = mine & Pieces<Q>(pos, Rook))) {
    value = RookValue;
  } else if ((b = mine & Pieces<Q>(pos, Queen))) {
    value = QueenValue;
  } else {
    x->Attackers ^= mine;  // only the king is left
    return kingValue;
  }
  const Square s = LowestSquare(b);
  const int kind = LineKind[s][x->To];
  x->Attackers ^= Bit(s);
  // A piece counted once is never found again by a later x-ray along the same line, even when
  // the other side uses it before the next round.
  const Bitboard behind = LineAttacksOf(pos, s, kind) & (kind <= LineDiagonal ? x->Diagonal : x->Straight) & x->Avail;
  x->Attackers |= behind;
  x->Avail &= ~behind;
  return value;
}

}  // namespace

template <Side Us> bool ExchangeIsSafe(Position* pos, Move move) {
  constexpr Side Them = Opponent(Us);
  const Square f = MoveFrom(move);
  const Square t = MoveTo(move);

  const int mv = PieceValue[pos->Board[f]];
  const int vv = PieceValue[pos->Board[t]];
  // Losing the moving piece for nothing more is already within the margin: the mover can
  // always stop recapturing.
  if (vv - mv >= SeeMargin) return true;

  // Enemy pieces pinned to their king take no part, unless the pinning slider is the piece
  // that moves or t lies on the pin line.
  Bitboard pinned = 0;
  {
    const Square enemyKing = KingSquare<Them>(pos);
    const uint8_t* source = XraySource<Us>(pos);
    for (Bitboard b = AllPieces<Them>(pos) & XrayBlockers<Us>(pos->Current); b;) {
      const Square p = PopLowest(&b);
      if (source[p] != f && LineKind[t][p] != LineKind[p][enemyKing]) pinned |= Bit(p);
    }
  }
  const Bitboard free = ~pinned;
  const int loss = mv - vv;

  const Bitboard enemyPawns = Pieces<Them>(pos, Pawn) & free & PawnAttacks<Us>()[t];
  if (loss > 100 && enemyPawns) return false;

  const Bitboard enemyKnights = Pieces<Them>(pos, Knight) & free;
  Bitboard n = (enemyKnights | Pieces<Us>(pos, Knight)) & KnightAttacks[t];
  if (loss > 325 && (n & enemyKnights)) return false;

  const Bitboard enemyBishops = Bishops<Them>(pos) & free;
  const Bitboard diagonal = ((enemyBishops | Pieces<Them>(pos, Queen)) & free) | Bishops<Us>(pos) |
                            Pieces<Us>(pos, Queen);
  n |= BishopAttacksOf(pos, t) & diagonal;
  if (loss > 325 && (n & enemyBishops)) return false;

  const Bitboard straight = ((Pieces<Them>(pos, Rook) | Pieces<Them>(pos, Queen)) & free) |
                            Pieces<Us>(pos, Rook) | Pieces<Us>(pos, Queen);
  Bitboard a = n | (RookAttacksOf(pos, t) & straight) |
               (KingAttacks[t] & (Pieces<Us>(pos, King) | Pieces<Them>(pos, King))) | enemyPawns |
               (Pieces<Us>(pos, Pawn) & PawnAttacks<Them>()[t]);

  // The slider standing behind the moving piece joins once it has left.
  const int kind = LineKind[f][t];
  if (kind != LineNone) a |= LineAttacksOf(pos, f, kind) & (kind <= LineDiagonal ? diagonal : straight);

  Exchange x{pos, t, 0, ~(Bit(f) | Bit(t)), diagonal, straight};
  x.Attackers = a & x.Avail;
  int balance = -loss;
  for (;;) {
    x.Avail &= ~x.Attackers;
    const int v = TakeCheapest<Them>(&x, EnemyKingValue);
    if (v == 0) return true;
    balance += v;
    if (balance < SeeMargin) return false;

    const int w = TakeCheapest<Us>(&x, OwnKingValue);
    if (w == 0) return false;
    if (w == OwnKingValue && balance >= OwnKingAcceptBalance) return true;
    balance -= w;
    if (balance >= SeeMargin) return true;
  }
}

template bool ExchangeIsSafe<White>(Position*, Move);
template bool ExchangeIsSafe<Black>(Position*, Move);
