// The PV line: score texts, bound words, move texts, and the walk through the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "movegen/generators.h"
#include "board/setup.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "movegen/movelist.h"
#include "eval/evaluate.h"
#include "search/root.h"
#include "search/tt.h"
#include "test_support.h"

namespace {

// Checks the three text helpers by themselves, then the complete info line that ReportPv prints.
// The PvReport tests share one pattern: SetPosition loads the global position, StoreLine plants
// moves in the PV or hash table, RootBestMove and RootBestDepth are set by hand, and Report
// captures the output. The printed line starts with RootBestMove and goes on with the stored
// moves, so the position must be back at the root before Report is called. The position, the
// tables and the root variables are global and outlive each test, so a test sets what it relies
// on.
TEST(ScoreText, CentipawnsAndMates) {
  // Mate scores are 30000 less the plies to mate, printed in moves. For the winner the plies are
  // rounded up: 29997 is 3 plies, so mate 2. For the loser they are rounded down: -28977 is 1023
  // plies, so mate -511. 28976 and 28977 are the two sides of the border between centipawns and
  // mates.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "cp 0"},          {31, "cp 31"},          {-250, "cp -250"},
      {28976, "cp 28976"},  {-28976, "cp -28976"},  {28977, "mate 512"},
      {29999, "mate 1"},    {29998, "mate 1"},      {29997, "mate 2"},
      {29995, "mate 3"},    {-28977, "mate -511"},  {-29998, "mate -1"},
      {-29999, "mate 0"},   {-29996, "mate -2"},    {-30000, "mate 0"},
  };
  for (const auto& [score, text] : cases) {
    char buffer[24];
    ScoreText(score, buffer);
    // Compares characters, not addresses, because text is a std::string.
    EXPECT_EQ(buffer, text) << score;
  }
}

TEST(BoundWord, ScoreAgainstTheWindow) {
  // The arguments are alpha, score, beta. A score equal to either edge of the window is already a
  // bound; only one strictly inside is exact and gets an empty word. The leading blank lets the
  // word follow the score directly.
  EXPECT_STREQ(BoundWord(10, 10, 20), " upperbound");
  EXPECT_STREQ(BoundWord(10, 5, 20), " upperbound");
  EXPECT_STREQ(BoundWord(10, 20, 20), " lowerbound");
  EXPECT_STREQ(BoundWord(10, 30, 20), " lowerbound");
  EXPECT_STREQ(BoundWord(10, 11, 20), "");
  EXPECT_STREQ(BoundWord(-32767, -29999, 32767), "");
}

TEST(MoveToText, CoordinateNotation) {
  EXPECT_STREQ(MoveToText(MakeMoveCode(E2, E4)), "e2e4");
  EXPECT_STREQ(MoveToText(MakeMoveCode(E7, E8, KindPromoteQueen)), "e7e8q");
  EXPECT_STREQ(MoveToText(MakeMoveCode(E7, E8, KindPromoteKnight)), "e7e8n");
  EXPECT_STREQ(MoveToText(MakeMoveCode(B2, A1, KindPromoteRook)), "b2a1r");
  EXPECT_STREQ(MoveToText(MakeMoveCode(G7, H8, KindPromoteBishop)), "g7h8b");
  // Castling is written as the king's own two squares, and en passant below as the pawn's, with no
  // mark of the move kind.
  EXPECT_STREQ(MoveToText(MakeMoveCode(E1, G1, KindCastling)), "e1g1");
  EXPECT_STREQ(MoveToText(MakeMoveCode(E5, D6, KindEnPassant)), "e5d6");
  EXPECT_STREQ(MoveToText(MakeMoveCode(H8, A1)), "h8a1");
  EXPECT_STREQ(MoveToText(0), "NULL");
  // A promotion text after a four-letter one keeps no stale fifth letter, and vice versa.
  MoveToText(MakeMoveCode(E7, E8, KindPromoteQueen));
  EXPECT_STREQ(MoveToText(MakeMoveCode(A2, A3)), "a2a3");
}

class PvReport : public testing::Test {
 protected:
  void SetUp() override {
    // Static, since gtest creates a new fixture object for each test and a member flag would build
    // the tables again every time.
    static bool built = false;
    if (!built) InitEngineTables();
    built = true;
    pos = &MainPosition;
  }

  // Takes the text that follows the word "position" in a command.
  void SetPosition(const char* command) {
    LoadPosition(command);
    Evaluate(pos, -WidestWindow, WidestWindow, 0);
  }

  // Stores each move of the line in the PV table for the position it is played from.
  void StoreLine(const std::vector<Move>& line, bool inHashTable = false) {
    PlyState* root = pos->Current;
    for (Move m : line) {
      // Stored before the move is made, while the position still has the key that the walk will
      // look up. Nothing checks legality here, which lets a test plant an illegal move.
      if (inHashTable) StoreLower(pos->Current->Key, m, 10, 0);
      else StorePvEntry(pos, m, 10, 0);
      if (pos->WhiteToMove) MakeMove<White>(pos, m);
      else MakeMove<Black>(pos, m);
    }
    // Back to the root, last move first. When White is to move, Black made the last move, hence
    // the opposite side in each call. MoveMade must be read before the undo changes Current.
    while (pos->Current != root) {
      const Move m = pos->Current->MoveMade;
      if (pos->WhiteToMove) UndoMove<Black>(pos, m);
      else UndoMove<White>(pos, m);
    }
  }

  std::string Report(int64_t elapsed, int alpha, int score, int beta) {
    testing::internal::CaptureStdout();
    ReportPv(pos, elapsed, alpha, score, beta);
    return testing::internal::GetCapturedStdout();
  }

  Position* pos = nullptr;
};

TEST_F(PvReport, WholeLine) {
  SetPosition("startpos");
  StoreLine({MakeMoveCode(E2, E4), MakeMoveCode(E7, E5)});
  RootBestMove = MakeMoveCode(E2, E4);
  RootBestDepth = 24;
  pos->Nodes = 2000000;
  // Elapsed time is given in microseconds and printed in whole milliseconds. The speed is worked
  // out from those: 2000000 / 1500 = 1333 nodes per millisecond, printed as 1333000. RootBestDepth
  // is printed halved, 24 as 12.
  EXPECT_EQ(Report(1500000, 31, 31, 60),
            "info time 1500 nodes 2000000 nps 1333000 score cp 31 upperbound depth 12 seldepth 0 pv e2e4 e7e5\n");
  EXPECT_EQ(Report(1500000, 0, 60, 60),
            "info time 1500 nodes 2000000 nps 1333000 score cp 60 lowerbound depth 12 seldepth 0 pv e2e4 e7e5\n");
  EXPECT_EQ(Report(1500000, -30000, 29997, 29997),
            "info time 1500 nodes 2000000 nps 1333000 score mate 2 lowerbound depth 12 seldepth 0 pv e2e4 e7e5\n");
  // An odd depth is rounded down, 25 to 12. The 999 microseconds below become 0 ms, for which the
  // speed is printed as 0 instead of being divided.
  RootBestDepth = 25;
  EXPECT_EQ(Report(999, -10, 29997, 30000),
            "info time 0 nodes 2000000 nps 0 score mate 2 depth 12 seldepth 0 pv e2e4 e7e5\n");
  // Without a root move the line is just NULL, although the table still holds a continuation for
  // this position.
  RootBestMove = 0;
  RootBestDepth = 0;
  pos->Nodes = 0;
  EXPECT_EQ(Report(0, -32767, -29999, 32767),
            "info time 0 nodes 0 nps 0 score mate 0 depth 0 seldepth 0 pv NULL\n");
}

TEST_F(PvReport, WalkLeavesPositionCountsAndPacingAlone) {
  SetPosition("fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  // Castling, a capture, en passant after a double step, and a promotion further on.
  StoreLine({MakeMoveCode(E1, G1, KindCastling), MakeMoveCode(C7, C5), MakeMoveCode(D5, C6, KindEnPassant),
             MakeMoveCode(H3, G2), MakeMoveCode(C6, D7), MakeMoveCode(E8, F8), MakeMoveCode(D7, D8, KindPromoteQueen)});
  RootBestMove = MakeMoveCode(E1, G1, KindCastling);
  RootBestDepth = 8;
  PlyState* root = pos->Current;
  const PlyState before = *root;
  uint8_t board[64];
  std::memcpy(board, pos->Board, 64);
  const uint64_t keyCount = pos->KeyCount;
  // Two starting values, so that a walk leaving some fixed number in the counter would fail at
  // least once.
  for (uint64_t counter : {uint64_t(4095), uint64_t(12345)}) {
    pos->Nodes = 777;
    TimeCheckCounter = counter;
    const std::string line = Report(2000, -100, 0, 100);
    EXPECT_NE(line.find(" pv e1g1 c7c5 d5c6 h3g2 c6d7 e8f8 d7d8q\n"), std::string::npos) << line;
    EXPECT_EQ(pos->Nodes, 777u);
    EXPECT_EQ(TimeCheckCounter, counter);
    EXPECT_EQ(pos->Current, root);
    EXPECT_EQ(pos->KeyCount, keyCount);
    EXPECT_EQ(pos->WhiteToMove, 1);
    EXPECT_EQ(std::memcmp(board, pos->Board, 64), 0);
    EXPECT_EQ(root->Key, before.Key);
    EXPECT_EQ(root->MaterialCode, before.MaterialCode);
    EXPECT_EQ(root->Castling, before.Castling);
  }
}

TEST_F(PvReport, TranspositionTableFillsIn) {
  SetPosition("startpos");
  // The last argument sends the line to the transposition table instead of the PV table.
  StoreLine({MakeMoveCode(D2, D4), MakeMoveCode(G8, F6), MakeMoveCode(C2, C4)}, true);
  RootBestMove = MakeMoveCode(D2, D4);
  EXPECT_NE(Report(0, -1, 0, 1).find(" pv d2d4 g8f6 c2c4\n"), std::string::npos);
}

TEST_F(PvReport, RepetitionEndsTheLine) {
  SetPosition("startpos");
  // Back to the start position: the move that repeats it is the last one printed.
  StoreLine({MakeMoveCode(G1, F3), MakeMoveCode(G8, F6), MakeMoveCode(F3, G1), MakeMoveCode(F6, G8),
             MakeMoveCode(B1, C3)});
  RootBestMove = MakeMoveCode(G1, F3);
  // The fifth move was stored for the starting position again, so a walk that ignored the
  // repetition would find a stored move there and go on. The newline in the expected text proves
  // that it stops.
  EXPECT_NE(Report(0, -1, 0, 1).find(" pv g1f3 g8f6 f3g1 f6g8\n"), std::string::npos);
}

TEST_F(PvReport, ImplausibleStoredMoveEndsTheLine) {
  SetPosition("startpos");
  StoreLine({MakeMoveCode(E2, E4)});
  // Stored for the position after e2e4: a White move, and one whose piece is gone.
  MakeMove<White>(pos, MakeMoveCode(E2, E4));
  // Stored by hand, because StoreLine would also play this impossible move for Black.
  StorePvEntry(pos, MakeMoveCode(E2, E4), 10, 0);
  UndoMove<White>(pos, MakeMoveCode(E2, E4));
  RootBestMove = MakeMoveCode(E2, E4);
  EXPECT_NE(Report(0, -1, 0, 1).find(" pv e2e4\n"), std::string::npos);
}

// A colliding entry can hold a move that is plausible but illegal, like that of a pinned piece:
// the line stops before it, and the position is still taken back to the root.
TEST_F(PvReport, MoveIntoCheckEndsTheLine) {
  for (bool mirrored : {false, true}) {
    for (bool inHashTable : {false, true}) {
      SCOPED_TRACE(std::string(mirrored ? "Black" : "White") + (inHashTable ? ", hash table" : ", PV table"));
      // XOR with 56 flips the rank and keeps the file: h1 becomes h8, e7 becomes e2.
      const int flip = mirrored ? 56 : 0;
      const std::string fen = "4k3/4n3/8/8/8/8/8/K6R w - - 0 1";
      SetPosition(("fen " + (mirrored ? MirrorFen(fen) : fen)).c_str());
      PlyState* root = pos->Current;
      // The rook pins the knight, then the knight "moves": then a king move that is legal again.
      StoreLine({MakeMoveCode(H1 ^ flip, E1 ^ flip), MakeMoveCode(E7 ^ flip, C6 ^ flip),
                 MakeMoveCode(A1 ^ flip, B1 ^ flip)}, inHashTable);
      RootBestMove = MakeMoveCode(H1 ^ flip, E1 ^ flip);
      const std::string report = Report(0, -1, 0, 1);
      EXPECT_NE(report.find(mirrored ? " pv h8e8\n" : " pv h1e1\n"), std::string::npos) << report;
      EXPECT_EQ(pos->Current, root);
    }
  }
}

// The last legal move in generation order (a quiet one while there are any) that reaches a
// position not yet on the line.
template <Side Us> Move FreshMove(Position* pos, const std::vector<HashKey>& seen) {
  MoveListEntry list[FullMoveListSize];
  AttackPrepass(pos);
  MoveListEntry* end = GenerateAllMoves<Us>(pos, list);
  // Walks from the last entry to the first; an empty list goes straight to the return of 0.
  for (MoveListEntry* e = end; e-- > list;) {
    const Move m = MoveOf(*e);
    MakeMove<Us>(pos, m);
    AttackPrepass(pos);
    // Generated moves may leave the own king attacked, so each is tried on the board and tested
    // for the side that just moved. It is undone before the result is used, leaving the position
    // as the caller had it.
    const bool ok = !KingAttacked<Us>(pos) &&
                    std::find(seen.begin(), seen.end(), pos->Current->Key) == seen.end();
    UndoMove<Us>(pos, m);
    if (ok) return m;
  }
  return 0;
}

TEST_F(PvReport, LongLinesStopAt250Moves) {
  SetPosition("startpos");
  // Includes the root, so that no position occurs twice: a repetition would end the printed line
  // before the limit, and a second move stored for the same position could displace the first.
  std::vector<HashKey> seen = {pos->Current->Key};
  std::vector<Move> line;
  PlyState* root = pos->Current;
  while (line.size() < 300) {
    const Move m = pos->WhiteToMove ? FreshMove<White>(pos, seen) : FreshMove<Black>(pos, seen);
    if (m == 0) break;
    line.push_back(m);
    if (pos->WhiteToMove) MakeMove<White>(pos, m);
    else MakeMove<Black>(pos, m);
    seen.push_back(pos->Current->Key);
  }
  while (pos->Current != root) {
    const Move m = pos->Current->MoveMade;
    if (pos->WhiteToMove) UndoMove<Black>(pos, m);
    else UndoMove<White>(pos, m);
  }
  // Makes sure that the line really exceeds the limit, as FreshMove may run out of moves before
  // 300.
  ASSERT_GT(line.size(), 260u);
  StoreLine(line);
  RootBestMove = line[0];
  const std::string report = Report(0, -1, 0, 1);
  const std::string pv = report.substr(report.find(" pv ") + 4);
  // 250 moves have 249 blanks between them; the closing newline is not counted.
  EXPECT_EQ(std::count(pv.begin(), pv.end(), ' '), 249) << pv;
  EXPECT_EQ(pos->Current, root);
}

}  // namespace
