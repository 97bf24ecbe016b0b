/*
 * Checks the material code, the table built from it and the plain-sum fallback. Piece strings are
 * summed into codes by CodeOf, and the known entries are then looked up through those codes. Two
 * sweeps instead treat each table index as a mixed-radix number with one digit per piece type and
 * colour, comparing the entry with a direct computation and with its colour-swapped partner. The
 * table tests share a fixture that builds the table first. The last two tests cover piece counts
 * that do not fit those digits.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/zobrist.h"
#include "eval/material.h"

namespace {

// Piece letters: P N L D R Q for White (L/D = light/dark-square bishop), lower case for Black.
int CodeOfLetter(char c) {
  // Both lists must keep the same order, and c must be one of these twelve letters, because the
  // find result indexes codes directly.
  const std::string letters = "PNLDRQpnldrq";
  const int codes[12] = {WhitePawn, WhiteKnight, WhiteLightBishop, WhiteDarkBishop, WhiteRook, WhiteQueen,
                         BlackPawn, BlackKnight, BlackLightBishop, BlackDarkBishop, BlackRook, BlackQueen};
  return codes[letters.find(c)];
}

uint32_t CodeOf(const std::string& pieces) {
  // Each piece adds its own delta, so letter order does not matter and an empty string gives 0,
  // the code for bare kings.
  uint32_t code = 0;
  for (char c : pieces) code += MaterialDelta[CodeOfLetter(c)];
  return code;
}

class MaterialTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMaterialTable(); }
};

struct MaterialCase {
  const char* name;
  const char* pieces;  // besides the kings
  // Seen from White: "LN" expects 680 and "dn" expects -680.
  int value;
  // In 128ths, so 128 leaves a score unchanged and 64 would halve it.
  int multiplier;
  int flags;
};

TEST_F(MaterialTableTest, KnownEntries) {
  const MaterialCase cases[] = {
      {"initial position", "PPPPPPPPNNLDRRQppppppppnnldrrq", 0, 128, 0x03},
      {"bare kings", "", 0, 192, 0x00},
      {"KNN v K", "NN", 0, 128, 0x02},
      {"K v KNN", "nn", 0, 128, 0x01},
      {"KNN v KP", "NNp", 159, 128, 0x02},
      {"KP v KNN", "Pnn", 0, 128, 0x01},
      {"KP v K", "P", 125, 184, 0x1c},
      {"KBN v K", "LN", 680, 128, 0x82},
      {"K v KBN", "dn", -680, 128, 0x81},
      {"KB v K", "D", 0, 128, 0x20},
      {"KRP v KR", "RPr", 89, 98, 0x0b},
      {"KBP v KB other colour", "LPd", 36, 52, 0x70},
      {"Q v R", "Qr", 322, 128, 0x03},
      {"KRB v KRB other colours", "RLrd", 0, 112, 0x03},
      {"lone knight with five pawns", "NPPPPPp", 848, 128, 0x22},
  };
  for (const MaterialCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t code = CodeOf(c.pieces);
    // The assertion ends the test before an overflowed code can reach the lookup.
    ASSERT_EQ(code & MaterialOverflow, 0u);
    const MaterialEntry* e = MaterialLookup(code);
    EXPECT_EQ(e->Value, c.value);
    EXPECT_EQ(e->Multiplier, c.multiplier);
    EXPECT_EQ(e->Flags, c.flags);
  }
  // The full set puts every digit at its maximum, which is the last index.
  EXPECT_EQ(MaterialIndexOf(CodeOf("PPPPPPPPNNLDRRQppppppppnnldrrq")), MaterialTableSize - 1);
  EXPECT_EQ(PhaseOf(CodeOf("PPPPPPPPNNLDRRQppppppppnnldrrq")), 32);
}

// The start-up build takes shortcuts over the pawn digits; it must agree with the rules
// applied to each index on its own.
TEST_F(MaterialTableTest, EveryEntryFollowsTheRules) {
  int mismatches = 0;
  for (int index = 0; index < MaterialTableSize; ++index) {
    MaterialCounts c;
    int rest = index;
    // Lowest digit first, in step with radix; the pointers let the decoding loop write straight
    // into c.
    int* const digit[12] = {&c.Queens[White],       &c.Queens[Black],      &c.Rooks[White],
                            &c.Rooks[Black],        &c.LightBishops[White], &c.DarkBishops[White],
                            &c.LightBishops[Black], &c.DarkBishops[Black], &c.Knights[White],
                            &c.Knights[Black],      &c.Pawns[White],        &c.Pawns[Black]};
    constexpr int radix[12] = {2, 2, 3, 3, 2, 2, 2, 2, 3, 3, 9, 9};
    // The remainder must be taken before the division. Index 4 gives 0, 0, then 1 % 3 = 1: a
    // single White rook.
    for (int d = 0; d < 12; ++d) *digit[d] = rest % radix[d], rest /= radix[d];
    // The bishop totals are not digits of the index, so they must be derived before the rules run.
    c.Bishops[White] = c.LightBishops[White] + c.DarkBishops[White];
    c.Bishops[Black] = c.LightBishops[Black] + c.DarkBishops[Black];

    const MaterialEntry expected = ComputeMaterialEntry(&c);
    const MaterialEntry& got = MaterialTable[index];
    if (got.Value != expected.Value || got.Multiplier != expected.Multiplier || got.Flags != expected.Flags) {
      if (++mismatches <= 5)
        ADD_FAILURE() << "index " << index << ": " << got.Value << "/" << int(got.Multiplier) << "/"
                      << int(got.Flags) << " instead of " << expected.Value << "/"
                      << int(expected.Multiplier) << "/" << int(expected.Flags);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Colour-swapped material gives the negated balance and the mirrored flags everywhere,
// except that two knights keep winning chances against pawns for White only.
TEST_F(MaterialTableTest, ColourSymmetry) {
  constexpr int radix[12] = {2, 2, 3, 3, 2, 2, 2, 2, 3, 3, 9, 9};
  // Partners have equal radixes, so a swapped digit still fits. Bishops swap colour but keep their
  // square colour.
  constexpr int partner[12] = {1, 0, 3, 2, 6, 7, 4, 5, 9, 8, 11, 10};
  int weight[12];
  weight[0] = 1;
  // Place values: 1, 2, 4, 12 and so on. One White rook, index 4, therefore mirrors to one Black
  // rook, index 12.
  for (int d = 1; d < 12; ++d) weight[d] = weight[d - 1] * radix[d - 1];

  // The ending class and mate bits belong to neither side and stay; the per-side bits sit next to
  // each other, so a shift by one swaps them.
  auto mirrorFlags = [](uint8_t f) {
    return uint8_t((f & (EndingClassMask | BishopKnightMate)) | ((f & BlackHasPieces) << 1) |
                   ((f & WhiteHasPieces) >> 1) | ((f & WhiteLoneMinor) << 1) | ((f & BlackLoneMinor) >> 1));
  };

  int mismatches = 0;
  for (int index = 0; index < MaterialTableSize; ++index) {
    int digit[12];
    int rest = index;
    for (int d = 0; d < 12; ++d) digit[d] = rest % radix[d], rest /= radix[d];
    int mirror = 0;
    for (int d = 0; d < 12; ++d) mirror += digit[partner[d]] * weight[d];

    const MaterialEntry& a = MaterialTable[index];
    const MaterialEntry& b = MaterialTable[mirror];
    // Exactly two knights (digits 8/9) against pawns only (digits 10/11): checked from the White side.
    bool knightsVsPawns = true;
    for (int d = 0; d < 8; ++d) knightsVsPawns = knightsVsPawns && digit[d] == 0;
    // Skipped because the pair is already compared at the index where White owns the knights; from
    // here the plain negation would fail.
    if (knightsVsPawns && digit[9] == 2 && digit[8] == 0 && digit[11] == 0 && digit[10] > 0) continue;
    const bool whiteKnightsVsPawns =
        knightsVsPawns && digit[8] == 2 && digit[9] == 0 && digit[10] == 0 && digit[11] > 0;
    // "NNp" is worth 159, but its mirror "Pnn" must be 0, not -159. A balance of zero or less is
    // negated as usual.
    const int expected = whiteKnightsVsPawns && a.Value > 0 ? 0 : -a.Value;
    if (b.Value != expected || b.Multiplier != a.Multiplier || b.Flags != mirrorFlags(a.Flags)) {
      if (++mismatches <= 5) ADD_FAILURE() << "index " << index << " vs mirror " << mirror;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(MaterialFallbackTest, PlainSumFromBoards) {
  static Position pos;
  // The expected sums count a queen as three times 325 and a rook as five pawns. In the first
  // case, minors and queens net 8 - 1 = 7 units of 325, the rook and pawns net -600, and the pair
  // adds 50.
  struct FallbackCase {
    const char* name;
    Bitboard boards[16];
    int value;
    uint8_t flags;
  };
  // Only PieceBoards are read; the squares just need the right counts and colours.
  const FallbackCase cases[] = {
      {"two queens and the bishop pair",
       {0, Bit(A2), 0, 0, Bit(C1), Bit(F1), 0, Bit(D1) | Bit(E1),
        0, Bit(A7) | Bit(B7), Bit(B8), 0, 0, 0, Bit(A8), 0},
       325 * 7 - 100 * 6 + 50, WhiteHasPieces | BlackHasPieces},
      {"two light-square bishops are no pair",
       {0, Bit(A2), 0, 0, 0, 0, 0, 0, 0, 0, Bit(B8), 0, Bit(A8) | Bit(C8), 0, 0, 0},
       -325 * 3 + 100, BlackHasPieces},
      {"a lone knight still counts as a piece",
       {0, 0, Bit(B1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Bit(D8) | Bit(E8)},
       325 * (1 - 6), WhiteHasPieces | BlackHasPieces},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All sixteen boards are overwritten, so nothing carries over from the previous case.
    for (int i = 0; i < 16; ++i) pos.PieceBoards[i] = c.boards[i];
    // Starting with all bits set exposes any flag bit the fallback fails to clear.
    uint8_t flags = 0xff;
    EXPECT_EQ(MaterialFallback(&pos, &flags), c.value);
    EXPECT_EQ(flags, c.flags);
  }
}

// A second queen leaves the index range; once it is captured the plain sum is exact again.
TEST(MaterialCodeTest, ExactAgainAfterOverflow) {
  const uint32_t promoted = CodeOf("QPq") - MaterialDelta[WhitePawn] + MaterialDelta[WhiteQueen];
  // The queen digit has radix 2, so two White queens and one Black give 1 + 1 + 2 = 4, the index
  // of a lone White rook.
  EXPECT_EQ(MaterialIndexOf(promoted), MaterialIndexOf(CodeOf("R")));  // aliases another entry
  EXPECT_EQ(promoted - MaterialDelta[WhiteQueen], CodeOf("Qq"));
}

}  // namespace
