// Checking-move and gain-move generators against a brute-force reading of their rules on a
// plain square array, for both colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/setup.h"
#include "board/tables.h"
#include "engine/engine.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/checks.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"
#include "test_support.h"

namespace {


// White's codes are 1 to 7 and Black's 9 to 15. The value 8 belongs to neither side.
bool OfSide(int code, Side s) { return code != 0 && (s == White ? code < 8 : code > 8); }

// Squares of side `by` attacking t on the board b, found by walking the board.
Bitboard AttackersOf(const uint8_t* b, Square t, Side by) {
  const int tf = FileOf(t), tr = RankOf(t);
  // Returns -1 off the board. Working with file and rank keeps a step past the h-file from
  // wrapping to the next rank, as adding 1 to square 7 would.
  auto at = [&](int f, int r) { return (f < 0 || f > 7 || r < 0 || r > 7) ? -1 : MakeSquare(f, r); };
  Bitboard result = 0;
  auto add = [&](int s, bool ok) {
    if (s >= 0 && ok) result |= Bit(s);
  };
  // Looks from the target back to the pawn: White pawns capture upwards, so a White attacker
  // stands one rank below t.
  const int back = by == White ? -1 : 1;
  for (int df : {-1, 1}) {
    const int s = at(tf + df, tr + back);
    // The test for s >= 0 is repeated in the argument because b[s] is evaluated before add is
    // entered.
    add(s, s >= 0 && OfSide(b[s], by) && KindOf(b[s]) == Pawn);
  }
  const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (auto& j : jumps) {
    const int s = at(tf + j[0], tr + j[1]);
    add(s, s >= 0 && OfSide(b[s], by) && KindOf(b[s]) == Knight);
  }
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      if (!df && !dr) continue;
      const int s = at(tf + df, tr + dr);
      add(s, s >= 0 && OfSide(b[s], by) && KindOf(b[s]) == King);
      const bool diagonal = df && dr;
      // Walks outwards until the first man or the edge. That man ends the ray whether or not it
      // attacks, so nothing behind it is counted.
      for (int k = 1;; ++k) {
        const int q = at(tf + k * df, tr + k * dr);
        if (q < 0) break;
        if (b[q] == Empty) continue;
        const int kind = KindOf(b[q]);
        const bool slides = kind == Queen || (diagonal ? (kind == LightBishop || kind == DarkBishop) : kind == Rook);
        add(q, OfSide(b[q], by) && slides);
        break;
      }
    }
  return result;
}

// Tells whether two squares share a rank or file, or else a diagonal. The diagonal case needs a !=
// b, since a square compared with itself has equal differences of zero.
bool SameLineKind(Square a, Square b, bool straight) {
  if (straight) return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b);
  return a != b && std::abs(FileOf(a) - FileOf(b)) == std::abs(RankOf(a) - RankOf(b));
}

class ChecksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once per binary, whichever suite comes first.
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
  }
  // PositionalGain outlives a test, and the gain tests fill it with made-up values.
  // FreshGainsPassOnlyAThresholdOfZero counts on finding zeros there.
  void TearDown() override { ClearPositionalGain(); }

  static Position* Load(const std::string& fen) {
    Position* pos = LoadPosition(fen);
    return pos;
  }

  // The generator is chosen by the side to move. It writes a zero entry at the returned end, which
  // is checked here but not copied into the vector.
  static std::vector<MoveListEntry> Checks(Position* pos, Bitboard targets) {
    MoveListEntry list[FullMoveListSize];
    MoveListEntry* end = pos->WhiteToMove ? GenerateChecksWhite(pos, list, targets)
                                          : GenerateChecksBlack(pos, list, targets);
    EXPECT_EQ(*end, 0u);
    return std::vector<MoveListEntry>(list, end);
  }

  static std::vector<MoveListEntry> Gains(Position* pos, int threshold) {
    MoveListEntry list[FullMoveListSize];
    MoveListEntry* end = pos->WhiteToMove ? GenerateGainMovesWhite(pos, list, threshold)
                                          : GenerateGainMovesBlack(pos, list, threshold);
    EXPECT_EQ(*end, 0u);
    return std::vector<MoveListEntry>(list, end);
  }

  // The moves are pseudo-legal: some may leave the mover's own king attacked, so a caller that
  // plays them has to test for that.
  static std::vector<MoveListEntry> AllMoves(Position* pos) {
    MoveListEntry list[FullMoveListSize];
    MoveListEntry* end = pos->WhiteToMove ? GenerateAllMoves<White>(pos, list) : GenerateAllMoves<Black>(pos, list);
    return std::vector<MoveListEntry>(list, end);
  }

  static std::vector<MoveListEntry> Quiet(Position* pos) {
    MoveListEntry list[FullMoveListSize];
    MoveListEntry* end = pos->WhiteToMove ? GenerateQuietWhite(pos, list) : GenerateQuietBlack(pos, list);
    return std::vector<MoveListEntry>(list, end);
  }

  // This is the engine's own exchange test. ExpectedChecks relies on its verdict, so only the
  // remaining rules are worked out independently.
  static bool Safe(Position* pos, Move m) {
    return pos->WhiteToMove ? ExchangeIsSafeWhite(pos, m) : ExchangeIsSafeBlack(pos, m);
  }

  // The checking moves the rules admit, read off the board by brute force.
  static std::set<Move> ExpectedChecks(Position* pos, Bitboard targets) {
    const Side us = pos->WhiteToMove ? White : Black, them = us == White ? Black : White;
    const Square k = us == White ? pos->BlackKingSquare : pos->WhiteKingSquare;
    const uint8_t* board = pos->Board;
    PlyState* ply = pos->Current;
    // Men of either colour that stand between one of our sliders and the enemy king. Enemy men
    // among them are pinned, which matters for the guards below.
    const Bitboard blockers = us == White ? ply->WhiteXrayBlockers : ply->BlackXrayBlockers;
    const Bitboard ownAttacks = us == White ? ply->WhiteAttacks : ply->BlackAttacks;
    std::set<Move> expected;
    for (MoveListEntry e : AllMoves(pos)) {
      const Move m = Move(e & MoveMask);
      if (MoveKindOf(m) != KindOrdinary) continue;  // no castling, en passant or promotion
      const Square from = MoveFrom(m), to = MoveTo(m);
      if ((targets >> to) & 1) continue;
      uint8_t after[64];
      std::memcpy(after, board, 64);
      after[to] = after[from];
      after[from] = Empty;
      // The move is played on a copy and the enemy king's attackers are looked up afresh. If the
      // moved man is among them the check is direct; if any other man is, it is discovered. One
      // move can be both.
      const Bitboard checkers = AttackersOf(after, k, us);
      const bool direct = (checkers >> to) & 1;
      const bool discovered = (checkers & ~Bit(to)) != 0;
      const int kind = KindOf(board[from]);
      // A discovered check is accepted without looking at guards or exchanges, because the
      // checking man is not the one that moved.
      if (discovered) {
        bool ok = true;
        if (kind == King) {
          const bool straight = FileOf(from) == FileOf(k) || RankOf(from) == RankOf(k);
          // Our king may uncover a check only by stepping to a square the enemy does not attack
          // and that is off the same kind of line. From c5 with a rook on a5 and the enemy king on
          // h5, c4 qualifies, but d5 still shares the rank.
          ok = !AttackersOf(board, to, them) && !SameLineKind(to, k, straight);
        }
        if (ok) {
          expected.insert(m);
          continue;
        }
      }
      if (!direct) continue;
      if (kind == Pawn) {
        // A pawn capture that gives check is admitted with no further test; only pushes have to be
        // defended.
        if (board[to] != Empty) {
          expected.insert(m);
        } else {
          // Attackers of the target square that appear only once the pawn has left. With a rook on
          // d1 and a push from d2 to d4, the pawn blocks the rook beforehand, so ownAttacks alone
          // would miss this defence.
          const Bitboard behind = AttackersOf(after, to, us) & ~AttackersOf(board, to, us);
          bool defended = ((ownAttacks >> to) & 1) != 0;
          for (Bitboard b = behind; b;) {
            const int k2 = KindOf(board[PopLowest(&b)]);
            defended |= k2 == Rook || k2 == Queen;
          }
          if (defended && Safe(pos, m)) expected.insert(m);
        }
        continue;
      }
      // Pinned enemy men do not count as guards. With a bishop on b3 and the king on g8, the f7
      // pawn is a blocker, so a rook may check on g6.
      const Bitboard guards = AttackersOf(board, to, them) & ~blockers;
      bool guarded = false;
      for (Bitboard b = guards; b;) {
        const int g = KindOf(board[PopLowest(&b)]);
        // A pawn guard rules out any piece, a knight guard only a queen or rook. A knight or
        // bishop facing a knight guard is left to the exchange test.
        guarded |= g == Pawn || (g == Knight && (kind == Queen || kind == Rook));
      }
      if (!guarded && Safe(pos, m)) expected.insert(m);
    }
    return expected;
  }

  // Every produced move is a pseudo-legal check that captures no target, in a plain entry;
  // and the produced set is exactly what the rules admit.
  static void VerifyChecks(const std::string& fen, Bitboard (*targetsOf)(Position*)) {
    // The targets depend on the men on the board, so they can be computed only after loading.
    Position* pos = Load(fen);
    VerifyChecks(pos, targetsOf(pos), fen);
  }

  // Works on a position that is already set up, so the random games can call it at each step
  // without a reload. Each produced move is first tested by itself, then the whole set is compared
  // with ExpectedChecks.
  static void VerifyChecks(Position* pos, Bitboard targets, const std::string& fen) {
    const Side us = pos->WhiteToMove ? White : Black;
    const Square k = us == White ? pos->BlackKingSquare : pos->WhiteKingSquare;
    const std::vector<MoveListEntry> all = AllMoves(pos);
    std::set<Move> produced;
    for (MoveListEntry e : Checks(pos, targets)) {
      const Move m = Move(e);
      // An entry below CheckFlag carries nothing above the move, which is why Move(e) needs no
      // mask here.
      EXPECT_LT(e, CheckFlag) << fen << " entry " << std::hex << e;
      EXPECT_EQ(MoveKindOf(m), KindOrdinary) << fen;
      // The entries of the full list are masked before comparing, because they may carry more than
      // the move.
      EXPECT_TRUE(std::find_if(all.begin(), all.end(), [m](MoveListEntry a) { return (a & MoveMask) == m; }) !=
                  all.end())
          << fen << " not pseudo-legal: " << MoveFrom(m) << "-" << MoveTo(m);
      EXPECT_FALSE((targets >> MoveTo(m)) & 1) << fen << " captures a target";
      uint8_t after[64];
      std::memcpy(after, pos->Board, 64);
      after[MoveTo(m)] = after[MoveFrom(m)];
      after[MoveFrom(m)] = Empty;
      EXPECT_NE(AttackersOf(after, k, us), 0u) << fen << " no check: " << MoveFrom(m) << "-" << MoveTo(m);
      produced.insert(m);
    }
    // Two one-way passes are used instead of comparing the sets, so that a failure names the move
    // that is missing or unexpected.
    const std::set<Move> expected = ExpectedChecks(pos, targets);
    for (Move m : expected)
      EXPECT_TRUE(produced.count(m)) << fen << " missing " << MoveFrom(m) << "-" << MoveTo(m);
    for (Move m : produced)
      EXPECT_TRUE(expected.count(m)) << fen << " unexpected " << MoveFrom(m) << "-" << MoveTo(m);
  }

  // The set of moves produced, mirrored when asked.
  static std::set<Move> CheckSet(const std::string& fen, Bitboard targets, bool mirror) {
    std::set<Move> result;
    for (MoveListEntry e : Checks(Load(fen), targets)) {
      const Move m = Move(e);
      result.insert(mirror ? MakeMoveCode(MoveFrom(m) ^ 56, MoveTo(m) ^ 56) : m);
    }
    return result;
  }
};

// Each entry has White to move; the tests obtain the Black cases through MirrorFen.
const char* const RichPositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    // Blockers of four kinds in front of the black king: bishop on the rank, knight on a
    // diagonal and on the file, pawn on a diagonal; pawn checks defended by a pawn.
    "R1B1kbnr/pn3Npp/2PP4/7Q/B3N3/8/5PPP/4R1K1 w - - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
    "4r1k1/5ppp/8/3Q4/1B6/8/5PPP/2R3K1 w - - 0 1",
    // The own king as the blocker, on a diagonal and on a rank.
    "7k/8/8/8/8/8/1K6/B7 w - - 0 1",
    "8/8/8/R1K4k/8/8/8/8 w - - 0 1",
    // Pawn pushes that check: defended by the rook behind, or not defended at all.
    "8/8/8/4k3/8/3P1P2/8/3RK3 w - - 0 1",
    "8/8/8/4k3/8/8/3P1P2/3RK3 w - - 0 1",
    // Checks onto squares guarded by a pinned and by a free pawn and knight.
    "3r2k1/2p3p1/1n3b2/8/8/2Q5/1B3PPP/3R2K1 w - - 0 1",
    "6k1/5p2/R7/8/8/1B6/8/7K w - - 0 1",
    "6k1/5p2/R7/8/8/8/8/7K w - - 0 1",
};

// Choices of squares whose capture is left out. AllEnemies leaves only non-capturing checks,
// NoTargets admits captures too, and EnemyPawns drops just the captures of pawns.
Bitboard AllEnemies(Position* pos) { return pos->PieceBoards[pos->WhiteToMove ? BlackAll : WhiteAll]; }
Bitboard NoTargets(Position*) { return 0; }
Bitboard EnemyPawns(Position* pos) { return pos->PieceBoards[pos->WhiteToMove ? BlackPawn : WhitePawn]; }

TEST_F(ChecksTest, MatchesBruteForceForBothColours) {
  for (const char* fen : RichPositions) {
    for (const std::string& f : {std::string(fen), MirrorFen(fen)}) {
      VerifyChecks(f, AllEnemies);
      VerifyChecks(f, NoTargets);
      VerifyChecks(f, EnemyPawns);
    }
  }
}

// Positions along random games from the start: whatever the position, the list matches the rules.
TEST_F(ChecksTest, MatchesBruteForceAlongRandomGames) {
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Drops the low bits, which are weak in this kind of generator: with an odd multiplier and an
    // odd increment the lowest bit simply alternates, and the modulo below would pick that up.
    return seed >> 8;
  };
  size_t checked = 0, produced = 0;
  for (int game = 0; game < 40; ++game) {
    Position* pos = Load(InitialFen);
    for (int ply = 0; ply < 80; ++ply) {
      // Kept from before the move, so that after it this still names the side that moved, whose
      // king must not be left attacked.
      const bool white = pos->WhiteToMove;
      const bool inCheck = white ? KingAttacked<White>(pos) : KingAttacked<Black>(pos);
      if (!inCheck) {
        const std::string label = "game " + std::to_string(game) + " ply " + std::to_string(ply);
        const Bitboard enemies = AllEnemies(pos);
        VerifyChecks(pos, enemies, label);
        VerifyChecks(pos, 0, label);
        // The complement of the EnemyPawns case: captures of pawns are admitted and captures of
        // other men are not.
        VerifyChecks(pos, enemies & ~EnemyPawns(pos), label);
        produced += Checks(pos, 0).size();
        ++checked;
      }
      std::vector<MoveListEntry> moves = AllMoves(pos);
      bool made = false;
      // Draws moves until a legal one is found, removing each so that it is not tried twice. If
      // the list runs out there is no legal move, made stays false and the game ends.
      while (!moves.empty() && !made) {
        const size_t i = next() % moves.size();
        const Move m = Move(moves[i] & MoveMask);
        moves.erase(moves.begin() + long(i));
        if (white) MakeMoveWhite(pos, m); else MakeMoveBlack(pos, m);
        // Has to follow the move at once: it fills the new ply's attack and blocker sets, which
        // ExpectedChecks reads in the next round.
        Evaluate(pos, -WidestWindow, WidestWindow, m);
        const bool illegal = white ? KingAttacked<White>(pos) : KingAttacked<Black>(pos);
        if (illegal) {
          if (white) UndoMoveWhite(pos, m); else UndoMoveBlack(pos, m);
        } else {
          made = true;
        }
      }
      if (!made || HasFailure()) break;
    }
    if (HasFailure()) break;
  }
  // Keeps the test from passing on too little: 40 games of up to 80 plies offer at most 3200
  // positions, and positions in check are not compared.
  EXPECT_GT(checked, 1000u) << checked;
  EXPECT_GT(produced, 500u) << produced;  // the positions really offer checks
}

TEST_F(ChecksTest, MirroredPositionGivesMirroredMoves) {
  for (const char* fen : RichPositions) {
    EXPECT_EQ(CheckSet(fen, 0, false), CheckSet(MirrorFen(fen), 0, true)) << fen;
  }
}

TEST_F(ChecksTest, KnightBlockerMovesAllDiscoverCheck) {
  // Every knight move is listed without an exchange test, even onto pawn-guarded squares;
  // captures of targets are left out.
  const char* fen = "4k3/8/3p1p2/8/4N3/8/8/4R1K1 w - - 0 1";
  // Keeps only the moves of the e4 knight, which stands between the rook on e1 and the king on e8,
  // so that each of its eight moves uncovers the rook.
  auto knightMoves = [&](Bitboard (*targetsOf)(Position*)) {
    Position* pos = Load(fen);
    std::set<Move> moves;
    for (MoveListEntry e : Checks(pos, targetsOf(pos)))
      if (MoveFrom(e) == E4) moves.insert(Move(e));
    return moves;
  };
  const std::set<Move> all = knightMoves(NoTargets);
  EXPECT_EQ(all.size(), 8u);
  EXPECT_TRUE(all.count(MakeMoveCode(E4, C5)));  // guarded by the d6 pawn
  EXPECT_TRUE(all.count(MakeMoveCode(E4, D6)));  // a capture outside targets
  const std::set<Move> quiet = knightMoves(AllEnemies);
  // The captures on d6 and f6 drop out, which leaves 8 - 2 = 6.
  EXPECT_EQ(quiet.size(), 6u);
  EXPECT_FALSE(quiet.count(MakeMoveCode(E4, D6)));
}

TEST_F(ChecksTest, GuardFiltersOnCheckSquares) {
  // Loads the position anew for each question, so the order of the expectations below does not
  // matter.
  auto listed = [&](const char* fen, Square from, Square to, Bitboard targets) {
    Position* pos = Load(fen);
    for (MoveListEntry e : Checks(pos, targets))
      if (Move(e) == MakeMoveCode(from, to)) return true;
    return false;
  };
  // Queen takes a queen with check on a knight-guarded square: dropped although the exchange is even.
  const char* queen = "4k3/8/1n6/8/q7/1P6/8/Q3K3 w - - 0 1";
  EXPECT_TRUE(ExchangeIsSafeWhite(Load(queen), MakeMoveCode(A1, A4)));
  EXPECT_FALSE(listed(queen, A1, A4, 0));
  // A bishop check onto a knight-guarded square is up to the exchange test.
  EXPECT_TRUE(listed("4k3/8/1n6/8/8/8/8/R2BK3 w - - 0 1", D1, A4, 0));
  // With the rook on a1 a capture on a4 can be answered; without it the bishop is simply lost, and
  // the exchange test rejects the move.
  EXPECT_FALSE(listed("4k3/8/1n6/8/8/8/8/3BK3 w - - 0 1", D1, A4, 0));
  // Pawn checks: listed with the rook behind, absent when undefended.
  EXPECT_TRUE(listed("8/8/8/4k3/8/3P1P2/8/3RK3 w - - 0 1", D3, D4, 0));
  // The rook stands on the d-file, so nothing defends f4 against the king on e5.
  EXPECT_FALSE(listed("8/8/8/4k3/8/3P1P2/8/3RK3 w - - 0 1", F3, F4, 0));
  EXPECT_TRUE(listed("8/8/8/4k3/8/8/3P1P2/3RK3 w - - 0 1", D2, D4, 0));
  EXPECT_FALSE(listed("8/8/8/4k3/8/8/3P1P2/3RK3 w - - 0 1", F2, F4, 0));
  // A pawn pinned to its king does not guard the square; a free one does.
  EXPECT_TRUE(listed("6k1/5p2/R7/8/8/1B6/8/7K w - - 0 1", A6, G6, 0));
  EXPECT_FALSE(listed("6k1/5p2/R7/8/8/8/8/7K w - - 0 1", A6, G6, 0));
  // The same, mirrored.
  EXPECT_TRUE(listed("r2bk3/8/8/8/8/1N6/8/4K3 b - - 0 1", D8, A5, 0));
  EXPECT_FALSE(listed("3bk3/8/8/8/8/1N6/8/4K3 b - - 0 1", D8, A5, 0));
  EXPECT_TRUE(listed("3rk3/8/3p1p2/8/4K3/8/8/8 b - - 0 1", D6, D5, 0));
  EXPECT_FALSE(listed("3rk3/8/3p1p2/8/4K3/8/8/8 b - - 0 1", F6, F5, 0));
}

TEST_F(ChecksTest, GainMovesRespectThresholdAndComeBestFirst) {
  for (const char* fen : RichPositions) {
    for (const std::string& f : {std::string(fen), MirrorFen(fen)}) {
      Position* pos = Load(f);
      // Deterministic pseudo-random gains in -200..200 for every slot of this thread.
      uint32_t seed = 12345;
      for (auto& piece : PositionalGain[pos->ThreadIndex])
        for (auto& row : piece)
          for (int16_t& g : row) {
            // The remainder is 0 to 400, so subtracting 200 gives -200 to 200. The last threshold,
            // 201, is just above that range and must therefore yield an empty list.
            seed = seed * 1103515245u + 12345u;
            g = int16_t(int((seed >> 16) % 401) - 200);
          }
      for (int threshold : {-30, 0, 50, 150, 201}) {
        const std::vector<MoveListEntry> gains = Gains(pos, threshold);
        std::set<Move> produced;
        for (size_t i = 0; i < gains.size(); ++i) {
          const MoveListEntry e = gains[i];
          const Move m = Move(e & MoveMask);
          const int g = PositionalGain[pos->ThreadIndex][pos->Board[MoveFrom(m)]][MoveFrom(m)][MoveTo(m)];
          EXPECT_GE(g, threshold) << f;
          // The gain is stored in the upper half as a 16-bit pattern, so -30 appears as 65506.
          EXPECT_EQ(e >> 16, uint16_t(g)) << f;
          EXPECT_EQ(e & 0xF000u, 0u) << f;
          if (i) {
            // Whole entries are compared as unsigned numbers: the gain half decides and the move
            // breaks ties. With a negative threshold, negative gains therefore rank above positive
            // ones. No two entries may be equal.
            EXPECT_GT(gains[i - 1], e) << f << " not sorted at " << i;
          }
          produced.insert(m);
        }
        EXPECT_EQ(produced.size(), gains.size()) << f;
        std::set<Move> expected;
        // The expected set is the ordinary quiet moves that reach the threshold, looked up
        // directly in the table by thread, piece, origin and destination.
        for (MoveListEntry e : Quiet(pos)) {
          const Move m = Move(e & MoveMask);
          if (MoveKindOf(m) != KindOrdinary) continue;
          if (PositionalGain[pos->ThreadIndex][pos->Board[MoveFrom(m)]][MoveFrom(m)][MoveTo(m)] >= threshold)
            expected.insert(m);
        }
        EXPECT_EQ(produced, expected) << f << " threshold " << threshold;
        if (threshold == 201) {
          EXPECT_TRUE(gains.empty());
        }
      }
      ClearPositionalGain();
    }
  }
}

// With the table cleared each move has a gain of 0, so a threshold of 0 lets all ordinary quiet
// moves through and 1 lets none through.
TEST_F(ChecksTest, FreshGainsPassOnlyAThresholdOfZero) {
  Position* pos = Load("r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1");
  size_t quiet = 0;
  // Castling is possible here and is a quiet move, but not an ordinary one, so it must not be
  // counted.
  for (MoveListEntry e : Quiet(pos)) quiet += MoveKindOf(e) == KindOrdinary;
  EXPECT_EQ(Gains(pos, 0).size(), quiet);
  EXPECT_TRUE(Gains(pos, 1).empty());
}

}  // namespace
