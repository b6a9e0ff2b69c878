// The clean-up every whole write of a table runs in its folder before it
// stages anything: in a folder of claim files, with nothing left to clear.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/bench_tables.h"
#include "platform/dbf/build_file.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_ops.h"

namespace dbf = platform::dbf;

namespace {

constexpr const char* kScratchPattern = "/tmp/qv-dbf-bench-XXXXXX";

// A folder of `tables` claim files (each with its index and ini file)
// and the clean-up a table written into it runs.
void BM_ClearBesideTables(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string first = scratch.Win("A00000.DBF");
  dbf::CreateTable(first, qvbench::kClaimLayout);
  for (int i = 1; i < state.range(0); ++i) {
    const std::string name = "A" + std::to_string(100000 + i).substr(1);
    std::filesystem::copy_file(scratch.Native("A00000.DBF"), scratch.Native(name + ".DBF"));
    // Its index and ini file beside it: names the clean-up passes over.
    for (const char* ext : {".NTX", ".ini"}) std::ofstream(scratch.Native(name + ext)) << name;
  }
  const std::string written = scratch.Win("NEU.DBF");
  for (auto _ : state) {
    dbf::ClearStaleStagedFilesBeside(written);
    dbf::ClearStaleBuildFilesBeside(written);
  }
}
BENCHMARK(BM_ClearBesideTables)->Arg(5000)->ArgNames({"tables"})->Unit(benchmark::kMicrosecond);

}  // namespace
