// A tag against a model: random inserts and removals of 20,000 keys with
// many duplicates and empty keys, each step checked cheaply, the whole tree
// (order, seeks, node invariants) every so often and at the end; once for
// an ascending and once for a descending tag.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "tests/platform/dbf/cdx_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using cdxtest::Entry;

namespace {

constexpr std::size_t kKeyLength = 12;

class CdxModelTest : public ::testing::TestWithParam<bool> {
 protected:
  bool descending() const { return GetParam(); }

  // The model's entries in the order the tag is walked.
  std::vector<Entry> Walked() const {
    std::vector<Entry> out(model.begin(), model.end());
    if (descending()) {
      std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.first > b.first; });
    }
    return out;
  }

  std::string RandomKey() {
    const unsigned pick = random() % 100;
    if (pick < 8) return std::string(kKeyLength, ' ');  // empty keys
    std::string key = "K" + std::to_string(random() % 2500);
    if (pick < 20) key += " " + std::to_string(random() % 7);
    key.resize(kKeyLength, ' ');
    return key;
  }

  void FullCheck(dbf::CdxTag& tag) {
    dbf::CdxCheck check = tag.Check();
    ASSERT_TRUE(check.problems.empty()) << check.problems.front();
    ASSERT_EQ(check.entries, model.size());
    const std::vector<Entry> walked = Walked();
    ASSERT_EQ(cdxtest::Forward(tag), walked);
    ASSERT_EQ(cdxtest::Backward(tag), walked);
    // Seeks of whole and partial keys, present or not, against the model.
    for (int i = 0; i < 200; ++i) {
      std::string sought = RandomKey();
      if (i % 2 == 0) sought = sought.substr(0, 1 + random() % 4);
      const bool soft = i % 3 != 0;
      auto prefix = [&](const Entry& e) { return e.first.compare(0, sought.size(), sought); };
      // The first entry of the walk at the sought key or after it.
      auto it = std::partition_point(walked.begin(), walked.end(), [&](const Entry& e) {
        return descending() ? prefix(e) > 0 : prefix(e) < 0;
      });
      const bool found = it != walked.end() && prefix(*it) == 0;
      ASSERT_EQ(tag.Seek(sought, soft), found) << "\"" << sought << "\"";
      if (found || (soft && it != walked.end())) {
        ASSERT_FALSE(tag.AtEnd());
        ASSERT_EQ(Entry(tag.currentKey(), tag.currentRecno()), *it) << "\"" << sought << "\"";
      } else {
        ASSERT_TRUE(tag.AtEnd()) << "\"" << sought << "\"";
      }
    }
  }

  std::mt19937 random{2024};
  std::set<Entry> model;
};

TEST_P(CdxModelTest, RandomInsertsAndRemovalsKeepTheTreeSound) {
  dbftest::Folder dir;
  const std::vector<dbf::FieldDef> structure = {{"NAME", 'C', static_cast<int>(kKeyLength), 0}};
  auto bag = dbf::CdxBag::Create(dir.win("M.CDX"), structure);
  cdxtest::MemoryTable none;
  ASSERT_TRUE(bag.AddTag({"M", "NAME", "", false, descending()}, 0, none.Reader()));
  dbf::CdxTag& tag = *bag.FindTag("M");

  std::vector<Entry> present;  // the model's entries, for picking one at random
  std::uint32_t nextRecno = 1;
  constexpr int kSteps = 40000;
  for (int step = 1; step <= kSteps; ++step) {
    // First the tag grows to 20,000 keys; then inserts and removals mix.
    const bool insert = step <= 20000 || present.empty() || random() % 2 == 0;
    if (insert) {
      const Entry entry(RandomKey(), nextRecno++);
      ASSERT_TRUE(tag.Insert(entry.first, entry.second)) << step;
      ASSERT_FALSE(tag.Insert(entry.first, entry.second)) << step;
      model.insert(entry);
      present.push_back(entry);
      ASSERT_TRUE(tag.GoTo(entry.first, entry.second)) << step;
    } else {
      const std::size_t at = random() % present.size();
      const Entry entry = present[at];
      present[at] = present.back();
      present.pop_back();
      ASSERT_TRUE(tag.Remove(entry.first, entry.second)) << step;
      ASSERT_FALSE(tag.Remove(entry.first, entry.second)) << step;
      model.erase(entry);
      ASSERT_FALSE(tag.GoTo(entry.first, entry.second)) << step;
    }
    if (step % 10000 == 0) {
      FullCheck(tag);
      if (HasFatalFailure()) return;
    }
  }
  // Everything out again: the tree shrinks to an empty root.
  std::shuffle(present.begin(), present.end(), random);
  for (const Entry& entry : present) {
    ASSERT_TRUE(tag.Remove(entry.first, entry.second));
    model.erase(entry);
  }
  FullCheck(tag);
  EXPECT_EQ(tag.Check().nodes, 1u);
  EXPECT_FALSE(tag.First());
}

INSTANTIATE_TEST_SUITE_P(Order, CdxModelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Descending" : "Ascending";
                         });

}  // namespace
