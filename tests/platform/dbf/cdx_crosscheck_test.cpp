// Bags the engine writes, read by the independent reader of the tests
// (cdx_test_util.h): tags of every key type, unique, descending and with a
// FOR expression, built from a table and then changed key by key, must
// hold exactly the entries expected, in the order the layout prescribes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/runtime/date.h"
#include "tests/platform/dbf/cdx_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using cdxtest::Entry;

namespace {

const std::vector<dbf::FieldDef> kCrosscheckStructure = {
    {"NAME", 'C', 20, 0}, {"DATUM", 'D', 8, 0}, {"BETRAG", 'N', 12, 2}, {"AKTIV", 'L', 1, 0}};

struct Expected {
  std::string tag;
  char pad;
  bool unique;
  bool descending;
  std::string forExpression;
};

std::string Name(std::uint32_t r) {
  if (r % 11 == 0) return "";
  std::string n = "Kunde " + std::to_string(r % 97);
  return n;
}

std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  key.resize(20, ' ');
  return key;
}

class CdxCrosscheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint32_t r = 1; r <= 3000; ++r) {
      const rt::Date date = r % 13 == 0 ? rt::Date() : rt::Date::FromYmd(2020 + static_cast<int>(r % 5), 1 + static_cast<int>(r % 12), 1 + static_cast<int>(r % 28));
      const double amount = (static_cast<double>(r % 400) - 200.0) * 1.25;
      table.rows.push_back({rt::Value(Name(r)), rt::Value(date), rt::Value(amount), rt::Value(r % 3 == 0)});
    }
  }

  // The entries a tag must hold, in stored order.
  std::vector<Entry> Stored(const std::string& tag) const {
    std::vector<Entry> out;
    for (std::uint32_t r = 1; r <= table.count(); ++r) {
      // Records taken out key by key are gone from the tags changed that
      // way; the unique tag is built from the whole table.
      if (removed.count(r) != 0 && tag != "KURZ") continue;
      const auto& row = table.rows[r - 1];
      if (tag == "NAME") out.emplace_back(NameKey(row[0].AsString()), r);
      if (tag == "DATUM") out.emplace_back(cdxtest::NumberKey(row[1].AsDate().DayNumber()), r);
      if (tag == "BETRAG" && row[2].AsNumber() > 0) out.emplace_back(cdxtest::NumberKey(row[2].AsNumber()), r);
      if (tag == "AKTIV") out.emplace_back(row[3].AsLogical() ? "T" : "F", r);
      if (tag == "KURZ") out.emplace_back(NameKey(row[0].AsString()).substr(0, 20), r);
    }
    const bool descending = tag == "BETRAG";
    std::sort(out.begin(), out.end(), [&](const Entry& a, const Entry& b) {
      return a.first != b.first ? a.first < b.first : (descending ? a.second > b.second : a.second < b.second);
    });
    if (tag == "KURZ") {
      // Unique: the lowest record of each key.
      std::vector<Entry> kept;
      for (const auto& e : out) {
        if (kept.empty() || kept.back().first != e.first) kept.push_back(e);
      }
      out = kept;
    }
    return out;
  }

  void CompareWithIndependentReader(const std::string& native) {
    cdxtest::IndependentReader reader(cdxtest::ReadNative(native));
    auto tags = reader.ReadAll({{"NAME", ' '}, {"DATUM", '\0'}, {"BETRAG", '\0'}, {"AKTIV", ' '}, {"KURZ", ' '}});
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags["NAME"].keyExpression, "UPPER(NAME)");
    EXPECT_EQ(tags["NAME"].keyLength, 20u);
    EXPECT_EQ(tags["DATUM"].keyLength, 8u);
    EXPECT_EQ(tags["BETRAG"].keyLength, 8u);
    EXPECT_TRUE(tags["BETRAG"].descending);
    EXPECT_EQ(tags["BETRAG"].forExpression, "BETRAG > 0");
    EXPECT_EQ(tags["NAME"].forExpression, "");  // not the key expression
    EXPECT_EQ(tags["AKTIV"].keyLength, 1u);
    EXPECT_TRUE(tags["KURZ"].unique);
    EXPECT_FALSE(tags["NAME"].unique);
    for (const char* name : {"NAME", "DATUM", "BETRAG", "AKTIV", "KURZ"}) {
      EXPECT_EQ(tags[name].entries, Stored(name)) << name;
    }
  }

  cdxtest::MemoryTable table;
  std::set<std::uint32_t> removed;
  dbftest::Folder dir;
};

TEST_F(CdxCrosscheckTest, BuiltTagsReadByTheIndependentReader) {
  auto bag = dbf::CdxBag::Create(dir.win("T.CDX"), kCrosscheckStructure);
  ASSERT_TRUE(bag.AddTag({"NAME", "UPPER(NAME)", "", false, false}, table.count(), table.Reader()));
  ASSERT_TRUE(bag.AddTag({"DATUM", "DATUM", "", false, false}, table.count(), table.Reader()));
  ASSERT_TRUE(bag.AddTag({"BETRAG", "BETRAG", "BETRAG > 0", false, true}, table.count(), table.Reader()));
  ASSERT_TRUE(bag.AddTag({"AKTIV", "AKTIV", "", false, false}, table.count(), table.Reader()));
  ASSERT_TRUE(bag.AddTag({"kurz", "UPPER(NAME)", "", true, false}, table.count(), table.Reader()));
  CompareWithIndependentReader(dir.native("T.CDX"));

  // Changes key by key in the tags that are not unique: records taken out,
  // names and amounts changed (removed under the old key, inserted under
  // the new).
  std::mt19937 random(7);
  for (int step = 0; step < 1500; ++step) {
    const std::uint32_t r = 1 + random() % table.count();
    if (removed.count(r) != 0) continue;
    auto& row = table.rows[r - 1];
    for (std::size_t i = 0; i < bag.tagCount(); ++i) {
      dbf::CdxTag& tag = bag.tag(i);
      if (tag.unique()) continue;
      table.current = r - 1;
      if (auto key = tag.KeyOf(table)) {
        ASSERT_TRUE(tag.Remove(*key, r)) << tag.name() << " " << r;
      }
    }
    if (step % 3 == 0) {
      removed.insert(r);
      continue;
    }
    row[0] = rt::Value("Neu " + std::to_string(random() % 50));
    row[2] = rt::Value(static_cast<double>(random() % 1000) / 4.0);
    for (std::size_t i = 0; i < bag.tagCount(); ++i) {
      dbf::CdxTag& tag = bag.tag(i);
      if (tag.unique()) continue;
      table.current = r - 1;
      if (auto key = tag.KeyOf(table)) {
        ASSERT_TRUE(tag.Insert(*key, r)) << tag.name() << " " << r;
      }
    }
  }
  // The unique tag keeps the first record that brought a key: built anew
  // from the table as it is now, replacing the old one.
  ASSERT_TRUE(bag.AddTag({"KURZ", "UPPER(NAME)", "", true, false}, table.count(), table.Reader()));
  for (std::size_t i = 0; i < bag.tagCount(); ++i) {
    dbf::CdxCheck check = bag.tag(i).Check();
    EXPECT_TRUE(check.problems.empty()) << bag.tag(i).name() << ": " << check.problems.front();
  }
  CompareWithIndependentReader(dir.native("T.CDX"));
}

}  // namespace
