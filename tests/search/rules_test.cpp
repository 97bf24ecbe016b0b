// The pruning, reduction and extension rules the search's strength rests on, each pinned at its
// boundary on a small position driven through one node function. Every case also runs with the
// colours mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/report.h"
#include "search/qsearch_fixture.h"
#include "search/root.h"

namespace {

using namespace qsearch_fixture;

int16_t& GainOf(Position* pos, Move move) {
  return PositionalGain[pos->ThreadIndex][pos->Board[MoveFrom(move)]][MoveFrom(move)][MoveTo(move)];
}

bool ExchangeSafe(Position* pos, Move move) {
  return pos->WhiteToMove ? ExchangeIsSafe<White>(pos, move) : ExchangeIsSafe<Black>(pos, move);
}

template <Side Us> bool IsLegal(Position* pos, Move move) {
  MakeMove<Us>(pos, move);
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  const bool legal = !KingAttacked<Us>(pos);
  UndoMove<Us>(pos, move);
  return legal;
}

// The legal moves of the side to move in the order a full-mode picker without a hash move
// hands them out.
template <Side Us> std::vector<Move> PickerOrder(Position* pos) {
  MovePicker picker{};
  picker.PickerStage = PickerFull;
  picker.TargetMask = AllPieces<Opponent(Us)>(pos);
  std::vector<Move> moves;
  while (const MoveListEntry entry = NextMove<Us>(pos, &picker))
    if (IsLegal<Us>(pos, MoveOf(entry))) moves.push_back(MoveOf(entry));
  return moves;
}
std::vector<Move> PickerOrder(Position* pos) {
  return pos->WhiteToMove ? PickerOrder<White>(pos) : PickerOrder<Black>(pos);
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

TEST(LowDepthRules, LateQuietFutilityMarginIs40FromMoveNumberDepthOn) {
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

TEST(LowDepthRules, PostMoveFutilityMarginIsMoveCountLessTwiceDepthFromMoveNumberDepthOn) {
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

TEST(ExchangeFilterRules, CaptureUncoveringCheckSkipsTheExchangeTestInQuiescenceAndAtLowDepth) {
  for (bool mirrored : {false, true}) {
    for (const char* fen : {DiscoveryFen, NoDiscoveryFen}) {
      const bool discovers = fen == DiscoveryFen;
      Position* pos = Load(Oriented(fen, mirrored));
      const Move capture = OrientedMove("e4c5", mirrored);
      ASSERT_FALSE(ExchangeSafe(pos, capture));
      const HashKey child = KeyAfter(pos, capture);
      const int eval = pos->Current->StaticEval;

      // Within 160 of the stand-pat value, so that pawns stay targets.
      QSearchFor(pos, eval + 5 + 100, 0);
      EXPECT_EQ(StoredDepth(child) != 0, discovers) << "quiescence, " << fen << " mirrored " << mirrored;

      // Far enough below beta for the captures-and-checks mode, which hands out every capture.
      pos = Load(Oriented(fen, mirrored));
      const int depth = 4;
      LowDepthFor(pos, eval + 8 * depth + 51, depth);
      EXPECT_EQ(StoredDepth(child), discovers ? depth - 1 : 0)
          << "low depth, " << fen << " mirrored " << mirrored;
    }
  }
}

TEST(ExchangeFilterRules, EnPassantCaptureSkipsTheExchangeTestAtLowDepth) {
  // The exchange test sees exd6 as a pawn stepping onto a square the rook guards.
  for (bool mirrored : {false, true}) {
    Position* pos = Load(Oriented("3rk3/3p4/8/4P3/8/8/8/6K1 b - - 0 1", mirrored),
                         mirrored ? MirrorMoves("d7d5") : "d7d5");
    const Move diagonal = OrientedMove("e5d6", mirrored);
    const Move ep = MakeMoveCode(MoveFrom(diagonal), MoveTo(diagonal), KindEnPassant);
    ASSERT_FALSE(ExchangeSafe(pos, ep));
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
    // Quiet evasions are generated only while eval + 10 reaches beta.
    for (int below : {0, 10}) {
      for (int extra : {-1, 0}) {
        Position* pos = Load(fen);
        const int eval = pos->Current->StaticEval;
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
    int Alpha;  // above the evaluation; the stand-pat value (+5) raises a lower one
    int Gain;   // recorded for Kd2; the threshold is alpha - evaluation
    bool Made;
    bool Searched;
  };
  const Case cases[] = {
      {0, 0, 5, true, true},        // gain just reaches the stand-pat value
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
      const std::string what = "qdepth " + std::to_string(c.Qdepth) + " alpha +" + std::to_string(c.Alpha) +
                               " gain " + std::to_string(c.Gain) + (mirrored ? " mirrored" : "");
      EXPECT_EQ(pos->Nodes.load() > 0, c.Made) << what;
      EXPECT_EQ(v, c.Searched ? after - 5 : eval + 5) << what;
      if (c.Searched) {
        EXPECT_EQ(PvTableMove(pos->Current->Key), kingUp) << what;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Cut and all nodes.

HashKey KeyAfterNullMove(Position* pos) {
  MakeNullMove(pos);
  const HashKey key = pos->Current->Key;
  UndoNullMove(pos);
  return key;
}

TEST(ZeroWindowRules, NullMoveReducesBy8PlusAThirdOfTheMarginUpTo11) {
  struct Case {
    int Margin;  // StaticEval - beta
    int Reduction;
  };
  const Case cases[] = {{0, 8}, {31, 8}, {32, 9}, {95, 10}, {96, 11}, {400, 11}};
  const int depth = 13;  // every reduced depth lands in the low-depth search, which stores it
  for (bool mirrored : {false, true}) {
    for (bool cut : {true, false}) {
      for (const Case& c : cases) {
        Position* pos = Load(Oriented(QuietFen, mirrored));
        const HashKey passed = KeyAfterNullMove(pos);
        const int beta = pos->Current->StaticEval - c.Margin;
        const int v = cut ? CutNodeFor(pos, beta, depth) : AllNodeFor(pos, beta, depth);
        EXPECT_GE(v, beta);
        EXPECT_EQ(StoredDepth(passed), depth - c.Reduction)
            << (cut ? "cut" : "all") << " margin " << c.Margin << " mirrored " << mirrored;
      }
    }
  }
}

TEST(ZeroWindowRules, SingularExtensionOfTheHashMoveUpToFourHalfPlies) {
  struct Case {
    int Height;
    int Others;  // what the search without the hash move finds, relative to beta
    int Extension;
  };
  const int depth = 16;
  const Case cases[] = {
      {0, -depth, 0},         {0, -depth - 1, 2},     {0, -2 * depth, 2}, {0, -2 * depth - 1, 4},
      {2, -2 * depth - 1, 4}, {3, -2 * depth - 1, 3}, {4, -depth - 1, 2}, {5, -depth - 1, 1},
      {5, -2 * depth - 1, 2},
  };
  // Ra8 mates; the mated side's node stores its depth, which tells the extension.
  for (bool mirrored : {false, true}) {
    for (const Case& c : cases) {
      Position* pos = Load(Oriented("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", mirrored));
      const Move mate = OrientedMove("a1a8", mirrored);
      const HashKey key = pos->Current->Key;
      const HashKey mated = KeyAfter(pos, mate);
      const int beta = pos->Current->StaticEval + 1;
      StoreLower(key, mate, 1, -1000);  // the hash move, too shallow to end the node
      // Both singular tests are answered by the table at their depth, depth - depth / 2.
      const HashKey excluded =
          pos->WhiteToMove ? ExclusionKey<White>(pos, mate) : ExclusionKey<Black>(pos, mate);
      StoreLower(excluded, 0, depth / 2, beta + c.Others);
      StoreUpper(excluded, depth / 2, beta + c.Others);
      pos->Height = uint8_t(c.Height);
      EXPECT_GE(CutNodeFor(pos, beta, depth), MateBound);
      pos->Height = 0;
      // A checking move is searched at least at depth - 1.
      EXPECT_EQ(StoredDepth(mated), depth - 2 + std::max(c.Extension, 1))
          << "height " << c.Height << " others " << c.Others << " mirrored " << mirrored;
    }
  }
}

TEST(ZeroWindowRules, RecaptureExtendsOnlyTheCutNodesHashMove) {
  struct Case {
    bool Cut;
    bool HashRecaptures;
    int ChildDepth;
  };
  const int depth = 8;
  const Case cases[] = {{true, true, depth - 1}, {true, false, depth - 2}, {false, true, depth - 2}};
  for (bool mirrored : {false, true}) {
    for (const Case& c : cases) {
      // Black has just taken the pawn on d4; the rook takes back.
      Position* pos = Load(Oriented("6k1/8/8/5n2/3P4/8/8/3R2K1 b - - 0 1", mirrored),
                           mirrored ? MirrorMoves("f5d4") : "f5d4");
      const Move recapture = OrientedMove("d1d4", mirrored);
      const HashKey child = KeyAfter(pos, recapture);
      StoreLower(pos->Current->Key, c.HashRecaptures ? recapture : OrientedMove("g1h1", mirrored), 1, -1000);
      const int beta = pos->Current->StaticEval + 50;
      const int v = c.Cut ? CutNodeFor(pos, beta, depth) : AllNodeFor(pos, beta, depth);
      EXPECT_GE(v, beta);
      EXPECT_EQ(StoredDepth(child), c.ChildDepth)
          << (c.Cut ? "cut" : "all") << " hash recaptures " << c.HashRecaptures << " mirrored " << mirrored;
    }
  }
}

// Gives the moves falling history, so that the quiet stage hands them out in this order, and
// lifts every quiet move's recorded gain clear of the futility tests before the move.
void OrderQuietMoves(Position* pos, const std::vector<Move>& moves) {
  for (size_t i = 0; i < moves.size(); ++i) {
    *HistorySlot(pos, moves[i]) = uint16_t(HistoryInitial + moves.size() - i);
    GainOf(pos, moves[i]) = 1000;
  }
}

TEST(ZeroWindowRules, LateMoveReductionsByTheLogarithmOfTheMoveCount) {
  // Child depth of the quiet move handled as move n: the cut node searches its quiet moves at
  // depth - 6 - log2(n + 4), the all node from its fourth move on at depth - 2 - log2(n + 1).
  struct Case {
    bool Cut;
    int Depth;
    std::vector<int> ChildDepth;  // by n; 0 where not looked at
  };
  const Case cases[] = {{true, 11, {0, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2}},
                        {false, 10, {8, 8, 8, 6, 6, 6, 6, 5, 5, 5, 5, 5}}};
  for (bool mirrored : {false, true}) {
    for (const Case& c : cases) {
      const std::string fen = Oriented(QuietFen, mirrored);
      Position* pos = Load(fen);
      const int eval = pos->Current->StaticEval;
      // Weakest first, so that each reduced search stays below beta and stands.
      std::vector<Move> moves = PickerOrder(pos);
      std::vector<std::pair<int, Move>> byEval;
      for (Move m : moves) byEval.push_back({-EvalAfter(pos, m), m});
      std::stable_sort(byEval.begin(), byEval.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      ASSERT_EQ(byEval.size(), c.ChildDepth.size());
      std::vector<Move> ordered;
      std::vector<HashKey> children;
      for (const auto& [after, m] : byEval) ordered.push_back(m), children.push_back(KeyAfter(pos, m));

      // No quiet move gains that much, and at these depths the futility test after the move
      // spares every one of them.
      pos = Load(fen);
      const int beta = eval + 45;
      ASSERT_LT(byEval.back().first, beta);
      std::vector<Move> quiet = ordered;
      if (c.Cut) {
        // The hash move spares the cut node its internal deepening; its reply is in the table,
        // so that no search touches the history before the quiet moves are ordered.
        StoreLower(pos->Current->Key, ordered[0], 1, -1000);
        StoreLower(children[0], OrientedMove("e8d8", mirrored), 250, MateScore - 1);
        quiet.erase(quiet.begin());
      }
      OrderQuietMoves(pos, quiet);
      const int v = c.Cut ? CutNodeFor(pos, beta, c.Depth) : AllNodeFor(pos, beta, c.Depth);
      EXPECT_LT(v, beta);
      for (size_t n = 0; n < ordered.size(); ++n) {
        if (c.ChildDepth[n] == 0) continue;
        EXPECT_EQ(StoredDepth(children[n]), c.ChildDepth[n])
            << (c.Cut ? "cut" : "all") << " move " << n << " " << MoveToText(ordered[n]) << " mirrored "
            << mirrored;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Root move loop.

class RootRules : public testing::Test {
 protected:
  void SetUp() override {
    reports = SearchReports;
    SearchReports = false;
    NoClockMode = false;
  }
  void TearDown() override {
    SearchReports = reports;
    PreviousScore = -MateScore;
  }

  // The queen on d5 hangs to the rook; Kh1 leaves the rook to the queen instead.
  Position* Start(bool mirrored, std::initializer_list<const char*> moves) {
    Position* pos = Load(Oriented("7k/8/8/3q4/8/8/8/3R2K1 w - - 0 1", mirrored));
    int i = 0;
    for (const char* m : moves) RootMoveList[i++] = OrientedMove(m, mirrored);
    RootMoveList[i] = 0;
    RootBestMove = 0;
    ScoreDropped = false;
    RootChanged = false;
    EasyMove = true;
    return pos;
  }
  static int Iterate(Position* pos, int alpha, int beta, int depth) {
    return pos->WhiteToMove ? RootMovesWhite(pos, alpha, beta, depth)
                            : RootMovesBlack(pos, alpha, beta, depth);
  }

  bool reports = true;
};

TEST_F(RootRules, FirstMoveFailingLowNeverBecomesTheBestMoveAndDropsTheScore) {
  for (bool mirrored : {false, true}) {
    const Move wins = OrientedMove("d1d5", mirrored);
    for (int depth : {2, 4}) {
      // Beaten by the second move.
      Position* pos = Start(mirrored, {"g1h1", "d1d5"});
      EXPECT_GT(Iterate(pos, 0, MateScore, depth), 0);
      EXPECT_EQ(RootBestMove, wins) << "depth " << depth << " mirrored " << mirrored;
      // Beaten by nothing: no best move, and the score counts as dropped.
      pos = Start(mirrored, {"g1h1", "d1d5"});
      EXPECT_LE(Iterate(pos, 5000, MateScore, depth), 5000);
      EXPECT_EQ(RootBestMove, 0) << "depth " << depth << " mirrored " << mirrored;
      EXPECT_TRUE(ScoreDropped);
      EXPECT_FALSE(EasyMove);
    }
  }
}

TEST_F(RootRules, ScoreDroppedWhenTheBestScoreFallsMoreThan25) {
  for (bool mirrored : {false, true}) {
    Position* pos = Start(mirrored, {"d1d5", "g1h1"});
    const int score = Iterate(pos, -MateScore, MateScore, 4);
    for (int drop : {25, 26}) {
      pos = Start(mirrored, {"d1d5", "g1h1"});
      PreviousScore = score + drop;
      EXPECT_EQ(Iterate(pos, -MateScore, MateScore, 4), score);
      EXPECT_EQ(ScoreDropped, drop > 25) << "drop " << drop << " mirrored " << mirrored;
      EXPECT_EQ(EasyMove, drop <= 25);
    }
  }
}

TEST_F(RootRules, RootChangedWhenALaterMoveBeatsAlpha) {
  for (bool mirrored : {false, true}) {
    Position* pos = Start(mirrored, {"d1d5", "g1h1"});
    Iterate(pos, -MateScore, MateScore, 4);
    EXPECT_FALSE(RootChanged) << "mirrored " << mirrored;
    EXPECT_TRUE(EasyMove);
    pos = Start(mirrored, {"g1h1", "d1d5"});
    Iterate(pos, -MateScore, MateScore, 4);
    EXPECT_TRUE(RootChanged) << "mirrored " << mirrored;
    EXPECT_FALSE(EasyMove);
    EXPECT_EQ(RootBestMove, OrientedMove("d1d5", mirrored));
  }
}

}  // namespace
