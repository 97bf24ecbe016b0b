// Piece evaluation: one walk over a side's pieces that builds its attack, check and x-ray
// records and scores mobility, threats, x-rays, outposts, files, ranks and trapped pieces.
#include "board/tables.h"
#include "eval/evalterms.h"

using namespace evalterms;

namespace {

// What one side's walk needs to know about the board, computed once per walk.
template <Side Us> struct WalkContext {
  static constexpr Side Them = Opponent(Us);
  Bitboard OwnPawns, OwnRooks, OwnQueens, OwnAll;
  Bitboard TheirPawns, TheirMinors, TheirKnights, TheirBishops, TheirRooks, TheirQueens, TheirAll;
  Bitboard OwnPawnAttacks, TheirPawnAttacks;
  Bitboard QueenArea, RookArea, MinorArea;
  Bitboard UndefendedMen;      // enemy men no enemy pawn defends
  Bitboard OwnKingCover;       // squares next to the own king
  Bitboard TheirKingBit, TheirKingZone;
  Bitboard KingDiagonals, KingLines;  // slider attacks from the enemy king's square
  Square OwnKing, TheirKing;

  // Statement order matters here: the piece sets come first, then the pawn attack sets built from
  // them, then the areas and UndefendedMen that combine both. Both king squares index attack
  // tables, so each side must have a king on the board.
  explicit WalkContext(const Position* pos) {
    OwnPawns = Pieces<Us>(pos, Pawn);
    OwnRooks = Pieces<Us>(pos, Rook);
    OwnQueens = Pieces<Us>(pos, Queen);
    OwnAll = AllPieces<Us>(pos);
    TheirPawns = Pieces<Them>(pos, Pawn);
    TheirKnights = Pieces<Them>(pos, Knight);
    TheirBishops = Bishops<Them>(pos);
    TheirMinors = TheirKnights | TheirBishops;
    TheirRooks = Pieces<Them>(pos, Rook);
    TheirQueens = Pieces<Them>(pos, Queen);
    TheirAll = AllPieces<Them>(pos);
    OwnPawnAttacks = PawnAttackSet<Us>(OwnPawns);
    TheirPawnAttacks = PawnAttackSet<Them>(TheirPawns);
    // The three mobility areas differ on purpose. A queen gets no credit for squares held by her
    // own men. A rook does, unless the man is a pawn, so rooks guarding each other gain. Minors
    // also count enemy pieces other than pawns, even on squares an enemy pawn covers, because
    // taking such a piece can still pay.
    QueenArea = ~OwnAll & ~TheirPawnAttacks;
    RookArea = ~OwnPawns & ~TheirPawnAttacks;
    MinorArea = QueenArea | (TheirAll & ~TheirPawns);
    // Only pawn defence is looked at: a man guarded by a rook or a king still counts as
    // undefended.
    UndefendedMen = TheirAll & ~TheirPawnAttacks;
    OwnKing = KingSquare<Us>(pos);
    TheirKing = KingSquare<Them>(pos);
    OwnKingCover = KingAttacks[OwnKing];
    TheirKingBit = Bit(TheirKing);
    // The zone holds the neighbours of the king's square, not the square itself, so tests that
    // must see the king add TheirKingBit.
    TheirKingZone = KingAttacks[TheirKing];
    KingDiagonals = BishopAttacksOf(pos, TheirKing);
    KingLines = RookAttacksOf(pos, TheirKing);
  }
};

// The x-ray of a slider on s whose attacks of one line kind are lineAttacks: where they meet
// the enemy king's attacks of the same kind lies the lone blocker, or, when the slider gives
// check, the empty squares between them.
template <Side Us, bool Trace>
inline void Xray(Position* pos, EvalWork* work, int32_t* score, Bitboard* xray, Square s,
                 Bitboard between, XrayRow row) {
  // Nothing is recorded when two or more men stand between slider and king, or when the slider is
  // next to the king. With a bishop on c1, king on h6 and one man on e3, the bishop reaches d2 and
  // e3, the king g5, f4 and e3, and they meet on e3 alone.
  if (!between) return;
  *xray |= between;
  // With a lone blocker this is its square. When a rook on e1 checks a king on e5, between is e2,
  // e3 and e4, so the source is filed under e2 and the value is looked up for an empty square.
  const Square lowest = LowestSquare(between);
  XraySource<Us>(pos)[lowest] = uint8_t(s);
  // XrayValue already has a row for each side, so the value is passed without ForSide, unlike the
  // other terms.
  AddTerm<Us, Trace>(score, work, TermXray, XrayValue.Value[Us][row][pos->Board[lowest]]);
}

// The threat terms a bishop or knight on s with attacks a scores alike; otherMinors are the
// enemy minor pieces of the other kind, whose undefended ones it attacks.
template <Side Us, bool Trace>
inline void MinorThreats(const WalkContext<Us>& c, EvalWork* work, int32_t* score, Square s, Bitboard a,
                         Bitboard otherMinors, int* ownThreats, int* theirThreats) {
  // Each test in this helper pays once per minor piece, however many targets it hits: a knight
  // forking two loose pawns scores the same as one attacking a single pawn.
  if (a & c.TheirPawns & c.UndefendedMen)
    AddTerm<Us, Trace>(score, work, TermUndefendedPawn, ForSide<Us>(MinorUndefendedPawn));
  if (a & otherMinors & c.UndefendedMen)
    AddTerm<Us, Trace>(score, work, TermUndefendedMan, ForSide<Us>(MinorUndefendedMan));
  if (a & (c.TheirQueens | c.TheirRooks)) {
    AddTerm<Us, Trace>(score, work, TermAttacksQueenOrRook, ForSide<Us>(MinorAttacksQueenOrRook));
    // The counter rises by one per attacking piece, so a fork of queen and rook is one threat.
    // EvaluatePieces later adds these counts to the totals shared by both sides.
    ++*ownThreats;
  }
  if (Bit(s) & c.TheirPawnAttacks) {
    AddTerm<Us, Trace>(score, work, TermAttackedByPawn, ForSide<Us>(MinorAttackedByPawn));
    ++*theirThreats;
  }
}

}  // namespace

// Walks queens, rooks, bishops and knights in turn, gathering attacks, checkers and x-ray squares
// in locals and storing them once at the end. work->Pawns must already point to the entry for the
// current pawns, since the bishop terms read its colour counts. The own king gets no loop of its
// own.
template <Side Us, bool Trace> int32_t EvaluatePieces(Position* pos, EvalWork* work) {
  constexpr Side Them = Opponent(Us);
  const WalkContext<Us> c(pos);
  const PawnEntry* pawns = work->Pawns;
  int32_t score = 0;

  Bitboard attacks = c.OwnPawnAttacks;
  // The lookup runs backward: the squares a pawn of the other side would attack from the king's
  // square are those from which an own pawn gives check. For a black king on e5 they are d4 and
  // f4.
  Bitboard checkers = c.OwnPawns & PawnAttacks<Them>()[c.TheirKing];
  Bitboard xray = 0;
  // All pawns together count as one attacker and add no weight, whether one or several reach the
  // king zone.
  int attackers = (c.OwnPawnAttacks & c.TheirKingZone) ? 1 : 0;
  int weight = 0;
  int ownThreats = 0, theirThreats = 0;

  // Pawns that cannot advance.
  const int blocked = PopCount(c.OwnPawns & PushBack<Us>(pos->Occupied));
  // Occupied squares are moved back one rank, so a pawn counts as blocked by a man of either
  // colour directly in front of it.
  AddTerm<Us, Trace>(&score, work, TermBlockedPawns, ForSide<Us>(blocked * BlockedPawn));

  for (Bitboard b = c.OwnQueens; b;) {
    const Square s = PopLowest(&b);
    const Bitboard diagonal = BishopAttacksOf(pos, s), straight = RookAttacksOf(pos, s);
    const Bitboard a = diagonal | straight;
    attacks |= a;
    if (a & c.TheirKingBit) checkers |= Bit(s);
    // Two different squares can share a diagonal or a straight line but never both, so at most one
    // x-ray per queen is possible.
    if (BishopRays[s] & c.TheirKingBit)
      Xray<Us, Trace>(pos, work, &score, &xray, s, diagonal & c.KingDiagonals, XrayQueenDiagonal);
    else if (RookRays[s] & c.TheirKingBit)
      Xray<Us, Trace>(pos, work, &score, &xray, s, straight & c.KingLines, XrayQueenStraight);
    if (a & c.TheirKingZone) ++attackers, weight += QueenAttackWeight;

    AddTerm<Us, Trace>(&score, work, TermMobility, ForSide<Us>(PopCount(a & c.QueenArea) * QueenMobility));
    if (a & c.OwnKingCover) AddTerm<Us, Trace>(&score, work, TermOwnKingCover, ForSide<Us>(QueenOwnKingCover));
    if (a & c.UndefendedMen) AddTerm<Us, Trace>(&score, work, TermUndefendedMan, ForSide<Us>(QueenUndefendedMan));
    if (Bit(s) & c.TheirPawnAttacks) {
      AddTerm<Us, Trace>(&score, work, TermAttackedByPawn, ForSide<Us>(QueenAttackedByPawn));
      ++theirThreats;
    }
    // Ranks count from zero on the own side, so 6 is the seventh. The rank is worth something only
    // with an enemy pawn or king to hit there, or the king on the last rank behind it.
    if (RankFrom<Us>(s) == 6 && ((c.TheirPawns | c.TheirKingBit) & (RelativeRankBits<Us>(6) | RelativeRankBits<Us>(7)))) {
      // The queen's straight attacks must reach the rook along the seventh, so a man between them
      // cancels the stronger value. The rook loop makes the matching test, so a connected queen
      // and rook can both earn their doubled value.
      const bool strong = (c.TheirKingBit & RelativeRankBits<Us>(7)) &&
                          (straight & c.OwnRooks & RelativeRankBits<Us>(6));
      AddTerm<Us, Trace>(&score, work, TermQueenSeventh,
                         ForSide<Us>(strong ? QueenSeventhDoubled : QueenSeventh));
    }
  }

  for (Bitboard b = c.OwnRooks; b;) {
    const Square s = PopLowest(&b);
    const Bitboard a = RookAttacksOf(pos, s);
    attacks |= a;
    if (a & c.TheirKingBit) checkers |= Bit(s);
    if (RookRays[s] & c.TheirKingBit) Xray<Us, Trace>(pos, work, &score, &xray, s, a & c.KingLines, XrayRook);
    if (a & c.TheirKingZone) ++attackers, weight += RookAttackWeight;

    AddTerm<Us, Trace>(&score, work, TermMobility, ForSide<Us>(PopCount(a & c.RookArea) * RookMobility));
    if (a & c.OwnKingCover) AddTerm<Us, Trace>(&score, work, TermOwnKingCover, ForSide<Us>(RookOwnKingCover));
    if (a & c.TheirPawns & c.UndefendedMen)
      AddTerm<Us, Trace>(&score, work, TermUndefendedPawn, ForSide<Us>(RookUndefendedPawn));
    if (a & c.TheirMinors & c.UndefendedMen)
      AddTerm<Us, Trace>(&score, work, TermUndefendedMan, ForSide<Us>(RookUndefendedMan));
    if (a & c.TheirQueens) {
      AddTerm<Us, Trace>(&score, work, TermAttacksQueen, ForSide<Us>(RookAttacksQueen));
      ++ownThreats;
    }
    if (Bit(s) & c.TheirPawnAttacks) {
      AddTerm<Us, Trace>(&score, work, TermAttackedByPawn, ForSide<Us>(RookAttackedByPawn));
      ++theirThreats;
    }

    // Open and half-open files.
    const Bitboard front = Masks.FrontFile[Us][s];
    // Only squares ahead of the rook matter: an own pawn behind it does not close the file.
    if (!(front & c.OwnPawns)) {
      int32_t file;
      if (!(front & c.TheirPawns)) {
        // A minor counts as guarding the file only while an enemy pawn defends it; otherwise the
        // file is scored as fully open. Own pawns found in AdjacentBehind decide between the
        // chasable and the firmly guarded value.
        const Bitboard guarded = front & c.TheirMinors & c.TheirPawnAttacks;
        if (!guarded) {
          file = RookOpenFile;
        } else {
          const Square minor = Rearmost<Us>(guarded);
          file = (c.OwnPawns & Masks.AdjacentBehind[Us][minor]) ? RookOpenFileChasableMinor
                                                                : RookOpenFileGuardedMinor;
        }
      } else {
        const Square pawn = Rearmost<Us>(front & c.TheirPawns);
        // Enemy pawns on the neighbouring files beyond this pawn are behind it from their own side
        // and can support it, which selects the backed-pawn value.
        file = (c.TheirPawns & Masks.AdjacentFront[Us][pawn]) ? RookHalfOpenFileBackedPawn : RookHalfOpenFile;
      }
      AddTerm<Us, Trace>(&score, work, TermRookFile, ForSide<Us>(file));
      // This uses the file mask and not the rook's attacks, so the king counts even with enemy men
      // or own pieces in between.
      if (front & c.TheirKingBit) AddTerm<Us, Trace>(&score, work, TermRookKingFile, ForSide<Us>(RookKingFile));
    }

    if ((Bit(s) & Masks.Outposts[Us]) && !(c.TheirPawns & Masks.AdjacentFront[Us][s]) &&
        (Bit(s) & c.OwnPawnAttacks)) {
      AddTerm<Us, Trace>(&score, work, TermRookOutpost, ForSide<Us>(RookOutpost));
      // Only sideways attacks make the outpost active; targets along the file are left to the file
      // terms.
      if (RankAttacksOf(pos, s) & (c.UndefendedMen | c.TheirKingZone))
        AddTerm<Us, Trace>(&score, work, TermRookOutpost, ForSide<Us>(RookOutpostActive));
    }

    const int rank = RankFrom<Us>(s);
    const Bitboard targets = c.TheirPawns | c.TheirKingBit;
    if (rank == 7) {
      if (c.TheirKingBit & RelativeRankBits<Us>(7))
        AddTerm<Us, Trace>(&score, work, TermRookRank, ForSide<Us>(RookEighthRank));
    } else if (rank == 6) {
      if (targets & (RelativeRankBits<Us>(6) | RelativeRankBits<Us>(7))) {
        // A rook's attacks never include its own square, so this needs a second heavy piece on the
        // seventh with a clear path between the two.
        const bool strong = (c.TheirKingBit & RelativeRankBits<Us>(7)) &&
                            (a & (c.OwnRooks | c.OwnQueens) & RelativeRankBits<Us>(6));
        AddTerm<Us, Trace>(&score, work, TermRookRank,
                           ForSide<Us>(strong ? RookSeventhRankDoubled : RookSeventhRank));
      }
    } else if (rank == 5) {
      if (targets & Masks.RanksFrom[Us][5])
        AddTerm<Us, Trace>(&score, work, TermRookRank, ForSide<Us>(RookSixthRank));
    }
  }

  for (Bitboard b = Bishops<Us>(pos); b;) {
    const Square s = PopLowest(&b);
    const Bitboard a = BishopAttacksOf(pos, s);
    attacks |= a;
    if (a & c.TheirKingBit) checkers |= Bit(s);
    if (BishopRays[s] & c.TheirKingBit) Xray<Us, Trace>(pos, work, &score, &xray, s, a & c.KingDiagonals, XrayBishop);
    if (a & c.TheirKingZone) ++attackers, weight += BishopAttackWeight;

    // Bishops and knights are credited only for squares on ranks ahead of them; retreats and
    // sideways moves add no mobility.
    const Bitboard forward = Masks.RanksAhead[Us][RankOf(s)];
    AddTerm<Us, Trace>(&score, work, TermMobility,
                       ForSide<Us>(PopCount(a & c.MinorArea & forward) * BishopMobility));
    if (a & c.OwnKingCover) AddTerm<Us, Trace>(&score, work, TermOwnKingCover, ForSide<Us>(BishopOwnKingCover));
    MinorThreats<Us, Trace>(c, work, &score, s, a, c.TheirKnights, &ownThreats, &theirThreats);

    // Pawns on the bishop's colour: enemy targets behind it help, own and enemy blockers hurt.
    const bool dark = IsDarkSquare(s);
    const Bitboard colour = dark ? DarkSquares : LightSquares;
    const int targets = PopCount(c.TheirPawns & colour & Masks.RanksBehind[Us][RankOf(s)] & ~c.TheirPawnAttacks);
    // Enemy pawns weigh half as much as own ones, and the halving drops the remainder: 5 enemy and
    // 3 own pawns on the colour give 5 / 2 + 3 = 5.
    const int x = dark ? DarkPawns<Them>(pawns) / 2 + DarkPawns<Us>(pawns)
                       : LightPawns<Them>(pawns) / 2 + LightPawns<Us>(pawns);
    // Targets add to the second packed component only, while the blocking pawns are charged to
    // both.
    AddTerm<Us, Trace>(&score, work, TermBishopColour,
                       ForSide<Us>(Pack(0, BishopColourTarget * targets) -
                                   Pack(BishopColourPawn * x, BishopColourPawn * x)));

    if ((Bit(s) & Masks.Outposts[Us]) && !(c.TheirPawns & Masks.AdjacentFront[Us][s]) &&
        (Bit(s) & c.OwnPawnAttacks)) {
      AddTerm<Us, Trace>(&score, work, TermBishopOutpost, ForSide<Us>(BishopOutpost));
      if (a & (c.UndefendedMen | c.TheirKingZone))
        AddTerm<Us, Trace>(&score, work, TermBishopOutpost, ForSide<Us>(BishopOutpostActive));
    }

    if (c.TheirPawns & Masks.TrappedBishopFirst[s]) {
      AddTerm<Us, Trace>(&score, work, TermTrappedBishop, ForSide<Us>(BishopTrapped));
      // The second mask is tried only after the first has matched, and its value comes on top of
      // BishopTrapped.
      if (c.TheirPawns & Masks.TrappedBishopSecond[s])
        AddTerm<Us, Trace>(&score, work, TermTrappedBishop, ForSide<Us>(BishopTrappedSealed));
    }
  }

  for (Bitboard b = Pieces<Us>(pos, Knight); b;) {
    const Square s = PopLowest(&b);
    const Bitboard a = KnightAttacks[s];
    attacks |= a;
    if (a & c.TheirKingBit) checkers |= Bit(s);
    // The king's square is added because a knight can give check without touching the zone: from
    // g6 it hits a king on h8 but none of g8, g7 and h7.
    if (a & (c.TheirKingZone | c.TheirKingBit)) ++attackers, weight += KnightAttackWeight;

    const Bitboard forward = Masks.RanksAhead[Us][RankOf(s)];
    AddTerm<Us, Trace>(&score, work, TermMobility,
                       ForSide<Us>(PopCount(a & c.MinorArea & forward) * KnightMobility));
    // The own king's square is included for the same corner case: a knight on g3 protects a king
    // on h1 without reaching g1, g2 or h2.
    if (a & (c.OwnKingCover | Bit(c.OwnKing)))
      AddTerm<Us, Trace>(&score, work, TermOwnKingCover, ForSide<Us>(KnightOwnKingCover));
    MinorThreats<Us, Trace>(c, work, &score, s, a, c.TheirBishops, &ownThreats, &theirThreats);

    // Each step of the outpost needs the one before: safe, then defended, then active.
    if ((Bit(s) & Masks.Outposts[Us]) && !(c.TheirPawns & Masks.AdjacentFront[Us][s])) {
      int32_t outpost = KnightOutpostSafe;
      if (Bit(s) & c.OwnPawnAttacks) {
        outpost += KnightOutpostDefended;
        if (a & (c.UndefendedMen | c.TheirKingZone)) {
          outpost += KnightOutpostActive;
          // Rank 4 from zero is the fifth rank, and files 3 and 4 are d and e. A white knight on
          // e5 that passes every test therefore collects all five parts, added as one term.
          if (RankFrom<Us>(s) == 4) outpost += KnightOutpostFifth;
          if (FileOf(s) == 3 || FileOf(s) == 4) outpost += KnightOutpostCentre;
        }
      }
      AddTerm<Us, Trace>(&score, work, TermKnightOutpost, ForSide<Us>(outpost));
    }
  }

  PlyState* ply = pos->Current;
  // Move generation reads the attack set and the x-ray squares from this ply record. The x-ray set
  // holds blockers of both colours: own ones can give discovered check, enemy ones are pinned.
  Attacks<Us>(ply) = attacks;
  Checkers<Us>(ply) = checkers;
  XrayBlockers<Us>(ply) = xray;
  // Attack figures are filed under the side whose king is under attack, not the side that was
  // walked.
  work->KingAttackers[Them] = attackers;
  work->KingAttackWeight[Them] = weight;
  // These are added, not assigned, because the walk for the other side contributes to the same two
  // counters; assigning would lose whatever the first walk found.
  work->ThreatCount[Us] += ownThreats;
  work->ThreatCount[Them] += theirThreats;
  return score;
}

// The template body is in this source file, so callers elsewhere can link only to the versions
// instantiated here: both sides, each with and without tracing.
template int32_t EvaluatePieces<White, false>(Position*, EvalWork*);
template int32_t EvaluatePieces<Black, false>(Position*, EvalWork*);
template int32_t EvaluatePieces<White, true>(Position*, EvalWork*);
template int32_t EvaluatePieces<Black, true>(Position*, EvalWork*);
