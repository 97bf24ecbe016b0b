#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "test_support.h"

namespace {

class EvaluateEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitBoardTables();
    InitPieceSquare();
    InitMaterialTable();
    InitPawnTables();
    ResizePawnHash(2);
  }
};
[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new EvaluateEnvironment);

// A position built straight from a board, without setup's validation, sitting on the second
// ply record so that it has a parent.
struct TestPosition : LocalPosition {
  PlyState* Ply() { return Pos->Current; }
  PlyState* Parent() { return Pos->Current - 1; }

  void FromBoard(const uint8_t* board, bool whiteToMove, int castling = 0, int rule50 = 0) {
    LoadBoard(Pos.get(), board, whiteToMove, uint8_t(castling), 0, uint8_t(rule50), {.Checked = false, .Parent = true});
    Pos->ThreadIndex = 0;
  }

  // "placement side [castling]" of a FEN record.
  void Load(const char* placement, char side, int castling = 0, int rule50 = 0) {
    uint8_t board[64];
    ParseFenBoard(board, placement);
    FromBoard(board, side == 'w', castling, rule50);
  }
};

// ---------------------------------------------------------------------------------------------
// Reference attack records, by walking the board square by square.

struct Records {
  Bitboard Attacks[2] = {};
  Bitboard Checkers[2] = {};
  Bitboard Xray[2] = {};
  Bitboard Recorded[2] = {};  // squares that carry a source
  uint8_t Source[2][64] = {};
};

bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

constexpr int Directions[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

Bitboard Steps(Square s, const int (*steps)[2], int count) {
  Bitboard b = 0;
  for (int i = 0; i < count; ++i) {
    const int f = FileOf(s) + steps[i][0], r = RankOf(s) + steps[i][1];
    if (OnBoard(f, r)) b |= Bit(MakeSquare(f, r));
  }
  return b;
}

Bitboard NaiveAttacks(const uint8_t* board, Square s) {
  static constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  const int code = board[s];
  const int kind = KindOf(code);
  if (kind == Pawn) {
    const int dr = IsBlackPiece(code) ? -1 : 1;
    const int steps[2][2] = {{-1, dr}, {1, dr}};
    return Steps(s, steps, 2);
  }
  if (kind == Knight) return Steps(s, KnightSteps, 8);
  if (kind == King) return Steps(s, Directions, 8);
  const int first = kind == Rook ? 0 : kind == Queen ? 0 : 4;
  const int last = kind == Rook ? 4 : 8;
  Bitboard b = 0;
  for (int d = first; d < last; ++d) {
    for (int f = FileOf(s) + Directions[d][0], r = RankOf(s) + Directions[d][1]; OnBoard(f, r);
         f += Directions[d][0], r += Directions[d][1]) {
      b |= Bit(MakeSquare(f, r));
      if (board[MakeSquare(f, r)] != Empty) break;
    }
  }
  return b;
}

// checkLines: also the empty squares between a checking slider and the king.
Records NaiveRecords(const uint8_t* board, bool checkLines) {
  Records rec;
  Square kings[2] = {};
  for (Square s = 0; s < 64; ++s) {
    if (board[s] == WhiteKing) kings[White] = s;
    if (board[s] == BlackKing) kings[Black] = s;
  }
  for (Square s = 0; s < 64; ++s) {
    const int code = board[s];
    if (code == Empty) continue;
    const int side = IsBlackPiece(code) ? Black : White;
    const Square king = kings[1 - side];
    const Bitboard a = NaiveAttacks(board, s);
    rec.Attacks[side] |= a;
    if (a & Bit(king)) rec.Checkers[side] |= Bit(s);
    const int kind = KindOf(code);
    if (kind != LightBishop && kind != DarkBishop && kind != Rook && kind != Queen) continue;
    const int df = FileOf(king) - FileOf(s), dr = RankOf(king) - RankOf(s);
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = df == dr || df == -dr;
    if (!(straight && kind != LightBishop && kind != DarkBishop) && !(diagonal && kind != Rook)) continue;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    Bitboard between = 0, pieces = 0;
    for (int f = FileOf(s) + sf, r = RankOf(s) + sr; MakeSquare(f, r) != king; f += sf, r += sr) {
      between |= Bit(MakeSquare(f, r));
      if (board[MakeSquare(f, r)] != Empty) pieces |= Bit(MakeSquare(f, r));
    }
    Bitboard blockers = 0;
    if (PopCount(pieces) == 1) blockers = pieces;
    else if (pieces == 0 && checkLines) blockers = between;
    if (blockers) {
      rec.Xray[side] |= blockers;
      rec.Recorded[side] |= Bit(LowestSquare(blockers));
      rec.Source[side][LowestSquare(blockers)] = uint8_t(s);
    }
  }
  // Touching kings check each other.
  if (Steps(kings[White], Directions, 8) & Bit(kings[Black])) {
    rec.Checkers[White] |= Bit(kings[White]);
    rec.Checkers[Black] |= Bit(kings[Black]);
  }
  return rec;
}

void ExpectRecords(Position* pos, bool checkLines, const std::string& what) {
  const Records want = NaiveRecords(pos->Board, checkLines);
  const PlyState* ply = pos->Current;
  EXPECT_EQ(ply->WhiteAttacks, want.Attacks[White]) << what;
  EXPECT_EQ(ply->BlackAttacks, want.Attacks[Black]) << what;
  EXPECT_EQ(ply->WhiteCheckers, want.Checkers[White]) << what;
  EXPECT_EQ(ply->BlackCheckers, want.Checkers[Black]) << what;
  EXPECT_EQ(ply->WhiteXrayBlockers, want.Xray[White]) << what;
  EXPECT_EQ(ply->BlackXrayBlockers, want.Xray[Black]) << what;
  for (Bitboard b = want.Recorded[White]; b;) {
    const Square s = PopLowest(&b);
    EXPECT_EQ(pos->WhiteXraySource[s], want.Source[White][s]) << what << " white source at " << s;
  }
  for (Bitboard b = want.Recorded[Black]; b;) {
    const Square s = PopLowest(&b);
    EXPECT_EQ(pos->BlackXraySource[s], want.Source[Black][s]) << what << " black source at " << s;
  }
}

void Scramble(PlyState* ply) {
  ply->WhiteAttacks = ply->BlackAttacks = ~Bitboard{0};
  ply->WhiteCheckers = ply->BlackCheckers = ~Bitboard{0};
  ply->WhiteXrayBlockers = ply->BlackXrayBlockers = ~Bitboard{0};
}

// Pins, discovered checks, checks by every kind, a check line of several squares, touching kings.
const char* const AttackPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
    "4k3/4r3/8/8/4N3/8/8/4K3",        // pinned knight on the e-file
    "4k3/8/8/8/4N3/8/8/4R1K1",        // discovered-check candidate
    "7k/8/5p2/8/3B4/8/1Q6/K7",        // bishop pins, queen behind the bishop
    "k7/8/8/3q4/8/8/8/7K",            // queen checks from d5 along the long diagonal
    "k7/8/8/8/3q4/8/8/7K",            // queen off every line of the king
    "3k4/8/8/8/8/8/8/3QK3",           // queen checks along the d-file
    "8/8/8/8/8/2k5/8/1K6",            // kings nearly touch
    "8/8/8/8/8/1k6/8/1K6",
    "8/8/8/8/8/8/1k6/K7",             // touching kings
    "4k3/3P4/8/8/8/8/8/4K3",          // pawn check
    "4k3/8/5N2/8/8/8/8/4K3",          // knight check
    "r3k3/8/8/8/8/8/8/R3K2r",         // rook checks along the rank
    "8/2b5/8/4P3/5K2/8/8/k7",         // pawn pinned on a diagonal
    "1k6/8/8/3Q4/8/1B6/8/K7",         // queen and bishop on one diagonal toward nothing
};

TEST(AttackPrepass, MatchesBoardWalkOnChosenPositions) {
  TestPosition t;
  for (const char* fen : AttackPositions) {
    t.Load(fen, 'w');
    Scramble(t.Ply());
    AttackPrepass(t.Pos.get());
    ExpectRecords(t.Pos.get(), false, fen);
  }
}

// Random boards (legal or not): both kings and up to 24 further men.
void RandomBoard(std::mt19937_64* rng, uint8_t* board) {
  static constexpr uint8_t Codes[] = {WhitePawn, WhiteKnight, WhiteLightBishop, WhiteRook, WhiteQueen,
                                      BlackPawn, BlackKnight, BlackLightBishop, BlackRook, BlackQueen};
  std::memset(board, 0, 64);
  const Square wk = Square((*rng)() % 64);
  Square bk;
  do bk = Square((*rng)() % 64); while (bk == wk);
  board[wk] = WhiteKing;
  board[bk] = BlackKing;
  const int men = int((*rng)() % 25);
  for (int i = 0; i < men; ++i) {
    const Square s = Square((*rng)() % 64);
    if (board[s] != Empty) continue;
    int code = Codes[(*rng)() % 10];
    if (KindOf(code) == Pawn && (RankOf(s) == 0 || RankOf(s) == 7)) continue;
    if (KindOf(code) == LightBishop && IsDarkSquare(s)) code += 1;
    board[s] = uint8_t(code);
  }
}

TEST(AttackPrepass, MatchesBoardWalkOnRandomBoards) {
  std::mt19937_64 rng(20240611);
  TestPosition t;
  for (int i = 0; i < 3000; ++i) {
    uint8_t board[64];
    RandomBoard(&rng, board);
    t.FromBoard(board, i & 1);
    Scramble(t.Ply());
    AttackPrepass(t.Pos.get());
    ExpectRecords(t.Pos.get(), false, "random board " + std::to_string(i));
    if (HasFailure()) return;
  }
}

TEST(Evaluate, FullPathAddsCheckLinesToTheXrayRecords) {
  std::mt19937_64 rng(77);
  TestPosition t;
  for (const char* fen : AttackPositions) {
    t.Load(fen, 'w');
    ClearEvalCache();
    Scramble(t.Ply());
    Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
    ASSERT_EQ(t.Ply()->LazyCount, PhaseOf(t.Ply()->MaterialCode) == 0 ? 1 : 0) << fen;
    ExpectRecords(t.Pos.get(), PhaseOf(t.Ply()->MaterialCode) != 0, fen);
  }
  for (int i = 0; i < 1000; ++i) {
    uint8_t board[64];
    RandomBoard(&rng, board);
    t.FromBoard(board, i & 1);
    ClearEvalCache();
    Scramble(t.Ply());
    Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
    ExpectRecords(t.Pos.get(), PhaseOf(t.Ply()->MaterialCode) != 0, "random board " + std::to_string(i));
    if (HasFailure()) return;
  }
}

// ---------------------------------------------------------------------------------------------
// Cache.

TEST(EvalCache, RoundTripAndSlotLayout) {
  TestPosition t;
  t.Load("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", 'b', 15);
  ClearEvalCache();
  Position* pos = t.Pos.get();
  PlyState* ply = t.Ply();
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  const int first = ply->StaticEval;
  const int positional = ply->PositionalEval;
  EXPECT_EQ(ply->LazyCount, 0);

  const EvalCacheSlot* slot = &EvalCache[0][uint32_t(ply->Key) & 0x7FFF];
  EXPECT_EQ(slot->Word0.load() >> 16, uint32_t(ply->Key) >> 16);
  EXPECT_EQ(int16_t(slot->Word0.load() & 0xFFFF), first);
  EXPECT_EQ(slot->Word1.load(), uint32_t(ply->Key >> 32));
  // Each search thread has a cache of its own: thread 2 writes only the third.
  ClearEvalCache();
  pos->ThreadIndex = 2;
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  pos->ThreadIndex = 0;
  for (int thread = 0; thread < MaxSearchThreads; ++thread)
    EXPECT_EQ(EvalCache[thread][uint32_t(ply->Key) & 0x7FFF].Word1.load(), thread == 2 ? uint32_t(ply->Key >> 32) : 0u)
        << thread;
  Evaluate(pos, -WidestWindow, WidestWindow, 0);

  // The second call is served by the cache, attack records included.
  Scramble(ply);
  ply->LazyCount = 5;
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  EXPECT_EQ(ply->StaticEval, first);
  EXPECT_EQ(ply->PositionalEval, positional);
  EXPECT_EQ(ply->LazyCount, 0);
  ExpectRecords(pos, false, "cache hit");

  // A planted value shows that the cache answered: Black to move, so White's view is -1234.
  StoreEvalCache(ply->Key, 1234);
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  const int material = MaterialLookup(ply->MaterialCode)->Value;
  EXPECT_EQ(ply->StaticEval, 1234);
  EXPECT_EQ(ply->PositionalEval, -1234 - material);

  int value = 0;
  EXPECT_TRUE(ProbeEvalCache(ply->Key, &value));
  EXPECT_FALSE(ProbeEvalCache(ply->Key ^ (HashKey{1} << 16), &value));  // same slot, other key
  EXPECT_FALSE(ProbeEvalCache(ply->Key ^ (HashKey{1} << 40), &value));
  StoreEvalCache(ply->Key, -32768);
  EXPECT_TRUE(ProbeEvalCache(ply->Key, &value));
  EXPECT_EQ(value, -32768);

  ClearEvalCache();
  EXPECT_FALSE(ProbeEvalCache(ply->Key, &value));
  StoreEvalCache(ply->Key, 40000);  // does not fit the slot: not stored
  EXPECT_FALSE(ProbeEvalCache(ply->Key, &value));
}

TEST(EvalCache, PawnEndingIsCachedWithLazyCountOne) {
  TestPosition t;
  t.Load("8/5k2/3p4/8/3P4/8/5K2/8", 'w');
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
  EXPECT_EQ(t.Ply()->LazyCount, 1);
  EXPECT_EQ(t.Ply()->PositionalEval, 0);
  int value = 0;
  ASSERT_TRUE(ProbeEvalCache(t.Ply()->Key, &value));
  EXPECT_EQ(value, t.Ply()->StaticEval);
  ExpectRecords(t.Pos.get(), false, "pawn ending");
}

// ---------------------------------------------------------------------------------------------
// Lazy exit.

struct LazyCase {
  const char* Placement;  // the position after the move
  char Side;              // side to move after it
  Square From, To;
  uint8_t Captured;
};

const LazyCase LazyCases[] = {
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R", 'b', G1, F3, Empty},
    {"rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR", 'w', G8, F6, Empty},
    {"r1bqkbnr/pppp1Bpp/2n5/4p3/4P3/8/PPPP1PPP/RNBQK1NR", 'b', C4, F7, BlackPawn},
    {"rnbqkbnr/ppp1pppp/8/8/3Pp3/8/PPP2PPP/RNBQKBNR", 'w', D5, E4, WhitePawn},
};

TEST(Evaluate, LazyExitWidensByLazyCount) {
  TestPosition t;
  for (const LazyCase& c : LazyCases) {
    t.Load(c.Placement, c.Side, 15);
    Position* pos = t.Pos.get();
    PlyState* ply = t.Ply();
    ply->Captured = c.Captured;
    t.Parent()->PositionalEval = 37;
    t.Parent()->LazyCount = 2;
    const Move move = MakeMoveCode(c.From, c.To);
    const int piece = pos->Board[c.To];
    const int32_t d = PieceSquare[piece][c.To] - PieceSquare[piece][c.From] - PieceSquare[c.Captured][c.To];
    const int phase = PhaseOf(ply->MaterialCode);
    const int positional = 37 + (Middlegame(d) * phase + Endgame(d) * (32 - phase)) / 32;
    const int estimate = positional + MaterialLookup(ply->MaterialCode)->Value;

    // Windows from the mover's view; the margin is 16 per lazy parent ply, here 32.
    const int mover = c.Side == 'b' ? estimate : -estimate;
    struct Window { int Alpha, Beta; bool Exits; } windows[] = {
        {mover + 32, WidestWindow, false}, {mover + 33, WidestWindow, true},
        {-WidestWindow, mover - 32, false}, {-WidestWindow, mover - 33, true},
        {-WidestWindow, WidestWindow, false},
    };
    for (const Window& w : windows) {
      const std::string what = std::string(c.Placement) + " window " + std::to_string(w.Alpha) + " " +
                               std::to_string(w.Beta);
      ClearEvalCache();
      Scramble(ply);
      Evaluate(pos, w.Alpha, w.Beta, move);
      if (w.Exits) {
        EXPECT_EQ(ply->LazyCount, 3) << what;
        EXPECT_EQ(ply->StaticEval, c.Side == 'w' ? estimate : -estimate) << what;
        EXPECT_EQ(ply->PositionalEval, positional) << what;
        int value;
        EXPECT_FALSE(ProbeEvalCache(ply->Key, &value)) << what;
        ExpectRecords(pos, false, what);
      } else {
        EXPECT_EQ(ply->LazyCount, 0) << what;
        ExpectRecords(pos, true, what);
      }
    }
  }
}

TEST(Evaluate, NoLazyExitForBishopKnightMateOrLoneMinorOnOneFile) {
  struct { const char* Placement; int LazyCount; } cases[] = {
      {"8/8/8/3k4/8/8/8/2B1KN2", 0},     // king, bishop and knight against king
      {"8/8/8/3k4/8/8/P7/2B1K3", 0},     // lone bishop, pawns on one file
      {"8/8/8/3k4/8/1p6/P7/4K1N1", 0},   // lone knight for White, pawns on one file
      {"8/8/8/3k4/8/8/PP6/2B1K3", 1},    // two files: estimated
  };
  TestPosition t;
  for (const auto& c : cases) {
    const char* p = c.Placement;
    t.Load(p, 'b');
    t.Parent()->PositionalEval = 0;
    t.Parent()->LazyCount = 0;
    ClearEvalCache();
    const Square to = LowestSquare(t.Pos->PieceBoards[WhiteKing]);
    Evaluate(t.Pos.get(), 20000, 20001, MakeMoveCode(to == E1 ? D1 : E2, to));
    EXPECT_EQ(t.Ply()->LazyCount, c.LazyCount) << p;
  }
}

// ---------------------------------------------------------------------------------------------
// Scaling and material.

TEST(Evaluate, FiftyMoveScaling) {
  TestPosition t;
  const char* placement = "4k3/pppr4/8/8/8/8/PPP5/1K1R3R";  // White a rook up
  t.Load(placement, 'w');
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
  const int base = t.Ply()->StaticEval;
  ASSERT_GT(base, 100);
  struct { int Rule50, Expected; } cases[] = {
      {50, base}, {51, base * 63 / 64}, {100, base * 14 / 64}, {113, base / 64}, {114, 0}, {200, 0},
  };
  for (const auto& c : cases) {
    t.Load(placement, 'w', 0, c.Rule50);
    ClearEvalCache();  // the key does not hold the counter
    Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
    EXPECT_EQ(t.Ply()->StaticEval, c.Expected) << "Rule50 " << c.Rule50;
  }
}

TEST(Evaluate, OverflowFallsBackToThePlainMaterialSum) {
  TestPosition t;
  t.Load("4k3/8/8/8/8/8/8/QQ2K3", 'w');
  ASSERT_TRUE(t.Ply()->MaterialCode & MaterialOverflow);
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
  EXPECT_EQ(t.Ply()->MaterialFlags, WhiteHasPieces);
  EXPECT_TRUE(t.Ply()->MaterialCode & MaterialOverflow);
  EXPECT_EQ(t.Ply()->StaticEval - t.Ply()->PositionalEval, 1950);  // 325 * 6

  t.Load("4k1n1/8/8/8/8/8/8/QQ2K3", 'b');
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
  EXPECT_EQ(t.Ply()->MaterialFlags, WhiteHasPieces | BlackHasPieces);
  EXPECT_EQ(-t.Ply()->StaticEval - t.Ply()->PositionalEval, 1950 - 325);

  // One queen left: the code is exact again and the table answers.
  t.Load("4k3/8/8/8/8/8/8/Q3K3", 'w');
  t.Ply()->MaterialCode |= MaterialOverflow;
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
  EXPECT_FALSE(t.Ply()->MaterialCode & MaterialOverflow);
  const MaterialEntry* entry = MaterialLookup(t.Ply()->MaterialCode);
  EXPECT_EQ(t.Ply()->MaterialFlags, entry->Flags);
  EXPECT_EQ(t.Ply()->StaticEval - t.Ply()->PositionalEval, entry->Value);
}

TEST(Evaluate, OverflowPhaseBeyond32BlendsAsFullMiddlegame) {
  // Three queens: Phase 40. The lazy estimate uses the middlegame half only.
  TestPosition t;
  t.Load("rnbqkbnr/pppppppp/8/8/8/5N2/1PPPPPPP/QQBQKB1R", 'b');
  ASSERT_GT(PhaseOf(t.Ply()->MaterialCode), 32);
  t.Parent()->PositionalEval = 0;
  t.Parent()->LazyCount = 0;
  ClearEvalCache();
  Evaluate(t.Pos.get(), 30000, 30001, MakeMoveCode(G1, F3));
  ASSERT_EQ(t.Ply()->LazyCount, 1);
  const int32_t d = PieceSquare[WhiteKnight][F3] - PieceSquare[WhiteKnight][G1];
  EXPECT_EQ(t.Ply()->PositionalEval, Middlegame(d));
}

// ---------------------------------------------------------------------------------------------
// Endgame rules.

TEST(Evaluate, BishopKnightDriveUsesTheBishopsCorner) {
  // The same men with the bishop coded once as dark- and once as light-square: only the corner
  // of the drive changes. Black king on h8: 0 for the dark bishop, 10 * 2 * 7 for the light one.
  struct { Square BlackKing; int Difference; } cases[] = {
      {H8, 140},
      {G7, 100},  // D 1 against 6, E 1 both
      {D5, -20},  // D 4 against 3, E 3 both
  };
  for (const auto& c : cases) {
    uint8_t board[64] = {};
    board[E1] = WhiteKing;
    board[C1] = WhiteDarkBishop;
    board[B1] = WhiteKnight;
    board[c.BlackKing] = BlackKing;
    TestPosition dark, light;
    dark.FromBoard(board, true);
    board[C1] = WhiteLightBishop;
    light.FromBoard(board, true);
    ClearEvalCache();
    Evaluate(dark.Pos.get(), -WidestWindow, WidestWindow, 0);
    Evaluate(light.Pos.get(), -WidestWindow, WidestWindow, 0);
    ASSERT_EQ(dark.Ply()->MaterialFlags & BishopKnightMate, BishopKnightMate);
    ASSERT_GT(dark.Ply()->StaticEval, 0);
    EXPECT_EQ(dark.Ply()->StaticEval - light.Ply()->StaticEval, c.Difference) << c.BlackKing;
  }
}

struct DrawCase {
  const char* Placement;
  char Side;
  bool Draw;
};

const DrawCase DrawCases[] = {
    // Wrong bishop with rook pawns.
    {"k7/8/8/8/8/8/P7/2B1K3", 'w', true},
    {"8/1k6/8/8/P7/8/P7/2B1K3", 'b', true},
    {"8/2k5/8/8/8/8/P7/2B1K3", 'w', false},     // king not in the corner
    {"k7/8/8/8/8/8/P7/3BK3", 'w', false},       // the bishop controls a8
    {"k7/1p6/p7/P7/8/8/8/2B1K3", 'w', false},    // a5 against a6 and b7
    {"7k/8/8/8/8/8/7P/3BK3", 'w', true},        // light bishop, h-pawn
    {"3bk3/7p/8/8/8/8/8/7K", 'w', true},        // Black: dark bishop, h-pawn, White king h1
    {"3b1k2/p7/8/8/8/8/8/K7", 'w', false},      // Black's dark bishop controls a1
    {"4k3/p7/8/8/8/8/8/K2b4", 'w', true},       // Black's light bishop does not
    // Knight and a single rook pawn on the seventh.
    {"k7/P7/8/8/8/8/8/4K1N1", 'w', true},
    {"1k6/8/P7/8/8/8/8/4K1N1", 'w', false},
    {"8/8/8/8/8/5k2/7p/1n5K", 'b', true},
    // A lone minor without pawns.
    {"k7/8/8/8/4K3/8/8/2B5", 'w', true},
    // Stalemate: only king and pawns, no push, no king step, not in check.
    {"8/8/8/4p3/4P3/1q6/8/K1k5", 'w', true},
    {"8/8/8/8/4P3/1q6/8/K1k5", 'w', false},     // the pawn can advance
    {"8/8/8/4p3/4P3/q7/8/K1k5", 'w', false},    // in check
    {"k1K5/8/1Q6/4p3/4P3/8/8/8", 'b', true},
};

TEST(Evaluate, DrawRecognisers) {
  TestPosition t;
  for (const DrawCase& c : DrawCases) {
    t.Load(c.Placement, c.Side);
    ClearEvalCache();
    Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, 0);
    if (c.Draw) EXPECT_EQ(t.Ply()->StaticEval, 0) << c.Placement;
    else EXPECT_NE(t.Ply()->StaticEval, 0) << c.Placement;
  }
}

// The colour-flipped position evaluates the same for its side to move.
void Flip(const uint8_t* board, uint8_t* flipped) {
  for (Square s = 0; s < 64; ++s) {
    int code = board[s];
    if (code != Empty) {
      code ^= 8;
      if (KindOf(code) == LightBishop || KindOf(code) == DarkBishop)
        code = (code & 8) | (IsDarkSquare(s ^ 56) ? DarkBishop : LightBishop);
    }
    flipped[s ^ 56] = uint8_t(code);
  }
}

TEST(Evaluate, ColourFlipGivesTheSameScore) {
  const char* placements[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8",
      "k7/8/8/8/8/8/P7/2B1K3",
      "8/8/8/3k4/8/8/8/2B1KN2",
      "4k3/8/8/8/8/8/8/QQ2K3",
  };
  for (const char* p : placements) {
    for (char side : {'w', 'b'}) {
      uint8_t board[64], flipped[64];
      ParseFenBoard(board, p);
      Flip(board, flipped);
      TestPosition a, b;
      a.FromBoard(board, side == 'w');
      b.FromBoard(flipped, side != 'w');
      ClearEvalCache();
      Evaluate(a.Pos.get(), -WidestWindow, WidestWindow, 0);
      Evaluate(b.Pos.get(), -WidestWindow, WidestWindow, 0);
      EXPECT_EQ(a.Ply()->StaticEval, b.Ply()->StaticEval) << p << " " << side;
      EXPECT_EQ(a.Ply()->PositionalEval, -b.Ply()->PositionalEval) << p << " " << side;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// PositionalGain.

TEST(PositionalGain, KeepsTheBestChangeAndDecaysByOne) {
  TestPosition t;
  t.Load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R", 'b', 15);
  Position* pos = t.Pos.get();
  const Move move = MakeMoveCode(G1, F3);
  int16_t& slot = PositionalGain[0][WhiteKnight][G1][F3];
  t.Parent()->PositionalEval = 10;
  t.Parent()->LazyCount = 0;

  ClearPositionalGain();
  slot = -500;
  ClearEvalCache();
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  const int gain = t.Ply()->PositionalEval - 10;  // White moved
  EXPECT_EQ(slot, gain);

  // A stored value above the new change decays by one, here through the cache path.
  slot = int16_t(gain + 5);
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  EXPECT_EQ(t.Ply()->LazyCount, 0);
  EXPECT_EQ(slot, gain + 4);
  slot = int16_t(gain);
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  EXPECT_EQ(slot, gain);

  // Not after an estimated parent, nor after a capture.
  slot = 99;
  t.Parent()->LazyCount = 1;
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  EXPECT_EQ(slot, 99);
  t.Parent()->LazyCount = 0;
  t.Ply()->Captured = BlackPawn;
  ClearEvalCache();
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  EXPECT_EQ(slot, 99);
  t.Ply()->Captured = Empty;

  // Not after a lazy exit.
  ClearEvalCache();
  Evaluate(pos, 30000, 30001, move);
  ASSERT_EQ(t.Ply()->LazyCount, 1);
  EXPECT_EQ(slot, 99);

  // Each thread keeps its own row.
  pos->ThreadIndex = 2;
  PositionalGain[2][WhiteKnight][G1][F3] = -500;
  ClearEvalCache();
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  EXPECT_EQ(slot, 99);
  EXPECT_EQ(PositionalGain[2][WhiteKnight][G1][F3], gain);
}

TEST(PositionalGain, BlackMoverSeesTheNegatedChange) {
  TestPosition t;
  t.Load("rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR", 'w', 15);
  t.Parent()->PositionalEval = -20;
  t.Parent()->LazyCount = 0;
  ClearPositionalGain();
  PositionalGain[0][BlackKnight][G8][F6] = -500;
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, MakeMoveCode(G8, F6));
  EXPECT_EQ(PositionalGain[0][BlackKnight][G8][F6], -(t.Ply()->PositionalEval + 20));
}

TEST(PositionalGain, NotTouchedByAPawnEnding) {
  TestPosition t;
  t.Load("8/5k2/3p4/8/3P4/4K3/8/8", 'b');
  t.Parent()->PositionalEval = -300;
  t.Parent()->LazyCount = 0;
  ClearPositionalGain();
  ClearEvalCache();
  Evaluate(t.Pos.get(), -WidestWindow, WidestWindow, MakeMoveCode(F2, E3));
  EXPECT_EQ(PositionalGain[0][WhiteKing][F2][E3], 0);
}

}  // namespace
