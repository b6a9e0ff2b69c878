// A shared area that holds the file lock writes as the table's sole
// writer: its appends and changes wait in memory and reach the table and its
// indexes at Commit, when the file lock goes and at Close. Another station
// sees the table as it was until then, and all of it afterwards, in record
// order and in every index. Runs with two NTX files and with a structural
// bag of two tags.
//
// While the batch waits, an index (NTX file or bag) keeps the batch's
// changed pages in memory without its update lock: another station's seeks
// and walks go on beside it (they see the index as before the batch), and
// when another station changed the index meanwhile the writer applies its
// keys again at Commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/sweep_util.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

// A station that changes the table under the file lock, a batch of `count`
// appends with memo texts and the names of records 1 to 3, reports to its
// parent and waits with the batch at the gate; then it commits.
// Arguments: the table, the driver, the count, the NTX files to add.
int BatchWriter(const std::vector<std::string>& args) {
  rt::ProcessSettings().ansi = false;
  dbf::WorkAreas station;
  dbf::UseOptions options;
  options.shared = true;
  options.driver = args.at(1);
  if (!station.Use(args.at(0), options)) return 2;
  dbf::WorkArea& area = station.CurrentArea();
  for (std::size_t i = 3; i < args.size(); ++i) {
    if (!area.OrderListAdd(args[i])) return 3;
  }
  if (!area.FLock()) return 4;
  const int count = std::stoi(args.at(2));
  for (int id = 1000; id < 1000 + count; ++id) {
    if (!area.Append(false)) return 5;
    area.FieldPut("ID", id);
    area.FieldPut("NAME", "F" + std::to_string(id));
    area.FieldPut("NOTIZ", "Notiz F" + std::to_string(id));
  }
  for (std::uint32_t recno = 1; recno <= 3; ++recno) {
    area.GoTo(recno);
    area.FieldPut("NAME", "G" + std::to_string(recno));
  }
  dbftest::ReportToParent();
  dbftest::WaitForGate();
  area.Commit();
  area.Unlock();
  station.CloseAll();
  return 0;
}

const dbftest::ChildRoutine kBatchWriter("batch-writer", BatchWriter);

class FileLockBatchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("KUNDEN.DBF");
    dbftest::MakeAreaTable(path, 3);
    // The indexes, built once while the table is held exclusively.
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

  // The index files.
  std::vector<std::string> Files() const {
    if (Bag()) return {folder.win("KUNDEN.cdx")};
    return {folder.win("ID.NTX"), folder.win("NAME.NTX")};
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

// The batch's index pages wait in memory without the update lock.
class BatchBesideReadersTest : public FileLockBatchTest {
 protected:
  void SetUp() override {
    FileLockBatchTest::SetUp();
    // A reader that waited for the batch would raise soon instead of
    // waiting half a minute.
    dbf::SetLockWaitLimit(2000);
  }
  void TearDown() override { dbf::SetLockWaitLimit(0); }

  // Names in NAME order.
  static std::vector<std::string> Names(dbf::WorkArea& area) {
    std::vector<std::string> names;
    for (area.GoTop(); !area.Eof(); area.Skip()) names.push_back(rt::AllTrim(area.FieldGet("NAME").AsString()));
    return names;
  }
};

// Another station's seeks and walks go on while the writer holds the file
// lock over a batch of 300 appends and 3 changed keys: they find the table
// and its orders as before the batch, and after the writer's Commit the
// whole batch.
TEST_P(BatchBesideReadersTest, AReaderGoesOnBesideAWaitingBatchAndThenSeesItWhole) {
  constexpr int kCount = 300;
  dbf::WorkAreas readerStation;
  dbf::WorkArea& reader = Open(readerStation);
  reader.GoTop();
  std::vector<std::string> args = {path, Bag() ? "DBFCDX" : "DBFNTX", std::to_string(kCount)};
  if (!Bag()) args.insert(args.end(), {folder.win("ID.NTX"), folder.win("NAME.NTX")});
  dbftest::ChildProcess writer("batch-writer", args, true, true);
  ASSERT_TRUE(writer.WaitForReport());

  ExpectSeen(reader, {});
  EXPECT_EQ(Names(reader), (std::vector<std::string>{"R1", "R2", "R3"}));
  for (std::uint32_t recno = 1; recno <= 3; ++recno) {
    EXPECT_TRUE(reader.Seek(rt::Value("R" + std::to_string(recno))));
    EXPECT_EQ(reader.RecNo(), recno);
  }
  EXPECT_FALSE(reader.Seek(rt::Value(std::string("G1"))));
  EXPECT_FALSE(reader.Seek(rt::Value(std::string("F1000"))));

  writer.OpenGate();
  ASSERT_EQ(writer.Wait(), 0);
  std::vector<std::int64_t> added;
  for (int id = 1000; id < 1000 + kCount; ++id) added.push_back(id);
  ExpectSeen(reader, added);
  for (std::uint32_t recno = 1; recno <= 3; ++recno) {
    EXPECT_TRUE(reader.Seek(rt::Value("G" + std::to_string(recno))));
    EXPECT_EQ(reader.RecNo(), recno);
  }
  EXPECT_FALSE(reader.Seek(rt::Value(std::string("R1"))));
  readerStation.CloseAll();
  for (const std::string& file : Files()) EXPECT_EQ(sweeptest::AgainstTable(path, file), "") << file;
}

// While the batch waits, another station changes the index so that its
// pages are laid out anew: it rebuilds the NAME index in place (a stopped
// writer's mark), or rebuilds the bag in place (a bag built beside from
// the table takes over the file, its change counter moved on). The writer, finding the file changed under its exclusive
// lock at Commit, applies the batch's keys again instead of writing its
// pages. Every order is in step with the table afterwards.
TEST_P(BatchBesideReadersTest, ABatchIsAppliedAgainToAnIndexAnotherStationChangedMeanwhile) {
  {
    // Appended one by one, the index's pages are split half-full; a
    // rebuild fills them.
    dbf::WorkAreas station;
    dbf::WorkArea& area = Open(station);
    for (int id = 100; id < 180; ++id) {
      Add(area, id);
      area.Unlock();
    }
    station.CloseAll();
  }
  dbf::WorkAreas writerStation;
  dbf::WorkArea& writer = Open(writerStation);
  dbf::WorkAreas readerStation;
  dbf::WorkArea& reader = Open(readerStation);
  ASSERT_TRUE(writer.FLock());
  for (int id = 1000; id < 1200; ++id) Add(writer, id);
  writer.GoTo(2);
  writer.FieldPut("NAME", "A2");
  // The writer's own reads see its waiting pages.
  EXPECT_TRUE(writer.Seek(rt::Value(std::string("F1100"))));
  EXPECT_EQ(writer.FieldGet("ID").AsInteger(), 1100);

  if (Bag()) {
    {
      dbf::TableFile table = dbftest::OpenTable(path);
      dbf::CdxBag built = dbf::CdxBag::Create(folder.win("BUILT.cdx"), table.GetStructure());
      // Built in the other order: each tag's nodes lie where the other's did.
      ASSERT_TRUE(built.AddTag({"NAME", "NAME", ""}, table));
      ASSERT_TRUE(built.AddTag({"ID", "ID", ""}, table));
    }
    auto bytes = os::ReadWholeFile(folder.win("BUILT.cdx"));
    ASSERT_TRUE(bytes);
    auto file = os::File::Open(folder.win("KUNDEN.cdx"), os::Access::kReadWrite);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Lock(dbf::kCdxUpdateLock, 1, os::LockKind::kExclusive));
    char counter[4] = {};
    ASSERT_TRUE(file->ReadAt(8, counter));
    counter[1] = static_cast<char>(counter[1] + 1);
    bytes->replace(8, 4, counter, 4);
    ASSERT_TRUE(file->WriteAt(0, *bytes));
    ASSERT_TRUE(file->Truncate(bytes->size()));
    ASSERT_TRUE(file->Unlock(dbf::kCdxUpdateLock, 1));
  } else {
    dbf::NtxIndex::Open(folder.win("NAME.NTX")).SetChangeMark(true);
  }
  EXPECT_TRUE(reader.Seek(rt::Value(std::string("F150"))));
  EXPECT_FALSE(sweeptest::ChangeMarked(Files().back(), path));
  EXPECT_FALSE(reader.Seek(rt::Value(std::string("F1100"))));

  // The writer reads on with its batch applied to the rebuilt file.
  EXPECT_TRUE(writer.Seek(rt::Value(std::string("F1150"))));
  EXPECT_EQ(writer.FieldGet("ID").AsInteger(), 1150);
  writer.Commit();
  writer.Unlock();
  std::vector<std::int64_t> added;
  for (int id = 100; id < 180; ++id) added.push_back(id);
  for (int id = 1000; id < 1200; ++id) added.push_back(id);
  ExpectSeen(reader, added);
  EXPECT_TRUE(reader.Seek(rt::Value(std::string("A2"))));
  EXPECT_EQ(reader.RecNo(), 2u);
  writerStation.CloseAll();
  readerStation.CloseAll();
  for (const std::string& file : Files()) EXPECT_EQ(sweeptest::AgainstTable(path, file), "") << file;
}

// A tag another station adds to the bag while the batch waits is built
// from the table without the batch: it cannot take the batch's keys, so
// the bag keeps its mark after the Commit, and the next station that meets
// the mark rebuilds it in place: never left out of step unsaid.
using BagBatchTest = BatchBesideReadersTest;

TEST_P(BagBatchTest, ATagAddedWhileTheBatchWaitsLeavesTheBagMarkedForARebuild) {
  dbf::WorkAreas writerStation;
  dbf::WorkArea& writer = Open(writerStation);
  dbf::WorkAreas readerStation;
  dbf::WorkArea& reader = Open(readerStation);
  ASSERT_TRUE(writer.FLock());
  for (int id = 1000; id < 1020; ++id) Add(writer, id);
  dbf::OrderCreation creation;
  creation.tag = "BETRAG";
  creation.keyExpression = "BETRAG";
  ASSERT_TRUE(reader.OrderCreate(creation));
  writer.Commit();
  writer.Unlock();
  EXPECT_TRUE(sweeptest::ChangeMarked(Files().front(), path));
  EXPECT_NO_THROW(reader.Seek(rt::Value(1.5)));
  writerStation.CloseAll();
  readerStation.CloseAll();
  EXPECT_FALSE(sweeptest::ChangeMarked(Files().front(), path));
  EXPECT_EQ(sweeptest::AgainstTable(path, Files().front()), "");
  dbf::WorkAreas station;
  dbf::WorkArea& area = Open(station);
  for (int id = 1000; id < 1020; ++id) {
    EXPECT_TRUE(area.Seek(rt::Value("F" + std::to_string(id))));
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), id);
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, FileLockBatchTest, ::testing::Bool(), sweeptest::KindName);
INSTANTIATE_TEST_SUITE_P(Indexes, BatchBesideReadersTest, ::testing::Bool(), sweeptest::KindName);
INSTANTIATE_TEST_SUITE_P(Indexes, BagBatchTest, ::testing::Values(true), sweeptest::KindName);

}  // namespace
