// The index under random changes against an ordered set of (key, record)
// pairs: order both ways, exact, partial and soft seeks, and the tree's
// invariants (order, fill of every page but the root, one leaf depth).

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

#include "platform/dbf/ntx_index.h"
#include "platform/runtime/date.h"
#include "tests/platform/dbf/ntx_test_util.h"
#include "tests/support/temp_dir.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using ntxtest::Entry;

namespace {

class NtxModel {
 public:
  NtxModel(dbf::NtxIndex& index, std::mt19937& random) : index_(index), random_(random) {}

  void Agree(const std::set<Entry>& model, const std::string& when) {
    SCOPED_TRACE(when);
    std::vector<Entry> expected(model.begin(), model.end());
    ASSERT_EQ(ntxtest::Forward(index_), expected);
    ASSERT_EQ(ntxtest::Backward(index_), expected);
    dbf::NtxCheck check = index_.Check();
    EXPECT_EQ(check.entries, model.size());
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  }

  // Seeks of keys that exist, of keys between them and of prefixes.
  void Seeks(const std::set<Entry>& model, const std::vector<std::string>& probes) {
    for (const std::string& probe : probes) {
      SCOPED_TRACE(probe);
      auto expected = model.lower_bound(Entry(probe, 0));
      const bool found = expected != model.end() && expected->first.compare(0, probe.size(), probe) == 0;
      ASSERT_EQ(index_.Seek(probe, false), found);
      if (found) {
        ASSERT_EQ(index_.currentRecno(), expected->second);
        ASSERT_EQ(index_.currentKey(), expected->first);
      } else {
        ASSERT_TRUE(index_.AtEnd());
      }
      ASSERT_EQ(index_.Seek(probe, true), found);
      if (expected == model.end()) {
        ASSERT_TRUE(index_.AtEnd());
      } else {
        ASSERT_EQ(index_.currentRecno(), expected->second);
        // Movement goes on from a soft seek.
        auto after = std::next(expected);
        ASSERT_EQ(index_.Next(), after != model.end());
        if (after != model.end()) {
          ASSERT_EQ(index_.currentRecno(), after->second);
        }
      }
    }
  }

 private:
  dbf::NtxIndex& index_;
  std::mt19937& random_;
};

std::string DateKey(std::mt19937& random) {
  // Few distinct dates, so that many records share one; some empty.
  int pick = static_cast<int>(random() % 400);
  if (pick < 20) return "        ";
  return rt::DToS(rt::Date::FromYmd(2020, 1, 1) + (pick - 20));
}

TEST(NtxModelTest, TwentyThousandRecordsWithDuplicateAndEmptyDates) {
  qvtest::TempDir dir;
  std::mt19937 random(20240131);
  std::map<std::uint32_t, std::string> records;  // record -> its key
  std::set<Entry> model;
  dbf::NtxBuilder builder({"BDATUM", 8, 0, false});
  for (std::uint32_t r = 1; r <= 20000; ++r) {
    records[r] = DateKey(random);
    model.emplace(records[r], r);
    builder.Add(records[r], r);
  }
  auto index = std::move(*builder.Finish(ntxtest::Win(dir.path() + "/FGGEN.NTX")));
  NtxModel check(index, random);
  check.Agree(model, "after the build");

  std::uint32_t next = 20001;
  for (int round = 0; round < 4; ++round) {
    for (int step = 0; step < 5000; ++step) {
      const int what = static_cast<int>(random() % 10);
      auto victim = records.lower_bound(static_cast<std::uint32_t>(random() % next));
      if (victim == records.end()) victim = records.begin();
      if (what < 4 || records.empty()) {  // append
        std::string key = DateKey(random);
        ASSERT_TRUE(index.Insert(key, next));
        model.emplace(key, next);
        records[next++] = key;
      } else if (what < 7) {  // a record's date changes
        std::string key = DateKey(random);
        ASSERT_TRUE(index.Remove(victim->second, victim->first));
        ASSERT_TRUE(index.Insert(key, victim->first));
        model.erase(Entry(victim->second, victim->first));
        model.emplace(key, victim->first);
        victim->second = key;
      } else {  // deleted (and packed away)
        ASSERT_TRUE(index.Remove(victim->second, victim->first));
        ASSERT_FALSE(index.Remove(victim->second, victim->first));
        model.erase(Entry(victim->second, victim->first));
        records.erase(victim);
      }
    }
    check.Agree(model, "round " + std::to_string(round));
    std::vector<std::string> probes = {"        ", "2020", "202003", "20200229", "19991231", "99999999", ""};
    for (int i = 0; i < 200; ++i) probes.push_back(DateKey(random));
    check.Seeks(model, probes);
  }

  // What was written is what a fresh reader finds.
  auto reopened = dbf::NtxIndex::Open(index.path(), true);
  EXPECT_EQ(ntxtest::Forward(reopened), std::vector<Entry>(model.begin(), model.end()));
}

// Keys of 200 bytes leave two keys to a page: the tree grows deep and every
// way of splitting, borrowing and merging pages is taken; written through,
// and held in memory as in exclusive use, where freed pages are taken again
// before they ever reached the file.
TEST(NtxModelTest, DeepTreeOfLongKeysGrowsAndShrinks) {
  for (bool writeThrough : {true, false}) {
  SCOPED_TRACE(writeThrough ? "written through" : "held in memory");
  qvtest::TempDir dir;
  std::mt19937 random(4711);
  auto key = [&] { return std::string(1, static_cast<char>('a' + random() % 26)) + std::string(199, ' '); };
  std::set<Entry> model;
  auto index = ntxtest::Build(ntxtest::Win(dir.path() + "/LONG.NTX"), {"FELD", 200, 0, false}, {});
  index.SetWriteThrough(writeThrough);
  EXPECT_EQ(index.header().maxItems, 2);
  EXPECT_EQ(index.header().halfPage, 1);
  NtxModel check(index, random);
  std::uint32_t next = 1;
  for (int step = 0; step < 3000; ++step) {
    if (random() % 3 != 0 || model.empty()) {
      std::string k = key();
      ASSERT_TRUE(index.Insert(k, next));
      model.emplace(k, next++);
    } else {
      auto victim = model.begin();
      std::advance(victim, static_cast<long>(random() % model.size()));
      ASSERT_TRUE(index.Remove(victim->first, victim->second));
      model.erase(victim);
    }
    if (step % 500 == 0) check.Agree(model, "step " + std::to_string(step));
  }
  check.Agree(model, "grown");
  EXPECT_GT(index.Check().depth, 4);
  index.Flush();
  std::uint64_t size = ntxtest::ReadNative(dir.path() + "/LONG.NTX").size();
  while (!model.empty()) {
    auto victim = model.begin();
    std::advance(victim, static_cast<long>(random() % model.size()));
    ASSERT_TRUE(index.Remove(victim->first, victim->second));
    model.erase(victim);
    if (model.size() % 400 == 0) check.Agree(model, "shrinking to " + std::to_string(model.size()));
  }
  EXPECT_EQ(index.Check().depth, 1);
  EXPECT_FALSE(index.First());
  EXPECT_NE(index.header().freePage, 0u);
  // Pages freed on the way are used again before the file grows.
  for (std::uint32_t r = 1; r <= 500; ++r) ASSERT_TRUE(index.Insert(key(), r));
  index.Flush();
  EXPECT_EQ(ntxtest::ReadNative(dir.path() + "/LONG.NTX").size(), size);
  EXPECT_TRUE(index.Check().problems.empty());
  EXPECT_TRUE(dbf::NtxIndex::Open(index.path(), true).Check().problems.empty());
  }
}

}  // namespace
