// A station that stands (a frozen machine) while it holds a table's append
// lock: the store of a unit under its journal and a read of every record (a
// copy) wait for it as every wait for another station does, and at the
// limit they are refused with the engine's refusal, never with the lock's
// error of the file system.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_header.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/told_waits.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

// stand-in-append-lock <table> <inUnit>: another station has the table
// open and takes its append lock, as for the store of a unit; with
// `inUnit` 1 it also marks the table's header as a writer inside its unit
// does. It tells its parent and stops itself there (SIGSTOP), a machine
// frozen with the lock held.
int StandInAppendLock(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  auto file = os::File::Open(args[0], os::Access::kReadWrite);
  if (!file) return 2;
  dbf::TableLocks locks(*file, true);
  if (!locks.LockOpenMode(false) || !locks.LockAppend()) return 3;
  if (args[1] == "1" && !file->WriteAt(dbf::kUnfinishedCallOffset, std::string(1, '\1'))) return 4;
  dbftest::ReportToParent();
  raise(SIGSTOP);
  return 0;
}

const dbftest::ChildRoutine standInAppendLock("stand-in-append-lock", StandInAppendLock);

class AppendLockRefusalTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kLimitMs = 1500;

  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    table = folder.win("STEHT.DBF");
    target = folder.win("KOPIE.DBF");
    dbftest::MakeAreaTable(table, 5);
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string table;
  std::string target;
};

// Each path beside a station frozen with the append lock, with and without
// a watcher that gives the wait up at its limit: told of within a second
// where watched, refused after the limit
// (once, also where the read looks for a stopped writer first), the refusal
// carrying whether the watcher gave the wait up; nothing written. Once the
// station is gone, the same call goes through.
TEST_F(AppendLockRefusalTest, AWaitForAFrozenHolderOfTheAppendLockEndsInTheRefusal) {
  struct Path {
    const char* name;
    bool unit;    // the call stores a unit (else it copies the table)
    bool inUnit;  // the frozen station marked the table as inside its unit
    // Runs the call that needs the append lock; `area` has the table open
    // shared, with records 2 and 3 locked (since before the station came).
    std::function<void(dbf::WorkArea& area)> call;
  };
  const auto copyFrom = [this](dbf::OpenMode mode) {
    return [this, mode](dbf::WorkArea&) {
      dbf::TableFile source = dbftest::OpenTable(table, mode);
      (void)dbf::CopyTable(source, target);
    };
  };
  const Path paths[] = {
      {"a unit of two records stored under its journal", true, false,
       [](dbf::WorkArea& area) {
         area.GoTo(2);
         area.FieldPut("NAME", "Neu 2");
         area.GoTo(3);
         area.FieldPut("NAME", "Neu 3");
         area.Commit();
       }},
      {"a copy read from a station that only reads", false, false, copyFrom({true, false})},
      {"a copy read from a station that writes, beside a writer inside its unit", false, true, copyFrom({false, false})},
  };
  for (const Path& path : paths) {
    for (const bool watched : {false, true}) {
      SCOPED_TRACE(std::string(path.name) + (watched ? ", given up by the watcher" : ", nobody watching"));
      const std::string before = dbftest::ReadNative(folder.native("STEHT.DBF"));
      dbf::WorkAreas areas;
      ASSERT_TRUE(dbftest::OpenShared(areas, table));
      dbf::WorkArea& area = areas.CurrentArea();
      ASSERT_TRUE(area.RLock(2, true));
      ASSERT_TRUE(area.RLock(3, true));
      dbftest::ChildProcess station("stand-in-append-lock", {table, path.inUnit ? "1" : "0"}, false, true);
      ASSERT_TRUE(station.WaitForReport());
      ASSERT_TRUE(station.WaitStopped());
      const std::string held = dbftest::ReadNative(folder.native("STEHT.DBF"));
      rt::ManualClock clock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0});
      std::optional<dbftest::ToldWaits> waits;
      if (watched) {
        waits.emplace(kLimitMs, [&clock] { return clock.TotalSlept(); });
      } else {
        dbf::SetLockWaitLimit(kLimitMs);
      }
      std::string error;
      bool refused = false;
      bool answered = false;
      {
        rt::ScopedClock useClock(clock);
        try {
          path.call(area);
        } catch (const dbf::RefusedError& e) {
          refused = true;
          answered = e.answered();
          error = e.what();
        } catch (const rt::RuntimeError& e) {
          error = e.what();
        }
      }
      if (waits) waits->ExpectToldWithinASecond();
      waits.reset();
      dbf::SetLockWaitLimit(0);
      EXPECT_TRUE(refused) << error;
      EXPECT_EQ(error, "Tabelle bleibt gesperrt: " + table);
      EXPECT_EQ(answered, watched);
      EXPECT_EQ(clock.TotalSlept(), kLimitMs);
      EXPECT_EQ(dbftest::ReadNative(folder.native("STEHT.DBF")), held);
      EXPECT_FALSE(fs::exists(folder.native("KOPIE.DBF")));
      // The station is gone: the call goes through.
      station.Kill();
      EXPECT_EQ(dbftest::ErrorOf([&] { path.call(area); }), "");
      area.Unlock();
      areas.CloseAll();
      const bool copies = !path.unit;
      const std::string done = copies ? target : table;
      dbf::WorkAreas reader;
      ASSERT_TRUE(dbftest::OpenShared(reader, done));
      EXPECT_EQ(reader.CurrentArea().LastRec(), 5u);
      reader.CurrentArea().GoTo(3);
      EXPECT_EQ(rt::AllTrim(reader.CurrentArea().FieldGet("NAME").AsString()), copies ? "R3" : "Neu 3");
      reader.CloseAll();
      fs::remove(folder.native("KOPIE.DBF"));
      fs::remove(folder.native("KOPIE.DBT"));
      dbftest::WriteNative(folder.native("STEHT.DBF"), before);
    }
  }
}

// A copy onto another name (CopyTableOnto, as a save under a new name
// makes it) answers the refusal with the code of a lock another station
// keeps, naming the table.
TEST_F(AppendLockRefusalTest, ACopyOntoAnotherNameAnswersTheRefusal) {
  dbftest::ChildProcess station("stand-in-append-lock", {table, "0"}, false, true);
  ASSERT_TRUE(station.WaitForReport());
  ASSERT_TRUE(station.WaitStopped());
  rt::ManualClock clock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0});
  dbf::SetLockWaitLimit(kLimitMs);
  os::Status copied;
  {
    rt::ScopedClock useClock(clock);
    copied = dbf::CopyTableOnto(table, target);
  }
  dbf::SetLockWaitLimit(0);
  EXPECT_EQ(copied.code(), os::ErrorCode::kLockViolation);
  EXPECT_EQ(copied.message(), "Tabelle bleibt gesperrt: " + table);
  EXPECT_FALSE(fs::exists(folder.native("KOPIE.DBF")));
  station.Kill();
}

}  // namespace
