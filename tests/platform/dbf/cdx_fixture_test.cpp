// Compound index files laid out here by hand from the published description
// of the layout (see cdx_test_util.h): what the engine writes for a bag with
// one single-leaf tag must match byte for byte; bags with several leaves,
// interior nodes, a date tag and a descending tag with a FOR expression
// must read back in order and answer seeks.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "tests/platform/dbf/cdx_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using cdxtest::Entry;
using cdxtest::kNone;

namespace {

const std::vector<dbf::FieldDef> kCdxFixtureStructure = {
    {"NAME", 'C', 10, 0}, {"DATUM", 'D', 8, 0}, {"BETRAG", 'N', 10, 2}};

TEST(CdxFixtureTest, BagWithOneSingleLeafTagIsWrittenByteForByte) {
  dbftest::Folder dir;
  cdxtest::MemoryTable table;
  for (const char* name : {"MEIER", "MUELLER", "MEIER", "", "BAUER"}) {
    table.rows.push_back({rt::Value(name), rt::Value(rt::Date()), rt::Value(0.0)});
  }
  {
    auto bag = dbf::CdxBag::Create(dir.win("KUNDEN.CDX"), kCdxFixtureStructure);
    ASSERT_TRUE(bag.AddTag({"name", "NAME", "", false, false}, table.count(), table.Reader()));
  }
  // The directory: one leaf, the tag name with six trailing blanks left
  // out, pointing to the tag's header at 1536. Record numbers up to 5 and
  // keys of 10 bytes: 4 bits for each count, 16 for the record in 3 bytes.
  std::string expected = cdxtest::HeaderBlock(1024, kNone, 10, 0xE0, false, "", "", 1);
  expected += cdxtest::LeafBlock(3, kNone, kNone, 16, 4, 3, {{1536, 0, 6, "NAME"}});
  expected += cdxtest::HeaderBlock(2560, kNone, 10, 0x60, false, "NAME", "");
  // The keys in order: the empty name (all trailing blanks), BAUER, MEIER
  // twice (the second shares its five letters) and MUELLER (shares "M").
  expected += cdxtest::LeafBlock(3, kNone, kNone, 16, 4, 3,
                                 {{4, 0, 10, ""}, {5, 0, 5, "BAUER"}, {1, 0, 5, "MEIER"}, {3, 5, 5, ""},
                                  {2, 1, 3, "UELLER"}});
  const std::string built = cdxtest::ReadNative(dir.native("KUNDEN.CDX"));
  ASSERT_EQ(built.size(), expected.size());
  for (std::size_t block = 0; block < expected.size() / 512; ++block) {
    EXPECT_EQ(built.substr(block * 512, 512), expected.substr(block * 512, 512)) << "block at " << block * 512;
  }
}

// Lays out a tag's tree by hand: leaves of `perLeaf` entries from `first`
// on, then one interior root above them (or the leaf as root).
struct HandTree {
  std::string blocks;
  std::uint32_t root = 0;
};

HandTree LayTree(const std::vector<Entry>& entries, std::size_t perLeaf, std::uint32_t first, unsigned recnoBits,
                 unsigned countBits, unsigned bytes, char pad) {
  HandTree tree;
  const std::size_t leaves = (entries.size() + perLeaf - 1) / perLeaf;
  std::vector<cdxtest::InteriorItem> items;
  for (std::size_t l = 0; l < leaves; ++l) {
    std::vector<Entry> part(entries.begin() + static_cast<std::ptrdiff_t>(l * perLeaf),
                            entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), (l + 1) * perLeaf)));
    const std::uint32_t at = first + static_cast<std::uint32_t>(l * 512);
    tree.blocks += cdxtest::LeafOfKeys(leaves == 1 ? 3 : 2, l == 0 ? kNone : at - 512,
                                       l + 1 == leaves ? kNone : at + 512, recnoBits, countBits, bytes, part, pad);
    items.push_back({part.back().first, part.back().second, at});
  }
  tree.root = first + static_cast<std::uint32_t>((leaves - 1) * 512);
  if (leaves > 1) {
    tree.root = first + static_cast<std::uint32_t>(leaves * 512);
    tree.blocks += cdxtest::InteriorBlock(1, kNone, kNone, items);
  }
  return tree;
}

std::string Padded(std::string text) {
  text.resize(10, ' ');
  return text;
}

class HandLaidBag : public ::testing::Test {
 protected:
  void SetUp() override {
    // NAME: 60 records, names repeating, every seventh empty.
    for (std::uint32_t r = 1; r <= 60; ++r) {
      names.emplace_back(Padded(r % 7 == 0 ? "" : "N" + std::to_string(r % 23)), r);
    }
    std::sort(names.begin(), names.end());
    // DATUM: 50 records, every tenth date empty (key of day 0).
    for (std::uint32_t r = 1; r <= 50; ++r) {
      const rt::Date d = r % 10 == 0 ? rt::Date() : rt::Date::FromYmd(2024, 1 + static_cast<int>(r % 12), 1 + static_cast<int>(r % 5));
      dates.emplace_back(cdxtest::NumberKey(d.DayNumber()), r);
    }
    std::sort(dates.begin(), dates.end());
    // BETRAG, descending, FOR BETRAG > 100: amounts of records 1..30 with
    // those up to 100 left out. Stored in rising key order, equal keys in
    // falling record order, walked backwards.
    for (std::uint32_t r = 1; r <= 30; ++r) {
      const double amount = 50.0 * (r % 8) + (r % 3 == 0 ? 0.5 : 0.0);
      if (amount > 100) amounts.emplace_back(cdxtest::NumberKey(amount), r);
    }
    std::sort(amounts.begin(), amounts.end(), [](const Entry& a, const Entry& b) {
      return a.first != b.first ? a.first < b.first : a.second > b.second;
    });

    // Directory at 1024 (three tags), NAME's header at 1536 and its nodes
    // from 2560, DATUM's header and nodes after them, then BETRAG's.
    const std::uint32_t nameHeader = 1536;
    HandTree nameTree = LayTree(names, 20, nameHeader + 1024, 16, 4, 3, ' ');
    const std::uint32_t dateHeader = nameHeader + 1024 + static_cast<std::uint32_t>(nameTree.blocks.size());
    HandTree dateTree = LayTree(dates, 10, dateHeader + 1024, 24, 4, 4, '\0');
    const std::uint32_t amountHeader = dateHeader + 1024 + static_cast<std::uint32_t>(dateTree.blocks.size());
    HandTree amountTree = LayTree(amounts, 5, amountHeader + 1024, 12, 4, 3, '\0');

    std::string file = cdxtest::HeaderBlock(1024, kNone, 10, 0xE0, false, "", "", 7);
    file += cdxtest::LeafOfKeys(3, kNone, kNone, 16, 4, 3,
                                {{Padded("BETRAG"), amountHeader}, {Padded("DATUM"), dateHeader},
                                 {Padded("NAME"), nameHeader}},
                                ' ');
    file += cdxtest::HeaderBlock(nameTree.root, kNone, 10, 0x60, false, "UPPER(NAME)", "") + nameTree.blocks;
    file += cdxtest::HeaderBlock(dateTree.root, kNone, 8, 0x60, false, "DATUM", "") + dateTree.blocks;
    file += cdxtest::HeaderBlock(amountTree.root, kNone, 8, 0x68, true, "BETRAG", "BETRAG > 100") + amountTree.blocks;
    cdxtest::WriteNative(dir.native("HAND.CDX"), file);
    headers = {0, nameHeader, dateHeader, amountHeader};
  }

  dbftest::Folder dir;
  std::vector<Entry> names, dates, amounts;
  std::vector<std::uint32_t> headers;  // the directory's and the tags' headers
};

TEST_F(HandLaidBag, ListsItsTagsWithExpressionsLengthsAndFlags) {
  auto bag = dbf::CdxBag::Open(dir.win("HAND.CDX"), kCdxFixtureStructure, true);
  ASSERT_EQ(bag.tagCount(), 3u);
  struct Row {
    const char* name;
    const char* key;
    const char* condition;
    int length;
    char type;
    bool descending;
  };
  const Row rows[] = {{"BETRAG", "BETRAG", "BETRAG > 100", 8, 'N', true},
                      {"DATUM", "DATUM", "", 8, 'D', false},
                      {"NAME", "UPPER(NAME)", "", 10, 'C', false}};
  for (std::size_t i = 0; i < 3; ++i) {
    dbf::CdxTag& tag = bag.tag(i);
    EXPECT_EQ(tag.name(), rows[i].name);
    EXPECT_EQ(tag.keyExpression(), rows[i].key);
    EXPECT_EQ(tag.forExpression(), rows[i].condition);
    EXPECT_EQ(tag.keyLength(), rows[i].length);
    EXPECT_EQ(tag.keyType(), rows[i].type);
    EXPECT_EQ(tag.descending(), rows[i].descending);
    EXPECT_FALSE(tag.unique());
    EXPECT_TRUE(tag.usable()) << tag.problem();
  }
  EXPECT_EQ(bag.FindTag("name"), &bag.tag(2));
  EXPECT_EQ(bag.FindTag("NOPE"), nullptr);
}

TEST_F(HandLaidBag, ReadsEveryKeyInOrderBothWays) {
  auto bag = dbf::CdxBag::Open(dir.win("HAND.CDX"), kCdxFixtureStructure, true);
  dbf::CdxTag& name = *bag.FindTag("NAME");
  dbf::CdxTag& date = *bag.FindTag("DATUM");
  dbf::CdxTag& amount = *bag.FindTag("BETRAG");
  EXPECT_EQ(cdxtest::Forward(name), names);
  EXPECT_EQ(cdxtest::Backward(name), names);
  EXPECT_EQ(cdxtest::Forward(date), dates);
  EXPECT_EQ(cdxtest::Backward(date), dates);
  // Descending: greatest amount first, equal amounts in record order.
  std::vector<Entry> walked(amounts.rbegin(), amounts.rend());
  EXPECT_EQ(cdxtest::Forward(amount), walked);
  EXPECT_EQ(cdxtest::Backward(amount), walked);
  for (auto* tag : {&name, &date, &amount}) {
    dbf::CdxCheck check = tag->Check();
    EXPECT_TRUE(check.problems.empty()) << tag->name() << ": " << check.problems.front();
    EXPECT_EQ(check.depth, 2);
  }
}

TEST_F(HandLaidBag, SeeksExactPartialAndSoft) {
  auto bag = dbf::CdxBag::Open(dir.win("HAND.CDX"), kCdxFixtureStructure, true);
  dbf::CdxTag& name = *bag.FindTag("NAME");
  // Exact: the first record of a repeated name.
  auto firstOf = [&](const std::string& key) {
    return std::find_if(names.begin(), names.end(), [&](const Entry& e) { return e.first == key; })->second;
  };
  EXPECT_TRUE(name.Seek(Padded("N5"), false));
  EXPECT_EQ(name.currentRecno(), firstOf(Padded("N5")));
  // Partial: "N1" finds the first name beginning with it (N1, then N10...).
  EXPECT_TRUE(name.Seek("N1", false));
  EXPECT_EQ(name.currentKey(), Padded("N1"));
  EXPECT_EQ(name.currentRecno(), firstOf(Padded("N1")));
  // The empty name: all blanks, first in order.
  EXPECT_TRUE(name.Seek(Padded(""), false));
  EXPECT_EQ(name.currentRecno(), 7u);
  // Missing: soft stands on the next greater key, else no position.
  EXPECT_FALSE(name.Seek("N15X", true));
  EXPECT_EQ(name.currentKey(), Padded("N16"));
  EXPECT_FALSE(name.Seek("N15X", false));
  EXPECT_TRUE(name.AtEnd());
  EXPECT_FALSE(name.Seek("ZZ", true));
  EXPECT_TRUE(name.AtEnd());
  // Walking on from a seek crosses leaves.
  ASSERT_TRUE(name.Seek(names[19].first, false));
  while (name.currentRecno() != names[19].second) ASSERT_TRUE(name.Next());
  ASSERT_TRUE(name.Next());
  EXPECT_EQ(Entry(name.currentKey(), name.currentRecno()), names[20]);

  dbf::CdxTag& date = *bag.FindTag("DATUM");
  const std::string day = cdxtest::NumberKey(rt::Date::FromYmd(2024, 4, 4).DayNumber());
  EXPECT_TRUE(date.Seek(day, false));
  EXPECT_EQ(date.currentRecno(), 3u);  // 3 % 12 + 1 = 4, 3 % 5 + 1 = 4
  EXPECT_FALSE(date.Seek(cdxtest::NumberKey(rt::Date::FromYmd(2024, 4, 6).DayNumber()), true));
  // The next date is in May: records 4, 16 and 28 hold the 5th, 2nd and 4th.
  EXPECT_EQ(date.currentKey(), cdxtest::NumberKey(rt::Date::FromYmd(2024, 5, 2).DayNumber()));
  EXPECT_EQ(date.currentRecno(), 16u);
  EXPECT_TRUE(date.Seek(cdxtest::NumberKey(0), false));
  EXPECT_EQ(date.currentRecno(), 10u);

  dbf::CdxTag& amount = *bag.FindTag("BETRAG");
  // 150.5 is held by records 3 and 27 (r % 8 == 3, r % 3 == 0): the
  // first in the walk is record 3.
  EXPECT_TRUE(amount.Seek(cdxtest::NumberKey(150.5), false));
  EXPECT_EQ(amount.currentRecno(), 3u);
  ASSERT_TRUE(amount.Next());
  EXPECT_EQ(amount.currentRecno(), 27u);
  // Soft in a descending tag: the next smaller amount (record 21).
  EXPECT_FALSE(amount.Seek(cdxtest::NumberKey(260.0), true));
  EXPECT_EQ(amount.currentKey(), cdxtest::NumberKey(250.5));
  EXPECT_EQ(amount.currentRecno(), 21u);
  EXPECT_FALSE(amount.Seek(cdxtest::NumberKey(101.0), true));
  EXPECT_EQ(amount.currentKey(), cdxtest::NumberKey(100.5));
  EXPECT_EQ(amount.currentRecno(), 18u);
  // Below every amount (the FOR expression left out 100 and less): no
  // entry follows.
  EXPECT_FALSE(amount.Seek(cdxtest::NumberKey(100.0), true));
  EXPECT_TRUE(amount.AtEnd());
}

// Bags written with the FOR expression's offset left at 0 (the start of the
// key expression) open, list and read alike: the FOR expression is the text
// after the key expression's NUL.
TEST_F(HandLaidBag, BagsWithTheForOffsetAtZeroReadAlike) {
  std::string file = cdxtest::ReadNative(dir.native("HAND.CDX"));
  for (std::uint32_t header : headers) {
    ASSERT_NE(cdxtest::GetLe(file, header + 504, 2), 0u);
    file[header + 504] = file[header + 505] = '\0';
  }
  cdxtest::WriteNative(dir.native("ALT.CDX"), file);
  auto bag = dbf::CdxBag::Open(dir.win("ALT.CDX"), kCdxFixtureStructure, true);
  ASSERT_EQ(bag.tagCount(), 3u);
  const char* conditions[] = {"BETRAG > 100", "", ""};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bag.tag(i).forExpression(), conditions[i]) << bag.tag(i).name();
    EXPECT_TRUE(bag.tag(i).usable()) << bag.tag(i).problem();
  }
  dbf::CdxTag& name = *bag.FindTag("NAME");
  EXPECT_EQ(cdxtest::Forward(name), names);
  EXPECT_TRUE(name.Seek("N1", false));
  EXPECT_EQ(name.currentKey(), Padded("N1"));
  dbf::CdxTag& amount = *bag.FindTag("BETRAG");
  EXPECT_TRUE(amount.Seek(cdxtest::NumberKey(150.5), false));
  EXPECT_EQ(amount.currentRecno(), 3u);

  // And it takes changes: a key added is there when the bag is read again.
  {
    auto writable = dbf::CdxBag::Open(dir.win("ALT.CDX"), kCdxFixtureStructure);
    ASSERT_TRUE(writable.FindTag("NAME")->Insert(Padded("N99"), 61));
  }
  auto reread = dbf::CdxBag::Open(dir.win("ALT.CDX"), kCdxFixtureStructure, true);
  std::vector<Entry> expected = names;
  expected.emplace_back(Padded("N99"), 61);
  EXPECT_EQ(cdxtest::Forward(*reread.FindTag("NAME")), expected);
  EXPECT_EQ(reread.FindTag("BETRAG")->forExpression(), "BETRAG > 100");
}

TEST_F(HandLaidBag, TagThatCannotBeComputedLeavesTheOthersAndBlocksChanges) {
  // Replace NAME's key expression by a function the evaluator does not know.
  std::string file = cdxtest::ReadNative(dir.native("HAND.CDX"));
  const std::string bad = "SOUNDEX(NAME)";
  file.replace(1536 + 510, 2, cdxtest::Le(bad.size() + 1, 2));
  file.replace(1536 + 512, bad.size() + 1, bad + '\0');
  cdxtest::WriteNative(dir.native("HAND.CDX"), file);

  auto bag = dbf::CdxBag::Open(dir.win("HAND.CDX"), kCdxFixtureStructure);
  dbf::CdxTag& name = *bag.FindTag("NAME");
  EXPECT_FALSE(name.usable());
  EXPECT_NE(name.problem().find(dir.win("HAND.CDX")), std::string::npos) << name.problem();
  EXPECT_NE(name.problem().find("Tag NAME"), std::string::npos) << name.problem();
  EXPECT_THROW(bag.RequireUsable(), rt::RuntimeError);
  // The other tags read; no tag is changed while NAME would fall behind.
  dbf::CdxTag& date = *bag.FindTag("DATUM");
  EXPECT_EQ(cdxtest::Forward(date), dates);
  try {
    date.Insert(cdxtest::NumberKey(1), 99);
    FAIL() << "inserted beside a stale tag";
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("Tag NAME"), std::string::npos) << e.what();
  }
  EXPECT_EQ(cdxtest::Forward(date), dates);
  // Deleting the tag lifts the block.
  ASSERT_TRUE(bag.DeleteTag("name"));
  EXPECT_EQ(bag.tagCount(), 2u);
  EXPECT_NO_THROW(bag.RequireUsable());
  EXPECT_TRUE(bag.FindTag("DATUM")->Insert(cdxtest::NumberKey(1), 99));
}

TEST_F(HandLaidBag, TagOfAnUnknownKindIsUnusable) {
  std::string file = cdxtest::ReadNative(dir.native("HAND.CDX"));
  file[1536 + 14] = static_cast<char>(0x60 | 0x02);  // an option this engine does not keep
  cdxtest::WriteNative(dir.native("HAND.CDX"), file);
  auto bag = dbf::CdxBag::Open(dir.win("HAND.CDX"), kCdxFixtureStructure);
  EXPECT_FALSE(bag.FindTag("NAME")->usable());
  EXPECT_TRUE(bag.FindTag("DATUM")->usable());
  EXPECT_THROW(bag.FindTag("DATUM")->Remove(dates.front().first, dates.front().second), rt::RuntimeError);
}

}  // namespace
