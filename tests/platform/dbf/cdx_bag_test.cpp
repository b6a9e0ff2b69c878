// The bag's behaviour beyond the layout: building from a table with a
// progress that can stop, replacing and deleting tags with node reuse,
// positions across changes, shared use, read-only use and damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "tests/platform/dbf/cdx_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using cdxtest::Entry;

namespace {

const std::vector<dbf::FieldDef> kStructure = {{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}};

std::string Key(const std::string& text) {
  std::string key = text;
  key.resize(20, ' ');
  return key;
}

class CdxBagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint32_t r = 1; r <= 2000; ++r) {
      table.rows.push_back({rt::Value("Name " + std::to_string((r * 7919) % 1500)), rt::Value(r % 17 * 1.5)});
    }
    path = dir.win("B.CDX");
    auto bag = dbf::CdxBag::Create(path, kStructure);
    EXPECT_TRUE(bag.AddTag({"NAME", "NAME", "", false, false}, table.count(), table.Reader()));
  }

  std::string Bytes() const { return cdxtest::ReadNative(dir.native("B.CDX")); }

  cdxtest::MemoryTable table;
  dbftest::Folder dir;
  std::string path;
};

TEST_F(CdxBagTest, StoppedOrFailedBuildLeavesTheBagAsItWas) {
  const std::string before = Bytes();
  auto bag = dbf::CdxBag::Open(path, kStructure);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  auto stopAtSecond = [&](std::uint64_t done, std::uint64_t total) {
    calls.emplace_back(done, total);
    return calls.size() < 2;
  };
  EXPECT_FALSE(bag.AddTag({"BETRAG", "BETRAG", "", false, false}, table.count(), table.Reader(), stopAtSecond));
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1000, 2000}, {2000, 2000}}));
  EXPECT_EQ(bag.tagCount(), 1u);
  EXPECT_EQ(Bytes(), before);
  // A key expression naming no field, a bad tag name: refused, nothing written.
  EXPECT_THROW(bag.AddTag({"X", "NOFIELD", "", false, false}, table.count(), table.Reader()), rt::RuntimeError);
  EXPECT_THROW(bag.AddTag({"ZU_LANGER_NAME", "NAME", "", false, false}, table.count(), table.Reader()),
               rt::RuntimeError);
  EXPECT_EQ(Bytes(), before);
  // Keys too long for two of them to share a leaf: refused.
  {
    const std::vector<dbf::FieldDef> wide = {{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}, {"LANG", 'C', 239, 0}};
    auto wideBag = dbf::CdxBag::Open(path, wide);
    cdxtest::MemoryTable rows;
    rows.rows = {{rt::Value("a"), rt::Value(1.0), rt::Value("b")}};
    EXPECT_THROW(wideBag.AddTag({"L", "LANG", "", false, false}, rows.count(), rows.Reader()), rt::RuntimeError);
    EXPECT_TRUE(wideBag.AddTag({"L", "LEFT(LANG, 238)", "", false, false}, rows.count(), rows.Reader()));
    ASSERT_TRUE(wideBag.DeleteTag("L"));
  }
  const std::string afterDelete = Bytes();
  ASSERT_EQ(afterDelete.size(), before.size() + 1536);  // the deleted tag's blocks stay, free
  cdxtest::WriteNative(dir.native("B.CDX"), before);
  // Replacing the tag by a stopped build keeps the old one.
  EXPECT_FALSE(bag.AddTag({"NAME", "BETRAG", "", false, false}, table.count(), table.Reader(),
                          [](std::uint64_t, std::uint64_t) { return false; }));
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(bag.FindTag("NAME")->keyExpression(), "NAME");
}

TEST_F(CdxBagTest, BuildsFromATableFile) {
  const std::string dbf = dir.win("T.DBF");
  dbf::CreateTable(dbf, kStructure);
  auto file = dbftest::OpenTable(dbf, dbftest::Exclusive());
  for (const char* name : {"Zeta", "alpha", "Mitte", "alpha"}) {
    file.AppendBlank();
    file.PutField("NAME", name);
  }
  file.GoTo(2);
  auto bag = dbf::CdxBag::Create(dir.win("T.CDX"), file.GetStructure());
  ASSERT_TRUE(bag.AddTag({"N", "UPPER(NAME)", "", false, false}, file));
  EXPECT_EQ(file.RecNo(), 2u);  // the table stands where it stood
  EXPECT_EQ(cdxtest::Forward(*bag.FindTag("N")),
            (std::vector<Entry>{{Key("ALPHA"), 2}, {Key("ALPHA"), 4}, {Key("MITTE"), 3}, {Key("ZETA"), 1}}));
}

TEST_F(CdxBagTest, DeletedAndReplacedTagsGiveTheirNodesForReuse) {
  auto bag = dbf::CdxBag::Open(path, kStructure);
  ASSERT_TRUE(bag.AddTag({"ZWEI", "NAME", "", false, false}, table.count(), table.Reader()));
  const std::uint64_t freed = bag.FindTag("ZWEI")->Check().nodes + 2;
  ASSERT_GT(freed, 10u);
  ASSERT_TRUE(bag.DeleteTag("zwei"));
  EXPECT_EQ(bag.tagCount(), 1u);
  EXPECT_FALSE(bag.DeleteTag("ZWEI"));
  const std::size_t size = Bytes().size();
  // New keys split nodes of the remaining tag: the freed nodes take them.
  dbf::CdxTag& name = *bag.FindTag("NAME");
  const std::uint64_t nodesBefore = name.Check().nodes;
  std::uint32_t recno = 5000;
  while (name.Check().nodes < nodesBefore + freed - 2) {
    for (int i = 0; i < 50; ++i, ++recno) ASSERT_TRUE(name.Insert(Key("Neu " + std::to_string(recno)), recno));
  }
  EXPECT_EQ(Bytes().size(), size);
  EXPECT_TRUE(name.Check().problems.empty());
  // Replacing a tag puts the old tag's nodes on the free list as well.
  ASSERT_TRUE(bag.AddTag({"NAME", "UPPER(NAME)", "", false, false}, table.count(), table.Reader()));
  EXPECT_EQ(bag.FindTag("NAME")->keyExpression(), "UPPER(NAME)");
  EXPECT_EQ(cdxtest::Forward(*bag.FindTag("NAME")).size(), 2000u);
  EXPECT_TRUE(bag.CheckDirectory().problems.empty());
}

TEST_F(CdxBagTest, PositionFollowsChangesAndUniqueRefusesAKeyItHolds) {
  auto bag = dbf::CdxBag::Open(path, kStructure);
  ASSERT_TRUE(bag.AddTag({"EINMAL", "NAME", "", true, false}, table.count(), table.Reader()));
  dbf::CdxTag& once = *bag.FindTag("EINMAL");
  EXPECT_EQ(cdxtest::Forward(once).size(), 1500u);
  ASSERT_TRUE(once.Seek("Name 1", false));
  const std::string key = once.currentKey();
  EXPECT_FALSE(once.Insert(key, 9999));
  EXPECT_TRUE(once.Insert(Key("Name 0000"), 9999));

  dbf::CdxTag& name = *bag.FindTag("NAME");
  std::vector<Entry> all = cdxtest::Forward(name);
  ASSERT_TRUE(name.GoTo(all[100].first, all[100].second));
  // The entry under the position goes: the walk goes on from where it was.
  ASSERT_TRUE(name.Remove(all[100].first, all[100].second));
  ASSERT_TRUE(name.Next());
  EXPECT_EQ(Entry(name.currentKey(), name.currentRecno()), all[101]);
  ASSERT_TRUE(name.Remove(all[101].first, all[101].second));
  ASSERT_TRUE(name.Prev());
  EXPECT_EQ(Entry(name.currentKey(), name.currentRecno()), all[99]);
  EXPECT_FALSE(name.Remove(all[101].first, all[101].second));
  EXPECT_FALSE(name.GoTo(all[101].first, all[101].second));
}

TEST_F(CdxBagTest, AnotherStationsChangesAreSeenAfterRefresh) {
  auto mine = dbf::CdxBag::Open(path, kStructure);
  auto theirs = dbf::CdxBag::Open(path, kStructure);
  ASSERT_TRUE(mine.FindTag("NAME")->Seek("Name 12", false));
  EXPECT_FALSE(theirs.Refresh());
  ASSERT_TRUE(theirs.FindTag("NAME")->Insert(Key("AAA"), 4711));
  ASSERT_TRUE(theirs.AddTag({"BETRAG", "BETRAG", "", false, false}, table.count(), table.Reader()));
  dbf::CdxTag* kept = mine.FindTag("NAME");
  EXPECT_TRUE(mine.Refresh());
  EXPECT_EQ(mine.FindTag("NAME"), kept);
  EXPECT_EQ(mine.tagCount(), 2u);
  ASSERT_TRUE(kept->First());
  EXPECT_EQ(kept->currentRecno(), 4711u);
  ASSERT_TRUE(mine.FindTag("BETRAG")->Seek(dbf::CdxNumberKey(3.0), false));
}

// Without write-through the file keeps the tags as they were until Flush;
// then it holds every change, and the nodes freed meanwhile are on the
// free list for the next change to take.
TEST_F(CdxBagTest, WithoutWriteThroughChangesWaitForFlush) {
  auto bag = dbf::CdxBag::Open(path, kStructure);
  ASSERT_TRUE(bag.AddTag({"BETRAG", "BETRAG", "", false, true}, table.count(), table.Reader()));
  auto fileHolds = [&] {
    cdxtest::IndependentReader reader(Bytes());
    auto tags = reader.ReadAll({{"BETRAG", '\0'}});
    return std::make_pair(tags["NAME"].entries, tags["BETRAG"].entries);
  };
  const auto before = fileHolds();
  ASSERT_EQ(before.first.size(), 2000u);

  bag.SetWriteThrough(false);
  dbf::CdxTag& name = *bag.FindTag("NAME");
  dbf::CdxTag& amount = *bag.FindTag("BETRAG");
  // In: new keys that split nodes; out: every older key but those of each
  // fifth record, which empties leaves all over both trees; in again: a
  // few keys that take freed nodes.
  auto insert = [&](std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t recno = from; recno < to; ++recno) {
      ASSERT_TRUE(name.Insert(Key("Neu " + std::to_string(recno * 31 % 1000)), recno));
      ASSERT_TRUE(amount.Insert(dbf::CdxNumberKey(recno % 23 * 2.5), recno));
    }
  };
  insert(3000, 4500);
  for (dbf::CdxTag* tag : {&name, &amount}) {
    for (const Entry& entry : cdxtest::Forward(*tag)) {
      if (entry.second < 3000 && entry.second % 5 != 0) {
        ASSERT_TRUE(tag->Remove(entry.first, entry.second));
      }
    }
  }
  insert(4500, 4600);
  const std::vector<Entry> names = cdxtest::Forward(name);
  const std::vector<Entry> amounts = cdxtest::Forward(amount);
  ASSERT_EQ(names.size(), 400u + 1600u);
  // The file holds a descending tag's entries from the lowest key up.
  const std::vector<Entry> amountsStored(amounts.rbegin(), amounts.rend());
  EXPECT_GT(bag.waitingNodes(), 0u);
  EXPECT_EQ(fileHolds(), before);

  bag.Flush();
  EXPECT_EQ(bag.waitingNodes(), 0u);
  EXPECT_EQ(fileHolds(), std::make_pair(names, amountsStored));
  EXPECT_TRUE(name.Check().problems.empty());
  EXPECT_TRUE(amount.Check().problems.empty());

  // Opened again, the bag holds the same; the removals left free nodes
  // that new keys take before the file grows.
  auto again = dbf::CdxBag::Open(path, kStructure);
  dbf::CdxTag& reopened = *again.FindTag("NAME");
  EXPECT_EQ(cdxtest::Forward(reopened), names);
  EXPECT_EQ(cdxtest::Backward(*again.FindTag("BETRAG")), amounts);
  const std::size_t size = Bytes().size();
  ASSERT_NE(cdxtest::GetLe(Bytes(), 4, 4), 0xFFFFFFFFu);
  for (std::uint32_t recno = 5000; recno < 5300; ++recno) {
    ASSERT_TRUE(reopened.Insert(Key("Zuletzt " + std::to_string(recno)), recno));
  }
  EXPECT_EQ(Bytes().size(), size);
  EXPECT_TRUE(reopened.Check().problems.empty());
  EXPECT_TRUE(again.CheckDirectory().problems.empty());
}

// Keys of 240 bytes, as other engines allow them: a leaf of two such keys
// of low record numbers cannot share out over two leaves once a third with
// a wider record number comes between them. That change is refused and
// nothing of it stays; changes of the bag's other tags that wait in memory
// stay too.
TEST(CdxBagLongKeysTest, AChangeThatFitsNoTwoLeavesIsRefusedAndDropsNothingElse) {
  dbftest::Folder dir;
  const std::string path = dir.win("L.CDX");
  {
    // Built at the longest length this engine builds, then declared longer.
    const std::vector<dbf::FieldDef> built = {{"NAME", 'C', 238, 0}, {"NR", 'N', 6, 0}};
    auto bag = dbf::CdxBag::Create(path, built);
    cdxtest::MemoryTable none;
    ASSERT_TRUE(bag.AddTag({"LANG", "NAME", "", false, false}, 0, none.Reader()));
    ASSERT_TRUE(bag.AddTag({"NR", "NR", "", false, false}, 0, none.Reader()));
    const std::uint32_t header = bag.FindTag("LANG")->headerOffset();
    auto file = os::File::Open(path, os::Access::kReadWrite);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->WriteAt(header + 12, std::string("\xF0\x00", 2)));
  }
  const std::string original = cdxtest::ReadNative(dir.native("L.CDX"));
  const std::vector<dbf::FieldDef> structure = {{"NAME", 'C', 240, 0}, {"NR", 'N', 6, 0}};
  auto key = [](char c) { return std::string(240, c); };
  for (bool writeThrough : {true, false}) {
    SCOPED_TRACE(writeThrough ? "write-through" : "held in memory");
    {
      auto file = os::File::Open(path, os::Access::kReadWrite);
      ASSERT_TRUE(file.ok());
      ASSERT_TRUE(file->WriteAt(0, original));
    }
    auto bag = dbf::CdxBag::Open(path, structure);
    bag.SetWriteThrough(writeThrough);
    dbf::CdxTag& longKeys = *bag.FindTag("LANG");
    dbf::CdxTag& numbers = *bag.FindTag("NR");
    ASSERT_EQ(longKeys.keyLength(), 240);
    ASSERT_TRUE(numbers.Insert(dbf::CdxNumberKey(1), 1));
    ASSERT_TRUE(longKeys.Insert(key('A'), 1));
    ASSERT_TRUE(longKeys.Insert(key('C'), 2));
    EXPECT_THROW(longKeys.Insert(key('B'), 70000), rt::RuntimeError);
    EXPECT_EQ(cdxtest::Forward(longKeys), (std::vector<Entry>{{key('A'), 1}, {key('C'), 2}}));
    ASSERT_TRUE(numbers.Insert(dbf::CdxNumberKey(2), 2));
    bag.Flush();
    auto again = dbf::CdxBag::Open(path, structure);
    EXPECT_EQ(cdxtest::Forward(*again.FindTag("LANG")), (std::vector<Entry>{{key('A'), 1}, {key('C'), 2}}));
    EXPECT_EQ(cdxtest::Forward(*again.FindTag("NR")),
              (std::vector<Entry>{{dbf::CdxNumberKey(1), 1}, {dbf::CdxNumberKey(2), 2}}));
    EXPECT_TRUE(again.FindTag("LANG")->Check().problems.empty());
  }
}

TEST_F(CdxBagTest, ReadOnlyBagRefusesChanges) {
  auto bag = dbf::CdxBag::Open(path, kStructure, true);
  EXPECT_THROW(bag.FindTag("NAME")->Insert(Key("X"), 1), rt::RuntimeError);
  EXPECT_THROW(bag.DeleteTag("NAME"), rt::RuntimeError);
  EXPECT_THROW(bag.AddTag({"B", "BETRAG", "", false, false}, table.count(), table.Reader()), rt::RuntimeError);
}

// A damaged bag: the error names the file, whether it shows at opening or
// while the tag is walked, sought or changed.
struct Damage {
  const char* what;
  std::function<void(std::string&)> spoil;
};

void PutLe32(std::string& b, std::size_t at, std::uint32_t v) { b.replace(at, 4, cdxtest::Le(v, 4)); }

TEST_F(CdxBagTest, DamagedBagsReportTheFileAndNeverCrash) {
  const std::string good = Bytes();
  // The layout of the bag written in SetUp: directory leaf at 1024, the
  // tag's header at 1536, its leaves from 2560, its root the last block.
  const std::size_t root = good.size() - 512;
  const std::size_t leaf = 2560;
  const std::vector<Damage> cases = {
      {"directory root outside", [](std::string& b) { PutLe32(b, 0, 1u << 30); }},
      {"directory root unaligned", [](std::string& b) { PutLe32(b, 0, 1000); }},
      {"tag header outside", [](std::string& b) { b[1024 + 24] = '\x7F'; b[1024 + 25] = '\x7F'; }},
      {"not compact", [](std::string& b) { b[14] = 0; }},
      {"tag key length 0", [](std::string& b) { b[1536 + 12] = 0; b[1536 + 13] = 0; }},
      {"tag root outside", [](std::string& b) { PutLe32(b, 1536, 0x7FFFFE00); }},
      {"leaf count too large", [leaf](std::string& b) { b[leaf + 2] = '\xFF'; b[leaf + 3] = '\x7F'; }},
      {"record bits too wide", [leaf](std::string& b) { b[leaf + 20] = 40; }},
      {"masks not matching bits", [leaf](std::string& b) { b[leaf + 18] = 3; }},
      {"entry bytes 0", [leaf](std::string& b) { b[leaf + 23] = 0; }},
      {"duplicate count beyond the key", [leaf](std::string& b) { b[leaf + 24 + 3 + 2] = '\x7F'; }},
      {"node attribute", [leaf](std::string& b) { b[leaf] = 9; }},
      {"child outside", [root](std::string& b) { b.replace(root + 12 + 20 + 4, 4, std::string("\x7F\0\0\0", 4)); }},
      {"child is its parent", [root](std::string& b) { b.replace(root + 12 + 20 + 4, 4, cdxtest::Be32(static_cast<std::uint32_t>(root))); }},
      {"file cut short", [](std::string& b) { b.resize(b.size() - 700); }},
      {"neighbour outside", [leaf](std::string& b) { PutLe32(b, leaf + 8, 0x40000000); }},
  };
  for (const auto& damage : cases) {
    std::string bytes = good;
    damage.spoil(bytes);
    cdxtest::WriteNative(dir.native("B.CDX"), bytes);
    try {
      auto bag = dbf::CdxBag::Open(path, kStructure);
      dbf::CdxTag& tag = bag.tag(0);
      for (bool on = tag.First(); on; on = tag.Next()) {
      }
      for (bool on = tag.Last(); on; on = tag.Prev()) {
      }
      tag.Seek("Name 7", true);
      tag.Insert(Key("Name 7"), 1);
      tag.Check();
      ADD_FAILURE() << damage.what << ": no error";
    } catch (const rt::RuntimeError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Datei besch\xE4" "digt: " + path, 0), 0u) << damage.what << ": " << text;
    }
  }
}

// A walk reads the leaves it visits next together; a damaged one among
// them is reported when the walk reaches it, as any other node: going up
// the tag to its last leaf, and down it to its first.
TEST_F(CdxBagTest, AWalkReportsADamagedLeafWhenItReachesIt) {
  std::vector<std::uint32_t> leaves;  // the leaf of each entry, in key order
  {
    auto bag = dbf::CdxBag::Open(path, kStructure);
    dbf::CdxTag& tag = bag.tag(0);
    for (bool on = tag.First(); on; on = tag.Next()) leaves.push_back(tag.currentNode());
  }
  ASSERT_EQ(leaves.size(), 2000u);
  const std::string good = Bytes();
  for (const bool up : {true, false}) {
    SCOPED_TRACE(up ? "up" : "down");
    const std::uint32_t leaf = up ? leaves.back() : leaves.front();
    // Entries on other leaves come first: more than a few leaves' worth,
    // so the walk reads this leaf ahead before it gets there.
    const auto before = static_cast<std::size_t>(std::count_if(leaves.begin(), leaves.end(),
                                                               [leaf](std::uint32_t l) { return l != leaf; }));
    ASSERT_GT(before, 1000u);
    std::string damaged = good;
    damaged[leaf + 2] = '\xFF';  // more entries than a leaf holds
    damaged[leaf + 3] = '\x7F';
    cdxtest::WriteNative(dir.native("B.CDX"), damaged);

    auto bag = dbf::CdxBag::Open(path, kStructure);
    dbf::CdxTag& tag = bag.tag(0);
    std::size_t walked = 0;
    try {
      for (bool on = up ? tag.First() : tag.Last(); on; on = up ? tag.Next() : tag.Prev()) ++walked;
      ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Datei besch\xE4" "digt: " + path, 0), 0u) << text;
    }
    EXPECT_EQ(walked, before);
  }
}

}  // namespace
