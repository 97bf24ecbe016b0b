// The pruning, reduction and extension rules the search's strength rests on, each pinned at its
// boundary on a small position driven through one node function. Every case also runs with the
// colours mirrored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/qsearch_fixture.h"

namespace {

using namespace qsearch_fixture;

std::string Oriented(const std::string& fen, bool mirrored) { return mirrored ? MirrorFen(fen) : fen; }
Move OrientedMove(const char* move, bool mirrored) {
  return mirrored ? MoveOfText(MirrorMoves(move).c_str()) : MoveOfText(move);
}

int16_t& GainOf(Position* pos, Move move) {
  return PositionalGain[pos->ThreadIndex][pos->Board[MoveFrom(move)]][MoveFrom(move)][MoveTo(move)];
}

template <Side Us> bool IsLegal(Position* pos, Move move) {
  MakeMove<Us>(pos, move);
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  const bool legal = !KingAttacked<Us>(pos);
  UndoMove<Us>(pos, move);
  return legal;
}

// The legal moves of the side to move in the order a full-mode picker hands them out.
template <Side Us> std::vector<Move> PickerOrder(Position* pos, Move hashMove) {
  MovePicker picker{};
  picker.PickerStage = PickerFull;
  picker.HashMove = hashMove;
  picker.TargetMask = AllPieces<Opponent(Us)>(pos);
  std::vector<Move> moves;
  while (const MoveListEntry entry = NextMove<Us>(pos, &picker))
    if (IsLegal<Us>(pos, MoveOf(entry))) moves.push_back(MoveOf(entry));
  return moves;
}
std::vector<Move> PickerOrder(Position* pos, Move hashMove = 0) {
  return pos->WhiteToMove ? PickerOrder<White>(pos, hashMove) : PickerOrder<Black>(pos, hashMove);
}

// ---------------------------------------------------------------------------------------------
// Low-depth futility: the quiet move that raises the evaluation most is put behind a chosen
// number of other quiet moves by history, so that it is handled as move n.

// A rook up, every move quiet; Kd2 (Kd7 mirrored) gains the most.
const char* const QuietFen = "4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1";

struct LateMove {
  Move Target;
  int Eval;       // before the move, side to move's view
  int EvalAfter;  // after it, same view
  HashKey Child;
  std::vector<Move> Before;
};

LateMove FindLateMove(const std::string& fen, int before) {
  Position* pos = Load(fen);
  LateMove late{};
  late.Eval = pos->Current->StaticEval;
  const std::vector<Move> order = PickerOrder(pos);
  late.EvalAfter = -WidestWindow;
  for (Move m : order) {
    const int after = -EvalAfter(pos, m);
    if (after > late.EvalAfter) late.EvalAfter = after, late.Target = m;
  }
  for (Move m : order)
    if (m != late.Target && int(late.Before.size()) < before) late.Before.push_back(m);
  late.Child = KeyAfter(pos, late.Target);
  return late;
}

// The position afresh with the history that orders late.Before, then late.Target, first.
Position* LoadOrdered(const std::string& fen, const LateMove& late) {
  Position* pos = Load(fen);
  for (Move m : late.Before) *HistorySlot(pos, m) = HistoryInitial + 2;
  *HistorySlot(pos, late.Target) = HistoryInitial + 1;
  return pos;
}

TEST(LowDepthRules, LateQuietFutilityMarginIs40FromTheDepththMoveOn) {
  const int depth = 4;
  for (bool mirrored : {false, true}) {
    const std::string fen = Oriented(QuietFen, mirrored);
    for (int n : {depth, depth - 1}) {
      const LateMove late = FindLateMove(fen, n);
      // The largest beta at which the test after the move still lets it through.
      const int beta = late.EvalAfter + 2 * depth - n;
      ASSERT_GT(beta, late.Eval) << "no null move";
      ASSERT_LE(beta, late.Eval + 8 * depth + 50) << "full picker mode";
      // Pruned while gain + 2 depth + eval < beta + 40 + 2n.
      const int margin = beta + 40 + 2 * n - 2 * depth - late.Eval;
      for (int gain : {margin - 1, margin}) {
        Position* pos = LoadOrdered(fen, late);
        GainOf(pos, late.Target) = int16_t(gain);
        LowDepthFor(pos, beta, depth);
        const bool searched = StoredDepth(late.Child) == depth - 2;
        EXPECT_EQ(searched, n < depth || gain >= margin)
            << "move " << n << " gain " << gain << " (margin " << margin << ") mirrored " << mirrored;
      }
    }
  }
}

TEST(LowDepthRules, PostMoveFutilityFromTheDepththMoveOn) {
  const int depth = 4;
  for (bool mirrored : {false, true}) {
    const std::string fen = Oriented(QuietFen, mirrored);
    for (int n : {depth, depth - 1}) {
      const LateMove late = FindLateMove(fen, n);
      // Pruned after the move while -(new eval) + 2 depth < beta + n.
      const int limit = late.EvalAfter + 2 * depth - n;
      for (int beta : {limit, limit + 1}) {
        Position* pos = LoadOrdered(fen, late);
        GainOf(pos, late.Target) = 1000;  // clear of the futility test before the move
        LowDepthFor(pos, beta, depth);
        const bool searched = StoredDepth(late.Child) == depth - 2;
        EXPECT_EQ(searched, n < depth || beta <= limit)
            << "move " << n << " beta " << beta << " (limit " << limit << ") mirrored " << mirrored;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Exemptions from the exchange filter.

// Nxc5 gives up the knight for a pawn, but with the rook on e1 it uncovers check; on d1 it does not.
const char* const DiscoveryFen = "4k3/8/1p6/2p5/4N3/8/8/4R1K1 w - - 0 1";
const char* const NoDiscoveryFen = "4k3/8/1p6/2p5/4N3/8/8/3R2K1 w - - 0 1";

TEST(ExchangeFilterRules, CaptureUncoveringCheckIsSearchedInQuiescenceAndAtLowDepth) {
  for (bool mirrored : {false, true}) {
    for (const char* fen : {DiscoveryFen, NoDiscoveryFen}) {
      const bool discovers = fen == DiscoveryFen;
      Position* pos = Load(Oriented(fen, mirrored));
      const Move capture = OrientedMove("e4c5", mirrored);
      ASSERT_FALSE(pos->WhiteToMove ? ExchangeIsSafe<White>(pos, capture) : ExchangeIsSafe<Black>(pos, capture));
      const HashKey child = KeyAfter(pos, capture);
      const int eval = pos->Current->StaticEval;

      // Within 160 of the stand-pat value, so that pawns stay targets.
      QSearchFor(pos, eval + 5 + 100, 0);
      EXPECT_EQ(StoredDepth(child) != 0, discovers) << "quiescence, " << fen << " mirrored " << mirrored;

      // Far enough below beta for the captures-and-checks mode, which hands out every capture.
      pos = Load(Oriented(fen, mirrored));
      const int depth = 4;
      LowDepthFor(pos, eval + 8 * depth + 51, depth);
      EXPECT_EQ(StoredDepth(child), discovers ? depth - 1 : 0) << "low depth, " << fen << " mirrored " << mirrored;
    }
  }
}

TEST(ExchangeFilterRules, EnPassantCaptureIsSearchedAtLowDepth) {
  // The exchange test sees exd6 as a pawn stepping onto a square the rook guards.
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("3rk3/3p4/8/4P3/8/8/8/6K1 b - - 0 1", mirrored),
                         mirrored ? MirrorMoves("d7d5") : "d7d5");
    const Move ep = MakeMoveCode(SquareOf(mirrored ? "e4" : "e5"), SquareOf(mirrored ? "d3" : "d6"), KindEnPassant);
    ASSERT_FALSE(pos->WhiteToMove ? ExchangeIsSafe<White>(pos, ep) : ExchangeIsSafe<Black>(pos, ep));
    const HashKey child = KeyAfter(pos, ep);
    const int depth = 4;
    LowDepthFor(pos, pos->Current->StaticEval + 50, depth);
    EXPECT_EQ(StoredDepth(child), depth - 2) << "mirrored " << mirrored;
  }
}

// ---------------------------------------------------------------------------------------------
// Quiescence.

TEST(QuiescenceRules, QuietEvasionNeedsGainReachingBetaPlus25) {
  // The rook checks along the g-file and the other cannot interpose: only king steps evade.
  for (bool mirrored : {false, true}) {
    const std::string fen = Oriented("4k1r1/8/8/8/8/8/8/R5K1 w - - 0 1", mirrored);
    const Move evasion = OrientedMove("g1f2", mirrored);
    for (int below : {0, 10}) {
      for (int extra : {-1, 0}) {
        Position* pos = Load(fen);
        const int eval = pos->Current->StaticEval;
        // Quiet evasions are generated only while eval + 10 reaches beta.
        const int beta = eval + 10 - below;
        const int gain = beta + 25 - eval + extra;
        GainOf(pos, evasion) = int16_t(gain);
        const int v = QSearchFor(pos, beta, 0);
        if (extra < 0) {
          EXPECT_EQ(pos->Nodes.load(), 0u) << "gain " << gain << " mirrored " << mirrored;
          EXPECT_EQ(v, beta - 1) << "pruned evasions are no mate";
        } else {
          EXPECT_GT(pos->Nodes.load(), 0u) << "gain " << gain << " mirrored " << mirrored;
        }
      }
    }
  }
}

TEST(QuiescenceRules, PvGainMovesNeedGainReachingAlphaWithin150AndQdepthZero) {
  struct Case {
    int Qdepth;
    int Alpha;     // above the evaluation; the stand-pat value (+5) raises a lower one
    int Gain;      // recorded for Kd2, above the evaluation
    bool Made;
    bool Searched;
  };
  const Case cases[] = {
      {0, 0, 5, true, true},        // gain just reaches alpha (the stand-pat value)
      {0, 0, 4, false, false},
      {-1, 0, 1000, false, false},  // no quiet moves past the first capture ply
      {0, 150, 1000, true, false},  // tried, but the real evaluation stays below alpha
      {0, 151, 1000, false, false},
  };
  for (bool mirrored : {false, true}) {
    const std::string fen = Oriented(QuietFen, mirrored);
    const Move kingUp = OrientedMove("e1d2", mirrored);
    for (const Case& c : cases) {
      Position* pos = Load(fen);
      const int eval = pos->Current->StaticEval;
      const int after = -EvalAfter(pos, kingUp);
      ASSERT_GT(after - 5, eval + 5);
      pos = Load(fen);
      GainOf(pos, kingUp) = int16_t(c.Gain);
      const int alpha = eval + c.Alpha;
      const int v = PvQSearchFor(pos, alpha, alpha + 200, c.Qdepth);
      EXPECT_EQ(pos->Nodes.load() > 0, c.Made) << "qdepth " << c.Qdepth << " alpha +" << c.Alpha << " gain " << c.Gain;
      EXPECT_EQ(v, c.Searched ? after - 5 : eval + 5) << "qdepth " << c.Qdepth << " alpha +" << c.Alpha << " gain " << c.Gain;
      if (c.Searched) EXPECT_EQ(PvTableMove(pos->Current->Key), kingUp);
    }
  }
}

}  // namespace
