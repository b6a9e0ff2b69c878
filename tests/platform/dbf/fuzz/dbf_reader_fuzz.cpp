// libFuzzer target for the table and memo readers.
//
// An input is a table file and its memo file in one: 4 bytes little-endian
// giving the length n of the table part, n bytes of table, the rest memo
// file. The top bit of the length word switches the ANSI setting on, the
// next one opens the table exclusively (read-ahead path). Every field of
// every record is read and the table is copied, which reads each memo
// text; an engine error is a correct answer, anything else a finding.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/dbf/dbf_header.h"
#include "platform/dbf/dbt_format.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

// A private folder for the two files, made on first use and removed when
// the fuzzer ends.
const std::string& Scratch() {
  std::string& folder = ScratchFolder();
  if (folder.empty()) {
    char pattern[] = "/tmp/qv-dbf-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    folder = pattern;
    atexit(RemoveScratchFolder);
  }
  return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Windows(const std::string& native) {
  std::string out = "Z:" + native;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t word = dbf::ReadLe32(reinterpret_cast<const char*>(data));
  const bool ansi = (word & 0x80000000u) != 0;
  const bool exclusive = (word & 0x40000000u) != 0;
  const std::size_t tableLength = std::min<std::size_t>(word & 0x3FFFFFFFu, size - 4);
  const std::string_view table(reinterpret_cast<const char*>(data) + 4, tableLength);
  const std::string_view memo(table.data() + tableLength, size - 4 - tableLength);

  rt::ProcessSettings().ansi = ansi;
  rt::ProcessSettings().deletedHidden = (word & 0x20000000u) != 0;

  // The pure parsers on the raw bytes.
  try {
    dbf::ParseDbfHeader(table, "fuzz");
  } catch (const rt::RuntimeError&) {
  }
  try {
    dbf::ParseDbtHeader(memo, "fuzz");
  } catch (const rt::RuntimeError&) {
  }

  // The readers on real files.
  const std::string& folder = Scratch();
  WriteFile(folder + "/F.DBF", table);
  WriteFile(folder + "/F.dbt", memo);
  try {
    auto opened = dbf::TableFile::Open(Windows(folder + "/F.DBF"), {true, exclusive});
    if (!opened) return 0;
    dbf::TableFile& t = *opened;
    t.StructureRows();
    const std::uint32_t count = std::min<std::uint32_t>(t.RecordCount(), 2000);
    for (std::uint32_t r = 0; r <= count + 1; ++r) {
      t.GoTo(r);
      t.IsDeleted();
      for (std::size_t f = 1; f <= t.FieldCount(); ++f) t.GetField(static_cast<int>(f));
    }
    if (t.RecordCount() <= 2000) dbf::CopyTable(t, Windows(folder + "/COPY.DBF"));
  } catch (const rt::RuntimeError&) {
  }
  return 0;
}
