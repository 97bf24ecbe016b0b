// Captures, quiet moves and evasions against the brute-force reference, and exact list orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "movegen_reference.h"

namespace {

using namespace mgtest;

using ref::Board;

// Positions with the side to move not in check; each is also tried with colours flipped.
const char* const QuietFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rn1q1b1r/1P2P1P1/4k3/8/8/8/2p5/4K2R w K - 0 1",       // promotions, some with knight check
    "r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1",               // f1 attacked: only the long castling
    "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",                  // c1 attacked: only the short castling
    "6k1/8/8/8/2b5/8/8/RN2K2R w KQ - 0 1",                 // b1 occupied, f1 attacked: no castling
    "r1b1k2r/1P3ppp/2n5/3pP3/q1P1n3/1P1B1N2/P4PPP/R2QK2R w KQkq d6 0 1",
    "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1",
    "r2qk2r/1b3pp1/pp1ppn1p/8/2PNP3/1Q4P1/PP3PBP/R4RK1 b - - 0 14",
    "r1n5/1P6/2k5/2PpP3/q1P1P1b1/3rBN2/2B4n/R2Q2K1 w - d6 0 1",
};

// Positions with the side to move in check; each is also tried with colours flipped.
const char* const CheckFens[] = {
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",  // 6 legal evasions
    "r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1p2P3/2N5/PPPBBPPP/R3K2R b KQkq - 3 2",
    "4k3/3R4/8/1N6/r3K3/2P5/1P6/3B2Q1 w - - 0 1",   // distant rook check on the rank
    "4k3/8/8/8/8/5n2/1Q1P4/r3K2R w K - 0 1",        // double check
    "8/8/8/3k4/8/5p2/4K3/8 w - - 0 1",              // pawn check: the square behind the king is free
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",            // checking pawn can be taken en passant
    "8/8/8/1k6/3Pp3/8/8/4KB2 b - d3 0 1",           // en passant would only block a bishop check
    "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",              // adjacent rook, undefended
    "8/8/8/8/8/4k3/4r3/4K3 w - - 0 1",              // adjacent rook, defended
    "r6K/1P6/8/8/8/8/8/k7 w - - 0 1",               // capture and interposition by promotion
    "3rk3/8/8/8/6b1/8/2Q1N3/3K4 w - - 0 1",         // a pinned knight may interpose
    "4k3/8/8/8/1b6/8/8/3NK3 w - - 0 1",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "8/8/8/8/8/8/6k1/4K2q w - - 0 1",
    "4k3/8/8/8/1q6/8/5PPP/4K2R w K - 0 1",          // queen check on the diagonal, castling right kept
};

std::vector<Board> BothColours(const char* const* fens, size_t count) {
  std::vector<Board> out;
  for (size_t i = 0; i < count; ++i) {
    Board b = ref::FromFen(fens[i]);
    out.push_back(b);
    out.push_back(ref::Flipped(b));
  }
  return out;
}

// Which list a move belongs to when the side is not in check.
bool InCaptureList(const Board& b, Move m) {
  int kind = MoveKindOf(m), to = MoveTo(m);
  if (kind == KindEnPassant || kind == KindPromoteQueen) return true;
  if (kind == KindPromoteKnight) {
    Board n = ref::Make(b, m);
    return (ref::PieceAttacks(n, to) & Bit(ref::KingOf(n, !b.WhiteToMove))) != 0;
  }
  if (kind == KindOrdinary) return b.Sq[to] != 0;
  return false;
}

uint32_t ExpectedCaptureKey(const Board& b, Move m) {
  int to = MoveTo(m), kind = MoveKindOf(m);
  int victim = b.Sq[to] & 7;
  if (kind == KindEnPassant) return 0xB010u << 16;
  if (kind == KindPromoteQueen) return victim ? ref::TableKey(Pawn, victim) + (0x2800u << 16) : 0xD800u << 16;
  if (kind == KindPromoteKnight) return victim ? ref::TableKey(Pawn, victim) + (0x1A00u << 16) : 0xC200u << 16;
  return ref::TableKey(b.Sq[MoveFrom(m)] & 7, victim);
}

std::string Describe(const Board& b) {
  std::string s;
  for (int r = 7; r >= 0; --r) {
    for (int f = 0; f < 8; ++f) s += ".PNKBBRQ.pnkbbrq"[b.Sq[r * 8 + f]];
    s += '/';
  }
  return s + (b.WhiteToMove ? " w" : " b");
}

TEST(GeneratorsTest, CapturesAndQuietMovesSplitAllPseudoLegalMoves) {
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  for (const Board& b : BothColours(QuietFens, std::size(QuietFens))) {
    SCOPED_TRACE(Describe(b));
    ASSERT_FALSE(ref::InCheck(b));
    // Distinct history scores per slot and thread show that each move reads its own slot.
    uint64_t thread = seed % 4;
    for (auto& row : History[thread])
      for (uint16_t& slot : row) slot = uint16_t((seed = seed * 6364136223846793005ULL + 1) >> 48);
    TestPosition tp;
    Position* pos = tp.Load(b, thread);

    Bitboard enemyAttacks = ref::AttackSet(b, !b.WhiteToMove);
    std::vector<MoveListEntry> captures = Captures(pos, EnemyPieces(pos));
    std::vector<MoveListEntry> quiet = Quiet(pos);
    std::vector<Move> pseudo = ref::PseudoMoves(b);
    std::set<Move> pseudoSet(pseudo.begin(), pseudo.end());
    std::set<Move> seen;

    for (MoveListEntry e : captures) {
      Move m = MoveOf(e);
      SCOPED_TRACE("capture list: " + ref::MoveText(m));
      EXPECT_TRUE(seen.insert(m).second) << "listed twice";
      EXPECT_TRUE(pseudoSet.count(m)) << "not a pseudo-legal move";
      EXPECT_TRUE(InCaptureList(b, m)) << "belongs to the quiet list";
      EXPECT_EQ(e & 0xFFFF8000u, ExpectedCaptureKey(b, m)) << std::hex << e;
    }
    for (MoveListEntry e : quiet) {
      Move m = MoveOf(e);
      SCOPED_TRACE("quiet list: " + ref::MoveText(m));
      EXPECT_TRUE(seen.insert(m).second) << "listed twice";
      EXPECT_TRUE(pseudoSet.count(m)) << "not a pseudo-legal move";
      EXPECT_FALSE(InCaptureList(b, m)) << "belongs to the capture list";
      EXPECT_EQ(SortKeyOf(e), History[thread][b.Sq[MoveFrom(m)]][MoveTo(m)]);
      EXPECT_EQ((e & CheckFlag) != 0, ref::GivesDirectCheck(b, m));
      if ((b.Sq[MoveFrom(m)] & 7) == King) {
        EXPECT_FALSE(enemyAttacks & Bit(MoveTo(m))) << "king steps onto an attacked square";
      }
    }
    // Only king steps onto attacked empty squares are left out, and those are illegal.
    for (Move m : pseudo) {
      if (seen.count(m)) continue;
      SCOPED_TRACE("missing: " + ref::MoveText(m));
      EXPECT_EQ(b.Sq[MoveFrom(m)] & 7, King);
      EXPECT_EQ(b.Sq[MoveTo(m)], 0);
      EXPECT_TRUE(enemyAttacks & Bit(MoveTo(m)));
    }
  }
  ResetHistory();
}

// Key a reference evasion should carry.
uint32_t ExpectedEvasionKey(const Board& b, Move m) {
  int from = MoveFrom(m), to = MoveTo(m), kind = MoveKindOf(m);
  int mover = b.Sq[from] & 7, victim = b.Sq[to] & 7;
  if (kind == KindEnPassant) return 0xB010u << 16;
  if (kind == KindPromoteQueen)
    return victim ? ref::TableKey(Pawn, victim) + (0x2000u << 16) : ref::TableKey(Pawn, NoPiece);
  if (IsPromotion(m)) return 0;
  return ref::TableKey(mover, victim);
}

TEST(GeneratorsTest, EvasionsHoldEveryLegalEvasion) {
  for (const Board& b : BothColours(CheckFens, std::size(CheckFens))) {
    SCOPED_TRACE(Describe(b));
    ASSERT_TRUE(ref::InCheck(b));
    TestPosition tp;
    Position* pos = tp.Load(b);
    std::vector<MoveListEntry> list = Evasions(pos, ~Bitboard{0});
    std::vector<Move> pseudo = ref::PseudoMoves(b);
    std::set<Move> pseudoSet(pseudo.begin(), pseudo.end());
    Bitboard checkers = ref::CheckersBy(b, !b.WhiteToMove);
    bool doubleCheck = PopCount(checkers) > 1;

    std::set<Move> seen;
    for (MoveListEntry e : list) {
      Move m = MoveOf(e);
      SCOPED_TRACE("evasion: " + ref::MoveText(m));
      EXPECT_TRUE(seen.insert(m).second) << "listed twice";
      EXPECT_TRUE(pseudoSet.count(m)) << "not a pseudo-legal move";
      bool kingMove = (b.Sq[MoveFrom(m)] & 7) == King;
      if (kingMove) {
        EXPECT_TRUE(ref::IsLegal(b, m)) << "king steps are legal by construction";
      }
      if (doubleCheck) {
        EXPECT_TRUE(kingMove);
      }
      if (MoveKindOf(m) == KindEnPassant) {
        EXPECT_TRUE(checkers & Bit(MoveTo(m) + (b.WhiteToMove ? -8 : 8))) << "en passant must take the checker";
      }
      if (!kingMove && !doubleCheck) {
        // Pins aside, the move must take the checker or stand in its way.
        Square c = LowestSquare(checkers);
        Board n = ref::Make(b, m);
        bool checkerGone = n.Sq[c] != b.Sq[c];
        EXPECT_TRUE(checkerGone || !(ref::PieceAttacks(n, c) & Bit(ref::KingOf(n, b.WhiteToMove))))
            << "does not answer the check";
      }
      EXPECT_EQ(e & 0xFFFF8000u, ExpectedEvasionKey(b, m)) << std::hex << e;
    }
    for (Move m : pseudo) {
      if (!ref::IsLegal(b, m) || seen.count(m)) continue;
      // En passant that only blocks another piece's check is left to the full move list.
      bool epBlock = MoveKindOf(m) == KindEnPassant &&
                     !(checkers & Bit(MoveTo(m) + (b.WhiteToMove ? -8 : 8)));
      EXPECT_TRUE(epBlock) << "legal evasion missing: " << ref::MoveText(m);
    }

    // A narrower target set only drops entries: those whose destination is not wanted (en passant
    // is kept when it takes a wanted checker).
    Bitboard targets = EnemyPieces(pos);
    std::vector<MoveListEntry> narrow = Evasions(pos, targets);
    std::vector<MoveListEntry> filtered;
    for (MoveListEntry e : list) {
      Square to = MoveTo(e);
      if (MoveKindOf(e) == KindEnPassant) to += b.WhiteToMove ? -8 : 8;
      if (targets & Bit(to)) filtered.push_back(e);
    }
    EXPECT_EQ(narrow, filtered);
  }
}

TEST(GeneratorsTest, EvasionCountsOfKnownPositions) {
  struct Case { const char* fen; size_t legal; };
  const Case cases[] = {
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6},
      {"4k3/8/8/8/8/5n2/1Q1P4/r3K2R w K - 0 1", 2},   // double check: e2 and f2 only
      {"8/8/8/3k4/8/5p2/4K3/8 w - - 0 1", 8},
  };
  for (const Case& c : cases) {
    for (const Board& b : {ref::FromFen(c.fen), ref::Flipped(ref::FromFen(c.fen))}) {
      SCOPED_TRACE(Describe(b));
      TestPosition tp;
      size_t legal = 0;
      for (MoveListEntry e : Evasions(tp.Load(b), ~Bitboard{0})) legal += ref::IsLegal(b, MoveOf(e));
      EXPECT_EQ(legal, c.legal);
    }
  }
}

TEST(GeneratorsTest, EvasionsWithoutCheckAreEmpty) {
  // Misuse must not read the geometry tables at a checker square of 64.
  for (const Board& b : BothColours(QuietFens, 2)) {
    TestPosition tp;
    EXPECT_TRUE(Evasions(tp.Load(b), ~Bitboard{0}).empty());
  }
}

// Entries written as (key, from, to, kind[, CheckFlag]).
MoveListEntry E(uint32_t key, int from, int to, int kind = KindOrdinary, uint32_t flag = 0) {
  return MakeEntry(key, from, to, kind) | flag;
}

const char CaptureOrderFen[] = "r1n5/1P6/2k5/2PpP3/q1P1P1b1/3rBN2/2B4n/R2Q2K1 w - d6 0 1";

TEST(GeneratorsTest, CaptureListOrder) {
  TestPosition tp;
  Position* pos = tp.Load(ref::FromFen(CaptureOrderFen));
  const std::vector<MoveListEntry> expected = {
      E(0xB010, E5, D6, KindEnPassant), E(0xB010, C5, D6, KindEnPassant),
      E(0xB010, E4, D5), E(0xB010, C4, D5),
      E(0xB710, F3, H2),
      E(0xC620, C2, D3), E(0xCE20, C2, A4),
      E(0xCD20, A1, A4),
      E(0xC400, D1, D3),
      E(0xB300, G1, H2),
      E(0xD800, B7, B8, KindPromoteQueen), E(0xC200, B7, B8, KindPromoteKnight),
      E(0xF020, B7, A8, KindPromoteQueen), E(0xE020, B7, C8, KindPromoteQueen),
  };
  EXPECT_EQ(Captures(pos, EnemyPieces(pos)), expected);
}

TEST(GeneratorsTest, CaptureListOrderForBlack) {
  TestPosition tp;
  Position* pos = tp.Load(ref::Flipped(ref::FromFen(CaptureOrderFen)));
  const std::vector<MoveListEntry> expected = {
      E(0xB010, E4, D3, KindEnPassant), E(0xB010, C4, D3, KindEnPassant),
      E(0xB010, E5, D4), E(0xB010, C5, D4),
      E(0xB710, F6, H7),
      E(0xCE20, C7, A5), E(0xC620, C7, D6),
      E(0xCD20, A8, A5),
      E(0xC400, D8, D6),
      E(0xB300, G8, H7),
      E(0xD800, B2, B1, KindPromoteQueen), E(0xC200, B2, B1, KindPromoteKnight),
      E(0xF020, B2, A1, KindPromoteQueen), E(0xE020, B2, C1, KindPromoteQueen),
  };
  EXPECT_EQ(Captures(pos, EnemyPieces(pos)), expected);
}

TEST(GeneratorsTest, CaptureTargetsGatePieceCapturesOnly) {
  TestPosition tp;
  Position* pos = tp.Load(ref::FromFen(CaptureOrderFen));
  const std::vector<MoveListEntry> always = {
      E(0xB010, E5, D6, KindEnPassant), E(0xB010, C5, D6, KindEnPassant),
      E(0xD800, B7, B8, KindPromoteQueen), E(0xC200, B7, B8, KindPromoteKnight),
  };
  EXPECT_EQ(Captures(pos, 0), always);
  EXPECT_EQ(Captures(pos, Bit(G4)), always);  // the bishop on g4 is not attacked
  const std::vector<MoveListEntry> queenOnly = {
      E(0xB010, E5, D6, KindEnPassant), E(0xB010, C5, D6, KindEnPassant),
      E(0xCE20, C2, A4), E(0xCD20, A1, A4),
      E(0xD800, B7, B8, KindPromoteQueen), E(0xC200, B7, B8, KindPromoteKnight),
  };
  EXPECT_EQ(Captures(pos, Bit(A4)), queenOnly);
  // Squares that hold no enemy piece are never capture targets.
  EXPECT_EQ(Captures(pos, ~Bitboard{0}), Captures(pos, EnemyPieces(pos)));
  EXPECT_EQ(Captures(pos, Bit(A4) | Bit(B4) | Bit(D6) | Bit(F3)), queenOnly);
}

TEST(GeneratorsTest, CheckingKnightPromotionsByCapture) {
  // e7 takes d8 or f8 with a knight that checks the king on e6; g7xf8=N checks too, g7xh8=N not.
  TestPosition tp;
  Position* pos = tp.Load(ref::FromFen("rn1q1b1r/1P2P1P1/4k3/8/8/8/2p5/4K2R w K - 0 1"));
  const std::vector<MoveListEntry> promotions = {
      E(0xC820 + 0x2800, B7, A8, KindPromoteQueen),
      E(0xD800, E7, E8, KindPromoteQueen),
      E(0xD020 + 0x2800, E7, D8, KindPromoteQueen), E(0xD020 + 0x1A00, E7, D8, KindPromoteKnight),
      E(0xC020 + 0x2800, E7, F8, KindPromoteQueen), E(0xC020 + 0x1A00, E7, F8, KindPromoteKnight),
      E(0xD800, G7, G8, KindPromoteQueen),
      E(0xC020 + 0x2800, G7, F8, KindPromoteQueen), E(0xC020 + 0x1A00, G7, F8, KindPromoteKnight),
      E(0xC820 + 0x2800, G7, H8, KindPromoteQueen),
  };
  std::vector<MoveListEntry> list = Captures(pos, EnemyPieces(pos));
  std::vector<MoveListEntry> tail(list.end() - std::min(list.size(), promotions.size()), list.end());
  EXPECT_EQ(tail, promotions);
}

TEST(GeneratorsTest, QuietListOrder) {
  TestPosition tp;
  Position* pos = tp.Load(ref::FromFen("k7/4P3/8/8/8/8/6P1/1NB1K2R w K - 0 1"));
  const uint32_t h = HistoryInitial;
  const std::vector<MoveListEntry> expected = {
      E(h, E1, G1, KindCastling),
      E(h, G2, G4), E(h, G2, G3),
      E(h, H1, F1), E(h, H1, G1), E(h, H1, H2), E(h, H1, H3), E(h, H1, H4), E(h, H1, H5),
      E(h, H1, H6), E(h, H1, H7), E(h, H1, H8, KindOrdinary, CheckFlag),
      E(h, C1, B2), E(h, C1, D2), E(h, C1, A3), E(h, C1, E3), E(h, C1, F4), E(h, C1, G5), E(h, C1, H6),
      E(h, E1, D1), E(h, E1, F1), E(h, E1, D2), E(h, E1, E2), E(h, E1, F2),
      E(h, B1, D2), E(h, B1, A3), E(h, B1, C3),
      E(h, E7, E8, KindPromoteKnight), E(h, E7, E8, KindPromoteRook), E(h, E7, E8, KindPromoteBishop),
  };
  EXPECT_EQ(Quiet(pos), expected);
}

TEST(GeneratorsTest, QuietPushFromTheSeventhRankIsOnlyPromotions) {
  TestPosition tp;
  Position* pos = tp.Load(ref::FromFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
  for (MoveListEntry e : Quiet(pos)) {
    if (MoveFrom(e) == B7) {
      EXPECT_TRUE(IsPromotion(e)) << ref::MoveText(e);
    }
  }
  // A knight on b8 would not check e8, so that promotion is a quiet move.
  std::vector<MoveListEntry> list = Quiet(pos);
  EXPECT_NE(std::find(list.begin(), list.end(), E(HistoryInitial, B7, B8, KindPromoteKnight)), list.end());
}

TEST(GeneratorsTest, CastlingNeedsUnattackedCrossingSquares) {
  struct Case { const char* fen; bool shortCastle, longCastle; };
  const Case cases[] = {
      {"r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", false, true},
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},   // an attacked b1 does not matter
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", false, false},
      {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", false, true},
  };
  for (const Case& c : cases) {
    for (const Board& b : {ref::FromFen(c.fen), ref::Flipped(ref::FromFen(c.fen))}) {
      SCOPED_TRACE(Describe(b));
      TestPosition tp;
      std::vector<MoveListEntry> list = Quiet(tp.Load(b));
      int base = b.WhiteToMove ? 0 : 56;
      auto has = [&](int to) {
        Move m = MakeMoveCode(base + E1, base + to, KindCastling);
        return std::any_of(list.begin(), list.end(), [&](MoveListEntry e) { return MoveOf(e) == m; });
      };
      EXPECT_EQ(has(G1), c.shortCastle);
      EXPECT_EQ(has(C1), c.longCastle);
    }
  }
}

TEST(GeneratorsTest, EvasionListOrder) {
  const uint32_t F = CheckFlag;
  const char fen[] = "4k3/3R4/8/1N6/r3K3/2P5/1P6/3B2Q1 w - - 0 1";
  {
    TestPosition tp;
    const std::vector<MoveListEntry> expected = {
        E(0x0700, E4, D3), E(0x0700, E4, E3), E(0x0700, E4, F3),
        E(0x0700, E4, D5), E(0x0700, E4, E5), E(0x0700, E4, F5),
        E(0x0600, C3, C4, 0, F), E(0x0600, B2, B4, 0, F),
        E(0x0500, B5, D4, 0, F),
        E(0xC620, D1, A4),
        E(0x0300, D7, D4, 0, F),
        E(0x0200, G1, D4, 0, F),
    };
    EXPECT_EQ(Evasions(tp.Load(ref::FromFen(fen)), ~Bitboard{0}), expected);
  }
  {
    TestPosition tp;
    const std::vector<MoveListEntry> expected = {
        E(0x0700, E5, D4), E(0x0700, E5, E4), E(0x0700, E5, F4),
        E(0x0700, E5, D6), E(0x0700, E5, E6), E(0x0700, E5, F6),
        E(0x0600, C6, C5, 0, F), E(0x0600, B7, B5, 0, F),
        E(0x0500, B4, D5, 0, F),
        E(0xC620, D8, A5),
        E(0x0300, D2, D5, 0, F),
        E(0x0200, G8, D5, 0, F),
    };
    EXPECT_EQ(Evasions(tp.Load(ref::Flipped(ref::FromFen(fen))), ~Bitboard{0}), expected);
  }
}

TEST(GeneratorsTest, EvasionPromotionsAndEnPassant) {
  const uint32_t F = CheckFlag;
  {
    // King h8 in check from a8: b7xa8 and b7-b8 both come as four promotions.
    TestPosition tp;
    const std::vector<MoveListEntry> expected = {
        E(0x0700, H8, G7), E(0x0700, H8, H7),
        E(0xC820 + 0x2000, B7, A8, KindPromoteQueen), E(0, B7, A8, KindPromoteKnight),
        E(0, B7, A8, KindPromoteRook), E(0, B7, A8, KindPromoteBishop),
        E(0x0600, B7, B8, KindPromoteQueen, F), E(0, B7, B8, KindPromoteKnight),
        E(0, B7, B8, KindPromoteRook), E(0, B7, B8, KindPromoteBishop),
    };
    EXPECT_EQ(Evasions(tp.Load(ref::FromFen("r6K/1P6/8/8/8/8/8/k7 w - - 0 1")), ~Bitboard{0}), expected);
  }
  {
    // The checking pawn d4 is taken by the king or en passant; with pawns on both sides the
    // lower-file pawn comes first.
    TestPosition tp;
    const std::vector<MoveListEntry> expected = {
        E(0x0700, C5, B4), E(0xAB00, C5, D4), E(0x0700, C5, B5), E(0x0700, C5, D5),
        E(0x0700, C5, B6), E(0x0700, C5, C6), E(0x0700, C5, D6),
        E(0xB010, C4, D3, KindEnPassant), E(0xB010, E4, D3, KindEnPassant),
    };
    EXPECT_EQ(Evasions(tp.Load(ref::FromFen("8/8/8/2k5/2pPp3/8/8/4K3 b - d3 0 1")), ~Bitboard{0}),
              expected);
  }
  {
    TestPosition tp;
    const std::vector<MoveListEntry> expected = {
        E(0x0700, C4, B3), E(0x0700, C4, C3), E(0x0700, C4, D3), E(0x0700, C4, B4), E(0x0700, C4, D4),
        E(0x0700, C4, B5), E(0xAB00, C4, D5),
        E(0xB010, C5, D6, KindEnPassant), E(0xB010, E5, D6, KindEnPassant),
    };
    EXPECT_EQ(Evasions(tp.Load(ref::Flipped(ref::FromFen("8/8/8/2k5/2pPp3/8/8/4K3 b - d3 0 1"))),
                       ~Bitboard{0}),
              expected);
  }
}

}  // namespace
