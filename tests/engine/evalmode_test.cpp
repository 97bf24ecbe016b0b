// The eval mode: its explanation reaches the search's own static value, shows every term,
// mirrors with the board, and the command line treats FEN records as "position" does.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine/engine.h"
#include "engine/evalmode.h"
#include "engine/transcript.h"
#include "eval/eval.h"
#include "test_support.h"

namespace {

// Sets the position up as "position fen" does; the static value setup leaves is the one the
// root search starts from.
int SetUpFen(const std::string& fen) {
  if (MainPosition.PlyStack == nullptr) InitEngineTables();
  ClearEvalCache();
  std::string text = "fen " + fen;
  text.append(2, '\0');
  ParsePositionCommand(&MainPosition, text.data());
  return MainPosition.Current->StaticEval;
}

EvalExplanation Explain(const std::string& fen, int* setupValue = nullptr) {
  const int value = SetUpFen(fen);
  if (setupValue) *setupValue = value;
  ClearEvalCache();  // the explanation must compute the value, not find it
  EvalExplanation e;
  ExplainEvaluation(&MainPosition, &e);
  return e;
}

struct EvalCase {
  const char* Name;
  const char* Fen;
  bool Plain;  // no correction applies: the shown steps alone give the final value
};

const EvalCase Cases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
    {"open game", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", true},
    {"middlegame", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
    {"black to move, low phase", "2r3k1/pp3ppp/4p3/3pP3/1n1P4/1P3N2/P4PPP/2R3K1 b - - 0 20", true},
    {"wrong bishop", "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1", false},
    {"rook against king", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false},
    {"fifty-move count", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 80 60", false},
    {"pawn ending", "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1", false},
    {"three queens", "4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", false},
};

int32_t TermSum(const EvalBreakdown& b) {
  int32_t sum = 0;
  for (int side = 0; side < 2; ++side)
    for (int t = 0; t < TermCount; ++t) sum += b.Terms[side][t];
  return sum;
}

TEST(EvalMode, ReachesTheSearchValueThroughItsSteps) {
  for (const EvalCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    int setupValue;
    const EvalExplanation e = Explain(c.Fen, &setupValue);
    EXPECT_EQ(e.FinalToMove, setupValue);
    EXPECT_EQ(e.Final, MainPosition.WhiteToMove ? setupValue : -setupValue);
    // The by-side piece-square rows add up to the incremental sum.
    EXPECT_EQ(e.PieceSquare[White] - e.PieceSquare[Black], MainPosition.Current->PstScore);
    if (!e.PawnEnding) {
      EXPECT_EQ(e.Packed, MainPosition.Current->PstScore + e.PawnStructure + TermSum(e.Breakdown));
    }
    EXPECT_EQ(e.Scaled, (e.Blend + e.Material) * e.Multiplier / 128);
    if (c.Plain) {
      EXPECT_EQ(e.Final, e.Scaled) << "the shown blend, material and multiplier are not the evaluation's";
    }
  }
  const EvalExplanation ending = Explain("8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1");
  EXPECT_TRUE(ending.PawnEnding);
  EXPECT_EQ(ending.Phase, 0);
  const EvalExplanation queens = Explain("4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1");
  EXPECT_FALSE(queens.InMaterialTable);
  EXPECT_EQ(queens.Multiplier, 128);
  EXPECT_GT(queens.Final, 2000);
}

TEST(EvalMode, MirroredPositionsSwapSidesAndNegate) {
  for (const EvalCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const EvalExplanation a = Explain(c.Fen);
    const EvalExplanation b = Explain(MirrorFen(c.Fen));
    EXPECT_EQ(a.Final, -b.Final);
    EXPECT_EQ(a.FinalToMove, b.FinalToMove);
    EXPECT_EQ(a.Phase, b.Phase);
    EXPECT_EQ(a.PieceSquare[White], b.PieceSquare[Black]);
    EXPECT_EQ(a.Shelter[White], b.Shelter[Black]);
    EXPECT_EQ(a.Shelter[Black], b.Shelter[White]);
    EXPECT_EQ(a.Packed, -b.Packed);
    EXPECT_EQ(a.Material, -b.Material);
    for (int t = 0; t < TermCount; ++t) EXPECT_EQ(a.Breakdown.Terms[White][t], -b.Breakdown.Terms[Black][t]) << t;
  }
}

TEST(EvalMode, KingAndPawnDrawsAreZero) {
  // Drawn: the defender blocks the pawn and the attacker must move (or the pawn is a rook pawn).
  for (const char* fen : {"4k3/8/4P3/4K3/8/8/8/8 w - - 0 1", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
                          "8/8/8/8/8/k7/P7/K7 w - - 0 1"}) {
    SCOPED_TRACE(fen);
    const EvalExplanation e = Explain(fen);
    EXPECT_TRUE(e.PawnEnding);
    EXPECT_EQ(e.Final, 0);
    EXPECT_EQ(Explain(MirrorFen(fen)).Final, 0);
  }
  // The same material wins with the king in front of its pawn.
  EXPECT_GT(Explain("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1").Final, 100);
}

// The binary ------------------------------------------------------------------------------------

TranscriptOptions WithArgs(std::vector<std::string> args) {
  TranscriptOptions o;
  o.Args = std::move(args);
  o.CloseAfterMs = -1;  // a mode that waited for input would hang and be killed
  o.TimeoutMs = 20000;
  return o;
}

std::vector<long> Numbers(const std::string& text) {
  std::vector<long> n;
  static const std::regex number(R"((^|\s)(-?\d+)(?=\s|$))");
  for (std::sregex_iterator i(text.begin(), text.end(), number), end; i != end; ++i) n.push_back(std::stol((*i)[2]));
  return n;
}

TEST(EvalCommand, TableRowsAddUpToTheSumAndTheFinalValue) {
  for (const EvalCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const Transcript t = RunTranscript("", WithArgs({"eval", c.Fen}));
    ASSERT_EQ(t.ExitCode, 0) << t.Out << t.Err;
    EXPECT_EQ(t.Err, "");
    long mg = 0, eg = 0;
    bool table = false, summed = false;  // inside the table, past its sum
    for (const std::string& line : t.Lines()) {
      const std::vector<long> n = Numbers(line);
      if (line.rfind("  term ", 0) == 0) {
        table = true;
      } else if (!table) {
        continue;
      } else if (line.rfind("  sum ", 0) == 0) {
        ASSERT_EQ(n.size(), 2u);
        EXPECT_EQ(n[0], mg);
        EXPECT_EQ(n[1], eg);
        summed = true;
      } else if (!summed && line.find("(in king danger)") == std::string::npos && (n.size() == 6 || n.size() == 2)) {
        mg += n[n.size() - 2];
        eg += n[n.size() - 1];
      }
    }
    EXPECT_TRUE(summed);
    SetUpFen(c.Fen);
    const std::string last = t.Lines().back();
    EXPECT_EQ(Numbers(last), std::vector<long>{MainPosition.Current->StaticEval}) << last;
  }
  // The start position by default, and a FEN given as six words.
  EXPECT_EQ(RunTranscript("", WithArgs({"eval"})).Out,
            RunTranscript("", WithArgs({"eval", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "w", "KQkq", "-", "0",
                                         "1"})).Out);
}

TEST(EvalCommand, MalformedRecordsFailAsPositionDoes) {
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "8/8/8/8/8/8/8/K1k5 x - - 0 1",
                          "4k3/8/8/8/8/8/8/8 w - - 0 1", "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", ""}) {
    SCOPED_TRACE(fen);
    const Transcript uci = RunTranscript(std::string("position fen ") + fen + "\n");
    const Transcript eval = RunTranscript("", WithArgs({"eval", fen}));
    ASSERT_EQ(uci.ExitCode, 1);
    EXPECT_EQ(eval.ExitCode, 1);
    EXPECT_EQ(EngineBanner + eval.Out, uci.Out);
  }
}

}  // namespace
