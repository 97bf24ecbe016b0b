// Cost of one full walk of the ordinary-node picker (hash move and killers empty): captures with
// their exchange tests, quiet generation and sort, then the set-aside captures.
#include <benchmark/benchmark.h>

#include <string>

#include "board/setup.h"
#include "engine/game.h"
#include "engine/engine.h"
#include "movegen/picker.h"

namespace {

const char* const Middlegames[] = {
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
};

// Every call reloads the one shared MainPosition, so a pointer from an earlier call then shows the
// new position.
Position* Load(const char* fen) {
  static bool initialised = false;
  if (!initialised) InitEngineTables();
  initialised = true;
  Position* pos = &MainPosition;
  NewGame(pos);
  std::string line(fen);
  line.append(2, '\0');
  ParseFen(pos, line.data());
  pos->Current->Killer1 = pos->Current->Killer2 = 0;
  return pos;
}

void BM_PickerFullWalk(benchmark::State& state) {
  Position* pos = Load(Middlegames[state.range(0)]);
  MovePicker picker;
  int64_t moves = 0;
  for (auto _ : state) {
    // The walk advances the picker's own state, so it is reset for each iteration; otherwise later
    // iterations would start from a finished picker.
    picker.PickerStage = PickerFull;
    picker.HashMove = 0;
    picker.BadCount = 0;
    picker.ListIndex = 0;
    // A zero entry ends the walk. No move is made on the board, so the next iteration starts from
    // the same position.
    if (pos->WhiteToMove) {
      while (MoveListEntry e = NextMoveWhite(pos, &picker)) benchmark::DoNotOptimize(e), ++moves;
    } else {
      while (MoveListEntry e = NextMoveBlack(pos, &picker)) benchmark::DoNotOptimize(e), ++moves;
    }
  }
  state.counters["moves"] = benchmark::Counter(double(moves) / double(state.iterations()));
}
// The arguments 0 to 2 index the three FENs directly, so the range must change along with the
// array.
BENCHMARK(BM_PickerFullWalk)->DenseRange(0, 2);

}  // namespace
