// Work areas over a table shaped like a claim file: movement, appends and
// locks, in shared and in exclusive use.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/bench_tables.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/settings.h"

namespace dbf = platform::dbf;

namespace {

constexpr const char* kScratchPattern = "/tmp/qv-area-bench-XXXXXX";

void FillRecord(dbf::WorkArea& a, int i) {
  qvbench::FillClaimRecord(i, [&](int field, const auto& value) { a.FieldPut(field, value); });
}

bool Use(dbf::WorkAreas& areas, const std::string& path, bool shared) {
  dbf::UseOptions options;
  options.shared = shared;
  return areas.Use(path, options);
}

std::string MakeTable(dbf::WorkAreas& areas, const qvbench::ScratchFolder& scratch, int records,
                      int deletedEvery = 0) {
  const std::string path = scratch.Win("CLAIM.DBF");
  dbf::CreateTable(path, qvbench::kClaimLayout);
  if (!Use(areas, path, false)) abort();
  dbf::WorkArea& a = areas.CurrentArea();
  for (int i = 0; i < records; ++i) {
    a.Append();
    FillRecord(a, i);
    if (deletedEvery != 0 && i % deletedEvery == 0) a.Delete();
  }
  areas.Close();
  return path;
}

// Visiting every record from top to bottom and reading two fields.
void BM_SkipThrough(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  dbf::WorkAreas areas;
  const int records = 100000;
  const std::string path = MakeTable(areas, scratch, records);
  if (!Use(areas, path, state.range(0) == 0)) abort();
  dbf::WorkArea& a = areas.CurrentArea();
  for (auto _ : state) {
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      benchmark::DoNotOptimize(a.FieldGet(3));
      benchmark::DoNotOptimize(a.FieldGet(6));
    }
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_SkipThrough)->Arg(1)->Arg(0)->ArgNames({"exclusive"})->Unit(benchmark::kMillisecond);

// The same with every fourth record deleted and hidden.
void BM_SkipPastDeleted(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  dbf::WorkAreas areas;
  const int records = 100000;
  const std::string path = MakeTable(areas, scratch, records, 4);
  if (!Use(areas, path, state.range(0) == 0)) abort();
  dbf::WorkArea& a = areas.CurrentArea();
  for (auto _ : state) {
    for (a.GoTop(); !a.Eof(); a.Skip()) benchmark::DoNotOptimize(a.FieldGet(6));
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_SkipPastDeleted)->Arg(1)->Arg(0)->ArgNames({"exclusive"})->Unit(benchmark::kMillisecond);

// Appending a record (the append lock and the new record's lock in shared
// use) and writing its twelve fields.
void BM_AppendRecord(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  dbf::WorkAreas areas;
  const std::string path = MakeTable(areas, scratch, 0);
  if (!Use(areas, path, state.range(0) == 0)) abort();
  dbf::WorkArea& a = areas.CurrentArea();
  int i = 0;
  for (auto _ : state) {
    if (!a.Append()) abort();
    FillRecord(a, i++);
  }
  areas.Close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendRecord)->Arg(1)->Arg(0)->ArgNames({"exclusive"});

// Locking a record, changing an amount and releasing it, as the
// calculation writes a row of a shared table.
void BM_LockWriteUnlock(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  dbf::WorkAreas areas;
  const std::string path = MakeTable(areas, scratch, 1000);
  if (!Use(areas, path, state.range(0) == 0)) abort();
  dbf::WorkArea& a = areas.CurrentArea();
  std::uint32_t r = 0;
  for (auto _ : state) {
    a.GoTo(r++ % 1000 + 1);
    if (!a.RLock()) abort();
    a.FieldPut(6, 17.5 + r);
    a.Unlock();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockWriteUnlock)->Arg(1)->Arg(0)->ArgNames({"exclusive"});

// Opening and closing a table.
void BM_OpenClose(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  dbf::WorkAreas areas;
  const std::string path = MakeTable(areas, scratch, 1000);
  for (auto _ : state) {
    if (!Use(areas, path, state.range(0) == 0)) abort();
    areas.Close();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenClose)->Arg(1)->Arg(0)->ArgNames({"exclusive"});

}  // namespace
