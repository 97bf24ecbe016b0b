/*
 * Turns piece and pawn counts into a material score from White's view, an ending multiplier and
 * flag bits, and precomputes them for the piece sets a table can index. A score is a sum of count
 * differences times four-stage weights, blended by phase, then cut to tenths by how well the
 * stronger side can win. ComputeMaterialEntry applies these rules directly, while
 * InitMaterialTable reaches the same fields through a short record per piece set, so a rule change
 * has to fit both. InitMaterialTable has to run before the table is read. MaterialFallback is a
 * separate plain sum taken straight from the bitboards.
 */
#include "eval/material.h"

MaterialEntry (&MaterialTable)[MaterialTableSize] = StaticTable<MaterialEntry[MaterialTableSize]>();

namespace {

constexpr StageValue BishopPairWeight = {35, 40, 50, 55};
constexpr StageValue PawnWeight = {80, 90, 110, 125};
constexpr StageValue KnightWeight = {265, 280, 320, 355};
constexpr StageValue BishopWeight = {280, 295, 325, 360};
constexpr StageValue RookWeight = {405, 450, 550, 610};
constexpr StageValue QueenWeight = {800, 875, 1025, 1150};
// The two penalties are stored as positive numbers; MaterialBalance subtracts them by taking
// Black's count minus White's.
constexpr StageValue TwoRooksPenalty = {16, 20, 28, 32};
constexpr StageValue MajorsPenalty = {8, 10, 14, 16};
constexpr StageValue MoreMinorsBonus = {20, 15, 10, 5};
// Knight and rook adjustments are per pawn away from five: knights gain with more own pawns, rooks
// with fewer.
constexpr StageValue KnightPawnGain = {0, 2, 4, 5};
constexpr StageValue RookPawnlessGain = {5, 4, 2, 0};

// The count is normally a White minus Black difference, so a negative one credits Black.
inline void AddTerm(StageValue* sum, const StageValue& weight, int count) {
  sum->At32 += count * weight.At32;
  sum->At24 += count * weight.At24;
  sum->At8 += count * weight.At8;
  sum->At0 += count * weight.At0;
}

// Knight 1, bishop 1, rook 2, queen 4.
inline int Units(const MaterialCounts* c, Side s) {
  return c->Knights[s] + c->Bishops[s] + 2 * c->Rooks[s] + 4 * c->Queens[s];
}

// Minor 3, rook 5, queen 9.
inline int Points(const MaterialCounts* c, Side s) {
  return 3 * (c->Knights[s] + c->Bishops[s]) + 5 * c->Rooks[s] + 9 * c->Queens[s];
}

// One number per set of pieces (pawns aside): knights + 3 bishops + 9 rooks + 27 queens.
inline int PieceSignature(const MaterialCounts* c, Side s) {
  // Base-3 digits, so the number is unique only while knights, bishops and rooks are at most two
  // each; three knights would read as one bishop. The constants below are sums of the same
  // weights, for example rook and bishop 9 + 3 = 12.
  return c->Knights[s] + 3 * c->Bishops[s] + 9 * c->Rooks[s] + 27 * c->Queens[s];
}
constexpr int OnlyKnight = 1;
constexpr int OnlyBishop = 3;
constexpr int OnlyRook = 9;
constexpr int OnlyQueen = 27;
constexpr int RookAndBishop = 12;
constexpr int BishopAndKnight = 4;

// With one bishop each: do they run on different square colours?
inline bool BishopsOpposite(const MaterialCounts* c) {
  // With one bishop each, the light count is 0 or 1 per side, so unequal counts mean one light and
  // one dark bishop.
  return c->LightBishops[White] != c->LightBishops[Black];
}

// How much of the balance the stronger side S keeps, in tenths.
template <Side S>
int DrawScale(const MaterialCounts* c) {
  // S is the side the balance favours and D the defender; 10 keeps the whole balance and 0 makes
  // it a draw. Pawns may be tested only as 0, 1 or 2+ for S and as none or some for D, because the
  // table build samples just those cases. Example: rook against knight without pawns has sU 2 and
  // dU 1 and returns 2, so a balance of 200 becomes 40.
  constexpr Side D = Opponent(S);
  const int sP = c->Pawns[S], dP = c->Pawns[D];
  const int sN = c->Knights[S], dN = c->Knights[D];
  const int sB = c->Bishops[S];
  const int sR = c->Rooks[S], dR = c->Rooks[D];
  const int sQ = c->Queens[S], dQ = c->Queens[D];
  const int sU = Units(c, S), dU = Units(c, D);
  const int sMinors = sN + sB, dMinors = dN + c->Bishops[D];

  if (sP >= 2) return 10;

  // With a single pawn the result depends on the defender's units; a defender without pieces falls
  // through to the full 10.
  if (sP == 1) {
    if (dU == 1) {
      if (sU == 1) return 3;
      if (sU == 2) {
        if (sR) return 7;
        if (sN == 2) return dP ? 5 : 3;
      }
      // Also reached with two units that are a bishop pair or bishop and knight, which keep the
      // full balance.
      return 10;
    }
    if (dU == 2) {
      if (dR == 1) return (sU == 2 && sR == 1) ? 8 : 10;
      return sU == 2 ? 4 : 10;
    }
    if (dU >= 3) {
      if (sU != dU) return 10;
      if (dU == 4 && dQ) return 7;
      return dMinors ? 3 : 5;
    }
    return 10;
  }

  // From here S has no pawns, so it must win with pieces alone, and small surpluses are scaled
  // down hard.
  switch (sU) {
    case 0:
      return 10;
    case 1:
      // A lone knight or bishop cannot force mate, so the whole advantage is dropped.
      return 0;
    case 2:
      if (dU == 0) {
        // Rook, bishop pair, or bishop and knight beat a bare king; two knights cannot force mate.
        if (sN != 2) return 10;
        if (!dP) return 0;
        // Two knights can still win against pawns, for White only.
        return S == White ? 3 : 0;
      }
      if (dU == 1) {
        if (sR && dN) return 2;
        if (sB == 2 && dN) return 8;
        return 1;
      }
      return dU == 2 ? 1 : 10;
    case 3:
      if (sMinors == 3) {
        if (dU == 2) {
          if (dR) return sB == 2 ? 7 : 2;
          return (sB == 2 && dN == 2) ? 4 : 2;
        }
        return dU == 3 ? 2 : 10;
      }
      // Rook and minor.
      if (dU == 2) {
        if (dR) return 1;
        if (sB && dN == 2) return 6;
        // The remaining defenders are two minors. With dN equal to 2, S must hold rook and knight,
        // since a bishop returned 6 above; dN equal to 1 leaves bishop and knight, where the
        // bishop colours decide. If S has a knight instead of a bishop, both colour tests fail and
        // the result is 2.
        if (dN == 0 || dN == 2) return 2;
        const bool opposite = (c->LightBishops[S] && c->DarkBishops[D]) ||
                              (c->DarkBishops[S] && c->LightBishops[D]);
        return opposite ? 7 : 2;
      }
      return dU == 3 ? 2 : 10;
    case 4: {
      // Stays 10 unless S has a queen, so the rook and minor branches below can return it as their
      // default for defenders they do not list.
      int queenFactor = 10;
      if (sQ) {
        if (dU == 2) queenFactor = dN == 2 ? 2 : dN == 1 ? 8 : 7;
        else if (dU == 3 || dU == 4) queenFactor = 1;
      }
      if (sR == 2) {
        if (dU == 2) return dR ? 10 : 7;
        if (dU == 3) return 2;
        if (dU == 4) return 1;
        return queenFactor;
      }
      if (sQ) return queenFactor;
      if (sMinors == 4) {
        if (dU == 3) return dR ? 4 : 2;
        if (dU == 4) return dQ ? 8 : 1;
        return queenFactor;
      }
      // Rook and two minors.
      if (dU == 3) return dR ? 3 : 2;
      if (dU == 4) return 2;
      return queenFactor;
    }
    case 5: {
      int factor = 10;
      // Five units with a queen means queen and one minor. The factor is settled here and returned
      // just below; without a queen it stays 10 as the default for the other branches.
      if (sQ) {
        if (dU == 5) factor = 1;
        else if (dU == 4 && dR == 2) factor = sB ? 7 : 3;
        else if (dU == 4) factor = 2;
      }
      if (sQ) return factor;
      if (sR == 2) {
        if (dU == 5) return 1;
        if (dU != 4) return factor;
        if (dR == 2) return 3;
        if (dR == 1) return 2;
        if (dQ) return sN ? 7 : 8;
        return 1;
      }
      // Rook and three minors.
      if (dU == 5) return 2;
      if (dU != 4) return factor;
      if (dR == 2) return 7;
      if (dR == 1) return 3;
      if (dQ) return 9;
      return 1;
    }
    case 6:
      if (sQ && sR) {
        if (dU == 4) {
          if (dQ) return 10;
          if (dR == 2) return 3;
          if (dR == 1) return 6;
          return 2;
        }
        if (dU == 5) return (dR || dQ) ? 1 : 10;
      } else if (sQ) {
        if (dU == 4) return (dQ || dR) ? 10 : 5;
        if (dU == 5) {
          if (dR == 2) return 2;
          if (dR == 1) return 1;
          if (dQ) return 2;
          return 10;
        }
      } else if (sR == 1) {
        if (dU == 5) {
          if (dR == 2) return 3;
          if (dR == 1) return 2;
          if (dQ) return 9;
          return 10;
        }
        if (dU == 6) {
          if (!dQ) return 1;
          return dR ? 4 : 2;
        }
      } else if (dU == 5) {
        // Two rooks and two minors.
        if (dR == 1) return 1;
        if (dR == 2) return 2;
        if (dQ) return 7;
        return 10;
      }
      // Shared exit for the branches that did not return: equal units are nearly a draw, while a
      // defender with fewer units than the cases above leaves the balance whole.
      return dU == 6 ? 1 : 10;
    default: {
      // From seven units on, the point surplus decides. Queen, rook and minor (17) against two
      // rooks and two minors (16) gives 1, so a tenth is kept; even a large surplus is capped at 9
      // because S has no pawns.
      const int x = Points(c, S) - Points(c, D);
      if (x < 2) return 1;
      if (x == 2) return 2;
      if (x == 3) return 4;
      if (x == 4) return 7;
      return 9;
    }
  }
}

// A side's only piece is one knight or one bishop.
template <Side S>
bool LoneMinor(const MaterialCounts* c) {
  // Pawns are ignored here; callers that care about them test them separately.
  return c->Knights[S] + c->Bishops[S] == 1 && c->Rooks[S] + c->Queens[S] == 0;
}

template <Side S>
bool HasPieces(const MaterialCounts* c, bool fewPawns) {
  // A lone minor counts as no pieces when neither side has more than four pawns.
  if (PieceSignature(c, S) == 0) return false;
  return !(LoneMinor<S>(c) && fewPawns);
}

// Bishop and knight against a bare king, no pawns.
template <Side S>
bool BishopKnightAgainstBare(const MaterialCounts* c) {
  return PieceSignature(c, S) == BishopAndKnight && PieceSignature(c, Opponent(S)) == 0;
}

int EndingClass(const MaterialCounts* c) {
  // Classes run from 0 (none) to 7, so they need three bits in the flags. Classes 1 to 6 ignore
  // pawns; class 7 is bare kings with exactly one pawn in total, of either colour.
  const int w = PieceSignature(c, White), b = PieceSignature(c, Black);
  if (w == OnlyQueen && b == OnlyQueen) return 1;
  if (w == OnlyRook && b == OnlyRook) return 2;
  if (w == OnlyBishop && b == OnlyBishop) return BishopsOpposite(c) ? 4 : 3;
  if (w == OnlyKnight && b == OnlyKnight) return 5;
  if ((w == OnlyKnight && b == OnlyBishop) || (w == OnlyBishop && b == OnlyKnight)) return 6;
  if (w == 0 && b == 0 && c->Pawns[White] + c->Pawns[Black] == 1) return 7;
  return 0;
}

}  // namespace

StageValue MaterialBalance(const MaterialCounts* c) {
  const int wP = c->Pawns[White], bP = c->Pawns[Black];
  const int wN = c->Knights[White], bN = c->Knights[Black];
  const int wB = c->Bishops[White], bB = c->Bishops[Black];
  const int wR = c->Rooks[White], bR = c->Rooks[Black];
  const int wQ = c->Queens[White], bQ = c->Queens[Black];
  const int minorDiff = (wN + wB) - (bN + bB);

  StageValue sum = {0, 0, 0, 0};
  // Integer division makes this one for two bishops, whatever their square colours.
  AddTerm(&sum, BishopPairWeight, wB / 2 - bB / 2);
  AddTerm(&sum, PawnWeight, wP - bP);
  AddTerm(&sum, KnightWeight, wN - bN);
  AddTerm(&sum, BishopWeight, wB - bB);
  AddTerm(&sum, RookWeight, wR - bR);
  AddTerm(&sum, QueenWeight, wQ - bQ);
  // Redundant majors are worth less than their sum.
  AddTerm(&sum, TwoRooksPenalty, (bR == 2) - (wR == 2));
  AddTerm(&sum, MajorsPenalty, (bR + bQ >= 2) - (wR + wQ >= 2));
  AddTerm(&sum, MoreMinorsBonus, (minorDiff > 0) - (minorDiff < 0));
  // Each side's own pawns count: two knights with eight pawns give +6 times the gain, with no
  // pawns -10 times. This is linear in each pawn count, which the table build depends on.
  AddTerm(&sum, KnightPawnGain, (wP - 5) * wN - (bP - 5) * bN);
  // The order is reversed so that few pawns help: one White rook beside two White pawns gives -(2
  // - 5) = +3.
  AddTerm(&sum, RookPawnlessGain, (bP - 5) * bR - (wP - 5) * wR);
  return sum;
}

int MaterialPhase(const MaterialCounts* c) {
  // A full set gives 12 for queens, 12 for rooks and 8 for minors, 32 in all. Pawns do not count,
  // so the phase is fixed by the piece set.
  return 6 * (c->Queens[White] + c->Queens[Black]) + 3 * (c->Rooks[White] + c->Rooks[Black]) +
         c->Bishops[White] + c->Bishops[Black] + c->Knights[White] + c->Knights[Black];
}

// The phase blend as a numerator over 16: linear in the stage values, so it can be split
// into a piece part and per-pawn parts without changing the truncated result.
static int StageNumerator(const StageValue& v, int phase) {
  // The outer ranges are 8 wide and the middle one 16, so the outer ones are doubled to share the
  // denominator 16. The pieces meet at the joints: phase 8 gives 16 * At8 and phase 24 gives 16 *
  // At24.
  if (phase < 8) return 2 * (v.At8 * phase + v.At0 * (8 - phase));
  if (phase < 24) return v.At8 * (24 - phase) + v.At24 * (phase - 8);
  return 2 * (v.At24 * (32 - phase) + v.At32 * (phase - 24));
}

int InterpolateStages(const StageValue& v, int phase) { return StageNumerator(v, phase) / 16; }

int ScaleWhiteStronger(const MaterialCounts* counts) { return DrawScale<White>(counts); }
int ScaleBlackStronger(const MaterialCounts* counts) { return DrawScale<Black>(counts); }

uint8_t EndgameMultiplier(const MaterialCounts* c) {
  const int w = PieceSignature(c, White), b = PieceSignature(c, Black);
  // Only the larger pawn count matters, and each rule must stay linear in it, since the table
  // stores a base and a slope. Opposite bishops with three pawns give 48 + 12 = 60.
  const int p = c->Pawns[White] > c->Pawns[Black] ? c->Pawns[White] : c->Pawns[Black];
  if (w != b) return 128;
  switch (w) {
    case OnlyKnight: return uint8_t(128 + p);
    case OnlyQueen: return uint8_t(112 + p);
    case OnlyRook: return uint8_t(96 + 2 * p);
    case OnlyBishop: return uint8_t(BishopsOpposite(c) ? 48 + 4 * p : 120 + 2 * p);
    case 0: return uint8_t(192 - 8 * p);
    case RookAndBishop: return BishopsOpposite(c) ? uint8_t(112 + p) : uint8_t(128);
    default: return 128;
  }
}

uint8_t ComputeMaterialFlags(const MaterialCounts* c) {
  const bool fewPawns = c->Pawns[White] <= 4 && c->Pawns[Black] <= 4;
  const bool noPawns = c->Pawns[White] + c->Pawns[Black] == 0;
  uint8_t flags = 0;
  if (HasPieces<Black>(c, fewPawns)) flags |= BlackHasPieces;
  if (HasPieces<White>(c, fewPawns)) flags |= WhiteHasPieces;
  // The class is stored as a number, not as separate bits, so it has to be shifted into its own
  // field.
  flags |= uint8_t(EndingClass(c) << EndingClassShift);
  if (LoneMinor<White>(c)) flags |= WhiteLoneMinor;
  if (LoneMinor<Black>(c)) flags |= BlackLoneMinor;
  if (noPawns && (BishopKnightAgainstBare<White>(c) || BishopKnightAgainstBare<Black>(c)))
    flags |= BishopKnightMate;
  return flags;
}

MaterialEntry ComputeMaterialEntry(const MaterialCounts* c) {
  const int balance = InterpolateStages(MaterialBalance(c), MaterialPhase(c));
  // The sign picks whose winning chances are judged. A zero balance takes the Black path, which is
  // harmless as any scale leaves it zero.
  const int scale = balance > 0 ? ScaleWhiteStronger(c) : ScaleBlackStronger(c);
  MaterialEntry entry;
  entry.Value = int16_t(balance * scale / 10);
  entry.Multiplier = EndgameMultiplier(c);
  entry.Flags = ComputeMaterialFlags(c);
  return entry;
}

namespace {

// Everything about one set of pieces (pawns aside) that the table build needs. The pawn
// counts enter only linearly (balance, multiplier) or through a few thresholds (0, 1, 2+ for
// the stronger side, 0 or not for the defender, the pawn classes of the flags), so each
// entry is a few operations on this record instead of the full rule walk.
struct PieceSetInfo {
  int Numerator;           // balance numerator (over 16) with no pawns
  int PerWhitePawn;        // added per White pawn
  int PerBlackPawn;        // added per Black pawn
  int8_t Scale[2][2][2];   // [stronger side][its pawns 0/1][defender has pawns]
  int16_t MultiplierBase;  // Multiplier = base + slope * (larger pawn count)
  int16_t MultiplierSlope;
  uint8_t Flags[4];        // by PawnClass
};

// Product of the digit radices in InitMaterialTable: 4 * 9 * 16 * 9.
constexpr int PieceSets = 5184;  // radix of the pawn digits' weight
PieceSetInfo PieceSetTable[PieceSets];  // scratch of the start-up build

// Pawn situations the flags tell apart.
int PawnClass(int wP, int bP) {
  // These limits mirror the tests in ComputeMaterialFlags and EndingClass; a new pawn threshold
  // there needs a new class here.
  if (wP + bP == 0) return 0;
  if (wP + bP == 1) return 1;
  return (wP <= 4 && bP <= 4) ? 2 : 3;
}
// White pawns alone can stand for either side, because the flags depend on the pawn total or on
// both counts staying within four.
constexpr int PawnClassWhite[4] = {0, 1, 2, 5};  // a White pawn count of each class (Black 0)

// The counts arrive by value, so the pawn edits below do not disturb the caller's odometer.
void DescribePieceSet(MaterialCounts c, PieceSetInfo* info) {
  const int phase = MaterialPhase(&c);
  c.Pawns[White] = c.Pawns[Black] = 0;
  // Numerators are compared before the division by 16, which makes the per-pawn differences exact;
  // they include the knight and rook adjustments of this piece set.
  const int none = StageNumerator(MaterialBalance(&c), phase);
  c.Pawns[White] = 1;
  const int oneWhite = StageNumerator(MaterialBalance(&c), phase);
  c.Pawns[White] = 0, c.Pawns[Black] = 1;
  const int oneBlack = StageNumerator(MaterialBalance(&c), phase);
  info->Numerator = none;
  info->PerWhitePawn = oneWhite - none;
  info->PerBlackPawn = oneBlack - none;

  for (int sP = 0; sP < 2; ++sP)
    for (int dP = 0; dP < 2; ++dP) {
      c.Pawns[White] = sP, c.Pawns[Black] = dP;
      info->Scale[White][sP][dP] = int8_t(ScaleWhiteStronger(&c));
      // The roles swap for Black: sP is the stronger side's pawn count in both halves.
      c.Pawns[White] = dP, c.Pawns[Black] = sP;
      info->Scale[Black][sP][dP] = int8_t(ScaleBlackStronger(&c));
    }

  c.Pawns[White] = c.Pawns[Black] = 0;
  const int base = EndgameMultiplier(&c);
  c.Pawns[White] = 1;
  info->MultiplierBase = int16_t(base);
  // One pawn makes the larger count 1, so the difference is the slope; it can be negative, as -8
  // for bare kings.
  info->MultiplierSlope = int16_t(EndgameMultiplier(&c) - base);

  for (int cls = 0; cls < 4; ++cls) {
    c.Pawns[White] = PawnClassWhite[cls], c.Pawns[Black] = 0;
    info->Flags[cls] = ComputeMaterialFlags(&c);
  }
}

}  // namespace

void InitMaterialTable() {
  // The piece digits from the least significant up, stepped like an odometer.
  MaterialCounts c = {};
  // The digit order defines the table index: White's queen weighs 1, Black's 2, White's rooks 4,
  // up to Black's knights with 1728.
  int* const digit[10] = {&c.Queens[White],       &c.Queens[Black],      &c.Rooks[White],
                          &c.Rooks[Black],        &c.LightBishops[White], &c.DarkBishops[White],
                          &c.LightBishops[Black], &c.DarkBishops[Black], &c.Knights[White],
                          &c.Knights[Black]};
  constexpr int radix[10] = {2, 2, 3, 3, 2, 2, 2, 2, 3, 3};
  for (int k = 0; k < PieceSets; ++k) {
    // Only the light and dark counts are stepped, so the totals must be refreshed before the set
    // is described.
    c.Bishops[White] = c.LightBishops[White] + c.DarkBishops[White];
    c.Bishops[Black] = c.LightBishops[Black] + c.DarkBishops[Black];
    DescribePieceSet(c, &PieceSetTable[k]);
    for (int d = 0; d < 10; ++d) {
      // Stops at the first digit that does not overflow; otherwise that digit returns to zero and
      // carries into the next.
      if (++*digit[d] < radix[d]) break;
      *digit[d] = 0;
    }
  }

  // Index = (black pawns * 9 + white pawns) * 5184 + piece set: fill in increasing order.
  MaterialEntry* entry = MaterialTable;
  // The loop order must match the index formula, as the entry pointer simply advances. The
  // starting position, with 8 pawns each and piece set 5183, lands on 80 * 5184 + 5183 = 419903,
  // the last entry.
  for (int bP = 0; bP < 9; ++bP)
    for (int wP = 0; wP < 9; ++wP) {
      const int cls = PawnClass(wP, bP);
      const int larger = wP > bP ? wP : bP;
      for (int k = 0; k < PieceSets; ++k, ++entry) {
        const PieceSetInfo& info = PieceSetTable[k];
        // Everything is added before the single truncating division; parts of 9 and 9 give 18 / 16
        // = 1, but 0 if divided separately.
        const int balance = (info.Numerator + wP * info.PerWhitePawn + bP * info.PerBlackPawn) / 16;
        int scale;  // two pawns for the stronger side never scale down
        if (balance > 0)
          scale = wP >= 2 ? 10 : info.Scale[White][wP][bP != 0];
        else
          scale = bP >= 2 ? 10 : info.Scale[Black][bP][wP != 0];
        entry->Value = int16_t(balance * scale / 10);
        entry->Multiplier = uint8_t(info.MultiplierBase + info.MultiplierSlope * larger);
        entry->Flags = info.Flags[cls];
      }
    }
}

int MaterialFallback(const Position* pos, uint8_t* flags) {
  const Bitboard* b = pos->PieceBoards;
  const int wP = PopCount(b[WhitePawn]), bP = PopCount(b[BlackPawn]);
  const int wN = PopCount(b[WhiteKnight]), bN = PopCount(b[BlackKnight]);
  const int wB = PopCount(b[WhiteLightBishop] | b[WhiteDarkBishop]);
  const int bB = PopCount(b[BlackLightBishop] | b[BlackDarkBishop]);
  const int wR = PopCount(b[WhiteRook]), bR = PopCount(b[BlackRook]);
  const int wQ = PopCount(b[WhiteQueen]), bQ = PopCount(b[BlackQueen]);

  // A minor is worth 325, a queen 975, a rook 500 and a pawn 100, with no phase blend and no draw
  // scaling.
  int value = 325 * (3 * wQ + wB + wN - 3 * bQ - bB - bN) + 100 * (5 * wR + wP - 5 * bR - bP);
  // The pair bonus needs bishops on both square colours, so two on the same colour earn nothing.
  if (b[WhiteLightBishop] && b[WhiteDarkBishop]) value += 50;
  if (b[BlackLightBishop] && b[BlackDarkBishop]) value -= 50;

  *flags = 0;
  // Any piece sets the flag here, even a lone minor with few pawns, and no ending class or
  // lone-minor bit is given.
  if (wN + wB + wR + wQ) *flags |= WhiteHasPieces;
  if (bN + bB + bR + bQ) *flags |= BlackHasPieces;
  return value;
}
