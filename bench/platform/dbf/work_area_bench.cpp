// Work areas over a table shaped like a claim file: movement, appends and
// locks, in shared and in exclusive use.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

const dbf::Structure kClaimLayout = {
    {"BNR", 'N', 10, 0},     {"HNR", 'N', 10, 0},     {"BDATUM", 'D', 8, 0},   {"BART", 'C', 5, 0},
    {"BTEXT", 'C', 40, 0},   {"BBETRAG", 'N', 10, 2}, {"HBETRAG", 'N', 10, 2}, {"ZART", 'C', 5, 0},
    {"ZSATZ", 'N', 10, 2},   {"ZVON", 'D', 8, 0},     {"HZINSEN", 'N', 10, 2}, {"CHK", 'L', 1, 0},
};

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/qv-area-bench-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    native_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(native_, ignored);
  }
  std::string Win(const std::string& name) const {
    std::string out = "Z:" + native_ + "/" + name;
    for (char& c : out)
      if (c == '/') c = '\\';
    return out;
  }

 private:
  std::string native_;
};

void FillRecord(dbf::WorkArea& a, int i) {
  a.FieldPut(1, i);
  a.FieldPut(2, i % 17);
  a.FieldPut(3, rt::Date::FromYmd(2020, 1, 1) + i % 1500);
  a.FieldPut(4, "ZS");
  a.FieldPut(5, "Zahlung des Schuldners Nr. " + std::to_string(i));
  a.FieldPut(6, 1234.56 + i);
  a.FieldPut(7, 99.5);
  a.FieldPut(8, "BASIS");
  a.FieldPut(9, 5.0);
  a.FieldPut(10, rt::Date::FromYmd(2021, 3, 1));
  a.FieldPut(11, 12.34);
  a.FieldPut(12, i % 2 == 0);
}

bool Use(dbf::WorkAreas& areas, const std::string& path, bool shared) {
  dbf::UseOptions options;
  options.shared = shared;
  return areas.Use(path, options);
}

std::string MakeTable(dbf::WorkAreas& areas, const Scratch& scratch, int records, int deletedEvery = 0) {
  const std::string path = scratch.Win("CLAIM.DBF");
  dbf::CreateTable(path, kClaimLayout);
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
  Scratch scratch;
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
  Scratch scratch;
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
  Scratch scratch;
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
  Scratch scratch;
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
  Scratch scratch;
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
