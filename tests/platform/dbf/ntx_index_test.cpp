/*
 * Tests of the NTX index engine: building from keys given in any order, cursor movement at both
 * ends, the answers of Insert and Remove, unique indexes, builds stopped by their callback,
 * replacing an existing file, engine errors for damaged files, stations that share a file through
 * the update counter, deferred writes, and the change mark under a failing file step. Most tests
 * build a file in the fixture's temporary directory with ntxtest::Build or NtxBuilder, then read
 * it back through NtxIndex::Open with ntxtest::Forward, Backward or Check. Entries compare as key
 * first, then record number, so a plain std::sort gives the order the index must keep.
 */
#include "platform/dbf/ntx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/os/kill_point.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/ntx_test_util.h"
#include "tests/support/temp_dir.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using ntxtest::Entry;

namespace {

using dbftest::ErrorOf;

// directory_iterator gives no fixed order; the callers compare only against an empty or a one-name
// list, so order does not matter.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Keys "A01".."A<n>" of three characters for records 1..n.
std::vector<Entry> Keys(int n) {
  std::vector<Entry> entries;
  for (int r = 1; r <= n; ++r) {
    char key[8];
    // The key uses r % 100, so record 100 gets "A00" and records 5 and 105 both get "A05"; any n
    // over 100 gives equal keys.
    std::snprintf(key, sizeof key, "A%02d", r % 100);
    entries.emplace_back(key, static_cast<std::uint32_t>(r));
  }
  return entries;
}

// Path passes the name through ntxtest::Win for the engine's calls, while raw reads and writes use
// dir.path() directly; each test gets its own temporary directory.
class NtxIndexTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return ntxtest::Win(dir.path() + "/" + name); }
  qvtest::TempDir dir;
};

TEST_F(NtxIndexTest, MovementStopsAtBothEnds) {
  // An empty build still writes a header page and an empty root page, 2048 bytes, and every
  // movement on it fails.
  auto empty = ntxtest::Build(Path("EMPTY.NTX"), {"FELD", 3, 0, false}, {});
  EXPECT_FALSE(empty.First());
  EXPECT_FALSE(empty.Last());
  EXPECT_FALSE(empty.Prev());
  EXPECT_FALSE(empty.Seek("A", true));
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(ntxtest::ReadNative(dir.path() + "/EMPTY.NTX").size(), 2048u);  // header and an empty root

  auto index = ntxtest::Build(Path("KEYS.NTX"), {"FELD", 3, 0, false}, Keys(120));
  // "A00" is the smallest key, and with 120 records only record 100 carries it.
  ASSERT_TRUE(index.First());
  EXPECT_EQ(index.currentKey(), "A00");
  EXPECT_EQ(index.currentRecno(), 100u);
  EXPECT_FALSE(index.Prev());  // stays on the first entry
  EXPECT_EQ(index.currentRecno(), 100u);
  ASSERT_TRUE(index.Last());
  EXPECT_EQ(index.currentKey(), "A99");
  EXPECT_FALSE(index.Next());  // stays on the last entry
  EXPECT_EQ(index.currentKey(), "A99");
  // "B" sorts after every "A.." key, so the seek fails and leaves the index at its end.
  EXPECT_FALSE(index.Seek("B", false));
  EXPECT_TRUE(index.AtEnd());
  EXPECT_FALSE(index.Next());
  EXPECT_TRUE(index.Prev());  // from no position back to the last entry
  EXPECT_EQ(index.currentKey(), "A99");

  // Equal keys in record order: A05 for records 5 and 105.
  ASSERT_TRUE(index.Seek("A05", false));
  EXPECT_EQ(index.currentRecno(), 5u);
  ASSERT_TRUE(index.Next());
  EXPECT_EQ(index.currentRecno(), 105u);
  EXPECT_TRUE(index.Seek("A0", false));  // partial key
  EXPECT_EQ(index.currentKey(), "A00");
  EXPECT_TRUE(index.Seek("A05XYZ", false));  // cut to the key length
  // ':' follows '9' in ASCII, so no key starts with "A0:"; the seek fails but stands on the next
  // greater key, "A10".
  EXPECT_FALSE(index.Seek("A0:", true));
  EXPECT_EQ(index.currentKey(), "A10");

  EXPECT_TRUE(index.GoTo("A05", 105));
  // "A05" exists only for records 5 and 105; record 50 falls between them, so the index stands on
  // 105.
  EXPECT_FALSE(index.GoTo("A05", 50));  // no such entry: stands on the one after
  EXPECT_EQ(index.currentRecno(), 105u);
  // "A99" belongs only to record 99, and record 100 would come after it, so no entry follows and
  // the index ends up at its end.
  EXPECT_FALSE(index.GoTo("A99", 100));
  EXPECT_TRUE(index.AtEnd());
}

TEST_F(NtxIndexTest, InsertAndRemoveAnswerWhetherTheyChangedSomething) {
  auto index = ntxtest::Build(Path("KEYS.NTX"), {"FELD", 3, 0, false}, Keys(10));
  // Insert and Remove match on key and record together; a wrong record or a partial key removes
  // nothing.
  EXPECT_FALSE(index.Insert("A03", 3));  // there already
  EXPECT_TRUE(index.Insert("A03", 11));
  EXPECT_FALSE(index.Remove("A03", 12));
  EXPECT_FALSE(index.Remove("A0", 3));
  EXPECT_TRUE(index.Remove("A03", 3));
  // A key shorter than the key size of 3 raises an error instead of being padded.
  EXPECT_NE(ErrorOf([&] { index.Insert("A1", 12); }), "");
  // Opened with true, the index takes no changes; its Insert fails with the message the test looks
  // for.
  auto reader = dbf::NtxIndex::Open(index.path(), true);
  EXPECT_NE(ErrorOf([&] { reader.Insert("A12", 12); }).find("nur zum Lesen"), std::string::npos);
}

TEST_F(NtxIndexTest, UniqueIndexKeepsTheFirstRecordOfEachKey) {
  // Keys repeat every 100 records, so each key appears two or three times; shuffled, the build
  // must still keep the lowest record of each key, all of them at most 100.
  std::vector<Entry> entries = Keys(250);  // every key three times, in record order 1..250
  std::shuffle(entries.begin(), entries.end(), std::mt19937(3));
  auto index = ntxtest::Build(Path("UNIQUE.NTX"), {"FELD", 3, 0, true}, entries);
  EXPECT_TRUE(index.unique());
  std::vector<Entry> all = ntxtest::Forward(index);
  ASSERT_EQ(all.size(), 100u);
  for (const auto& [key, recno] : all) EXPECT_LE(recno, 100u) << key;
  EXPECT_FALSE(index.Insert("A42", 400));
  EXPECT_TRUE(index.Insert("B00", 400));
  EXPECT_TRUE(index.Remove("A42", 42));
  // Once record 42 is removed the key is free again, and another record may take it.
  EXPECT_TRUE(index.Insert("A42", 142));
  EXPECT_TRUE(index.Check().problems.empty());
}

TEST_F(NtxIndexTest, BuildInAnyOrderGivesKeyOrder) {
  // 3000 records give each key 30 times; a forward walk equal to the sorted list proves equal keys
  // come out in record order.
  std::vector<Entry> entries = Keys(3000);
  std::vector<Entry> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  std::shuffle(entries.begin(), entries.end(), std::mt19937(5));
  auto index = ntxtest::Build(Path("SHUFFLED.NTX"), {"FELD", 3, 0, false}, entries);
  EXPECT_EQ(ntxtest::Forward(index), sorted);
  dbf::NtxCheck check = index.Check();
  EXPECT_TRUE(check.problems.empty());
  EXPECT_EQ(check.entries, 3000u);
}

// Keys that begin alike and differ only far into the key, equal keys among
// them, built from any order.
TEST_F(NtxIndexTest, BuildOrdersKeysThatDifferLateAndEqualKeysByRecord) {
  std::mt19937 random(9);
  std::vector<Entry> entries;
  for (std::uint32_t r = 1; r <= 4000; ++r) {
    std::string key = "ZAHLUNG NR. ";
    // The 12-character prefix plus 14 characters fills the key size of 26; the first 10 come from
    // A or B and the last 4 from A, B or C, so many keys share long prefixes and differ only near
    // the end.
    for (int k = 0; k < 14; ++k) key += static_cast<char>('A' + random() % (k < 10 ? 2 : 3));
    entries.emplace_back(key, r);
  }
  entries.emplace_back(entries[7].first, 4001);  // the same key again, later
  std::vector<Entry> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  std::shuffle(entries.begin(), entries.end(), std::mt19937(3));
  auto index = ntxtest::Build(Path("LATE.NTX"), {"BTEXT", 26, 0, false}, entries);
  EXPECT_EQ(ntxtest::Forward(index), sorted);
  EXPECT_TRUE(index.Check().problems.empty());
}

TEST_F(NtxIndexTest, BuildStoppedByItsCallbackLeavesNoFile) {
  std::vector<std::uint64_t> calls;
  // The callback runs every 100 keys and returns false at 200, so the 200th Add answers false and
  // ends the loop.
  dbf::NtxBuilder builder({"BDATUM", 8, 0, false}, [&](std::uint64_t done) {
    calls.push_back(done);
    return done < 200;
  }, 100);
  std::uint32_t recno = 0;
  while (builder.Add("20240101", ++recno)) {
  }
  EXPECT_EQ(recno, 200u);
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{100, 200}));
  EXPECT_TRUE(builder.stopped());
  // After a stop, Add refuses further keys and Finish writes nothing, not even a temporary file.
  EXPECT_FALSE(builder.Add("20240101", 1000));
  EXPECT_FALSE(builder.Finish(Path("FGGEN.NTX")).has_value());
  EXPECT_TRUE(FilesIn(dir.path()).empty());

  // A stopped rebuild leaves the file it would have replaced alone.
  ntxtest::Build(Path("FGGEN.NTX"), {"BDATUM", 8, 0, false}, {{"20230101", 1}});
  std::string before = ntxtest::ReadNative(dir.path() + "/FGGEN.NTX");
  // With an interval of 1 the callback refuses the first key at once, so the old file must stay
  // byte for byte.
  dbf::NtxBuilder again({"BDATUM", 8, 0, false}, [](std::uint64_t) { return false; }, 1);
  EXPECT_FALSE(again.Add("20240101", 1));
  EXPECT_FALSE(again.Finish(Path("FGGEN.NTX")).has_value());
  EXPECT_EQ(ntxtest::ReadNative(dir.path() + "/FGGEN.NTX"), before);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"FGGEN.NTX"});
}

TEST_F(NtxIndexTest, BuildReplacesAnOldFileAndRefusesUnfitDefinitions) {
  ntxtest::Build(Path("bzvon.ntx"), {"BZVON", 8, 0, false}, {{"19990101", 1}});
  // The rebuild names the file in upper case, yet it replaces the existing lower-case file under
  // that file's own name.
  auto rebuilt = ntxtest::Build(Path("BZVON.NTX"), {"BZVON", 8, 0, false}, {{"20020101", 1}, {"19990101", 2}});
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"bzvon.ntx"});
  EXPECT_EQ(ntxtest::Forward(rebuilt), (std::vector<Entry>{{"19990101", 2}, {"20020101", 1}}));

  // Key size 251 is refused, as is an expression of 256 characters, which leaves no room for an
  // end in the header's 256-byte expression field.
  EXPECT_NE(ErrorOf([] { dbf::NtxBuilder({"X", 251, 0, false}); }), "");
  EXPECT_NE(ErrorOf([] { dbf::NtxBuilder({std::string(256, 'X'), 10, 0, false}); }), "");
  dbf::NtxBuilder builder({"X", 4, 0, false});
  // A key shorter than the key size and record 0 are both refused.
  EXPECT_NE(ErrorOf([&] { builder.Add("ABC", 1); }), "");
  EXPECT_NE(ErrorOf([&] { builder.Add("ABCD", 0); }), "");
}

TEST_F(NtxIndexTest, DamagedFilesGiveAClearEngineError) {
  // A sound file: two leaves (1024, 2048) and the root (3072); key size 3,
  // 76 keys a page, items from 156 on, 11 bytes each.
  ntxtest::Build(Path("SOUND.NTX"), {"FELD", 3, 0, false}, Keys(150));
  const std::string sound = ntxtest::ReadNative(dir.path() + "/SOUND.NTX");
  ASSERT_EQ(sound.size(), 4096u);
  // Header fields: root at byte 4, item size 12, key size 14, decimals 16, keys a page 18, half
  // 20, expression 22. Key size 3 gives items of 11 bytes, 1022 / 13 - 1 = 77, made even 76; the
  // count and 77 slot offsets take 2 + 154 = 156 bytes.
  ASSERT_EQ(ntxtest::Le32(3072), sound.substr(4, 4));
  ASSERT_EQ(ntxtest::Le16(76), sound.substr(18, 2));
  // An empty bytes string truncates the file at the given offset; any other string overwrites the
  // bytes there.
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
  } cases[] = {
      {"truncated header", 500, ""},
      {"signature", 0, ntxtest::Le16(0x99)},
      {"key size 0", 14, ntxtest::Le16(0)},
      {"key size 300", 12, ntxtest::Le16(308) + ntxtest::Le16(300)},
      {"item size", 12, ntxtest::Le16(12)},
      {"decimals", 16, ntxtest::Le16(9)},
      {"keys a page", 18, ntxtest::Le16(200)},
      {"half page 0", 20, ntxtest::Le16(0)},
      {"half page too big", 20, ntxtest::Le16(39)},
      {"root not on a page", 4, ntxtest::Le32(3000)},
      {"root beyond the end", 4, ntxtest::Le32(4096)},
      {"root 0", 4, ntxtest::Le32(0)},
      {"free page", 8, ntxtest::Le32(77)},
      {"expression without end", 22, std::string(256, 'A')},
      {"count", 3072, ntxtest::Le16(77)},
      {"slot offset", 3072 + 2, ntxtest::Le16(1020)},
      {"slot inside the slot table", 3072 + 2, ntxtest::Le16(4)},
      {"child beyond the end", 3072 + 156, ntxtest::Le32(99 * 1024)},
      {"child is the page itself", 3072 + 156, ntxtest::Le32(3072)},
      {"child in a leaf", 1024 + 156 + 11, ntxtest::Le32(2048)},
      {"record 0", 1024 + 156 + 4, ntxtest::Le32(0)},
  };
  // Any of open, a forward walk or Check may find the damage, but whichever does must name the
  // file and report it as damaged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = sound;
    if (c.bytes.empty()) {
      damaged.resize(c.at);
    } else {
      damaged.replace(c.at, c.bytes.size(), c.bytes);
    }
    ntxtest::WriteNative(dir.path() + "/DAMAGED.NTX", damaged);
    std::string error = ErrorOf([&] {
      auto index = dbf::NtxIndex::Open(Path("DAMAGED.NTX"));
      ntxtest::Forward(index);
      index.Check();
    });
    EXPECT_NE(error.find("Datei beschädigt: "_a), std::string::npos) << error;
    EXPECT_NE(error.find("DAMAGED.NTX"), std::string::npos) << error;
  }

  // Pages that lead back to the root: the walk stops instead of running on.
  std::string circle = sound;
  // Each of the first leaf's 76 item positions has its left-page field pointed at the root, so any
  // descent comes back to the root; First and Insert must report the circle instead of looping.
  for (int slot = 0; slot <= 75; ++slot) circle.replace(1024 + 156 + 11 * static_cast<std::size_t>(slot), 4, ntxtest::Le32(3072));
  ntxtest::WriteNative(dir.path() + "/CIRCLE.NTX", circle);
  auto index = dbf::NtxIndex::Open(Path("CIRCLE.NTX"));
  EXPECT_NE(ErrorOf([&] { index.First(); }).find("im Kreis"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { index.Insert("A00", 999); }).find("im Kreis"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { dbf::NtxIndex::Open(Path("MISSING.NTX")); }), "");
}

// A walk reads the pages it visits next together; a damaged one among them
// is reported when the walk reaches it, as any other page.
TEST_F(NtxIndexTest, AWalkReportsADamagedPageWhenItReachesIt) {
  ntxtest::Build(Path("SOUND.NTX"), {"FELD", 3, 0, false}, Keys(230));
  std::vector<std::uint32_t> pages;
  {
    auto index = dbf::NtxIndex::Open(Path("SOUND.NTX"));
    // currentPage gives each entry's page offset, so the page list records the order in which the
    // walk visits the leaves.
    for (bool on = index.First(); on; on = index.Next()) pages.push_back(index.currentPage());
  }
  ASSERT_EQ(pages.size(), 230u);
  // The last leaf, and the entries before it on other pages: more than one
  // leaf's worth, so the walk enters another leaf before the last one.
  const std::uint32_t last = pages.back();
  // The index of the last leaf's first entry counts the entries the walk passes before it reaches
  // that leaf.
  const auto before = static_cast<std::size_t>(std::find(pages.begin(), pages.end(), last) - pages.begin());
  ASSERT_GT(before, 100u);
  std::string damaged = ntxtest::ReadNative(dir.path() + "/SOUND.NTX");
  // A page's count sits in its first two bytes; 77 is more than the 76 keys a page holds.
  damaged.replace(last, 2, ntxtest::Le16(77));  // more keys than a page holds
  ntxtest::WriteNative(dir.path() + "/DAMAGED.NTX", damaged);

  auto index = dbf::NtxIndex::Open(Path("DAMAGED.NTX"));
  std::size_t walked = 0;
  const std::string error = ErrorOf([&] {
    for (bool on = index.First(); on; on = index.Next()) ++walked;
  });
  EXPECT_NE(error.find("Datei beschädigt: "_a), std::string::npos) << error;
  // The walk must deliver every entry before the damaged leaf, so a page read ahead is not
  // reported early.
  EXPECT_EQ(walked, before);
}

TEST_F(NtxIndexTest, EqualKeysOutOfRecordOrderInAForeignFileCanStillBeRemoved) {
  // One leaf holding the key "X" for records 5, 2 and 9 in that order.
  std::string file = ntxtest::HeaderPage(1024, 1, 90, 45, "FELD") +
                     ntxtest::TreePage(1, 90, {}, {{"X", 5}, {"X", 2}, {"X", 9}});
  ntxtest::WriteNative(dir.path() + "/FOREIGN.NTX", file);
  auto index = dbf::NtxIndex::Open(Path("FOREIGN.NTX"));
  EXPECT_EQ(index.header().maxItems, 90);
  EXPECT_TRUE(index.Remove("X", 2));
  EXPECT_EQ(ntxtest::Forward(index), (std::vector<Entry>{{"X", 5}, {"X", 9}}));
}

TEST_F(NtxIndexTest, UpdateCounterTellsOtherStationsToDropTheirPages) {
  auto writer = ntxtest::Build(Path("SHARED.NTX"), {"FELD", 3, 0, false}, Keys(300));
  auto reader = dbf::NtxIndex::Open(Path("SHARED.NTX"));
  // A fresh build starts the counter at 1, and Refresh answers false while it is unchanged.
  EXPECT_EQ(writer.updateCounter(), 1);
  EXPECT_FALSE(reader.Refresh());

  ASSERT_TRUE(reader.Seek("A50", false));  // record 50
  ASSERT_TRUE(writer.Insert("A50", 7));     // before record 50 in key order
  ASSERT_TRUE(writer.Insert("A00", 1000));
  // Each change raises the counter, which is stored at header bytes 2 and 3.
  EXPECT_EQ(writer.updateCounter(), 3);
  EXPECT_EQ(ntxtest::ReadNative(dir.path() + "/SHARED.NTX").substr(2, 2), ntxtest::Le16(3));

  EXPECT_TRUE(reader.Refresh());
  EXPECT_EQ(reader.updateCounter(), 3);
  // After Refresh the reader keeps its entry, key "A50" record 50, so moving from it sees the
  // writer's new entry for record 7.
  EXPECT_EQ(reader.currentRecno(), 50u);
  ASSERT_TRUE(reader.Prev());
  EXPECT_EQ(reader.currentRecno(), 7u);
  ASSERT_TRUE(reader.Next());
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.currentRecno(), 150u);

  // The entry the reader stands on goes away: it moves on from its place.
  ASSERT_TRUE(writer.Remove("A50", 150));
  EXPECT_TRUE(reader.Refresh());
  ASSERT_TRUE(reader.Next());
  // The reader's entry for record 150 is gone, so Next continues from its place to record 250; 300
  // keys + 2 inserts - 1 removal = 301.
  EXPECT_EQ(reader.currentRecno(), 250u);
  EXPECT_EQ(reader.Check().entries, 301u);

  // Changes of the reader reach the writer the same way.
  ASSERT_TRUE(reader.Insert("ZZZ", 5000));
  EXPECT_TRUE(writer.Refresh());
  ASSERT_TRUE(writer.Last());
  EXPECT_EQ(writer.currentRecno(), 5000u);
}

TEST_F(NtxIndexTest, WithoutWriteThroughChangesWaitForFlush) {
  auto index = ntxtest::Build(Path("LATER.NTX"), {"FELD", 3, 0, false}, Keys(10));
  const std::string before = ntxtest::ReadNative(dir.path() + "/LATER.NTX");
  index.SetWriteThrough(false);
  // "B" + (r % 90 + 10) gives keys "B10".."B99", three characters each; 1990 inserts and 990
  // removals leave 1010 entries.
  for (std::uint32_t r = 11; r <= 2000; ++r) ASSERT_TRUE(index.Insert("B" + std::to_string(r % 90 + 10), r));
  for (std::uint32_t r = 11; r <= 1000; ++r) ASSERT_TRUE(index.Remove("B" + std::to_string(r % 90 + 10), r));
  // Without write-through nothing reaches the file until Flush.
  EXPECT_EQ(ntxtest::ReadNative(dir.path() + "/LATER.NTX"), before);
  const std::vector<Entry> expected = ntxtest::Forward(index);
  index.Flush();
  auto fresh = dbf::NtxIndex::Open(Path("LATER.NTX"), true);
  EXPECT_EQ(ntxtest::Forward(fresh), expected);
  EXPECT_EQ(fresh.Check().entries, 1010u);
  EXPECT_TRUE(fresh.Check().problems.empty());
}

// A change mark set again while the file carries it already, refused by a
// full disk: the index still knows itself marked, and the header it writes
// later keeps the mark.
TEST_F(NtxIndexTest, AMarkThatCannotBeWrittenAgainStaysMarked) {
  // The destructor clears the injected failure even when an assertion ends the test early.
  struct Disarm {
    ~Disarm() { platform::os::FailAtFileStep(0); }
  } disarm;
  auto index = ntxtest::Build(Path("MARK.NTX"), {"FELD", 3, 0, false}, Keys(10));
  index.SetChangeMark(true);
  // The next file step fails, so the repeated mark cannot be written and raises an error.
  platform::os::FailAtFileStep(1);
  EXPECT_NE(ErrorOf([&] { index.SetChangeMark(true); }), "");
  platform::os::FailAtFileStep(0);
  EXPECT_TRUE(index.changeMarked());
  index.Flush();
  // The header written by Flush carries the mark, as a fresh read-only open shows.
  EXPECT_TRUE(dbf::NtxIndex::Open(Path("MARK.NTX"), true).changeMarked());
}

}  // namespace
