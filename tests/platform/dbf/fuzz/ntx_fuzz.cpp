// Fuzz target of the NTX reader: any bytes as an index file must give an
// engine error or a usable index, never a crash, a hang or a read outside
// a page. Besides reading, the target changes the index, because changes
// walk and rewrite the pages a damaged file offers.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/dbf/ntx_index.h"
#include "platform/runtime/recovery.h"

namespace {

std::string TempFile() {
  std::string pattern = "/tmp/ntxfuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) abort();
  return pattern + "/FUZZ.NTX";
}

std::string WindowsPath(std::string native) {
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return "Z:" + native;
}

void Exercise(platform::dbf::NtxIndex& index) {
  // A file may hold a page under many parents: bound the walks.
  int steps = 0;
  for (bool on = index.First(); on && steps < 2000; on = index.Next()) ++steps;
  steps = 0;
  for (bool on = index.Last(); on && steps < 200; on = index.Prev()) ++steps;
  index.Check();
  const std::string key(static_cast<std::size_t>(index.keyLength()), 'M');
  index.Seek(key.substr(0, 1), true);
  index.Seek(key, false);
  for (std::uint32_t r = 1; r <= 40; ++r) {
    std::string k = key;
    k[0] = static_cast<char>('A' + r % 26);
    index.Insert(k, r);
  }
  index.Next();
  for (std::uint32_t r = 1; r <= 40; r += 2) {
    std::string k = key;
    k[0] = static_cast<char>('A' + r % 26);
    index.Remove(k, r);
  }
  index.Prev();
  index.Check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string native = TempFile();
  static const std::string path = WindowsPath(native);
  {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto index = platform::dbf::NtxIndex::Open(path);
    Exercise(index);
  } catch (const platform::runtime::RuntimeError&) {
    // A damaged file is reported, which is what is wanted.
  }
  return 0;
}
