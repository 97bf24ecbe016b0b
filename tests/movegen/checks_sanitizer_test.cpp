// Checking-move generation with the enemy king next to the mover's first rank: the pawn-push
// checking squares then lie on that rank, where no pawn can arrive from. Run under the
// sanitizer build, this also catches a shift by a negative or too large square number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/setup.h"
#include "engine/engine.h"
#include "movegen/checks.h"
#include "movegen/generators.h"
#include "movegen/movelist.h"
#include "test_support.h"

namespace {

Position* Load(const std::string& fen) {
  return LoadPosition(fen);
}

TEST(ChecksNearTheEdge, PawnCheckSquaresOnTheFirstRankGiveNoPush) {
  // White to move with the Black king on the second rank, and the mirror images.
  const char* fens[] = {
      "8/8/8/8/8/2P5/1k6/7K w - - 0 1",      "8/8/8/8/8/3P1P2/4k3/K6R w - - 0 1",
      "8/8/8/8/8/6P1/7k/KQ6 w - - 0 1",      "7k/1K6/2p5/8/8/8/8/8 b - - 0 1",
      "k6r/4K3/3p1p2/8/8/8/8/8 b - - 0 1",   "kq6/7K/6p1/8/8/8/8/8 b - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    Position* pos = Load(fen);
    MoveListEntry checks[FullMoveListSize], all[FullMoveListSize];
    MoveListEntry* checksEnd = pos->WhiteToMove ? GenerateChecksWhite(pos, checks, ~Bitboard{0})
                                                : GenerateChecksBlack(pos, checks, ~Bitboard{0});
    MoveListEntry* allEnd = pos->WhiteToMove ? GenerateAllMoves<White>(pos, all) : GenerateAllMoves<Black>(pos, all);
    EXPECT_EQ(*checksEnd, 0u);
    std::vector<Move> moves;
    for (MoveListEntry* e = all; e < allEnd; ++e) moves.push_back(MoveOf(*e));
    for (MoveListEntry* e = checks; e < checksEnd; ++e)
      EXPECT_NE(std::find(moves.begin(), moves.end(), MoveOf(*e)), moves.end()) << "move " << MoveOf(*e);
  }
}

}  // namespace
