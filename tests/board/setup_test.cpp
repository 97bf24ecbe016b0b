// Position setup in-process: the fields a FEN record and a move list leave behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/makemove.h"
#include "movegen/generators.h"
#include "board/setup.h"
#include "engine/game.h"
#include "board/zobrist.h"
#include "engine/engine.h"
#include "eval/evaluate.h"
#include "movegen/history.h"

namespace {

class SetupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool built = false;
    if (!built) InitEngineTables();
    built = true;
  }
  void SetUp() override {
    pos = &MainPosition;
    NewGame(pos);
  }

  // Runs a "position" command the way the dispatcher hands it over: text ending in two zeros.
  void Command(const std::string& text) {
    std::string line = text;
    line.append(2, '\0');
    ParsePositionCommand(pos, line.data());
  }
  void Fen(const std::string& fen) { Command("fen " + fen); }

  // Everything a fresh setup derives from the board agrees with what the position holds.
  void ExpectConsistent(int line = __builtin_LINE()) {
    SCOPED_TRACE(testing::Message() << "checked at line " << line);
    const PositionSums sums = ComputePositionSums(pos);
    const PlyState* ply = pos->Current;
    EXPECT_EQ(ply->Key, sums.Key);
    EXPECT_EQ(ply->PawnKey, sums.PawnKey);
    EXPECT_EQ(ply->MaterialCode & ~MaterialOverflow, sums.MaterialCode & ~MaterialOverflow);
    EXPECT_EQ(ply->PstScore, sums.PstScore);
    Bitboard all[2] = {0, 0};
    for (Square s = 0; s < 64; ++s) {
      const int c = pos->Board[s];
      for (int code = 1; code < 16; ++code) {
        if (code == 8) continue;
        EXPECT_EQ((pos->PieceBoards[code] >> s) & 1, Bitboard(c == code)) << "square " << s;
      }
      if (c) all[IsBlackPiece(c)] |= Bit(s);
    }
    EXPECT_EQ(pos->PieceBoards[WhiteAll], all[0]);
    EXPECT_EQ(pos->PieceBoards[BlackAll], all[1]);
    EXPECT_EQ(pos->Occupied, all[0] | all[1]);
    Bitboard fileMajor = 0, anti = 0, diag = 0;
    for (Bitboard b = pos->Occupied; b;) {
      const Square s = PopLowest(&b);
      fileMajor |= FileMajorBit[s];
      anti |= AntiDiagonalBit[s];
      diag |= DiagonalBit[s];
    }
    if (!RotatedCopiesKept) fileMajor = anti = diag = 0;  // left untouched where unread
    EXPECT_EQ(pos->OccupiedFileMajor, fileMajor);
    EXPECT_EQ(pos->OccupiedAntiDiagonal, anti);
    EXPECT_EQ(pos->OccupiedDiagonal, diag);
    EXPECT_EQ(pos->Board[pos->WhiteKingSquare], WhiteKing);
    EXPECT_EQ(pos->Board[pos->BlackKingSquare], BlackKing);
  }

  Position* pos = nullptr;
};

TEST_F(SetupTest, StartposFields) {
  Command("startpos");
  const PlyState* ply = pos->Current;
  EXPECT_EQ(pos->Current, pos->PlyStack);
  EXPECT_EQ(ply->Castling, 15);
  EXPECT_EQ(ply->EpSquare, 0);
  EXPECT_EQ(ply->Rule50, 0);
  EXPECT_EQ(pos->WhiteToMove, 1);
  EXPECT_EQ(PhaseOf(ply->MaterialCode), 32u);
  EXPECT_EQ(ply->MaterialCode & MaterialOverflow, 0u);
  EXPECT_EQ(pos->Board[C1], WhiteDarkBishop);
  EXPECT_EQ(pos->Board[F1], WhiteLightBishop);
  EXPECT_EQ(pos->Board[C8], BlackLightBishop);
  EXPECT_EQ(pos->Board[F8], BlackDarkBishop);
  EXPECT_EQ(pos->Height, 0);
  EXPECT_NE(Session, SessionState::NoPosition);
  ExpectConsistent();
}

// The new game and "position startpos" build the same record, field by field.
TEST_F(SetupTest, NewGameEqualsStartpos) {
  uint8_t board[64];
  std::memcpy(board, pos->Board, 64);
  const PlyState fresh = *pos->Current;
  const Bitboard occupied[4] = {pos->Occupied, pos->OccupiedFileMajor, pos->OccupiedAntiDiagonal,
                                pos->OccupiedDiagonal};
  Bitboard boards[16];
  std::memcpy(boards, pos->PieceBoards, sizeof(boards));
  Command("startpos");
  EXPECT_EQ(std::memcmp(board, pos->Board, 64), 0);
  EXPECT_EQ(std::memcmp(boards, pos->PieceBoards, sizeof(boards)), 0);
  EXPECT_EQ(occupied[0], pos->Occupied);
  EXPECT_EQ(occupied[1], pos->OccupiedFileMajor);
  EXPECT_EQ(occupied[2], pos->OccupiedAntiDiagonal);
  EXPECT_EQ(occupied[3], pos->OccupiedDiagonal);
  EXPECT_EQ(fresh.Key, pos->Current->Key);
  EXPECT_EQ(fresh.PawnKey, pos->Current->PawnKey);
  EXPECT_EQ(fresh.MaterialCode, pos->Current->MaterialCode);
  EXPECT_EQ(fresh.PstScore, pos->Current->PstScore);
  EXPECT_EQ(fresh.StaticEval, pos->Current->StaticEval);
  EXPECT_EQ(fresh.WhiteAttacks, pos->Current->WhiteAttacks);
  EXPECT_EQ(fresh.BlackAttacks, pos->Current->BlackAttacks);
}

TEST_F(SetupTest, MoveListBuildsTheGameLine) {
  const uint64_t nodes = pos->Nodes.load();
  Command("startpos moves e2e4 e7e5 g1f3");
  EXPECT_EQ(pos->Current, pos->PlyStack + 3);
  EXPECT_EQ(pos->Height, 0);
  EXPECT_EQ(pos->WhiteToMove, 0);
  EXPECT_EQ(pos->Nodes.load(), nodes);  // setting up a game is not search work
  EXPECT_LE(TimeCheckCounter, 1u);
  EXPECT_EQ(pos->Board[F3], WhiteKnight);
  EXPECT_EQ(pos->Board[E5], BlackPawn);
  EXPECT_EQ(pos->Current->MoveMade, MakeMoveCode(G1, F3));
  // The key history mirrors the game line.
  EXPECT_EQ(pos->KeyCount, 3u);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(pos->KeyHistory[i], pos->PlyStack[i].Key) << i;
  // The attack records of the final position are filled.
  EXPECT_NE(pos->Current->BlackAttacks, 0u);
  ExpectConsistent();

  // A new position command starts the line again from the first record.
  Command("startpos moves d2d4");
  EXPECT_EQ(pos->Current, pos->PlyStack + 1);
  EXPECT_EQ(pos->KeyCount, 1u);
}

TEST_F(SetupTest, DoubleStepSetsEpOnlyWhenACaptureIsPossible) {
  Command("startpos moves e2e4");
  EXPECT_EQ(pos->Current->EpSquare, 0);
  Command("startpos moves e2e4 d7d5 e4e5 f7f5");
  EXPECT_EQ(pos->Current->EpSquare, F6);
  Command("startpos moves e2e4 d7d5 e4e5 f7f5 e5f6");
  EXPECT_EQ(pos->Board[F5], Empty);
  EXPECT_EQ(pos->Board[F6], WhitePawn);
  ExpectConsistent();
}

TEST_F(SetupTest, FenEpFieldIsFiltered) {
  struct {
    const char* Fen;
    int Ep;
  } cases[] = {
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", E3},  // d4 pawn can take
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},    // no black pawn beside
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", E6},
      {"4k3/8/8/4pP2/8/8/8/4K3 w - e6 0 1", E6},
      {"4k3/8/8/4p2P/8/8/8/4K3 w - e6 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", 0},  // no pawns at all
      {"4k3/8/3P4/8/8/8/8/4K3 w - e7 0 1", 0},  // d6 pawn "attacks" e7, but e7 is no ep square
      {"4k3/8/8/8/8/8/8/4K3 w - a1 0 1", 0},
  };
  for (const auto& c : cases) {
    Fen(c.Fen);
    EXPECT_EQ(pos->Current->EpSquare, c.Ep) << c.Fen;
    ExpectConsistent();
  }
}

TEST_F(SetupTest, CastlingTextsInCanonicalOrder) {
  const char* texts[16] = {"-",  "K",  "Q",  "KQ",  "k",  "Kk",  "Qk",  "KQk",
                           "q",  "Kq", "Qq", "KQq", "kq", "Kkq", "Qkq", "KQkq"};
  for (int rights = 0; rights < 16; ++rights) {
    Fen(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + texts[rights] + " - 0 1");
    EXPECT_EQ(pos->Current->Castling, rights) << texts[rights];
    EXPECT_EQ(pos->Current->Key, ComputePositionSums(pos).Key);
  }
}

TEST_F(SetupTest, CountersAndFourFieldRecords) {
  Fen("4k3/8/8/8/8/8/8/4K3 b - - 37 80");
  EXPECT_EQ(pos->Current->Rule50, 37);
  EXPECT_EQ(pos->WhiteToMove, 0);
  // Without the counters the move list still follows, and the half-move count is 0.
  Fen("4k3/8/8/8/8/8/8/4K3 w - - moves e1e2 e8d7");
  EXPECT_EQ(pos->Current, pos->PlyStack + 2);
  EXPECT_EQ(pos->PlyStack[0].Rule50, 0);
  EXPECT_EQ(pos->Board[E2], WhiteKing);
  EXPECT_EQ(pos->Board[D7], BlackKing);
  Fen("4k3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_EQ(pos->Current, pos->PlyStack);
  EXPECT_NE(Session, SessionState::NoPosition);
  // The half-move count alone is accepted as well.
  Fen("4k3/8/8/8/8/8/8/4K3 w - - 12 moves e1d1");
  EXPECT_EQ(pos->PlyStack[0].Rule50, 12);
  EXPECT_EQ(pos->Board[D1], WhiteKing);
}

TEST_F(SetupTest, PlacementDetails) {
  // Rank 1 ends the field once it is complete; a short field leaves squares empty.
  Fen("4k3/8/8/8/8/8/8/4K3xyz w - - 0 1");
  EXPECT_EQ(pos->Board[E1], WhiteKing);
  Fen("4k3/8/4K3 w - - 0 1");
  EXPECT_EQ(pos->Board[E6], WhiteKing);
  EXPECT_EQ(PopCount(pos->Occupied), 2);
  // Bishop codes follow the square colour.
  Fen("4k3/8/8/8/8/8/8/1BB1K2b w - - 0 1");
  EXPECT_EQ(pos->Board[B1], WhiteLightBishop);
  EXPECT_EQ(pos->Board[C1], WhiteDarkBishop);
  EXPECT_EQ(pos->Board[H1], BlackLightBishop);
}

TEST_F(SetupTest, MaterialOverflowOutsideTheTableCounts) {
  Fen("4k3/8/8/8/8/8/8/1B1BK3 w - - 0 1");  // two light-square bishops
  EXPECT_NE(Session, SessionState::NoPosition);
  EXPECT_EQ(pos->Board[B1], WhiteLightBishop);
  EXPECT_EQ(pos->Board[D1], WhiteLightBishop);
  EXPECT_NE(pos->Current->MaterialCode & MaterialOverflow, 0u);
  Fen("4k3/8/8/8/8/8/8/1BB1K3 w - - 0 1");  // one of each colour fits the table
  EXPECT_EQ(pos->Current->MaterialCode & MaterialOverflow, 0u);
  Fen("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1");
  EXPECT_NE(pos->Current->MaterialCode & MaterialOverflow, 0u);
  Fen("nnn1k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_NE(pos->Current->MaterialCode & MaterialOverflow, 0u);
  Fen("r2rk2r/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_NE(pos->Current->MaterialCode & MaterialOverflow, 0u);
  Fen("rn1qk1nr/8/8/8/8/8/8/RN1QK1NR w - - 0 1");
  EXPECT_EQ(pos->Current->MaterialCode & MaterialOverflow, 0u);
}

TEST_F(SetupTest, SpecialMovesOfTheList) {
  Fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8");
  EXPECT_EQ(pos->Board[G1], WhiteKing);
  EXPECT_EQ(pos->Board[F1], WhiteRook);
  EXPECT_EQ(pos->Board[H1], Empty);
  EXPECT_EQ(pos->Board[C8], BlackKing);
  EXPECT_EQ(pos->Board[D8], BlackRook);
  EXPECT_EQ(pos->Board[A8], Empty);
  EXPECT_EQ(pos->Current->Castling, 0);
  ExpectConsistent();

  Fen("8/P3k3/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q");
  EXPECT_EQ(pos->Board[A8], WhiteQueen);
  Fen("8/P3k3/8/8/8/8/8/4K3 w - - 0 1 moves a7a8b");
  EXPECT_EQ(pos->Board[A8], WhiteLightBishop);
  Fen("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7b8b");
  EXPECT_EQ(pos->Board[B8], WhiteDarkBishop);
  Fen("4k3/8/8/8/8/8/p7/4K3 b - - 0 1 moves a2a1n");
  EXPECT_EQ(pos->Board[A1], BlackKnight);
  ExpectConsistent();
  // Extra blanks between moves are skipped.
  Command("startpos moves e2e4   e7e5  ");
  EXPECT_EQ(pos->Current, pos->PlyStack + 2);
}

TEST_F(SetupTest, OtherFirstWords) {
  Command("startpos moves e2e4");
  const PlyState* before = pos->Current;
  const HashKey key = before->Key;
  Command("foo");
  EXPECT_EQ(pos->Current, before);
  EXPECT_EQ(pos->Current->Key, key);
  // "moves" as the first word continues the current game line.
  Command("moves e7e5");
  EXPECT_EQ(pos->Current, pos->PlyStack + 2);
  EXPECT_EQ(pos->Board[E5], BlackPawn);
  Command("");
  EXPECT_EQ(pos->Current, pos->PlyStack + 2);
}

TEST_F(SetupTest, NewGameClearsTheLearningTables) {
  History[0][WhitePawn][E4] = 5;
  History[3][BlackKnight][F6] = 0xf000;
  PositionalGain[0][WhiteKnight][G1][F3] = 77;
  Session = SessionState::Idle;
  NewGame(pos);
  EXPECT_EQ(History[0][WhitePawn][E4], 0x800);
  EXPECT_EQ(History[3][BlackKnight][F6], 0x800);
  EXPECT_EQ(PositionalGain[0][WhiteKnight][G1][F3], 0);
  EXPECT_EQ(Session, SessionState::FreshGame);
  EXPECT_EQ(pos->KeyCount, 0u);
  EXPECT_EQ(pos->Height, 0);
  EXPECT_NE(Session, SessionState::NoPosition);
}

TEST_F(SetupTest, FreshGamePositionClearsPositionalGain) {
  PositionalGain[1][WhitePawn][E2][E4] = 9;
  Session = SessionState::FreshGame;
  Command("startpos");
  EXPECT_EQ(PositionalGain[1][WhitePawn][E2][E4], 0);
  PositionalGain[1][WhitePawn][E2][E4] = 9;
  Session = SessionState::Idle;  // a search has run since the new game
  Command("startpos");
  EXPECT_EQ(PositionalGain[1][WhitePawn][E2][E4], 9);
  PositionalGain[1][WhitePawn][E2][E4] = 0;
}

TEST_F(SetupTest, LongestAcceptedGameLine) {
  // Knights out and back: every four plies repeat the start.
  std::string moves;
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < MaxGamePlies; ++i) moves += std::string(" ") + cycle[i % 4];
  Command("startpos moves" + moves);
  EXPECT_EQ(pos->Current, pos->PlyStack + MaxGamePlies);
  EXPECT_EQ(pos->KeyCount, uint64_t(MaxGamePlies));
  ExpectConsistent();
}

}  // namespace

namespace {

// The generators list the pinned knight's move; the move list must still refuse it.
TEST_F(SetupTest, ListedMoveLeavingTheKingAttackedIsRefused) {
  Fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  AttackPrepass(pos);
  MoveListEntry list[FullMoveListSize];
  MoveListEntry* end = GenerateAllMoves<White>(pos, list);
  bool listed = false;
  for (MoveListEntry* e = list; e < end; ++e) listed |= (*e & MoveMask) == MakeMoveCode(E2, C3);
  ASSERT_TRUE(listed);
  EXPECT_EXIT(Fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1 moves e2c3"), ::testing::ExitedWithCode(1), "");
  // The same knight may move once the pin is gone.
  Fen("4k3/4r3/8/8/8/8/4N3/3K4 w - - 0 1 moves e2c3");
  EXPECT_EQ(pos->Board[C3], WhiteKnight);
}

}  // namespace
