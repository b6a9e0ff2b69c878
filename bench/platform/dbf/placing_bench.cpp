// The operations that place new files beside a claim file of a usual size
// (2,000 records): an index build, a pack, a copy, a sort and a copy onto
// a table with the files that follow it. Each hands its files to the disk,
// so these measure the syncs an operation makes as much as its writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/bench_tables.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"

namespace dbf = platform::dbf;

namespace {

constexpr const char* kScratchPattern = "/tmp/qv-placing-bench-XXXXXX";
constexpr int kRecords = 2000;

dbf::TableFile OpenTable(const std::string& path, bool exclusive) {
  return std::move(dbf::TableFile::Open(path, {false, exclusive})).value();
}

// The claim file CLAIM.DBF of kRecords records, every third deleted.
std::string MakeClaimFile(const qvbench::ScratchFolder& scratch) {
  const std::string path = scratch.Win("CLAIM.DBF");
  dbf::CreateTable(path, qvbench::kClaimLayout);
  dbf::TableFile t = OpenTable(path, true);
  for (int i = 0; i < kRecords; ++i) {
    t.AppendBlank();
    qvbench::FillClaimRecord(i, [&](int field, const auto& value) { t.PutField(field, value); });
    if (i % 3 == 0) t.SetDeleted(true);
  }
  t.Close();
  return path;
}

dbf::WorkArea& UseExclusive(dbf::WorkAreas& areas, const std::string& path) {
  dbf::UseOptions options;
  options.shared = false;
  options.driver = "DBFNTX";
  if (!areas.Use(path, options)) abort();
  return areas.CurrentArea();
}

void CreateDateIndex(const qvbench::ScratchFolder& scratch, dbf::WorkArea& area) {
  dbf::OrderCreation creation;
  creation.bag = scratch.Win("BDATUM.NTX");
  creation.keyExpression = "BDATUM";
  area.OrderCreate(creation);
}

// An NTX index of the claim file built in a work area.
void BM_PlaceIndexBuild(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string path = MakeClaimFile(scratch);
  dbf::WorkAreas areas;
  dbf::WorkArea& area = UseExclusive(areas, path);
  for (auto _ : state) CreateDateIndex(scratch, area);
}
BENCHMARK(BM_PlaceIndexBuild)->Unit(benchmark::kMillisecond);

// The claim file packed in a work area that keeps its NTX index.
void BM_PlacePack(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(scratch.path());
    std::filesystem::create_directory(scratch.path());
    const std::string path = MakeClaimFile(scratch);
    dbf::WorkAreas areas;
    dbf::WorkArea& area = UseExclusive(areas, path);
    CreateDateIndex(scratch, area);
    state.ResumeTiming();
    area.Pack();
    state.PauseTiming();
    areas.CloseAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlacePack)->Unit(benchmark::kMillisecond);

// The claim file copied to a new table, and sorted into one.
void BM_PlaceCopy(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  dbf::TableFile source = OpenTable(MakeClaimFile(scratch), false);
  const bool sorted = state.range(0) != 0;
  for (auto _ : state) {
    if (sorted) dbf::SortTable(source, scratch.Win("COPY.DBF"), {"BDATUM"});
    else dbf::CopyTable(source, scratch.Win("COPY.DBF"));
  }
}
BENCHMARK(BM_PlaceCopy)->Arg(0)->Arg(1)->ArgNames({"sorted"})->Unit(benchmark::kMillisecond);

// The claim file saved onto another table (as Speichern unter does), with
// that table's index going and its ini file taking the claim file's.
void BM_PlaceCopyOnto(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string path = MakeClaimFile(scratch);
  {
    dbf::TableFile source = OpenTable(path, false);
    dbf::CopyTable(source, scratch.Win("SAVED.DBF"));
  }
  dbf::CopyOntoFiles files;
  files.indexFiles = {scratch.Win("SAVED.NTX")};
  files.following = {{scratch.Win("SAVED.INI"), scratch.Win("CLAIM.INI")}};
  std::ofstream(scratch.Native("CLAIM.INI")) << "[Akte]\nName=Claim\n";
  for (auto _ : state) {
    if (!dbf::CopyTableOnto(path, scratch.Win("SAVED.DBF"), files)) abort();
  }
}
BENCHMARK(BM_PlaceCopyOnto)->Unit(benchmark::kMillisecond);

}  // namespace
