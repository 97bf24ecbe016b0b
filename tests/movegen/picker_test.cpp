// The staged move picker: the order of each mode against the generators, the moves every mode
// may return, the quiet-list sort, and the plausibility test of stored moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/setup.h"
#include "board/tables.h"
#include "engine/engine.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "test_support.h"

namespace {


Square Sq(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }
Move M(const char* from, const char* to, int kind = KindOrdinary) { return MakeMoveCode(Sq(from), Sq(to), kind); }

std::string MoveText(uint32_t m) {
  auto sq = [](int s) { return std::string{char('a' + (s & 7)), char('1' + (s >> 3))}; };
  std::string t = sq(MoveFrom(m)) + sq(MoveTo(m));
  if (MoveKindOf(m)) t += "/" + std::to_string(MoveKindOf(m));
  return t;
}

// Positions with the side to move not in check; every test also runs them colour-mirrored.
const char* const Fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1",           // f1 attacked: only the long castling
    "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",              // c1 attacked: only the short castling
    "r1b1k2r/1P3ppp/2n5/3pP3/q1P1n3/1P1B1N2/P4PPP/R2QK2R w KQkq d6 0 1",
    "4k3/8/P6n/7P/p7/8/8/4K3 w - - 0 1",               // pawns on the edge files, pieces across the board
    "rn1q1b1r/1P2P1P1/4k3/8/8/8/2p5/4K2R w K - 0 1",   // promotions, some with knight check
    "r1n5/1P6/2k5/2PpP3/q1P1P1b1/3rBN2/2B4n/R2Q2K1 w - d6 0 1",
};

std::vector<std::string> AllFens() {
  std::vector<std::string> out;
  for (const char* f : Fens) {
    out.push_back(f);
    out.push_back(MirrorFen(f));
  }
  return out;
}

// A picker as a search frame would hold it: garbage everywhere but in the fields the caller fills.
struct PickerFrame {
  MovePicker Picker;
  uint32_t Canary[16];
};

std::unique_ptr<PickerFrame> NewPicker(int stage, Move hash, Bitboard mask = 0, int threshold = 0) {
  auto f = std::make_unique<PickerFrame>();
  std::memset(static_cast<void*>(f.get()), 0xA5, sizeof *f);
  f->Picker.PickerStage = stage;
  f->Picker.HashMove = hash;
  f->Picker.BadCount = 0;
  f->Picker.ListIndex = 0;
  f->Picker.TargetMask = mask;
  f->Picker.GainThreshold = threshold;
  return f;
}

struct Step {
  MoveListEntry Entry;
  int Stage;      // PickerStage after the call
  int ListIndex;  // ListIndex after the call
};

std::vector<Step> Walk(Position* pos, MovePicker* picker) {
  std::vector<Step> out;
  for (int calls = 0; calls < 1000; ++calls) {
    MoveListEntry e = pos->WhiteToMove ? NextMoveWhite(pos, picker) : NextMoveBlack(pos, picker);
    if (!e) return out;
    out.push_back({e, picker->PickerStage, picker->ListIndex});
  }
  ADD_FAILURE() << "the picker never ran out";
  return out;
}

bool Plausible(Position* pos, Move m) {
  return pos->WhiteToMove ? MoveIsPlausibleWhite(pos, m) : MoveIsPlausibleBlack(pos, m);
}
bool Safe(Position* pos, Move m) { return pos->WhiteToMove ? ExchangeIsSafeWhite(pos, m) : ExchangeIsSafeBlack(pos, m); }
Bitboard Enemies(const Position* pos) { return pos->PieceBoards[pos->WhiteToMove ? BlackAll : WhiteAll]; }

std::vector<MoveListEntry> ToVector(const MoveListEntry* begin, const MoveListEntry* end) {
  return std::vector<MoveListEntry>(begin, end);
}
std::vector<MoveListEntry> Captures(Position* pos, Bitboard targets) {
  MoveListEntry list[MaxMoves];
  return ToVector(list, pos->WhiteToMove ? GenerateCapturesWhite(pos, list, targets)
                                         : GenerateCapturesBlack(pos, list, targets));
}
std::vector<MoveListEntry> Quiet(Position* pos) {
  MoveListEntry list[MaxMoves];
  return ToVector(list, pos->WhiteToMove ? GenerateQuietWhite(pos, list) : GenerateQuietBlack(pos, list));
}
std::vector<MoveListEntry> Checks(Position* pos, Bitboard targets) {
  MoveListEntry list[MaxMoves];
  return ToVector(list, pos->WhiteToMove ? GenerateChecksWhite(pos, list, targets)
                                         : GenerateChecksBlack(pos, list, targets));
}
std::vector<MoveListEntry> Gains(Position* pos, int threshold) {
  MoveListEntry list[MaxMoves];
  return ToVector(list, pos->WhiteToMove ? GenerateGainMovesWhite(pos, list, threshold)
                                         : GenerateGainMovesBlack(pos, list, threshold));
}

// Every pseudo-legal move (CheckFlag stripped): the captures of all enemy pieces and the quiet moves.
std::set<uint32_t> PseudoLegal(Position* pos) {
  std::set<uint32_t> out;
  for (MoveListEntry e : Captures(pos, Enemies(pos))) out.insert(e & MoveMask);
  for (MoveListEntry e : Quiet(pos)) out.insert(e & MoveMask);
  return out;
}

void SortDescending(std::vector<MoveListEntry>* v) { std::sort(v->begin(), v->end(), std::greater<>()); }

// What mode 0 must hand out, built straight from the generators: hash move, captures best first
// (those that lose material set aside, at most MaxBadCaptures of them), killers, quiet moves best
// first, then the set-aside captures.
std::vector<Step> ExpectedFull(Position* pos, Move hash, Move k1, Move k2) {
  std::vector<Step> out;
  if (MoveKindOf(hash) == 2) hash &= 0x0FFF;  // kind 2 is the ordinary move
  if (hash && Plausible(pos, hash)) out.push_back({hash, 1, -1});
  std::vector<MoveListEntry> caps = Captures(pos, Enemies(pos)), bad;
  SortDescending(&caps);
  for (MoveListEntry e : caps) {
    if ((e & MoveMask) == hash) continue;
    if ((e & 0x300000) || Safe(pos, Move(e)) || bad.size() == MaxBadCaptures) out.push_back({e, 2, -1});
    else bad.push_back(e);
  }
  std::set<uint32_t> drop = {hash};
  // Killers are quiet moves or castlings; other kinds would come again from a list.
  auto killerOk = [&](Move k) {
    return k && MoveKindOf(k) <= KindCastling && k != hash && !pos->Board[MoveTo(k)] && Plausible(pos, k);
  };
  if (killerOk(k1)) {
    out.push_back({k1, 4, -1});
    drop.insert(k1);
  }
  if (killerOk(k2) && k2 != k1) {
    out.push_back({k2, 5, 0});
    drop.insert(k2);
  }
  std::vector<MoveListEntry> quiet;
  for (MoveListEntry e : Quiet(pos))
    if (!drop.count(e & MoveMask)) quiet.push_back(e);
  SortDescending(&quiet);
  for (size_t i = 0; i < quiet.size(); ++i) out.push_back({quiet[i], 5, int(i + 1)});
  for (size_t i = 0; i < bad.size(); ++i) out.push_back({bad[i], 6, int(i + 1)});
  return out;
}

void ExpectSameSteps(const std::vector<Step>& got, const std::vector<Step>& want, const std::string& what) {
  if (got.size() != want.size()) {
    std::string g, w;
    for (const Step& s : got) g += " " + MoveText(s.Entry);
    for (const Step& s : want) w += " " + MoveText(s.Entry);
    FAIL() << what << "\n got:" << g << "\nwant:" << w;
  }
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Entry, want[i].Entry)
        << what << " #" << i << ": " << MoveText(got[i].Entry) << " instead of " << MoveText(want[i].Entry);
    EXPECT_EQ(got[i].Stage, want[i].Stage) << what << " #" << i << " " << MoveText(got[i].Entry);
    if (want[i].ListIndex >= 0) {
      EXPECT_EQ(got[i].ListIndex, want[i].ListIndex) << what << " #" << i;
    }
  }
}

class PickerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureEngineTables(); }
  void TearDown() override {
    ResetHistory();
    ClearPositionalGain();
  }

  static Position* Load(const std::string& fen, Move killer1 = 0, Move killer2 = 0) {
    Position* pos = LoadPosition(fen);
    pos->Current->Killer1 = killer1;
    pos->Current->Killer2 = killer2;
    return pos;
  }

  // Distinct history scores, so that the quiet order is not just the order of the move codes.
  static void ScrambleHistory() {
    std::mt19937 rng(7);
    for (auto& piece : History[0])
      for (uint16_t& h : piece) h = uint16_t(rng() % 0xFF00);
  }
};

// Rook and knight take pawns that a pawn defends; the knight also takes two loose pawns.
constexpr const char* SmallFen = "4k3/8/8/1p1p4/p7/2N5/8/R3K3 w - - 0 1";

TEST_F(PickerTest, FullModeHandsOutGoodCapturesKillersQuietThenBadCaptures) {
  Position* pos = Load(SmallFen, M("e1", "d2"), M("a1", "a2"));
  auto f = NewPicker(PickerFull, 0);
  std::vector<Step> steps = Walk(pos, &f->Picker);
  ASSERT_GE(steps.size(), 6u);
  // Equal keys (knight takes pawn): the higher move code first.
  EXPECT_EQ(steps[0].Entry, (0xAF00u << 16) | M("c3", "d5"));
  EXPECT_EQ(steps[1].Entry, (0xAF00u << 16) | M("c3", "b5"));
  EXPECT_EQ(steps[2].Entry, M("e1", "d2"));
  EXPECT_EQ(steps[2].Stage, 4);
  EXPECT_EQ(steps[3].Entry, M("a1", "a2"));
  EXPECT_EQ(steps[3].Stage, StageQuiet);
  // The defended pawn is taken last, in the order the two captures were set aside.
  EXPECT_EQ(steps[steps.size() - 2].Entry, (0xAF00u << 16) | M("c3", "a4"));
  EXPECT_EQ(steps.back().Entry, (0xAD00u << 16) | M("a1", "a4"));
  EXPECT_EQ(steps.back().Stage, 6);
  // In between: every other quiet move once, the killers not again.
  std::vector<MoveListEntry> quiet = Quiet(pos);
  EXPECT_EQ(steps.size(), 4 + quiet.size() - 2 + 2);
  for (size_t i = 4; i + 2 < steps.size(); ++i) {
    EXPECT_EQ(steps[i].Stage, StageQuiet);
    EXPECT_NE(steps[i].Entry & MoveMask, M("e1", "d2"));
    EXPECT_NE(steps[i].Entry & MoveMask, M("a1", "a2"));
  }
  // Fresh history: the quiet moves come by move code, direct checks first.
  for (size_t i = 5; i + 2 < steps.size(); ++i) EXPECT_GT(steps[i - 1].Entry, steps[i].Entry);
}

TEST_F(PickerTest, HashMoveComesFirstAndOnlyOnce) {
  // A capture as hash move, a killer equal to it, and a killer that became a capture.
  Position* pos = Load(SmallFen, M("c3", "b5"), M("c3", "a4"));
  auto f = NewPicker(PickerFull, M("c3", "b5"));
  std::vector<Step> steps = Walk(pos, &f->Picker);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps[0].Entry, M("c3", "b5"));
  EXPECT_EQ(steps[0].Stage, 1);
  int hashSeen = 0, takesA4 = 0;
  for (const Step& s : steps) {
    hashSeen += (s.Entry & MoveMask) == M("c3", "b5");
    if ((s.Entry & MoveMask) == M("c3", "a4")) {
      ++takesA4;
      EXPECT_EQ(s.Stage, 6) << "the killer that became a capture comes as a (losing) capture";
    }
  }
  EXPECT_EQ(hashSeen, 1);
  EXPECT_EQ(takesA4, 1);
  ExpectSameSteps(steps, ExpectedFull(pos, M("c3", "b5"), M("c3", "b5"), M("c3", "a4")), "hash = killer");
}

TEST_F(PickerTest, FullModeMatchesTheGeneratorsInRichPositions) {
  for (const std::string& fen : AllFens()) {
    Position* pos = Load(fen);
    std::vector<MoveListEntry> caps = Captures(pos, Enemies(pos)), quiet = Quiet(pos);
    SortDescending(&caps);
    // Hash and killers: none; the best capture and two quiet moves; a quiet hash move and a
    // capture as killer; garbage that is no move here.
    const Move anyCapture = caps.empty() ? 0 : Move(caps[0] & MoveMask);
    const Move q0 = quiet.empty() ? 0 : Move(quiet[0] & MoveMask);
    const Move qLast = quiet.empty() ? 0 : Move(quiet.back() & MoveMask);
    const Move choices[][3] = {{0, 0, 0},
                               {anyCapture, q0, qLast},
                               {q0, anyCapture, qLast},
                               {qLast, q0, q0},
                               {M("a1", "h8", KindEnPassant), M("e1", "g1", KindCastling), M("b1", "b1")}};
    for (int withHistory = 0; withHistory < 2; ++withHistory) {
      if (withHistory) ScrambleHistory();
      for (const auto& c : choices) {
        pos = Load(fen, c[1], c[2]);
        auto f = NewPicker(PickerFull, c[0]);
        ExpectSameSteps(Walk(pos, &f->Picker), ExpectedFull(pos, c[0], c[1], c[2]),
                        fen + " hash " + MoveText(c[0]) + " killers " + MoveText(c[1]) + " " + MoveText(c[2]));
      }
      ResetHistory();
    }
  }
}

TEST_F(PickerTest, EmptyPositionListGivesTheHashMoveOrNothing) {
  // Stalemate: no capture, no quiet move.
  for (const std::string& fen : {std::string("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"),
                                 MirrorFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")}) {
    for (Move hash : {Move(0), M("h8", "h7"), M("a1", "a2")}) {
      Position* pos = Load(fen, M("h8", "g8"), M("h8", "h7"));
      auto f = NewPicker(PickerFull, hash);
      EXPECT_TRUE(Walk(pos, &f->Picker).empty()) << fen;
      // Asked again after its end, it keeps answering 0.
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pos->WhiteToMove ? NextMoveWhite(pos, &f->Picker) : NextMoveBlack(pos, &f->Picker), 0u);
    }
  }
  // A hash move that is the only move of a blocked position.
  Position* pos = Load("8/8/8/8/8/p1k5/P7/K7 w - - 0 1");
  EXPECT_EQ(PseudoLegal(pos), (std::set<uint32_t>{M("a1", "b1")}));
  auto f = NewPicker(PickerFull, M("a1", "b1"));
  std::vector<Step> steps = Walk(pos, &f->Picker);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Entry, M("a1", "b1"));
}

TEST_F(PickerTest, ExhaustedPickerKeepsAnsweringZero) {
  for (int stage : {PickerFull, PickerCapturesChecks, PickerGain}) {
    Position* pos = Load(Fens[1]);
    auto f = NewPicker(stage, 0, Enemies(pos), 1);
    Walk(pos, &f->Picker);
    const MovePicker after = f->Picker;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NextMoveWhite(pos, &f->Picker), 0u) << "mode " << stage;
    EXPECT_EQ(f->Picker.ListIndex, after.ListIndex);
    EXPECT_EQ(f->Picker.PickerStage, after.PickerStage);
  }
}

TEST_F(PickerTest, CapturesChecksModeTakesOnlyTargetsThenChecks) {
  for (const std::string& fen : AllFens()) {
    Position* base = Load(fen);
    const int them = base->WhiteToMove ? BlackAll : WhiteAll;
    // All enemy pieces; no pawns; queens only; nothing.
    const Bitboard masks[] = {Enemies(base), Enemies(base) & ~base->PieceBoards[them + Pawn],
                              base->PieceBoards[them + Queen], 0};
    for (Bitboard mask : masks) {
      std::vector<MoveListEntry> caps = Captures(base, mask);
      SortDescending(&caps);
      const Move hash = caps.empty() ? 0 : Move(caps.back() & MoveMask);
      std::vector<Step> want;
      if (hash && Plausible(base, hash)) want.push_back({hash, 8, -1});
      for (MoveListEntry e : caps)
        if ((e & MoveMask) != hash) want.push_back({e, 9, -1});
      std::vector<MoveListEntry> checks = Checks(base, mask);
      for (size_t i = 0; i < checks.size(); ++i) want.push_back({checks[i], 10, int(i + 1)});

      Position* pos = Load(fen);
      auto f = NewPicker(PickerCapturesChecks, hash, mask);
      std::vector<Step> got = Walk(pos, &f->Picker);
      ExpectSameSteps(got, want, fen + " mask " + std::to_string(mask));
      // Captures stay within the mask, apart from en passant and push promotions.
      for (const Step& s : got) {
        if (s.Stage != 9 || MoveKindOf(s.Entry) == KindEnPassant) continue;
        const bool push = (MoveFrom(s.Entry) ^ MoveTo(s.Entry)) == 8;
        EXPECT_TRUE(push || (mask & Bit(MoveTo(s.Entry)))) << fen << " " << MoveText(s.Entry);
      }
    }
  }
}

TEST_F(PickerTest, GainModeAddsQuietMovesByGainAboveTheThreshold) {
  const std::string fens[] = {Fens[1], MirrorFen(Fens[1]), Fens[5]};
  for (const std::string& fen : fens) {
    Position* pos = Load(fen);
    // Gains for every quiet move the gain stage can offer, spread around the threshold.
    std::mt19937 rng(11);
    for (MoveListEntry e : Quiet(pos)) {
      if (MoveKindOf(e) != KindOrdinary) continue;
      const int piece = pos->Board[MoveFrom(e)];
      PositionalGain[0][piece][MoveFrom(e)][MoveTo(e)] = int16_t(int(rng() % 200) - 60);
    }
    const int threshold = 40;
    std::vector<MoveListEntry> caps = Captures(pos, Enemies(pos));
    SortDescending(&caps);
    std::vector<MoveListEntry> checks = Checks(pos, Enemies(pos));
    std::vector<MoveListEntry> gains;
    for (MoveListEntry e : Quiet(pos)) {
      if (MoveKindOf(e) != KindOrdinary) continue;
      const int g = PositionalGain[0][pos->Board[MoveFrom(e)]][MoveFrom(e)][MoveTo(e)];
      if (g >= threshold) gains.push_back((uint32_t(g) << 16) | (e & 0xFFF));
    }
    SortDescending(&gains);
    ASSERT_FALSE(gains.empty());
    EXPECT_EQ(Gains(pos, threshold).size(), gains.size());

    // The hash move is a gain move: it comes first and again among the gain moves.
    const Move hash = Move(gains[0] & MoveMask);
    std::vector<Step> want = {{hash, 13, -1}};
    for (MoveListEntry e : caps) want.push_back({e, 14, -1});
    for (size_t i = 0; i < checks.size(); ++i) want.push_back({checks[i], 15, int(i + 1)});
    for (size_t i = 0; i < gains.size(); ++i) want.push_back({gains[i], StageGainMoves, int(i + 1)});

    auto f = NewPicker(PickerGain, hash, 0, threshold);
    ExpectSameSteps(Walk(pos, &f->Picker), want, fen);
    ClearPositionalGain();
  }
}

TEST_F(PickerTest, EveryModeReturnsOnlyPseudoLegalMoves) {
  for (const std::string& fen : AllFens()) {
    Position* pos = Load(fen);
    const std::set<uint32_t> legal = PseudoLegal(pos);
    std::vector<Move> pool = {0, M("e2", "e4"), M("e1", "g1", KindCastling), M("a7", "a8", KindPromoteQueen),
                              M("d5", "e6", KindEnPassant), M("c1", "h6", KindEnPassant), M("h1", "h1")};
    for (uint32_t m : legal) {
      if (pool.size() < 16 && (m * 2654435761u) % 7 == 0) pool.push_back(Move(m));
      if (pool.size() < 16 && MoveKindOf(m) == 0 && (m * 2654435761u) % 11 == 0) pool.push_back(Move(m | 0x2000));
    }
    const int them = pos->WhiteToMove ? BlackAll : WhiteAll;
    const Bitboard masks[] = {Enemies(pos), Enemies(pos) & ~pos->PieceBoards[them + Pawn]};
    for (size_t i = 0; i < pool.size(); ++i) {
      const Move hash = pool[i], k1 = pool[(i + 3) % pool.size()], k2 = pool[(i + 5) % pool.size()];
      for (int stage : {PickerFull, PickerCapturesChecks, PickerGain}) {
        for (Bitboard mask : masks) {
          for (int threshold : {0, 1}) {
            pos = Load(fen, k1, k2);
            auto f = NewPicker(stage, hash, mask, threshold);
            std::vector<Step> steps = Walk(pos, &f->Picker);
            std::multiset<uint32_t> seen;
            for (const Step& s : steps) {
              EXPECT_TRUE(legal.count(s.Entry & MoveMask))
                  << fen << " mode " << stage << " returned " << MoveText(s.Entry);
              seen.insert(s.Entry & MoveMask);
            }
            if (stage == PickerFull) {
              // Every pseudo-legal move exactly once (a king capture onto a defended square is a
              // pseudo-legal move that only the stored-move test refuses).
              std::multiset<uint32_t> want(legal.begin(), legal.end());
              const Move plain = MoveKindOf(hash) == 2 ? Move(hash & 0x0FFF) : hash;
              if (plain && legal.count(plain) && !Plausible(pos, plain)) want.erase(plain);
              EXPECT_EQ(seen, want) << fen << " hash " << MoveText(hash);
            }
            for (uint32_t c : f->Canary) EXPECT_EQ(c, 0xA5A5A5A5u);
          }
        }
      }
    }
  }
}

TEST_F(PickerTest, LosingCapturesBeyondTheBufferAreHandedOutAtOnce) {
  // 69 captures, every one of them losing by the exchange test.
  const std::string fen = "2rQnQNk/6p1/QbQnQpRp/r7/pQnQpQN1/4p1B1/1bQpKp1R/4B3 w - - 0 1";
  for (const std::string& f : {fen, MirrorFen(fen)}) {
    Position* pos = Load(f);
    std::vector<MoveListEntry> caps = Captures(pos, Enemies(pos));
    int losing = 0;
    for (MoveListEntry e : caps) losing += !(e & 0x300000) && !Safe(pos, Move(e));
    ASSERT_GT(losing, MaxBadCaptures);

    auto frame = NewPicker(PickerFull, 0);
    std::vector<Step> steps = Walk(pos, &frame->Picker);
    EXPECT_EQ(frame->Picker.BadCount, MaxBadCaptures);
    int setAside = 0;
    for (const Step& s : steps) setAside += s.Stage == 6;
    EXPECT_EQ(setAside, MaxBadCaptures);
    for (uint32_t c : frame->Canary) EXPECT_EQ(c, 0xA5A5A5A5u) << "BadCaptures overran";
    ExpectSameSteps(steps, ExpectedFull(pos, 0, 0, 0), f);
  }
}

TEST_F(PickerTest, SortQuietListSortsAndDropsTheStoredMoves) {
  struct Case {
    std::vector<MoveListEntry> In;
    Move Hash, K1, K2;
    std::vector<MoveListEntry> Out;
  };
  const MoveListEntry a = 0x08000105, b = 0x08000203, c = 0x09000301, d = 0x07008402, e = 0x0800c10a;
  const Case cases[] = {
      {{a, b, c, d}, 0, 0, 0, {c, b, a, d}},
      {{a, b, c, d}, Move(c), 0, 0, {b, a, d}},
      {{a, b, c, d}, Move(d & MoveMask), Move(a), 0, {c, b}},   // CheckFlag ignored in the match
      {{a, b, c, d}, Move(a), Move(b), Move(c), {d}},
      {{a, b, c, d}, Move(d & MoveMask), Move(c), 0, {b, a}},   // trailing excluded entries
      {{a, b, c, d}, Move(d & MoveMask), Move(c), Move(b), {a}},
      {{d, c, b, a}, Move(d & MoveMask), Move(c), Move(b), {a}},
      {{a}, Move(a), 0, 0, {}},
      {{e, a, d, c, b}, 0, Move(0x0305), 0, {c, e, b, a, d}},   // no match: plain sort, flag counts high
      {{}, Move(a), 0, 0, {}},
  };
  for (const Case& cs : cases) {
    std::vector<MoveListEntry> list = cs.In;
    list.push_back(0);
    SortQuietList(list.data(), list.data() + cs.In.size(), cs.Hash, cs.K1, cs.K2);
    std::vector<MoveListEntry> want = cs.Out;
    want.resize(cs.In.size() + 1, 0);  // freed tail slots and the terminator are zero
    EXPECT_EQ(list, want);
  }
  // Long lists against a plain sort and filter.
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    std::set<uint32_t> moves;
    while (moves.size() < 60) moves.insert(1 + rng() % 0x7FFE);
    std::vector<MoveListEntry> list;
    for (uint32_t m : moves) list.push_back(((rng() % 4) << 16) | (rng() % 2 ? CheckFlag : 0) | m);
    std::shuffle(list.begin(), list.end(), rng);
    const Move h = Move(list[rng() % 60] & MoveMask), k1 = Move(list[rng() % 60] & MoveMask);
    const Move k2 = Move(list[59] & MoveMask);
    std::vector<MoveListEntry> want;
    for (MoveListEntry x : list)
      if ((x & MoveMask) != h && (x & MoveMask) != k1 && (x & MoveMask) != k2) want.push_back(x);
    SortDescending(&want);
    want.resize(61, 0);
    list.push_back(0);
    SortQuietList(list.data(), list.data() + 60, h, k1, k2);
    EXPECT_EQ(list, want);
  }
}

// The stored-move test agrees with the generated lists for every from/to/kind code, both colours.
// The generated lists also hold king captures of defended pieces, which the test refuses (the
// king may not step onto an attacked square), and never kind 2, which counts as an ordinary move.
TEST_F(PickerTest, PlausibleExactlyWhenGenerated) {
  for (const std::string& fen : AllFens()) {
    Position* pos = Load(fen);
    const std::set<uint32_t> legal = PseudoLegal(pos);
    const Bitboard enemyAttacks = pos->WhiteToMove ? pos->Current->BlackAttacks : pos->Current->WhiteAttacks;
    int mismatches = 0, accepted = 0;
    for (uint32_t m = 0; m < 0x8000; ++m) {
      const uint32_t asGenerated = MoveKindOf(m) == 2 ? (m & 0xFFF) : m;
      const bool kingIntoAttack = KindOf(pos->Board[MoveFrom(m)]) == King && (enemyAttacks & Bit(MoveTo(m)));
      const bool want = legal.count(asGenerated) && !kingIntoAttack;
      const bool got = Plausible(pos, Move(m));
      accepted += got;
      if (got != want && ++mismatches <= 5) {
        ADD_FAILURE() << fen << ": " << MoveText(m) << (got ? " accepted" : " refused");
      }
      // CheckFlag makes no difference.
      if ((m & 0x3F) == 0 || m % 97 == 0) {
        EXPECT_EQ(Plausible(pos, Move(m | CheckFlag)), got);
      }
    }
    EXPECT_EQ(mismatches, 0) << fen;
    EXPECT_GT(accepted, 0) << fen;
  }
}

TEST_F(PickerTest, PlausibleRefusesMovesWhoseKindDoesNotFitThePiece) {
  struct Case {
    const char* Fen;
    Move Move_;
    bool Want;
    const char* Why;
  };
  const char* kiwi = Fens[1];
  const Case cases[] = {
      {kiwi, M("e1", "g1", KindCastling), true, "short castling"},
      {kiwi, M("e1", "c1", KindCastling), true, "long castling"},
      {kiwi, M("e1", "g1"), false, "a king's castling step without the castling kind"},
      {kiwi, M("e1", "f1", KindCastling), false, "castling kind on a king step"},
      {kiwi, M("h1", "g1", KindCastling), false, "castling kind on a rook"},
      {kiwi, M("e2", "d1", KindCastling), false, "castling kind on a bishop"},
      {kiwi, M("d2", "e3", KindEnPassant), false, "en-passant kind on a bishop's diagonal step"},
      {kiwi, M("d5", "e6", KindEnPassant), false, "en-passant kind on a plain pawn capture"},
      {kiwi, M("a2", "a3", KindEnPassant), false, "en-passant kind on a pawn push"},
      {kiwi, M("a2", "a3", KindPromoteQueen), false, "promotion kind short of the last rank"},
      {kiwi, M("e5", "f7", KindPromoteKnight), false, "promotion kind on a knight"},
      {kiwi, M("e5", "f7", 2), true, "kind 2 counts as ordinary"},
      {kiwi, M("e5", "e5"), false, "from equals to"},
      {kiwi, M("e7", "d6"), false, "the piece on from is the opponent's"},
      {kiwi, M("c3", "c3"), false, "a knight standing still"},
      {"r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", M("e1", "g1", KindCastling), false, "through an attacked f1"},
      {"r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", M("e1", "c1", KindCastling), true, "long castling"},
      {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", M("e1", "g1", KindCastling), false, "onto an occupied g1"},
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", M("e1", "g1", KindCastling), false, "out of check"},
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", M("e1", "c1", KindCastling), false, "out of check"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", M("e1", "g1", KindCastling), false, "without the right"},
      {"2k5/P7/8/8/8/8/8/4K3 w - - 0 1", M("a7", "a8"), false, "push to the last rank without promotion"},
      {"2k5/P7/8/8/8/8/8/4K3 w - - 0 1", M("a7", "a8", KindPromoteRook), true, "push promotion"},
      {"1k6/P7/8/8/8/8/8/4K3 b - - 0 1", M("a7", "b8", KindPromoteQueen), false, "capturing the king"},
      {"4k3/8/8/8/8/8/8/R1N1K3 w - - 0 1", M("a1", "d1"), false, "a rook jumping over a piece"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", M("e5", "d6", KindEnPassant), true, "en passant"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", M("e5", "d6"), false, "en-passant square without the kind"},
      {"4k3/8/8/P6p/8/8/8/4K3 w - - 0 1", M("a5", "h5"), false, "pawn capture wrapping round the board"},
      {"7k/8/8/8/8/8/8/B3K3 b - - 0 1", M("a1", "h8"), false, "bishop onto the enemy king"},
  };
  for (const Case& c : cases) {
    Position* pos = Load(c.Fen);
    EXPECT_EQ(MoveIsPlausibleWhite(pos, c.Move_), c.Want) << c.Why << " " << c.Fen;
    // The same case mirrored for Black.
    Position* mirrored = Load(MirrorFen(c.Fen));
    const Move flipped = MakeMoveCode(MoveFrom(c.Move_) ^ 56, MoveTo(c.Move_) ^ 56, MoveKindOf(c.Move_));
    EXPECT_EQ(MoveIsPlausibleBlack(mirrored, flipped), c.Want) << c.Why << " (Black) " << c.Fen;
  }
}

}  // namespace
