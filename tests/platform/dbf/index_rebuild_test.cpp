// An index that a writer left marked when it stopped inside a change, met
// by stations that have it open (T.DBF with two NTX files, B.DBF with its
// bag of two tags): two stations that meet the mark at once, and a station
// stopped at each write point of its rebuild.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/dbf_header.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/dbf/work_mark.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"
#include "tests/platform/dbf/told_waits.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using dbftest::ErrorOf;
using sweeptest::AgainstTable;
using sweeptest::ChangeMarked;
using sweeptest::IsBag;
using sweeptest::In;
using sweeptest::Kind;
using sweeptest::KindName;
using sweeptest::KindOf;
using sweeptest::MakeStart;
using sweeptest::UseWithIndexes;
using sweeptest::kBag;

// A writer appends record 7 (ID 90, NAME "NEU") and stops before its keys
// go in: every index of the kind carries the sync mark (set before the
// writer's first change) and the change mark.
void StopAWriterHalfWay(const std::string& folder, const Kind& kind) {
  const std::string table = In(folder, kind.table);
  dbf::TableFile t = dbftest::OpenTable(table);
  t.AppendBlank();
  t.PutField("ID", 90);
  t.PutField("NAME", "NEU");
  t.Close();
  for (const std::string& file : kind.indexFiles) {
    if (IsBag(file)) {
      dbf::TableFile structure = dbftest::OpenTable(table);
      dbf::CdxBag bag = dbf::CdxBag::Open(In(folder, file), structure.GetStructure());
      bag.SetSyncMark(true);
      bag.SetChangeMark(true);
    } else {
      dbf::NtxIndex index = dbf::NtxIndex::Open(In(folder, file));
      index.SetSyncMark(true);
      index.SetChangeMark(true);
    }
  }
}

// The seek a station makes: the record the indexes missed, by name.
bool SeeksTheNewRecord(dbf::WorkArea& area) {
  return area.SetOrder("NAME") && area.Seek(rt::Value(std::string("NEU"))) && area.RecNo() == 7;
}

// The sync mark of each index of the kind.
void ExpectSyncMarks(const std::string& folder, const Kind& kind, char expected) {
  for (const std::string& file : kind.indexFiles)
    EXPECT_EQ(dbftest::ReadNative(folder + "/" + file).at(1017), expected) << file;
}

// Every index without its mark and in step with the table.
void ExpectInStep(const std::string& folder, const Kind& kind) {
  const std::string table = In(folder, kind.table);
  for (const std::string& file : kind.indexFiles) {
    EXPECT_FALSE(ChangeMarked(In(folder, file), table)) << file;
    EXPECT_EQ(AgainstTable(table, In(folder, file)), "") << file;
  }
}

// One byte each way between this process and a forked station.
void Say(int fd, char what) { ASSERT_EQ(write(fd, &what, 1), 1); }
char Hear(int fd) {
  char what = 0;
  return read(fd, &what, 1) == 1 ? what : '\0';
}

class MarkMetTogetherTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    MakeStart(folder.native(""));
    // A station stuck waiting for the other would fail in seconds.
    dbf::SetLockWaitLimit(5000);
  }
  void TearDown() override {
    dbf::SetRebuildSeam({});
    dbf::SetLockWaitLimit(0);
  }

  const Kind& kind() const { return KindOf(GetParam()); }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
};

// The other station (a forked process) and this one have the table open
// when the writer stops; both meet the mark in their seeks, the other one
// first, which keeps its shared update lock until this one has met the mark
// under its own. Exactly one of them rebuilds the index; the other waits
// and goes on with the rebuilt one: both find the record the index missed.
// The sync mark stays until the last of them closes the index.
TEST_P(MarkMetTogetherTest, ExactlyOneRebuildsAndTheOtherGoesOnWithTheRebuiltIndex) {
  const std::string work = folder.native("");
  int toOther[2];
  int fromOther[2];
  ASSERT_EQ(pipe(toOther), 0);
  ASSERT_EQ(pipe(fromOther), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(toOther[1]);
    close(fromOther[0]);
    int code = 1;
    try {
      dbf::WorkAreas areas;
      if (!UseWithIndexes(areas, work, kind(), true)) _exit(4);
      bool seeking = false;
      int rebuilds = 0;
      dbf::SetRebuildSeam([&](dbf::RebuildStep step) {
        if (!seeking) return;
        if (step == dbf::RebuildStep::kRebuilding) {
          ++rebuilds;
          return;
        }
        // Met under the shared lock, which stays until this station hears
        // that the other one has met the mark too.
        const char met = 'm';
        if (write(fromOther[1], &met, 1) != 1 || Hear(toOther[0]) != 'o') _exit(5);
      });
      const char ready = 'r';
      if (write(fromOther[1], &ready, 1) != 1 || Hear(toOther[0]) != 'g') _exit(6);
      seeking = true;
      const bool found = SeeksTheNewRecord(areas.CurrentArea());
      seeking = false;
      areas.CloseAll();
      code = !found ? 2 : rebuilds == 1 ? 10 : rebuilds == 0 ? 0 : 3;
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  close(toOther[0]);
  close(fromOther[1]);
  struct Ends {
    int to;
    int from;
    pid_t pid;
    int code = -1;
    // Closing lets the other station end should this one stop early.
    int Finish() {
      if (to >= 0) close(to);
      if (from >= 0) close(from);
      to = from = -1;
      if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      pid = -1;
      return code;
    }
    ~Ends() { Finish(); }
  } ends{toOther[1], fromOther[0], other};

  ASSERT_EQ(Hear(ends.from), 'r');
  dbf::WorkAreas areas;
  ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
  StopAWriterHalfWay(work, kind());
  Say(ends.to, 'g');
  ASSERT_EQ(Hear(ends.from), 'm');

  int met = 0;
  int rebuilds = 0;
  dbf::SetRebuildSeam([&](dbf::RebuildStep step) {
    if (step == dbf::RebuildStep::kRebuilding) {
      ++rebuilds;
      return;
    }
    // Both hold the shared update lock now: the other may go on.
    if (++met == 1) Say(ends.to, 'o');
  });
  bool found = false;
  EXPECT_EQ(ErrorOf([&] { found = SeeksTheNewRecord(areas.CurrentArea()); }), "");
  dbf::SetRebuildSeam({});
  EXPECT_TRUE(found);
  EXPECT_EQ(met, 1);
  const int code = ends.Finish();
  ASSERT_TRUE(code == 0 || code == 10) << "the other station ended with " << code;
  EXPECT_EQ(rebuilds + (code == 10 ? 1 : 0), 1);
  ExpectSyncMarks(work, kind(), '\1');
  areas.CloseAll();
  ExpectInStep(work, kind());
  ExpectSyncMarks(work, kind(), '\0');
}

// A station meets a stopped writer's mark while a third station is inside
// a call that writes the table (its unfinished-call mark set, the append
// lock held while it stores its unit): the table cannot be read for the
// rebuild until that call ends. The station waits for it as for a lock,
// then rebuilds the index and finds the record the index missed; only a
// call that outlasts the lock wait limit has the index refused as out of
// step.
TEST_P(MarkMetTogetherTest, AStationWaitsForAnotherStationsCallToEndAndThenRebuilds) {
  const std::string work = folder.native("");
  dbf::WorkAreas areas;
  ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
  StopAWriterHalfWay(work, kind());
  auto writer = os::File::Open(In(work, kind().table), os::Access::kReadWrite);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->Lock(dbf::kAppendLock, 1, os::LockKind::kExclusive));
  ASSERT_TRUE(writer->WriteAt(dbf::kUnfinishedCallOffset, std::string(1, '\1')));
  dbf::SetLockWaitLimit(500);
  const std::string refused = ErrorOf([&] { SeeksTheNewRecord(areas.CurrentArea()); });
  EXPECT_NE(refused.find("Index passt nicht zur Tabelle"), std::string::npos) << refused;
  dbf::SetLockWaitLimit(5000);
  // The call ends after two seconds: past the station's own wait for the
  // append lock, well within the lock wait limit.
  std::thread callEnds([&] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(writer->WriteAt(dbf::kUnfinishedCallOffset, std::string(1, '\0')));
    EXPECT_TRUE(writer->Unlock(dbf::kAppendLock, 1));
  });
  bool found = false;
  EXPECT_EQ(ErrorOf([&] { found = SeeksTheNewRecord(areas.CurrentArea()); }), "");
  callEnds.join();
  EXPECT_TRUE(found);
  areas.CloseAll();
  ExpectInStep(work, kind());
}

INSTANTIATE_TEST_SUITE_P(Indexes, MarkMetTogetherTest, ::testing::Bool(), KindName);

// rebuild-stop <folder> <bag 0/1> <n>: a station that has the table open
// meets the mark a writer left when it stopped, and is stopped itself at
// the n-th write point from there on (its rebuild, its close). 0 when it
// completed and found the record the index missed.
int RebuildStopChild(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  const Kind& kind = KindOf(args[1] == "1");
  dbf::WorkAreas areas;
  if (!UseWithIndexes(areas, args[0], kind, true)) return 101;
  StopAWriterHalfWay(args[0], kind);
  os::KillAtFileStep(std::stoull(args[2]));
  const bool found = SeeksTheNewRecord(areas.CurrentArea());
  areas.CloseAll();
  os::KillAtFileStep(0);
  return found ? 0 : 2;
}

dbftest::ChildRoutine rebuildStopChild("rebuild-stop", RebuildStopChild);

class RebuildStopTest : public ::testing::TestWithParam<bool>,
                        protected sweeptest::SweepFolders {
 protected:
  const Kind& kind() const { return KindOf(GetParam()); }
};

// A station stopped at any write point of its rebuild leaves each index
// marked or rebuilt whole, never unmarked and out of step; the next station
// that meets a mark left so (here one that had the table open all along)
// rebuilds the index again and finds the record.
TEST_P(RebuildStopTest, AStopInsideTheRebuildLeavesTheMarkForTheNextStation) {
  const std::string table = In(work, kind().table);
  bool completed = false;
  int marked = 0;  // stops that left an index marked
  for (std::uint64_t n = 1; !completed && n < 200; ++n) {
    SCOPED_TRACE("stopped at write point " + std::to_string(n));
    Reset();
    dbf::WorkAreas holder;
    ASSERT_TRUE(UseWithIndexes(holder, work, kind(), true));
    const int code = dbftest::RunChildProcess("rebuild-stop", {work, GetParam() ? "1" : "0", std::to_string(n)});
    ASSERT_TRUE(code == 0 || code == -1) << "the station ended with " << code;
    completed = code == 0;
    for (const std::string& file : kind().indexFiles) {
      if (ChangeMarked(In(work, file), table)) {
        ++marked;
        continue;
      }
      EXPECT_EQ(AgainstTable(table, In(work, file)), "") << file;
    }
    bool found = false;
    EXPECT_EQ(ErrorOf([&] { found = SeeksTheNewRecord(holder.CurrentArea()); }), "");
    EXPECT_TRUE(found);
    holder.CloseAll();
    ExpectInStep(work, kind());
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(marked, 0);
}

INSTANTIATE_TEST_SUITE_P(Indexes, RebuildStopTest, ::testing::Bool(), KindName);

// frozen-rebuild <folder> <bag 0/1>: opens the table, meets the mark a
// stopped writer left and rebuilds the index in place (another station has
// the table open); tells the parent once it holds the rebuild lock, and
// waits there (to be frozen by the parent) until the gate opens.
int FrozenRebuildChild(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  const Kind& kind = KindOf(args[1] == "1");
  dbf::SetRebuildSeam([](dbf::RebuildStep step) {
    if (step != dbf::RebuildStep::kRebuilding) return;
    dbftest::ReportToParent();
    dbftest::WaitForGate();
  });
  dbf::WorkAreas areas;
  if (!UseWithIndexes(areas, args[0], kind, true)) return 101;
  const bool found = SeeksTheNewRecord(areas.CurrentArea());
  areas.CloseAll();
  return found ? 0 : 2;
}

dbftest::ChildRoutine frozenRebuildChild("frozen-rebuild", FrozenRebuildChild);

// The clock of a station that waits for a frozen one: should the wait go
// on past `killAfter` ms, the frozen station is ended, so that a wait
// without limit shows as a late success rather than a test that hangs.
class FrozenStationClock : public rt::ManualClock {
 public:
  FrozenStationClock() : rt::ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}) {}
  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    if (frozen != nullptr && TotalSlept() >= killAfter) {
      frozen->Kill();
      frozen = nullptr;
    }
  }

  dbftest::ChildProcess* frozen = nullptr;
  std::uint64_t killAfter = 0;
};

class FrozenRebuildTest : public ::testing::TestWithParam<bool>,
                          protected sweeptest::SweepFolders {
 protected:
  const Kind& kind() const { return KindOf(GetParam()); }
};

// A station that meets a stopped writer's mark rebuilds the index in place
// and is frozen there (a stopped process, its update and rebuild locks
// held, its build standing still). Another station's open, seek, write and
// close on that table each wait no longer than the lock-wait limit (the
// open, seek and write are refused then; the close ends all the same); the
// watcher is told of the wait within a second and asked at its limit.
TEST_P(FrozenRebuildTest, AFrozenRebuildKeepsOthersNoLongerThanTheLimit) {
  constexpr std::uint32_t kLimitMs = 1000;
  struct Call {
    const char* name;
    std::function<void(dbf::WorkAreas&)> run;
    bool refused;
  };
  const Kind& k = kind();
  const std::string folder = work;
  const Call calls[] = {
      {"open",
       [&](dbf::WorkAreas&) {
         dbf::WorkAreas fresh;
         if (!UseWithIndexes(fresh, folder, k, true)) throw rt::RuntimeError("open refused");
       },
       true},
      // Through the first index, which the frozen station rebuilds.
      {"seek",
       [](dbf::WorkAreas& areas) {
         dbf::WorkArea& area = areas.CurrentArea();
         if (area.SetOrder("ID")) area.Seek(rt::Value(90));
       },
       true},
      {"write",
       [](dbf::WorkAreas& areas) {
         dbf::WorkArea& area = areas.CurrentArea();
         area.GoTo(2);
         if (!area.RLock()) throw rt::RuntimeError("lock refused");
         // A key of the first index changes.
         area.FieldPut("ID", 22);
         area.Commit();
       },
       true},
      {"close", [](dbf::WorkAreas& areas) { areas.CloseAll(); }, false},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    Reset();
    dbf::WorkAreas areas;
    ASSERT_TRUE(UseWithIndexes(areas, work, k, true));
    StopAWriterHalfWay(work, k);
    dbftest::ChildProcess rebuilder("frozen-rebuild", {work, GetParam() ? "1" : "0"}, true, true);
    ASSERT_TRUE(rebuilder.WaitForReport());
    ASSERT_TRUE(rebuilder.Freeze());
    FrozenStationClock clock;
    clock.frozen = &rebuilder;
    clock.killAfter = 20 * kLimitMs;
    dbftest::ToldWaits waits(kLimitMs, [&clock] { return clock.TotalSlept(); });
    std::string error;
    {
      rt::ScopedClock useClock(clock);
      error = ErrorOf([&] { call.run(areas); });
    }
    if (call.refused) {
      EXPECT_EQ(error.rfind("Indexdatei bleibt gesperrt: ", 0), 0u) << error;
      EXPECT_NE(error.find(k.indexFiles.front()), std::string::npos) << error;
    }
    EXPECT_LE(clock.TotalSlept(), kLimitMs + 100);
    waits.ExpectToldWithinASecond();
    rebuilder.Kill();
    (void)ErrorOf([&] { areas.CloseAll(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, FrozenRebuildTest, ::testing::Bool(), KindName);

// The work of another station that a wait meets: a rebuild in place of a
// kind's indexes (a stopped writer's mark met at the open), or the build of
// T.DBF's new structural bag in shared use.
enum class Work { kNtxRebuild, kBagRebuild, kNewBag };

// gathering-station <folder> <work 0/1/2> <hold: ms, or "gate">: does the
// work, and holds it where the keys of its first index are gathered, before
// they are sorted: tells the parent, then goes on working for that many ms
// (moving the mark of its work on, as a long sort does), or stands inside
// one call until the gate opens (a file call on a share that stopped
// answering; or frozen meanwhile).
int GatheringStationChild(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  const Work work = static_cast<Work>(std::stoi(args[1]));
  const std::string hold = args[2];
  bool held = false;
  dbf::SetKeySortSeam([&] {
    if (held) return;
    held = true;
    dbftest::ReportToParent();
    if (hold == "gate") {
      dbftest::WaitForGate();
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(hold));
    while (std::chrono::steady_clock::now() < until) {
      dbf::MarkWorkMoved();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  dbf::WorkAreas areas;
  if (work == Work::kNewBag) {
    dbf::UseOptions options;
    options.shared = true;
    options.driver = "DBFCDX";
    if (!areas.Use(In(args[0], sweeptest::kNtx.table), options)) return 101;
    dbf::OrderCreation creation;
    creation.tag = "NAME";
    creation.keyExpression = "NAME";
    if (!areas.CurrentArea().OrderCreate(creation)) return 3;
  } else {
    if (!UseWithIndexes(areas, args[0], KindOf(work == Work::kBagRebuild), true)) return 101;
    if (!SeeksTheNewRecord(areas.CurrentArea())) return 2;
  }
  areas.CloseAll();
  return held ? 0 : 4;
}

dbftest::ChildRoutine gatheringStationChild("gathering-station", GatheringStationChild);

class StationAtWorkTest : public ::testing::Test, protected sweeptest::SweepFolders {};

// Ends a helper that still runs `ms` after this was made, unless this ends
// first.
class KillAfter {
 public:
  KillAfter(dbftest::ChildProcess& child, std::uint32_t ms)
      : guard_([this, &child, ms] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) child.Kill();
        }) {}
  ~KillAfter() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    guard_.join();
  }
  KillAfter(const KillAfter&) = delete;
  KillAfter& operator=(const KillAfter&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread guard_;
};

// What the station of StationAtWorkTest does while a call waits for it.
enum class Station {
  kAtWork,  // goes on working beyond the lock-wait limit
  kStands,  // stands inside one call, its process running
  kFrozen,  // stopped (a frozen machine)
};

// Another station at work (rebuilding an index in place, or building the
// table's new bag) is held where it gathers its keys, longer than the
// lock-wait limit: a call that waits for it meanwhile (an open, a seek or a
// write, as the work keeps them waiting) is never refused, and goes on
// once the work is done. The same station standing there inside one call
// without its work moving on (a share that stopped answering), or frozen
// there (a stopped process), keeps the call no longer than the limit: it is
// refused then. Either way the watcher is told of the wait, at about a
// second.
TEST_F(StationAtWorkTest, AWaitForAStationAtWorkIsNeverRefusedAndForOneThatStandsEndsAtTheLimit) {
  constexpr std::uint32_t kLimitMs = 1000;
  // Well beyond the notice and the limit, also where the call begins to
  // wait late on a busy machine.
  constexpr std::uint32_t kHeldMs = 3 * kLimitMs;
  struct Case {
    const char* name;
    Work work;
    std::function<void(dbf::WorkAreas&)> call;
    const char* refusal;  // what the refusal of a wait for a station that stands names
  };
  auto open = [](const Kind& kind, const std::string& folder) {
    return [&kind, folder](dbf::WorkAreas&) {
      dbf::WorkAreas fresh;
      if (!UseWithIndexes(fresh, folder, kind, true)) throw rt::RuntimeError("open refused");
      fresh.CloseAll();
    };
  };
  // Through the first index, which the station at work rebuilds first.
  auto seek = [](dbf::WorkAreas& areas) {
    dbf::WorkArea& area = areas.CurrentArea();
    if (!area.SetOrder("ID") || !area.Seek(rt::Value(90)) || area.RecNo() != 7)
      throw rt::RuntimeError("not found");
  };
  // A key of every index changes.
  auto write = [](dbf::WorkAreas& areas) {
    dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(2);
    if (!area.RLock()) throw rt::RuntimeError("lock refused");
    area.FieldPut("ID", 22);
    area.FieldPut("NAME", "GEWARTET");
    area.Commit();
    area.Unlock();
  };
  const std::string folder = work;
  const Case cases[] = {
      {"open beside an NTX rebuild", Work::kNtxRebuild, open(sweeptest::kNtx, folder), "Indexdatei bleibt gesperrt"},
      {"seek beside an NTX rebuild", Work::kNtxRebuild, seek, "Indexdatei bleibt gesperrt"},
      {"write beside an NTX rebuild", Work::kNtxRebuild, write, "Indexdatei bleibt gesperrt"},
      {"open beside a bag's rebuild", Work::kBagRebuild, open(kBag, folder), "Indexdatei bleibt gesperrt"},
      {"seek beside a bag's rebuild", Work::kBagRebuild, seek, "Indexdatei bleibt gesperrt"},
      {"write beside a bag's rebuild", Work::kBagRebuild, write, "Indexdatei bleibt gesperrt"},
      {"write beside a new bag's build", Work::kNewBag, write, "bekommt von einem anderen Benutzer eine Indexdatei"},
  };
  struct Mode {
    const char* name;
    Station station;
  };
  const Mode modes[] = {
      {", at work", Station::kAtWork}, {", standing in a call", Station::kStands}, {", frozen", Station::kFrozen}};
  using WallClock = std::chrono::steady_clock;
  for (const Case& c : cases) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(c.name) + mode.name);
      const bool atWork = mode.station == Station::kAtWork;
      Reset();
      dbf::WorkAreas areas;
      if (c.work == Work::kNewBag) {
        dbf::UseOptions options;
        options.shared = true;
        options.driver = "DBFCDX";
        ASSERT_TRUE(areas.Use(In(work, sweeptest::kNtx.table), options));
      } else {
        const Kind& kind = KindOf(c.work == Work::kBagRebuild);
        ASSERT_TRUE(UseWithIndexes(areas, work, kind, true));
        StopAWriterHalfWay(work, kind);
      }
      dbftest::ChildProcess station("gathering-station",
                                    {work, std::to_string(static_cast<int>(c.work)),
                                     atWork ? std::to_string(kHeldMs) : "gate"},
                                    !atWork, true);
      ASSERT_TRUE(station.WaitForReport());
      if (mode.station == Station::kFrozen) ASSERT_TRUE(station.Freeze());
      const WallClock::time_point start = WallClock::now();
      auto elapsedMs = [start] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::now() - start).count());
      };
      std::string error;
      std::uint64_t waited = 0;
      {
        // A wait without limit ends, late, once the station is gone.
        const KillAfter guard(station, kHeldMs + 8 * kLimitMs);
        dbftest::ToldWaits waits(kLimitMs, elapsedMs);
        error = ErrorOf([&] { c.call(areas); });
        waited = elapsedMs();
        // At the notice, or at the limit; late by what a busy machine
        // adds.
        waits.ExpectToldWithin(kHeldMs);
      }
      if (atWork) {
        EXPECT_EQ(error, "");
        EXPECT_GT(waited, kLimitMs);
        EXPECT_EQ(station.Wait(), 0);
      } else {
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        // The limit (by the engine's clock, whose steps are coarser than
        // the test's), and what the call did besides on a busy machine.
        EXPECT_GE(waited + 20, kLimitMs);
        EXPECT_LT(waited, kHeldMs);
        station.Kill();
      }
      (void)ErrorOf([&] { areas.CloseAll(); });
    }
  }
}

}  // namespace

namespace {

// An index whose pages a power cut took while it carried its sync mark (or
// a writer's change mark): the header names a root or a free page beyond
// the end of the file. The first station that holds the table exclusively
// rebuilds it as it rebuilds any marked index; an index without a mark
// that names such a page is still refused as damaged.
TEST(MarkedIndexWithLostPagesTest, IsRebuiltByTheFirstStationThatMeetsIt) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  rt::SetNetErr(false);
  dbftest::Folder folder;
  const std::string dir = folder.native("");
  // Where a header names a page: the NTX header's root (4) or free page
  // (8); a tag header's root (its first bytes) in the bag.
  auto pointPastTheEnd = [&](const std::string& file, std::uint64_t at, std::uint64_t step) {
    std::string bytes = dbftest::ReadNative(folder.native(file));
    const std::uint64_t past = (bytes.size() + step - 1) / step * step + step;
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((past >> (8 * i)) & 0xFF);
    dbftest::WriteNative(folder.native(file), bytes);
  };
  auto tagHeader = [&](const std::string& tagName) {
    dbf::TableFile t = dbftest::OpenTable(In(dir, kBag.table));
    dbf::CdxBag bag = dbf::CdxBag::Open(In(dir, "B.cdx"), t.GetStructure(), true);
    for (std::size_t i = 0; i < bag.tagCount(); ++i)
      if (bag.tag(i).name() == tagName) return static_cast<std::uint64_t>(bag.tag(i).headerOffset());
    throw std::runtime_error("no tag " + tagName);
  };
  struct Case {
    std::string name;
    bool bag;
    std::function<void()> leave;
    bool rebuilt;
  };
  const std::vector<Case> cases = {
      {"NTX root page lost under the sync mark", false,
       [&] {
         dbf::NtxIndex::Open(In(dir, "NAME.NTX")).SetSyncMark(true);
         pointPastTheEnd("NAME.NTX", 4, 1024);
       },
       true},
      {"NTX free page lost under the sync mark", false,
       [&] {
         dbf::NtxIndex::Open(In(dir, "ID.NTX")).SetSyncMark(true);
         pointPastTheEnd("ID.NTX", 8, 1024);
       },
       true},
      {"NTX root page lost under a writer's change mark", false,
       [&] {
         dbf::NtxIndex::Open(In(dir, "NAME.NTX")).SetChangeMark(true);
         pointPastTheEnd("NAME.NTX", 4, 1024);
       },
       true},
      {"tag root lost under the bag's sync mark", true,
       [&] {
         {
           dbf::TableFile t = dbftest::OpenTable(In(dir, kBag.table));
           dbf::CdxBag::Open(In(dir, "B.cdx"), t.GetStructure()).SetSyncMark(true);
         }
         pointPastTheEnd("B.cdx", tagHeader("NAME"), 512);
       },
       true},
      {"NTX root page beyond the end without a mark", false, [&] { pointPastTheEnd("NAME.NTX", 4, 1024); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    MakeStart(dir);
    c.leave();
    const Kind& kind = KindOf(c.bag);
    dbf::WorkAreas areas;
    bool opened = false;
    const std::string error = ErrorOf([&] { opened = UseWithIndexes(areas, dir, kind, true); });
    if (!c.rebuilt) {
      EXPECT_NE(error.find("Wurzelseite bei"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_TRUE(opened);
    areas.CloseAll();
    for (const std::string& file : kind.indexFiles) {
      EXPECT_FALSE(ChangeMarked(In(dir, file), In(dir, kind.table), true)) << file;
      EXPECT_EQ(AgainstTable(In(dir, kind.table), In(dir, file)), "") << file;
    }
  }
}

}  // namespace
