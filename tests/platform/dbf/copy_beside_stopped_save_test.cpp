// A table copied onto another name (CopyTableOnto) while another station
// stands still inside a save on it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::In;

// stopped-save <folder> <n>: another station saves a posting on T.DBF
// (with its NTX files): it appends the record, fills it and stores it, and
// changes another record in the same unit. At its n-th file step it tells
// its parent and stops itself there (SIGSTOP), as a machine frozen in the
// midst of the save; let go on, it ends the save: 0. A save with fewer
// steps ends without telling.
int StoppedSave(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  const std::uint64_t n = std::stoull(args[1]);
  dbf::WorkAreas areas;
  if (!sweeptest::UseWithIndexes(areas, args[0], sweeptest::kNtx, true)) return 2;
  dbf::WorkArea& area = areas.CurrentArea();
  std::uint64_t steps = 0;
  os::RecordFileSteps([&](const os::FileStep&) {
    if (++steps != n) return;
    dbftest::ReportToParent();
    raise(SIGSTOP);
  });
  if (!area.Append()) return 3;
  area.FieldPut("ID", 70);
  area.FieldPut("NAME", "N70");
  area.FieldPut("NOTIZ", "Buchung");
  area.GoTo(2);
  if (!area.RLock(2, true)) return 4;
  area.FieldPut("NAME", "N99");
  area.Commit();
  area.Unlock();
  os::RecordFileSteps({});
  areas.CloseAll();
  return 0;
}

const dbftest::ChildRoutine stoppedSave("stopped-save", StoppedSave);

// A test clock that lets the stopped station go on, and waits until it
// ended its save, once the waiting has lasted `goOnAfter` milliseconds.
class GoingOnClock : public rt::ManualClock {
 public:
  GoingOnClock() : rt::ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}) {}
  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    if (stopped != nullptr && TotalSlept() >= goOnAfter) {
      stopped->Continue();
      saved = stopped->Wait();
      stopped = nullptr;
    }
  }

  dbftest::ChildProcess* stopped = nullptr;
  std::uint64_t goOnAfter = 0;
  int saved = -1;  // the station's exit code once it went on
};

// Whether another station holds the append lock of the table at `path`,
// which it takes for an append and for the store of a unit of several
// records.
bool AppendLockHeldElsewhere(const std::string& path) {
  auto table = os::File::Open(path, os::Access::kRead);
  return table && !table->TestLock(dbf::kAppendLock, 1, os::LockKind::kShared);
}

// Another station stops at each step of a posting save on the source. Where
// it holds the table's append lock (its append, its unit's store), the
// copy's read waits for it as every wait for another station does: the
// watcher is told within a second and asked at the limit; given up there,
// the copy is refused naming the table, nothing
// written; waited for once more, the copy ends once the station went on,
// with its posting. Where it holds no such lock, the copy does not wait.
TEST(CopyBesideAStoppedSave, TheCopysWaitForAStoppedSaveIsToldAndEndsAtTheLimit) {
  constexpr std::uint32_t kLimitMs = 1000;
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  struct Case {
    const char* name;
    bool waitOnceMore;  // the watcher's answer at the limit
  };
  const Case cases[] = {{"given up at the limit", false}, {"waited for once more", true}};
  int waited = 0;
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("stopped at step " + std::to_string(n));
    ASSERT_LT(n, 200u);
    bool saveEnded = false;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string folder = root.native("f" + std::to_string(n) + (c.waitOnceMore ? "w" : "g"));
      fs::create_directories(folder);
      sweeptest::MakeStart(folder);
      const std::string source = In(folder, "T.DBF");
      const std::string target = In(folder, "Z.DBF");
      dbftest::ChildProcess station("stopped-save", {folder, std::to_string(n)}, false, true);
      if (!station.WaitForReport()) {
        EXPECT_EQ(station.Wait(), 0);
        saveEnded = true;
        break;
      }
      ASSERT_TRUE(station.WaitStopped());
      const bool held = AppendLockHeldElsewhere(source);
      GoingOnClock clock;
      clock.stopped = c.waitOnceMore ? &station : nullptr;
      clock.goOnAfter = kLimitMs + kLimitMs / 2;
      std::vector<std::uint64_t> told;  // when the watcher was told, by the clock
      bool ended = false;
      dbf::SetLockWaitLimit(kLimitMs);
      dbf::SetStationWaitWatcher([&](const dbf::StationWait& wait) {
        if (wait.stage == dbf::StationWait::Stage::kEnded) ended = true;
        else told.push_back(clock.TotalSlept());
        EXPECT_EQ(wait.subject, source);
        const bool waitOn = wait.stage != dbf::StationWait::Stage::kAtLimit || c.waitOnceMore;
        return waitOn ? dbf::StationWaitAnswer::kWaitOn : dbf::StationWaitAnswer::kGiveUp;
      });
      os::Status copied;
      {
        rt::ScopedClock useClock(clock);
        copied = dbf::CopyTableOnto(source, target);
      }
      dbf::SetStationWaitWatcher(nullptr);
      dbf::SetLockWaitLimit(0);
      if (!held) {
        EXPECT_TRUE(copied.ok()) << copied.message();
        EXPECT_TRUE(told.empty());
        station.Continue();
        EXPECT_EQ(station.Wait(), 0);
        continue;
      }
      ++waited;
      EXPECT_FALSE(told.empty());
      if (!told.empty()) EXPECT_LE(told.front(), dbf::kStationWaitNoticeMs + 100);
      EXPECT_TRUE(ended);
      if (c.waitOnceMore) {
        EXPECT_EQ(clock.saved, 0);
        ASSERT_TRUE(copied.ok()) << copied.message();
        EXPECT_EQ(sweeptest::Snapshot(target), sweeptest::Snapshot(source));
        EXPECT_NE(sweeptest::Snapshot(target).find("70|N70"), std::string::npos) << sweeptest::Snapshot(target);
        continue;
      }
      EXPECT_EQ(copied.code(), os::ErrorCode::kLockViolation);
      EXPECT_EQ(copied.message(), "Tabelle bleibt gesperrt: " + source);
      EXPECT_LE(clock.TotalSlept(), kLimitMs + 100);
      EXPECT_FALSE(fs::exists(folder + "/Z.DBF"));
      station.Continue();
      EXPECT_EQ(station.Wait(), 0);
    }
    if (saveEnded) break;
  }
  EXPECT_GT(waited, 0);
}

}  // namespace
