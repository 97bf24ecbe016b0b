#include <benchmark/benchmark.h>

#include "eval/material.h"

// Start-up cost of the full 419904-entry material table.
static void BM_InitMaterialTable(benchmark::State& state) {
  for (auto _ : state) {
    InitMaterialTable();
    benchmark::DoNotOptimize(MaterialTable[MaterialTableSize - 1]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InitMaterialTable)->Unit(benchmark::kMillisecond);
