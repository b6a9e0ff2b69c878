#pragma once
// Helpers for the table engine's tests: a scratch folder addressed by
// Windows paths, files read and written as raw bytes.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dbf/table_file.h"
#include "platform/runtime/recovery.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace dbftest {

using qvtest::ReadNative;
using qvtest::Win;
using qvtest::WriteNative;

// A scratch folder: native() for Linux paths, win() for the engine.
class Folder {
 public:
  std::string native(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string win(const std::string& name) const { return Win(native(name)); }

 private:
  qvtest::TempDir dir_;
};

inline platform::dbf::TableFile OpenTable(const std::string& winPath, platform::dbf::OpenMode mode = {}) {
  auto table = platform::dbf::TableFile::Open(winPath, mode);
  if (!table) throw std::runtime_error(table.status().message());
  return std::move(table).value();
}

inline platform::dbf::OpenMode Exclusive() { return {false, true}; }

// The message of the engine error a call raises; empty when it raises none.
template <typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const platform::runtime::RuntimeError& error) {
    return error.what();
  }
  return {};
}

}  // namespace dbftest
