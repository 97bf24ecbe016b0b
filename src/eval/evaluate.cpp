// The evaluation driver and the attack pre-pass.
#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/setup.h"
#include "board/tables.h"
#include "eval/evalterms.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pawns.h"

// Per-thread slices: four from the start, as many as a search of four threads uses, and each
// further one filled when its thread is first made (UseThreadSlices).
namespace {
constexpr int FirstSlices = MaxSearchThreads < 4 ? MaxSearchThreads : 4;
int SlicesInUse = FirstSlices;
}  // namespace
int16_t (&PositionalGain)[MaxSearchThreads][16][64][64] =
    StaticTable<int16_t[MaxSearchThreads][16][64][64]>(FirstSlices * sizeof(int16_t[16][64][64]));
EvalCacheSlot (&EvalCache)[MaxSearchThreads][EvalCacheSlots] =
    StaticTable<EvalCacheSlot[MaxSearchThreads][EvalCacheSlots]>(FirstSlices * sizeof(EvalCacheSlot[EvalCacheSlots]));

void UseThreadSlices(int threads) {
  for (; SlicesInUse < threads; ++SlicesInUse) {
    ZeroFill(PositionalGain[SlicesInUse], sizeof(PositionalGain[0]));
    ZeroFill(EvalCache[SlicesInUse], sizeof(EvalCache[0]));
  }
}

void InitEvalTables() { InitKpkTables(); }

void ClearPositionalGain() { std::memset(PositionalGain, 0, SlicesInUse * sizeof(PositionalGain[0])); }

void ClearEvalCache() {
  for (int t = 0; t < SlicesInUse; ++t) {
    for (EvalCacheSlot& slot : EvalCache[t]) {
      slot.Word0.store(0, std::memory_order_relaxed);
      slot.Word1.store(0, std::memory_order_relaxed);
    }
  }
}

namespace {

template <Side Us> inline Bitboard PawnPushes(Bitboard pawns) {
  if constexpr (Us == White) return pawns << 8; else return pawns >> 8;
}

// Attack, checker and x-ray records of side Us: the lone piece between a slider and the enemy
// king is an x-ray blocker; a slider that gives check records none.
template <Side Us>
inline void SideAttacks(Position* pos, PlyState* ply) {
  constexpr Side Them = Opponent(Us);
  const Square ownKing = KingSquare<Us>(pos);
  const Square king = KingSquare<Them>(pos);
  const Bitboard kingBit = Bit(king);
  uint8_t* source = XraySource<Us>(pos);

  Bitboard attacks = KingAttacks[ownKing];
  Bitboard checkers = (attacks & kingBit) ? Bit(ownKing) : 0;
  Bitboard xray = 0;

  for (Bitboard b = Pieces<Us>(pos, Knight); b;) {
    const Square s = PopLowest(&b);
    const Bitboard a = KnightAttacks[s];
    attacks |= a;
    if (a & kingBit) checkers |= Bit(s);
  }

  // The lone blocker between a slider and the king: where the slider's line attacks meet
  // the king's attacks of the same kind.
  auto record = [&](Square s, Bitboard between) {
    if (between) {
      xray |= between;
      source[LowestSquare(between)] = uint8_t(s);
    }
  };

  for (Bitboard b = Bishops<Us>(pos); b;) {
    const Square s = PopLowest(&b);
    const Bitboard a = BishopAttacksOf(pos, s);
    attacks |= a;
    const bool check = (a & kingBit) != 0;
    if (check) checkers |= Bit(s);
    if (!check && (BishopRays[s] & kingBit)) record(s, a & BishopAttacksOf(pos, king));
  }
  for (Bitboard b = Pieces<Us>(pos, Rook); b;) {
    const Square s = PopLowest(&b);
    const Bitboard a = RookAttacksOf(pos, s);
    attacks |= a;
    const bool check = (a & kingBit) != 0;
    if (check) checkers |= Bit(s);
    if (!check && (RookRays[s] & kingBit)) record(s, a & RookAttacksOf(pos, king));
  }
  for (Bitboard b = Pieces<Us>(pos, Queen); b;) {
    const Square s = PopLowest(&b);
    const Bitboard diagonal = BishopAttacksOf(pos, s);
    const Bitboard straight = RookAttacksOf(pos, s);
    attacks |= diagonal | straight;
    const bool check = ((diagonal | straight) & kingBit) != 0;
    if (check) checkers |= Bit(s);
    if (!check) {
      if (BishopRays[s] & kingBit) record(s, diagonal & BishopAttacksOf(pos, king));
      else if (RookRays[s] & kingBit) record(s, straight & RookAttacksOf(pos, king));
    }
  }

  const Bitboard pawns = Pieces<Us>(pos, Pawn);
  attacks |= PawnAttackSet<Us>(pawns);
  checkers |= pawns & PawnAttacks<Them>()[king];

  Attacks<Us>(ply) = attacks;
  Checkers<Us>(ply) = checkers;
  XrayBlockers<Us>(ply) = xray;
}



// Side S to move, not better, with only king and pawns, and neither a king step nor a pawn
// push available (captures by pawns are not looked at): stalemate.
template <Side S> inline bool NoMovesLeft(const Position* pos, PlyState* ply) {
  constexpr Side Them = Opponent(S);
  const Bitboard pawns = Pieces<S>(pos, Pawn);
  const Square king = KingSquare<S>(pos);
  return AllPieces<S>(pos) == (pawns | Bit(king)) &&
         (PawnPushes<S>(pawns) & ~pos->Occupied) == 0 &&
         (KingAttacks[king] & ~Attacks<Them>(ply)) == 0 && Checkers<Them>(ply) == 0;
}

// S holds a lone minor (and pawns) that cannot force the win: rook pawns with the bishop that
// does not control the promotion corner, a knight with a single rook pawn on the seventh, or
// no pawn at all. Written for White; Black mirrors the ranks, which swaps the square colours.
template <Side S> inline bool LoneMinorDraw(const Position* pos) {
  constexpr Side Them = Opponent(S);
  const Bitboard pawns = Pieces<S>(pos, Pawn);
  if (pawns == 0) return true;
  const Bitboard theirPawns = Pieces<Them>(pos, Pawn);
  const Square defender = KingSquare<Them>(pos);
  constexpr Square CornerA = RelativeSquare(S, A8), CornerH = RelativeSquare(S, H8);
  constexpr int WrongBishopA = S == White ? DarkBishop : LightBishop;
  constexpr int WrongBishopH = S == White ? LightBishop : DarkBishop;

  if (Pieces<S>(pos, WrongBishopA)) {
    const bool exception = (pawns & Bit(RelativeSquare(S, A5))) &&
                           theirPawns == (Bit(RelativeSquare(S, A6)) | Bit(RelativeSquare(S, B7)));
    return (pawns & ~FileBits(0)) == 0 && OnOrNextTo(CornerA, defender) && !exception;
  }
  if (Pieces<S>(pos, WrongBishopH)) {
    const bool exception = (pawns & Bit(RelativeSquare(S, H5))) &&
                           theirPawns == (Bit(RelativeSquare(S, H6)) | Bit(RelativeSquare(S, G7)));
    return (pawns & ~FileBits(7)) == 0 && OnOrNextTo(CornerH, defender) && !exception;
  }
  if (Pieces<S>(pos, Knight)) {
    return (pawns == Bit(RelativeSquare(S, A7)) && OnOrNextTo(CornerA, defender)) ||
           (pawns == Bit(RelativeSquare(S, H7)) && OnOrNextTo(CornerH, defender));
  }
  return false;
}

// The change of PositionalEval seen by the side that made the quiet move.
template <Side Mover> inline void UpdatePositionalGain(Position* pos, const PlyState* ply, Move move) {
  if (ply->Captured != 0) return;
  int gain = ply->PositionalEval - ply[-1].PositionalEval;
  if constexpr (Mover == Black) gain = -gain;
  const Square from = MoveFrom(move), to = MoveTo(move);
  int16_t* slot = &PositionalGain[pos->ThreadIndex][pos->Board[to]][from][to];
  if (*slot > gain) --*slot;
  else *slot = int16_t(gain);
}

// The packed sum of the full evaluation; the piece walks and the king terms fill the records.
template <bool Trace> int32_t FullScore(Position* pos, EvalWork* work) {
  int32_t score = pos->Current->PstScore + work->Pawns->PawnScore;
  score += EvaluatePieces<White, Trace>(pos, work);
  score += EvaluatePieces<Black, Trace>(pos, work);
  score += EvaluateKingSafety<Trace>(pos, work);
  score += EvaluatePassedPawns<White, Trace>(pos, work);
  score += EvaluatePassedPawns<Black, Trace>(pos, work);
  return score;
}

template <Side Us> void EvaluateFor(Position* pos, int alpha, int beta, Move move) {
  constexpr Side Them = Opponent(Us);
  PlyState* ply = pos->Current;

  // Material: the table entry, or a plain sum while some count lies outside the table.
  uint32_t code = ply->MaterialCode;
  int phase = PhaseOf(code);
  int material, multiplier;
  uint8_t flags;
  if (MaterialOutsideTable(pos, code)) [[unlikely]] {
    material = MaterialFallback(pos, &flags);
    multiplier = 128;
    phase = std::min(phase, 32);  // extra promoted pieces would push the blend past its ends
  } else {
    code &= ~MaterialOverflow;
    ply->MaterialCode = code;
    const MaterialEntry* entry = MaterialLookup(code);
    material = entry->Value;
    multiplier = entry->Multiplier;
    flags = entry->Flags;
  }
  ply->MaterialFlags = flags;

  int cached;
  if (ProbeEvalCache(ply->Key, &cached, pos->ThreadIndex)) {
    ply->LazyCount = 0;
    AttackPrepass(pos);
    ply->StaticEval = cached;
    ply->PositionalEval = (Us == White ? cached : -cached) - material;
    if (move != 0 && ply[-1].LazyCount == 0) UpdatePositionalGain<Them>(pos, ply, move);
    return;
  }

  PawnEntry pawns;
  bool pawnsValid = ProbePawnHash(pos, &pawns);

  if (PhaseOf(code) == 0) {
    EvaluatePawnEnding<Us>(pos, material, multiplier, &pawns, pawnsValid);
    ply->LazyCount = 1;
    ply->PositionalEval = 0;
    StoreEvalCache(ply->Key, ply->StaticEval, pos->ThreadIndex);
    return;
  }

  // The lazy-exit test below reads the file counts of a lone-minor side.
  if ((flags & (WhiteLoneMinor | BlackLoneMinor)) && !pawnsValid) {
    EvaluatePawns(pos, &pawns);
    pawnsValid = true;
  }

  // Lazy exit: the parent's positional value moved by the piece-square change of the move.
  // Without a move there is nothing to estimate from.
  const bool estimable = move != 0 && !(flags & BishopKnightMate) &&
                         !((flags & WhiteLoneMinor) && pawns.WhiteFiles <= 1) &&
                         !((flags & BlackLoneMinor) && pawns.BlackFiles <= 1);
  if (estimable) {
    const PlyState* parent = ply - 1;
    const Square to = MoveTo(move), from = MoveFrom(move);
    const int piece = pos->Board[to];
    const int32_t delta = PieceSquare[piece][to] - PieceSquare[piece][from] - PieceSquare[ply->Captured][to];
    const int positional = parent->PositionalEval + Blend(delta, phase);
    const int64_t estimate = int64_t(positional) + material;
    const int64_t margin = evalterms::LazyMargin * int64_t(parent->LazyCount);
    bool exit;
    if constexpr (Us == Black) exit = estimate < alpha - margin || estimate > beta + margin;
    else exit = estimate < -int64_t(beta) - margin || estimate > margin - alpha;
    if (exit) {
      ply->LazyCount = uint8_t(parent->LazyCount + 1);
      ply->StaticEval = int32_t(Us == White ? estimate : -estimate);
      ply->PositionalEval = positional;
      AttackPrepass(pos);
      return;
    }
  }

  // Full evaluation.
  if (!pawnsValid) EvaluatePawns(pos, &pawns);
  ply->WhiteXrayBlockers = 0;
  ply->BlackXrayBlockers = 0;
  EvalWork work{};
  work.Pawns = &pawns;
  work.MaterialFlags = flags;
  const int32_t score = FullScore<false>(pos, &work);

  int v = (Blend(score, phase) + material) * multiplier / 128;

  // Damping: an advantage held on few pawn files shrinks.
  if (v > 0) v -= pawns.WhiteDamping * std::min(v, evalterms::DampedAdvantage) / 64;
  else v += pawns.BlackDamping * std::min(-v, evalterms::DampedAdvantage) / 64;

  // King, bishop and knight against king: drive the king to a corner of the bishop's colour.
  if (flags & BishopKnightMate) {
    const Square king = v > 0 ? pos->BlackKingSquare : pos->WhiteKingSquare;
    const bool dark = (pos->PieceBoards[WhiteDarkBishop] | pos->PieceBoards[BlackDarkBishop]) != 0;
    const int corner = dark ? std::min(Distance(king, A1), Distance(king, H8))
                            : std::min(Distance(king, A8), Distance(king, H1));
    const int file = FileOf(king), rank = RankOf(king);
    const int edge = std::min(std::min(file, 7 - file), std::min(rank, 7 - rank));
    const int drive = evalterms::MateDrive * (2 * corner + edge);
    v = v > 0 ? v - drive : v + drive;
  }

  // Fifty-move scaling; from 114 plies on the factor stays at zero instead of turning the sign.
  if (ply->Rule50 > 50) v = v * std::max(114 - int(ply->Rule50), 0) / 64;

  // Draw recognisers.
  if (v <= 0) {
    if constexpr (Us == White) {
      if (!(flags & WhiteHasPieces) && NoMovesLeft<White>(pos, ply)) v = 0;
    }
    if ((flags & BlackLoneMinor) && LoneMinorDraw<Black>(pos)) v = 0;
  } else {
    if constexpr (Us == Black) {
      if (!(flags & BlackHasPieces) && NoMovesLeft<Black>(pos, ply)) v = 0;
    }
    if ((flags & WhiteLoneMinor) && LoneMinorDraw<White>(pos)) v = 0;
  }

  ply->StaticEval = Us == White ? v : -v;
  ply->PositionalEval = v - material;
  ply->LazyCount = 0;
  StoreEvalCache(ply->Key, ply->StaticEval, pos->ThreadIndex);
  if (move != 0 && ply[-1].LazyCount == 0) UpdatePositionalGain<Them>(pos, ply, move);
}

}  // namespace

void AttackPrepass(Position* pos) {
  SideAttacks<White>(pos, pos->Current);
  SideAttacks<Black>(pos, pos->Current);
}

void Evaluate(Position* pos, int alpha, int beta, Move move) {
  if (pos->WhiteToMove) EvaluateFor<White>(pos, alpha, beta, move);
  else EvaluateFor<Black>(pos, alpha, beta, move);
}

void EvaluateSetUpPosition(Position* pos) { Evaluate(pos, -WidestWindow, WidestWindow, 0); }

void EvaluateBreakdown(Position* pos, EvalBreakdown* out) {
  std::memset(static_cast<void*>(out), 0, sizeof(*out));
  PlyState* ply = pos->Current;
  uint8_t flags;
  const uint32_t code = ply->MaterialCode;
  if (MaterialOutsideTable(pos, code))
    MaterialFallback(pos, &flags);
  else
    flags = MaterialLookup(code & ~MaterialOverflow)->Flags;
  PawnEntry pawns;
  if (!ProbePawnHash(pos, &pawns)) EvaluatePawns(pos, &pawns);
  ply->WhiteXrayBlockers = 0;
  ply->BlackXrayBlockers = 0;
  EvalWork work{};
  work.Pawns = &pawns;
  work.MaterialFlags = flags;
  work.Trace = out;
  out->Total = FullScore<true>(pos, &work);
  for (int side = 0; side < 2; ++side) {
    out->KingAttackers[side] = work.KingAttackers[side];
    out->KingAttackWeight[side] = work.KingAttackWeight[side];
    out->ThreatCount[side] = work.ThreatCount[side];
  }
}
