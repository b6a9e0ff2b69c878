// Rounding runs for every interest row and every printed amount.
#include <benchmark/benchmark.h>

#include <string>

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

// A coordinate of the PDF writer: five places, appended to a line that is
// used again.
static void BM_AppendFixed(benchmark::State& state) {
  double v = 123.456789;
  std::string line;
  for (auto _ : state) {
    line.clear();
    platform::runtime::AppendFixed(line, v, 5, '.');
    benchmark::DoNotOptimize(line.data());
    v += 0.001;
  }
}
BENCHMARK(BM_AppendFixed);
