// King safety: king danger from the counted attacks and the pawn shelter, and the king-related
// corrections (rooks shut in, loose pawns beside a king, heavy pieces beside an edge king).
#include "board/tables.h"
#include "eval/evalterms.h"

using namespace evalterms;

namespace {

// The terms of Us's king: a loose enemy pawn beside it, a rook it shuts in, and its danger.
template <Side Us, bool Trace> int32_t KingTerms(Position* pos, EvalWork* work) {
  constexpr Side Them = Opponent(Us);
  PlyState* ply = pos->Current;
  const Square king = KingSquare<Us>(pos);
  int32_t score = 0;

  if (Pieces<Them>(pos, Pawn) & KingAttacks[king] & ~Attacks<Them>(ply))
    AddTerm<Us, Trace>(&score, work, TermPawnContact, ForSide<Us>(KingPawnContact));

  // A rook behind its own king pays for every rank its pawn has still to advance.
  if (const Bitboard rooks = Pieces<Us>(pos, Rook) & Masks.RookTrap[Us][king]) {
    const Square rook = Rearmost<Us>(rooks);
    if (const Bitboard pawns = Pieces<Us>(pos, Pawn) & Masks.FrontFile[Us][rook]) {
      const int r = RankFrom<Us>(Rearmost<Us>(pawns));
      AddTerm<Us, Trace>(&score, work, TermRookShutIn, ForSide<Us>(Pack((r - 6) * KingRookShutIn, 0)));
    }
  }

  const int attackers = work->KingAttackers[Us] < 15 ? work->KingAttackers[Us] : 15;
  int danger = work->KingAttackWeight[Us] * KingAttackScale[attackers] / 8 + Middlegame(Shelter<Us>(work->Pawns));
  // Without a queen the attack is as strong as the pieces left to carry it.
  if (!Pieces<Them>(pos, Queen)) {
    const int pieces = PopCount(Pieces<Them>(pos, Knight) | Bishops<Them>(pos) | Pieces<Them>(pos, Rook));
    danger = pieces * danger / 8;
  }
  AddTerm<Us, Trace>(&score, work, TermKingDanger, ForSide<Us>(-Pack(danger, 0)));
  return score;
}

// Us's king on an edge file with an enemy queen or rook on the file beside it.
template <Side Us, bool Trace> int32_t EdgeFile(Position* pos, EvalWork* work) {
  constexpr Side Them = Opponent(Us);
  const int file = FileOf(KingSquare<Us>(pos));
  if (file != 0 && file != 7) return 0;
  const Bitboard beside = FileBits(file == 0 ? 1 : 6);
  if (!((Pieces<Them>(pos, Queen) | Pieces<Them>(pos, Rook)) & beside)) return 0;
  const bool open = !((pos->PieceBoards[WhitePawn] | pos->PieceBoards[BlackPawn]) & beside);
  int32_t score = 0;
  AddTerm<Us, Trace>(&score, work, TermEdgeFile, ForSide<Us>(open ? KingEdgeFileOpen : KingEdgeFile));
  return score;
}

}  // namespace

template <bool Trace> int32_t EvaluateKingSafety(Position* pos, EvalWork* work) {
  PlyState* ply = pos->Current;
  const Square whiteKing = pos->WhiteKingSquare, blackKing = pos->BlackKingSquare;
  ply->WhiteAttacks |= KingAttacks[whiteKing];
  ply->BlackAttacks |= KingAttacks[blackKing];
  if (KingAttacks[whiteKing] & Bit(blackKing)) {
    ply->WhiteCheckers |= Bit(whiteKing);
    ply->BlackCheckers |= Bit(blackKing);
  }

  int32_t score = KingTerms<White, Trace>(pos, work);
  score += KingTerms<Black, Trace>(pos, work);

  if (work->ThreatCount[White] >= 2) AddTerm<White, Trace>(&score, work, TermThreatBonus, ThreatBonus);
  if (work->ThreatCount[Black] >= 2) AddTerm<Black, Trace>(&score, work, TermThreatBonus, -ThreatBonus);

  score += EdgeFile<Black, Trace>(pos, work);
  score += EdgeFile<White, Trace>(pos, work);
  return score;
}

template int32_t EvaluateKingSafety<false>(Position*, EvalWork*);
template int32_t EvaluateKingSafety<true>(Position*, EvalWork*);
