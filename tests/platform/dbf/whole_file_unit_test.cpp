// The whole-file operations that write a table anew (a copy, a sort, a
// create over a table, a move, a zap) keep the unit rule: a call that raises
// has left the table, its memo file and its indexes as before; a call that
// returns has placed them whole. A stop between the steps that place the
// new files leaves the earlier files or the new ones, each table with its
// own memo texts, and nothing of the operation behind once the table is
// opened again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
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

using sweeptest::AgainstTable;
using sweeptest::In;
using sweeptest::Snapshot;

// The table the operations move or copy onto the start tables: records of
// memo texts of other lengths than theirs, so that a table read with the
// other table's memo file shows other texts.
void MakeMoveSource(const std::string& folder) {
  dbf::CreateTable(In(folder, "Q.DBF"), sweeptest::kLayout);
  dbf::TableFile q = dbftest::OpenTable(In(folder, "Q.DBF"), dbftest::Exclusive());
  for (int i = 1; i <= 5; ++i) {
    q.AppendBlank();
    q.PutField("ID", 100 + i);
    q.PutField("NAME", "Q" + std::to_string(i));
    q.PutField("NOTIZ", std::string(static_cast<std::size_t>(300 * i), static_cast<char>('a' + i)));
  }
  q.Close();
}

// move-table-killed <from> <to> <n>: moves the table, killed at its n-th
// file step (0: never). 0 when it completed, 1 when it answered a failure.
int MoveTableKilled(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  os::KillAtFileStep(std::stoull(args[2]));
  const os::Status moved = dbf::MoveTable(args[0], args[1]);
  os::KillAtFileStep(0);
  return moved ? 0 : 1;
}

const dbftest::ChildRoutine kMoveTableKilled("move-table-killed", MoveTableKilled);

// The names in a folder.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Opens a table as the next user does (writable, opened exclusively, with its
// indexes) and closes it again.
void OpenAsNextUser(const std::string& folder, const sweeptest::Kind& kind) {
  dbf::WorkAreas areas;
  ASSERT_TRUE(sweeptest::UseWithIndexes(areas, folder, kind, false));
  areas.CloseAll();
}

class WholeFileUnitTest : public ::testing::Test, protected sweeptest::SweepFolders {
 protected:
  WholeFileUnitTest() { MakeMoveSource(start); }

  // The bytes of the files a name stands for in the work folder ("" when
  // missing).
  std::string Bytes(const std::string& name) const {
    return fs::exists(work + "/" + name) ? dbftest::ReadNative(work + "/" + name) : std::string();
  }

  sweeptest::Disarm disarm;
};

}  // namespace

// A move killed at any of its steps leaves the target as it was or moved,
// each record with its own memo text; the source stays whole until the
// target is placed; and after the next open nothing of the move is left
// beside the tables (no staged files, no temporary copies).
TEST_F(WholeFileUnitTest, AMoveKilledAtAnyStepLeavesEachTableWithItsOwnMemoTexts) {
  Reset();
  const std::string target = In(work, "B.DBF");
  const std::string before = Snapshot(target);
  const std::string moved = Snapshot(In(work, "Q.DBF"));
  ASSERT_NE(before, moved);
  std::set<std::string> names = NamesIn(work);
  names.erase("B.cdx");
  int n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 200) << "the move never completed";
    SCOPED_TRACE("killed at step " + std::to_string(n));
    Reset();
    dbftest::ChildProcess child("move-table-killed", {In(work, "Q.DBF"), target, std::to_string(n)});
    const int code = child.Wait();
    if (code == 0) break;
    ASSERT_EQ(code, -1);
    const std::string state = Snapshot(target);
    EXPECT_TRUE(state == before || state == moved) << state;
    if (fs::exists(work + "/Q.DBF")) {
      EXPECT_EQ(Snapshot(In(work, "Q.DBF")), moved);
    }
    OpenAsNextUser(work, sweeptest::kBag);
    EXPECT_EQ(Snapshot(target), state);
    // The bag goes with the table it indexed.
    EXPECT_EQ(fs::exists(work + "/B.cdx"), state == before);
    if (state == before) {
      EXPECT_EQ(AgainstTable(target, In(work, "B.cdx")), "");
    }
    std::set<std::string> left = NamesIn(work);
    left.erase("B.cdx");
    // A kill between the source's two erasures leaves its memo file alone.
    if (!left.count("Q.DBF")) left.insert({"Q.DBF", "Q.DBT"});
    EXPECT_EQ(left, names);
  }
  EXPECT_GT(n, 4);
  EXPECT_EQ(Snapshot(target), moved);
  EXPECT_FALSE(fs::exists(work + "/Q.DBF"));
  EXPECT_FALSE(fs::exists(work + "/Q.DBT"));
}

// A move whose erasure of the source fails reports it, naming the file that
// stayed; the target is placed whole all the same.
TEST_F(WholeFileUnitTest, AMoveReportsASourceItCouldNotErase) {
  for (const char* stays : {"Q.DBF", "Q.DBT"}) {
    SCOPED_TRACE(stays);
    Reset();
    const std::string moved = Snapshot(In(work, "Q.DBF"));
    // The step that erases the file, found in a run that records its steps.
    std::vector<std::string> steps;
    os::RecordFileSteps([&](const os::FileStep& step) {
      steps.push_back(step.kind == os::FileStepKind::kErase ? step.path : std::string());
    });
    ASSERT_TRUE(dbf::MoveTable(In(work, "Q.DBF"), In(work, "T.DBF")));
    os::RecordFileSteps({});
    std::size_t at = 0;
    while (at < steps.size() && fs::path(steps[at]).filename() != stays) ++at;
    ASSERT_LT(at, steps.size());

    Reset();
    os::FailAtFileStep(at + 1);
    const os::Status status = dbf::MoveTable(In(work, "Q.DBF"), In(work, "T.DBF"));
    os::FailAtFileStep(0);
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find(stays), std::string::npos) << status.message();
    EXPECT_TRUE(fs::exists(work + "/" + stays));
    EXPECT_EQ(Snapshot(In(work, "T.DBF")), moved);
  }
}

// A replacement that takes the table's index files along erases them in
// the step before the copy is placed: a full disk at any step leaves the
// earlier table (with its indexes or without them, for the next open to
// build) or the copy without them, never the copy with the earlier keys.
TEST_F(WholeFileUnitTest, AReplacementNeverLeavesTheCopyWithTheEarlierIndexFiles) {
  const std::vector<std::string> indexes = {In(work, "ID.NTX"), In(work, "NAME.NTX")};
  Reset();
  const std::string before = Snapshot(In(work, "T.DBF"));
  const std::string copy = Snapshot(In(work, "Q.DBF"));
  bool done = false;
  for (std::uint64_t n = 1; !done && n < 200; ++n) {
    SCOPED_TRACE(n);
    Reset();
    os::FailAtFileStep(n);
    const os::Status replaced = dbf::ReplaceTableWith(In(work, "Q.DBF"), In(work, "T.DBF"), indexes);
    done = os::FileStepsTaken() < n;
    os::FailAtFileStep(0);
    const std::string table = Snapshot(In(work, "T.DBF"));
    const bool anIndexStays = fs::exists(work + "/ID.NTX") || fs::exists(work + "/NAME.NTX");
    if (table == copy) {
      EXPECT_FALSE(anIndexStays);
    } else {
      EXPECT_EQ(table, before);
      EXPECT_FALSE(replaced);
    }
    if (replaced) EXPECT_EQ(table, copy);
  }
  EXPECT_TRUE(done);
}

namespace {

// An operation that writes the bag table B.DBF anew, from the work folder.
struct WholeWrite {
  const char* name;
  std::function<void(const std::string& folder)> run;
};

const std::vector<WholeWrite>& WholeWrites() {
  static const std::vector<WholeWrite> writes = {
      {"copy",
       [](const std::string& folder) {
         dbf::TableFile q = dbftest::OpenTable(In(folder, "Q.DBF"));
         dbf::CopyTable(q, In(folder, "B.DBF"));
       }},
      {"sort",
       [](const std::string& folder) {
         dbf::TableFile q = dbftest::OpenTable(In(folder, "Q.DBF"));
         dbf::SortTable(q, In(folder, "B.DBF"), {"NAME/D"});
       }},
      {"create", [](const std::string& folder) { dbf::CreateTable(In(folder, "B.DBF"), sweeptest::kLayout); }},
      {"move",
       [](const std::string& folder) {
         const os::Status moved = dbf::MoveTable(In(folder, "Q.DBF"), In(folder, "B.DBF"));
         if (!moved) throw rt::RuntimeError(moved.message());
       }},
  };
  return writes;
}

}  // namespace

// Each operation that writes a table anew over one with a structural bag,
// failing at each of its file steps (a full disk) or at each of its syncs
// (a device error): a call that raises has left the table, its memo file
// and its bag byte for byte as they were; a call that returns has placed
// the new table with its memo file, and the bag of the records that were
// there is gone.
TEST_F(WholeFileUnitTest, AWholeWriteThatRaisesLeftTheTableItsMemoFileAndItsBagAsTheyWere) {
  const std::vector<std::string> files = {"B.DBF", "B.DBT", "B.cdx"};
  for (const WholeWrite& write : WholeWrites()) {
    for (bool syncs : {false, true}) {
      int raised = 0;
      for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(write.name) + (syncs ? ", sync " : ", step ") + std::to_string(n));
        Reset();
        std::vector<std::string> before;
        for (const std::string& file : files) before.push_back(Bytes(file));
        syncs ? os::FailAtSync(n) : os::FailAtFileStep(n);
        const std::string error = dbftest::ErrorOf([&] { write.run(work); });
        const bool reached = syncs ? os::SyncsTaken() >= n : os::FileStepsTaken() >= n;
        os::FailAtSync(0);
        os::FailAtFileStep(0);
        // A move that placed the target and then could not erase its
        // source says so (its own test: AMoveReportsASourceItCouldNotErase).
        const bool moved = error.find("verschoben, aber") != std::string::npos;
        if (!error.empty() && !moved) {
          ++raised;
          for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(Bytes(files[i]) == before[i]) << files[i] << ": " << error;
        } else {
          EXPECT_FALSE(fs::exists(work + "/B.cdx"));
          const std::string state = Snapshot(In(work, "B.DBF"));
          EXPECT_EQ(state.find("nicht lesbar"), std::string::npos) << state;
          if (std::string(write.name) != "create") {
            EXPECT_NE(state, "") << "the new records";
          }
        }
        OpenAsNextUser(work, sweeptest::kBag);
        if (!reached) break;
      }
      EXPECT_GT(raised, 0) << write.name;
    }
  }
}

// A zap failing at each of its file steps or syncs, NTX and CDX: a call
// that raises has left the records, their memo texts and every index as
// they were; a call that returns has emptied the table and every index
// (an NTX file whose empty one could not take its place at first among
// them).
TEST_F(WholeFileUnitTest, AZapThatRaisesLeftTheTableAndItsIndexesAsTheyWere) {
  for (const sweeptest::Kind* kind : {&sweeptest::kNtx, &sweeptest::kBag}) {
    for (bool syncs : {false, true}) {
      int raised = 0;
      for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(kind->table + (syncs ? ", sync " : ", step ") + std::to_string(n));
        Reset();
        const std::string table = In(work, kind->table);
        const std::string before = Snapshot(table);
        std::string error;
        bool reached = false;
        {
          dbf::WorkAreas areas;
          ASSERT_TRUE(sweeptest::UseWithIndexes(areas, work, *kind, false));
          syncs ? os::FailAtSync(n) : os::FailAtFileStep(n);
          error = dbftest::ErrorOf([&] { areas.CurrentArea().Zap(); });
          reached = syncs ? os::SyncsTaken() >= n : os::FileStepsTaken() >= n;
          os::FailAtSync(0);
          os::FailAtFileStep(0);
          if (error.empty()) {
            EXPECT_EQ(areas.CurrentArea().LastRec(), 0u);
          }
          (void)dbftest::ErrorOf([&] { areas.CloseAll(); });
        }
        if (!error.empty()) ++raised;
        EXPECT_EQ(Snapshot(table), error.empty() ? std::string() : before) << error;
        OpenAsNextUser(work, *kind);
        for (const std::string& file : kind->indexFiles) EXPECT_EQ(AgainstTable(table, In(work, file)), "") << file;
        if (!reached) break;
      }
      EXPECT_GT(raised, 0);
    }
  }
}

// A zap, pack or sort whose new table took the old one's place and whose
// folder then could not be handed to the disk, twice: the call raises, and
// the area goes on with the new table and its locks (another station's
// shared open is refused while the area holds it exclusively), its next
// change reaching the table under the name and every index.
TEST_F(WholeFileUnitTest, ARewriteThatRaisedAfterPlacingGoesOnWithTheNewTable) {
  const std::vector<std::pair<const char*, std::function<void(dbf::WorkArea&)>>> rewrites = {
      {"zap", [](dbf::WorkArea& area) { area.Zap(); }},
      {"pack", [](dbf::WorkArea& area) { area.Pack(); }},
      {"sort", [](dbf::WorkArea& area) { area.SortRecords("NAME"); }},
  };
  for (const sweeptest::Kind* kind : {&sweeptest::kNtx, &sweeptest::kBag}) {
    for (const auto& [name, rewrite] : rewrites) {
      SCOPED_TRACE(kind->table + " " + name);
      Reset();
      const std::string table = In(work, kind->table);
      dbf::WorkAreas areas;
      ASSERT_TRUE(sweeptest::UseWithIndexes(areas, work, *kind, false));
      dbf::WorkArea& area = areas.CurrentArea();
      // Once the new table is renamed onto the table's name, the folder's
      // sync after the rename fails, and so does the one tried again.
      const std::string placedName = rt::Upper(kind->table);
      os::RecordFileSteps([&placedName](const os::FileStep& step) {
        if (step.kind != os::FileStepKind::kRename || !step.path.ends_with(".qvs")) return;
        if (rt::Upper(fs::path(step.target).filename().string()) != placedName) return;
        os::FailAtSync(1);
        os::FailAtFileStep(2);
      });
      const std::string error = dbftest::ErrorOf([&] { rewrite(area); });
      os::RecordFileSteps({});
      os::FailAtSync(0);
      os::FailAtFileStep(0);
      EXPECT_NE(error, "");
      {
        dbf::WorkAreas other;
        EXPECT_FALSE(sweeptest::UseWithIndexes(other, work, *kind, true));
      }
      EXPECT_EQ(dbftest::ErrorOf([&] {
                  sweeptest::Require(area.Append());
                  area.FieldPut("ID", 999);
                  area.FieldPut("NAME", "NACHHER");
                  area.Commit();
                }),
                "");
      areas.CloseAll();
      dbf::TableFile t = dbftest::OpenTable(table);
      ASSERT_GT(t.RecordCount(), 0u);
      t.GoTo(t.RecordCount());
      EXPECT_EQ(rt::AllTrim(t.GetField("NAME").AsString()), "NACHHER");
      t.Close();
      for (const std::string& file : kind->indexFiles) EXPECT_EQ(AgainstTable(table, In(work, file)), "") << file;
    }
  }
}

// An index built anew whose file took its place, whose folder then could
// not be handed to the disk and whose reopen fails too: the call reports
// the placing's error, not the reopen's.
TEST_F(WholeFileUnitTest, AnIndexPlacedThenFailingReportsThePlacingsError) {
  Reset();
  dbf::WorkAreas areas;
  ASSERT_TRUE(sweeptest::UseWithIndexes(areas, work, sweeptest::kNtx, false));
  os::RecordFileSteps([](const os::FileStep& step) {
    if (step.kind != os::FileStepKind::kRename) return;
    if (rt::Upper(fs::path(step.target).filename().string()) != "NEU.NTX") return;
    os::FailAtSync(1);
    os::FailOpenOf(step.target, EACCES);
  });
  dbf::OrderCreation creation;
  creation.bag = In(work, "NEU.NTX");
  creation.keyExpression = "NAME";
  const std::string error = dbftest::ErrorOf([&] { areas.CurrentArea().OrderCreate(creation); });
  os::RecordFileSteps({});
  os::FailOpenOf("", 0);
  os::FailAtSync(0);
  EXPECT_NE(error.find("funktioniert nicht"), std::string::npos) << error;
  EXPECT_EQ(error.find("Zugriff verweigert"), std::string::npos) << error;
  areas.CloseAll();
}

// A pack whose new table took the old one's place, whose folder then could
// not be handed to the disk and whose table cannot be opened again there:
// the call reports the placing's error and the area is closed rather than
// left on a file no name gives, so another station opens the new table.
TEST_F(WholeFileUnitTest, ARewriteWhoseTableCannotBeOpenedAgainClosesTheArea) {
  for (const sweeptest::Kind* kind : {&sweeptest::kNtx, &sweeptest::kBag}) {
    SCOPED_TRACE(kind->table);
    Reset();
    dbf::WorkAreas areas;
    ASSERT_TRUE(sweeptest::UseWithIndexes(areas, work, *kind, false));
    const std::string placedName = rt::Upper(kind->table);
    os::RecordFileSteps([&placedName](const os::FileStep& step) {
      if (step.kind != os::FileStepKind::kRename || !step.path.ends_with(".qvs")) return;
      if (rt::Upper(fs::path(step.target).filename().string()) != placedName) return;
      os::FailAtSync(1);
      os::FailAtFileStep(2);
      os::FailOpenOf(step.target, EMFILE);
    });
    const std::string error = dbftest::ErrorOf([&] { areas.CurrentArea().Pack(); });
    os::RecordFileSteps({});
    os::FailOpenOf("", 0);
    os::FailAtSync(0);
    os::FailAtFileStep(0);
    EXPECT_NE(error, "");
    EXPECT_EQ(error.find("nicht öffnen"_a), std::string::npos) << error;
    EXPECT_FALSE(areas.CurrentArea().Used());
    dbf::WorkAreas other;
    EXPECT_TRUE(sweeptest::UseWithIndexes(other, work, *kind, true));
    EXPECT_EQ(other.CurrentArea().LastRec(), 5u);
    other.CloseAll();
    areas.CloseAll();
  }
}
