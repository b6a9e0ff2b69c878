// A process killed at any write point of an operation: each operation runs
// in a helper process that is killed at its n-th change to a file (the
// kill point of platform/os/kill_point.h), for n = 1, 2, ... until it
// completes; after every kill this process looks at what was left.
//
// The table then holds what it held before a step of the operation or
// after it, never a part of a step; every index either agrees with its table
// or carries its change mark (it is known to be out of step), and the next
// open that holds the table exclusively (here: a shared open with nobody else)
// gives indexes that agree. The operations run on a table with two NTX
// files and on one whose structural compound index file holds two tags.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "platform/dbf/build_file.h"
#include "platform/dbf/placing_record.h"
#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using dbftest::ErrorOf;
using sweeptest::AgainstTable;
using sweeptest::BagAgainstTable;
using sweeptest::ChangeMarked;
using sweeptest::Fill;
using sweeptest::In;
using sweeptest::IndexAgainstTable;
using sweeptest::Kind;
using sweeptest::KindName;
using sweeptest::KindOf;
using sweeptest::MakeStart;
using sweeptest::Require;
using sweeptest::Snapshot;
using sweeptest::UnitNamed;
using sweeptest::UnitOfWork;
using sweeptest::UseWithIndexes;
using sweeptest::WithoutTrailingBlanks;
using sweeptest::kBag;

// The operations, as the helper runs them on a table it opened with both
// indexes: steps, each one a call (or a few) after which its changes count
// as done, with at most one call that writes. The helper closes the area
// after the last step it runs.
using Step = std::function<void(dbf::WorkArea&)>;

std::vector<Step> OperationSteps(const std::string& op, const std::string& folder) {
  if (op == "append") {
    auto append = [](dbf::WorkArea& area) { Require(area.Append()); };
    return {append, Fill(70, "A70", "Neu 70", true), append, Fill(80, "A80", "Neu 80", true)};
  }
  if (op == "update") {
    return {[](dbf::WorkArea& area) {
      area.GoTo(2);
      Require(area.RLock());
      Fill(5, "B2", "Anders", true)(area);
    }};
  }
  if (op == "memo") {
    return {[](dbf::WorkArea& area) {
      area.GoTo(3);
      Require(area.RLock());
      area.FieldPut("NOTIZ", "Kurz");
      area.Unlock();
    }};
  }
  if (op == "delete") {
    return {[](dbf::WorkArea& area) {
              area.GoTo(3);
              Require(area.RLock());
              area.Delete();
            },
            // The move off the record ends its change, which waits for
            // the lock's release.
            [](dbf::WorkArea& area) { area.GoTo(4); },
            // Locking the next record releases the first: in shared use
            // its deletion mark is written then.
            [](dbf::WorkArea& area) { Require(area.RLock()); },
            [](dbf::WorkArea& area) {
              area.Recall();
              area.Unlock();
            }};
  }
  if (op == "commit") {
    std::vector<Step> steps = {[](dbf::WorkArea& area) { Require(area.FLock()); }};
    for (int id : {90, 100, 110}) {
      steps.push_back([](dbf::WorkArea& area) { Require(area.Append(false)); });
      steps.push_back(Fill(id, "C" + std::to_string(id), "Stapel " + std::to_string(id), false));
    }
    // A changed older record, its memo text too: the commit writes it with
    // the new records.
    steps.push_back([](dbf::WorkArea& area) {
      area.GoTo(1);
      area.FieldPut("NAME", "C1");
      area.FieldPut("NOTIZ", "Stapel 1");
    });
    steps.push_back([](dbf::WorkArea& area) { area.Commit(); });
    return steps;
  }
  if (op == "flock") {
    // Appends under the file lock, with memo texts: they wait until the
    // lock is released, and reach the files together then.
    std::vector<Step> steps = {[](dbf::WorkArea& area) { Require(area.FLock()); }};
    for (int id : {120, 130, 140}) {
      steps.push_back([](dbf::WorkArea& area) { Require(area.Append(false)); });
      steps.push_back(Fill(id, "F" + std::to_string(id), "Gesperrt " + std::to_string(id), false));
    }
    steps.push_back([](dbf::WorkArea& area) { area.Unlock(); });
    return steps;
  }
  if (op == "clear") {
    // Appends, then closes the orders before the table.
    return {[](dbf::WorkArea& area) { Require(area.Append()); }, Fill(70, "A70", "Neu 70", true),
            [](dbf::WorkArea& area) { area.OrderListClear(); }};
  }
  if (op == "pack") return {[](dbf::WorkArea& area) { area.Pack(); }};
  if (op == "zap") return {[](dbf::WorkArea& area) { area.Zap(); }};
  if (op == "sort") {
    return {[folder](dbf::WorkArea& area) { area.Sort(In(folder, "S.DBF"), {"NAME/D"}); }};
  }
  if (op == "copy") {
    return {[folder](dbf::WorkArea& area) {
      area.GoTop();
      area.Copy(In(folder, "S.DBF"), {});
    }};
  }
  if (op == "index") {
    return {[folder](dbf::WorkArea& area) {
      dbf::OrderCreation creation;
      creation.bag = In(folder, "NAME.NTX");
      creation.keyExpression = "NAME";
      Require(area.OrderCreate(creation));
    }};
  }
  if (op == "tag") {
    // A third tag in the bag.
    return {[](dbf::WorkArea& area) {
      dbf::OrderCreation creation;
      creation.tag = "NAMEID";
      creation.keyExpression = "NAME+STR(ID,6)";
      Require(area.OrderCreate(creation));
    }};
  }
  if (op == "batch" || op == "bigbatch" || op == "unit" || op == "appends") {
    const UnitOfWork unit = UnitNamed(op);
    return {[unit](dbf::WorkArea& area) {
      unit.prepare(area);
      unit.store(area);
    }};
  }
  if (op == "retag") {
    // A tag of the bag made again with another key.
    return {[](dbf::WorkArea& area) {
      dbf::OrderCreation creation;
      creation.tag = "NAME";
      creation.keyExpression = "NAME+STR(ID,6)";
      Require(area.OrderCreate(creation));
    }};
  }
  throw std::runtime_error("unknown operation " + op);
}

// Where an unkilled helper leaves the write points taken after each step.
std::string StepEndsPath(const std::string& folder) { return folder + ".steps"; }

// kill-sweep <operation> <folder> <n> <shared 0/1> <steps> <bag 0/1>: opens
// the table with both indexes, arms the kill point at the n-th step (0:
// none) and runs the operation's first steps. 0 when it completed.
int SweepChild(const std::vector<std::string>& args) {
  if (args.size() != 6) return 100;
  const std::string& op = args[0];
  const std::string& folder = args[1];
  rt::ProcessSettings().ansi = false;
  dbf::WorkAreas areas;
  if (!UseWithIndexes(areas, folder, KindOf(args[5] == "1"), args[3] == "1")) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  const std::vector<Step> steps = OperationSteps(op, folder);
  const std::size_t run = std::min<std::size_t>(steps.size(), std::stoul(args[4]));
  const std::uint64_t killAt = std::stoull(args[2]);
  os::KillAtFileStep(killAt);
  // Unkilled, the helper tells how many write points the steps had taken
  // after each step and after the close (in a file the kill point does not
  // count), so that the sweep knows which step a write point falls in.
  std::vector<std::uint64_t> ends;
  for (std::size_t i = 0; i < run; ++i) {
    steps[i](area);
    ends.push_back(os::FileStepsTaken());
  }
  areas.CloseAll();
  ends.push_back(os::FileStepsTaken());
  os::KillAtFileStep(0);
  if (killAt == 0) {
    std::ofstream out(StepEndsPath(folder));
    for (std::uint64_t end : ends) out << end << "\n";
    if (!out.flush()) return 102;
  }
  return 0;
}

dbftest::ChildRoutine sweepChild("kill-sweep", SweepChild);

class KillSweep : public ::testing::TestWithParam<std::tuple<std::string, bool, bool>>,
                  protected sweeptest::SweepFolders {
 protected:
  const Kind& kind() const { return KindOf(std::get<2>(GetParam())); }
  std::vector<std::string> Args(const std::string& op, int n, bool shared, std::size_t steps) const {
    return {op, work, std::to_string(n), shared ? "1" : "0", std::to_string(steps), std::get<2>(GetParam()) ? "1" : "0"};
  }

  // What the operation changes: the table, or for a sort or copy its target.
  std::string State(const std::string& op) {
    if (op != "sort" && op != "copy") return Snapshot(In(work, kind().table));
    return fs::exists(work + "/S.DBF") ? Snapshot(In(work, "S.DBF")) : "keine Tabelle";
  }

  // The states the operation passes through as each of its steps is done
  // (the first steps, then the close); the last one is the completed run's.
  std::vector<std::string> DoneStates(const std::string& op, bool shared) {
    std::vector<std::string> states;
    const std::size_t steps = OperationSteps(op, work).size();
    for (std::size_t k = 0; k <= steps; ++k) {
      Reset();
      dbftest::ChildProcess child("kill-sweep", Args(op, 0, shared, k));
      EXPECT_EQ(child.Wait(), 0) << op << " with " << k << " steps";
      states.push_back(State(op));
    }
    return states;
  }

  // The write points an unkilled run has taken after each of its steps and
  // after the close.
  std::vector<std::uint64_t> StepEnds(const std::string& op, bool shared) {
    Reset();
    dbftest::ChildProcess child("kill-sweep", Args(op, 0, shared, 99));
    EXPECT_EQ(child.Wait(), 0) << op;
    std::ifstream in(StepEndsPath(work));
    std::vector<std::uint64_t> ends;
    for (std::uint64_t end = 0; in >> end;) ends.push_back(end);
    return ends;
  }

  // Runs the operation killed at n = 1, 2, ... until it completes, calling
  // `afterKill` after each kill; the number of write points it has.
  int Sweep(const std::string& op, bool shared, const std::function<void(int)>& afterKill) {
    for (int n = 1; n <= 2000; ++n) {
      Reset();
      dbftest::ChildProcess child("kill-sweep", Args(op, n, shared, 99));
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
  // that holds the table exclusively then leaves every index in step. A table
  // put back from its journal (`rolledBack`) may leave an index with keys of
  // the call put back: such an index carries the sync mark of the writer
  // that stopped, and nobody else has it open, so it is out of step.
  void CheckInStepOrMarked(int n, bool rolledBack) {
    SCOPED_TRACE("killed at write point " + std::to_string(n));
    const std::string table = In(work, kind().table);
    for (const std::string& file : kind().indexFiles) {
      if (!fs::exists(work + "/" + file)) {
        ADD_FAILURE() << file << " is gone";
        continue;
      }
      if (ChangeMarked(In(work, file), table, rolledBack)) continue;
      EXPECT_EQ(AgainstTable(table, In(work, file)), "") << file;
    }
    {
      dbf::WorkAreas areas;
      ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
      areas.CloseAll();
    }
    for (const std::string& file : kind().indexFiles) {
      EXPECT_FALSE(ChangeMarked(In(work, file), table)) << file;
      EXPECT_EQ(AgainstTable(table, In(work, file)), "") << file;
    }
  }
};

// All or nothing: a kill inside a step (or the close) leaves the table as
// the next open finds it as it was before the step or after it (a sort's
// target: the earlier one or the new one), with its memo texts, and every
// index agrees with it or is known to be out of step until the next open
// rebuilds it. The state before a step is the one a kill at its first write
// point leaves, the state after it the one a kill at the next step's first
// write point leaves.
//
// The first change of the table comes after every index carries its sync
// mark (a power cut, which may take what was written but not handed to the
// disk, then leaves the index known to be out of step).
TEST_P(KillSweep, EachStepIsAllOrNothingAndNoIndexIsSilentlyOutOfStep) {
  const auto& [op, shared, bag] = GetParam();
  const std::vector<std::string> doneStates = DoneStates(op, shared);
  const std::set<std::string> done(doneStates.begin(), doneStates.end());
  Reset();
  const std::string before = State(op);
  const bool movesKeys = op == "append" || op == "update" || op == "commit" || op == "flock" || op == "clear";
  bool changed = false;
  std::map<std::uint64_t, std::string> killed;  // write point -> the state the kill left
  int journals = 0;                              // kills that left a journal
  const int points = Sweep(op, shared, [&](int n) {
    const bool rolledBack = fs::exists(work + "/" + kind().table + ".qvj");
    if (rolledBack) ++journals;
    // An append stopped before its unit was stored is gone: its record
    // stands deleted and blank.
    const std::string state = sweeptest::WithoutStoppedAppends(State(op));
    EXPECT_FALSE(fs::exists(work + "/" + kind().table + ".qvj"));
    killed[n] = state;
    EXPECT_TRUE(done.count(state)) << "killed at write point " << n << ":\n" << state;
    if (movesKeys && !changed && state != before) {
      changed = true;
      for (const std::string& file : kind().indexFiles) {
        EXPECT_EQ(dbftest::ReadNative(work + "/" + file).at(1017), '\1') << file << " at write point " << n;
      }
    }
    CheckInStepOrMarked(n, rolledBack);
  });
  if (movesKeys) {
    EXPECT_TRUE(changed);
  }
  EXPECT_GT(points, 0);

  const std::vector<std::uint64_t> ends = StepEnds(op, shared);
  ASSERT_FALSE(ends.empty());
  ASSERT_EQ(ends.back(), static_cast<std::uint64_t>(points));
  auto stateAt = [&](std::uint64_t n) { return n > ends.back() ? doneStates.back() : killed.at(n); };
  std::uint64_t begin = 0;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    const std::string& stepBefore = stateAt(begin + 1);
    const std::string& stepAfter = stateAt(ends[k] + 1);
    for (std::uint64_t n = begin + 1; n <= ends[k]; ++n) {
      const std::string& state = killed.at(n);
      EXPECT_TRUE(state == stepBefore || state == stepAfter)
          << (k + 1 == ends.size() ? std::string("the close") : "step " + std::to_string(k + 1))
          << ", killed at write point " << n << ":\n"
          << state << "before the step:\n"
          << stepBefore << "after it:\n"
          << stepAfter;
    }
    begin = ends[k];
  }
  std::printf("%s (%s%s): %d write points, %d of them left a journal\n", op.c_str(), shared ? "shared" : "exclusive",
              bag ? ", bag" : "", points, journals);
}

std::string SweepName(const ::testing::TestParamInfo<KillSweep::ParamType>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "Shared" : "Exclusive") +
         (std::get<2>(info.param) ? "Bag" : "");
}

INSTANTIATE_TEST_SUITE_P(Operations, KillSweep,
                         ::testing::Combine(::testing::Values("append", "update", "memo", "delete", "commit",
                                                              "clear", "sort", "copy", "index"),
                                            ::testing::Bool(), ::testing::Values(false)),
                         SweepName);
// Appends under a shared area's file lock, with NTX files and with the bag.
INSTANTIATE_TEST_SUITE_P(FileLock, KillSweep,
                         ::testing::Combine(::testing::Values("flock"), ::testing::Values(true), ::testing::Bool()),
                         SweepName);
INSTANTIATE_TEST_SUITE_P(WholeTable, KillSweep,
                         ::testing::Combine(::testing::Values("pack", "zap"), ::testing::Values(false),
                                            ::testing::Values(false)),
                         SweepName);
INSTANTIATE_TEST_SUITE_P(Bag, KillSweep,
                         ::testing::Combine(::testing::Values("append", "update", "memo", "delete", "commit", "tag"),
                                            ::testing::Bool(), ::testing::Values(true)),
                         SweepName);
INSTANTIATE_TEST_SUITE_P(WholeTableBag, KillSweep,
                         ::testing::Combine(::testing::Values("pack", "zap"), ::testing::Values(false),
                                            ::testing::Values(true)),
                         SweepName);

// One unit of work (a file-lock batch; a commit of changed older records
// and appends with memo texts, shared and exclusive), killed at each of its
// file steps: the next open finds the table with its memo texts exactly as
// before the unit or as after it, never a part of it, and every index
// agrees with it once the open has rebuilt what was marked.
class UnitSweep : public KillSweep {};

TEST_P(UnitSweep, TheNextOpenFindsTheUnitWholeOrNotAtAll) {
  const auto& [op, shared, bag] = GetParam();
  const std::string after = DoneStates(op, shared).back();
  Reset();
  const std::string before = State(op);
  ASSERT_NE(before, after);
  int befores = 0;
  int afters = 0;
  const int points = Sweep(op, shared, [&](int n) {
    const bool rolledBack = fs::exists(work + "/" + kind().table + ".qvj");
    std::string state = State(op);
    if (shared) state = WithoutTrailingBlanks(state);
    if (state == before) {
      ++befores;
    } else if (state == after) {
      ++afters;
    } else {
      ADD_FAILURE() << "killed at file step " << n << ", neither before nor after the unit:\n" << state;
    }
    CheckInStepOrMarked(n, rolledBack);
  });
  EXPECT_GT(befores, 0);
  EXPECT_GT(afters, 0);
  std::printf("%s (%s%s): %d file steps, %d kills left the state before, %d after\n", op.c_str(),
              shared ? "shared" : "exclusive", bag ? ", bag" : "", points, befores, afters);
}

INSTANTIATE_TEST_SUITE_P(FileLockBatch, UnitSweep,
                         ::testing::Combine(::testing::Values("batch", "bigbatch"), ::testing::Values(true),
                                            ::testing::Bool()),
                         SweepName);
INSTANTIATE_TEST_SUITE_P(ExclusiveBatch, UnitSweep,
                         ::testing::Combine(::testing::Values("bigbatch"), ::testing::Values(false),
                                            ::testing::Values(false)),
                         SweepName);
INSTANTIATE_TEST_SUITE_P(Commit, UnitSweep,
                         ::testing::Combine(::testing::Values("unit"), ::testing::Bool(), ::testing::Bool()),
                         SweepName);
// A shared unit that only fills in its own appends, written without a
// journal.
INSTANTIATE_TEST_SUITE_P(Appends, UnitSweep,
                         ::testing::Combine(::testing::Values("appends"), ::testing::Values(true), ::testing::Bool()),
                         SweepName);

// A tag made again in its bag, killed at each file step: the bag opens with
// every tag it had, or is refused as damaged; it never opens silently
// without the tag. Held exclusively (here, opened so or shared with nobody
// else) the bag is built anew beside the old one and takes its place in one
// rename: it is never even refused.
class RetagSweep : public KillSweep {};

TEST_P(RetagSweep, TheBagNeverLosesTheTagSilently) {
  const auto& [op, shared, bag] = GetParam();
  int refused = 0;
  const int points = Sweep(op, shared, [&](int n) {
    SCOPED_TRACE("killed at file step " + std::to_string(n));
    const std::string table = In(work, kBag.table);
    try {
      dbf::TableFile t = dbftest::OpenTable(table);
      dbf::CdxBag opened = dbf::CdxBag::Open(In(work, "B.cdx"), t.GetStructure(), true);
      std::vector<std::string> names;
      for (std::size_t i = 0; i < opened.tagCount(); ++i) names.push_back(opened.tag(i).name());
      EXPECT_EQ(names, (std::vector<std::string>{"ID", "NAME"}));
    } catch (const rt::RuntimeError& error) {
      ++refused;
      EXPECT_NE(std::string(error.what()).find("Datei beschädigt: "_a), std::string::npos) << error.what();
    }
  });
  EXPECT_GT(points, 0);
  EXPECT_EQ(refused, 0);
  std::printf("retag (%s): %d file steps, %d kills left a bag refused as damaged\n", shared ? "shared" : "exclusive",
              points, refused);
}

INSTANTIATE_TEST_SUITE_P(Bag, RetagSweep,
                         ::testing::Combine(::testing::Values("retag"), ::testing::Bool(), ::testing::Values(true)),
                         SweepName);

// An index built beside its file (a pack, an NTX file made anew, a tag
// made again), killed at each file step: the build's file (CDXnnnn.TMP,
// NTXnnnn.TMP) may stay behind its killed writer, but the next open of the
// table's indexes finds it stale and erases it. A build file whose writer
// lives stays where it is.
class BuildFileSweep : public KillSweep {};

std::vector<std::string> BuildFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = rt::Upper(entry.path().filename().string());
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TMP") == 0) names.push_back(name);
    // A record of builds goes with the last of its files.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".QVP") == 0) names.push_back(name);
  }
  return names;
}

TEST_P(BuildFileSweep, NoBuildFileOutlivesItsWriterPastTheNextOpen) {
  const auto& [op, shared, bag] = GetParam();
  int left = 0;  // kills that left a build file behind
  const int points = Sweep(op, shared, [&](int n) {
    SCOPED_TRACE("killed at file step " + std::to_string(n));
    if (!BuildFiles(work).empty()) ++left;
    dbf::WorkAreas areas;
    try {
      UseWithIndexes(areas, work, kind(), true);
    } catch (const rt::RuntimeError&) {
      // A damaged index is the kill sweeps' concern; the folder is cleared
      // before a byte of it is read.
    }
    areas.CloseAll();
    EXPECT_EQ(BuildFiles(work), std::vector<std::string>{});
  });
  EXPECT_GT(points, 0);
  EXPECT_GT(left, 0);
  std::printf("%s (%s): %d file steps, %d kills left a build file\n", op.c_str(), bag ? "bag" : "ntx", points, left);
}

TEST(BuildFile, AFileWhoseWriterLivesStaysAndOnlyRecordedFilesGo) {
  dbftest::Folder folder;
  const std::string index = folder.win("X.cdx");
  dbf::BuildFile living = dbf::BuildFile::Create(index, "CDX");
  const std::string livingName = living.path().substr(living.path().rfind('\\') + 1);
  ASSERT_TRUE(fs::exists(folder.native(livingName)));
  // A build of another index whose writer stopped: on its record, its lock
  // free.
  {
    dbf::PlacingRecord record = dbf::PlacingRecord::Hold(folder.win("Y.ntx"));
    record.Add({{dbf::RecordedFile::Kind::kBuild, "NTX0F0F.TMP", {}}});
    dbftest::WriteNative(folder.native("NTX0F0F.TMP"), std::string(1024, '\0'));
  }
  // Files of a build's names and sizes that no record lists: another
  // program's.
  for (const char* name : {"NTX12AB.TMP", "CDXF.TMP", "CDX77.TMP", "ABC12.TMP", "NTXG1.TMP"})
    dbftest::WriteNative(folder.native(name), std::string(std::string(name) == "CDX77.TMP" ? 100 : 1024, '\0'));
  dbf::ClearStaleBuildFilesBeside(index);
  std::vector<std::string> expected = {"ABC12.TMP", "CDX77.TMP", "CDXF.TMP", "NTX12AB.TMP", "NTXG1.TMP",
                                       "X.CDX.QVP", rt::Upper(livingName)};
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left = BuildFiles(folder.native(""));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_FALSE(fs::exists(folder.native("Y.ntx.qvp")));
  EXPECT_TRUE(fs::exists(folder.native("X.cdx.qvp")));
  living.Discard();
  EXPECT_FALSE(fs::exists(folder.native("X.cdx.qvp")));
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildFileSweep,
                         ::testing::Values(std::make_tuple("pack", false, false), std::make_tuple("index", true, false),
                                           std::make_tuple("pack", false, true), std::make_tuple("retag", true, true)),
                         SweepName);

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

// While another holder has the table open, the open rebuilds the index in
// place, as the stations that have it open do: it is not refused, and the
// other holder keeps the table open throughout.
TEST_F(OutOfStepTest, AnOpenBesideAnotherHolderRebuildsTheIndexInPlace) {
  dbf::WorkAreas other;
  Use(other, true);
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas, true);
  EXPECT_EQ(ErrorOf([&] { ASSERT_TRUE(area.OrderListAdd(folder.win("NAME.NTX"))); }), "");
  EXPECT_FALSE(ChangeMarked(folder.win("NAME.NTX")));
  EXPECT_TRUE(area.Seek(rt::Value(std::string("OHNE"))));
  EXPECT_EQ(area.RecNo(), 7u);
  areas.CloseAll();
  other.CloseAll();
  EXPECT_EQ(IndexAgainstTable(table, folder.win("NAME.NTX")), "");
}

// Opened exclusively, the open rebuilds at once; read-only it cannot
// and refuses.
TEST_F(OutOfStepTest, ExclusiveOpenRebuildsAndReadOnlyOpenRefuses) {
  {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = Use(areas, true, true);
    const std::string error = ErrorOf([&] { area.OrderListAdd(folder.win("NAME.NTX")); });
    // A sound index waiting for its rebuild is not called damaged.
    EXPECT_EQ(error.rfind("Index passt nicht zur Tabelle: "_a + folder.win("NAME.NTX"), 0), 0u) << error;
  }
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas, false);
  ASSERT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
  areas.CloseAll();
  EXPECT_FALSE(ChangeMarked(folder.win("NAME.NTX")));
  EXPECT_EQ(IndexAgainstTable(table, folder.win("NAME.NTX")), "");
}

// Stations that had the index open when a writer stopped find the mark at
// their next operation on it: the first one rebuilds the index in the same
// file from the table (a record the index missed is found), the update
// counter moves on past the marked one, and the other stations go on with
// the rebuilt file. One that only reads cannot rebuild and says so; so does
// one whose own change of a record waits to be written.
TEST_F(OutOfStepTest, AnAreaThatHasTheIndexOpenRebuildsItInPlaceAtItsNextOperation) {
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas, true);
  ASSERT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
  dbf::WorkAreas other;
  dbf::WorkArea& second = Use(other, true);
  ASSERT_TRUE(second.OrderListAdd(folder.win("NAME.NTX")));
  dbf::WorkAreas reading;
  dbf::WorkArea& reader = Use(reading, true, true);
  ASSERT_TRUE(reader.OrderListAdd(folder.win("NAME.NTX")));
  area.GoTop();
  second.GoTop();
  reader.GoTop();
  {
    // A writer appends a record and stops before its key goes in.
    dbf::TableFile t = dbftest::OpenTable(table);
    t.AppendBlank();
    t.PutField("NAME", "NEU");
    t.Close();
  }
  dbf::NtxIndex index = dbf::NtxIndex::Open(folder.win("NAME.NTX"));
  index.SetChangeMark(true);
  const std::uint16_t marked = index.updateCounter();

  const std::string error = ErrorOf([&] { reader.Seek(rt::Value(std::string("NEU"))); });
  EXPECT_NE(error.find("Index passt nicht zur Tabelle: "_a + folder.win("NAME.NTX")), std::string::npos) << error;
  // A station with a change of its record under way rebuilds the index too:
  // from the records as stored, its change's key going in once written.
  second.GoTo(1);
  ASSERT_TRUE(second.RLock());
  second.FieldPut("NAME", "ZWEITE");
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(second.Seek(rt::Value(std::string("NEU")))); }), "");
  EXPECT_EQ(second.RecNo(), 8u);
  second.Unlock();
  EXPECT_FALSE(ChangeMarked(folder.win("NAME.NTX")));

  EXPECT_TRUE(area.Seek(rt::Value(std::string("NEU"))));
  EXPECT_EQ(area.RecNo(), 8u);
  index.Refresh();
  EXPECT_GT(static_cast<std::uint16_t>(index.updateCounter() - marked), 0u);
  EXPECT_LT(static_cast<std::uint16_t>(index.updateCounter() - marked), 0x8000u);
  EXPECT_TRUE(reader.Seek(rt::Value(std::string("NEU"))));
  EXPECT_EQ(reader.RecNo(), 8u);
  EXPECT_TRUE(second.Seek(rt::Value(std::string("ZWEITE"))));
  EXPECT_EQ(second.RecNo(), 1u);
  other.CloseAll();
  reading.CloseAll();
  areas.CloseAll();
  EXPECT_EQ(IndexAgainstTable(table, folder.win("NAME.NTX")), "");
}

}  // namespace

namespace {

// The same for a bag: a writer stopped half-way left the mark in the bag
// header, and the table holds a record none of the bag's tags has.
class BagOutOfStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    MakeStart(folder.native(""));
    table = folder.win("B.DBF");
    bag = folder.win("B.cdx");
    {
      dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
      t.AppendBlank();
      t.PutField("NAME", "OHNE");
      t.Close();
    }
    dbf::TableFile t = dbftest::OpenTable(table);
    dbf::CdxBag::Open(bag, t.GetStructure()).SetChangeMark(true);  // and never taken away
  }

  dbf::WorkArea* Use(dbf::WorkAreas& areas, bool shared, bool readOnly = false) {
    dbf::UseOptions options;
    options.shared = shared;
    options.readOnly = readOnly;
    options.driver = "DBFCDX";
    return areas.Use(table, options) ? &areas.CurrentArea() : nullptr;
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string table;
  std::string bag;
};

// The structural bag opens with its table: an open for reading only is
// refused with the bag's name; a shared open rebuilds every tag in place,
// also while another holder has the table open.
TEST_F(BagOutOfStepTest, ReadOnlyOpenIsRefusedAndASharedOpenRebuildsEveryTagBesideOtherHolders) {
  {
    dbf::WorkAreas areas;
    const std::string error = ErrorOf([&] { Use(areas, true, true); });
    EXPECT_NE(error.find("Index passt nicht zur Tabelle: "_a + bag), std::string::npos) << error;
    EXPECT_EQ(error.find("Datei beschädigt"_a), std::string::npos) << error;
  }
  dbf::WorkAreas other;
  dbf::UseOptions options;
  options.shared = true;
  ASSERT_TRUE(other.Use(table, options));  // without the bag
  dbf::WorkAreas areas;
  dbf::WorkArea* area = Use(areas, true);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->SetOrder("NAME"));
  EXPECT_TRUE(area->Seek(rt::Value(std::string("OHNE"))));
  EXPECT_EQ(area->RecNo(), 7u);
  // A third station opens beside them.
  dbf::WorkAreas third;
  EXPECT_NE(Use(third, true), nullptr);
  areas.CloseAll();
  third.CloseAll();
  EXPECT_FALSE(ChangeMarked(bag, table));
  EXPECT_EQ(BagAgainstTable(table, bag), "");
}

// The bag header's change counter.
std::uint32_t BagCounter(const std::string& nativePath) {
  const std::string bytes = dbftest::ReadNative(nativePath);
  std::uint32_t counter = 0;
  for (int i = 3; i >= 0; --i) counter = (counter << 8) | static_cast<unsigned char>(bytes.at(8 + i));
  return counter;
}

// A bag added to the order list of a table without its structural bag is
// rebuilt at open. Stations that have it open when a writer stops half-way
// find the mark at their next operation on it: the first one rebuilds
// every tag in the same file (the file keeps its inode) from the table (the
// record the tags missed is found in each), the counter moves on past the
// marked one, and the other stations go on with the rebuilt bag. One that
// only reads cannot rebuild and says so; so does one whose own change of a
// record waits to be written.
TEST_F(BagOutOfStepTest, AddedBagIsRebuiltAndAreasWithTheBagOpenRebuildItInPlaceAtTheirNextOperation) {
  fs::rename(folder.native("B.cdx"), folder.native("X.CDX"));
  const std::string added = folder.win("X.CDX");
  dbf::WorkAreas areas;
  dbf::WorkArea* area = Use(areas, true);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->OrderListAdd(added));
  EXPECT_FALSE(ChangeMarked(added, table));
  EXPECT_EQ(BagAgainstTable(table, added), "");
  dbf::WorkAreas other;
  dbf::WorkArea* second = Use(other, true);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->OrderListAdd(added));
  dbf::WorkAreas reading;
  dbf::WorkArea* reader = Use(reading, true, true);
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->OrderListAdd(added));
  for (dbf::WorkArea* each : {area, second, reader}) {
    ASSERT_TRUE(each->SetOrder("NAME"));
    each->GoTop();
  }
  {
    // A writer appends a record and stops before its keys go in.
    dbf::TableFile t = dbftest::OpenTable(table);
    t.AppendBlank();
    t.PutField("ID", 90);
    t.PutField("NAME", "NEU");
    t.Close();
    dbf::TableFile s = dbftest::OpenTable(table);
    dbf::CdxBag::Open(added, s.GetStructure()).SetChangeMark(true);
  }
  const std::uint32_t marked = BagCounter(folder.native("X.CDX"));
  struct stat before {};
  ASSERT_EQ(stat(folder.native("X.CDX").c_str(), &before), 0);

  const std::string error = ErrorOf([&] { reader->Seek(rt::Value(std::string("NEU"))); });
  EXPECT_NE(error.find("Index passt nicht zur Tabelle: "_a + added), std::string::npos) << error;
  // A station with a change of its record under way rebuilds the bag too:
  // from the records as stored, its change's keys going in once written.
  second->GoTo(1);
  ASSERT_TRUE(second->RLock());
  second->FieldPut("NAME", "ZWEITE");
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(second->Seek(rt::Value(std::string("NEU")))); }), "");
  EXPECT_EQ(second->RecNo(), 8u);
  second->Unlock();

  EXPECT_TRUE(area->Seek(rt::Value(std::string("NEU"))));
  EXPECT_EQ(area->RecNo(), 8u);
  ASSERT_TRUE(area->SetOrder("ID"));
  EXPECT_TRUE(area->Seek(rt::Value(90)));
  EXPECT_EQ(area->RecNo(), 8u);
  EXPECT_FALSE(ChangeMarked(added, table));
  EXPECT_GT(BagCounter(folder.native("X.CDX")), marked);
  struct stat after {};
  ASSERT_EQ(stat(folder.native("X.CDX").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(reader->Seek(rt::Value(std::string("NEU"))));
  EXPECT_EQ(reader->RecNo(), 8u);
  EXPECT_TRUE(second->Seek(rt::Value(std::string("ZWEITE"))));
  EXPECT_EQ(second->RecNo(), 1u);
  other.CloseAll();
  reading.CloseAll();
  areas.CloseAll();
  EXPECT_EQ(BagAgainstTable(table, added), "");
}

}  // namespace

namespace {

// The sync mark of the indexes (NTX files, the bag), which stands for pages
// that may not be on the disk yet.
class SyncMarkTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    MakeStart(folder.native(""));
  }

  const Kind& kind() const { return KindOf(GetParam()); }
  char Mark(const std::string& file) { return dbftest::ReadNative(folder.native(file)).at(1017); }
  bool Open(dbf::WorkAreas& areas) { return UseWithIndexes(areas, folder.native(""), kind(), true); }
  void ExpectMarks(char expected, const char* when) {
    for (const std::string& file : kind().indexFiles) EXPECT_EQ(Mark(file), expected) << file << " " << when;
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
};

// A writer's first change sets it; it stays while anyone has the index open
// (a station that opens meanwhile trusts it), and the last area to close
// the index takes it away.
TEST_P(SyncMarkTest, StandsFromTheFirstChangeUntilTheLastAreaClosesTheIndex) {
  dbf::WorkAreas writer;
  ASSERT_TRUE(Open(writer));
  ExpectMarks('\0', "before any change");
  dbf::WorkArea& area = writer.CurrentArea();
  ASSERT_TRUE(area.Append());
  area.FieldPut("NAME", "NEU");
  area.Commit();
  ExpectMarks('\1', "after the first change");
  dbf::WorkAreas reader;
  ASSERT_TRUE(Open(reader));
  writer.CloseAll();
  ExpectMarks('\1', "while the reader has the index open");
  reader.CloseAll();
  ExpectMarks('\0', "after the last area closed");
  for (const std::string& file : kind().indexFiles)
    EXPECT_EQ(AgainstTable(folder.win(kind().table), folder.win(file)), "") << file;
}

// Left by stations that all stopped without closing (a power cut that took
// a page): the index counts as out of step, and the next open rebuilds it,
// also while another station has the table open.
TEST_P(SyncMarkTest, LeftByStationsThatAllStoppedCountsAsOutOfStep) {
  {
    dbf::TableFile t = dbftest::OpenTable(folder.win(kind().table), dbftest::Exclusive());
    t.AppendBlank();
    t.PutField("NAME", "OHNE");
    t.Close();
  }
  for (const std::string& file : kind().indexFiles) {
    std::string bytes = dbftest::ReadNative(folder.native(file));
    bytes.at(1017) = '\1';
    dbftest::WriteNative(folder.native(file), bytes);
  }
  {
    // Another station with the table open, without its indexes.
    dbf::WorkAreas other;
    dbf::UseOptions options;
    options.shared = true;
    options.driver = "DBFNTX";
    ASSERT_TRUE(other.Use(folder.win(kind().table), options));
    dbf::WorkAreas areas;
    EXPECT_EQ(ErrorOf([&] { ASSERT_TRUE(Open(areas)); }), "");
  }
  for (const std::string& file : kind().indexFiles)
    EXPECT_EQ(AgainstTable(folder.win(kind().table), folder.win(file)), "") << file;
  ExpectMarks('\0', "after the rebuild");
}

INSTANTIATE_TEST_SUITE_P(Indexes, SyncMarkTest, ::testing::Bool(), KindName);

}  // namespace

namespace {

// The records of a kind's table as (deletion mark, ID, NAME) lines, without
// those the surviving stations appended (ids from 900 on), and how often
// each of their ids is there.
struct StationRecords {
  std::vector<std::string> others;
  std::map<long, int> stations;
};
StationRecords ReadRecords(const std::string& folder, const Kind& kind) {
  dbf::TableFile t = dbftest::OpenTable(In(folder, kind.table));
  StationRecords out;
  for (std::uint32_t recno = 1; recno <= t.RecordCount(); ++recno) {
    t.GoTo(recno);
    const long id = static_cast<long>(t.GetField("ID").AsNumber());
    if (id >= 900) {
      ++out.stations[id];
      continue;
    }
    out.others.push_back((t.IsDeleted() ? "*" : " ") + std::to_string(id) + " " +
                         rt::AllTrim(t.GetField("NAME").AsString()));
  }
  return out;
}

// The work of a station beside the one that stopped: a seek and a walk in
// each order, then a record of its own appended under the id given.
void StationWork(dbf::WorkArea& area, long id) {
  for (std::size_t order = 1; order <= 2; ++order) {
    Require(area.SetOrder(order));
    area.Seek(rt::Value(order == 1 ? rt::Value(30.0) : rt::Value(std::string("N67"))));
    for (area.GoTop(); !area.Eof(); area.Skip()) {
    }
  }
  Require(area.Append());
  area.FieldPut("ID", static_cast<double>(id));
  area.FieldPut("NAME", "S" + std::to_string(id));
  area.Unlock();
}

// The same work with the append first: the station's first call after the
// stop is the append, so it meets the stopped writer's marks there.
void StationWorkAppendingFirst(dbf::WorkArea& area, long id) {
  Require(area.Append());
  area.FieldPut("ID", static_cast<double>(id));
  area.FieldPut("NAME", "S" + std::to_string(id));
  area.Unlock();
  for (std::size_t order = 1; order <= 2; ++order) {
    Require(area.SetOrder(order));
    area.Seek(rt::Value(order == 1 ? rt::Value(30.0) : rt::Value(std::string("N67"))));
    for (area.GoTop(); !area.Eof(); area.Skip()) {
    }
  }
}

// station <folder> <id> <bag 0/1>: a station that opens the table after
// the stop and does its work; 0 when no error came, 1 otherwise (the error
// on the standard error).
int StationChild(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  try {
    dbf::WorkAreas areas;
    if (!UseWithIndexes(areas, args[0], KindOf(args[2] == "1"), true)) return 101;
    StationWork(areas.CurrentArea(), std::stol(args[1]));
    areas.CloseAll();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

dbftest::ChildRoutine stationChild("station", StationChild);

// gated-station <folder> <id> <bag 0/1>: as "station", from the moment its
// gate opens.
int GatedStationChild(const std::vector<std::string>& args) {
  dbftest::WaitForGate();
  return StationChild(args);
}

dbftest::ChildRoutine gatedStationChild("gated-station", GatedStationChild);

// Four stations share T.DBF with its two NTX files (B.DBF with its bag of
// two tags): one is stopped inside a change at each of its write points;
// two that had the table open all along and one that opens it afterwards
// go on with their work without an error (the first to meet the stopped
// writer's journal puts the table back, the first to meet an index's mark
// rebuilds it in place), every order agrees with the table afterwards, and
// no record is lost or there twice: the stopped writer's records are as
// before or after one of its steps, each station's record is there once.
// The file-lock batch is stopped with its journal left behind at some of
// its write points.
// The stations that had the table open begin with reads, or (third
// parameter) with an append as their first call after the stop.
class StationsGoOnTest : public ::testing::TestWithParam<std::tuple<std::string, bool, bool>>,
                         protected sweeptest::SweepFolders {
 protected:
  const Kind& kind() const { return KindOf(std::get<1>(GetParam())); }
  std::string BagFlag() const { return std::get<1>(GetParam()) ? "1" : "0"; }
  std::vector<std::string> Args(std::uint64_t n, std::size_t steps) const {
    return {std::get<0>(GetParam()), work, std::to_string(n), "1", std::to_string(steps), BagFlag()};
  }
};

TEST_P(StationsGoOnTest, OneStationStoppedInsideAChangeStopsNoOther) {
  const std::string op = std::get<0>(GetParam());
  const std::string table = In(work, kind().table);
  const std::string journal = work + "/" + kind().table + ".qvj";
  std::set<std::vector<std::string>> allowed;
  for (std::size_t k = 0; k <= OperationSteps(op, work).size(); ++k) {
    Reset();
    dbftest::ChildProcess child("kill-sweep", Args(0, k));
    ASSERT_EQ(child.Wait(), 0) << k;
    allowed.insert(ReadRecords(work, kind()).others);
  }
  bool completed = false;
  int journals = 0;  // stops that left the writer's journal behind
  for (std::uint64_t n = 1; !completed && n < 200; ++n) {
    SCOPED_TRACE(op + " stopped at write point " + std::to_string(n));
    Reset();
    dbf::WorkAreas first;
    dbf::WorkAreas second;
    ASSERT_TRUE(UseWithIndexes(first, work, kind(), true));
    ASSERT_TRUE(UseWithIndexes(second, work, kind(), true));
    {
      dbftest::ChildProcess stopped("kill-sweep", Args(n, 99));
      completed = stopped.Wait() == 0;
    }
    if (fs::exists(journal)) ++journals;
    const auto stationWork = std::get<2>(GetParam()) ? StationWorkAppendingFirst : StationWork;
    EXPECT_EQ(ErrorOf([&] { stationWork(first.CurrentArea(), 901); }), "");
    EXPECT_EQ(dbftest::RunChildProcess("station", {work, "902", BagFlag()}), 0);
    EXPECT_EQ(ErrorOf([&] { stationWork(second.CurrentArea(), 903); }), "");
    first.CloseAll();
    second.CloseAll();
    EXPECT_FALSE(fs::exists(journal));
    for (const std::string& index : kind().indexFiles) {
      EXPECT_FALSE(ChangeMarked(In(work, index), table)) << index;
      EXPECT_EQ(AgainstTable(table, In(work, index)), "") << index;
    }
    StationRecords records = ReadRecords(work, kind());
    // An append stopped before its unit was stored is gone: its record
    // stands deleted and blank.
    const std::vector<std::string> stoppedAppends = records.others;
    while (!records.others.empty() && records.others.back() == "*0 ") records.others.pop_back();
    EXPECT_TRUE(allowed.count(records.others)) << ::testing::PrintToString(stoppedAppends);
    EXPECT_EQ(records.stations, (std::map<long, int>{{901, 1}, {902, 1}, {903, 1}}));
  }
  EXPECT_TRUE(completed);
  if (op == "batch") {
    EXPECT_GT(journals, 0);
  }
}

std::string StationsName(const ::testing::TestParamInfo<StationsGoOnTest::ParamType>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "Bag" : "Ntx") +
         (std::get<2>(info.param) ? "AppendingFirst" : "");
}

INSTANTIATE_TEST_SUITE_P(Stations, StationsGoOnTest,
                         ::testing::Combine(::testing::Values("append", "update", "batch"), ::testing::Bool(),
                                            ::testing::Values(false)),
                         StationsName);
INSTANTIATE_TEST_SUITE_P(AppendingFirst, StationsGoOnTest,
                         ::testing::Combine(::testing::Values("batch"), ::testing::Bool(),
                                            ::testing::Values(true)),
                         StationsName);

// A station stopped at any write point of a unit (two records changed
// under their locks, with appends) never stops the unit of another station
// that takes a journal: a station that had the table open all along
// changes two other records under their locks, stores them by Unlock and
// closes without an error (a journal the stopped writer left before it
// marked the table goes at that store); its changes are there, no journal
// is left and every order agrees with the table.
class JournaledSurvivorTest : public ::testing::TestWithParam<bool>,
                              protected sweeptest::SweepFolders {};

TEST_P(JournaledSurvivorTest, AStoppedWritersJournalNeverStopsAnotherStationsUnit) {
  const Kind& kind = KindOf(GetParam());
  const std::string table = In(work, kind.table);
  const std::string journal = work + "/" + kind.table + ".qvj";
  bool completed = false;
  int journals = 0;  // stops that left the writer's journal behind
  for (std::uint64_t n = 1; !completed && n < 200; ++n) {
    SCOPED_TRACE("stopped at write point " + std::to_string(n));
    Reset();
    dbf::WorkAreas survivor;
    ASSERT_TRUE(UseWithIndexes(survivor, work, kind, true));
    {
      dbftest::ChildProcess stopped("kill-sweep", {"unit", work, std::to_string(n), "1", "99", GetParam() ? "1" : "0"});
      completed = stopped.Wait() == 0;
    }
    if (fs::exists(journal)) ++journals;
    EXPECT_EQ(ErrorOf([&] {
                dbf::WorkArea& area = survivor.CurrentArea();
                area.GoTo(1);
                Require(area.RLock());
                area.FieldPut("NAME", "W1");
                Require(area.RLock(4, true));
                area.GoTo(4);
                area.FieldPut("NAME", "W4");
                area.Unlock();
                survivor.CloseAll();
              }),
              "");
    EXPECT_FALSE(fs::exists(journal));
    const std::string state = Snapshot(table);
    EXPECT_NE(state.find("|W1 "), std::string::npos) << state;
    EXPECT_NE(state.find("|W4 "), std::string::npos) << state;
    for (const std::string& index : kind.indexFiles) EXPECT_EQ(AgainstTable(table, In(work, index)), "") << index;
    if (HasFailure()) return;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(journals, 0);
}

INSTANTIATE_TEST_SUITE_P(Indexes, JournaledSurvivorTest, ::testing::Bool(), KindName);

// Two or four stations open the table at the same moment after a writer
// stopped inside a change (its indexes carry its mark, the table holds a
// record they lack): none of them is refused, whoever meets the mark first
// rebuilds the index while the others wait for it, and every order agrees
// with the table afterwards.
class OpeningAtOnceTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(OpeningAtOnceTest, NoStationIsRefusedAndTheIndexesAreRebuilt) {
  const auto& [stations, bag] = GetParam();
  const Kind& kind = KindOf(bag);
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  const std::string work = root.native("work");
  const std::string table = In(work, kind.table);
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
    {
      dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
      t.AppendBlank();
      t.PutField("ID", 99);
      t.PutField("NAME", "OHNE");
    }
    if (bag) {
      dbf::TableFile t = dbftest::OpenTable(table);
      dbf::CdxBag::Open(In(work, "B.cdx"), t.GetStructure()).SetChangeMark(true);
    } else {
      for (const std::string& index : kind.indexFiles) dbf::NtxIndex::Open(In(work, index)).SetChangeMark(true);
    }
    std::vector<std::unique_ptr<dbftest::ChildProcess>> children;
    for (int i = 0; i < stations; ++i) {
      children.push_back(std::make_unique<dbftest::ChildProcess>(
          "gated-station", std::vector<std::string>{work, std::to_string(910 + i), bag ? "1" : "0"}, true));
    }
    for (auto& child : children) child->OpenGate();
    std::map<long, int> expected;
    for (int i = 0; i < stations; ++i) {
      EXPECT_EQ(children[static_cast<std::size_t>(i)]->Wait(), 0) << "station " << i;
      expected[910 + i] = 1;
    }
    for (const std::string& index : kind.indexFiles) {
      EXPECT_FALSE(ChangeMarked(In(work, index), table)) << index;
      EXPECT_EQ(AgainstTable(table, In(work, index)), "") << index;
    }
    EXPECT_EQ(ReadRecords(work, kind).stations, expected);
  }
}

std::string OpeningName(const ::testing::TestParamInfo<OpeningAtOnceTest::ParamType>& info) {
  return std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Bag" : "Ntx");
}

INSTANTIATE_TEST_SUITE_P(Stations, OpeningAtOnceTest, ::testing::Combine(::testing::Values(2, 4), ::testing::Bool()),
                         OpeningName);

// appender <folder> <bag 0/1>: a station that opens the table, tells its
// parent so, and once its gate opens appends a record (ID 950); 0 when no
// call raised (the error on the standard error).
int AppenderChild(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  // Long enough for the unit beside it; short enough for a quick failure.
  dbf::SetLockWaitLimit(5000);
  try {
    dbf::WorkAreas areas;
    if (!UseWithIndexes(areas, args[0], KindOf(args[1] == "1"), true)) return 101;
    dbftest::ReportToParent();
    dbftest::WaitForGate();
    dbf::WorkArea& area = areas.CurrentArea();
    Require(area.Append());
    area.FieldPut("ID", 950.0);
    area.FieldPut("NAME", "A950");
    area.Unlock();
    areas.CloseAll();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

dbftest::ChildRoutine appenderChild("appender", AppenderChild);

// A unit of two records (both locked, both changed, then Unlock) beside a
// station that appends while the unit holds its keys' lock: the append
// waits for the unit, not the unit for the append. Neither call waits up to
// the lock limit, the unit's Unlock and Close raise nothing, and the table
// holds exactly what both stored.
class LockOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(LockOrderTest, AUnitAndAnAppendNeverWaitForEachOther) {
  const bool bag = GetParam();
  const Kind& kind = KindOf(bag);
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  const std::string work = root.native("work");
  fs::create_directories(work);
  MakeStart(work);
  const std::string table = In(work, kind.table);
  dbftest::ChildProcess appender("appender", {work, bag ? "1" : "0"}, true, true);
  ASSERT_TRUE(appender.WaitForReport());
  dbf::WorkAreas areas;
  ASSERT_TRUE(UseWithIndexes(areas, work, kind, true));
  dbf::WorkArea& area = areas.CurrentArea();
  const std::string error = ErrorOf([&] {
    Require(area.RLock(3));
    Require(area.RLock(6, true));
    area.GoTo(3);
    area.FieldPut("NAME", "U3");
    // Written into the unit: its NAME key is held back under the lock.
    area.GoTo(6);
    appender.OpenGate();
    // The append is under way meanwhile (most likely waiting for the lock).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    area.FieldPut("NAME", "U6");
    area.Unlock();
    areas.CloseAll();
  });
  EXPECT_EQ(error, "");
  EXPECT_EQ(appender.Wait(), 0);
  for (const std::string& index : kind.indexFiles) EXPECT_EQ(AgainstTable(table, In(work, index)), "") << index;
  const StationRecords records = ReadRecords(work, kind);
  EXPECT_EQ(records.others, (std::vector<std::string>{" 10 N69", " 20 N68", " 30 U3", "*40 N66", " 50 N65", " 60 U6"}));
  EXPECT_EQ(records.stations, (std::map<long, int>{{950, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Indexes, LockOrderTest, ::testing::Bool(), KindName);

}  // namespace
