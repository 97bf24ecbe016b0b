/*
 * Makes moves on hand-set positions, checks the resulting state against a fresh computation from
 * the board, then undoes them and compares with a snapshot taken beforehand. A table of single
 * moves drives one parameterised test, while separate tests pin exact key changes, a long game
 * line, null moves and the time check counter. The order within a test matters: the position is
 * loaded first, the move text is parsed while the moving piece still stands on its from-square,
 * and the snapshot precedes the make. Moves are undone in reverse order with the same move code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "test_support.h"

namespace {

// Shared fixture for the table-driven and the single tests. GoogleTest builds a new fixture object
// for every test, so changes to pos, such as another ThreadIndex, need no clean-up, whereas
// globals such as TimeCheckCounter do.
class MakeMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureEngineTables();
    // Guard against passing vacuously on empty tables.
    ASSERT_NE(ZobristSide, 0u);
    // With zeroed tables the incremental and the fresh sums would both be 0 and agree whatever
    // make did. A fatal failure in SetUp also keeps the test body from running.
    ASSERT_NE(PieceSquare[WhitePawn][A2], 0);
  }

  // Sets up a placement field, side, castling rights and ep square, Rule50 at 7.
  void Load(const char* placement, bool whiteToMove, uint8_t castling = 0, int ep = 0) {
    // LoadBoard takes one piece code per square, so the placement text is expanded into this
    // buffer first. Only the placement field goes through the parser; side, rights and ep square
    // come from the arguments.
    uint8_t board[64];
    ParseFenBoard(board, placement);
    LoadBoard(pos.get(), board, whiteToMove, castling, uint8_t(ep), 7);
    PlyState* ply = pos->Current;
    // Fields make never copies forward: give them values that would show up if it did.
    ply->StaticEval = 123;
    ply->PositionalEval = -45;
    ply->LazyCount = 2;
    ply->MaterialFlags = 0xa3;
    ply->WhiteAttacks = 0x1234;
    ply->BlackXrayBlockers = 0x5678;
  }

  // Coordinate text to a move, recognising castling, en passant and promotion as the board shows.
  Move Parse(const char* text) const {
    // Squares count from a1 = 0 along the ranks, so "e2" is 4 + 8 * 1 = 12 and "e4" is 4 + 8 * 3 =
    // 28.
    const Square from = (text[0] - 'a') + 8 * (text[1] - '1');
    const Square to = (text[2] - 'a') + 8 * (text[3] - '1');
    int kind = KindOrdinary;
    const int p = pos->Board[from];
    // An ordinary king step changes the square number by 1, 7, 8 or 9, so a difference of 2 can
    // only be castling: e1g1 goes from 4 to 6.
    if (KindOf(p) == King && (from - to == 2 || to - from == 2)) kind = KindCastling;
    // An EpSquare of 0 means there is none, yet 0 is also the number of a1, hence the extra test.
    // This reads the current record, so the text must be parsed before the move is made.
    if (KindOf(p) == Pawn && to == pos->Current->EpSquare && to != 0) kind = KindEnPassant;
    // The position in "nbrq" is added to the knight's kind, so the four promotion kinds must be
    // consecutive in that order; "q" adds 3. Both bishop colours share one kind. For a
    // four-character move text[4] is the terminating zero and the kind stays as found above.
    if (text[4]) kind = std::string("nbrq").find(text[4]) + KindPromoteKnight;
    return MakeMoveCode(from, to, kind);
  }

  // Picks the routine by the side to move before the call; the call itself flips WhiteToMove,
  // which is why Undo tests the same field the other way round.
  void Make(Move m) {
    if (pos->WhiteToMove) MakeMoveWhite(pos.get(), m); else MakeMoveBlack(pos.get(), m);
  }
  // Undo is called by the side that made the move, i.e. the one not to move now.
  void Undo(Move m) {
    if (pos->WhiteToMove) UndoMoveBlack(pos.get(), m); else UndoMoveWhite(pos.get(), m);
  }

  // Board, bitboards, occupancy copies and king squares describe the same position;
  // the incremental sums match a fresh computation (MaterialOverflow may stay set after promotions).
  void ExpectConsistent(const std::string& where) {
    SCOPED_TRACE(where);
    // Rebuilt from Board alone, so Board is the reference for the other copies. Entries 0 and 8
    // collect the white and the black pieces, the rest are indexed by piece code.
    Bitboard boards[16] = {};
    Bitboard occ = 0, fileMajor = 0, anti = 0, diag = 0;
    for (Square s = 0; s < 64; ++s) {
      const int c = pos->Board[s];
      // Code 8 is no piece: its entry holds the union of the black pieces, so a square carrying it
      // would corrupt that union.
      ASSERT_NE(c, 8);
      if (!c) continue;
      boards[c] |= Bit(s);
      boards[c & 8] |= Bit(s);
      occ |= Bit(s);
      fileMajor |= FileMajorBit[s];
      anti |= AntiDiagonalBit[s];
      diag |= DiagonalBit[s];
      // Bishops have separate codes for light and dark squares, so a promotion must choose the
      // code from its destination: a7a8b gives a light bishop, a7b8b a dark one.
      if (KindOf(c) == LightBishop || KindOf(c) == DarkBishop) {
        EXPECT_EQ(KindOf(c) == DarkBishop, IsDarkSquare(s)) << "bishop code on square " << s;
      }
      if (c == WhiteKing) {
        EXPECT_EQ(pos->WhiteKingSquare, s);
      }
      if (c == BlackKing) {
        EXPECT_EQ(pos->BlackKingSquare, s);
      }
    }
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pos->PieceBoards[c], boards[c]) << "PieceBoards " << c;
    EXPECT_EQ(pos->Occupied, occ);
    if (!RotatedCopiesKept) fileMajor = anti = diag = 0;  // left untouched where unread
    EXPECT_EQ(pos->OccupiedFileMajor, fileMajor);
    EXPECT_EQ(pos->OccupiedAntiDiagonal, anti);
    EXPECT_EQ(pos->OccupiedDiagonal, diag);

    const PositionSums sums = ComputePositionSums(pos.get());
    const PlyState* ply = pos->Current;
    EXPECT_EQ(ply->Key, sums.Key);
    EXPECT_EQ(ply->PawnKey, sums.PawnKey);
    // The overflow bit is left out of the equality and checked in one direction below: if the
    // fresh computation sets it, the incremental code must have it too, but the incremental code
    // may hold it when the fresh one does not.
    EXPECT_EQ(ply->MaterialCode & ~MaterialOverflow, sums.MaterialCode & ~MaterialOverflow);
    if (sums.MaterialCode & MaterialOverflow) {
      EXPECT_TRUE(ply->MaterialCode & MaterialOverflow);
    }
    EXPECT_EQ(ply->PstScore, sums.PstScore);
    // KeyCount is the index of the current position's key, not the number of stored keys: it is 0
    // at the loaded position, whose key is entry 0.
    EXPECT_EQ(pos->KeyHistory[pos->KeyCount], ply->Key);
  }

  void ExpectRestored(const PositionSnapshot& before, const std::string& where) {
    EXPECT_TRUE(GivesBack(before, pos.get())) << where;
  }

  LocalPosition pos;
};

// One starting position, one move and the state expected after it. The side, rights and ep square
// are passed to Load because the placement text lacks them.
struct Case {
  const char* name;
  const char* placement;
  bool white;
  // A mask of rights: 1 and 2 are White's king and queen side, 4 and 8 Black's. A move from or a
  // capture on a rook's home square drops one bit, so taking the rook on h8 turns 12 into 8; a
  // king move drops both of its side's bits, 15 to 12 for White.
  uint8_t castling;
  int ep;
  const char* move;
  // Expectations after the move.
  int captured;
  // The code on the destination after the move, which for a promotion is the new piece and for
  // castling the king.
  int pieceOnTo;
  uint8_t castlingAfter;
  // Set only if an enemy pawn stands beside the destination: e2e4 gives E3 with a black pawn on d4
  // or f4, but 0 when the pawn is White's own or when a2a4 meets a pawn on h4, at the far end of
  // the rank.
  int epAfter;
  // Quiet piece moves give 8; captures, pawn moves and also castling give 0.
  int rule50After;  // the position starts at 7
  // Make can set this bit where a fresh computation need not: promoting to a second knight expects
  // true, although the setup tests expect two knights a side to leave it clear. A light and a dark
  // bishop together do not set it.
  bool overflow;
};
// A failing case is shown by its name, not by a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// En passant rows expect a captured code of 0 although a pawn disappears. Several rows come in
// pairs that differ in one condition, such as a second dark bishop against a light one beside it,
// so a changed row should keep its counterpart meaningful.
const Case Cases[] = {
    {"WhiteKingSideCastle", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", true, 15, 0, "e1g1",
     0, WhiteKing, 12, 0, 0, false},
    {"WhiteQueenSideCastle", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", true, 15, 0, "e1c1",
     0, WhiteKing, 12, 0, 0, false},
    {"BlackKingSideCastle", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", false, 15, 0, "e8g8",
     0, BlackKing, 3, 0, 0, false},
    {"BlackQueenSideCastle", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", false, 15, 0, "e8c8",
     0, BlackKing, 3, 0, 0, false},
    {"WhiteEnPassant", "4k3/8/8/3pP3/8/8/8/4K3", true, 0, D6, "e5d6",
     0, WhitePawn, 0, 0, 0, false},
    {"BlackEnPassant", "4k3/8/8/8/3Pp3/8/8/4K3", false, 0, D3, "e4d3",
     0, BlackPawn, 0, 0, 0, false},
    {"WhitePromoteKnight", "4k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7a8n",
     0, WhiteKnight, 0, 0, 0, false},
    {"WhitePromoteBishopLight", "4k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7a8b",
     0, WhiteLightBishop, 0, 0, 0, false},
    {"WhitePromoteRook", "4k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7a8r",
     0, WhiteRook, 0, 0, 0, false},
    {"WhitePromoteQueen", "4k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7a8q",
     0, WhiteQueen, 0, 0, 0, false},
    {"WhitePromoteBishopDarkCapture", "1n2k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7b8b",
     BlackKnight, WhiteDarkBishop, 0, 0, 0, false},
    {"WhitePromoteKnightCapture", "1n2k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7b8n",
     BlackKnight, WhiteKnight, 0, 0, 0, false},
    {"WhitePromoteRookCaptureRook", "r3k3/1P6/8/8/8/8/8/4K3", true, 8, 0, "b7a8r",
     BlackRook, WhiteRook, 0, 0, 0, false},
    {"WhitePromoteQueenCapture", "1r2k3/P7/8/8/8/8/8/4K3", true, 0, 0, "a7b8q",
     BlackRook, WhiteQueen, 0, 0, 0, false},
    {"BlackPromoteBishopDark", "4k3/8/8/8/8/8/p7/4K3", false, 0, 0, "a2a1b",
     0, BlackDarkBishop, 0, 0, 0, false},
    {"BlackPromoteKnight", "4k3/8/8/8/8/8/p7/4K3", false, 0, 0, "a2a1n",
     0, BlackKnight, 0, 0, 0, false},
    {"BlackPromoteRook", "4k3/8/8/8/8/8/p7/4K3", false, 0, 0, "a2a1r",
     0, BlackRook, 0, 0, 0, false},
    {"BlackPromoteQueen", "4k3/8/8/8/8/8/p7/4K3", false, 0, 0, "a2a1q",
     0, BlackQueen, 0, 0, 0, false},
    {"BlackPromoteBishopLightCapture", "4k3/8/8/8/8/8/p7/1N2K3", false, 0, 0, "a2b1b",
     WhiteKnight, BlackLightBishop, 0, 0, 0, false},
    {"BlackPromoteQueenCaptureRookHome", "4k3/8/8/8/8/8/1p6/R3K3", false, 2, 0, "b2a1q",
     WhiteRook, BlackQueen, 0, 0, 0, false},
    {"SecondQueenOverflows", "4k3/P7/8/8/8/8/8/Q3K3", true, 0, 0, "a7a8q",
     0, WhiteQueen, 0, 0, 0, true},
    {"SecondKnightOverflows", "4k3/P7/8/8/8/8/8/N3K3", true, 0, 0, "a7a8n",
     0, WhiteKnight, 0, 0, 0, true},
    {"SecondDarkBishopOverflows", "1n2k3/P7/8/8/8/8/8/2B1K3", true, 0, 0, "a7b8b",
     BlackKnight, WhiteDarkBishop, 0, 0, 0, true},
    {"LightBishopBesideDarkFits", "1n2k3/P7/8/8/8/8/8/3BK3", true, 0, 0, "a7b8b",
     BlackKnight, WhiteDarkBishop, 0, 0, 0, false},
    {"BlackSecondQueenOverflows", "4k3/8/8/8/8/8/p6q/4K3", false, 0, 0, "a2a1q",
     0, BlackQueen, 0, 0, 0, true},
    {"DoubleStepAlone", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, 15, 0, "e2e4",
     0, WhitePawn, 15, 0, 0, false},
    {"DoubleStepBesideBlackPawn", "4k3/8/8/8/3p4/8/4P3/4K3", true, 0, 0, "e2e4",
     0, WhitePawn, 0, E3, 0, false},
    {"DoubleStepOtherSideBlackPawn", "4k3/8/8/8/5p2/8/4P3/4K3", true, 0, 0, "e2e4",
     0, WhitePawn, 0, E3, 0, false},
    {"DoubleStepNoWrapAcrossBoardEdge", "4k3/8/8/8/7p/8/P7/4K3", true, 0, 0, "a2a4",
     0, WhitePawn, 0, 0, 0, false},
    {"DoubleStepOwnPawnBesideIgnored", "4k3/8/8/8/3P4/8/4P3/4K3", true, 0, 0, "e2e4",
     0, WhitePawn, 0, 0, 0, false},
    {"BlackDoubleStepBesideWhitePawn", "4k3/3p4/8/4P3/8/8/8/4K3", false, 0, 0, "d7d5",
     0, BlackPawn, 0, D6, 0, false},
    {"BlackDoubleStepAlone", "4k3/3p4/8/8/4P3/8/8/4K3", false, 0, 0, "d7d5",
     0, BlackPawn, 0, 0, 0, false},
    {"BlackDoubleStepNoWrap", "4k3/p7/8/7P/8/8/8/4K3", false, 0, 0, "a7a5",
     0, BlackPawn, 0, 0, 0, false},
    {"SinglePushClearsEp", "4k3/8/8/3pP3/8/8/1P6/4K3", true, 0, D6, "b2b3",
     0, WhitePawn, 0, 0, 0, false},
    {"CaptureRookOnH8", "r3k2r/8/6N1/8/8/8/8/4K3", true, 12, 0, "g6h8",
     BlackRook, WhiteKnight, 8, 0, 0, false},
    {"CaptureRookOnA1", "4k3/8/8/8/8/1n6/8/R3K2R", false, 3, 0, "b3a1",
     WhiteRook, BlackKnight, 1, 0, 0, false},
    {"WhiteKingMoveLosesBoth", "r3k2r/8/8/8/8/8/8/R3K2R", true, 15, 0, "e1e2",
     0, WhiteKing, 12, 0, 8, false},
    {"BlackKingMoveLosesBoth", "r3k2r/8/8/8/8/8/8/R3K2R", false, 15, 0, "e8d8",
     0, BlackKing, 3, 0, 8, false},
    {"WhiteRookMoveLosesOne", "r3k2r/8/8/8/8/8/8/R3K2R", true, 15, 0, "h1h5",
     0, WhiteRook, 14, 0, 8, false},
    {"BlackRookMoveLosesOne", "r3k2r/8/8/8/8/8/8/R3K2R", false, 15, 0, "a8a3",
     0, BlackRook, 7, 0, 8, false},
    {"KingCapturesPawn", "4k3/8/8/8/8/8/4p3/4K3", true, 0, 0, "e1e2",
     BlackPawn, WhiteKing, 0, 0, 0, false},
    {"BlackKingCapturesKnight", "4k3/4N3/8/8/8/8/8/4K3", false, 0, 0, "e8e7",
     WhiteKnight, BlackKing, 0, 0, 0, false},
    {"PawnCapturesPawn", "4k3/8/8/3p4/4P3/8/8/4K3", true, 0, 0, "e4d5",
     BlackPawn, WhitePawn, 0, 0, 0, false},
    {"BishopQuietMove", "4k3/8/8/8/8/8/8/2B1K3", true, 0, 0, "c1h6",
     0, WhiteDarkBishop, 0, 0, 8, false},
    {"QueenCapturesQueen", "3qk3/8/8/8/8/8/8/3QK3", false, 0, 0, "d8d1",
     WhiteQueen, BlackQueen, 0, 0, 0, false},
};

// WithParamInterface adds only the parameter, since MakeMoveTest already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class MakeMoveCaseTest : public MakeMoveTest, public ::testing::WithParamInterface<Case> {};

// Make: the new record and the board match a fresh computation and the expected effects;
// the parent record is untouched. Undo: everything is byte-identical to before.
TEST_P(MakeMoveCaseTest, MakeMatchesFreshSumsAndUndoRestores) {
  const Case& c = GetParam();
  Load(c.placement, c.white, c.castling, c.ep);
  const Move m = Parse(c.move);
  // Taken after Load has planted its marker values, so the comparisons also notice a make or undo
  // that disturbs those fields in the parent record.
  const PositionSnapshot before(pos.get());
  const uint64_t nodes = pos->Nodes;
  const uint8_t height = pos->Height;

  Make(m);
  // Fatal because the checks below read the new record through Current. Records lie consecutively,
  // so the child is the next element after the parent.
  ASSERT_EQ(pos->Current, before.Current + 1);
  EXPECT_EQ(pos->KeyCount, before.KeyCount + 1);
  EXPECT_EQ(pos->Height, height + 1);
  EXPECT_EQ(pos->WhiteToMove, c.white ? 0 : 1);
  EXPECT_EQ(pos->Nodes, nodes + 1);
  ExpectConsistent("after make");

  const PlyState* ply = pos->Current;
  EXPECT_EQ(ply->MoveMade, m);
  EXPECT_EQ(ply->Captured, c.captured);
  EXPECT_EQ(pos->Board[MoveTo(m)], c.pieceOnTo);
  EXPECT_EQ(ply->Castling, c.castlingAfter);
  EXPECT_EQ(ply->EpSquare, c.epAfter);
  EXPECT_EQ(ply->Rule50, c.rule50After);
  EXPECT_EQ(bool(ply->MaterialCode & MaterialOverflow), c.overflow);
  EXPECT_EQ(std::memcmp(&before.Ply, before.Current, sizeof(PlyState)), 0)
      << "make wrote into the parent record";

  Undo(m);
  ExpectRestored(before, "after undo");
}

// The row names become test names, so they must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(AllKinds, MakeMoveCaseTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeMoveTest, CastlingMovesTheRookAndKeepsThePawnKeyToKingAndRights) {
  Load("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", true, 15);
  const uint64_t pawnKey = pos->Current->PawnKey;
  MakeMoveWhite(pos.get(), Parse("e1g1"));
  EXPECT_EQ(pos->Board[F1], WhiteRook);
  EXPECT_EQ(pos->Board[H1], Empty);
  EXPECT_EQ(pos->Board[G1], WhiteKing);
  // The pawn key covers the king and the castling rights but no rook, so the rook's move from h1
  // to f1 adds no term. The castling table is indexed by the rights lost: 15 becomes 12, and 15 ^
  // 12 is 3.
  EXPECT_EQ(pos->Current->PawnKey, pawnKey ^ ZobristPiece[WhiteKing][E1] ^
                                       ZobristPiece[WhiteKing][G1] ^ ZobristCastling[3]);
  MakeMoveBlack(pos.get(), Parse("e8c8"));
  EXPECT_EQ(pos->Board[D8], BlackRook);
  EXPECT_EQ(pos->Board[A8], Empty);
  EXPECT_EQ(pos->Board[C8], BlackKing);
  EXPECT_EQ(pos->Current->Castling, 0);
  ExpectConsistent("after both castlings");
}

TEST_F(MakeMoveTest, EnPassantRemovesThePawnBehindTheDestination) {
  Load("4k3/8/8/3pP3/8/8/8/4K3", true, 0, D6);
  MakeMoveWhite(pos.get(), Parse("e5d6"));
  EXPECT_EQ(pos->Board[D5], Empty);
  EXPECT_EQ(pos->Board[D6], WhitePawn);
  EXPECT_EQ(pos->PieceBoards[BlackPawn], 0u);
  // Captured describes the destination square, which was empty, so it cannot reveal an en passant
  // capture; the move's kind has to.
  EXPECT_EQ(pos->Current->Captured, 0);
}

TEST_F(MakeMoveTest, DoubleStepBesideEnemyPawnXorsTheEpKey) {
  Load("4k3/8/8/8/3p4/8/4P3/4K3", true);
  const HashKey key = pos->Current->Key;
  MakeMoveWhite(pos.get(), Parse("e2e4"));
  // The terms are the pawn leaving e2 and arriving on e4, the change of side, and the ep file,
  // counted from a = 0, so e is 4.
  EXPECT_EQ(pos->Current->Key, key ^ ZobristPiece[WhitePawn][E2] ^ ZobristPiece[WhitePawn][E4] ^
                                   ZobristSide ^ ZobristEp[4]);
}

// A line through castling on both wings, an en passant, a capturing promotion that overflows
// the material index, and the overflow staying set on later plies; then unwound move by move.
TEST_F(MakeMoveTest, GameLineMakesAndUnwindsExactly) {
  Load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, 15);
  const char* line[] = {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "e7e6", "f6g7", "f8d6", "g7h8q",
                        "g8f6", "g1f3", "b8c6", "f1c4", "c8d7", "e1g1", "d8e7", "d2d4", "e8c8"};
  std::vector<PositionSnapshot> snapshots;
  std::vector<Move> moves;
  for (const char* text : line) {
    // Entry i holds the state before move i, which is what undoing moves[i] must give back.
    // Parsing inside the loop is needed too, as the text is read against the board of that moment.
    snapshots.emplace_back(pos.get());
    const Move m = Parse(text);
    moves.push_back(m);
    Make(m);
    ExpectConsistent(text);
  }
  const PlyState* last = pos->Current;
  EXPECT_EQ(pos->PlyStack[4].EpSquare, F6);  // after f7f5 beside the pawn on e5
  EXPECT_EQ(pos->PlyStack[5].Captured, 0);   // the en passant
  // PlyStack[n] is the record after n moves, so entry 9 follows g7h8q, where the new queen joins
  // the one on d1.
  EXPECT_TRUE(pos->PlyStack[9].MaterialCode & MaterialOverflow);
  EXPECT_TRUE(last->MaterialCode & MaterialOverflow);
  EXPECT_EQ(last->Castling, 0);
  EXPECT_EQ(pos->Board[D8], BlackRook);
  EXPECT_EQ(pos->Board[F1], WhiteRook);
  EXPECT_EQ(pos->Height, 18);

  // The test compares before it decrements, so the body sees 17 down to 0 and the unsigned index
  // never wraps inside it.
  for (size_t i = moves.size(); i-- > 0;) {
    Undo(moves[i]);
    ExpectRestored(snapshots[i], line[i]);
  }
}

TEST_F(MakeMoveTest, NullMoveAndItsUndoRestoreEverything) {
  Load("4k3/8/8/3pP3/8/8/8/4K3", true, 0, D6);
  const PositionSnapshot before(pos.get());
  PlyState* parent = pos->Current;
  const uint64_t nodes = pos->Nodes;

  MakeNullMove(pos.get());
  PlyState* child = pos->Current;
  ASSERT_EQ(child, parent + 1);
  EXPECT_EQ(pos->Nodes, nodes + 1);
  EXPECT_EQ(pos->WhiteToMove, 0);
  EXPECT_EQ(pos->Height, 1);
  EXPECT_EQ(pos->KeyCount, 1u);
  EXPECT_EQ(child->EpSquare, 0);
  EXPECT_EQ(child->Rule50, 8);
  // No piece term appears. The parent's ep square d6 is given up, so its file, 3, is xored out
  // along with the change of side.
  EXPECT_EQ(child->Key, parent->Key ^ ZobristSide ^ ZobristEp[3]);
  EXPECT_EQ(child->PawnKey, parent->PawnKey);
  // Unlike an ordinary make, the null move derives the child's evaluation from the parent's: 123
  // is negated and lowered by 5, giving -128. The positional part, lazy count and attack sets
  // planted by Load are carried over unchanged.
  EXPECT_EQ(child->StaticEval, -5 - 123);
  EXPECT_EQ(child->PositionalEval, -45);
  EXPECT_EQ(child->LazyCount, 2);
  // The parent's 0xa3 loses its two lowest bits in the child, while the full value is kept in the
  // parent's SavedMaterialFlags for the undo.
  EXPECT_EQ(child->MaterialFlags, 0xa0);
  EXPECT_EQ(child->MoveMade, 0);
  EXPECT_EQ(child->WhiteAttacks, 0x1234u);
  EXPECT_EQ(child->BlackXrayBlockers, 0x5678u);
  EXPECT_EQ(parent->SavedMaterialFlags, 0xa3);
  ExpectConsistent("after null move");

  parent->MaterialFlags = 0;  // whatever the search did to it meanwhile
  UndoNullMove(pos.get());
  EXPECT_EQ(parent->MaterialFlags, 0xa3);
  // The undo restores MaterialFlags but leaves the saved copy in place, so the old value is put
  // back by hand before the full comparison.
  parent->SavedMaterialFlags = before.Ply.SavedMaterialFlags;
  ExpectRestored(before, "after null undo");
}

TEST_F(MakeMoveTest, OnlyWhiteMovesOfTheMainThreadAdvanceTheTimeCheckCounter) {
  Load("4k3/8/8/8/8/8/8/R3K3", true);
  // Two below 4096, so the first white move stops at 4095 and the second one reaches the multiple
  // of 4096.
  TimeCheckCounter = 4094;
  const Move white = Parse("a1a2");
  MakeMoveWhite(pos.get(), white);
  EXPECT_EQ(TimeCheckCounter, 4095u);
  MakeMoveBlack(pos.get(), Parse("e8d8"));
  // Black has just moved, so this null move is White's, and it still leaves the counter alone.
  MakeNullMove(pos.get());
  EXPECT_EQ(TimeCheckCounter, 4095u);
  UndoNullMove(pos.get());
  // The king already stands on d8, so the code is built from its squares instead of being parsed
  // from the board. Undoing does not turn the counter back, which is why the next white move
  // reaches 4096.
  UndoMoveBlack(pos.get(), MakeMoveCode(E8, D8));
  UndoMoveWhite(pos.get(), white);
  MakeMoveWhite(pos.get(), white);  // low 12 bits reach 0: the time check runs and returns
  EXPECT_EQ(TimeCheckCounter, 4096u);
  UndoMoveWhite(pos.get(), white);

  // The same white move on a position of another thread must leave the counter at 4096.
  pos->ThreadIndex = 1;
  MakeMoveWhite(pos.get(), white);
  EXPECT_EQ(TimeCheckCounter, 4096u);
  UndoMoveWhite(pos.get(), white);
  // The counter is global and would otherwise carry 4096 into tests that run later in the same
  // process.
  TimeCheckCounter = 0;
}

}  // namespace
