// Shared use between processes: appends of two programs at once, locks and
// opens that another program refuses, and a started program that must not
// keep a table open.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/process.h"
#include "platform/runtime/date.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// Exit codes of the helpers.
constexpr int kDone = 0;
// Exit codes 1, 2 and 4 tell apart a refusal that set the net error flag, one that did not, and an
// open that failed before any attempt; 100 means wrong arguments and 101 a bag that opened without
// its two tags.
constexpr int kRefusedWithNetErr = 1;
constexpr int kRefusedSilently = 2;
constexpr int kOpenRefused = 4;

// A granted attempt is kDone; a refused one is split by the net error flag, so the parent can tell
// a conflict the library reported from any other refusal.
int Outcome(bool granted) {
  if (granted) return kDone;
  return rt::NetErr() ? kRefusedWithNetErr : kRefusedSilently;
}

using dbftest::OpenShared;

// append <path> <first id> <count>: after the gate opens, appends records
// with the ids first .. first + count - 1 and a memo text each, trying again
// while another station holds the append lock.
int AppendRecords(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  const long first = std::atol(args[1].c_str());
  const long count = std::atol(args[2].c_str());
  // Both children start and then block here until the parent opens their gates, so their appends
  // run at the same time.
  dbftest::WaitForGate();
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0])) return kOpenRefused;
  dbf::WorkArea& area = areas.CurrentArea();
  for (long i = 0; i < count; ++i) {
    // Append is refused while another station holds the append lock; that refusal sets the net
    // error flag and is retried, while a refusal without the flag ends the child with
    // kRefusedSilently.
    while (!area.Append()) {
      if (!rt::NetErr()) return kRefusedSilently;
    }
    area.FieldPut("ID", first + i);
    // The memo text is derived from the id, so the parent can check each record kept its own memo:
    // id 100001 gets "Satz 100001".
    area.FieldPut("NOTIZ", "Satz " + std::to_string(first + i));
  }
  area.Close();
  return kDone;
}

// append-indexed <path> <index> <first id> <count>: as append, with the
// index of the table in the area's order list; each record gets a date of
// few distinct values, so that many records share a key.
int AppendIndexedRecords(const std::vector<std::string>& args) {
  if (args.size() != 4) return 100;
  const long first = std::atol(args[2].c_str());
  const long count = std::atol(args[3].c_str());
  dbftest::WaitForGate();
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0])) return kOpenRefused;
  dbf::WorkArea& area = areas.CurrentArea();
  if (!area.OrderListAdd(args[1])) return kOpenRefused;
  for (long i = 0; i < count; ++i) {
    while (!area.Append()) {
      if (!rt::NetErr()) return kRefusedSilently;
    }
    area.FieldPut("ID", first + i);
    // Dates are 2024-01-01 plus id mod 37 days, so only 37 keys occur and about 80 of the 3000
    // records share each key: id 1 gets 2024-01-02, id 100001 (mod 37 is 27) gets 2024-01-28.
    area.FieldPut("DATUM", rt::Date::FromYmd(2024, 1, 1) + static_cast<int>((first + i) % 37));
  }
  area.Close();
  return kDone;
}

// append-cdx <path> <first id> <count>: as append-indexed, with the table
// opened by the compound-index driver, so that its structural bag opens
// with it.
int AppendCdxRecords(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  const long first = std::atol(args[1].c_str());
  const long count = std::atol(args[2].c_str());
  dbftest::WaitForGate();
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = true;
  options.driver = "DBFCDX";
  if (!areas.Use(args[0], options)) return kOpenRefused;
  dbf::WorkArea& area = areas.CurrentArea();
  // The parent created the tags DATUM and ID in the structural bag; a count other than 2 means the
  // bag did not open with the table.
  if (area.OrderCount() != 2) return 101;
  for (long i = 0; i < count; ++i) {
    while (!area.Append()) {
      if (!rt::NetErr()) return kRefusedSilently;
    }
    area.FieldPut("ID", first + i);
    area.FieldPut("DATUM", rt::Date::FromYmd(2024, 1, 1) + static_cast<int>((first + i) % 37));
  }
  area.Close();
  return kDone;
}

// lock <path> <recno>: one attempt to lock the record.
int LockRecord(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0])) return kOpenRefused;
  // A single attempt with no retry, so the exit code shows whether the record was free at that
  // moment.
  return Outcome(areas.CurrentArea().RLock(static_cast<std::uint32_t>(std::atol(args[1].c_str()))));
}

// append1 <path>: one attempt to append a record.
int AppendOne(const std::vector<std::string>& args) {
  if (args.size() != 1) return 100;
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0])) return kOpenRefused;
  return Outcome(areas.CurrentArea().Append());
}

// exclusive <path>: one attempt to open the table exclusively.
int OpenExclusive(const std::vector<std::string>& args) {
  if (args.size() != 1) return 100;
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  return Outcome(areas.Use(args[0], options));
}

// Each routine is registered under the name that ChildProcess and RunChildProcess pass to start it
// in a new process.
const dbftest::ChildRoutine kAppend("append", AppendRecords);
const dbftest::ChildRoutine kAppendIndexed("append-indexed", AppendIndexedRecords);
const dbftest::ChildRoutine kAppendCdx("append-cdx", AppendCdxRecords);
const dbftest::ChildRoutine kLock("lock", LockRecord);
const dbftest::ChildRoutine kAppendOne("append1", AppendOne);
const dbftest::ChildRoutine kExclusive("exclusive", OpenExclusive);

class WorkAreaProcessTest : public ::testing::Test {
 protected:
  // The net error flag is cleared so that a flag set earlier does not decide Outcome in this test.
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("GETEILT.DBF");
  }
  // Closing every area releases the table's locks and opens before the folder goes away.
  void TearDown() override { areas.CloseAll(); }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
  dbf::WorkAreas areas;
};

}  // namespace

TEST_F(WorkAreaProcessTest, TwoProcessesAppendingAtOnceLoseNoRecord) {
  constexpr int kEach = 2000;
  dbftest::MakeAreaTable(path, 0);
  // The second child's ids start at 100001, so the ranges never overlap and id > 100000 marks
  // which child wrote a record.
  dbftest::ChildProcess one("append", {path, "1", std::to_string(kEach)}, true);
  dbftest::ChildProcess two("append", {path, "100001", std::to_string(kEach)}, true);
  ASSERT_TRUE(one.started());
  ASSERT_TRUE(two.started());
  one.OpenGate();
  two.OpenGate();
  EXPECT_EQ(one.Wait(), kDone);
  EXPECT_EQ(two.Wait(), kDone);

  ASSERT_TRUE(OpenShared(areas, path));
  dbf::WorkArea& area = areas.CurrentArea();
  // 2 × 2000 = 4000 records: an append lost to a race would show here or in the id count below.
  EXPECT_EQ(area.LastRec(), 2u * kEach);
  std::set<long> ids;
  std::size_t wrongMemos = 0;
  int turns = 0;
  long previous = 0;
  for (area.GoTop(); !area.Eof(); area.Skip()) {
    const long id = static_cast<long>(area.FieldGet("ID").AsInteger());
    // Counts the switches between the two id ranges in file order; it is only printed, because how
    // the appends interleave depends on scheduling.
    if (previous != 0 && (previous > 100000) != (id > 100000)) ++turns;
    previous = id;
    ids.insert(id);
    if (area.FieldGet("NOTIZ").AsString() != "Satz " + std::to_string(id)) ++wrongMemos;
  }
  EXPECT_EQ(ids.size(), 2u * kEach);
  EXPECT_EQ(wrongMemos, 0u);
  std::printf("appends of the two processes alternated %d times\n", turns);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 100000 + kEach);
  EXPECT_EQ(ids.count(kEach), 1u);
  // Both ranges' first and last ids are present; the size check below counts 32 header bytes, 6
  // field descriptors of 32, a terminator, 4000 records of 48 bytes and one end byte: 192226.
  EXPECT_EQ(ids.count(100001), 1u);
  // The file ends right after the last record.
  EXPECT_EQ(std::filesystem::file_size(folder.native("GETEILT.DBF")),
            32u + 6u * 32u + 1u + 2u * kEach * 48u + 1u);
}

TEST_F(WorkAreaProcessTest, TwoProcessesAppendingAtOnceLeaveTheIndexCompleteAndOrdered) {
  constexpr int kEach = 1500;
  dbftest::MakeAreaTable(path, 0);
  const std::string index = folder.win("DATUM.NTX");
  {
    ASSERT_TRUE(OpenShared(areas, path));
    dbf::OrderCreation creation;
    creation.bag = index;
    creation.keyExpression = "DATUM";
    ASSERT_TRUE(areas.CurrentArea().OrderCreate(creation));
    areas.Close();
  }
  dbftest::ChildProcess one("append-indexed", {path, index, "1", std::to_string(kEach)}, true);
  dbftest::ChildProcess two("append-indexed", {path, index, "100001", std::to_string(kEach)}, true);
  ASSERT_TRUE(one.started());
  ASSERT_TRUE(two.started());
  one.OpenGate();
  two.OpenGate();
  EXPECT_EQ(one.Wait(), kDone);
  EXPECT_EQ(two.Wait(), kDone);

  // Every record has its entry, in key order and equal keys by record number.
  ASSERT_TRUE(OpenShared(areas, path));
  dbf::WorkArea& area = areas.CurrentArea();
  ASSERT_EQ(area.LastRec(), 2u * kEach);
  std::vector<std::pair<std::string, std::uint32_t>> expected;
  // Pairs of (DToS key, record number) sorted by key, then by record number for equal keys: the
  // order the index must hold.
  for (area.GoTop(); !area.Eof(); area.Skip()) expected.emplace_back(rt::DToS(area.FieldGet("DATUM").AsDate()), area.RecNo());
  std::sort(expected.begin(), expected.end());
  auto file = dbf::NtxIndex::Open(index, true);
  const dbf::NtxCheck check = file.Check();
  EXPECT_TRUE(check.problems.empty()) << (check.problems.empty() ? "" : check.problems[0]);
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  // The index is walked directly, apart from the area, and must match the expected pairs exactly,
  // with nothing missing or doubled.
  for (bool on = file.First(); on; on = file.Next()) entries.emplace_back(file.currentKey(), file.currentRecno());
  EXPECT_EQ(entries, expected);
  // Movement and seeks through the area agree.
  ASSERT_TRUE(area.OrderListAdd(index));
  std::size_t walked = 0;
  // Skipping through the area in index order must visit the same record numbers in the same order.
  for (area.GoTop(); !area.Eof(); area.Skip()) ASSERT_EQ(area.RecNo(), expected[walked++].second);
  EXPECT_EQ(walked, expected.size());
  // 2024-01-05 exists as a key because ids with id mod 37 = 4, such as id 4, carry it.
  EXPECT_TRUE(area.Seek(rt::Value(rt::Date::FromYmd(2024, 1, 5))));
  EXPECT_EQ(rt::DToS(area.FieldGet("DATUM").AsDate()), "20240105");
}

TEST_F(WorkAreaProcessTest, TwoProcessesAppendingAtOnceLeaveEveryRecordOnceInEveryTagOfTheBag) {
  constexpr int kEach = 1500;
  const rt::Value rows = dbf::StructureToRows(dbftest::kAreaLayout);
  // The tags are created without a bag name, so they go into the structural bag GETEILT.cdx, which
  // the children's DBFCDX opens and the bag check below read.
  dbf::DbCreate(path, rows, "DBFCDX");
  {
    dbf::UseOptions options;
    options.driver = "DBFCDX";
    ASSERT_TRUE(areas.Use(path, options));
    for (const char* tag : {"DATUM", "ID"}) {
      dbf::OrderCreation creation;
      creation.tag = tag;
      creation.keyExpression = tag;
      ASSERT_TRUE(areas.CurrentArea().OrderCreate(creation));
    }
    areas.Close();
  }
  dbftest::ChildProcess one("append-cdx", {path, "1", std::to_string(kEach)}, true);
  dbftest::ChildProcess two("append-cdx", {path, "100001", std::to_string(kEach)}, true);
  ASSERT_TRUE(one.started());
  ASSERT_TRUE(two.started());
  one.OpenGate();
  two.OpenGate();
  EXPECT_EQ(one.Wait(), kDone);
  EXPECT_EQ(two.Wait(), kDone);

  // Each tag holds every record once, in key order, equal keys by record.
  dbf::UseOptions options;
  options.driver = "DBFCDX";
  ASSERT_TRUE(areas.Use(path, options));
  dbf::WorkArea& area = areas.CurrentArea();
  ASSERT_EQ(area.LastRec(), 2u * kEach);
  std::vector<std::pair<std::string, std::uint32_t>> byDate;
  std::vector<std::pair<std::string, std::uint32_t>> byId;
  for (area.GoTop(); !area.Eof(); area.Skip()) {
    // Keys are built with CdxNumberKey, from the day number and from the id, so the sorted pairs
    // compare directly with the tag's stored keys.
    byDate.emplace_back(dbf::CdxNumberKey(area.FieldGet("DATUM").AsDate().DayNumber()), area.RecNo());
    byId.emplace_back(dbf::CdxNumberKey(area.FieldGet("ID").AsNumber()), area.RecNo());
  }
  std::sort(byDate.begin(), byDate.end());
  std::sort(byId.begin(), byId.end());
  area.Close();
  auto bag = dbf::CdxBag::Open(folder.win("GETEILT.cdx"), dbftest::kAreaLayout, true);
  ASSERT_EQ(bag.tagCount(), 2u);
  for (std::size_t i = 0; i < bag.tagCount(); ++i) {
    dbf::CdxTag& tag = bag.tag(i);
    SCOPED_TRACE(tag.name());
    const dbf::CdxCheck check = tag.Check();
    EXPECT_TRUE(check.problems.empty()) << (check.problems.empty() ? "" : check.problems[0]);
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    for (bool on = tag.First(); on; on = tag.Next()) entries.emplace_back(tag.currentKey(), tag.currentRecno());
    EXPECT_EQ(entries, tag.name() == "DATUM" ? byDate : byId);
  }
  // Seeks through the area agree.
  ASSERT_TRUE(areas.Use(path, options));
  ASSERT_TRUE(areas.CurrentArea().SetOrder("ID"));
  // 100001 + 750 = 100751, an id written by the second child in the middle of its range.
  EXPECT_TRUE(areas.CurrentArea().Seek(rt::Value(100001 + kEach / 2)));
  EXPECT_EQ(areas.CurrentArea().FieldGet("ID").AsInteger(), 100001 + kEach / 2);
}

namespace {

// The parent takes something with hold, runs routine in a child with args after the path, expects
// exit code whileHeld, then releases and expects afterRelease.
struct HoldCase {
  const char* name;
  std::function<bool(dbf::WorkAreas&, const std::string&)> hold;  // true when held
  std::function<void(dbf::WorkAreas&)> release;
  std::string routine;
  std::vector<std::string> args;  // after the path
  int whileHeld;
  int afterRelease;
};

bool HoldOpen(dbf::WorkAreas& areas, const std::string& path, bool shared) {
  dbf::UseOptions options;
  options.shared = shared;
  return areas.Use(path, options);
}

const std::vector<HoldCase>& HoldCases() {
  // Opens the table shared and locks record 1; false when either step fails.
  auto lockRecord1 = [](dbf::WorkAreas& a, const std::string& p) { return OpenShared(a, p) && a.CurrentArea().RLock(1); };
  auto lockFile = [](dbf::WorkAreas& a, const std::string& p) { return OpenShared(a, p) && a.CurrentArea().FLock(); };
  auto unlock = [](dbf::WorkAreas& a) { a.CurrentArea().Unlock(); };
  auto close = [](dbf::WorkAreas& a) { a.Close(); };
  auto exclusive = [](dbf::WorkAreas& a, const std::string& p) { return HoldOpen(a, p, false); };
  auto shared = [](dbf::WorkAreas& a, const std::string& p) { return HoldOpen(a, p, true); };
  // In the case of an exclusive open against a shared open, the lock child cannot even open the
  // table, hence kOpenRefused rather than a refused lock.
  static const std::vector<HoldCase> cases = {
      {"record lock against the same record", lockRecord1, unlock, "lock", {"1"}, kRefusedWithNetErr, kDone},
      {"record lock against another record", lockRecord1, unlock, "lock", {"2"}, kDone, kDone},
      {"record lock against an exclusive open", lockRecord1, close, "exclusive", {}, kRefusedWithNetErr, kDone},
      {"file lock against a record lock", lockFile, unlock, "lock", {"2"}, kRefusedWithNetErr, kDone},
      {"file lock against an append", lockFile, unlock, "append1", {}, kRefusedWithNetErr, kDone},
      {"exclusive open against an exclusive open", exclusive, close, "exclusive", {}, kRefusedWithNetErr, kDone},
      {"exclusive open against a shared open", exclusive, close, "lock", {"1"}, kOpenRefused, kDone},
      {"shared open against an exclusive open", shared, close, "exclusive", {}, kRefusedWithNetErr, kDone},
  };
  return cases;
}

}  // namespace

TEST_F(WorkAreaProcessTest, WhatOneProcessHoldsAnotherIsRefusedUntilItIsReleased) {
  dbftest::MakeAreaTable(path, 3);
  // Each case ends with CloseAll, so the next case starts with nothing held by the parent.
  for (const HoldCase& c : HoldCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.hold(areas, path));
    std::vector<std::string> args = {path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(dbftest::RunChildProcess(c.routine, args), c.whileHeld);
    c.release(areas);
    EXPECT_EQ(dbftest::RunChildProcess(c.routine, args), c.afterRelease);
    areas.CloseAll();
  }
}

namespace {

// The processes this one started that run `program`.
std::vector<pid_t> ChildrenRunning(const std::string& program) {
  std::vector<pid_t> found;
  // Reads the child list of every thread under /proc/self/task and keeps the pids whose comm name
  // equals program; this only works on Linux.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    pid_t pid;
    while (children >> pid) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name == program) found.push_back(pid);
    }
  }
  return found;
}

// Ends the started programs with the test, whatever its outcome.
struct KillAtEnd {
  std::vector<pid_t> pids;
  // SIGKILL on destruction ends the started program even when an assertion leaves the test early.
  ~KillAtEnd() {
    for (pid_t pid : pids) kill(pid, SIGKILL);
  }
};

}  // namespace

TEST_F(WorkAreaProcessTest, AProgramStartedWhileATableIsOpenDoesNotKeepIt) {
  dbftest::MakeAreaTable(path, 2);
  ASSERT_TRUE(OpenShared(areas, path));
  // The shared open and record lock are what the started program could keep if it inherited them.
  ASSERT_TRUE(areas.CurrentArea().RLock(1));

  // Sleep processes that existed before are noted, so that only the one started here is counted.
  const std::vector<pid_t> before = ChildrenRunning("sleep");
  ASSERT_TRUE(os::StartProcess({"sleep", "30"}, os::Wait::kNo));
  KillAtEnd started;
  for (pid_t pid : ChildrenRunning("sleep"))
    if (std::find(before.begin(), before.end(), pid) == before.end()) started.pids.push_back(pid);
  ASSERT_EQ(started.pids.size(), 1u);

  // While the parent holds the table, the exclusive open is refused; after the parent closes it
  // the open succeeds although the started program still runs, so that program kept nothing.
  EXPECT_EQ(dbftest::RunChildProcess("exclusive", {path}), kRefusedWithNetErr);
  areas.Close();
  EXPECT_EQ(dbftest::RunChildProcess("exclusive", {path}), kDone);
  EXPECT_EQ(kill(started.pids[0], 0), 0);  // the program still runs
}
