// A shared area that holds the file lock writes as if it held the table
// alone: its appends and changes wait in memory and reach the table and its
// indexes at Commit, when the file lock goes and at Close. Another station
// sees the table as it was until then, and all of it afterwards, in record
// order and in every index. Runs with two NTX files and with a structural
// bag of two tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

class FileLockBatchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("KUNDEN.DBF");
    dbftest::MakeAreaTable(path, 3);
    // The indexes, built once while the table is held alone.
    dbf::WorkAreas builder;
    dbf::WorkArea& area = Open(builder, false);
    for (const char* key : {"ID", "NAME"}) {
      dbf::OrderCreation creation;
      if (Bag()) {
        creation.tag = key;
      } else {
        creation.bag = folder.win(std::string(key) + ".NTX");
      }
      creation.keyExpression = key;
      ASSERT_TRUE(area.OrderCreate(creation));
    }
    builder.CloseAll();
  }

  bool Bag() const { return GetParam(); }

  // Opens the table with both indexes; NAME controls.
  dbf::WorkArea& Open(dbf::WorkAreas& station, bool shared = true) {
    dbf::UseOptions options;
    options.shared = shared;
    options.driver = Bag() ? "DBFCDX" : "DBFNTX";
    EXPECT_TRUE(station.Use(path, options));
    dbf::WorkArea& area = station.CurrentArea();
    if (!Bag() && area.OrderCount() == 0 && fs::exists(folder.native("ID.NTX"))) {
      EXPECT_TRUE(area.OrderListAdd(folder.win("ID.NTX")));
      EXPECT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
    }
    area.SetOrder("NAME");
    return area;
  }

  static void Add(dbf::WorkArea& area, int id) {
    ASSERT_TRUE(area.Append(false));
    area.FieldPut("ID", id);
    area.FieldPut("NAME", "F" + std::to_string(id));
    area.FieldPut("NOTIZ", "Notiz F" + std::to_string(id));
  }

  // The IDs in an order (0: record order).
  static std::vector<std::int64_t> Ids(dbf::WorkArea& area, std::size_t order) {
    area.SetOrder(order);
    std::vector<std::int64_t> ids;
    for (area.GoTop(); !area.Eof(); area.Skip()) ids.push_back(area.FieldGet("ID").AsInteger());
    area.SetOrder("NAME");
    return ids;
  }

  // What another station finds: the count, the records in each order, and
  // a seek of every new name with its memo text.
  static void ExpectSeen(dbf::WorkArea& area, const std::vector<std::int64_t>& added) {
    std::vector<std::int64_t> ids = {1, 2, 3};
    ids.insert(ids.end(), added.begin(), added.end());
    EXPECT_EQ(area.LastRec(), ids.size());
    EXPECT_EQ(Ids(area, 0), ids);
    EXPECT_EQ(Ids(area, 1), ids);  // ascending IDs
    for (std::int64_t id : added) {
      const std::string name = "F" + std::to_string(id);
      EXPECT_TRUE(area.Seek(rt::Value(name))) << name;
      EXPECT_EQ(area.FieldGet("ID").AsInteger(), id);
      EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Notiz " + name);
    }
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
};

TEST_P(FileLockBatchTest, AppendsReachOtherStationsAtCommitAndUnlockAndCloseWhole) {
  dbf::WorkAreas writerStation;
  dbf::WorkAreas readerStation;
  dbf::WorkArea& writer = Open(writerStation);
  dbf::WorkArea& reader = Open(readerStation);

  ASSERT_TRUE(writer.FLock());
  Add(writer, 10);
  Add(writer, 11);
  // The writer sees its own records, in every order.
  EXPECT_EQ(writer.LastRec(), 5u);
  EXPECT_TRUE(writer.Seek(rt::Value(std::string("F10"))));
  EXPECT_EQ(writer.RecNo(), 4u);
  // An older record changed with them: written together with the new ones.
  writer.GoTo(2);
  writer.FieldPut("NAME", "A2");
  // Nothing reached the table yet; other stations still cannot append.
  EXPECT_EQ(reader.LastRec(), 3u);
  EXPECT_FALSE(reader.Append());
  EXPECT_TRUE(rt::NetErr());

  writer.Commit();
  EXPECT_TRUE(writer.FileLocked());
  EXPECT_FALSE(fs::exists(folder.native("KUNDEN.DBF.qvj")));
  ExpectSeen(reader, {10, 11});
  EXPECT_TRUE(reader.Seek(rt::Value(std::string("A2"))));
  EXPECT_EQ(reader.RecNo(), 2u);

  // More under the same lock, given up by Unlock.
  Add(writer, 12);
  EXPECT_EQ(reader.LastRec(), 5u);
  writer.Unlock();
  EXPECT_FALSE(writer.FileLocked());
  ExpectSeen(reader, {10, 11, 12});

  // And by Close.
  ASSERT_TRUE(writer.FLock());
  Add(writer, 13);
  writerStation.CloseAll();
  ExpectSeen(reader, {10, 11, 12, 13});
  // Appends of other stations go on behind them.
  ASSERT_TRUE(reader.Append());
  EXPECT_EQ(reader.RecNo(), 8u);
}

// An append that releases the locks writes what waited first and is then
// an append of shared use: the file lock is gone.
TEST_P(FileLockBatchTest, AnAppendThatReleasesTheLocksWritesWhatWaitedFirst) {
  dbf::WorkAreas writerStation;
  dbf::WorkAreas readerStation;
  dbf::WorkArea& writer = Open(writerStation);
  dbf::WorkArea& reader = Open(readerStation);
  ASSERT_TRUE(writer.FLock());
  Add(writer, 20);
  ASSERT_TRUE(writer.Append());
  EXPECT_FALSE(writer.FileLocked());
  EXPECT_EQ(writer.RecNo(), 5u);
  writer.FieldPut("ID", 21);
  writer.FieldPut("NAME", "F21");
  writer.FieldPut("NOTIZ", "Notiz F21");
  EXPECT_EQ(reader.LastRec(), 5u);
  EXPECT_TRUE(reader.RLock(4));
  EXPECT_FALSE(reader.RLock(5, true));
  writer.Unlock();
  ExpectSeen(reader, {20, 21});
}

std::string KindName(const ::testing::TestParamInfo<bool>& param) { return param.param ? "Bag" : "Ntx"; }

INSTANTIATE_TEST_SUITE_P(Indexes, FileLockBatchTest, ::testing::Bool(), KindName);

}  // namespace
