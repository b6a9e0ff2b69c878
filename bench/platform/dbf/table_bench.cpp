// Reading and writing records of a table shaped like a claim file.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/bench_tables.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"

namespace dbf = platform::dbf;

namespace {

constexpr const char* kScratchPattern = "/tmp/qv-dbf-bench-XXXXXX";

dbf::TableFile Open(const std::string& path, bool exclusive) {
  return std::move(dbf::TableFile::Open(path, {false, exclusive})).value();
}

void FillRecord(dbf::TableFile& t, int i) {
  qvbench::FillClaimRecord(i, [&](int field, const auto& value) { t.PutField(field, value); });
}

std::string MakeTable(const qvbench::ScratchFolder& scratch, int records) {
  const std::string path = scratch.Win("CLAIM.DBF");
  dbf::CreateTable(path, qvbench::kClaimLayout);
  dbf::TableFile t = Open(path, true);
  for (int i = 0; i < records; ++i) {
    t.AppendBlank();
    FillRecord(t, i);
  }
  t.Close();
  return path;
}

// Appending a record and writing all twelve fields.
void BM_AppendRecord(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string path = scratch.Win("APPEND.DBF");
  dbf::CreateTable(path, qvbench::kClaimLayout);
  // A non-zero argument opens the table exclusively; the Arg(1) and Arg(0) registrations below run
  // each benchmark once per mode.
  dbf::TableFile t = Open(path, state.range(0) != 0);
  int i = 0;
  for (auto _ : state) {
    t.AppendBlank();
    FillRecord(t, i++);
  }
  t.Close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendRecord)->Arg(1)->Arg(0)->ArgNames({"exclusive"});

// Visiting every record in order and reading all its fields.
void BM_ScanAllFields(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const int records = 100000;
  // MakeTable fills the table in exclusive use and closes it, so only this reopen decides the mode
  // being measured.
  const std::string path = MakeTable(scratch, records);
  dbf::TableFile t = Open(path, state.range(0) != 0);
  for (auto _ : state) {
    // Records are numbered from 1. RecordCount is read again on every pass.
    for (std::uint32_t r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      // Each value goes through DoNotOptimize, so the compiler keeps the twelve field reads even
      // though their results are unused.
      for (int f = 1; f <= 12; ++f) benchmark::DoNotOptimize(t.GetField(f));
    }
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ScanAllFields)->Arg(1)->Arg(0)->ArgNames({"exclusive"})->Unit(benchmark::kMillisecond);

// Visiting records at random and reading one date field.
void BM_RandomGoTo(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string path = MakeTable(scratch, 100000);
  dbf::TableFile t = Open(path, state.range(0) != 0);
  std::uint32_t r = 1;
  for (auto _ : state) {
    // This is a linear congruential step with 32-bit wraparound. The modulo plus one keeps r in
    // 1..100000. Example: from r=1, the product plus 12345 is 1103527590, so r becomes 27591. The
    // fixed start gives the same sequence on every run.
    r = (r * 1103515245u + 12345u) % 100000u + 1;
    t.GoTo(r);
    benchmark::DoNotOptimize(t.GetField(3));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomGoTo)->Arg(1)->Arg(0)->ArgNames({"exclusive"});

// Rewriting one amount of the current record.
void BM_ReplaceField(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string path = MakeTable(scratch, 1000);
  dbf::TableFile t = Open(path, true);
  std::uint32_t r = 0;
  for (auto _ : state) {
    // Records cycle through 1..1000. r is already incremented when the amount is computed, so the
    // first write stores 18.5 into record 1.
    t.GoTo(r++ % 1000 + 1);
    t.PutField(6, 17.5 + r);
  }
  t.Close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplaceField);

// Writing and reading memo texts of a few hundred bytes.
void BM_MemoWriteRead(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string path = scratch.Win("MEMO.DBF");
  dbf::CreateTable(path, {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}});
  dbf::TableFile t = Open(path, true);
  const std::string text(300, 'n');
  for (auto _ : state) {
    t.AppendBlank();
    t.PutField(2, text);
    // The record is flushed between the memo write and its read-back, so each timed iteration
    // includes the write of the record.
    t.FlushRecord();
    benchmark::DoNotOptimize(t.GetField(2));
  }
  t.Close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoWriteRead);

// Packing a table of which every third record is deleted.
void BM_Pack(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  for (auto _ : state) {
    // Timing is paused while a fresh 100000-record table is built, so only the Pack call is
    // measured.
    state.PauseTiming();
    const std::string path = MakeTable(scratch, 100000);
    dbf::TableFile t = Open(path, true);
    // Stepping by three from record 1 marks records 1, 4, 7, and so on: 33334 of the 100000.
    for (std::uint32_t r = 1; r <= t.RecordCount(); r += 3) {
      t.GoTo(r);
      t.SetDeleted(true);
    }
    // This flushes the last changed record before Pack runs.
    t.FlushRecord();
    state.ResumeTiming();
    dbf::Pack(t);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
// The iteration count is fixed at three because each iteration rebuilds the whole table.
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
