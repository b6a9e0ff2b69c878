// The rebuild and sort jobs: index files built row by row, packing first,
// the busy box while another station holds the table, the shell window's
// pointer, and the sort on the first index's key that brings the memo texts
// along and leaves every index fitting the table.
#include "library/data/rebuild_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "library/data/work_area_functions.h"
#include "platform/gui/picture.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/data_fixture.h"
#include "tests/support/other_station.h"

namespace {

using datatest::DataAccessTest;
using qvtest::ReadNative;
using qvtest::WriteNative;
namespace dbf = platform::dbf;
namespace fs = std::filesystem;
namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace tl = tessaral;

// A window of the data-window framework's shell class, as the jobs see it.
class ShellStandIn : public gui::Window {
 public:
  ShellStandIn() : gui::Window(nullptr) {}
  // Registers under the class name "WINSHELLSERVER", derived from Window's class info; the
  // busy-pointer test relies on this name, since OtherWindow keeps Window's own class and gets no
  // pointer.
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("WINSHELLSERVER", &gui::Window::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

// A plain window with Window's own class, used as the control case that a job must leave alone.
class OtherWindow : public gui::Window {
 public:
  OtherWindow() : gui::Window(nullptr) {}
};

// Each test starts from kunden.dbf with 250 records made by MakeTable; SortJobTest adds its own
// table on top.
class RebuildJobsTest : public DataAccessTest {
 protected:
  RebuildJobsTest() { MakeTable(win("kunden.dbf"), 250); }

  // The key expression of the index file (path without extension).
  std::string KeyOf(const std::string& winIndex) {
    // A private set of work areas, so opening the table here leaves the global areas that the jobs
    // use untouched.
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    // Returns an empty string when the index file cannot be added, so a missing or broken file
    // fails the comparison instead of throwing.
    if (!areas.CurrentArea().OrderListAdd(winIndex)) return {};
    return areas.CurrentArea().OrderKey(1);
  }

  void OpenExclusively() {
    // Opens kunden.dbf unshared under the alias KUNDEN in area 0 of the global areas; the DoIndex
    // test calls the window directly on this open table.
    dbf::UseOptions options;
    options.alias = "KUNDEN";
    options.shared = false;
    dbf::Areas().Select(0);
    ASSERT_TRUE(dbf::Areas().Use(win("kunden.dbf"), options));
  }

  // Each row is an index path without extension, its key expression and its tag; the ID index
  // comes first.
  const tl::IndexRows rows_ = {{win("k_id"), "ID", "ID"}, {win("k_name"), "NAME", "NAME"}, {win("k_dat"), "DTOS(DATUM)", "DAT"}};
};

TEST_F(RebuildJobsTest, StatusPackBuildsEveryIndexOfItsRowsAndRestoresTheArea) {
  // Garbage in place of the first index: KeyOf reading "ID" afterwards proves the job rebuilt the
  // file rather than reusing it.
  WriteNative(native("k_id.ntx"), "no index at all");  // the first row's file is replaced
  // Area 7 is selected beforehand, so the check that follows shows the job restores the caller's
  // selected area.
  dbf::Areas().Select(7);
  ASSERT_TRUE(tl::statusPack(nullptr, win("kunden.dbf"), rows_, false, "KUNDEN"));
  EXPECT_EQ(dbf::Areas().Current(), 7);
  EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr) << "the table is closed after the job";
  EXPECT_EQ(KeyOf(win("k_id")), "ID");
  EXPECT_EQ(KeyOf(win("k_name")), "NAME");
  EXPECT_EQ(KeyOf(win("k_dat")), "DTOS(DATUM)");
  // No box and no sleep: a free table opens on the first attempt.
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(clock_.TotalSlept(), 0u);
}

TEST_F(RebuildJobsTest, DoIndexGoesRowByRowAndFinishesTheWindow) {
  OpenExclusively();
  {
    auto window = std::make_shared<tl::Sub_Progress>(nullptr);
    window->Show();
    window->DoIndex(win("kunden.dbf"), rows_, false, "KUNDEN");
    EXPECT_EQ(window->oDCFT_WARNING_FRANCAIS->Caption(), "Name of the data file: KUNDEN");
    EXPECT_EQ(window->oDCFT_NOM_DE_INDEX->Caption(), "Indexing is now finished...");
    // The first bar runs from 1 to the number of rows, here 3.
    EXPECT_EQ(window->oDCProgressBar1().GetRange(), (gui::ProgressBar::Range{1, 3}));
    EXPECT_EQ(window->oDCProgressBar2().Position(), 10000);
    EXPECT_TRUE(window->IsDestroyed());
  }
  // A key the table cannot satisfy in the second row: the first file is
  // built, the job stops at the second, the third is never started.
  for (const char* name : {"k_id.ntx", "k_name.ntx", "k_dat.ntx"}) fs::remove(native(name));
  // A copy of rows_ with the second key naming a field the table does not have.
  tl::IndexRows broken = rows_;
  broken[1].key = "FEHLT";
  auto window = std::make_shared<tl::Sub_Progress>(nullptr);
  window->Show();
  EXPECT_THROW(window->DoIndex(win("kunden.dbf"), broken, false, "KUNDEN"), rt::RuntimeError);
  EXPECT_EQ(window->oDCFT_NOM_DE_INDEX->Caption(), "Name of index file:" + win("k_name") + " Tag:NAME");
  EXPECT_EQ(window->oDCProgressBar1().Position(), 3) << "from 1, one unit per row begun";
  EXPECT_TRUE(fs::exists(native("k_id.ntx")));
  EXPECT_FALSE(fs::exists(native("k_dat.ntx")));
  window->EndDialog();
}

TEST_F(RebuildJobsTest, PackingFirstRemovesTheDeletedRecords) {
  {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    ASSERT_TRUE(areas.Use(win("kunden.dbf"), options));
    for (std::uint32_t recno : {1u, 100u, 250u}) {
      areas.CurrentArea().GoTo(recno);
      ASSERT_TRUE(areas.CurrentArea().Delete());
    }
  }
  // Only the ID row, with packing asked for: 250 records minus the 3 deleted leaves 247, and with
  // record 1 gone the lowest ID in the index is 2.
  ASSERT_TRUE(tl::statusPack(nullptr, win("kunden.dbf"), {rows_[0]}, true, "KUNDEN"));
  dbf::WorkAreas areas;
  ASSERT_TRUE(areas.Use(win("kunden.dbf")));
  EXPECT_EQ(areas.CurrentArea().LastRec(), 247u);
  ASSERT_TRUE(areas.CurrentArea().OrderListAdd(win("k_id")));
  EXPECT_EQ(areas.CurrentArea().FieldGet("ID").AsInteger(), 2) << "the index holds the records that are left";
}

// A full disk at each file step of a rebuild, a rebuild with a pack and a
// sort: each index file that stood still stands, and the next user who
// opens the table with it finds every record's key, one per record, in
// its order; the table holds its records, a pack's or sort's whole or not.
TEST_F(RebuildJobsTest, AFullDiskAtEachStepLeavesEveryIndexStandingAndFitting) {
  // A separate table stamm.dbf with its own two indexes, so kunden.dbf and its index files stay
  // out of the fault runs.
  const tl::IndexRows rows = {{win("s_id"), "ID", "ID"}, {win("s_name"), "NAME", "NAME"}};
  enum class Job { kIndex, kPack, kSort };
  for (const Job job : {Job::kIndex, Job::kPack, Job::kSort}) {
    int failed = 0;
    // n is the file step at which the full disk strikes; the loop ends once a job finishes without
    // reaching step n.
    for (std::uint64_t n = 1;; ++n) {
      SCOPED_TRACE("job " + std::to_string(static_cast<int>(job)) + ", full disk at step " + std::to_string(n));
      // Twelve records in the order of neither index, the fifth deleted,
      // with both indexes built.
      MakeTable(win("stamm.dbf"), 12);
      {
        dbf::WorkAreas areas;
        dbf::UseOptions options;
        options.shared = false;
        ASSERT_TRUE(areas.Use(win("stamm.dbf"), options));
        dbf::WorkArea& area = areas.CurrentArea();
        for (std::uint32_t recno = 1; recno <= 12; ++recno) {
          area.GoTo(recno);
          // Record 1..12 gets IDs 5,10,2,7,12,4,9,1,6,11,3,8 and names
          // N7,N1,N8,N2,N9,N3,N10,N4,N11,N5,N12,N6: all distinct and in neither index's order.
          area.FieldPut("ID", static_cast<int>((recno * 5) % 13));
          area.FieldPut("NAME", "N" + std::to_string((recno * 7) % 13));
        }
        area.GoTo(5);
        ASSERT_TRUE(area.Delete());
      }
      // Both indexes are built before the fault is armed, so each run starts from fitting indexes.
      ASSERT_TRUE(tl::statusPack(nullptr, win("stamm.dbf"), rows, false, "STAMM"));
      platform::os::FailAtFileStep(n);
      bool threw = false;
      try {
        if (job == Job::kSort) {
          (void)tl::statusSort(nullptr, win("stamm.dbf"), rows, false, "STAMM");
        } else {
          (void)tl::statusPack(nullptr, win("stamm.dbf"), rows, job == Job::kPack, "STAMM");
        }
      } catch (const rt::RuntimeError&) {
        threw = true;
      }
      // Taken before disarming: whether the job got as far as step n, that is, whether the fault
      // could have fired.
      const bool reached = platform::os::FileStepsTaken() >= n;
      // Disarmed before the checks, so their own file steps cannot fail.
      platform::os::FailAtFileStep(0);
      // Closes whatever a job that threw left open in the global areas.
      dbf::Areas().CloseAll();
      if (threw) ++failed;

      // ScopedSettings restores the settings when the scope ends; with deleted records shown,
      // record 5 stays visible, so every record up to LastRec should appear in each index.
      rt::ScopedSettings shown;
      rt::ProcessSettings().deletedHidden = false;
      dbf::WorkAreas areas;
      ASSERT_TRUE(areas.Use(win("stamm.dbf")));
      dbf::WorkArea& area = areas.CurrentArea();
      const std::uint32_t count = area.LastRec();
      // Only a pack may drop deleted record 5 (12 becomes 11); any other count means a half-done
      // pack or sort.
      EXPECT_TRUE(count == 12 || (job == Job::kPack && count == 11)) << count;
      for (const tl::IndexRow& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(fs::exists(native(row.tag == "ID" ? "s_id.ntx" : "s_name.ntx"))) << "the index file is gone";
        area.OrderListClear();
        ASSERT_TRUE(area.OrderListAdd(row.file));
        std::set<std::uint32_t> seen;
        std::string last;
        for (area.GoTop(); !area.Eof(); area.Skip(1)) {
          // A record reached twice in index order would mean a stale extra key.
          EXPECT_TRUE(seen.insert(area.RecNo()).second) << "a second key of record " << area.RecNo();
          // Both keys sort as their texts do (ID below 100: one or two digits, right-aligned).
          const rt::Value value = area.FieldGet(row.key);
          std::string text = value.IsString() ? value.AsString() : std::to_string(value.AsInteger());
          // Pads single digits so " 5" sorts before "10"; unpadded, "5" would compare above "10".
          if (!value.IsString() && text.size() < 2) text = " " + text;
          EXPECT_LE(last, text) << "out of order at record " << area.RecNo();
          last = text;
        }
        // Together with the uniqueness check, every record has exactly one key.
        EXPECT_EQ(seen.size(), count);
        for (std::uint32_t recno = 1; recno <= count; ++recno) {
          // Reads each record's key in natural order, then seeks it through the index; the keys
          // are distinct, so the seek may only land on that record.
          area.SetOrder(std::size_t{0});
          area.GoTo(recno);
          const rt::Value value = area.FieldGet(row.key);
          area.SetOrder(1);
          EXPECT_TRUE(area.Seek(value, false) && area.RecNo() == recno) << "key of record " << recno;
        }
      }
      areas.CloseAll();
      // The job ended before step n, so no fault fired and it must have succeeded; every step has
      // now been tried.
      if (!reached) {
        EXPECT_FALSE(threw);
        break;
      }
      // Bounds the loop should the step count never be passed.
      ASSERT_LT(n, 600u);
    }
    // More than two steps must have thrown, which shows the fault really hit each job.
    EXPECT_GT(failed, 2);
  }
}

TEST_F(RebuildJobsTest, ATableHeldElsewhereGivesTwelveBusyBoxesAndFalse) {
  // Another station holds the table exclusively for the whole test.
  qvtest::ExclusiveHolder holder(win("kunden.dbf"));
  ASSERT_TRUE(holder.holding());
  const int current = dbf::Areas().Select(3);
  EXPECT_FALSE(tl::statusPack(nullptr, win("kunden.dbf"), rows_, false, "KUNDEN"));
  ASSERT_EQ(boxes_.Boxes().size(), 12u);
  for (int n = 1; n <= 12; ++n) {
    const auto& box = boxes_.Boxes()[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(box.caption, "Erreur d'ouverture de fichier");
    // The attempt number is padded to two characters: " 1" through " 9", then "10" to "12".
    EXPECT_EQ(box.text, win("kunden.dbf") +
                            ".DBF est utilisé par une autre Station.  ///  is used by Another. Essais/Tries #"_a +
                            (n < 10 ? " " : "") + std::to_string(n));
  }
  // Twelve attempts with a 5-second wait between each pair: 11 waits, none after the last.
  EXPECT_EQ(clock_.TotalSlept(), 11u * 5000u);
  EXPECT_EQ(dbf::Areas().Current(), current);
  EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr);
  // Giving up builds no index at all.
  EXPECT_FALSE(fs::exists(native("k_id.ntx")));
}

TEST_F(RebuildJobsTest, AMissingTableOpensNothing) {
  EXPECT_FALSE(tl::statusPack(nullptr, win("fehlt.dbf"), rows_, false, "FEHLT"));
  EXPECT_FALSE(tl::statusSort(nullptr, win("fehlt.dbf"), rows_, false, "FEHLT"));
  // The path is taken as given: nothing is appended to it.
  EXPECT_FALSE(tl::statusSort(nullptr, win("kunden"), rows_, false, "KUNDEN"));
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr);
}

TEST_F(RebuildJobsTest, AShellWindowShowsTheBusyPointerOnlyWhileTheJobRuns) {
  auto shell = std::make_shared<ShellStandIn>();
  auto other = std::make_shared<OtherWindow>();
  // The same job on the shell window and on the plain window; only the shell gets a pointer set.
  ASSERT_TRUE(tl::statusPack(shell.get(), win("kunden.dbf"), {rows_[0]}, false, "KUNDEN"));
  ASSERT_TRUE(tl::statusPack(other.get(), win("kunden.dbf"), {rows_[0]}, false, "KUNDEN"));
  ASSERT_NE(shell->Pointer(), nullptr);
  EXPECT_EQ(shell->Pointer()->ToQCursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(other->Pointer(), nullptr) << "other windows keep their pointer";
  // Also when the job gives up.
  {
    qvtest::ExclusiveHolder holder(win("kunden.dbf"));
    // The pointer is cleared first, so a pointer afterwards proves the give-up path sets it again.
    shell->SetPointer(nullptr);
    EXPECT_FALSE(tl::statusPack(shell.get(), win("kunden.dbf"), rows_, false, "KUNDEN"));
  }
  ASSERT_NE(shell->Pointer(), nullptr);
  EXPECT_EQ(shell->Pointer()->ToQCursor().shape(), Qt::ArrowCursor);
}

// Adds adr.dbf with four records appended out of name order, each with a memo text of over 600
// characters.
class SortJobTest : public RebuildJobsTest {
 protected:
  SortJobTest() {
    const dbf::Structure layout = {{"ID", 'N', 4, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};
    dbf::CreateTable(win("adr.dbf"), layout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    EXPECT_TRUE(areas.Use(win("adr.dbf"), options));
    int id = 0;
    // IDs follow the order of appending: Otto 1, Anna 2, Emil 3, Berta 4.
    for (const char* name : {"Otto", "Anna", "Emil", "Berta"}) {
      EXPECT_TRUE(areas.CurrentArea().Append());
      areas.CurrentArea().FieldPut("ID", ++id);
      areas.CurrentArea().FieldPut("NAME", name);
      areas.CurrentArea().FieldPut("NOTIZ", std::string("Notiz von ") + name + std::string(600, '.'));
    }
  }

  // The names in the order of an index (none: record order), each marked
  // "+" while the record still reads its own memo text.
  std::vector<std::string> Records(const std::string& index = {}) {
    // Its own work areas, so the table is opened fresh after the job has closed it.
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("adr.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    if (!index.empty()) {
      EXPECT_TRUE(area.OrderListAdd(index));
    }
    std::vector<std::string> out;
    for (area.GoTop(); !area.Eof(); area.Skip(1)) {
      const std::string name = rt::Trim(area.FieldGet("NAME").AsString());
      const bool own = area.FieldGet("NOTIZ").AsString() == "Notiz von " + name + std::string(600, '.');
      out.push_back(name + (own ? "+" : "-"));
    }
    return out;
  }

  // Files other than the table's own left in its folder or the temporary
  // folder.
  void ExpectNothingLeftBehind() {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      // Skips the base fixture's kunden table and its k_ index files.
      if (entry.is_directory() || name.rfind("kunden", 0) == 0 || name.rfind("k_", 0) == 0) continue;
      EXPECT_TRUE(name == "adr.dbf" || name == "adr.dbt" || name == "adr_name.ntx" || name == "adr_id.ntx")
          << "left behind: " << name;
    }
    // The temporary folder, if present, must be empty once the sort is done.
    if (fs::exists(dir_.path() + "/cache/quorvell/tmp"))
      for (const auto& entry : fs::directory_iterator(dir_.path() + "/cache/quorvell/tmp"))
        ADD_FAILURE() << "left behind: " << entry.path();
  }

  // The first row's key, NAME, decides the sort order; the ID index is rebuilt after it.
  const tl::IndexRows sortRows_ = {{win("adr_name"), "NAME", "NAME"}, {win("adr_id"), "ID", "ID"}};
};

TEST_F(SortJobTest, SortsOnTheFirstIndexsKeyKeepingEachMemoAndRebuildsEveryIndex) {
  // adr_id.ntx is removed, so its presence afterwards proves the sort builds every row's index,
  // not only the ones that existed.
  fs::remove(native("adr_id.ntx"));
  const std::string memo = ReadNative(native("adr.dbt"));
  dbf::Areas().Select(5);
  ASSERT_TRUE(tl::statusSort(nullptr, win("adr.dbf"), sortRows_, false, "ADR"));
  EXPECT_EQ(dbf::Areas().Current(), 5);
  EXPECT_EQ(dbf::Areas().Find("ADR"), nullptr) << "the table is closed after the job";
  EXPECT_EQ(Records(), (std::vector<std::string>{"Anna+", "Berta+", "Emil+", "Otto+"}));
  // The records took new places, their memo texts stayed where they were.
  EXPECT_EQ(ReadNative(native("adr.dbt")), memo);
  // Both indexes were built for the sorted table.
  EXPECT_EQ(Records(win("adr_name")), (std::vector<std::string>{"Anna+", "Berta+", "Emil+", "Otto+"}));
  // IDs travel with their records: Otto 1, Anna 2, Emil 3, Berta 4.
  EXPECT_EQ(Records(win("adr_id")), (std::vector<std::string>{"Otto+", "Anna+", "Emil+", "Berta+"}));
  {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(win("adr.dbf")));
    ASSERT_TRUE(areas.CurrentArea().OrderListAdd(win("adr_id")));
    // ID 4 is Berta, who moved from record 4 to record 2.
    EXPECT_TRUE(areas.CurrentArea().Seek(rt::Value(4)));
    EXPECT_EQ(areas.CurrentArea().RecNo(), 2u) << "Berta";
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
  ExpectNothingLeftBehind();
}

TEST_F(SortJobTest, ASortOnAKeyTheTableLacksIsTheEnginesErrorAndChangesNothing) {
  // A byte copy of the table before the sort, to prove the failed sort leaves it unchanged.
  const std::string table = ReadNative(native("adr.dbf"));
  tl::IndexRows rows = sortRows_;
  rows[0].key = "FEHLT";
  EXPECT_THROW(tl::statusSort(nullptr, win("adr.dbf"), rows, false, "ADR"), rt::RuntimeError);
  dbf::Areas().CloseAll();  // the error reached the caller with the table still open
  EXPECT_EQ(ReadNative(native("adr.dbf")), table);
  ExpectNothingLeftBehind();
}

TEST_F(SortJobTest, WithoutAKeyExpressionTheSortIsRefusedNamingTheTable) {
  // adr_name.ntx exists beforehand, so its bytes can be compared after each refusal.
  MakeIndex(win("adr.dbf"), win("adr_name"));
  const std::string table = ReadNative(native("adr.dbf"));
  const std::string index = ReadNative(native("adr_name.ntx"));
  // The first row's key is a single blank; the empty row list is refused the same way.
  const tl::IndexRows noKey = {{win("adr_name"), " ", "NAME"}, {win("adr_id"), "ID", "ID"}};
  for (const tl::IndexRows& rows : {noKey, tl::IndexRows{}}) {
    // Cleared for each case, so each refusal must give exactly one box.
    boxes_.Clear();
    // Packing is asked for too, yet the table stays byte for byte the same.
    EXPECT_FALSE(tl::statusSort(nullptr, win("adr.dbf"), rows, true, "ADR"));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Die Tabelle " + win("adr.dbf") +
                                          " wird nicht sortiert: ihr erster Index hat keinen Schlüsselausdruck."_a);
    EXPECT_EQ(ReadNative(native("adr.dbf")), table);
    EXPECT_EQ(ReadNative(native("adr_name.ntx")), index);
    EXPECT_FALSE(fs::exists(native("adr_id.ntx")));
    EXPECT_EQ(dbf::Areas().Find("ADR"), nullptr);
  }
}

}  // namespace
