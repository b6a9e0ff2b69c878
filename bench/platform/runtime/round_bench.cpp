// Rounding runs for every interest row and every printed amount.
#include <benchmark/benchmark.h>

#include "platform/runtime/numbers.h"

static void BM_Round(benchmark::State& state) {
  double v = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::runtime::Round(v, 2));
    v += 0.001;
  }
}
BENCHMARK(BM_Round);

static void BM_NumberText(benchmark::State& state) {
  double v = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::runtime::FormatNumber(v, 2, true));
    v += 0.001;
  }
}
BENCHMARK(BM_NumberText);
