// A process killed at any write point of an operation: each operation runs
// in a helper process that is killed at its n-th change to a file (the
// kill point of platform/os/kill_point.h), for n = 1, 2, ... until it
// completes; after every kill this process looks at what was left.
//
// Every index then either agrees with its table or carries its change mark
// (it is known to be out of step), and the next open that holds the table
// alone (here: a shared open with nobody else) gives indexes that agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using dbftest::ErrorOf;

const dbf::Structure kLayout = {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};
// The table's indexes: file name and key.
const std::vector<std::pair<std::string, std::string>> kIndexes = {{"ID.NTX", "ID"}, {"NAME.NTX", "NAME"}};

std::string In(const std::string& folder, const std::string& name) { return dbftest::Win(folder + "/" + name); }

// The table the operations start from: records 1..6 with a memo each,
// record 4 deleted, both indexes, and an earlier sort target S.DBF.
void MakeStart(const std::string& folder) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbf::CreateTable(In(folder, "T.DBF"), kLayout);
  dbf::CreateTable(In(folder, "S.DBF"), kLayout);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(In(folder, "T.DBF"), options)) throw std::runtime_error("T.DBF");
  dbf::WorkArea& area = areas.CurrentArea();
  for (int i = 1; i <= 6; ++i) {
    area.Append();
    area.FieldPut("ID", i * 10);
    area.FieldPut("NAME", "N" + std::to_string(70 - i));
    area.FieldPut("NOTIZ", "Notiz " + std::to_string(i));
    if (i == 4) area.Delete();
  }
  for (const auto& [bag, key] : kIndexes) {
    dbf::OrderCreation creation;
    creation.bag = In(folder, bag);
    creation.keyExpression = key;
    area.OrderCreate(creation);
  }
  areas.CloseAll();
}

// The operations, as the helper runs them on a table it opened with both
// indexes. Each ends with the area's close.
void RunOperation(const std::string& op, const std::string& folder, dbf::WorkArea& area) {
  if (op == "append") {
    for (int id : {70, 80}) {
      if (!area.Append()) throw std::runtime_error("append refused");
      area.FieldPut("ID", id);
      area.FieldPut("NAME", "A" + std::to_string(id));
      area.FieldPut("NOTIZ", "Neu " + std::to_string(id));
      area.Unlock();
    }
  } else if (op == "update") {
    area.GoTo(2);
    if (!area.RLock()) throw std::runtime_error("lock refused");
    area.FieldPut("NAME", "B2");
    area.FieldPut("ID", 5);
    area.FieldPut("NOTIZ", "Anders");
    area.Unlock();
  } else if (op == "memo") {
    area.GoTo(3);
    if (!area.RLock()) throw std::runtime_error("lock refused");
    area.FieldPut("NOTIZ", "Kurz");
    area.Unlock();
  } else if (op == "delete") {
    area.GoTo(3);
    if (!area.RLock()) throw std::runtime_error("lock refused");
    area.Delete();
    area.GoTo(4);
    if (!area.RLock()) throw std::runtime_error("lock refused");
    area.Recall();
    area.Unlock();
  } else if (op == "commit") {
    if (!area.FLock()) throw std::runtime_error("lock refused");
    for (int id : {90, 100, 110}) {
      area.Append(false);
      area.FieldPut("ID", id);
      area.FieldPut("NAME", "C" + std::to_string(id));
      area.FieldPut("NOTIZ", "Stapel " + std::to_string(id));
    }
    area.GoTo(1);
    area.FieldPut("NAME", "C1");
    area.Commit();
  } else if (op == "pack") {
    area.Pack();
  } else if (op == "zap") {
    area.Zap();
  } else if (op == "sort") {
    area.Sort(In(folder, "S.DBF"), {"NAME/D"});
  } else if (op == "index") {
    dbf::OrderCreation creation;
    creation.bag = In(folder, "NAME.NTX");
    creation.keyExpression = "NAME";
    if (!area.OrderCreate(creation)) throw std::runtime_error("index refused");
  } else {
    throw std::runtime_error("unknown operation " + op);
  }
}

bool NeedsExclusive(const std::string& op) { return op == "pack" || op == "zap"; }

// kill-sweep <operation> <folder> <n> <shared 0/1>: opens the table with
// both indexes, arms the kill point at the n-th step and runs the operation.
// 0 when it completed.
int SweepChild(const std::vector<std::string>& args) {
  if (args.size() != 4) return 100;
  const std::string& op = args[0];
  const std::string& folder = args[1];
  rt::ProcessSettings().ansi = false;
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = args[3] == "1";
  if (!areas.Use(In(folder, "T.DBF"), options)) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  for (const auto& [bag, key] : kIndexes)
    if (!area.OrderListAdd(In(folder, bag))) return 102;
  os::KillAtFileStep(std::stoull(args[2]));
  RunOperation(op, folder, area);
  areas.CloseAll();
  os::KillAtFileStep(0);
  return 0;
}

dbftest::ChildRoutine sweepChild("kill-sweep", SweepChild);

// What an index holds against what its table says it should hold: empty
// when they agree, else a description.
std::string IndexAgainstTable(const std::string& table, const std::string& bag) {
  dbf::TableFile t = dbftest::OpenTable(table);
  dbf::NtxIndex index = dbf::NtxIndex::Open(bag, true);
  const dbf::Expression key = dbf::Expression::Compile(index.keyExpression(), t.GetStructure());
  const dbf::KeyShape shape{key.Shape().type, index.keyLength(), index.keyDecimals()};
  std::vector<std::pair<std::string, std::uint32_t>> wanted;
  for (std::uint32_t recno = 1; recno <= t.RecordCount(); ++recno) {
    t.GoTo(recno);
    wanted.emplace_back(dbf::KeyBytes(key.Evaluate(dbf::TableRecord(t)), shape), recno);
  }
  std::sort(wanted.begin(), wanted.end());
  std::vector<std::pair<std::string, std::uint32_t>> held;
  for (bool on = index.First(); on; on = index.Next()) held.emplace_back(index.currentKey(), index.currentRecno());
  const dbf::NtxCheck check = index.Check();
  if (!check.problems.empty()) return check.problems.front();
  if (held == wanted) return {};
  return std::to_string(held.size()) + " Schlüssel für "_a + std::to_string(wanted.size()) + " Datensätze"_a;
}

bool ChangeMarked(const std::string& bag) { return dbf::NtxIndex::Open(bag, true).changeMarked(); }

class KillSweep : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    start = root.native("start");
    work = root.native("work");
    fs::create_directories(start);
    MakeStart(start);
  }

  // The work folder as the operation starts from it.
  void Reset() {
    fs::remove_all(work);
    fs::copy(start, work);
  }

  // Runs the operation killed at n = 1, 2, ... until it completes, calling
  // `afterKill` after each kill; the number of write points it has.
  int Sweep(const std::string& op, bool shared, const std::function<void(int)>& afterKill) {
    for (int n = 1; n <= 2000; ++n) {
      Reset();
      dbftest::ChildProcess child("kill-sweep", {op, work, std::to_string(n), shared ? "1" : "0"});
      const int code = child.Wait();
      if (code == 0) return n - 1;
      if (code != -1) {
        ADD_FAILURE() << op << ": the helper ended with " << code << " at write point " << n;
        return n;
      }
      afterKill(n);
      if (HasFatalFailure()) return n;
    }
    ADD_FAILURE() << op << " never completed";
    return 0;
  }

  // After a kill: each index agrees with the table or is marked; an open
  // that holds the table alone then leaves every index in step.
  void CheckInStepOrMarked(int n) {
    SCOPED_TRACE("killed at write point " + std::to_string(n));
    const std::string table = In(work, "T.DBF");
    for (const auto& [bag, key] : kIndexes) {
      if (!fs::exists(work + "/" + bag)) {
        ADD_FAILURE() << bag << " is gone";
        continue;
      }
      if (ChangeMarked(In(work, bag))) continue;
      EXPECT_EQ(IndexAgainstTable(table, In(work, bag)), "") << bag;
    }
    {
      dbf::WorkAreas areas;
      dbf::UseOptions options;
      options.shared = true;
      ASSERT_TRUE(areas.Use(table, options));
      for (const auto& [bag, key] : kIndexes) ASSERT_TRUE(areas.CurrentArea().OrderListAdd(In(work, bag))) << bag;
      areas.CloseAll();
    }
    for (const auto& [bag, key] : kIndexes) {
      EXPECT_FALSE(ChangeMarked(In(work, bag))) << bag;
      EXPECT_EQ(IndexAgainstTable(table, In(work, bag)), "") << bag;
    }
  }

  rt::ScopedSettings settings;
  dbftest::Folder root;
  std::string start;
  std::string work;
};

TEST_P(KillSweep, EveryIndexAgreesWithItsTableOrIsKnownOutOfStep) {
  const auto& [op, shared] = GetParam();
  const int points = Sweep(op, shared, [this](int n) { CheckInStepOrMarked(n); });
  EXPECT_GT(points, 0);
  std::printf("%s (%s): %d write points\n", op.c_str(), shared ? "shared" : "exclusive", points);
}

std::string SweepName(const ::testing::TestParamInfo<KillSweep::ParamType>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "Shared" : "Exclusive");
}

INSTANTIATE_TEST_SUITE_P(Operations, KillSweep,
                         ::testing::Combine(::testing::Values("append", "update", "memo", "delete", "commit",
                                                              "sort", "index"),
                                            ::testing::Bool()),
                         SweepName);
INSTANTIATE_TEST_SUITE_P(WholeTable, KillSweep,
                         ::testing::Combine(::testing::Values("pack", "zap"), ::testing::Values(false)), SweepName);

}  // namespace

namespace {

// A writer that stopped half-way, as the sweeps leave it: the index carries
// the change mark, and the table holds a record the index does not.
class OutOfStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    MakeStart(folder.native(""));
    table = folder.win("T.DBF");
    {
      dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
      t.AppendBlank();
      t.PutField("NAME", "OHNE");
      t.Close();
    }
    dbf::NtxIndex index = dbf::NtxIndex::Open(folder.win("NAME.NTX"));
    index.SetChangeMark(true);  // and never taken away
  }

  dbf::WorkArea& Use(dbf::WorkAreas& areas, bool shared, bool readOnly = false) {
    dbf::UseOptions options;
    options.shared = shared;
    options.readOnly = readOnly;
    EXPECT_TRUE(areas.Use(table, options));
    return areas.CurrentArea();
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string table;
};

// While another holder has the table open, the index cannot be rebuilt:
// the open is refused with the index file's name, every time, until an
// open holds the table alone and rebuilds it.
TEST_F(OutOfStepTest, OpenIsRefusedUntilTheTableCanBeHeldAlone) {
  dbf::WorkAreas other;
  Use(other, true);
  for (int attempt = 0; attempt < 2; ++attempt) {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = Use(areas, true);
    const std::string error = ErrorOf([&] { area.OrderListAdd(folder.win("NAME.NTX")); });
    EXPECT_NE(error.find("Datei beschädigt: "_a + folder.win("NAME.NTX")), std::string::npos) << error;
    EXPECT_EQ(area.OrderCount(), 0u);
    EXPECT_TRUE(ChangeMarked(folder.win("NAME.NTX")));
  }
  other.CloseAll();

  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas, true);
  ASSERT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
  EXPECT_TRUE(area.Seek(rt::Value(std::string("OHNE"))));
  EXPECT_EQ(area.RecNo(), 7u);
  // The table is shared again once the index is rebuilt.
  dbf::WorkAreas third;
  Use(third, true);
  areas.CloseAll();
  EXPECT_FALSE(ChangeMarked(folder.win("NAME.NTX")));
  EXPECT_EQ(IndexAgainstTable(table, folder.win("NAME.NTX")), "");
}

// Held alone (exclusively) the open rebuilds at once; read-only it cannot
// and refuses.
TEST_F(OutOfStepTest, ExclusiveOpenRebuildsAndReadOnlyOpenRefuses) {
  {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = Use(areas, true, true);
    const std::string error = ErrorOf([&] { area.OrderListAdd(folder.win("NAME.NTX")); });
    EXPECT_NE(error.find("NAME.NTX"), std::string::npos) << error;
  }
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas, false);
  ASSERT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
  areas.CloseAll();
  EXPECT_FALSE(ChangeMarked(folder.win("NAME.NTX")));
  EXPECT_EQ(IndexAgainstTable(table, folder.win("NAME.NTX")), "");
}

// A station that had the index open when the writer stopped finds the
// mark at its next operation on it and says so, instead of answering from
// an index that misses a record.
TEST_F(OutOfStepTest, AnAreaThatHasTheIndexOpenRaisesAtItsNextOperation) {
  // Mends the index, then lets a "writer" stop half-way again while this
  // area has it open.
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas, true);
  ASSERT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
  area.GoTop();
  dbf::NtxIndex index = dbf::NtxIndex::Open(folder.win("NAME.NTX"));
  index.SetChangeMark(true);
  const std::string error = ErrorOf([&] { area.Seek(rt::Value(std::string("N6"))); });
  EXPECT_NE(error.find("Datei beschädigt: "_a + folder.win("NAME.NTX")), std::string::npos) << error;
}

}  // namespace
