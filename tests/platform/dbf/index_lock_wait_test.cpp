// Shared use: how long a call waits for an index file that another station
// keeps locked, and for the other locks a station holds for a moment (a
// table's append lock, a memo file's). The limit is counted by the clock (a
// test clock here, and a small limit through the seam), and one call
// raises after the limit in all, however many locks it waits for.
#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbt_memo.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/dbf/work_progress.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/told_waits.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr std::uint32_t kLimitMs = 50;

// A test clock that lets another station give up its lock once the waiting
// has lasted `releaseAfter` milliseconds, and moves the count of progress
// `works` on every `worksEvery` ms meanwhile, until `worksUntil`.
class UnlockingClock : public rt::ManualClock {
 public:
  UnlockingClock() : rt::ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}) {}
  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    if (works != nullptr && TotalSlept() % worksEvery == 0 && TotalSlept() < worksUntil) works->Advance();
    if (holder != nullptr && TotalSlept() >= releaseAfter) {
      ASSERT_TRUE(holder->Unlock(offset, 1));
      holder = nullptr;
      released = true;
    }
  }

  os::File* holder = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t releaseAfter = 0;
  bool released = false;
  dbf::WorkProgress* works = nullptr;
  std::uint64_t worksEvery = 100;
  std::uint64_t worksUntil = UINT64_MAX;
};

// Another station's handle of an index file, holding its update lock.
os::File HoldUpdateLock(const std::string& path, std::uint64_t offset) {
  auto file = os::File::Open(path, os::Access::kReadWrite);
  EXPECT_TRUE(file) << path;
  EXPECT_TRUE(file->Lock(offset, 1, os::LockKind::kExclusive));
  return std::move(*file);
}

using dbftest::ErrorOf;

class IndexLockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("WARTEN.DBF");
    dbftest::MakeAreaTable(path, 20);
    dbf::SetLockWaitLimit(kLimitMs);
  }

  void TearDown() override {
    dbf::SetLockWaitLimit(0);
    areas.CloseAll();
  }

  dbf::WorkArea& OpenWith(const char* driver) {
    dbf::UseOptions options;
    options.shared = true;
    options.driver = driver;
    EXPECT_TRUE(areas.Use(path, options));
    return areas.CurrentArea();
  }

  void AddOrder(dbf::WorkArea& area, const std::string& bag, const std::string& tag, const std::string& key) {
    dbf::OrderCreation creation;
    creation.bag = folder.win(bag);
    creation.tag = tag;
    creation.keyExpression = key;
    ASSERT_TRUE(area.OrderCreate(creation));
  }

  // Another station changes the key of record 3 in the bag to `newId`:
  // the pages this station keeps no longer stand, so its next seek needs
  // the lock.
  void ChangeKeyElsewhere(const char* driver, const std::string& bag, long newId) {
    dbf::WorkAreas other;
    dbf::UseOptions options;
    options.shared = true;
    options.driver = driver;
    ASSERT_TRUE(other.Use(path, options));
    dbf::WorkArea& station = other.CurrentArea();
    ASSERT_TRUE(station.OrderListAdd(folder.win(bag)));
    station.GoTo(3);
    ASSERT_TRUE(station.RLock());
    station.FieldPut("ID", newId);
    station.Unlock();
    other.CloseAll();
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
  UnlockingClock clock;
  dbf::WorkAreas areas;
};

// A seek and a walk's step, on an NTX file and on a CDX bag, give up after
// the limit by the clock with the error naming the file, and go on once the
// other station released its lock.
TEST_F(IndexLockWaitTest, ACallGivesUpAfterTheLimitByTheClock) {
  struct Case {
    const char* driver;
    const char* bag;
    const char* file;
    std::uint64_t lock;
    long newId;  // a key record 3 has not had before
  };
  const Case cases[] = {{"DBFNTX", "WARTEID", "WARTEID.ntx", dbf::kNtxUpdateLock, 1003},
                        {"DBFCDX", "WARTECX", "WARTECX.cdx", dbf::kCdxUpdateLock, 2003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    dbf::WorkArea& area = OpenWith(c.driver);
    AddOrder(area, c.bag, "ID", "ID");
    area.GoTop();
    ChangeKeyElsewhere(c.driver, c.bag, c.newId);
    rt::ScopedClock useClock(clock);
    const std::string index = folder.win(c.file);
    {
      os::File other = HoldUpdateLock(index, c.lock);
      for (auto call : {+[](dbf::WorkArea& a) { a.Seek(rt::Value(7)); }, +[](dbf::WorkArea& a) { a.GoBottom(); }}) {
        const std::uint64_t before = clock.TotalSlept();
        const std::string error = ErrorOf([&] { call(area); });
        EXPECT_EQ(error.rfind("Indexdatei bleibt gesperrt: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_EQ(clock.TotalSlept() - before, kLimitMs);
      }
    }
    EXPECT_TRUE(area.Seek(rt::Value(7)));
    EXPECT_EQ(area.RecNo(), 7u);
    areas.CloseAll();
  }
}

// A station that rebuilds an index in place holds its update lock as long
// as the build takes, and the rebuild lock beside it: a call that waits
// for it meanwhile, while its count of progress moves on, does not count
// that time toward the limit, and goes on once the rebuild is done.
TEST_F(IndexLockWaitTest, WaitingForARebuildDoesNotCountTowardTheLimit) {
  // Long enough for the count to be seen moving (it is looked at every
  // quarter of a second).
  constexpr std::uint32_t kRebuildLimitMs = 1000;
  dbf::SetLockWaitLimit(kRebuildLimitMs);
  dbf::WorkArea& area = OpenWith("DBFNTX");
  AddOrder(area, "WARTEID", "", "ID");
  area.GoTop();
  {
    // Another station changes a key: the next seek needs the lock.
    dbf::WorkAreas other;
    dbf::UseOptions options;
    options.shared = true;
    options.driver = "DBFNTX";
    ASSERT_TRUE(other.Use(path, options));
    dbf::WorkArea& station = other.CurrentArea();
    ASSERT_TRUE(station.OrderListAdd(folder.win("WARTEID")));
    station.GoTo(3);
    ASSERT_TRUE(station.RLock());
    station.FieldPut("ID", 1003);
    station.Unlock();
    other.CloseAll();
  }
  rt::ScopedClock useClock(clock);
  os::File rebuilder = HoldUpdateLock(folder.win("WARTEID.ntx"), dbf::kNtxUpdateLock);
  ASSERT_TRUE(rebuilder.Lock(dbf::kNtxRebuildLock, 1, os::LockKind::kExclusive));
  dbf::WorkProgress progress(rebuilder);
  clock.works = &progress;
  clock.holder = &rebuilder;
  clock.offset = dbf::kNtxUpdateLock;
  clock.releaseAfter = 3 * kRebuildLimitMs;
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(area.Seek(rt::Value(7))); }), "");
  EXPECT_TRUE(clock.released);
  EXPECT_EQ(area.RecNo(), 7u);
  EXPECT_GE(clock.TotalSlept(), 3 * kRebuildLimitMs);
}

// A rebuilding station's work that moves on only now and then (a slow
// drive hands each page over late) is waited for however long, so long as
// no step takes the limit: only its stand since it last moved on counts.
// Work that moves on and then stands in one step keeps the call no longer
// than the limit from its last move.
TEST_F(IndexLockWaitTest, OnlyAStepOfARebuildThatLastsTheLimitIsRefused) {
  constexpr std::uint32_t kStepLimitMs = 1000;
  dbf::SetLockWaitLimit(kStepLimitMs);
  struct Case {
    const char* name;
    std::uint64_t worksEvery;
    std::uint64_t worksUntil;
    bool served;
  };
  const Case cases[] = {
      {"steps of 700 ms each, longer than the limit in all", 700, UINT64_MAX, true},
      {"steps of 100 ms for a second, then one that stands", 100, kStepLimitMs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::WorkArea& area = OpenWith("DBFNTX");
    if (os::FileExists(folder.win("WARTEID.ntx"))) {
      ASSERT_TRUE(area.OrderListAdd(folder.win("WARTEID")));
    } else {
      AddOrder(area, "WARTEID", "", "ID");
    }
    area.GoTop();
    ChangeKeyElsewhere("DBFNTX", "WARTEID", c.served ? 1003 : 1004);
    os::File rebuilder = HoldUpdateLock(folder.win("WARTEID.ntx"), dbf::kNtxUpdateLock);
    ASSERT_TRUE(rebuilder.Lock(dbf::kNtxRebuildLock, 1, os::LockKind::kExclusive));
    dbf::WorkProgress progress(rebuilder);
    UnlockingClock stepping;
    stepping.works = &progress;
    stepping.worksEvery = c.worksEvery;
    stepping.worksUntil = c.worksUntil;
    stepping.holder = &rebuilder;
    stepping.offset = dbf::kNtxUpdateLock;
    stepping.releaseAfter = 4 * kStepLimitMs;
    std::string error;
    {
      rt::ScopedClock useClock(stepping);
      error = ErrorOf([&] { area.Seek(rt::Value(7)); });
    }
    if (c.served) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(stepping.released);
      EXPECT_EQ(area.RecNo(), 7u);
    } else {
      EXPECT_EQ(error.rfind("Indexdatei bleibt gesperrt: ", 0), 0u) << error;
      // The limit from the look that last saw the work move on, a quarter
      // of a second at most after its last move.
      EXPECT_GE(stepping.TotalSlept(), 2 * kStepLimitMs - 100);
      EXPECT_LE(stepping.TotalSlept(), 2 * kStepLimitMs + 250);
    }
    rebuilder.Close();
    areas.CloseAll();
  }
}

// A station that holds the update lock and the rebuild lock of an index
// but stands still (its count of progress not moving, while another
// index's rebuild in the folder moves its own on, or while a count moves
// on without the rebuild lock) is waited for as for any holder: the seek
// gives up after the limit, naming the file.
TEST_F(IndexLockWaitTest, ARebuildThatStandsStillCountsTowardTheLimit) {
  // Long enough for a moving count to be seen (it is looked at every
  // quarter of a second).
  constexpr std::uint32_t kStillLimitMs = 1000;
  dbf::SetLockWaitLimit(kStillLimitMs);
  enum class Moving { kNothing, kOtherIndex, kWithoutTheRebuildLock };
  struct Kind {
    const char* driver;
    const char* bag;
    const char* file;
    const char* otherFile;  // another index file of the folder
    std::uint64_t updateLock;
    std::uint64_t rebuildLock;
    long newId;  // the first of the keys record 3 has not had before
  };
  const Kind kinds[] = {
      {"DBFNTX", "WARTEID", "WARTEID.ntx", "ANDERES.ntx", dbf::kNtxUpdateLock, dbf::kNtxRebuildLock, 1003},
      {"DBFCDX", "WARTECX", "WARTECX.cdx", "ANDERES.cdx", dbf::kCdxUpdateLock, dbf::kCdxRebuildLock, 2003},
  };
  struct Case {
    const char* name;
    Moving moving;
  };
  const Case movings[] = {{"standing still", Moving::kNothing},
                          {"beside another index's rebuild", Moving::kOtherIndex},
                          {"with a count but no rebuild lock", Moving::kWithoutTheRebuildLock}};
  for (const Kind& k : kinds) {
    for (const Case& m : movings) {
      SCOPED_TRACE(std::string(k.driver) + ", " + m.name);
      dbf::WorkArea& area = OpenWith(k.driver);
      if (os::FileExists(folder.win(k.file))) {
        ASSERT_TRUE(area.OrderListAdd(folder.win(k.bag)));
      } else {
        AddOrder(area, k.bag, "ID", "ID");
      }
      area.GoTop();
      ChangeKeyElsewhere(k.driver, k.bag, k.newId + static_cast<long>(m.moving));
      os::File rebuilder = HoldUpdateLock(folder.win(k.file), k.updateLock);
      if (m.moving != Moving::kWithoutTheRebuildLock) {
        ASSERT_TRUE(rebuilder.Lock(k.rebuildLock, 1, os::LockKind::kExclusive));
      }
      // Another index file of the folder that another station rebuilds.
      const std::string otherIndex = folder.win(k.otherFile);
      ASSERT_TRUE(os::File::Create(otherIndex));
      auto other = os::File::Open(otherIndex, os::Access::kReadWrite);
      ASSERT_TRUE(other);
      ASSERT_TRUE(other->Lock(k.rebuildLock, 1, os::LockKind::kExclusive));
      dbf::WorkProgress otherProgress(*other);
      dbf::WorkProgress ownProgress(rebuilder);
      UnlockingClock frozen;
      if (m.moving == Moving::kOtherIndex) frozen.works = &otherProgress;
      if (m.moving == Moving::kWithoutTheRebuildLock) frozen.works = &ownProgress;
      // Let go at last, so that a wait without limit shows as a late success.
      frozen.holder = &rebuilder;
      frozen.offset = k.updateLock;
      frozen.releaseAfter = 20 * kStillLimitMs;
      std::string error;
      {
        rt::ScopedClock useClock(frozen);
        error = ErrorOf([&] { area.Seek(rt::Value(7)); });
      }
      EXPECT_EQ(error.rfind("Indexdatei bleibt gesperrt: ", 0), 0u) << error;
      EXPECT_NE(error.find(k.file), std::string::npos) << error;
      EXPECT_EQ(frozen.TotalSlept(), kStillLimitMs);
      rebuilder.Close();
      areas.CloseAll();
    }
  }
}

// An append waits for the update locks of both index files of its table:
// the first is released after 30 ms, the second stays held; the call raises
// once it waited the limit in all, not the limit for each lock.
TEST_F(IndexLockWaitTest, OneCallWaitsTheLimitInAllForSeveralLocks) {
  dbf::WorkArea& area = OpenWith("DBFNTX");
  AddOrder(area, "WARTEA", "", "ID");
  AddOrder(area, "WARTEB", "", "NAME");
  // A new index file closes the others: the first comes back into the list.
  ASSERT_TRUE(area.OrderListAdd(folder.win("WARTEA")));
  area.GoTop();
  rt::ScopedClock useClock(clock);
  os::File first = HoldUpdateLock(folder.win("WARTEA.ntx"), dbf::kNtxUpdateLock);
  os::File second = HoldUpdateLock(folder.win("WARTEB.ntx"), dbf::kNtxUpdateLock);
  clock.holder = &first;
  clock.offset = dbf::kNtxUpdateLock;
  clock.releaseAfter = 30;
  const std::string error = ErrorOf([&] { area.Append(); });
  EXPECT_TRUE(clock.released);
  EXPECT_EQ(error.rfind("Indexdatei bleibt gesperrt: ", 0), 0u) << error;
  EXPECT_NE(error.find("WARTEB.ntx"), std::string::npos) << error;
  EXPECT_EQ(clock.TotalSlept(), kLimitMs);
  // The next call has the limit anew.
  ASSERT_TRUE(second.Unlock(dbf::kNtxUpdateLock, 1));
  EXPECT_TRUE(area.Seek(rt::Value("R7")));
  EXPECT_EQ(clock.TotalSlept(), kLimitMs);
}


// The watcher of waits for another station: told of a wait once it lasted
// a second, then every tenth of a second, asked at the limit (waiting once
// more when it says so, for the whole limit, told every tenth of a second
// from its start), and told of the wait's end;
// a watcher that stops the wait ends it at once, refused. A wait under a
// second is nobody's business.
TEST_F(IndexLockWaitTest, TheWatcherIsToldOfAWaitThatLastsAndAskedAtItsLimit) {
  constexpr std::uint32_t kLimit = 3000;
  dbf::SetLockWaitLimit(kLimit);
  struct Told {
    dbf::StationWait::Stage stage;
    std::uint32_t waited;
  };
  std::vector<Told> told;
  bool goOn = true;
  bool again = true;
  dbf::SetStationWaitWatcher([&](const dbf::StationWait& wait) {
    EXPECT_NE(wait.subject.find("WARTEID.ntx"), std::string::npos) << wait.subject;
    told.push_back({wait.stage, wait.waitedMs});
    const bool waitOn = wait.stage == dbf::StationWait::Stage::kAtLimit ? again : goOn;
    return waitOn ? dbf::StationWaitAnswer::kWaitOn : dbf::StationWaitAnswer::kGiveUp;
  });
  struct Restore {
    ~Restore() { dbf::SetStationWaitWatcher(nullptr); }
  } restore;
  dbf::WorkArea& area = OpenWith("DBFNTX");
  AddOrder(area, "WARTEID", "", "ID");
  rt::ScopedClock useClock(clock);
  using Stage = dbf::StationWait::Stage;
  struct Case {
    const char* name;
    std::uint64_t releaseAfter;  // 0: never
    bool goOn;
    bool again;
    bool done;
    std::size_t lasting;  // times told that the wait goes on
    std::size_t atLimit;
  };
  const Case cases[] = {
      {"released within a second", 500, true, true, true, 0, 0},
      {"released while waiting once more", kLimit + 1500, true, true, true, 20 + 15, 1},
      {"not waited for once more", 0, true, false, false, 20, 1},
      {"stopped by the watcher", 0, false, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    goOn = c.goOn;
    again = c.again;
    os::File other = HoldUpdateLock(folder.win("WARTEID.ntx"), dbf::kNtxUpdateLock);
    clock.holder = c.releaseAfter != 0 ? &other : nullptr;
    clock.offset = dbf::kNtxUpdateLock;
    clock.releaseAfter = clock.TotalSlept() + c.releaseAfter;
    const std::string error = ErrorOf([&] { area.Append(); });
    EXPECT_EQ(error.empty(), c.done) << error;
    std::size_t lasting = 0;
    std::size_t atLimit = 0;
    for (const Told& t : told) {
      if (t.stage == Stage::kLasting) {
        ++lasting;
        EXPECT_TRUE(t.waited >= dbf::kStationWaitNoticeMs || atLimit > 0) << t.waited;
      }
      if (t.stage == Stage::kAtLimit) ++atLimit;
    }
    EXPECT_NEAR(static_cast<double>(lasting), static_cast<double>(c.lasting), 1.0);
    EXPECT_EQ(atLimit, c.atLimit);
    if (told.empty()) {
      EXPECT_EQ(c.lasting + c.atLimit, 0u);
    } else {
      EXPECT_EQ(told.front().stage, Stage::kLasting);
      EXPECT_LT(told.front().waited, dbf::kStationWaitNoticeMs + 100);
      EXPECT_EQ(told.back().stage, Stage::kEnded);
    }
    if (clock.holder != nullptr) ASSERT_TRUE(other.Unlock(dbf::kNtxUpdateLock, 1));
    clock.holder = nullptr;
  }
}

// A refusal says whether the watcher gave its wait up when asked at the
// limit (the clerk said there that the step is left out): so for an index
// lock and for a memo file's append lock, also after waiting once more;
// not when the limit came with nobody to ask (also right after a wait that
// was given up), nor when the watcher stopped the wait before its limit
// without a word; but so when it left the step out before its limit.
TEST_F(IndexLockWaitTest, ARefusalSaysWhetherTheWatcherGaveItsWaitUpAtTheLimit) {
  constexpr std::uint32_t kLimit = 3000;
  dbf::SetLockWaitLimit(kLimit);
  enum class Watch { kNobody, kGiveUpAtLimit, kOnceMoreThenGiveUp, kStopWhileLasting, kLeaveOutWhileLasting };
  Watch watch = Watch::kNobody;
  int asked = 0;
  struct Restore {
    ~Restore() { dbf::SetStationWaitWatcher(nullptr); }
  } restore;
  auto watcher = [&](const dbf::StationWait& wait) {
    if (wait.stage == dbf::StationWait::Stage::kLasting) {
      if (watch == Watch::kLeaveOutWhileLasting) return dbf::StationWaitAnswer::kLeaveStepOut;
      return watch == Watch::kStopWhileLasting ? dbf::StationWaitAnswer::kGiveUp : dbf::StationWaitAnswer::kWaitOn;
    }
    if (wait.stage != dbf::StationWait::Stage::kAtLimit) return dbf::StationWaitAnswer::kWaitOn;
    ++asked;
    return watch == Watch::kOnceMoreThenGiveUp && asked == 1 ? dbf::StationWaitAnswer::kWaitOn
                                                              : dbf::StationWaitAnswer::kGiveUp;
  };
  struct Case {
    const char* name;
    bool memo;
    Watch watch;
    bool answered;
  };
  const Case cases[] = {
      {"index, given up at the limit", false, Watch::kGiveUpAtLimit, true},
      {"index, nobody to ask", false, Watch::kNobody, false},
      {"index, once more, then given up", false, Watch::kOnceMoreThenGiveUp, true},
      {"index, stopped before the limit", false, Watch::kStopWhileLasting, false},
      {"index, left out before the limit", false, Watch::kLeaveOutWhileLasting, true},
      {"memo text, left out before the limit", true, Watch::kLeaveOutWhileLasting, true},
      {"memo text, given up at the limit", true, Watch::kGiveUpAtLimit, true},
      {"memo text, nobody to ask", true, Watch::kNobody, false},
  };
  dbf::WorkArea& area = OpenWith("DBFNTX");
  AddOrder(area, "WARTEID", "", "ID");
  const std::string memo = folder.win("WARTEN.DBT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch = c.watch;
    asked = 0;
    dbf::SetStationWaitWatcher(c.watch == Watch::kNobody ? dbf::StationWaitWatcher() : dbf::StationWaitWatcher(watcher));
    const std::uint64_t lock = c.memo ? dbf::kMemoAppendLockOffset : dbf::kNtxUpdateLock;
    os::File other = HoldUpdateLock(c.memo ? memo : folder.win("WARTEID.ntx"), lock);
    area.GoTo(2);
    ASSERT_TRUE(area.RLock());
    bool refused = false;
    bool answered = false;
    {
      rt::ScopedClock useClock(clock);
      try {
        if (c.memo) {
          area.FieldPut("NOTIZ", std::string("Neu: ") + c.name);
          area.Commit();
        } else {
          (void)area.Append();
        }
      } catch (const dbf::RefusedError& e) {
        refused = true;
        answered = e.answered();
      }
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(answered, c.answered);
    ASSERT_TRUE(other.Unlock(lock, 1));
    other.Close();
    // A refused text stays this area's change, stored once the lock is free.
    EXPECT_EQ(ErrorOf([&] { area.Commit(); }), "");
    area.Unlock();
  }
}

// A test clock beside stations at work: each holds its locks on a file of
// its own, moves its count of progress on every 100 ms waited, and lets
// everything go once the waiting has lasted its `releaseAfter` ms.
class WorkingStationsClock : public rt::ManualClock {
 public:
  WorkingStationsClock() : rt::ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}) {}

  // A station that holds `locks` of the file at `path` exclusively.
  void Add(const std::string& path, std::initializer_list<std::uint64_t> locks, std::uint64_t releaseAfter) {
    auto file = os::File::Open(path, os::Access::kReadWrite);
    ASSERT_TRUE(file) << path;
    for (std::uint64_t lock : locks) ASSERT_TRUE(file->Lock(lock, 1, os::LockKind::kExclusive)) << path;
    Station& station = stations_.emplace_back();
    station.file = std::move(file).value();
    station.progress.emplace(station.file);
    station.releaseAfter = releaseAfter;
  }

  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    for (Station& station : stations_) {
      if (!station.file.isOpen()) continue;
      if (TotalSlept() >= station.releaseAfter) {
        station.progress.reset();
        station.file.Close();
      } else if (TotalSlept() % 100 == 0) {
        station.progress->Advance();
      }
    }
  }

 private:
  struct Station {
    os::File file;
    std::optional<dbf::WorkProgress> progress;
    std::uint64_t releaseAfter = 0;
  };
  std::list<Station> stations_;
};

// One call that waits first for a station building the table's new bag and
// then for one rebuilding a bag of the table in place, both at work (their
// counts moving on), each longer than the limit: its waits do not add up
// toward the limit, and the write goes on once both are done.
TEST_F(IndexLockWaitTest, ACallWaitingForABuildAndThenARebuildAtWorkIsNotRefused) {
  constexpr std::uint32_t kWorkLimitMs = 1000;
  dbf::SetLockWaitLimit(kWorkLimitMs);
  dbf::WorkArea& area = OpenWith("DBFCDX");
  AddOrder(area, "WARTECX", "ID", "ID");
  area.GoTo(3);
  ASSERT_TRUE(area.RLock());
  WorkingStationsClock stations;
  stations.Add(path, {dbf::kNewBagLock, dbf::kNewBagBuildLock}, 3 * kWorkLimitMs / 2);
  stations.Add(folder.win("WARTECX.cdx"), {dbf::kCdxUpdateLock, dbf::kCdxRebuildLock}, 7 * kWorkLimitMs / 2);
  dbftest::ToldWaits waits(kWorkLimitMs, [&stations] { return stations.TotalSlept(); });
  std::string error;
  {
    rt::ScopedClock useClock(stations);
    error = ErrorOf([&] {
      area.FieldPut("ID", 1003);
      area.Commit();
    });
  }
  EXPECT_EQ(error, "");
  EXPECT_GE(stations.TotalSlept(), 7 * kWorkLimitMs / 2);
  waits.ExpectToldWithinASecond();
  area.Unlock();
  EXPECT_TRUE(area.Seek(rt::Value(1003)));
  EXPECT_EQ(area.RecNo(), 3u);
}

// Another station's moment under a table's append lock or a memo file's
// (it appends a record, stores its unit, adds a text) is waited for as
// every wait for another station: counted toward the limit, the watcher
// told of it within a second; a station that lets go within the limit is
// waited for, one that keeps it refuses the call at the limit: an append
// answers false (the network error flag set), a memo text's write raises
// the refusal naming the memo file, and nothing is written.
TEST_F(IndexLockWaitTest, AppendAndMemoLocksAreWaitedForAsEveryLock) {
  constexpr std::uint32_t kMomentLimitMs = 3000;
  const std::string memo = folder.win("WARTEN.DBT");
  struct Case {
    const char* name;
    bool memo;
    std::uint64_t releaseAfter;  // 0: never
  };
  const Case cases[] = {
      {"append, let go after two seconds", false, 2000},
      {"append, kept", false, 0},
      {"memo text, let go after two seconds", true, 2000},
      {"memo text, kept", true, 0},
  };
  dbf::WorkArea& area = OpenWith("DBFNTX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t count = area.LastRec();
    const std::string text = std::string("Neu: ") + c.name;
    area.GoTo(2);
    ASSERT_TRUE(area.RLock());
    auto other = os::File::Open(c.memo ? memo : path, os::Access::kReadWrite);
    ASSERT_TRUE(other);
    const std::uint64_t lock = c.memo ? dbf::kMemoAppendLockOffset : dbf::kAppendLock;
    ASSERT_TRUE(other->Lock(lock, 1, os::LockKind::kExclusive));
    UnlockingClock moment;
    moment.holder = c.releaseAfter != 0 ? &*other : nullptr;
    moment.offset = lock;
    moment.releaseAfter = c.releaseAfter;
    rt::SetNetErr(false);
    dbftest::ToldWaits waits(kMomentLimitMs, [&moment] { return moment.TotalSlept(); });
    std::string error;
    bool refused = false;
    bool appended = false;
    {
      rt::ScopedClock useClock(moment);
      try {
        if (c.memo) {
          area.FieldPut("NOTIZ", text);
          area.Commit();
        } else {
          appended = area.Append();
        }
      } catch (const dbf::RefusedError& e) {
        refused = true;
        error = e.what();
      } catch (const rt::RuntimeError& e) {
        error = e.what();
      }
    }
    waits.ExpectToldWithinASecond();
    if (c.releaseAfter != 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(moment.TotalSlept(), c.releaseAfter);
      if (!c.memo) EXPECT_TRUE(appended);
    } else {
      EXPECT_EQ(moment.TotalSlept(), kMomentLimitMs);
      if (c.memo) {
        EXPECT_TRUE(refused);
        EXPECT_EQ(error.rfind("Memodatei bleibt gesperrt: ", 0), 0u) << error;
        EXPECT_NE(rt::Upper(error).find("WARTEN.DBT"), std::string::npos) << error;
      } else {
        EXPECT_EQ(error, "");
        EXPECT_FALSE(appended);
        EXPECT_TRUE(rt::NetErr());
      }
    }
    other->Close();
    // What another station reads now: the text where it was written, the
    // record where it was appended, nothing where the call was refused.
    dbf::WorkAreas reader;
    ASSERT_TRUE(dbftest::OpenShared(reader, path));
    reader.CurrentArea().GoTo(2);
    const bool textStored = rt::AllTrim(reader.CurrentArea().FieldGet("NOTIZ").AsString()) == text;
    EXPECT_EQ(textStored, c.memo && c.releaseAfter != 0);
    EXPECT_EQ(reader.CurrentArea().LastRec(), count + (appended ? 1 : 0));
    reader.CloseAll();
    // A refused text stays this area's change, stored once the lock is free.
    if (refused) {
      EXPECT_EQ(ErrorOf([&] { area.Commit(); }), "");
    }
    area.Unlock();
  }
}

}  // namespace
