// The NTX index on its own: building, inserting, seeking and walking a date
// key of a claim-file-sized table, and evaluating the key expressions.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_scratch.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/runtime/date.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

constexpr const char* kScratchPattern = "/tmp/qv-ntx-bench-XXXXXX";

// Posting dates of record i: about 1500 distinct days, many records each.
std::string DateKey(std::uint32_t i) { return rt::DToS(rt::Date::FromYmd(2020, 1, 1) + static_cast<int>(i * 7919u % 1500u)); }

dbf::NtxIndex BuildDates(const qvbench::ScratchFolder& scratch, std::uint32_t records) {
  dbf::NtxBuilder builder({"BDATUM", 8, 0, false});
  for (std::uint32_t r = 1; r <= records; ++r) builder.Add(DateKey(r), r);
  return std::move(*builder.Finish(scratch.Win("BDATUM.NTX")));
}

// Building the index of a table from its keys (unsorted, as records come).
void BM_BuildDateIndex(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const auto records = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(BuildDates(scratch, records));
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_BuildDateIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

// Keeping the index current on append: one key each, written through.
void BM_InsertWriteThrough(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  auto index = BuildDates(scratch, 100000);
  std::uint32_t recno = 100000;
  for (auto _ : state) {
    ++recno;
    index.Insert(DateKey(recno), recno);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertWriteThrough);

// The same in exclusive use, pages written at the end.
void BM_InsertDeferred(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  auto index = BuildDates(scratch, 100000);
  index.SetWriteThrough(false);
  std::uint32_t recno = 100000;
  for (auto _ : state) {
    ++recno;
    index.Insert(DateKey(recno), recno);
  }
  index.Flush();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertDeferred);

// Random seeks of dates in a large index.
void BM_SeekDate(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  auto index = BuildDates(scratch, static_cast<std::uint32_t>(state.range(0)));
  std::mt19937 random(1);
  std::vector<std::string> probes;
  for (int i = 0; i < 4096; ++i) probes.push_back(DateKey(random()));
  std::size_t at = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.Seek(probes[at++ % probes.size()], true));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekDate)->Arg(100000)->Arg(1000000);

// Walking the whole index in key order.
void BM_SkipThrough(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  auto index = BuildDates(scratch, 100000);
  for (auto _ : state) {
    std::uint32_t n = 0;
    for (bool on = index.First(); on; on = index.Next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SkipThrough)->Unit(benchmark::kMillisecond);

class Row : public dbf::RecordAccessor {
 public:
  rt::Value FieldValue(std::size_t position) const override { return values[position]; }
  std::vector<rt::Value> values{rt::Value("Meier & Schulze GmbH"), rt::Value(rt::Date::FromYmd(2024, 5, 17))};
};

// Evaluating a key expression into key bytes, per record.
void BM_KeyExpression(benchmark::State& state, const char* text) {
  const std::vector<dbf::FieldDef> structure = {{"FELD1", 'C', 54, 0}, {"BDATUM", 'D', 8, 0}};
  auto e = dbf::Expression::Compile(text, structure);
  const dbf::KeyShape shape = e.Shape();
  Row row;
  for (auto _ : state) benchmark::DoNotOptimize(dbf::KeyBytes(e.Evaluate(row), shape));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_KeyExpression, date, "BDATUM");
BENCHMARK_CAPTURE(BM_KeyExpression, upper, "Upper (FELD1)");
BENCHMARK_CAPTURE(BM_KeyExpression, block, "{|p| DTOS(p:BDATUM) + Upper(p:FELD1)}");

}  // namespace
