/*
 * Checks that evaluation treats both colours alike: a position and its flip, with ranks reversed,
 * colours swapped and the other side to move, must give matching results. Fixed FENs go through
 * MirrorFen and Take, which copies the results out so that two loads can be compared. Random
 * boards go through RandomBoard and FlipBoard into two separate positions, without any FEN. Both
 * routes need the engine tables before the first load and build them if they are not there yet.
 * The last test pins down the cases where the colours are meant to differ.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "board/board.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "test_support.h"

namespace {


// Reverses the ranks and keeps the files, since XOR with 56 flips just the three rank bits: bit 12
// goes to 52, and 52 back to 12. A bitboard from the flipped position has to pass through here
// before it can be compared.
Bitboard Mirror(Bitboard b) {
  Bitboard m = 0;
  for (Square s = 0; s < 64; ++s)
    if ((b >> s) & 1) m |= Bit(s ^ 56);
  return m;
}

// What the evaluation makes of a position, to compare with its colour flip.
struct EvalRecord {
  int StaticEval, PositionalEval;
  Bitboard Attacks[2], Checkers[2], Xray[2];
  EvalBreakdown Terms;
};

class SymmetryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
  }
  // The record holds copies, because the next load reuses the same position and would overwrite
  // anything reached through a pointer. No Evaluate call is made here, so the ply fields are those
  // that loading has left behind.
  static EvalRecord Take(const std::string& fen) {
    Position* pos = LoadPosition(fen);
    EvalRecord s;
    const PlyState* ply = pos->Current;
    s.StaticEval = ply->StaticEval;
    s.PositionalEval = ply->PositionalEval;
    s.Attacks[White] = ply->WhiteAttacks, s.Attacks[Black] = ply->BlackAttacks;
    s.Checkers[White] = ply->WhiteCheckers, s.Checkers[Black] = ply->BlackCheckers;
    s.Xray[White] = ply->WhiteXrayBlockers, s.Xray[Black] = ply->BlackXrayBlockers;
    EvaluateBreakdown(pos, &s.Terms);
    return s;
  }
};

// Entries must be spelled exactly as MirrorFen writes them, because the round-trip test compares
// text. A position that falls under a colour-dependent rule, such as two knights against pawns,
// does not belong here.
const char* const SymmetricFens[] = {
    // Perft positions.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    // Middlegames.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PNP1/PB2QPBP/R2R2K1 w - - 0 12",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 b - - 0 11",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP2BPPP/R1BQK2R b KQ - 3 6",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1BQ2/PPP2PPP/R4RK1 w - - 0 12",
    "2kr3r/ppp2ppp/2n1bn2/2b1p1q1/4P3/2NP1N2/PPPBBPPP/R2QK2R w KQ - 0 10",
    "r4rk1/pp1n1ppp/2p1pn2/q2p4/2PP4/P1QBPN2/1P3PPP/R4RK1 b - - 0 13",
    "r1bqr1k1/pp3pbp/2np1np1/2p1p3/2P1P3/2NP1NP1/PP3PBP/R1BQR1K1 w - - 2 10",
    "3r1rk1/p4ppp/1qp1b3/2b1P3/8/2N1B3/PPQ2PPP/3R1RK1 w - - 0 18",
    "r2qk2r/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PP3PPP/R2QKB1R w KQkq - 2 8",
    "1r3rk1/5ppp/p1q1p3/1pb1P3/8/P1N2Q2/1PP3PP/R4R1K b - - 1 20",
    "6k1/pp3p1p/2p1r1p1/3q4/3P4/1Q3N1P/PP3PP1/4R1K1 w - - 0 25",
    // Checks, pins and x-rays.
    "4k3/4r3/8/8/4N3/8/8/4K3 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "r1bqkbnr/pppp1Bpp/2n5/4p3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 0 3",
    // Endings with pieces.
    "4r1k1/5ppp/8/3R4/8/6P1/5P1P/6K1 b - - 0 30",
    "6k1/5pp1/7p/3Q4/8/6PP/5P1K/3q4 w - - 0 40",
    "R7/P5k1/8/8/8/8/6K1/r7 w - - 0 1",
    "K7/P7/8/8/8/8/1r4k1/7R w - - 0 1",
    "8/5k2/3b4/3P4/2K5/8/6B1/8 w - - 0 50",
    "8/3n1k2/8/3P4/2K5/6N1/8/8 b - - 0 50",
    "8/8/8/3k4/8/8/8/2B1KN2 w - - 0 1",
    "k7/8/8/8/8/8/P7/2B1K3 w - - 0 1",
    "4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1",
    "6k1/5p1p/5Pp1/3Q4/8/8/8/6KR w - - 0 1",
    "6k1/5ppp/8/4N1N1/8/8/8/5RK1 w - - 0 1",
    "4k3/8/8/8/8/8/7P/6KR w - - 0 1",
    "4k3/8/8/3p4/2N1B3/8/8/4K3 w - - 0 1",
    // Pawn endings.
    "8/5k2/3p4/8/3P4/8/5K2/8 w - - 0 1",
    "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
    "8/3k4/8/3K4/3P4/8/8/8 b - - 0 1",
    "8/8/1p6/7P/8/8/2K5/k7 w - - 0 1",
    "8/1P6/8/K5P1/8/5p2/7k/8 w - - 0 1",
    "5k2/3K4/p3P3/8/8/8/8/8 w - - 0 1",
    "8/pp3k2/2p5/3p4/3P4/2P5/PP3K2/8 w - - 0 30",
    "8/8/8/3K4/8/8/8/k7 w - - 0 1",
};

TEST_F(SymmetryTest, FlippedPositionEvaluatesTheSameForTheSideToMove) {
  for (const char* fen : SymmetricFens) {
    const std::string flippedFen = MirrorFen(fen);
    const EvalRecord a = Take(fen);
    const EvalRecord b = Take(flippedFen);
    const std::string what = std::string(fen) + "  <->  " + flippedFen;
    // StaticEval is seen from the side to move, and the flip swaps that side too, so the values
    // are equal. PositionalEval is seen from White, so its sign changes.
    EXPECT_EQ(a.StaticEval, b.StaticEval) << what;
    EXPECT_EQ(a.PositionalEval, -b.PositionalEval) << what;
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(a.Attacks[side], Mirror(b.Attacks[1 - side])) << what;
      EXPECT_EQ(a.Checkers[side], Mirror(b.Checkers[1 - side])) << what;
      EXPECT_EQ(a.Xray[side], Mirror(b.Xray[1 - side])) << what;
    }
    // Term by term: each side's terms are the other side's in the flipped position, negated.
    EXPECT_EQ(a.Terms.Total, -b.Terms.Total) << what;
    for (int side = 0; side < 2; ++side) {
      for (int t = 0; t < TermCount; ++t)
        EXPECT_EQ(a.Terms.Terms[side][t], -b.Terms.Terms[1 - side][t]) << what << " term " << t;
      // These are magnitudes without a point of view, so they swap sides but keep their sign.
      EXPECT_EQ(a.Terms.KingAttackers[side], b.Terms.KingAttackers[1 - side]) << what;
      EXPECT_EQ(a.Terms.KingAttackWeight[side], b.Terms.KingAttackWeight[1 - side]) << what;
      EXPECT_EQ(a.Terms.ThreatCount[side], b.Terms.ThreatCount[1 - side]) << what;
    }
  }
}

// Random boards, legal or not, so built without setup's validation: both kings and up to 28
// further men, promoted extras included.
void RandomBoard(std::mt19937_64* rng, uint8_t* board) {
  // Pawns fill three of the seven slots, so about 3 in 7 draws give one. LightBishop stands for
  // either bishop until the square is known.
  static constexpr uint8_t Kinds[] = {Pawn, Pawn, Pawn, Knight, LightBishop, Rook, Queen};
  std::memset(board, 0, 64);
  const Square wk = Square((*rng)() % 64);
  Square bk;
  do bk = Square((*rng)() % 64); while (bk == wk);
  board[wk] = WhiteKing;
  board[bk] = BlackKing;
  // Gives 0 to 28 attempts. An attempt that hits an occupied square, or puts a pawn on the first
  // or last rank, is dropped and not repeated, so the board often holds fewer men.
  const int men = int((*rng)() % 29);
  for (int i = 0; i < men; ++i) {
    const Square s = Square((*rng)() % 64);
    if (board[s] != Empty) continue;
    int kind = Kinds[(*rng)() % 7];
    if (kind == Pawn && (RankOf(s) == 0 || RankOf(s) == 7)) continue;
    if (kind == LightBishop && IsDarkSquare(s)) kind = DarkBishop;
    board[s] = uint8_t(kind + ((*rng)() % 2 ? 8 : 0));
  }
}

void FlipBoard(const uint8_t* board, uint8_t* flipped) {
  for (Square s = 0; s < 64; ++s) {
    int code = board[s];
    if (code != Empty) {
      // Bit 3 is the colour, so this swaps sides and keeps the kind. Empty squares must not get
      // here, as 0 would turn into 8.
      code ^= 8;
      // Reversing the ranks also changes the colour of a bishop's square: one on f1 (light) lands
      // on f8 (dark). Its kind therefore has to be chosen again from the new square, while code &
      // 8 keeps the side.
      if (KindOf(code) == LightBishop || KindOf(code) == DarkBishop)
        code = (code & 8) | (IsDarkSquare(s ^ 56) ? DarkBishop : LightBishop);
    }
    flipped[s ^ 56] = uint8_t(code);
  }
}

// Two knights against pawns scale differently for the two colours (see below).
bool TwoKnightsAgainstPawns(const Position* pos) {
  for (Side s : {White, Black}) {
    const int own = s == White ? 0 : 8, other = own ^ 8;
    const Bitboard pieces = pos->PieceBoards[own] & ~pos->PieceBoards[own + Pawn] & ~pos->PieceBoards[own + King];
    const Bitboard theirs = pos->PieceBoards[other] & ~pos->PieceBoards[other + Pawn] & ~pos->PieceBoards[other + King];
    // The side has exactly two knights beside its king and no pawns, and the opponent has pawns
    // but no pieces. The first comparison fails as soon as any other piece is present.
    if (pieces == pos->PieceBoards[own + Knight] && PopCount(pieces) == 2 && !pos->PieceBoards[own + Pawn] &&
        !theirs && pos->PieceBoards[other + Pawn])
      return true;
  }
  return false;
}

TEST(Symmetry, RandomBoards) {
  if (MainPosition.PlyStack == nullptr) InitEngineTables();
  // The fixed seed makes each run see the same boards, so the number in a failure message is
  // enough to find the board again.
  std::mt19937_64 rng(4417);
  // Two positions are needed because p and q are both read after both have been evaluated.
  LocalPosition a, b;
  int compared = 0;
  for (int i = 0; i < 4000 && !HasFailure(); ++i) {
    uint8_t board[64], flipped[64];
    RandomBoard(&rng, board);
    FlipBoard(board, flipped);
    const bool whiteToMove = i & 1;
    Position* p = LoadBoard(a.get(), board, whiteToMove, 0, 0, 0, {.Checked = false});
    Position* q = LoadBoard(b.get(), flipped, !whiteToMove, 0, 0, 0, {.Checked = false});
    if (TwoKnightsAgainstPawns(p)) continue;
    ++compared;
    EvalBreakdown ta, tb;
    EvaluateBreakdown(p, &ta);
    EvaluateBreakdown(q, &tb);
    // Without this, Evaluate could answer from an entry stored for an earlier board instead of
    // computing the score.
    ClearEvalCache();
    Evaluate(p, -WidestWindow, WidestWindow, 0);
    Evaluate(q, -WidestWindow, WidestWindow, 0);
    const std::string what = "random board " + std::to_string(i);
    EXPECT_EQ(p->Current->StaticEval, q->Current->StaticEval) << what;
    EXPECT_EQ(p->Current->WhiteAttacks, Mirror(q->Current->BlackAttacks)) << what;
    EXPECT_EQ(p->Current->WhiteCheckers, Mirror(q->Current->BlackCheckers)) << what;
    EXPECT_EQ(p->Current->WhiteXrayBlockers, Mirror(q->Current->BlackXrayBlockers)) << what;
    EXPECT_EQ(ta.Total, -tb.Total) << what;
    for (int side = 0; side < 2; ++side)
      for (int t = 0; t < TermCount; ++t)
        EXPECT_EQ(ta.Terms[side][t], -tb.Terms[1 - side][t]) << what << " term " << t;
  }
  // Guards against a filter that skips too much: of 4000 boards fewer than 500 may be left out.
  EXPECT_GT(compared, 3500);
}

TEST_F(SymmetryTest, FlipOfTheFlipIsTheOriginal) {
  for (const char* fen : SymmetricFens) EXPECT_EQ(MirrorFen(MirrorFen(fen)), fen);
  // A worked case for what a round trip cannot show: the castling letters Kq come out as Qk, with
  // White's right first, d6 becomes d3, and the two move counters stay as they are.
  EXPECT_EQ(MirrorFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6 0 5"), "r3k2r/8/8/8/3Pp3/8/8/R3K2R b Qk d3 0 5");
}

// The rules that deliberately treat the colours differently.
TEST_F(SymmetryTest, DeliberatelyAsymmetricCases) {
  // Two knights against a pawn: scaled to 3/10 when White has the knights, to 0 when Black has.
  const char* knights = "8/8/4k3/8/8/2p5/8/2NNK3 w - - 0 1";
  const EvalRecord a = Take(knights);
  const EvalRecord b = Take(MirrorFen(knights));
  EXPECT_NE(a.StaticEval, b.StaticEval);
  // Reads the shared position, so it must come after the flipped FEN has been taken and before the
  // next load.
  EXPECT_EQ(MaterialLookup(MainPosition.Current->MaterialCode)->Value, 0);  // the flipped one

  // Two rooks shut in beside the king: White takes the lowest rook (a1, pawn a2), Black the
  // highest (b8, pawn b6), so the mirrored pair differs.
  const char* rooks = "4k3/8/8/8/8/1P6/P7/RRK5 w - - 0 1";
  const EvalRecord c = Take(rooks);
  const EvalRecord d = Take(MirrorFen(rooks));
  // Both sides' terms are signed from White's view, so a penalty is negative for White and
  // positive for Black. An exact mirror of -50 would be 50, not 40.
  EXPECT_EQ(c.Terms.Terms[White][TermRookShutIn], Pack(-50, 0));
  EXPECT_EQ(d.Terms.Terms[Black][TermRookShutIn], Pack(40, 0));
}

}  // namespace
