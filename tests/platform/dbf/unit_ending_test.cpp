// How a unit of work ends when its caller gives it up (WorkArea::DropUnit),
// and how an area goes on after a unit was dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/cdx_order.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/ntx_order.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::AgainstTable;
using sweeptest::ChangeMarked;
using sweeptest::Disarm;
using sweeptest::Fill;
using sweeptest::In;
using sweeptest::Kind;
using sweeptest::KindName;
using sweeptest::KindOf;
using sweeptest::MakeStart;
using sweeptest::Require;
using sweeptest::Snapshot;
using sweeptest::UseWithIndexes;
using sweeptest::WithoutTrailingBlanks;
using sweeptest::kBag;
using dbftest::ErrorOf;

class DropUnitTest : public ::testing::TestWithParam<bool> {
 public:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    work = root.native("work");
    fs::create_directories(work);
    MakeStart(work);
  }
  const Kind& kind() const { return KindOf(GetParam()); }
  std::string Table() const { return In(work, kind().table); }
  dbf::WorkArea& Use(dbf::WorkAreas& areas, bool shared = true) {
    if (!UseWithIndexes(areas, work, kind(), shared)) throw std::runtime_error("refused");
    return areas.CurrentArea();
  }
  void ExpectIndexesInStep() {
    for (const std::string& file : kind().indexFiles) EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
  }

  rt::ScopedSettings settings;
  dbftest::Folder root;
  std::string work;
};

// A shared unit (record locks, and under the file lock) that its caller
// drops: nothing of it reaches the table, not at the drop and not at the
// Unlock, Commit or Close after it; the locks stay held until released;
// the area goes on and stores its next unit.
TEST_P(DropUnitTest, ADroppedUnitIsNeverStoredAndItsLocksStay) {
  const std::string before = Snapshot(Table());
  for (bool fileLock : {false, true}) {
    SCOPED_TRACE(fileLock ? "file lock" : "record locks");
    {
      dbf::WorkAreas areas;
      dbf::WorkAreas others;
      dbf::WorkArea& area = Use(areas);
      dbf::WorkArea& other = Use(others);
      if (fileLock) Require(area.FLock());
      area.GoTo(2);
      Require(area.RLock(0, true));
      area.FieldPut("NAME", "X2");
      area.FieldPut("NOTIZ", "Verworfen 2");
      area.GoTo(5);
      Require(area.RLock(0, true));
      area.FieldPut("NAME", "X5");
      Require(area.Append(false));
      Fill(300, "X300", "Verworfen 300", false)(area);
      area.GoTo(2);
      area.DropUnit();
      EXPECT_EQ(rt::AllTrim(area.FieldGet("NAME").AsString()), "N68");
      EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Notiz 2");
      EXPECT_EQ(area.FileLocked(), fileLock);
      // The locks are still the area's.
      other.GoTo(2);
      EXPECT_FALSE(other.RLock());
      other.GoTo(5);
      EXPECT_FALSE(other.RLock());
      area.Unlock();
      area.Commit();
      EXPECT_EQ(WithoutTrailingBlanks(Snapshot(Table())), before);
      // The area goes on: its next unit is stored.
      area.GoTo(3);
      Require(area.RLock());
      area.FieldPut("NAME", "Y3");
      area.Unlock();
      other.GoTo(3);
      EXPECT_EQ(rt::AllTrim(other.FieldGet("NAME").AsString()), "Y3");
      ASSERT_TRUE(other.SetOrder("NAME"));
      EXPECT_TRUE(other.Seek(rt::Value(std::string("Y3"))));
      areas.CloseAll();
      others.CloseAll();
    }
    ExpectIndexesInStep();
    std::string expected = before;
    expected.replace(expected.find("|N67"), 4, "|Y3 ");
    EXPECT_EQ(WithoutTrailingBlanks(Snapshot(Table())), expected);
    // Back to the start for the next round.
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
  }
}

// A unit spoiled by a failing write: the caller gives it up instead of
// storing it; the Unlock after it raises nothing and stores nothing.
TEST_P(DropUnitTest, DroppingASpoiledUnitForgetsItsError) {
  Disarm disarm;
  const std::string before = Snapshot(Table());
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas);
  area.GoTo(2);
  Require(area.RLock());
  area.FieldPut("NAME", "X2");
  area.FieldPut("NOTIZ", "Verworfen 2");
  // The memo text's write meets a full disk.
  os::FailAtFileStep(1);
  EXPECT_NE(ErrorOf([&] { area.GoTo(3); }), "");
  os::FailAtFileStep(0);
  area.DropUnit();
  EXPECT_EQ(ErrorOf([&] { area.Unlock(); }), "");
  EXPECT_EQ(ErrorOf([&] { areas.CloseAll(); }), "");
  EXPECT_EQ(WithoutTrailingBlanks(Snapshot(Table())), before);
  ExpectIndexesInStep();
}

// Where a unit ends otherwise than stored, case by case: the count a
// dropped unit goes back to (exclusive and private, opened exclusively, shared),
// a refusal that wrote nothing (a lock wait that ran out, a value too
// wide) leaving the unit as it was, and an area held exclusively using its
// indexes at once after a dropped unit.
TEST_P(DropUnitTest, AUnitEndsAsItsCallsSaid) {
  Disarm disarm;
  struct Case {
    std::string name;
    std::function<void(DropUnitTest&)> run;
  };
  auto appendFilled = [](dbf::WorkArea& area, int id) {
    Require(area.Append(false));
    Fill(id, "A" + std::to_string(id), "Angefügt "_a + std::to_string(id), false)(area);
  };
  // Three appends and a Commit; a fourth append whose memo text meets a
  // full disk; the Commit after it raises and stores nothing of it, and
  // the three committed records stay.
  auto committedAppendsStay = [appendFilled](DropUnitTest& t, bool isPrivate) {
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = t.Use(areas, false);
      if (isPrivate) area.SetPrivate(true);
      for (int id : {70, 80, 90}) appendFilled(area, id);
      area.Commit();
      appendFilled(area, 100);
      os::FailAtFileStep(1);
      EXPECT_NE(ErrorOf([&] { area.GoTo(1); }), "");
      os::FailAtFileStep(0);
      EXPECT_NE(ErrorOf([&] { area.Commit(); }).find("Nichts gespeichert"), std::string::npos);
      EXPECT_EQ(area.LastRec(), 9u);
      areas.CloseAll();
    }
    const std::string state = Snapshot(t.Table());
    for (int id : {70, 80, 90})
      EXPECT_NE(state.find("|A" + std::to_string(id) + " "), std::string::npos) << id << "\n" << state;
    EXPECT_EQ(state.find("A100"), std::string::npos) << state;
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 9) << state;
    t.ExpectIndexesInStep();
  };
  const std::vector<Case> cases = {
      {"exclusive and private: the committed appends stay",
       [&](DropUnitTest& t) { committedAppendsStay(t, true); }},
      {"exclusive: the committed appends stay", [&](DropUnitTest& t) { committedAppendsStay(t, false); }},
      {"shared: the appends of a dropped unit stay as deleted blank records",
       [&](DropUnitTest& t) {
         dbf::WorkAreas areas;
         dbf::WorkAreas others;
         dbf::WorkArea& area = t.Use(areas);
         dbf::WorkArea& other = t.Use(others);
         area.GoTo(2);
         Require(area.RLock());
         area.FieldPut("NAME", "X2");
         appendFilled(area, 70);
         appendFilled(area, 80);
         area.DropUnit();
         area.Unlock();
         for (std::uint32_t recno : {7u, 8u}) {
           other.GoTo(recno);
           EXPECT_TRUE(other.Deleted()) << recno;
           EXPECT_EQ(rt::AllTrim(other.FieldGet("NAME").AsString()), "") << recno;
         }
         areas.CloseAll();
         others.CloseAll();
         const std::string state = Snapshot(t.Table());
         EXPECT_NE(state.find("|N68 "), std::string::npos) << state;
         EXPECT_NE(state.find("*0|          |\n*0|          |\n"), std::string::npos) << state;
         t.ExpectIndexesInStep();
       }},
      {"a lock wait that ran out leaves the unit, its memo text stored at the Unlock",
       [&](DropUnitTest& t) {
         rt::ManualClock clock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0});
         rt::ScopedClock useClock(clock);
         dbf::SetLockWaitLimit(50);
         dbf::WorkAreas areas;
         dbf::WorkArea& area = t.Use(areas);
         area.GoTo(2);
         Require(area.RLock());
         area.FieldPut("NOTIZ", "Bleibt 2");
         Require(area.RLock(3, true));
         area.GoTo(3);
         area.FieldPut("NAME", "Z3");
         // Another station keeps the index of the names locked.
         const bool bag = t.kind().driver == kBag.driver;
         const std::string index = In(t.work, bag ? "B.cdx" : "NAME.NTX");
         auto holder = os::File::Open(index, os::Access::kReadWrite);
         ASSERT_TRUE(holder);
         const std::uint64_t lock = bag ? dbf::kCdxUpdateLock : dbf::kNtxUpdateLock;
         ASSERT_TRUE(holder->Lock(lock, 1, os::LockKind::kExclusive));
         const std::string refused = ErrorOf([&] { area.GoTo(1); });
         EXPECT_NE(refused.find("Indexdatei bleibt gesperrt"), std::string::npos) << refused;
         ASSERT_TRUE(holder->Unlock(lock, 1));
         dbf::SetLockWaitLimit(0);
         EXPECT_EQ(ErrorOf([&] { area.Unlock(); }), "");
         areas.CloseAll();
         const std::string state = Snapshot(t.Table());
         EXPECT_NE(state.find("|N68       |Bleibt 2\n"), std::string::npos) << state;
         EXPECT_NE(state.find("|Z3        |Notiz 3\n"), std::string::npos) << state;
         t.ExpectIndexesInStep();
       }},
      {"a value too wide leaves the unit",
       [&](DropUnitTest& t) {
         dbf::WorkAreas areas;
         dbf::WorkArea& area = t.Use(areas);
         area.GoTo(2);
         Require(area.RLock());
         area.FieldPut("NOTIZ", "Bleibt 2");
         EXPECT_NE(ErrorOf([&] { area.FieldPut("ID", 12345678); }), "");
         EXPECT_EQ(ErrorOf([&] { area.Unlock(); }), "");
         areas.CloseAll();
         EXPECT_NE(Snapshot(t.Table()).find("|N68       |Bleibt 2\n"), std::string::npos);
       }},
      {"exclusive, the indexes serve at once after a dropped unit",
       [&](DropUnitTest& t) {
         {
           dbf::WorkAreas areas;
           dbf::WorkArea& area = t.Use(areas, false);
           area.GoTo(2);
           area.FieldPut("NAME", "X2");
           area.GoTo(3);
           area.FieldPut("NAME", "X3");
           area.FieldPut("NOTIZ", "Verworfen 3");
           os::FailAtFileStep(1);
           EXPECT_NE(ErrorOf([&] { area.GoTo(4); }), "");
           os::FailAtFileStep(0);
           EXPECT_NE(ErrorOf([&] { area.Commit(); }).find("Nichts gespeichert"), std::string::npos);
           ASSERT_TRUE(area.SetOrder("NAME"));
           EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(area.Seek(rt::Value(std::string("N68")))); }), "");
           EXPECT_EQ(area.RecNo(), 2u);
           area.FieldPut("NAME", "Y2");
           area.Commit();
           EXPECT_TRUE(area.Seek(rt::Value(std::string("Y2"))));
           EXPECT_FALSE(area.Seek(rt::Value(std::string("X3"))));
           areas.CloseAll();
         }
         const std::string state = Snapshot(t.Table());
         EXPECT_NE(state.find("|Y2        |Notiz 2\n"), std::string::npos) << state;
         EXPECT_NE(state.find("|N67       |Notiz 3\n"), std::string::npos) << state;
         t.ExpectIndexesInStep();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
    c.run(*this);
  }
}

// A sync of the table that fails raises naming the table, and leaves the
// indexes' sync marks for the next open to rebuild them: after a failed
// sync what the disk holds is not known, though a later sync of the file
// succeeds.
TEST_P(DropUnitTest, AFailedSyncOfTheTableLeavesTheIndexesMarked) {
  Disarm disarm;
  int tableSyncs = 0;
  for (std::uint64_t n = 1; n < 20; ++n) {
    SCOPED_TRACE("sync " + std::to_string(n) + " fails");
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
    std::string error;
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Use(areas, false);
      area.GoTo(2);
      area.FieldPut("NAME", "X2");
      os::FailAtSync(n);
      error = ErrorOf([&] { area.Commit(); });
      os::FailAtSync(0);
      if (error.empty()) break;
      EXPECT_EQ(error.rfind("Ein an das System angeschlossenes Gerät funktioniert nicht: "_a, 0), 0u) << error;
      if (error.find(kind().table) == std::string::npos) continue;
      ++tableSyncs;
      EXPECT_EQ(ErrorOf([&] { area.Commit(); }), "");
      areas.CloseAll();
    }
    // The index of the names took the change, and its sync mark.
    EXPECT_TRUE(ChangeMarked(In(work, kind().indexFiles.back()), Table(), true));
    EXPECT_NE(Snapshot(Table()).find("|X2 "), std::string::npos);
    ExpectIndexesInStep();
  }
  EXPECT_GT(tableSyncs, 0);
}

// A shared unit whose key change waits in the index's memory, dropped
// while the disk refuses each step of the drop in turn (the change mark
// among them): no key of the dropped unit is ever written to the index,
// not at the drop, nor by the area's next unit, nor at its close; and
// after the next open every record has its one key.
TEST_P(DropUnitTest, ADroppedUnitsKeysNeverReachTheIndexFile) {
  Disarm disarm;
  const std::string index = rt::Upper(kind().indexFiles.back());
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("step " + std::to_string(n) + " of the drop fails");
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
    std::uint64_t taken = 0;
    int written = 0;
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Use(areas);
      area.GoTo(2);
      Require(area.RLock());
      area.FieldPut("NAME", "X2");
      area.GoTo(3);
      os::RecordFileSteps([&](const os::FileStep& step) {
        if (step.kind == os::FileStepKind::kWrite && rt::Upper(fs::path(step.path).filename().string()) == index &&
            step.bytes.find("X2") != std::string_view::npos) {
          ++written;
        }
      });
      os::FailAtFileStep(n);
      EXPECT_EQ(ErrorOf([&] { area.DropUnit(); }), "");
      taken = os::FileStepsTaken();
      os::FailAtFileStep(0);
      EXPECT_EQ(ErrorOf([&] { area.Unlock(); }), "");
      area.GoTo(5);
      Require(area.RLock());
      area.FieldPut("NAME", "Y5");
      EXPECT_EQ(ErrorOf([&] {
                  area.Commit();
                  area.Unlock();
                }),
                "");
      areas.CloseAll();
      os::RecordFileSteps({});
    }
    EXPECT_EQ(written, 0);
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Use(areas);
      ASSERT_TRUE(area.SetOrder("NAME"));
      EXPECT_TRUE(area.Seek(rt::Value(std::string("Y5"))));
      EXPECT_FALSE(area.Seek(rt::Value(std::string("X2"))));
      areas.CloseAll();
    }
    ExpectIndexesInStep();
    const std::string state = Snapshot(Table());
    EXPECT_NE(state.find("|N68       |Notiz 2\n"), std::string::npos) << state;
    EXPECT_NE(state.find("|Y5        |Notiz 5\n"), std::string::npos) << state;
    if (taken < n) break;
  }
}

// A shared append and the change of its record that meet a full disk at
// any step of their writes: where the unit is dropped, the record stays,
// deleted and blank (other stations may count it already), and has its keys
// in every index as any deleted record has (an index left marked is rebuilt
// by the next open). A walk with deleted records hidden passes it by, as it
// passes every deleted record.
TEST_P(DropUnitTest, ADroppedSharedAppendLeavesItsRecordInEveryIndex) {
  Disarm disarm;
  int dropped = 0;
  for (std::uint64_t n = 1; n < 200; ++n) {
    SCOPED_TRACE("disk full at file step " + std::to_string(n) + " of the append");
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
    bool raised = false;
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Use(areas);
      os::FailAtFileStep(n);
      raised = !ErrorOf([&] {
                  Require(area.Append(false));
                  Fill(70, "A70", "Angefügt"_a, false)(area);
                  area.Unlock();
                }).empty();
      os::FailAtFileStep(0);
      // The Unlock drops a unit a call spoiled.
      (void)ErrorOf([&] { area.Unlock(); });
      EXPECT_EQ(ErrorOf([&] { areas.CloseAll(); }), "");
    }
    {
      dbf::WorkAreas next;
      Use(next);
      next.CloseAll();
    }
    const std::string state = Snapshot(Table());
    if (state.find("*0|          |\n") != std::string::npos) ++dropped;
    ExpectIndexesInStep();
    if (!raised) break;
  }
  EXPECT_GT(dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(Indexes, DropUnitTest, ::testing::Bool(), KindName);

}  // namespace
