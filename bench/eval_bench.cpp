/*
 * Times three parts of the evaluation: the whole evaluation, the attack records by themselves, and
 * the filling of the king-and-pawn tables. The first two step in turn through one shared set of
 * positions, which is parsed on first use and fetched before the timed loop, so parsing is not
 * measured. The table benchmark needs no position and rebuilds the same tables on each pass.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "board/setup.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "eval/kpk.h"

namespace {

// Middlegames and endgames of every kind the full evaluation meets.
const char* const BenchFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PNP1/PB2QPBP/R2R2K1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4r1k1/5ppp/8/3R4/8/6P1/5P1P/6K1 b - - 0 30",
    "6k1/5pp1/7p/3Q4/8/6PP/5P1K/3q4 w - - 0 40",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "3r2k1/pp3ppp/2n5/2b1p3/4P3/2N2N2/PP3PPP/3R2K1 w - - 0 20",
};
constexpr int BenchCount = sizeof(BenchFens) / sizeof(BenchFens[0]);

struct BenchPositions {
  Position Pos[BenchCount];
  BenchPositions() {
    // Start-up runs only while MainPosition has no ply stack, and before the first FEN is parsed.
    if (MainPosition.PlyStack == nullptr) InitEngineTables();
    for (int i = 0; i < BenchCount; ++i) {
      Position* pos = &Pos[i];
      std::memset(static_cast<void*>(pos), 0, sizeof(*pos));
      pos->PlyStack = static_cast<PlyState*>(std::calloc(PlyStackSize, sizeof(PlyState)));
      char fen[256];
      // strncpy fills the rest of the buffer with zeros, so the parser gets a writable copy with
      // zero bytes after the text.
      std::strncpy(fen, BenchFens[i], sizeof(fen) - 1);
      fen[sizeof(fen) - 1] = 0;
      ParseFen(pos, fen);
    }
  }
};

BenchPositions& Positions() {
  // Static storage keeps this large object off the stack: the key histories alone take 10 * 3328 *
  // 8 = 266240 bytes.
  static BenchPositions positions;
  return positions;
}

}  // namespace

// One full evaluation (cache slot invalidated each time, widest window).
static void BM_EvaluateFull(benchmark::State& state) {
  BenchPositions& b = Positions();
  int i = 0;
  for (auto _ : state) {
    Position* pos = &b.Pos[i];
    // The complement differs from the key's upper half in every bit, so the entry left by the
    // previous lap cannot match. Without this store, later laps would time cache hits.
    EvalCacheSlotOf(pos->Current->Key)->Word1.store(~uint32_t(pos->Current->Key >> 32), std::memory_order_relaxed);
    Evaluate(pos, -WidestWindow, WidestWindow, 0);
    benchmark::DoNotOptimize(pos->Current->StaticEval);
    if (++i == BenchCount) i = 0;
  }
}
BENCHMARK(BM_EvaluateFull);

// The attack records alone, for comparison.
static void BM_AttackPrepass(benchmark::State& state) {
  BenchPositions& b = Positions();
  int i = 0;
  for (auto _ : state) {
    AttackPrepass(&b.Pos[i]);
    benchmark::DoNotOptimize(b.Pos[i].Current->WhiteAttacks);
    if (++i == BenchCount) i = 0;
  }
}
BENCHMARK(BM_AttackPrepass);

// Start-up cost of the king-and-pawn win tables.
static void BM_InitKpkTables(benchmark::State& state) {
  for (auto _ : state) {
    InitKpkTables();
    benchmark::DoNotOptimize(KpkPawnToMove[KpkTableSize - 1]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InitKpkTables)->Unit(benchmark::kMillisecond);
