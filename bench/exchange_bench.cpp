// Cost of one exchange test over the captures of a few middlegame positions, both colours:
// every capture, and only the captures of a cheaper piece (the ones the picker really tests).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/setup.h"
#include "engine/engine.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"

namespace {

const char* const Fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 11",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3BPP2/1BN5/PPP1Q1PP/2KR3R b - - 0 1",
    // Loose pawns and a queen raid, so that some captures of cheaper pieces pass.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
    "r2qkb1r/pp2pppp/2p2n2/3p1b2/3P1B2/2N1PN2/PP3PPP/R2QKB1R b KQkq - 0 1",
};

struct Test {
  Position* Pos;
  Move M;
  bool White;
};

// Loads every position into its own record and lists its captures.
std::vector<Test> Collect(bool cheaperVictimsOnly) {
  if (MainPosition.PlyStack == nullptr) InitEngineTables();
  std::vector<Test> tests;
  for (const char* fen : Fens) {
    Position* pos = new Position();
    pos->PlyStack = static_cast<PlyState*>(std::calloc(PlyStackSize, sizeof(PlyState)));
    pos->Current = pos->PlyStack;
    std::string line(fen);
    line.append(2, '\0');
    ParseFen(pos, line.data());
    const bool white = pos->WhiteToMove;
    MoveListEntry list[FullMoveListSize];
    MoveListEntry* end = white ? GenerateCapturesWhite(pos, list, pos->PieceBoards[BlackAll])
                               : GenerateCapturesBlack(pos, list, pos->PieceBoards[WhiteAll]);
    for (MoveListEntry* e = list; e < end; ++e) {
      const bool cheaper = ((*e >> 20) & 3) == 0;  // capture class 0
      if (!cheaperVictimsOnly || cheaper) tests.push_back({pos, Move(*e & MoveMask), white});
    }
  }
  return tests;
}

void Run(benchmark::State& state, bool cheaperVictimsOnly) {
  const std::vector<Test> tests = Collect(cheaperVictimsOnly);
  size_t i = 0;
  int safe = 0;
  for (auto _ : state) {
    const Test& t = tests[i];
    const bool result = t.White ? ExchangeIsSafeWhite(t.Pos, t.M) : ExchangeIsSafeBlack(t.Pos, t.M);
    benchmark::DoNotOptimize(result);
    safe += result;
    if (++i == tests.size()) i = 0;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["moves"] = double(tests.size());
  state.counters["safe"] = benchmark::Counter(double(safe) / double(state.iterations()));
}

void BM_ExchangeAllCaptures(benchmark::State& state) { Run(state, false); }
void BM_ExchangeCheaperVictims(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_ExchangeAllCaptures);
BENCHMARK(BM_ExchangeCheaperVictims);

}  // namespace
