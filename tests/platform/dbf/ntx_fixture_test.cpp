// The files the engine builds for a small table, compared byte for byte with
// files laid out here by hand from the published description of the NTX
// format: a 1024-byte header page (signature 6, update counter, root
// offset, free-page offset, item size, key size, decimals, most and half
// keys per page, the key expression in 256 bytes, the unique flag), then
// pages of a count, max + 1 slot offsets and the items (left page, record
// number, key) with the right-hand page in the slot after the last key.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/date.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/ntx_test_util.h"
#include "tests/support/temp_dir.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using ntxtest::Entry;
using ntxtest::HeaderPage;
using ntxtest::TreePage;

namespace {

std::vector<Entry> Slice(const std::vector<Entry>& all, std::size_t from, std::size_t to) {
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to) + 1};
}

class Table : public dbf::RecordAccessor {
 public:
  std::vector<rt::Value> fields;
  rt::Value FieldValue(std::size_t position) const override { return fields.at(position); }
};

const std::vector<dbf::FieldDef> kNtxFixtureStructure = {{"FELD1", 'C', 54, 0}, {"BDATUM", 'D', 8, 0}};

// Keys of an expression for records 1..n, in the order the index keeps them.
std::vector<Entry> SortedKeys(const char* expression, int n, const std::vector<rt::Value>& values, int column) {
  auto e = dbf::Expression::Compile(expression, kNtxFixtureStructure);
  std::vector<Entry> keys;
  Table record;
  record.fields = {rt::Value(""), rt::Value(rt::Date())};
  for (int r = 1; r <= n; ++r) {
    record.fields[static_cast<std::size_t>(column)] = values[static_cast<std::size_t>(r - 1)];
    keys.emplace_back(dbf::KeyBytes(e.Evaluate(record), e.Shape()), static_cast<std::uint32_t>(r));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string BuildFile(const std::string& dir, const char* name, const char* expression,
                      const std::vector<Entry>& keysInRecordOrder, int keyLength) {
  std::string path = ntxtest::Win(dir + "/" + name);
  dbf::NtxBuilder builder({expression, keyLength, 0, false});
  for (const auto& [key, recno] : keysInRecordOrder) builder.Add(key, recno);
  EXPECT_TRUE(builder.Finish(path).has_value());
  return ntxtest::ReadNative(dir + "/" + name);
}

TEST(NtxFixtureTest, DateKeyOfSixtyRecordsOnThreePages) {
  std::vector<rt::Value> dates;
  for (int r = 1; r <= 60; ++r) {
    dates.emplace_back(r % 12 == 0 ? rt::Date() : rt::Date::FromYmd(2023, 1 + r % 6, 1 + r % 4));
  }
  std::vector<Entry> sorted = SortedKeys("BDATUM", 60, dates, 1);
  ASSERT_EQ(sorted.front(), Entry("        ", 12));  // empty dates first, in record order
  ASSERT_EQ(sorted[1], Entry("        ", 24));
  std::vector<Entry> inRecordOrder = sorted;
  std::sort(inRecordOrder.begin(), inRecordOrder.end(), [](auto& a, auto& b) { return a.second < b.second; });

  qvtest::TempDir dir;
  std::string built = BuildFile(dir.path(), "BDATUM.NTX", "BDATUM", inRecordOrder, 8);

  // Key size 8: (1022 / 18) - 1 = 55 items, made even: 54, half 27. Sixty
  // keys need two leaves of 30 and 29 keys and the 31st key in the root.
  std::string expected = HeaderPage(3072, 8, 54, 27, "BDATUM");
  expected += TreePage(8, 54, {}, Slice(sorted, 0, 29));
  expected += TreePage(8, 54, {}, Slice(sorted, 31, 59));
  expected += TreePage(8, 54, {1024, 2048}, Slice(sorted, 30, 30));
  ASSERT_EQ(built.size(), expected.size());
  for (std::size_t page = 0; page < expected.size() / 1024; ++page) {
    EXPECT_EQ(built.substr(page * 1024, 1024), expected.substr(page * 1024, 1024)) << "page " << page;
  }
}

TEST(NtxFixtureTest, CharacterKeyOfFortyRecordsOnFourPages) {
  const std::string names[] = {"Meier",  "Schmidt", "Müller"_a,   "Schulz",  "becker",     "Hoffmann", "Schäfer"_a,
                         "Koch",   "Bauer",   "Richter",  "Klein",   "Wolf",       "Schröder"_a, "Neumann",
                         "Schwarz", "Zimmermann", "Braun", "Krüger"_a, "Hofmann",    "Hartmann", "Lange",
                         "Schmitt", "Werner", "Schmitz",  "Krause",  "Meier",      "Lehmann",  "Schmid",
                         "Schulze", "Maier",  "Köhler"_a,   "Herrmann", "König"_a,     "Walter",   "Mayer",
                         "Huber",  "Kaiser",  "Fuchs",    "Peters",  ""};
  std::vector<rt::Value> values;
  for (const auto& name : names) values.emplace_back(name);
  std::vector<Entry> sorted = SortedKeys("Upper (FELD1)", 40, values, 0);
  // The keys hold the upper-case text in the table's OEM code page.
  auto mueller = std::find_if(sorted.begin(), sorted.end(), [](auto& e) { return e.second == 3; });
  ASSERT_EQ(mueller->first, "M\x9ALLER" + std::string(48, ' '));
  ASSERT_EQ(sorted.front(), Entry(std::string(54, ' '), 40));
  std::vector<Entry> inRecordOrder = sorted;
  std::sort(inRecordOrder.begin(), inRecordOrder.end(), [](auto& a, auto& b) { return a.second < b.second; });

  qvtest::TempDir dir;
  std::string built = BuildFile(dir.path(), "APPDB1.NTX", "Upper (FELD1)", inRecordOrder, 54);

  // Key size 54: (1022 / 64) - 1 = 14 items, half 7. Forty keys: three
  // leaves of 13, 13 and 12 keys, two keys in the root.
  std::string expected = HeaderPage(4096, 54, 14, 7, "Upper (FELD1)");
  expected += TreePage(54, 14, {}, Slice(sorted, 0, 12));
  expected += TreePage(54, 14, {}, Slice(sorted, 14, 26));
  expected += TreePage(54, 14, {}, Slice(sorted, 28, 39));
  expected += TreePage(54, 14, {1024, 2048, 3072}, {sorted[13], sorted[27]});
  ASSERT_EQ(built.size(), expected.size());
  for (std::size_t page = 0; page < expected.size() / 1024; ++page) {
    EXPECT_EQ(built.substr(page * 1024, 1024), expected.substr(page * 1024, 1024)) << "page " << page;
  }

  // And the hand-made file reads back in key order, also from its end.
  ntxtest::WriteNative(dir.path() + "/HAND.NTX", expected);
  auto hand = dbf::NtxIndex::Open(ntxtest::Win(dir.path() + "/HAND.NTX"), true);
  EXPECT_EQ(hand.keyExpression(), "Upper (FELD1)");
  EXPECT_EQ(ntxtest::Forward(hand), sorted);
  EXPECT_EQ(ntxtest::Backward(hand), sorted);
  EXPECT_TRUE(hand.Seek("KR", false));
  EXPECT_EQ(hand.currentRecno(), 25u);  // KRAUSE before KRÜGER
}

}  // namespace
