// A table and its indexes opened exclusively hold the blocks
// of their files they read again: seeks and walks that come back to records
// and index pages make no system call, while what the area writes itself
// (changes, appends, a pack) is read back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"
#include "platform/os/block_cache.h"
#include "platform/os/file.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr int kRecords = 600;

std::uint64_t FileCallsNow() { return os::CountedFileCalls().all; }

class ExclusiveReadsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::ProcessSettings().deletedHidden = false;
    rt::SetNetErr(false);
    path = folder.win("ALLEIN.DBF");
    dbftest::MakeAreaTable(path, kRecords);
    dbf::UseOptions options;
    options.shared = false;
    options.driver = GetParam();
    ASSERT_TRUE(areas.Use(path, options));
    dbf::OrderCreation creation;
    if (IsCdx()) {
      creation.tag = "NAME";
    } else {
      creation.bag = folder.win("ALLEIN");
    }
    creation.keyExpression = "Upper(NAME)";
    ASSERT_TRUE(Area().OrderCreate(creation));
  }
  void TearDown() override { areas.CloseAll(); }

  bool IsCdx() const { return std::string(GetParam()) == "DBFCDX"; }
  dbf::WorkArea& Area() { return areas.CurrentArea(); }

  // Seeks records by their names and goes to others by number; the ids
  // met, in order.
  std::string Seeks() {
    std::string met;
    for (int id = kRecords; id >= 1; id -= 7) {
      EXPECT_TRUE(Area().Seek(rt::Value("R" + std::to_string(id)), false)) << id;
      met += std::to_string(Area().FieldGet("ID").AsInteger()) + " ";
    }
    for (std::uint32_t recno = 3; recno <= kRecords; recno += 11) {
      Area().GoTo(recno);
      met += std::to_string(Area().FieldGet("ID").AsInteger()) + ",";
    }
    return met;
  }
  // Walks the whole order; the ids in the order they were met.
  std::string Walk() {
    std::string met;
    for (Area().GoTop(); !Area().Eof(); Area().Skip()) met += std::to_string(Area().FieldGet("ID").AsInteger()) + ",";
    return met;
  }
  std::string SeeksAndWalk() { return Seeks() + Walk(); }

  dbftest::Folder folder;
  dbf::WorkAreas areas;
  std::string path;
};

// A walk through the index reads the records of each leaf in one batch
// (one call for many records) and holds their blocks: the next walk makes
// no system call at all.
TEST_P(ExclusiveReadsTest, AWalkComesBackWithoutASystemCall) {
  const std::uint64_t first = FileCallsNow();
  const std::string walk = Walk();
  EXPECT_LT(FileCallsNow() - first, kRecords / 10u);
  const std::uint64_t before = FileCallsNow();
  EXPECT_EQ(Walk(), walk);
  EXPECT_EQ(FileCallsNow(), before);
}

// Opened exclusively, the steps on a leaf run on the pages kept: a change of the
// area's own moves the current record's key, and the walk goes on from its
// new place, on the same leaf or past the end.
TEST_P(ExclusiveReadsTest, AWalkGoesOnFromTheNewPlaceOfAChangedKey) {
  auto name = [&] {
    std::string text = Area().FieldGet("NAME").AsString();
    return text.substr(0, text.find(' '));
  };
  Area().GoTop();
  Area().Skip();
  ASSERT_EQ(name(), "R10");
  Area().FieldPut("NAME", "R1005");
  Area().Skip();
  EXPECT_EQ(name(), "R101");
  Area().Skip();
  EXPECT_EQ(name(), "R102");
  Area().FieldPut("NAME", "ZZZ");
  Area().Skip();
  EXPECT_TRUE(Area().Eof());
  Area().Skip(-1);
  EXPECT_EQ(name(), "ZZZ");
}

// Seeks and positionings by number: once the blocks they come back to were
// read often enough, no system call at all. A walk through the index reads
// the records of each leaf in one batch (one call for many records), and
// from memory where their blocks are held.
TEST_P(ExclusiveReadsTest, ReadsComeBackWithoutASystemCall) {
  const std::string seeks = Seeks();
  for (int i = 0; i < platform::os::internal::BlockCache::kReadsBeforeHeld; ++i) EXPECT_EQ(Seeks(), seeks);
  std::uint64_t before = FileCallsNow();
  EXPECT_EQ(Seeks(), seeks);
  EXPECT_EQ(FileCallsNow(), before);
  const std::string walk = Walk();
  before = FileCallsNow();
  EXPECT_EQ(Walk(), walk);
  // No call per record or per index page: a batch per leaf at most.
  EXPECT_LT(FileCallsNow() - before, kRecords / 10u);
}

TEST_P(ExclusiveReadsTest, WhatTheAreaWritesIsReadBackAsWritten) {
  SeeksAndWalk();
  // A changed key, a changed record, a new record and, after a commit, a
  // pack that cuts the file: each read back, through the index and in
  // record order, from what is held.
  ASSERT_TRUE(Area().Seek(rt::Value("R10"), false));
  Area().FieldPut("NAME", "ZEHN");
  Area().FieldPut("ID", 1010);
  ASSERT_TRUE(Area().Seek(rt::Value("R20"), false));
  Area().FieldPut("BETRAG", 99.25);
  ASSERT_TRUE(Area().Append());
  Area().FieldPut("ID", 7000);
  Area().FieldPut("NAME", "NEU");
  Area().Commit();
  ASSERT_TRUE(Area().Seek(rt::Value("ZEHN"), false));
  EXPECT_EQ(Area().FieldGet("ID").AsInteger(), 1010);
  ASSERT_TRUE(Area().Seek(rt::Value("R20"), false));
  EXPECT_DOUBLE_EQ(Area().FieldGet("BETRAG").AsNumber(), 99.25);
  ASSERT_TRUE(Area().Seek(rt::Value("NEU"), false));
  EXPECT_EQ(Area().RecNo(), kRecords + 1u);

  for (std::uint32_t recno = 1; recno <= kRecords; recno += 2) {
    Area().GoTo(recno);
    Area().Delete();
  }
  Area().Pack();
  EXPECT_EQ(Area().LastRec(), kRecords / 2 + 1u);
  std::vector<long> expected;
  for (long id = 2; id <= kRecords; id += 2) expected.push_back(id == 10 ? 1010 : id);
  expected.push_back(7000);
  std::vector<long> ids;
  Area().SetOrder(std::size_t{0});
  for (Area().GoTop(); !Area().Eof(); Area().Skip()) ids.push_back(static_cast<long>(Area().FieldGet("ID").AsInteger()));
  EXPECT_EQ(ids, expected);
  ASSERT_TRUE(Area().SetOrder(std::size_t{1}));
  ASSERT_TRUE(Area().Seek(rt::Value("R598"), false));
  EXPECT_EQ(Area().FieldGet("ID").AsInteger(), 598);
  EXPECT_FALSE(Area().Seek(rt::Value("R597"), false));

  // What the file holds is what the area read.
  areas.CloseAll();
  dbf::TableFile table = dbftest::OpenTable(path, dbftest::Exclusive());
  ASSERT_EQ(table.RecordCount(), kRecords / 2 + 1u);
  table.GoTo(5);
  EXPECT_EQ(table.GetField("ID").AsInteger(), 1010);
  table.GoTo(table.RecordCount());
  EXPECT_EQ(table.GetField("ID").AsInteger(), 7000);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExclusiveReadsTest, ::testing::Values("DBFNTX", "DBFCDX"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param) == "DBFCDX" ? std::string("Cdx") : std::string("Ntx");
                         });

}  // namespace
