// Fuzz target of the compound index reader: any bytes as a bag must give an
// engine error or a usable bag, never a crash, a hang or a read outside a
// block. Besides reading, the target changes the bag (keys inserted and
// removed, a tag added and one deleted), because changes walk, rewrite and
// free the nodes a damaged file offers.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/runtime/recovery.h"

namespace {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

const std::vector<dbf::FieldDef> kStructure = {{"NAME", 'C', 10, 0}, {"DATUM", 'D', 8, 0}, {"BETRAG", 'N', 10, 2}};

std::string TempFile() {
  std::string pattern = "/tmp/cdxfuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) abort();
  return pattern + "/FUZZ.CDX";
}

std::string WindowsPath(std::string native) {
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return "Z:" + native;
}

class Record : public dbf::RecordAccessor {
 public:
  std::uint32_t recno = 1;
  rt::Value FieldValue(std::size_t position) const override {
    if (position == 0) return rt::Value("N" + std::to_string(recno % 7));
    if (position == 1) return rt::Value(rt::Date(2460000 + static_cast<std::int32_t>(recno % 5)));
    return rt::Value(static_cast<double>(recno % 9) - 4.0);
  }
};

void Exercise(dbf::CdxTag& tag, bool changes) {
  // A file may hold a node under many parents: bound the walks.
  int steps = 0;
  for (bool on = tag.First(); on && steps < 2000; on = tag.Next()) ++steps;
  steps = 0;
  for (bool on = tag.Last(); on && steps < 200; on = tag.Prev()) ++steps;
  tag.Check();
  const std::string key(static_cast<std::size_t>(tag.keyLength()), 'M');
  tag.Seek(key.substr(0, 1), true);
  tag.Seek(key, false);
  if (!changes) return;
  for (std::uint32_t r = 1; r <= 40; ++r) {
    std::string k = key;
    k[0] = static_cast<char>('A' + r % 26);
    tag.Insert(k, r);
  }
  tag.Next();
  for (std::uint32_t r = 1; r <= 40; r += 2) {
    std::string k = key;
    k[0] = static_cast<char>('A' + r % 26);
    tag.Remove(k, r);
  }
  tag.Prev();
  tag.Check();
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
    auto bag = dbf::CdxBag::Open(path, kStructure);
    bag.CheckDirectory();
    bool blocked = false;
    for (std::size_t i = 0; i < bag.tagCount(); ++i) blocked = blocked || !bag.tag(i).usable();
    for (std::size_t i = 0; i < bag.tagCount() && i < 8; ++i) Exercise(bag.tag(i), !blocked);
    if (bag.tagCount() > 0) bag.DeleteTag(bag.tag(0).name());
    Record record;
    auto read = [&](std::uint32_t recno) -> const dbf::RecordAccessor& {
      record.recno = recno;
      return record;
    };
    bag.AddTag({"NEU", "BETRAG", "", false, true}, 30, read);
    if (dbf::CdxTag* added = bag.FindTag("NEU")) Exercise(*added, !blocked);
  } catch (const rt::RuntimeError&) {
    // A damaged file is reported, which is what is wanted.
  }
  return 0;
}
