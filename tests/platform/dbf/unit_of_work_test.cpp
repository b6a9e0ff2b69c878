// A unit of work against a full disk, a failing index and a power cut: the
// file layer's seams (platform/os/kill_point.h) fail the n-th file step as
// a full disk does, or record every step so that the files can be rebuilt
// as a power cut at any point leaves them.
//
// A call that raises has stored nothing of itself; a unit that cannot be
// stored leaves the table, its memo texts and its indexes as before it; a
// unit whose Commit returned survives a power cut, and none survives in
// part.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/dbf_header.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/power_cut.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::AgainstTable;
using sweeptest::ChangeMarked;
using sweeptest::Disarm;
using sweeptest::FilesOf;
using sweeptest::Fill;
using sweeptest::In;
using sweeptest::IsBag;
using sweeptest::Kind;
using sweeptest::KindName;
using sweeptest::KindOf;
using sweeptest::LayDown;
using sweeptest::MakeStart;
using sweeptest::PowerCut;
using sweeptest::Record;
using sweeptest::Recorded;
using sweeptest::Require;
using sweeptest::Snapshot;
using sweeptest::UnitNamed;
using sweeptest::UnitOfWork;
using sweeptest::UseWithIndexes;
using sweeptest::WithoutTrailingBlanks;
using dbftest::ErrorOf;

class UnitOfWorkSweep : public ::testing::TestWithParam<std::tuple<std::string, bool, bool>>,
                        protected sweeptest::SweepFolders {
 protected:
  const std::string& op() const { return std::get<0>(GetParam()); }
  bool shared() const { return std::get<1>(GetParam()); }
  const Kind& kind() const { return KindOf(std::get<2>(GetParam())); }
  std::string Table() const { return In(work, kind().table); }

  dbf::WorkArea& Use(dbf::WorkAreas& areas) {
    if (!UseWithIndexes(areas, work, kind(), shared())) throw std::runtime_error("refused");
    return areas.CurrentArea();
  }

  // The table as the next open finds it; a shared unit's blank appends
  // count as "before".
  std::string State() {
    const std::string state = Snapshot(Table());
    return shared() ? WithoutTrailingBlanks(state) : state;
  }

  // The state after the whole unit, undisturbed.
  std::string After() {
    Reset();
    dbf::WorkAreas areas;
    dbf::WorkArea& area = Use(areas);
    const UnitOfWork unit = UnitNamed(op());
    unit.prepare(area);
    unit.store(area);
    areas.CloseAll();
    return State();
  }

  // Every index agrees with the table once an open that holds the table
  // exclusively has rebuilt what was marked.
  void ExpectIndexesInStep() {
    {
      dbf::WorkAreas areas;
      ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
      areas.CloseAll();
    }
    for (const std::string& file : kind().indexFiles) EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
  }
};

std::string UnitName(const ::testing::TestParamInfo<UnitOfWorkSweep::ParamType>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "Shared" : "Exclusive") +
         (std::get<2>(info.param) ? "Bag" : "Ntx");
}

// The disk is full at the n-th file step from the unit's first call on, for
// every n: the call that meets it raises, and a close on the still full
// disk raises as well and leaves the table as before the unit (unless the
// unit's Commit had returned: then as after it).
TEST_P(UnitOfWorkSweep, OnAFullDiskACloseThatCannotStoreLeavesTheStateBefore) {
  Disarm disarm;
  const std::string after = After();
  Reset();
  const std::string before = State();
  int failed = 0;
  for (std::uint64_t n = 1; n < 400; ++n) {
    SCOPED_TRACE("disk full at file step " + std::to_string(n));
    Reset();
    bool raised = false;
    bool committed = false;
    bool closeRaised = false;
    bool waiting = false;
    std::uint64_t steps = 0;
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Use(areas);
      const UnitOfWork unit = UnitNamed(op());
      os::FailAtFileStep(n);
      try {
        unit.prepare(area);
        unit.store(area);
        committed = true;
      } catch (const rt::RuntimeError& error) {
        raised = true;
        EXPECT_NE(std::string(error.what()).find("Speicherplatz"), std::string::npos) << error.what();
      }
      steps = os::FileStepsTaken();
      // Something of the unit waits to be stored (not so where the unit's
      // first append raised).
      waiting = raised && !area.Table().StoredAsIs();
      // Still full: the close's first step fails too.
      if (raised) os::FailAtFileStep(1);
      closeRaised = !ErrorOf([&] { areas.CloseAll(); }).empty();
      os::FailAtFileStep(0);
    }
    if (raised) ++failed;
    if (waiting) {
      EXPECT_TRUE(closeRaised);
    }
    EXPECT_EQ(State(), committed ? after : before);
    ExpectIndexesInStep();
    EXPECT_FALSE(fs::exists(work + "/" + kind().table + ".qvj"));
    if (!raised && !closeRaised && steps < n) break;
  }
  EXPECT_GT(failed, 0);
}

// The disk is full at the n-th file step of the unit's Commit, for every
// n: the Commit raises and the changes wait; once space was freed a Commit
// stores the whole unit.
TEST_P(UnitOfWorkSweep, AfterAFailedCommitACommitOnFreedSpaceStoresTheWholeUnit) {
  Disarm disarm;
  const std::string after = After();
  int failed = 0;
  for (std::uint64_t n = 1; n < 400; ++n) {
    SCOPED_TRACE("disk full at file step " + std::to_string(n) + " of the commit");
    Reset();
    bool raised = false;
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Use(areas);
      const UnitOfWork unit = UnitNamed(op());
      unit.prepare(area);
      os::FailAtFileStep(n);
      raised = !ErrorOf([&] { unit.store(area); }).empty();
      os::FailAtFileStep(0);
      if (raised) {
        ++failed;
        // Nothing of the unit is in the table yet (but for a unit too
        // large to wait in memory, whose journal stands).
        if (op() != "bigbatch") {
          EXPECT_FALSE(fs::exists(work + "/" + kind().table + ".qvj"));
        }
        unit.store(area);
      }
      areas.CloseAll();
    }
    EXPECT_EQ(State(), after);
    ExpectIndexesInStep();
    if (!raised) break;
  }
  EXPECT_GT(failed, 0);
}

// The disk is full at the n-th file step of the unit's changes, for every
// n, and has room again afterwards: the unit is spoiled. Its store (Commit,
// Unlock) or, without one, the close stores nothing of it and raises naming
// the first error; the table, its memo texts and its indexes are as before
// the unit, and an area that goes on after the store closes without error.
TEST_P(UnitOfWorkSweep, AnErrorInsideTheUnitLeavesNothingOfItToItsStoreOrClose) {
  Disarm disarm;
  Reset();
  const std::string before = State();
  for (bool storeFirst : {false, true}) {
    int spoiled = 0;
    for (std::uint64_t n = 1; n < 400; ++n) {
      SCOPED_TRACE(std::string(storeFirst ? "store" : "close") + " after disk full at file step " +
                   std::to_string(n));
      Reset();
      std::string first;
      std::string stored;
      std::string closed;
      {
        dbf::WorkAreas areas;
        dbf::WorkArea& area = Use(areas);
        const UnitOfWork unit = UnitNamed(op());
        os::FailAtFileStep(n);
        first = ErrorOf([&] { unit.prepare(area); });
        os::FailAtFileStep(0);
        if (first.empty()) break;
        if (!area.Table().UnitWaits()) continue;  // refused before anything of the unit waited
        ++spoiled;
        if (storeFirst) stored = ErrorOf([&] { unit.store(area); });
        closed = ErrorOf([&] { areas.CloseAll(); });
      }
      const std::string& raised = storeFirst ? stored : closed;
      EXPECT_NE(raised.find("Nichts gespeichert nach dem Fehler: " + first), std::string::npos) << raised;
      if (storeFirst) {
        EXPECT_EQ(closed, "");
      }
      EXPECT_EQ(State(), before);
      ExpectIndexesInStep();
      if (HasFailure()) return;
    }
    EXPECT_GT(spoiled, 0);
  }
}

// The one rule for the calls of a unit, against a full disk at each file
// step of the unit and a device that fails each of its syncs: a call that
// raises leaves the disk as before the unit (and so does the next open),
// and no later call stores the unit but a Commit the caller tries again,
// which stores it whole; a call that returns has stored the unit whole
// (a Commit) or nothing of it. After the first error the caller reacts as
// callers do: Commit; Commit, Unlock, Close; Refresh and Unlock; Close.
TEST_P(UnitOfWorkSweep, ACallThatRaisesStoredNothingAndOnlyACommitTriedAgainStoresTheUnit) {
  Disarm disarm;
  const std::string after = After();
  Reset();
  const std::string before = State();
  enum class Call { kPrepare, kCommit, kUnlock, kRefresh, kClose };
  const char* names[] = {"prepare", "Commit", "Unlock", "Refresh", "Close"};
  const std::vector<std::vector<Call>> reactions = {{Call::kCommit, Call::kClose},
                                                    {Call::kCommit, Call::kUnlock, Call::kClose},
                                                    {Call::kRefresh, Call::kUnlock, Call::kClose},
                                                    {Call::kClose}};
  // The calls that store the unit, as UnitNamed's store makes them.
  std::vector<Call> calls = {Call::kPrepare, Call::kCommit};
  if (op() == "batch" || op() == "bigbatch") calls.push_back(Call::kUnlock);
  calls.push_back(Call::kClose);
  // As the disk holds the table while its areas are open.
  auto onDisk = [&] {
    const std::string state = Snapshot(Table(), {true, false});
    return shared() ? WithoutTrailingBlanks(state) : state;
  };
  for (bool syncFails : {false, true}) {
    int raised = 0;
    for (std::uint64_t n = 1; n < 400; ++n) {
      bool anyRaised = false;
      bool complete = false;
      for (const std::vector<Call>& reaction : reactions) {
        std::string trace = std::string(syncFails ? "sync " : "disk full at file step ") + std::to_string(n) + ":";
        Reset();
        bool stored = false;
        bool failed = false;
        {
          dbf::WorkAreas areas;
          dbf::WorkArea& area = Use(areas);
          const UnitOfWork unit = UnitNamed(op());
          if (syncFails) {
            os::FailAtSync(n);
          } else {
            os::FailAtFileStep(n);
          }
          std::vector<Call> sequence = calls;
          for (std::size_t i = 0; i < sequence.size(); ++i) {
            const Call call = sequence[i];
            const bool waited = call != Call::kClose && area.Used() && area.Table().UnitWaits();
            const std::string error = ErrorOf([&] {
              switch (call) {
                case Call::kPrepare: unit.prepare(area); break;
                case Call::kCommit: area.Commit(); break;
                case Call::kUnlock: area.Unlock(); break;
                case Call::kRefresh: area.Refresh(); break;
                case Call::kClose: areas.CloseAll(); break;
              }
            });
            trace += std::string(" ") + names[static_cast<int>(call)] + (error.empty() ? "" : " raised (" + error + ")");
            SCOPED_TRACE(trace);
            if (!failed && !error.empty()) {
              // The disk works again; the caller reacts.
              failed = true;
              os::FailAtFileStep(0);
              os::FailAtSync(0);
              sequence.resize(i + 1);
              sequence.insert(sequence.end(), reaction.begin(), reaction.end());
            }
            if (error.empty() && call == Call::kCommit && waited) stored = true;
            if (call == Call::kPrepare && error.empty()) continue;
            const std::string disk = onDisk();
            if (!error.empty() && !stored) {
              // Nothing of the unit; or a journal left for the next open.
              if (disk.find("unvollständig"_a) == std::string::npos) {
                EXPECT_EQ(disk, before);
              }
            } else if (failed || call != Call::kUnlock) {
              EXPECT_EQ(disk, stored ? after : before);
            }
            if (HasFailure()) return;
          }
          os::FailAtFileStep(0);
          os::FailAtSync(0);
          complete = !failed;
        }
        SCOPED_TRACE(trace);
        if (failed) anyRaised = true;
        EXPECT_EQ(State(), stored || !failed ? after : before);
        ExpectIndexesInStep();
        EXPECT_FALSE(fs::exists(work + "/" + kind().table + ".qvj"));
        if (HasFailure()) return;
        if (complete) break;
      }
      if (anyRaised) ++raised;
      if (!anyRaised) break;
    }
    EXPECT_GT(raised, 0);
  }
}

// Power cuts: the run's file steps are recorded (power_cut.h); for each
// point of it the files are rebuilt as a power cut leaves them. Every
// rebuilt state opens and holds the unit whole once its Commit returned,
// and before that whole or not at all.

// The recorded order of a journaled unit: the journal and its folder on
// the disk before the first write to the table, the table on the disk
// before the journal goes.
void ExpectJournalOrder(const std::vector<Recorded>& steps, const std::string& table, const std::string& journal) {
  auto find = [&](std::size_t from, auto&& wanted) {
    for (std::size_t i = from; i < steps.size(); ++i)
      if (wanted(steps[i].step)) return i;
    return steps.size();
  };
  const std::size_t journalMade = find(0, [&](const os::FileStep& s) {
    return s.kind == os::FileStepKind::kCreate && s.path == journal;
  });
  ASSERT_LT(journalMade, steps.size()) << "the unit took no journal";
  const std::size_t journalSynced = find(journalMade, [&](const os::FileStep& s) {
    return s.kind == os::FileStepKind::kSync && s.path == journal;
  });
  const std::size_t folderSynced = find(journalMade, [&](const os::FileStep& s) {
    return s.kind == os::FileStepKind::kSyncFolder && s.path == fs::path(journal).parent_path().string();
  });
  const std::size_t tableWritten = find(journalMade, [&](const os::FileStep& s) {
    return s.kind == os::FileStepKind::kWrite && s.path == table;
  });
  const std::size_t journalErased = find(journalMade, [&](const os::FileStep& s) {
    return s.kind == os::FileStepKind::kErase && s.path == journal;
  });
  ASSERT_LT(journalErased, steps.size());
  EXPECT_LT(journalSynced, tableWritten);
  EXPECT_LT(folderSynced, tableWritten);
  bool tableSynced = false;
  for (std::size_t i = tableWritten; i < journalErased; ++i)
    tableSynced = tableSynced || (steps[i].step.kind == os::FileStepKind::kSync && steps[i].step.path == table);
  EXPECT_TRUE(tableSynced) << "the table is not on the disk before its journal goes";
}

TEST_P(UnitOfWorkSweep, APowerCutAnywhereLeavesEveryReturnedCommitAndNoUnitInPart) {
  Disarm disarm;
  const std::string after = After();
  Reset();
  const std::string before = State();
  const std::map<std::string, std::string> startFiles = FilesOf(fs::canonical(work).string());
  std::vector<Recorded> steps;
  std::size_t committedAt = 0;
  {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = Use(areas);
    const UnitOfWork unit = UnitNamed(op());
    os::RecordFileSteps(Record(steps));
    unit.prepare(area);
    unit.store(area);
    committedAt = steps.size();
    areas.CloseAll();
    os::RecordFileSteps({});
  }
  ASSERT_EQ(State(), after);

  // The order on disk: the journal's sync before the first write to the
  // table, the table's sync before the journal goes. A shared unit that
  // only fills in its own appends takes no journal at all.
  const std::string table = fs::canonical(work).string() + "/" + kind().table;
  const std::string journal = table + ".qvj";
  if (op() == "appends" && shared()) {
    for (const Recorded& recorded : steps)
      EXPECT_NE(recorded.step.path, journal) << "filling in the unit's own appends took a journal";
  } else {
    ExpectJournalOrder(steps, table, journal);
  }
  if (HasFailure()) return;

  const PowerCut cut(steps, startFiles);
  const std::string folder = fs::canonical(work).string();
  int whole = 0;
  for (std::size_t point = 0; point <= steps.size(); ++point) {
    for (PowerCut::Keep keep : {PowerCut::Keep::kNone, PowerCut::Keep::kAll, PowerCut::Keep::kSome,
                                PowerCut::Keep::kAllButFolders}) {
      SCOPED_TRACE("power cut before step " + std::to_string(point) + " of " + std::to_string(steps.size()) +
                   ", kept " + std::to_string(static_cast<int>(keep)));
      LayDown(folder, cut.At(point, keep, static_cast<std::uint32_t>(point * 7 + 1)));
      const std::string state = State();
      if (point > committedAt) {
        EXPECT_EQ(state, after);
      } else {
        EXPECT_TRUE(state == before || state == after) << state;
      }
      if (state == after) ++whole;
      ExpectIndexesInStep();
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(whole, 0);
}

INSTANTIATE_TEST_SUITE_P(Units, UnitOfWorkSweep,
                         ::testing::Values(std::make_tuple("batch", true, false), std::make_tuple("batch", true, true),
                                           std::make_tuple("bigbatch", true, false),
                                           std::make_tuple("bigbatch", false, true),
                                           std::make_tuple("unit", false, false), std::make_tuple("unit", false, true),
                                           std::make_tuple("unit", true, false), std::make_tuple("unit", true, true),
                                           std::make_tuple("appends", true, false),
                                           std::make_tuple("appends", true, true)),
                         UnitName);

// Power cuts across several stations' work in shared use: a station
// stores changes with memo texts by Unlock (a change, an append) beside
// another station's change, and then commits; both close; a station packs
// the table exclusively; a last station changes a key and a memo text, appends
// and closes; a station zaps the table exclusively. In every state a power cut
// can leave (as above) the table opens and every memo text reads, every
// index agrees with the table once an open that holds it exclusively has rebuilt
// what was marked, what the first station committed is there once its
// Commit returned, the pack is there once it returned, and no record is
// left once the zap returned.
class SharedPowerCutTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    work = root.native("work");
    fs::create_directories(work);
    MakeStart(work);
  }
  const Kind& kind() const { return KindOf(GetParam()); }
  std::string Table() const { return In(work, kind().table); }
  dbf::WorkArea& Use(dbf::WorkAreas& areas, bool shared) {
    if (!UseWithIndexes(areas, work, kind(), shared)) throw std::runtime_error("refused");
    return areas.CurrentArea();
  }
  static void Change(dbf::WorkArea& area, std::uint32_t recno, const std::string& name, const std::string& memo) {
    area.GoTo(recno);
    Require(area.RLock());
    if (!name.empty()) area.FieldPut("NAME", name);
    area.FieldPut("NOTIZ", memo);
  }

  rt::ScopedSettings settings;
  dbftest::Folder root;
  std::string work;
};

TEST_P(SharedPowerCutTest, EveryStateOpensReadsItsMemosAndKeepsWhatWasCommitted) {
  Disarm disarm;
  const std::string folder = fs::canonical(work).string();
  const std::map<std::string, std::string> startFiles = FilesOf(folder);
  std::vector<Recorded> steps;
  os::RecordFileSteps(Record(steps));
  std::size_t committed = 0;
  std::size_t packed = 0;
  std::size_t zapping = 0;
  std::size_t zapped = 0;
  {
    dbf::WorkAreas first;
    dbf::WorkAreas second;
    dbf::WorkArea& a = Use(first, true);
    dbf::WorkArea& b = Use(second, true);
    Change(a, 2, "A2", "Neu 2");
    a.Unlock();
    Require(a.Append(false));
    Fill(270, "A270", "Neu 270", true)(a);
    Change(b, 3, "B3", "Neu 3");
    b.Unlock();
    Change(a, 5, "", "Neu 5");
    a.Commit();
    committed = steps.size();
    a.Unlock();
    first.CloseAll();
    second.CloseAll();
  }
  {
    dbf::WorkAreas exclusive;
    Use(exclusive, false).Pack();
    packed = steps.size();
    exclusive.CloseAll();
  }
  {
    dbf::WorkAreas last;
    dbf::WorkArea& d = Use(last, true);
    Change(d, 1, "D1", "Neu 1");
    d.Unlock();
    Require(d.Append(false));
    Fill(280, "D280", "Neu 280", true)(d);
    last.CloseAll();
  }
  {
    dbf::WorkAreas exclusive;
    dbf::WorkArea& z = Use(exclusive, false);
    zapping = steps.size();
    z.Zap();
    zapped = steps.size();
    exclusive.CloseAll();
  }
  os::RecordFileSteps({});
  const std::vector<std::string> committedLines = {"|A2        |Neu 2\n", "|A270      |Neu 270\n", "|N65       |Neu 5\n"};

  const PowerCut cut(steps, startFiles);
  for (std::size_t point = 0; point <= steps.size(); ++point) {
    for (PowerCut::Keep keep : {PowerCut::Keep::kNone, PowerCut::Keep::kAll, PowerCut::Keep::kSome,
                                PowerCut::Keep::kAllButFolders}) {
      SCOPED_TRACE("power cut before step " + std::to_string(point) + " of " + std::to_string(steps.size()) +
                   " (committed at " + std::to_string(committed) + ", packed at " + std::to_string(packed) +
                   ", zapped at " + std::to_string(zapped) + "), kept " + std::to_string(static_cast<int>(keep)));
      LayDown(folder, cut.At(point, keep, static_cast<std::uint32_t>(point * 13 + 5)));
      const std::string state = Snapshot(Table());
      EXPECT_EQ(state.find("nicht lesbar"), std::string::npos) << state;
      // A zap under way leaves every record or none.
      const bool none = state.empty() && point > zapping;
      if (point >= zapped) {
        EXPECT_EQ(state, "");
      } else if (point >= committed && !none) {
        for (const std::string& line : committedLines) EXPECT_NE(state.find(line), std::string::npos) << line << state;
      }
      if (point >= packed) {
        // No record the pack removed comes back. A deleted record that may
        // stand at the end is the blank one of the append cut short before
        // its record was filled in (WithoutStoppedAppends).
        const std::string packedState = sweeptest::WithoutStoppedAppends(state);
        EXPECT_EQ(packedState.find("\n*"), std::string::npos) << state;
        EXPECT_NE(packedState.substr(0, 1), "*") << state;
      }
      {
        dbf::WorkAreas areas;
        ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
        areas.CloseAll();
      }
      for (const std::string& file : kind().indexFiles) {
        EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
      }
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, SharedPowerCutTest, ::testing::Bool(), KindName);

// "An error means nothing stored", case by case: a station's change of one
// record (RLock, FieldPut, Unlock) in shared use meets another station that
// stopped inside a change (the index is out of step), a full disk at each
// file step of its Unlock, or a failing write of an index. Whenever the
// Unlock raises, the record on disk and its keys are as before the change;
// the next open that holds the table exclusively finds every index in step.
class NothingStoredTest : public ::testing::TestWithParam<bool>,
                          protected sweeptest::SweepFolders {
 protected:
  const Kind& kind() const { return KindOf(GetParam()); }
  std::string Table() const { return In(work, kind().table); }
  // The area on record 2, locked and changed (its key too), not yet written.
  dbf::WorkArea& Change(dbf::WorkAreas& areas) {
    if (!UseWithIndexes(areas, work, kind(), true)) throw std::runtime_error("refused");
    dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(2);
    Require(area.RLock());
    area.FieldPut("NAME", "X2");
    area.FieldPut("NOTIZ", "Geändert"_a);
    return area;
  }
  std::string NameOnDisk() {
    dbf::TableFile t = dbftest::OpenTable(Table(), {true, false});
    t.GoTo(2);
    return rt::AllTrim(t.GetField("NAME").AsString()) + "|" + t.GetField("NOTIZ").AsString();
  }
};

TEST_P(NothingStoredTest, AnUnlockThatRaisesLeavesTheRecordAndItsKeysAsBefore) {
  Disarm disarm;
  // The file steps of an undisturbed Unlock, and which of them write an
  // index file.
  std::vector<os::FileStep> steps;
  Reset();
  {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = Change(areas);
    os::RecordFileSteps([&steps](const os::FileStep& step) {
      steps.push_back(step);
      steps.back().bytes = {};
    });
    area.Unlock();
    os::RecordFileSteps({});
  }
  ASSERT_EQ(NameOnDisk(), "X2|Geändert"_a);
  struct Failure {
    std::string name;
    std::function<void()> arm;
  };
  std::vector<Failure> failures = {{"another station stopped inside a change", [this] {
                                      const std::string index = In(work, kind().indexFiles.back());
                                      if (IsBag(index)) {
                                        dbf::TableFile t = dbftest::OpenTable(Table());
                                        dbf::CdxBag::Open(index, t.GetStructure()).SetChangeMark(true);
                                      } else {
                                        dbf::NtxIndex::Open(index).SetChangeMark(true);
                                      }
                                    }}};
  int indexWrites = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::uint64_t n = i + 1;
    failures.push_back({"disk full at file step " + std::to_string(n), [n] { os::FailAtFileStep(n); }});
    if (steps[i].kind == os::FileStepKind::kWrite && (IsBag(steps[i].path) || steps[i].path.ends_with(".NTX"))) {
      ++indexWrites;
      failures.push_back({"an index write fails at file step " + std::to_string(n), [n] { os::FailAtFileStep(n); }});
    }
  }
  EXPECT_GT(indexWrites, 0);
  const std::string before = "N68|Notiz 2";
  int raised = 0;
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.name);
    Reset();
    {
      dbf::WorkAreas areas;
      dbf::WorkArea& area = Change(areas);
      failure.arm();
      const std::string error = ErrorOf([&] { area.Unlock(); });
      os::FailAtFileStep(0);
      if (!error.empty()) {
        ++raised;
        EXPECT_EQ(NameOnDisk(), before) << error;
        for (const std::string& file : kind().indexFiles) {
          if (!ChangeMarked(In(work, file), Table())) {
            EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
          }
        }
      } else {
        EXPECT_EQ(NameOnDisk(), "X2|Geändert"_a);
      }
      (void)ErrorOf([&] { areas.CloseAll(); });
    }
    {
      dbf::WorkAreas areas;
      ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
      areas.CloseAll();
    }
    for (const std::string& file : kind().indexFiles) EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
  }
  EXPECT_GT(raised, 2);
}

INSTANTIATE_TEST_SUITE_P(Indexes, NothingStoredTest, ::testing::Bool(), KindName);

// Which shared units take a journal, from the recorded file steps: filling
// in the records of the unit's own appends takes none while they are one
// run of records (one write); a unit that also changes an older record, or
// whose appends another station's append split, takes one. Every unit
// stores what it filled in.
class JournalTakenTest : public NothingStoredTest {};

TEST_P(JournalTakenTest, OnlyAUnitThatFillsInMoreThanItsOwnRunOfAppendsTakesAJournal) {
  Disarm disarm;
  using Unit = std::function<void(dbf::WorkArea& area, dbf::WorkArea& other)>;
  auto append = [](dbf::WorkArea& area, int id, bool releaseLocks) {
    Require(area.Append(releaseLocks));
    Fill(id, "P" + std::to_string(id), "Text " + std::to_string(id), false)(area);
  };
  struct Case {
    std::string name;
    Unit unit;
    bool journal;
    std::vector<int> filled;
  };
  const std::vector<Case> cases = {
      {"plain appends, each ending the unit before it",
       [&](dbf::WorkArea& area, dbf::WorkArea&) {
         for (int id : {1, 2, 3}) append(area, id, true);
         area.Unlock();
       },
       false,
       {1, 2, 3}},
      {"appends with the locks kept, then Commit",
       [&](dbf::WorkArea& area, dbf::WorkArea&) {
         for (int id : {1, 2, 3}) append(area, id, false);
         area.Commit();
       },
       false,
       {1, 2, 3}},
      {"appends with the locks kept, then Unlock",
       [&](dbf::WorkArea& area, dbf::WorkArea&) {
         for (int id : {1, 2}) append(area, id, false);
         area.Unlock();
       },
       false,
       {1, 2}},
      {"appends and a change of an older record",
       [&](dbf::WorkArea& area, dbf::WorkArea&) {
         area.GoTo(3);
         Require(area.RLock());
         area.FieldPut("NAME", "P9");
         for (int id : {1, 2}) append(area, id, false);
         area.Commit();
       },
       true,
       {9, 1, 2}},
      {"appends split by another station's append",
       [&](dbf::WorkArea& area, dbf::WorkArea& other) {
         append(area, 1, false);
         append(other, 2, true);
         other.Unlock();
         append(area, 3, false);
         area.Commit();
       },
       true,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const std::string journal = fs::canonical(work).string() + "/" + kind().table + ".qvj";
    int journalSteps = 0;
    {
      dbf::WorkAreas areas;
      dbf::WorkAreas otherAreas;
      ASSERT_TRUE(UseWithIndexes(areas, work, kind(), true));
      ASSERT_TRUE(UseWithIndexes(otherAreas, work, kind(), true));
      os::RecordFileSteps([&](const os::FileStep& step) {
        if (step.path == journal && (step.kind == os::FileStepKind::kCreate || step.kind == os::FileStepKind::kErase))
          ++journalSteps;
      });
      c.unit(areas.CurrentArea(), otherAreas.CurrentArea());
      os::RecordFileSteps({});
      areas.CloseAll();
      otherAreas.CloseAll();
    }
    EXPECT_EQ(journalSteps, c.journal ? 2 : 0);
    const std::string state = Snapshot(Table());
    for (int id : c.filled) EXPECT_NE(state.find("|P" + std::to_string(id) + " "), std::string::npos) << id << "\n" << state;
    for (const std::string& file : kind().indexFiles) EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, JournalTakenTest, ::testing::Bool(), KindName);

// A bag whose tag directory holds no key: refused when the file holds more
// than the directory's own pages (it lost its tags), opened when the
// engine made it empty.
TEST(EmptyTagDirectoryTest, IsRefusedWhenTheFileHoldsMoreThanTheDirectory) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder folder;
  MakeStart(folder.native(""));
  dbf::TableFile t = dbftest::OpenTable(folder.win("B.DBF"));
  {
    dbf::CdxBag empty = dbf::CdxBag::Create(folder.win("E.CDX"), t.GetStructure());
    EXPECT_EQ(empty.tagCount(), 0u);
  }
  EXPECT_EQ(dbf::CdxBag::Open(folder.win("E.CDX"), t.GetStructure(), true).tagCount(), 0u);

  std::string bytes = dbftest::ReadNative(folder.native("B.cdx"));
  ASSERT_EQ(dbf::CdxBag::Open(folder.win("B.cdx"), t.GetStructure(), true).tagCount(), 2u);
  const std::uint32_t root = dbf::ReadLe32(bytes.data());
  bytes.at(root + 2) = '\0';
  bytes.at(root + 3) = '\0';
  dbftest::WriteNative(folder.native("B.cdx"), bytes);
  const std::string error = ErrorOf([&] { dbf::CdxBag::Open(folder.win("B.cdx"), t.GetStructure(), true); });
  EXPECT_NE(error.find("Datei beschädigt: "_a + folder.win("B.cdx")), std::string::npos) << error;
}

}  // namespace
