// The operations that rewrite whole files (Pack, Zap, SortRecords, a new
// order, a reindex; Copy and Sort onto a table with a bag, DbCreate over a
// table, MoveTable onto one), on a table with NTX files and on one with a
// bag, against every fault the file layer's seams (platform/os/kill_point.h)
// can put at each of their steps: a full disk at each file step, a read
// error at each read, a failing sync at each sync, a kill at each file step,
// and a power cut before each step (power_cut.h).
//
// After each, the next user's open finds the table, its memo texts and
// every order as before the operation or as after it (every order holds
// exactly the keys of the table's records), no file left over, never a
// crash, never a table it cannot open; and the operation run again
// succeeds. A call that returned left it as after; one that raised as
// before, or (but for Zap, Copy, Sort and DbCreate, which raise only when
// nothing changed) as after, finished. A move may also stop with its
// target placed and its source still whole, or with the source's memo file
// alone left (its table goes first, so that no table stands without it).
//
// Each operation runs in a helper process, so that a crash is seen as one
// and the next case goes on; the power cuts replay the steps of one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/power_cut.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::AgainstTable;
using sweeptest::In;
using sweeptest::Kind;
using sweeptest::KindOf;
using sweeptest::Snapshot;
using sweeptest::kBag;

// The faults, one per sweep.
enum class Fault { kNone, kFullDisk, kReadError, kSyncError, kKill, kPowerCut };

const std::map<Fault, std::string>& FaultNames() {
  static const std::map<Fault, std::string> names = {{Fault::kNone, "None"},         {Fault::kFullDisk, "FullDisk"},
                                                     {Fault::kReadError, "ReadError"}, {Fault::kSyncError, "SyncError"},
                                                     {Fault::kKill, "Kill"},         {Fault::kPowerCut, "PowerCut"}};
  return names;
}

Fault FaultNamed(const std::string& name) {
  for (const auto& [fault, text] : FaultNames())
    if (text == name) return fault;
  throw std::runtime_error("unknown fault " + name);
}

// Arms a fault at its n-th point (file step, read or sync).
void Arm(Fault fault, std::uint64_t n) {
  switch (fault) {
    case Fault::kFullDisk: os::FailAtFileStep(n); break;
    case Fault::kReadError: os::FailAtRead(n); break;
    case Fault::kSyncError: os::FailAtSync(n); break;
    case Fault::kKill: os::KillAtFileStep(n); break;
    case Fault::kNone:
    case Fault::kPowerCut: break;
  }
}

// Whether the armed fault's point was reached.
bool Reached(Fault fault, std::uint64_t n) {
  switch (fault) {
    case Fault::kFullDisk: return os::FileStepsTaken() >= n;
    case Fault::kReadError: return os::ReadsTaken() >= n;
    case Fault::kSyncError: return os::SyncsTaken() >= n;
    default: return false;
  }
}

void PrintTo(Fault fault, std::ostream* out) { *out << FaultNames().at(fault); }

void DisarmAll() {
  os::FailAtFileStep(0);
  os::FailAtRead(0);
  os::FailAtSync(0);
  os::KillAtFileStep(0);
}

// The table an operation changes, as the next user opens it: its driver,
// the NTX files that may belong to it (those that stand are opened), and
// for MoveTable the source, which goes with the move.
struct Subject {
  std::string table;
  std::string driver;
  std::vector<std::string> ntx;
  std::string movedFrom;
};

const std::vector<std::string> kOperations = {"Pack",     "Zap",        "SortRecords", "NewOrder", "Reindex",
                                              "CopyOnto", "SortOnto",   "DbCreate",    "MoveTable"};

bool OntoTarget(const std::string& op) { return op == "CopyOnto" || op == "SortOnto" || op == "MoveTable"; }

Subject SubjectOf(const std::string& op, const Kind& kind) {
  if (OntoTarget(op)) return {"S.DBF", std::string(dbf::kDriverCdx), {}, op == "MoveTable" ? kind.table : ""};
  Subject subject{kind.table, kind.driver, {}, ""};
  if (kind.driver != kBag.driver) {
    subject.ntx = kind.indexFiles;
    if (op == "NewOrder") subject.ntx.push_back("NEU.NTX");
  }
  return subject;
}

// Makes an order anew (a tag of the structural bag, or an NTX file).
void MakeOrder(dbf::WorkArea& area, const std::string& folder, const Kind& kind, const std::string& name,
            const std::string& key) {
  dbf::OrderCreation creation;
  if (kind.driver == kBag.driver) {
    creation.tag = name;
  } else {
    creation.bag = In(folder, name);
  }
  creation.keyExpression = key;
  if (!area.OrderCreate(creation)) throw std::runtime_error("OrderCreate refused: " + name);
}

// Runs an operation on the start tables in `folder`; `arm` is called once
// the tables it works on are open, right before the operation, `returned`
// once the operation returned (before the area's close). Raises what the
// operation or the close after it raised.
void RunOperation(const std::string& op, const Kind& kind, const std::string& folder,
                  const std::function<void()>& arm, const std::function<void()>& returned = [] {}) {
  if (op == "DbCreate") {
    arm();
    dbf::DbCreate(In(folder, kind.table), dbf::StructureToRows(sweeptest::kLayout), kind.driver);
    returned();
    return;
  }
  if (op == "MoveTable") {
    arm();
    const os::Status moved = dbf::MoveTable(In(folder, kind.table), In(folder, "S.DBF"));
    if (!moved.ok()) throw std::runtime_error(moved.message());
    returned();
    return;
  }
  dbf::WorkAreas areas;
  if (!sweeptest::UseWithIndexes(areas, folder, kind, false)) throw std::runtime_error("Use refused");
  dbf::WorkArea& area = areas.CurrentArea();
  arm();
  if (op == "Pack") {
    area.Pack();
  } else if (op == "Zap") {
    area.Zap();
  } else if (op == "SortRecords") {
    area.SortRecords("NAME");
  } else if (op == "NewOrder") {
    MakeOrder(area, folder, kind, kind.driver == kBag.driver ? "NAMEID" : "NEU.NTX", "NAME+STR(ID,6)");
  } else if (op == "Reindex") {
    const auto& orders = kind.driver == kBag.driver ? sweeptest::kTags : sweeptest::kIndexes;
    for (const auto& [name, key] : orders) MakeOrder(area, folder, kind, name, key);
  } else if (op == "CopyOnto") {
    area.Copy(In(folder, "S.DBF"));
  } else if (op == "SortOnto") {
    area.Sort(In(folder, "S.DBF"), {"NAME/D"});
  } else {
    throw std::runtime_error("unknown operation " + op);
  }
  returned();
  areas.CloseAll();
}

// How a helper's run ended.
enum Outcome {
  kUntouched = 0,     // returned, the fault not reached: the sweep is through
  kReturned = 1,      // returned although the fault was reached
  kRaised = 2,        // the operation raised (the error on the standard error)
  kCloseRaised = 3,   // the operation returned, the close after it raised
};

// whole-file <operation> <bag 0/1> <folder> <fault> <n>: runs the operation
// with the fault armed at its n-th point; its Outcome. A kill ends the
// helper.
int WholeFileChild(const std::vector<std::string>& args) {
  if (args.size() != 5) return 100;
  rt::ProcessSettings().ansi = false;
  rt::SetNetErr(false);
  const Fault fault = FaultNamed(args[3]);
  const std::uint64_t n = std::stoull(args[4]);
  bool returned = false;
  try {
    RunOperation(args[0], KindOf(args[1] == "1"), args[2], [&] { Arm(fault, n); }, [&] { returned = true; });
  } catch (const std::exception& error) {
    DisarmAll();
    std::fprintf(stderr, "%s\n", error.what());
    return returned ? kCloseRaised : kRaised;
  }
  const bool reached = Reached(fault, n);
  DisarmAll();
  return reached ? kReturned : kUntouched;
}

dbftest::ChildRoutine wholeFileChild("whole-file", WholeFileChild);

using Param = std::tuple<std::string, bool, Fault>;

std::string CaseName(const ::testing::TestParamInfo<Param>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "Bag" : "Ntx") + FaultNames().at(std::get<2>(info.param));
}

class WholeFileSweep : public ::testing::TestWithParam<Param>, protected sweeptest::SweepFolders {
 protected:
  WholeFileSweep() { MakeTarget(start); }

  const std::string& op() const { return std::get<0>(GetParam()); }
  bool bag() const { return std::get<1>(GetParam()); }
  const Kind& kind() const { return KindOf(bag()); }
  Fault fault() const { return std::get<2>(GetParam()); }
  Subject subject() const { return SubjectOf(op(), kind()); }

  // The target the operations onto a table write over: S.DBF with three
  // records, their memo texts and a structural bag of two tags.
  static void MakeTarget(const std::string& folder) {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    options.driver = std::string(dbf::kDriverCdx);
    if (!areas.Use(In(folder, "S.DBF"), options)) throw std::runtime_error("S.DBF");
    dbf::WorkArea& area = areas.CurrentArea();
    for (int i = 1; i <= 3; ++i) {
      area.Append();
      sweeptest::Fill(500 + i, "Z" + std::to_string(i), "Ziel " + std::to_string(i), false)(area);
    }
    for (const auto& [tag, key] : sweeptest::kTags) MakeOrder(area, folder, kBag, tag, key);
    areas.CloseAll();
  }

  // Runs the operation in a helper with the fault armed at its n-th point.
  int Run(Fault armed, std::uint64_t n) {
    dbftest::ChildProcess child("whole-file", {op(), bag() ? "1" : "0", work, FaultNames().at(armed),
                                               std::to_string(n)});
    return child.Wait();
  }

  // The records of the subject with their memo texts (or what keeps them
  // from being read), and whether the source of a move stands.
  std::string Records() const {
    const Subject s = subject();
    std::string out = fs::exists(work + "/" + s.table) ? Snapshot(In(work, s.table)) : "keine Tabelle\n";
    if (!s.movedFrom.empty()) {
      const std::string memo = s.movedFrom.substr(0, s.movedFrom.size() - 4) + ".DBT";
      out += std::string("Quelle: ") + (fs::exists(work + "/" + s.movedFrom) ? "Tabelle " : "") +
             (fs::exists(work + "/" + memo) ? "Memo" : "") + "\n";
    }
    return out;
  }

  // The subject's orders as they stand: the NTX files there are, or the
  // tags of its structural bag.
  std::vector<std::string> OrderFiles() const {
    std::vector<std::string> files;
    const Subject s = subject();
    for (const std::string& file : s.ntx)
      if (fs::exists(work + "/" + file)) files.push_back(file);
    if (s.driver == kBag.driver) {
      const std::string bagFile = s.table.substr(0, s.table.size() - 4) + ".cdx";
      if (fs::exists(work + "/" + bagFile)) files.push_back(bagFile);
    }
    return files;
  }

  std::string Tags(const std::string& bagFile) const {
    dbf::TableFile t = dbftest::OpenTable(In(work, subject().table));
    dbf::CdxBag opened = dbf::CdxBag::Open(In(work, bagFile), t.GetStructure(), true);
    std::string out;
    for (std::size_t i = 0; i < opened.tagCount(); ++i) out += opened.tag(i).name() + " ";
    return out;
  }

  // What the next user finds: the records (with the source of a move),
  // files left over, and each order (its name, its tags, and whether it
  // holds exactly the keys of the table's records), once the next user
  // opened the table with its orders (which rebuilds what a stopped writer
  // marked); and why that open failed, if it did.
  struct Found {
    std::string records;
    std::string leftovers;
    std::string orders;
    std::string openError;
    std::string Whole() const { return records + leftovers + orders; }
  };

  Found NextUser() {
    const Subject s = subject();
    Found found;
    found.records = Records();
    std::vector<std::string> orders = OrderFiles();
    // The NTX files beside a table DbCreate made anew belong to the old one.
    if (op() == "DbCreate" && !startRecords_.empty() && found.records != startRecords_) {
      orders.erase(std::remove_if(orders.begin(), orders.end(), [](const std::string& f) { return !sweeptest::IsBag(f); }),
                   orders.end());
    }
    if (fs::exists(work + "/" + s.table)) {
      try {
        dbf::WorkAreas areas;
        dbf::UseOptions options;
        options.shared = true;
        options.driver = s.driver;
        if (!areas.Use(In(work, s.table), options)) {
          found.openError = "Use refused";
        } else {
          for (const std::string& file : orders)
            if (!sweeptest::IsBag(file) && !areas.CurrentArea().OrderListAdd(In(work, file)))
              found.openError = "OrderListAdd refused: " + file;
        }
        areas.CloseAll();
      } catch (const std::exception& error) {
        found.openError = error.what();
      }
    }
    // Files neither the start nor a run without a fault leaves (temporary
    // copies, build files) are gone once the next user opened the table.
    for (const std::string& name : Names())
      if (!startNames_.count(name) && !afterNames_.count(name)) found.leftovers += "übrig: "_a + name + "\n";
    for (const std::string& file : orders) {
      found.orders += file + ":";
      if (!found.openError.empty()) {
        found.orders += " nicht geprüft\n"_a;
        continue;
      }
      try {
        if (sweeptest::IsBag(file)) found.orders += " " + Tags(file);
        const std::string against = AgainstTable(In(work, s.table), In(work, file));
        found.orders += against.empty() ? " in Ordnung\n" : " " + against + "\n";
      } catch (const std::exception& error) {
        found.orders += std::string(" ") + error.what() + "\n";
      }
    }
    return found;
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
    return names;
  }

  // The state the start leaves, and the one a run without a fault leaves.
  void Expected() {
    Reset();
    startNames_ = Names();
    startRecords_ = Records();
    before_ = NextUser();
    EXPECT_EQ(before_.openError, "") << "the start";
    Reset();
    EXPECT_EQ(Run(Fault::kNone, 0), kUntouched) << "a run without a fault";
    afterNames_ = Names();
    after_ = NextUser();
    EXPECT_EQ(after_.openError, "") << "after a run without a fault";
    // Only a reindex leaves what the next user sees as it was.
    if (op() != "Reindex") {
      ASSERT_NE(after_.Whole(), before_.Whole());
    }
  }

  // After a fault: the next user opens the table and finds it as before or
  // as after (`returned`: the call returned, so as after; `raised`: as
  // before); then the operation run again succeeds and leaves it as after.
  // The state found (0: before, 1: after, -1: neither). Each point that
  // fails is also told in one line: what the next user found of the
  // records and of the orders (before, after, or what), and what was left.
  int Check(const std::string& where, bool returned, bool raised) {
    SCOPED_TRACE(where);
    const Found state = NextUser();
    const std::string whole = state.Whole();
    EXPECT_EQ(state.openError, "") << "the next user's open\n" << whole;
    int found = whole == before_.Whole() ? 0 : whole == after_.Whole() ? 1 : -1;
    if (before_.Whole() == after_.Whole() && found == 0) found = returned ? 1 : 0;
    // A move stopped before it erased its source, or between the source's
    // table and its memo file (the table goes first): the target whole,
    // the source whole or its memo file alone left.
    const bool sourceKept = op() == "MoveTable" && (whole == MovedSourceLeft("Tabelle Memo").Whole() ||
                                                    whole == MovedSourceLeft("Memo").Whole());
    EXPECT_TRUE(found != -1 || sourceKept) << "neither before nor after:\n"
                                           << whole << "before:\n"
                                           << before_.Whole() << "after:\n"
                                           << after_.Whole();
    if (returned) {
      EXPECT_EQ(whole, after_.Whole()) << "the call returned";
    } else if (raised && NothingChangedWhenRaising()) {
      EXPECT_EQ(whole, before_.Whole()) << "the call raised";
    }
    std::string again;
    // Run again: a move whose source table went has nothing to move.
    if (op() != "MoveTable" || fs::exists(work + "/" + subject().movedFrom)) {
      const int code = Run(Fault::kNone, 0);
      EXPECT_EQ(code, kUntouched) << "the operation run again";
      const Found rerun = NextUser();
      EXPECT_EQ(rerun.Whole(), after_.Whole()) << "after the operation run again";
      if (code != kUntouched) again = " run again: " + std::to_string(code) + ";";
      if (rerun.Whole() != after_.Whole()) again += " after the run again: " + Which(rerun) + ";";
    }
    const bool wrong = !state.openError.empty() || (found == -1 && !sourceKept) || (returned && found != 1) ||
                       (raised && NothingChangedWhenRaising() && found != 0);
    if (wrong || !again.empty()) {
      std::printf("! %s, %s %s: %s;%s\n", CaseName({GetParam(), 0}).c_str(), where.c_str(),
                  returned ? "returned" : raised ? "raised" : "-", Which(state).c_str(), again.c_str());
    }
    return found;
  }

  // Zap, Copy and Sort (which writes as Copy does) and DbCreate raise only
  // when nothing changed; the others may also raise once they finished
  // what already stood (nothing is half then).
  bool NothingChangedWhenRaising() const {
    return op() == "Zap" || op() == "CopyOnto" || op() == "SortOnto" || op() == "DbCreate";
  }

  // The state after a move whose source's files (`left`) still stand.
  Found MovedSourceLeft(const std::string& left) const {
    Found kept = after_;
    const std::size_t source = kept.records.rfind("Quelle: ");
    if (source != std::string::npos) kept.records = kept.records.substr(0, source) + "Quelle: " + left + "\n";
    return kept;
  }

  // What of a state is as before or as after, in one line.
  std::string Which(const Found& state) const {
    auto like = [](const std::string& part, const std::string& before, const std::string& after) {
      if (part == before && part == after) return std::string("=");
      if (part == before) return std::string("before");
      if (part == after) return std::string("after");
      std::string text = part;
      std::replace(text.begin(), text.end(), '\n', '/');
      return "[" + text + "]";
    };
    std::string out = "records " + like(state.records, before_.records, after_.records) + ", orders " +
                      like(state.orders, before_.orders, after_.orders);
    if (!state.leftovers.empty()) out += ", " + like(state.leftovers, "", "");
    if (!state.openError.empty()) out += ", open: " + state.openError;
    return out;
  }

  // A fault the helper meets at its n-th point, n = 1, 2, ... until a run
  // no longer reaches it.
  void SweepInHelper() {
    int points = 0;
    int raised = 0;
    int crashed = 0;
    std::map<int, int> found;
    for (std::uint64_t n = 1; n <= 5000; ++n) {
      Reset();
      const int code = Run(fault(), n);
      if (code == kUntouched) break;  // the run no longer reaches the point
      ++points;
      const std::string where = FaultNames().at(fault()) + " at point " + std::to_string(n);
      if (fault() != Fault::kKill && code == -1) {
        ++crashed;
        ADD_FAILURE() << where << ": the helper crashed";
      } else if (code > kCloseRaised || (fault() == Fault::kKill && code != -1)) {
        ADD_FAILURE() << where << ": the helper ended with " << code;
      }
      if (code == kRaised || code == kCloseRaised) ++raised;
      // Opened exclusively, what the operation wrote may wait for the close: a close
      // that raised may leave either state.
      ++found[Check(where, code == kReturned, code == kRaised)];
      if (HasFatalFailure()) return;
    }
    // A DbCreate of a table without a bag reads nothing.
    if (fault() != Fault::kReadError || op() != "DbCreate") {
      EXPECT_GT(points, 0);
    }
    std::printf("%s: %d points, %d raised, %d crashed; the next user found %d before, %d after, %d neither\n",
                CaseName({GetParam(), 0}).c_str(), points, raised, crashed, found[0], found[1], found[-1]);
  }

  // Power cuts before each step of one run, the steps no sync covered kept
  // in each way a power cut keeps them. Once the run returned (its close
  // too: opened exclusively, what an operation wrote may wait for it) the state is
  // the one after.
  void SweepPowerCuts() {
    Reset();
    const std::string folder = fs::canonical(work).string();
    const std::map<std::string, std::string> startFiles = sweeptest::FilesOf(folder);
    std::vector<sweeptest::Recorded> steps;
    os::RecordFileSteps(sweeptest::Record(steps));
    RunOperation(op(), kind(), work, [] {});
    os::RecordFileSteps({});
    const std::size_t returnedAt = steps.size();
    const sweeptest::PowerCut cut(steps, startFiles);
    std::map<int, int> found;
    for (std::size_t point = 0; point <= steps.size(); ++point) {
      for (auto keep : {sweeptest::PowerCut::Keep::kNone, sweeptest::PowerCut::Keep::kAll,
                        sweeptest::PowerCut::Keep::kSome, sweeptest::PowerCut::Keep::kAllButFolders}) {
        const std::string where = "power cut before step " + std::to_string(point) + " of " +
                                  std::to_string(steps.size()) + ", kept " + std::to_string(static_cast<int>(keep));
        sweeptest::LayDown(folder, cut.At(point, keep, static_cast<std::uint32_t>(point * 7 + 1)));
        ++found[Check(where, point >= returnedAt, false)];
        if (HasFatalFailure()) return;
      }
    }
    std::printf("%s: %zu steps; the next user found %d before, %d after, %d neither\n",
                CaseName({GetParam(), 0}).c_str(), steps.size(), found[0], found[1], found[-1]);
  }

  std::set<std::string> startNames_;
  std::set<std::string> afterNames_;
  std::string startRecords_;
  Found before_;
  Found after_;
};

TEST_P(WholeFileSweep, LeavesBeforeOrAfterAndRunsAgain) {
  sweeptest::Disarm disarm;
  Expected();
  if (HasFatalFailure()) return;
  if (fault() == Fault::kPowerCut) {
    SweepPowerCuts();
  } else {
    SweepInHelper();
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, WholeFileSweep,
                         ::testing::Combine(::testing::ValuesIn(kOperations), ::testing::Bool(),
                                            ::testing::Values(Fault::kFullDisk, Fault::kReadError, Fault::kSyncError,
                                                              Fault::kKill, Fault::kPowerCut)),
                         CaseName);

}  // namespace
