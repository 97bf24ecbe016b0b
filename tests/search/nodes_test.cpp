#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "test_support.h"

namespace {

class NodesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitEngineTables();
    ResizeHash(4);
  }
};
[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new NodesEnvironment);

constexpr int Infinity = 30000;

// Every learning table back to its start, so that a search depends on its position alone.
void ForgetEverything() {
  ClearHash();
  ResetHistory();
  ClearPositionalGain();
  ClearEvalCache();
  NoClockMode = false;
}

// Sets up "fen [moves ...]" on the main position and lays out the ply stack as the search
// driver does: the root on the second record, a zeroed record below it, the game's keys in the
// repetition history.
Position* Root(const char* fen, const char* moves = nullptr) {
  ForgetEverything();
  Position* pos = LoadPosition(std::string("fen ") + fen + (moves ? std::string(" moves ") + moves : ""));
  EXPECT_NE(Session, SessionState::NoPosition) << fen;
  PlyState root = *pos->Current;
  std::memset(static_cast<void*>(pos->PlyStack), 0, 256 * sizeof(PlyState));
  pos->PlyStack[1] = root;
  pos->Current = pos->PlyStack + 1;
  pos->Height = 0;
  pos->Nodes = 0;
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  return pos;
}

bool SideInCheck(Position* pos) { return pos->WhiteToMove ? InCheck<White>(pos) : InCheck<Black>(pos); }

int Pv(Position* pos, int depth, int alpha = -Infinity, int beta = Infinity) {
  return pos->WhiteToMove ? PvNodeWhite(pos, alpha, beta, depth, SideInCheck(pos))
                          : PvNodeBlack(pos, alpha, beta, depth, SideInCheck(pos));
}
int Cut(Position* pos, int beta, int depth) {
  if (SideInCheck(pos))
    return pos->WhiteToMove ? CutNodeCheckWhite(pos, beta, depth) : CutNodeCheckBlack(pos, beta, depth);
  return pos->WhiteToMove ? CutNodeWhite(pos, beta, depth) : CutNodeBlack(pos, beta, depth);
}
int All(Position* pos, int beta, int depth) {
  if (SideInCheck(pos))
    return pos->WhiteToMove ? AllNodeCheckWhite(pos, beta, depth) : AllNodeCheckBlack(pos, beta, depth);
  return pos->WhiteToMove ? AllNodeWhite(pos, beta, depth) : AllNodeBlack(pos, beta, depth);
}
int Exclusion(Position* pos, int bound, int depth, Move excluded) {
  if (SideInCheck(pos))
    return pos->WhiteToMove ? ExclusionSearchCheckWhite(pos, bound, depth, excluded)
                            : ExclusionSearchCheckBlack(pos, bound, depth, excluded);
  return pos->WhiteToMove ? ExclusionSearchWhite(pos, bound, depth, excluded)
                          : ExclusionSearchBlack(pos, bound, depth, excluded);
}

// The matching slots of a key's bucket.
int SlotsOf(HashKey key, HashEntry* out) {
  int count = 0;
  for (int i = 0; i < 4; i++) {
    const HashEntry e = ReadHashSlot(HashBucketOf(key) + i);
    if (e.Lock == uint32_t(key >> 32) && (e.LowerDepth != 0 || e.UpperDepth != 0)) out[count++] = e;
  }
  return count;
}

// The matching slot holding a bound of the given depth, or null.
const HashEntry* SlotAtDepth(HashKey key, int depth) {
  static HashEntry found;
  HashEntry slots[4];
  const int count = SlotsOf(key, slots);
  for (int i = 0; i < count; i++)
    if (slots[i].UpperDepth == depth || slots[i].LowerDepth == depth) return &(found = slots[i]);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Mates and draws at a PV node. Each case is also run with colours and ranks mirrored.

struct ScoreCase {
  const char* Name;
  const char* Fen;
  int Depth;
  int Score;
};

const ScoreCase ScoreCases[] = {
    {"mate in 1", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 4, MateScore - 1},
    {"mate in 2", "3r2k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1", 6, MateScore - 3},
    {"mate in 3", "2rr2k1/5ppp/8/8/8/4Q3/4RPPP/4R1K1 w - - 0 1", 10, MateScore - 5},
    {"checkmated", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 4, -MateScore},
    {"stalemate", "k7/8/8/8/8/1q6/8/K7 w - - 0 1", 4, 0},
    {"fifty moves", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 100 80", 6, 0},
};

TEST(PvNode, MatesAndDrawsScoreExactly) {
  for (const ScoreCase& c : ScoreCases) {
    for (int mirrored = 0; mirrored < 2; mirrored++) {
      const std::string fen = mirrored ? MirrorFen(c.Fen) : std::string(c.Fen);
      Position* pos = Root(fen.c_str());
      EXPECT_EQ(Pv(pos, c.Depth), c.Score) << c.Name << ": " << fen;
    }
  }
}

TEST(PvNode, MateScoresDoNotDependOnDepth) {
  for (int depth = 6; depth <= 12; depth += 2) {
    Position* pos = Root("3r2k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1");
    EXPECT_EQ(Pv(pos, depth), MateScore - 3) << depth;
  }
}

TEST(PvNode, RepetitionFourPliesBackIsADraw) {
  // Both knights out and back: the root repeats the start position.
  Position* pos = Root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(Pv(pos, 6), 0);
  EXPECT_EQ(pos->Nodes, 0u);
  // Two plies back is the other side to move: no repetition, the node is searched.
  pos = Root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1");
  Pv(pos, 6);
  EXPECT_GT(pos->Nodes, 0u);
  // The same return trip in a zero-window node.
  pos = Root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(Cut(pos, 50, 8), 0);
  EXPECT_EQ(All(pos, -50, 8), 0);
}

TEST(PvNode, MateOutweighsTheFiftyMoveCount) {
  // A mate on the hundredth half move stands; anything else there is a draw, found without a
  // search below the node.
  Position* pos = Root("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 100 80");
  EXPECT_EQ(Pv(pos, 4), -MateScore);
  pos = Root("R5k1/5pp1/8/8/8/8/5PPP/6K1 b - - 100 80");
  EXPECT_EQ(Pv(pos, 4), 0) << "h7 is free";
  pos = Root("6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 100 80");
  EXPECT_EQ(Pv(pos, 4), 0) << "not in check";
  EXPECT_EQ(pos->Nodes, 0u);
}

// ---------------------------------------------------------------------------------------------
// Table interplay of the PV node.

const char* const Middlegame = "r1bqk2r/pp2bppp/2np1n2/2p1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w kq - 0 7";

TEST(PvNode, FinalStoreIsExactAndNamesTheBestMove) {
  Position* pos = Root(Middlegame);
  const int score = Pv(pos, 8);
  const Move best = ResultMove(pos);
  ASSERT_NE(best, 0);
  HashEntry slots[4];
  ASSERT_EQ(SlotsOf(pos->Current->Key, slots), 1);
  EXPECT_EQ(slots[0].BoundFlags, HashExact);
  EXPECT_EQ(slots[0].LowerDepth, 8);
  EXPECT_EQ(slots[0].UpperDepth, 8);
  EXPECT_EQ(slots[0].LowerValue, score);
  EXPECT_EQ(slots[0].UpperValue, score);
  EXPECT_EQ(slots[0].BestMove, best);
  EXPECT_EQ(PvTableMove(pos->Current->Key), best);
}

TEST(PvNode, AllMovesFailingLowStoreTheBestValueFound) {
  Position* pos = Root(Middlegame);
  const int alpha = 2000;
  const int v = Pv(pos, 6, alpha, alpha + 500);
  ASSERT_LE(v, alpha);
  EXPECT_GT(v, -2000);  // a real score, not the bound and not "no move"
  HashEntry slots[4];
  ASSERT_EQ(SlotsOf(pos->Current->Key, slots), 1);
  EXPECT_EQ(slots[0].BoundFlags & (HashUpper | HashExact), HashUpper);
  EXPECT_EQ(slots[0].UpperDepth, 6);
  EXPECT_EQ(slots[0].UpperValue, v);
}

TEST(PvNode, ExactEntryEndsTheNodeUnlessNoClockMode) {
  Position* pos = Root(Middlegame);
  const int score = Pv(pos, 8);
  pos->Nodes = 0;
  EXPECT_EQ(Pv(pos, 8), score);
  EXPECT_EQ(pos->Nodes, 0u);
  EXPECT_EQ(Pv(pos, 6), score);  // a deeper exact entry serves a shallower search
  EXPECT_EQ(pos->Nodes, 0u);
  NoClockMode = true;
  Pv(pos, 8);
  EXPECT_GT(pos->Nodes, 0u);
  NoClockMode = false;
}

// ---------------------------------------------------------------------------------------------
// Zero-window nodes.

TEST(ZeroWindow, FailLowReturnsExactlyBetaMinusOne) {
  // White is a queen down with nothing to hope for.
  const char* fen = "k7/pp6/8/8/3q4/8/5PPP/6K1 w - - 0 1";
  for (int beta : {0, 150, -400}) {
    for (int depth : {8, 10, 13}) {
      Position* pos = Root(fen);
      EXPECT_EQ(Cut(pos, beta, depth), beta - 1) << beta << " " << depth;
      pos = Root(fen);
      EXPECT_EQ(All(pos, beta, depth), beta - 1) << beta << " " << depth;
    }
  }
  // The cut node marks its upper bound (beside what its internal deepening stored); the all
  // node stores a plain one.
  Position* pos = Root(fen);
  Cut(pos, 0, 8);
  const HashEntry* cut = SlotAtDepth(pos->Current->Key, 8);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->BoundFlags, HashUpper | HashCutUpper);
  EXPECT_EQ(cut->UpperValue, -1);
  EXPECT_EQ(cut->LowerDepth, 0);
  pos = Root(fen);
  All(pos, 0, 8);
  const HashEntry* all = SlotAtDepth(pos->Current->Key, 8);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->BoundFlags, HashUpper);
  EXPECT_EQ(all->UpperValue, -1);
}

TEST(ZeroWindow, BoundsBeyondMateAreClamped) {
  Position* pos = Root(Middlegame);
  EXPECT_EQ(Cut(pos, 31000, 8), 29999);
  EXPECT_EQ(All(pos, -31000, 8), -29999);
  EXPECT_EQ(Exclusion(pos, 30500, 8, MakeMoveCode(E1, E2)), 29999);
  EXPECT_EQ(pos->Nodes, 0u);
}

TEST(ZeroWindow, StalemateScoresZeroInTheFullMode) {
  // Within reach of beta the node runs the full picker and recognises stalemate; far below it
  // only captures and checks are tried, and the node just fails low.
  for (const char* fen : {"k7/8/8/8/8/1q6/8/K7 w - - 0 1", "k7/8/1Q6/8/8/8/8/K7 b - - 0 1"}) {
    Position* pos = Root(fen);
    const int eval = pos->Current->StaticEval;
    for (int beta : {eval - 300, eval, eval + 100}) {
      pos = Root(fen);
      EXPECT_EQ(Cut(pos, beta, 8), 0) << fen << " " << beta;
      pos = Root(fen);
      EXPECT_EQ(All(pos, beta, 10), 0) << fen << " " << beta;
    }
    pos = Root(fen);
    EXPECT_EQ(Cut(pos, eval + 400, 8), eval + 399) << fen;
  }
}

TEST(ZeroWindow, MatesThroughCutAndAllNodes) {
  // Mate in 1 is found in the captures-and-checks mode of a bound out of reach (a lower bound
  // would let the null move cut off first).
  for (int beta : {2000, 29000}) {
    Position* pos = Root("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    EXPECT_EQ(Cut(pos, beta, 8), MateScore - 1) << beta;
    pos = Root("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    EXPECT_EQ(All(pos, beta, 8), MateScore - 1) << beta;
  }
  // In check and mated: the in-check forms return the mate score itself, not beta - 1.
  for (const char* fen : {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1"}) {
    Position* pos = Root(fen);
    EXPECT_EQ(Cut(pos, 0, 8), -MateScore) << fen;
    pos = Root(fen);
    EXPECT_EQ(All(pos, 0, 8), -MateScore) << fen;
    const HashEntry* slot = SlotAtDepth(pos->Current->Key, 8);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->UpperValue, -MateScore);
  }
}

TEST(ExclusionSearch, EmptyListReturnsBoundMinusOne) {
  // White's only legal move is h6-h7; with it left out nothing remains, which is no stalemate.
  const char* fen = "k7/8/7P/8/8/1q6/8/K7 w - - 0 1";
  const Move only = MakeMoveCode(H6, H7);
  for (int bound : {-700, 0, 1, 450}) {
    Position* pos = Root(fen);
    EXPECT_EQ(Exclusion(pos, bound, 8, only), bound - 1) << bound;
  }
  // Stored under the exclusion key, not the position's own key.
  Position* pos = Root(fen);
  Exclusion(pos, 0, 8, only);
  HashEntry slots[4];
  EXPECT_EQ(SlotsOf(pos->Current->Key, slots), 0);
  ASSERT_EQ(SlotsOf(ExclusionKey<White>(pos, only), slots), 1);
  EXPECT_EQ(slots[0].BoundFlags, HashUpper);
  EXPECT_EQ(slots[0].UpperValue, -1);
  EXPECT_EQ(slots[0].UpperDepth, 8);
  // Black's mirror image.
  pos = Root(MirrorFen(fen).c_str());
  EXPECT_EQ(Exclusion(pos, 0, 8, MakeMoveCode(H3, H2)), -1);
}

TEST(ExclusionSearch, LeavesOutOnlyTheExcludedMove) {
  // Mate in 1 by Ra8: excluded, White has nothing close to a mate; allowed, the search sees it.
  const char* fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
  const Move mate = MakeMoveCode(A1, A8);
  Position* pos = Root(fen);
  EXPECT_LT(Exclusion(pos, 20000, 8, mate), 20000);
  pos = Root(fen);
  EXPECT_GE(Exclusion(pos, 20000, 8, MakeMoveCode(H2, H3)), 20000);
}

TEST(NullMove, NeverTriedWithOnlyKingAndPawns) {
  // StaticEval far above beta: with a piece the node cuts off through the null move and stores
  // a lower bound without a move; with only pawns it must find a real move to cut off with.
  HashEntry slots[4];
  Position* pos = Root("4k3/8/8/8/8/8/1R6/4K3 w - - 0 1");
  ASSERT_GE(pos->Current->StaticEval, 300);
  ASSERT_GE(Cut(pos, 0, 10), 0);
  ASSERT_EQ(SlotsOf(pos->Current->Key, slots), 1);
  EXPECT_EQ(slots[0].BestMove, 0);
  EXPECT_EQ(slots[0].LowerDepth, 10);

  for (const char* fen : {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", "4k3/ppp5/8/8/8/8/8/4K3 b - - 0 1"}) {
    pos = Root(fen);
    ASSERT_GE(pos->Current->StaticEval, 150) << fen;
    for (int depth : {8, 12}) {
      ClearHash();
      ASSERT_GE(Cut(pos, 0, depth), 0) << fen;
      ASSERT_EQ(SlotsOf(pos->Current->Key, slots), 1) << fen;
      EXPECT_NE(slots[0].BestMove, 0) << fen << " " << depth;
      EXPECT_EQ(slots[0].LowerDepth, depth) << fen;
      ClearHash();
      ASSERT_GE(All(pos, 0, depth), 0) << fen;
      ASSERT_EQ(SlotsOf(pos->Current->Key, slots), 1) << fen;
      EXPECT_NE(slots[0].BestMove, 0) << fen << " " << depth;
    }
  }
}

TEST(NullMove, CutoffWithAHashMoveStoresNothing) {
  Position* pos = Root("4k3/8/8/8/8/8/1R6/4K3 w - - 0 1");
  const HashKey key = pos->Current->Key;
  const Move rook = MakeMoveCode(B2, B7);
  StoreUpper(key, 1, 5000);  // a slot holding a move, too shallow to end the node
  StoreLower(key, rook, 1, 200);
  HashEntry before[4], after[4];
  const int count = SlotsOf(key, before);
  ASSERT_GE(Cut(pos, 0, 10), 0);
  ASSERT_EQ(SlotsOf(key, after), count);
  for (int i = 0; i < count; i++) EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof(HashEntry)), 0);
}

// ---------------------------------------------------------------------------------------------
// Every search leaves the position as it found it, and searches the same tree every time.

const char* const Positions[] = {
    Middlegame,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",  // in check
};

// Left out: the x-ray sources (the evaluation's scratch), the killers the root learns and the
// SavedMaterialFlags every null move made from it writes.
TEST(NodeSearch, PositionIsRestoredAfterEverySearch) {
  constexpr unsigned Rewritten = LeaveXraySources | LeaveKillers | LeaveSavedFlags;
  for (const char* fen : Positions) {
    Position* pos = Root(fen);
    const PositionSnapshot before(pos);
    Pv(pos, 10);
    EXPECT_TRUE(GivesBack(before, pos, Rewritten)) << "pv " << fen;
    Cut(pos, pos->Current->StaticEval, 12);
    EXPECT_TRUE(GivesBack(before, pos, Rewritten)) << "cut " << fen;
    All(pos, pos->Current->StaticEval + 30, 12);
    EXPECT_TRUE(GivesBack(before, pos, Rewritten)) << "all " << fen;
    Exclusion(pos, pos->Current->StaticEval, 12, ResultMove(pos));
    EXPECT_TRUE(GivesBack(before, pos, Rewritten)) << "exclusion " << fen;
  }
}

TEST(NodeSearch, NodeCountsAreDeterministic) {
  for (const char* fen : Positions) {
    uint64_t nodes[2];
    int scores[2];
    for (int run = 0; run < 2; run++) {
      Position* pos = Root(fen);
      scores[run] = Pv(pos, 10);
      scores[run] += Cut(pos, 20, 12);
      nodes[run] = pos->Nodes;
    }
    EXPECT_EQ(nodes[0], nodes[1]) << fen;
    EXPECT_EQ(scores[0], scores[1]) << fen;
    EXPECT_GT(nodes[0], 100u) << fen;
  }
}

TEST(NodeSearch, StopFlagEndsTheSearchWithZero) {
  Position* pos = Root(Middlegame);
  pos->StopFlag = 1;
  EXPECT_EQ(Pv(pos, 10), 0);
  EXPECT_EQ(Cut(pos, 50, 10), 0);
  EXPECT_EQ(All(pos, 50, 10), 0);
  EXPECT_EQ(Exclusion(pos, 50, 10, MakeMoveCode(E1, E2)), 0);
  EXPECT_EQ(pos->Nodes, 0u);
  HashEntry slots[4];
  EXPECT_EQ(SlotsOf(pos->Current->Key, slots), 0);
  pos->StopFlag = 0;
}

TEST(NodeSearch, DeepestIterationStaysWithinTheTableDepthByte) {
  // One ply from the fifty-move limit and nothing to capture: every child is a draw at once, so
  // the deepest iteration is cheap, and its exact store keeps the whole depth.
  // Exact entries must end the internal deepening searches, or depth 250 never finishes.
  NoClockMode = false;
  Position* pos = Root("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
  EXPECT_EQ(Pv(pos, 250), 0);
  const HashEntry* slot = SlotAtDepth(pos->Current->Key, 250);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->BoundFlags, HashExact);
  EXPECT_NE(slot->BestMove, 0);
}

TEST(NodeSearch, NoRecursionAtTheHeightLimit) {
  Position* pos = Root(Middlegame);
  pos->Height = MaxSearchHeight;
  const int eval = pos->Current->StaticEval;
  EXPECT_EQ(Pv(pos, 10), eval);
  EXPECT_EQ(Cut(pos, eval + 50, 10), eval);
  EXPECT_EQ(All(pos, eval - 50, 10), eval);
  EXPECT_EQ(Exclusion(pos, eval, 10, MakeMoveCode(E1, E2)), eval);
  EXPECT_EQ(pos->Nodes, 0u);
  pos->Height = 0;
}

}  // namespace
