#include "library/util/file_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/power_cut.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/other_station.h"
#include "tests/support/temp_dir.h"

namespace tl = tessaral;
namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::NativeExists;
using ostest::ReadNative;
using ostest::Win;
using ostest::WriteNative;

namespace {

const dbf::Structure kClaimLayout = {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};
const dbf::Structure kPlainLayout = {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}};

// A table of `count` records "<prefix><n>" with the memo text "<prefix>
// Notiz <n>" each (where the layout has one); the record `deleted` (0:
// none) marked deleted.
void MakeTable(const std::string& winPath, const dbf::Structure& layout, const std::string& prefix, int count,
               int deleted = 0) {
  dbf::CreateTable(winPath, layout);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  ASSERT_TRUE(areas.Use(winPath, options));
  dbf::WorkArea& area = areas.CurrentArea();
  for (int i = 1; i <= count; ++i) {
    ASSERT_TRUE(area.Append());
    area.FieldPut("ID", i);
    area.FieldPut("NAME", prefix + std::to_string(i));
    if (layout.size() > 2) area.FieldPut("NOTIZ", prefix + " Notiz " + std::to_string(i));
    if (i == deleted) ASSERT_TRUE(area.Delete());
  }
  areas.CloseAll();
}

// An NTX index on NAME for the table (the index file's path without
// extension).
void MakeNameIndex(const std::string& winTable, const std::string& winIndex) {
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  ASSERT_TRUE(areas.Use(winTable, options));
  dbf::OrderCreation creation;
  creation.bag = winIndex;
  creation.keyExpression = "NAME";
  ASSERT_TRUE(areas.CurrentArea().OrderCreate(creation));
  areas.CloseAll();
}

// What the next user who opens the table finds: every record as
// "name:memo text" ("*" before a deleted one), read with the index file as
// it stands, when there is one; then each record's key sought in it and
// found on that record, and the index holding one key per record (else a
// line saying what is wrong).
std::vector<std::string> NextOpen(const std::string& winTable, const std::string& winIndexFile) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().deletedHidden = false;
  std::vector<std::string> out;
  dbf::WorkAreas areas;
  try {
    if (!areas.Use(winTable)) return {"not opened"};
  } catch (const rt::RuntimeError&) {
    return {"refused"};
  }
  dbf::WorkArea& area = areas.CurrentArea();
  for (area.GoTop(); !area.Eof(); area.Skip(1))
    out.push_back(std::string(area.Deleted() ? "*" : "") + rt::AllTrim(area.FieldGet("NAME").AsString()) + ":" +
                  (area.FieldPos("NOTIZ") > 0 ? area.FieldGet("NOTIZ").AsString() : std::string()));
  if (os::FileExists(winIndexFile)) {
    if (!area.OrderListAdd(winIndexFile)) return {"index not opened"};
    std::uint32_t keys = 0;
    for (area.GoTop(); !area.Eof(); area.Skip(1)) ++keys;
    if (keys != area.LastRec()) out.push_back("keys " + std::to_string(keys) + " for " + std::to_string(area.LastRec()));
    for (std::uint32_t recno = 1; recno <= area.LastRec(); ++recno) {
      area.SetOrder(std::size_t{0});
      area.GoTo(recno);
      const std::string name = area.FieldGet("NAME").AsString();
      area.SetOrder(1);
      bool found = area.Seek(rt::Value(name), false);
      while (found && area.RecNo() != recno && !area.Eof() && area.FieldGet("NAME").AsString() == name) area.Skip(1);
      if (!found || area.RecNo() != recno) out.push_back("key of record " + std::to_string(recno) + " not found");
    }
  }
  return out;
}

// An open claim file "fall.dbf" with its memo and ini files in DATA (two
// postings with memo texts, the first deleted), and a folder ZIEL to save
// into.
class FiSaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() + "/DATA");
    std::filesystem::create_directory(dir.path() + "/ZIEL");
    MakeTable(Win(Data("fall.dbf")), kClaimLayout, "F", 2, 1);
    WriteNative(Data("fall.ini"), "[Data]\r\nLetzteHNR=2\r\n");
    app->path = Win(dir.path()) + "\\DATA\\";
    app->file = "fall.dbf";
    rt::SetMyAppObject(app);
  }
  void TearDown() override {
    os::FailAtFileStep(0);
    os::FailAtRead(0);
    rt::SetMyAppObject(nullptr);
  }

  std::string Data(const std::string& name) const { return dir.path() + "/DATA/" + name; }
  std::string Ziel(const std::string& name) const { return dir.path() + "/ZIEL/" + name; }
  std::string WinZiel(const std::string& name) const { return Win(dir.path()) + "\\ZIEL\\" + name; }
  // The names in a folder, to see that no temporary copy stayed behind.
  std::set<std::string> Entries(const std::string& native) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(native)) names.insert(entry.path().filename());
    return names;
  }
  // A claim file W3 in ZIEL as another claim left it: three postings with
  // memo texts, its index and its ini.
  void MakeEarlierClaimFile() {
    MakeTable(WinZiel("W3.dbf"), kClaimLayout, "W", 3);
    MakeNameIndex(WinZiel("W3.dbf"), WinZiel("W3"));
    WriteNative(Ziel("W3.ini"), "[Data]\r\nLetzteHNR=3\r\n");
  }

  // What the next user who opens W3 after a stopped or failed save finds:
  // the earlier claim file with its own ini and index (with `earlierStood`;
  // else no claim file), or the saved one with its own ini and without the
  // earlier index; and nothing of the save's own left beside them once
  // that open is done. Empty when so.
  std::string EarlierOrSaved(bool earlierStood = true) const {
    const std::vector<std::string> found = NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx"));
    const std::string ini = NativeExists(Ziel("W3.ini")) ? ReadNative(Ziel("W3.ini")) : "no ini";
    std::set<std::string> expected = {"W3.dbf", "W3.dbt", "W3.ini"};
    std::string wrong;
    if (found == saved_) {
      if (ini != "[Data]\r\nLetzteHNR=2\r\n") wrong += "the saved claim file with the ini " + ini + "; ";
    } else if (!earlierStood && !NativeExists(Ziel("W3.dbf"))) {
      expected.clear();
    } else if (found == earlier_ && earlierStood) {
      if (ini != "[Data]\r\nLetzteHNR=3\r\n") wrong += "the earlier claim file with the ini " + ini + "; ";
      if (!NativeExists(Ziel("W3.ntx"))) wrong += "the earlier claim file without its index; ";
      expected.insert("W3.ntx");
    } else {
      wrong += "found " + (found.empty() ? std::string("nothing") : found.front()) + "; ";
    }
    if (Entries(dir.path() + "/ZIEL") != expected) {
      wrong += "files:";
      for (const std::string& name : Entries(dir.path() + "/ZIEL")) wrong += " " + name;
    }
    return wrong;
  }

  const std::vector<std::string> saved_ = {"*F1:F Notiz 1", "F2:F Notiz 2"};
  const std::vector<std::string> earlier_ = {"W1:W Notiz 1", "W2:W Notiz 2", "W3:W Notiz 3"};

  qvtest::TempDir dir;
  std::shared_ptr<rt::MinimalAppObject> app = std::make_shared<rt::MinimalAppObject>();
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes{boxes};
};

TEST_F(FiSaveAsTest, CopiesTheTableWithItsMemoAndIniFiles) {
  std::string reason;
  EXPECT_TRUE(tl::FiSaveAs(WinZiel("Neu.dbf"), &reason)) << reason;
  // Every posting as the file holds it, the deleted one with its mark.
  EXPECT_EQ(NextOpen(WinZiel("Neu.dbf"), WinZiel("Neu.ntx")), saved_);
  EXPECT_EQ(ReadNative(Ziel("Neu.ini")), "[Data]\r\nLetzteHNR=2\r\n");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), (std::set<std::string>{"Neu.dbf", "Neu.dbt", "Neu.ini"}));
  EXPECT_TRUE(boxes.Boxes().empty());
  // The open file stays the open file.
  EXPECT_EQ(app->file, "fall.dbf");
  EXPECT_EQ(app->path, Win(dir.path()) + "\\DATA\\");
}

TEST_F(FiSaveAsTest, UpperCaseNameReplacesExistingFilesAndSkipsMissingCompanions) {
  MakeTable(Win(Data("fall.dbf")), kPlainLayout, "P", 2);
  MakeTable(WinZiel("NEU.dbf"), kPlainLayout, "alt", 5);
  EXPECT_TRUE(tl::FiSaveAs(WinZiel("NEU.DBF")));
  EXPECT_EQ(NextOpen(WinZiel("NEU.dbf"), WinZiel("NEU.ntx")), (std::vector<std::string>{"P1:", "P2:"}));
  EXPECT_FALSE(NativeExists(Ziel("NEU.dbt")));
  EXPECT_EQ(ReadNative(Ziel("NEU.ini")), "[Data]\r\nLetzteHNR=2\r\n");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), (std::set<std::string>{"NEU.dbf", "NEU.ini"}));
}

TEST_F(FiSaveAsTest, AnyOtherExtensionIsRefused) {
  for (const char* name : {"Neu.TXT", "Neu.dbf.bak", "Neu", "DBF"}) {
    SCOPED_TRACE(name);
    boxes.Clear();
    EXPECT_FALSE(tl::FiSaveAs(WinZiel(name)));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Information");
    EXPECT_EQ(boxes.Boxes()[0].text, "Fehler 10701: Unzulässiges Dateiformat!"_a);
  }
  EXPECT_TRUE(Entries(dir.path() + "/ZIEL").empty());
}

TEST_F(FiSaveAsTest, TargetFolderThatIsAFileFails) {
  WriteNative(dir.path() + "/ZIEL/ordner", "eine Datei");
  std::string reason;
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("ordner\\Neu.dbf"), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(ReadNative(dir.path() + "/ZIEL/ordner"), "eine Datei");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL").size(), 1u);
  EXPECT_TRUE(boxes.Boxes().empty());  // the caller reports the failed save
}

TEST_F(FiSaveAsTest, TheOpenFileUnderAnotherCaseIsRefusedAndStaysIntact) {
  const std::string table = ReadNative(Data("fall.dbf"));
  const std::string memo = ReadNative(Data("fall.dbt"));
  EXPECT_FALSE(tl::FiSaveAs(Win(dir.path()) + "\\data\\FALL.DBF"));
  EXPECT_EQ(ReadNative(Data("fall.dbf")), table);
  EXPECT_EQ(ReadNative(Data("fall.dbt")), memo);
  EXPECT_EQ(ReadNative(Data("fall.ini")), "[Data]\r\nLetzteHNR=2\r\n");
  EXPECT_EQ(Entries(dir.path() + "/DATA").size(), 3u);
}

TEST_F(FiSaveAsTest, AFailedCompanionMakesTheSaveFail) {
  // A folder stands where the memo file's copy must go.
  std::filesystem::create_directory(Ziel("Neu.dbt"));
  std::string reason;
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("Neu.dbf"), &reason));
  EXPECT_FALSE(reason.empty());
  // The memo file's last step failed after the new table counted as placed
  // (the memo file waits under its placed name): no table stands under the
  // name with another table's memo file, the next open finishes the
  // placing or refuses the table, and the ini followed the new table.
  ASSERT_TRUE(NativeExists(Ziel("Neu.dbf")));
  const std::vector<std::string> found = NextOpen(WinZiel("Neu.dbf"), WinZiel("Neu.ntx"));
  EXPECT_TRUE(found == saved_ || found == std::vector<std::string>{"refused"}) << found.front();
  EXPECT_EQ(ReadNative(Ziel("Neu.ini")), "[Data]\r\nLetzteHNR=2\r\n");
  EXPECT_FALSE(NativeExists(Ziel("Neu.dbf~Neu.ini.qvf")));
}

TEST_F(FiSaveAsTest, WithoutAnOpenClaimFileNothingIsSaved) {
  app->path.clear();
  app->file.clear();
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("Neu.dbf")));
  EXPECT_TRUE(Entries(dir.path() + "/ZIEL").empty());
}

// The earlier claim file's index holds the keys of its own postings: it
// goes with its table, so that no one opens it with the new postings.
TEST_F(FiSaveAsTest, TheTargetsTableMemoIndexAndIniAreReplacedAsOne) {
  MakeEarlierClaimFile();
  std::string reason;
  ASSERT_TRUE(tl::FiSaveAs(WinZiel("W3.dbf"), &reason)) << reason;
  EXPECT_EQ(NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx")), saved_);
  EXPECT_FALSE(NativeExists(Ziel("W3.ntx")));
  EXPECT_EQ(ReadNative(Ziel("W3.ini")), "[Data]\r\nLetzteHNR=2\r\n");

  // A source without ini takes the earlier claim file's ini away.
  MakeEarlierClaimFile();
  std::filesystem::remove(Data("fall.ini"));
  ASSERT_TRUE(tl::FiSaveAs(WinZiel("W3.dbf"), &reason)) << reason;
  EXPECT_EQ(NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx")), saved_);
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), (std::set<std::string>{"W3.dbf", "W3.dbt"}));
}

// Another station (a process of its own) has the claim file open: the save
// is refused before anything is written, in the engine's words, and the
// question whether to replace it is not to be asked.
TEST_F(FiSaveAsTest, AClaimFileAnotherStationHasOpenIsRefusedAsItWas) {
  MakeEarlierClaimFile();
  const std::string table = ReadNative(Ziel("W3.dbf"));
  const std::string memo = ReadNative(Ziel("W3.dbt"));
  const std::string index = ReadNative(Ziel("W3.ntx"));
  const std::string target = WinZiel("W3.dbf");
  qvtest::OtherStation other([&](dbf::WorkAreas& areas) {
    return areas.Use(target) && areas.CurrentArea().OrderListAdd(WinZiel("W3"));
  });
  ASSERT_TRUE(other.holding());
  const std::string refusal = "Die Datei " + target + " kann nicht ersetzt werden, da sie von einem anderen Benutzer verwendet wird.";
  const os::Status may = tl::MaySaveAs(WinZiel("w3.DBF"));
  EXPECT_FALSE(may.ok());
  EXPECT_EQ(may.message(), refusal);
  std::string reason;
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("W3.dbf"), &reason));
  EXPECT_EQ(reason, refusal);
  EXPECT_EQ(ReadNative(Ziel("W3.dbf")), table);
  EXPECT_EQ(ReadNative(Ziel("W3.dbt")), memo);
  EXPECT_EQ(ReadNative(Ziel("W3.ntx")), index);
  EXPECT_EQ(ReadNative(Ziel("W3.ini")), "[Data]\r\nLetzteHNR=3\r\n");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), (std::set<std::string>{"W3.dbf", "W3.dbt", "W3.ntx", "W3.ini"}));
  other.Release();
  EXPECT_TRUE(tl::MaySaveAs(WinZiel("W3.dbf")).ok());
}

// A user's file under a name the save writes beside the claim file W3 (a
// copy under a staged or placed name, a text under the record's name, a
// file under the staged names of the ini and the index that follow the
// claim file): the save is refused, its reason naming that file under its
// own name with its folder, never W3, and saying to move it away; the file
// and W3 stay as they were.
TEST_F(FiSaveAsTest, AUsersFileUnderANameTheSaveWritesIsNamedAsTheReason) {
  for (const char* name :
       {"W3.dbf.qvs", "W3.DBT.QVS", "W3.dbt.qvq", "W3.dbf.qvp", "W3.dbf~W3.ini.qvf", "W3.dbf~W3.ntx.qvg"}) {
    SCOPED_TRACE(name);
    for (const std::string& entry : Entries(dir.path() + "/ZIEL")) std::filesystem::remove_all(Ziel(entry));
    MakeEarlierClaimFile();
    WriteNative(Ziel(name), "meine Datei");
    std::string reason;
    EXPECT_FALSE(tl::FiSaveAs(WinZiel("W3.dbf"), &reason));
    EXPECT_EQ(reason.rfind("Die Datei " + WinZiel(name) + " stammt nicht von diesem Programm", 0), 0u) << reason;
    EXPECT_NE(reason.find("Verschieben Sie sie"), std::string::npos) << reason;
    EXPECT_EQ(ReadNative(Ziel(name)), "meine Datei");
    EXPECT_EQ(NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx")), earlier_);
    EXPECT_EQ(ReadNative(Ziel("W3.ini")), "[Data]\r\nLetzteHNR=3\r\n");
  }
}

// A user's backup of the claim file W3 beside it, as an editor or a copying
// tool leaves it (the earlier table with its memo fields, the earlier memo
// file): the save onto W3 goes through, and the backup stays byte for byte.
TEST_F(FiSaveAsTest, AUsersBackupOfTheClaimFileNeitherBlocksTheSaveNorChanges) {
  for (const char* backup : {"W3.dbf~", "W3.DBF~~", "w3.dbf.~1~", "W3.dbt~"}) {
    SCOPED_TRACE(backup);
    for (const std::string& entry : Entries(dir.path() + "/ZIEL")) std::filesystem::remove_all(Ziel(entry));
    MakeEarlierClaimFile();
    const std::string bytes = ReadNative(Ziel(rt::Upper(backup).starts_with("W3.DBT") ? "W3.dbt" : "W3.dbf"));
    WriteNative(Ziel(backup), bytes);
    std::string reason;
    EXPECT_TRUE(tl::FiSaveAs(WinZiel("W3.dbf"), &reason)) << reason;
    EXPECT_EQ(ReadNative(Ziel(backup)), bytes);
    EXPECT_EQ(NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx")), saved_);
    EXPECT_EQ(ReadNative(Ziel("W3.ini")), "[Data]\r\nLetzteHNR=2\r\n");
  }
}

// A full disk at each file step of the save (and a read error at each read
// of it): the save says why it failed, and the next user who opens the
// claim file finds it as it was or as saved, with its own memo texts, its
// own ini, and an index (where one stands) with each posting's key.
TEST_F(FiSaveAsTest, AFailureAtEachStepLeavesTheTargetAsItWasOrAsSaved) {
  struct Seam {
    const char* name;
    void (*arm)(std::uint64_t);
    std::uint64_t (*taken)();
  };
  const Seam seams[] = {{"full disk", &os::FailAtFileStep, &os::FileStepsTaken},
                        {"read error", &os::FailAtRead, &os::ReadsTaken}};
  for (const Seam& seam : seams) {
    int failed = 0;
    for (std::uint64_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(seam.name) + " at " + std::to_string(n));
      for (const std::string& name : Entries(dir.path() + "/ZIEL")) std::filesystem::remove_all(Ziel(name));
      MakeEarlierClaimFile();
      std::string reason;
      seam.arm(n);
      const bool ok = tl::FiSaveAs(WinZiel("W3.dbf"), &reason);
      const bool reached = seam.taken() >= n;
      seam.arm(0);
      const std::vector<std::string> found = NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx"));
      const std::string ini = ReadNative(Ziel("W3.ini"));
      if (ok) {
        EXPECT_EQ(found, saved_);
        EXPECT_EQ(ini, "[Data]\r\nLetzteHNR=2\r\n");
      } else {
        ++failed;
        EXPECT_FALSE(reason.empty());
        // The files the save stages beside W3 named as W3's own.
        EXPECT_EQ(reason.find(".qv"), std::string::npos) << reason;
        if (found == saved_) {
          EXPECT_EQ(ini, "[Data]\r\nLetzteHNR=2\r\n") << reason;
        } else {
          EXPECT_EQ(found, earlier_);
          EXPECT_EQ(ini, "[Data]\r\nLetzteHNR=3\r\n");
          // A save that failed leaves the earlier claim file's index too.
          EXPECT_TRUE(NativeExists(Ziel("W3.ntx"))) << reason;
        }
      }
      EXPECT_EQ(EarlierOrSaved(), "") << reason;
      if (!reached) {
        EXPECT_TRUE(ok) << reason;
        break;
      }
      ASSERT_LT(n, 400u);
    }
    EXPECT_GT(failed, 3) << seam.name;
  }
}

// Where a save onto W3 stopped, what the next station does there: it opens
// W3, or it saves another claim file into the same folder.
enum class AfterStop { kOpen, kSaveBeside };

struct StopCase {
  bool earlierStood;  // an earlier claim file W3 stood under the name
  AfterStop next;
};

std::string StopCaseName(const ::testing::TestParamInfo<StopCase>& info) {
  return std::string(info.param.earlierStood ? "OntoAClaimFile" : "OntoANewName") +
         (info.param.next == AfterStop::kOpen ? "ThenOpen" : "ThenSaveBeside");
}

class FiSaveAsStopTest : public FiSaveAsTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  void Fresh() {
    for (const std::string& name : Entries(dir.path() + "/ZIEL")) std::filesystem::remove_all(Ziel(name));
    if (GetParam().earlierStood) MakeEarlierClaimFile();
  }

  // What the next station finds after the stop (EarlierOrSaved). Saving
  // another claim file into the folder first, it finds W3 listed under its
  // own name: no file of W3 under a staged name once that save is done.
  std::string NextFinds() {
    std::string wrong;
    if (GetParam().next == AfterStop::kSaveBeside) {
      std::string reason;
      if (!tl::FiSaveAs(WinZiel("Andere.dbf"), &reason)) wrong += "the save beside failed: " + reason + "; ";
      for (const char* name : {"Andere.dbf", "Andere.dbt", "Andere.ini"})
        if (!std::filesystem::remove(Ziel(name))) wrong += std::string("no ") + name + "; ";
      for (const std::string& name : Entries(dir.path() + "/ZIEL"))
        if (name.ends_with(".qvs") || name.ends_with(".qvq") || name.ends_with(".qvf") || name.ends_with(".qvg") ||
            name.ends_with(".qvp"))
          wrong += "left beside: " + name + "; ";
    }
    return wrong + EarlierOrSaved(GetParam().earlierStood);
  }
};

// A save stopped at each of its file steps (the process killed there), and
// a power cut before each step (what was handed to the disk kept, with
// none, all, some or all but the folders' changes of the rest): the next
// user who opens the claim file finds the earlier one with its ini and
// index (or none, where none stood) or the saved one with its own ini,
// never a claim file with another one's ini (whose last main-claim number
// would number a posting twice), and no file of the save's own stays
// beside them once a station opened the name or saved into the folder.
TEST_P(FiSaveAsStopTest, AStopAtEachStepLeavesTheEarlierClaimFileOrTheSavedOneEachWithItsIni) {
  int stopped = 0;
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("kill at " + std::to_string(n));
    Fresh();
    const std::string answer = qvtest::AnswerOfOtherStation([&] {
      os::KillAtFileStep(n);
      const bool saved = tl::FiSaveAs(WinZiel("W3.dbf"));
      os::KillAtFileStep(0);
      return std::string(saved ? "saved" : "failed");
    });
    if (answer.empty()) ++stopped;
    EXPECT_EQ(NextFinds(), "");
    if (!answer.empty()) {
      EXPECT_EQ(answer, "saved");
      break;
    }
    ASSERT_LT(n, 400u);
  }
  EXPECT_GT(stopped, 5);

  Fresh();
  const std::map<std::string, std::string> start = sweeptest::FilesOf(dir.path() + "/ZIEL");
  std::vector<sweeptest::Recorded> steps;
  os::RecordFileSteps(sweeptest::Record(steps));
  const bool saved = tl::FiSaveAs(WinZiel("W3.dbf"));
  os::RecordFileSteps({});
  ASSERT_TRUE(saved);
  const sweeptest::PowerCut cut(steps, start);
  for (std::size_t point = 0; point <= steps.size(); ++point) {
    for (auto keep : {sweeptest::PowerCut::Keep::kNone, sweeptest::PowerCut::Keep::kAll,
                      sweeptest::PowerCut::Keep::kSome, sweeptest::PowerCut::Keep::kAllButFolders}) {
      SCOPED_TRACE("power cut before step " + std::to_string(point) + " keeping " +
                   std::to_string(static_cast<int>(keep)));
      std::map<std::string, std::string> files;
      for (const auto& [path, bytes] : cut.At(point, keep, static_cast<std::uint32_t>(point)))
        if (path.starts_with(dir.path() + "/ZIEL/")) files[path] = bytes;
      sweeptest::LayDown(dir.path() + "/ZIEL", files);
      EXPECT_EQ(NextFinds(), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, FiSaveAsStopTest,
                         ::testing::Values(StopCase{true, AfterStop::kOpen}, StopCase{true, AfterStop::kSaveBeside},
                                           StopCase{false, AfterStop::kOpen},
                                           StopCase{false, AfterStop::kSaveBeside}),
                         StopCaseName);

// The ini's step fails twice (a folder stands in its way): the save is not
// answered as done while the claim file waits for its ini; it is never
// opened with another ini, and once the way is free its next open finishes
// the save, the ini with it, leaving nothing of the save's own.
TEST_F(FiSaveAsTest, AnIniThatCannotTakeItsPlaceLeavesTheSaveToTheNextOpen) {
  MakeTable(WinZiel("W3.dbf"), kClaimLayout, "W", 3);
  MakeNameIndex(WinZiel("W3.dbf"), WinZiel("W3"));
  std::filesystem::create_directories(Ziel("W3.ini/belegt"));
  std::string reason;
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("W3.dbf"), &reason));
  EXPECT_FALSE(reason.empty());
  const std::vector<std::string> waiting = NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx"));
  EXPECT_TRUE(waiting == earlier_ || waiting == std::vector<std::string>{"refused"}) << waiting.front();
  std::filesystem::remove_all(Ziel("W3.ini"));
  EXPECT_EQ(EarlierOrSaved(), "");
  EXPECT_EQ(NextOpen(WinZiel("W3.dbf"), WinZiel("W3.ntx")), saved_);
}

}  // namespace
