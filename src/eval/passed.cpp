// Passed pawns with the pieces on the board, and the evaluation of pawn endings.
#include "board/tables.h"
#include "eval/evalterms.h"
#include "eval/kpk.h"

using namespace evalterms;

template <Side Us, bool Trace> int32_t EvaluatePassedPawns(Position* pos, EvalWork* work) {
  constexpr Side Them = Opponent(Us);
  PlyState* ply = pos->Current;
  const int ending = EndingClassOf(work->MaterialFlags);
  const Bitboard ownPawns = Pieces<Us>(pos, Pawn);
  const Bitboard ownAll = AllPieces<Us>(pos), theirAll = AllPieces<Them>(pos);
  // Squares the enemy controls and we do not.
  const Bitboard unsafe = Attacks<Them>(ply) & ~Attacks<Us>(ply);
  int32_t score = 0;

  for (unsigned files = PassedFiles<Us>(work->Pawns); files; files &= files - 1) {
    const int file = std::countr_zero(files);
    const Bitboard onFile = ownPawns & FileBits(file);
    if (!onFile) continue;
    const Square s = Frontmost<Us>(onFile);
    const int r = RankFrom<Us>(s);
    if (r < 3) continue;
    const Bitboard front = Masks.FrontFile[Us][s];

    if (ending == 2) {
      // A rook in front of its own passer, or a king hiding there with the enemy rook cutting it off.
      if (front & Pieces<Us>(pos, Rook))
        AddTerm<Us, Trace>(&score, work, TermPassedRookEnding, ForSide<Us>(PassedRookInFront[r]));
      if ((front & Bit(KingSquare<Us>(pos))) && (file == 0 || file == 7) &&
          (Pieces<Them>(pos, Rook) & FileBits(file == 0 ? 1 : 6)))
        AddTerm<Us, Trace>(&score, work, TermPassedRookEnding, ForSide<Us>(PassedKingCutOff[r]));
    }
    if (!(PushForward<Us>(Bit(s)) & pos->Occupied))
      AddTerm<Us, Trace>(&score, work, TermPassedFreeSquare, ForSide<Us>(PassedFreeSquare[r]));
    if (!(front & ownAll))
      AddTerm<Us, Trace>(&score, work, TermPassedNoOwnBlocker, ForSide<Us>(PassedNoOwnBlocker[r]));
    if (!(front & theirAll))
      AddTerm<Us, Trace>(&score, work, TermPassedNoEnemyBlocker, ForSide<Us>(PassedNoEnemyBlocker[r]));
    if (!(front & unsafe))
      AddTerm<Us, Trace>(&score, work, TermPassedSafePath, ForSide<Us>(PassedSafePath[r]));
    if (ending == 1) {
      if (front & Pieces<Us>(pos, Queen))
        AddTerm<Us, Trace>(&score, work, TermPassedQueenEnding, ForSide<Us>(PassedQueenInFront[r]));
      AddTerm<Us, Trace>(&score, work, TermPassedQueenEnding, ForSide<Us>(PassedQueenEnding[r]));
    }
  }
  return score;
}

template int32_t EvaluatePassedPawns<White, false>(Position*, EvalWork*);
template int32_t EvaluatePassedPawns<Black, false>(Position*, EvalWork*);
template int32_t EvaluatePassedPawns<White, true>(Position*, EvalWork*);
template int32_t EvaluatePassedPawns<Black, true>(Position*, EvalWork*);

// ---------------------------------------------------------------------------------------------
// Pawn endings.

namespace {

// Highest rank (from P's side) among P's passers that the enemy king cannot stop, 0 if none;
// ToMove is the side to move.
template <Side P, Side ToMove> int UnstoppableRank(const Position* pos, const PawnEntry* pawns) {
  constexpr Side Them = Opponent(P);
  const Bitboard ownPawns = Pieces<P>(pos, Pawn);
  const Square ownKing = KingSquare<P>(pos), theirKing = KingSquare<Them>(pos);
  // The square rule: the defender needs one move less when it is its turn.
  constexpr int Tempo = ToMove == Them ? 1 : 0;
  int best = 0;
  for (unsigned files = PassedFiles<P>(pawns); files; files &= files - 1) {
    const int file = std::countr_zero(files);
    const Bitboard onFile = ownPawns & FileBits(file);
    if (!onFile) continue;
    const Square s = Frontmost<P>(onFile);
    const int r = RankFrom<P>(s);
    if (r <= best) continue;
    bool unstoppable = (Masks.EscortZone[P][s] >> ownKing) & 1;
    if (!unstoppable && !(Masks.FrontFile[P][s] & AllPieces<P>(pos))) {
      const int moves = 7 - r - (r == 1 ? 1 : 0);
      const Square promotion = MakeSquare(file, RelativeRank(P, 7));
      unstoppable = Distance(theirKing, promotion) > moves + Tempo;
    }
    if (unstoppable) best = r;
  }
  return best;
}

// P is better (v from White's view): the rook-pawn corner draws and the exact single-pawn answer.
// ToMove is the side to move.
template <Side P, Side ToMove> int AdvantageRules(const Position* pos, int v, int ending) {
  constexpr Side Them = Opponent(P);
  const Bitboard pawns = Pieces<P>(pos, Pawn);
  const Square defender = KingSquare<Them>(pos);
  if ((!(pawns & ~FileBits(7)) && OnOrNextTo(RelativeSquare(P, H8), defender)) ||
      (!(pawns & ~FileBits(0)) && OnOrNextTo(RelativeSquare(P, A8), defender)))
    return 0;
  if (ending != 7) return v;
  // Pawn side turned to White by a half turn of the board.
  constexpr int Turn = P == White ? 0 : 63;
  const Square pawn = LowestSquare(pawns) ^ Turn;
  const uint8_t* table = ToMove == P ? KpkPawnToMove : KpkDefenderToMove;
  if (!KpkWin(table, KingSquare<P>(pos) ^ Turn, defender ^ Turn, pawn)) return 0;
  return Endgame(pos->Current->PstScore) + ForSide<P>(KpkWinPerRank * RankOf(pawn) + KpkWinBase);
}

}  // namespace

template <Side Us>
void EvaluatePawnEnding(Position* pos, int material, int multiplier, PawnEntry* pawns, bool pawnsValid) {
  constexpr Side Them = Opponent(Us);
  PlyState* ply = pos->Current;
  if (!pawnsValid) EvaluatePawns(pos, pawns);
  ply->WhiteXrayBlockers = 0;
  ply->BlackXrayBlockers = 0;

  const int own = UnstoppableRank<Us, Us>(pos, pawns);
  const int their = UnstoppableRank<Them, Us>(pos, pawns);

  int v = (material + Endgame(pawns->PawnScore) + Endgame(ply->PstScore)) * multiplier / 128;

  // A runner that queens first and cannot be answered by an enemy pawn as far advanced. The side
  // not to move needs a clear rank more.
  if (own > their && !(Pieces<Them>(pos, Pawn) & Masks.RanksFrom[Them][own]))
    v += ForSide<Us>(UnstoppablePerRank * own + UnstoppableBase);
  if (their > own + 1 && !(Pieces<Us>(pos, Pawn) & Masks.RanksFrom[Us][their - 1]))
    v -= ForSide<Us>(UnstoppablePerRank * their + UnstoppableBase);

  // Only kings and pawns: their attacks are the whole record.
  const Bitboard whitePawns = pos->PieceBoards[WhitePawn], blackPawns = pos->PieceBoards[BlackPawn];
  const Square whiteKing = pos->WhiteKingSquare, blackKing = pos->BlackKingSquare;
  ply->WhiteAttacks = PawnAttackSet<White>(whitePawns) | KingAttacks[whiteKing];
  ply->BlackAttacks = PawnAttackSet<Black>(blackPawns) | KingAttacks[blackKing];
  ply->WhiteCheckers = whitePawns & PawnAttacksBlack[blackKing];
  ply->BlackCheckers = blackPawns & PawnAttacksWhite[whiteKing];
  if (KingAttacks[whiteKing] & Bit(blackKing)) {
    ply->WhiteCheckers |= Bit(whiteKing);
    ply->BlackCheckers |= Bit(blackKing);
  }

  if ((v > 0 && !whitePawns) || (v < 0 && !blackPawns)) v = 0;
  const int ending = EndingClassOf(ply->MaterialFlags);
  if (v > 0) v = AdvantageRules<White, Us>(pos, v, ending);
  else if (v < 0) v = AdvantageRules<Black, Us>(pos, v, ending);

  ply->StaticEval = ForSide<Us>(v);
}

template void EvaluatePawnEnding<White>(Position*, int, int, PawnEntry*, bool);
template void EvaluatePawnEnding<Black>(Position*, int, int, PawnEntry*, bool);
