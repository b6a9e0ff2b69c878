// Files beside the tables that the engine did not make (a user's backups,
// copies under names like the engine's own, another program's build files)
// are never erased, renamed or put in a table's place by any station or
// operation; only what a placing recorded before it made it is
// (placing_record.h). And a placing stopped after its placing step is
// finished by whoever next looks at the folder's tables.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/placing_record.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/staged_names.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/told_waits.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

const dbf::Structure kClaimLayout = {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};

struct ClaimDriver {
  const char* name;
  const char* driver;
  const char* index;  // the index file beside Akte1 that must stay
};
const ClaimDriver kNtxClaim{"ntx", "DBFNTX", "Akte1.ntx"};
const ClaimDriver kCdxClaim{"cdx", "DBFCDX", "Akte1.cdx"};

// A claim file of `count` records, each with its memo text, its index and
// its ini.
void MakeClaimFile(const dbftest::Folder& folder, const std::string& name, const ClaimDriver& driver, int count) {
  const std::string path = folder.win(name + ".dbf");
  dbf::CreateTable(path, kClaimLayout);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  options.driver = driver.driver;
  if (!areas.Use(path, options)) throw std::runtime_error(path);
  dbf::WorkArea& area = areas.CurrentArea();
  for (int i = 1; i <= count; ++i) {
    area.Append();
    area.FieldPut("ID", i);
    area.FieldPut("NAME", name + std::to_string(i));
    area.FieldPut("NOTIZ", "Notiz " + name + " " + std::to_string(i));
  }
  dbf::OrderCreation creation;
  if (std::string(driver.driver) == "DBFNTX") creation.bag = folder.win(name + ".ntx");
  else creation.tag = "ID";
  creation.keyExpression = "ID";
  area.OrderCreate(creation);
  areas.CloseAll();
  dbftest::WriteNative(folder.native(name + ".ini"), "[Zaehler]\nHF=" + std::to_string(count) + "\n");
}

// "" when the claim file reads its `count` records with their memo texts
// (those MakeClaimFile gave the claim file `textsOf`, else its own).
std::string ReadClaimFile(const dbftest::Folder& folder, const std::string& name, const ClaimDriver& driver, int count,
                          bool readOnly = false, std::string textsOf = {}) {
  if (textsOf.empty()) textsOf = name;
  try {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    options.readOnly = readOnly;
    options.driver = driver.driver;
    if (!areas.Use(folder.win(name + ".dbf"), options)) return "nicht geöffnet"_a;
    dbf::WorkArea& area = areas.CurrentArea();
    if (area.LastRec() != static_cast<std::uint32_t>(count)) return std::to_string(area.LastRec()) + " Sätze"_a;
    for (int i = 1; i <= count; ++i) {
      area.GoTo(static_cast<std::uint32_t>(i));
      if (area.FieldGet("NOTIZ").AsString() != "Notiz " + textsOf + " " + std::to_string(i))
        return "Satz " + std::to_string(i) + ": " + area.FieldGet("NOTIZ").AsString();
    }
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// The look-alikes: a user's backups, another program's build files, and
// names in the engine's forms that nobody recorded.
const std::vector<std::string> kLookAlikes = {
    "Akte1.dbf~~", "Akte1.dbf~", "Akte1.dbt~", "Akte2.dbf~", "Notiz.dbt~", "NTX1234.TMP", "CDX1234.TMP",
    "Akte1.dbf~KLAGE.INI~", "Akte1.dbf~KLAGE.INI~~", "Akte1.dbf.qvs", "Akte1.dbt.qvq", "Akte1.dbf~KLAGE.INI.qvf",
    "Neu.dbf.qvq"};

// What a look-alike holds: for the table-like ones a table's bytes (an
// earlier Akte2), for the build files whole pages.
std::string LookAlikeContent(const dbftest::Folder& folder, const std::string& name) {
  if (name.ends_with(".TMP")) return std::string(name.starts_with("NTX") ? 1024 : 512, '\0');
  if (rt::Upper(name).find(".DBF") != std::string::npos) return dbftest::ReadNative(folder.native("Akte2.dbf"));
  return "Sicherung " + name;
}

struct Operation {
  const char* name;
  std::function<void(const dbftest::Folder&, const ClaimDriver&)> run;
};

const std::vector<Operation> kCleaningOperations = {
    {"create", [](const dbftest::Folder& f, const ClaimDriver&) { dbf::CreateTable(f.win("Neu.dbf"), kClaimLayout); }},
    {"copy",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("Akte2.dbf"));
       dbf::CopyTable(source, f.win("Neu.dbf"));
     }},
    {"sort",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("Akte2.dbf"));
       dbf::SortTable(source, f.win("Neu.dbf"), {"ID"});
     }},
    {"move",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       ASSERT_TRUE(dbf::MoveTable(f.win("Akte2.dbf"), f.win("Neu.dbf")));
     }},
    {"save",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       dbf::CopyOntoFiles files;
       files.indexFiles = {f.win("Neu.ntx")};
       files.following = {{f.win("Neu.ini"), {}}};
       ASSERT_TRUE(dbf::CopyTableOnto(f.win("Akte2.dbf"), f.win("Neu.dbf"), files));
     }},
    {"writable open", [](const dbftest::Folder& f, const ClaimDriver& d) { EXPECT_EQ(ReadClaimFile(f, "Akte1", d, 6), ""); }},
    {"read-only open",
     [](const dbftest::Folder& f, const ClaimDriver& d) { EXPECT_EQ(ReadClaimFile(f, "Akte1", d, 6, true), ""); }},
    {"folder", [](const dbftest::Folder& f, const ClaimDriver&) { dbf::FinishStoppedPlacingsIn(f.win("")); }},
};

// Raises a failure a call answers with as the engine's error of its code.
void RaiseFailure(const os::Status& status) {
  if (!status) dbf::FileFailure(status);
}

// The whole writes of Akte2's table onto Akte1: Speichern unter ("save",
// Akte2's ini following it, Akte1's index going) among them.
const std::vector<Operation> kWritesOntoAkte1 = {
    {"copy",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("Akte2.dbf"));
       dbf::CopyTable(source, f.win("Akte1.dbf"));
     }},
    {"sort",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("Akte2.dbf"));
       dbf::SortTable(source, f.win("Akte1.dbf"), {"ID"});
     }},
    {"move",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       RaiseFailure(dbf::MoveTable(f.win("Akte2.dbf"), f.win("Akte1.dbf")));
     }},
    {"save",
     [](const dbftest::Folder& f, const ClaimDriver&) {
       dbf::CopyOntoFiles files;
       files.indexFiles = {f.win("Akte1.ntx")};
       files.following = {{f.win("Akte1.ini"), f.win("Akte2.ini")}};
       RaiseFailure(dbf::CopyTableOnto(f.win("Akte2.dbf"), f.win("Akte1.dbf"), files));
     }},
};

class ForeignFilesTest : public ::testing::Test {
 protected:
  ForeignFilesTest() { rt::ProcessSettings().ansi = false; }
};

}  // namespace

// Every operation that clears up or finishes placings, beside every
// look-alike, on claim files of either driver: the look-alike stays byte
// for byte, and Akte1 keeps its records, memo texts and index.
TEST_F(ForeignFilesTest, FilesTheEngineDidNotMakeStayWhateverTheirName) {
  for (const ClaimDriver* driver : {&kNtxClaim, &kCdxClaim}) {
    for (const Operation& operation : kCleaningOperations) {
      SCOPED_TRACE(std::string(driver->name) + ", " + operation.name);
      dbftest::Folder folder;
      MakeClaimFile(folder, "Akte1", *driver, 6);
      MakeClaimFile(folder, "Akte2", *driver, 3);
      std::vector<std::string> contents;
      for (const std::string& name : kLookAlikes) {
        contents.push_back(LookAlikeContent(folder, name));
        dbftest::WriteNative(folder.native(name), contents.back());
      }
      const std::string index = dbftest::ReadNative(folder.native(driver->index));
      EXPECT_EQ(dbftest::ErrorOf([&] { operation.run(folder, *driver); }), "");
      for (std::size_t i = 0; i < kLookAlikes.size(); ++i) {
        ASSERT_TRUE(fs::exists(folder.native(kLookAlikes[i]))) << kLookAlikes[i];
        EXPECT_EQ(dbftest::ReadNative(folder.native(kLookAlikes[i])), contents[i]) << kLookAlikes[i];
      }
      EXPECT_EQ(dbftest::ReadNative(folder.native(driver->index)), index);
      EXPECT_EQ(ReadClaimFile(folder, "Akte1", *driver, 6), "");
    }
  }
}

// A clerk holds Akte1 open while another station copies into the folder
// beside a user's backup that looks like a placed Akte1: Akte1 is not
// replaced under the clerk.
TEST_F(ForeignFilesTest, ATableHeldOpenIsNotReplacedByACopyBesideIt) {
  for (const ClaimDriver* driver : {&kNtxClaim, &kCdxClaim}) {
    SCOPED_TRACE(driver->name);
    dbftest::Folder folder;
    MakeClaimFile(folder, "Akte1", *driver, 6);
    MakeClaimFile(folder, "Akte2", *driver, 3);
    dbftest::WriteNative(folder.native("Akte1.dbf~~"), dbftest::ReadNative(folder.native("Akte2.dbf")));
    const auto before = os::IdentityAt(*os::ResolvePath(folder.win("Akte1.dbf")));
    dbf::WorkAreas clerk;
    dbf::UseOptions options;
    options.shared = true;
    options.driver = driver->driver;
    ASSERT_TRUE(clerk.Use(folder.win("Akte1.dbf"), options));
    dbf::TableFile source = dbftest::OpenTable(folder.win("Akte2.dbf"));
    dbf::CopyTable(source, folder.win("Neu.dbf"));
    EXPECT_EQ(os::IdentityAt(*os::ResolvePath(folder.win("Akte1.dbf")))->number, before->number);
    EXPECT_EQ(clerk.CurrentArea().LastRec(), 6u);
    clerk.CloseAll();
    EXPECT_EQ(ReadClaimFile(folder, "Akte1", *driver, 6), "");
  }
}

// A user's backups of Akte1 as an editor or a copying tool leaves them
// (the table's name with "~", "~~" or a number added, in any letter case):
// copies of the earlier table, with its memo fields, or of its memo file.
// None is a table of its own whose memo file Akte1.dbt would be: every
// whole write onto Akte1 goes through, and each backup stays byte for byte.
TEST_F(ForeignFilesTest, ABackupOfTheTableNeverBlocksAWriteOntoIt) {
  const std::vector<std::string> backups = {"Akte1.dbf~",    "Akte1.dbf~~",   "AKTE1.DBF~",    "akte1.Dbf~~",
                                            "Akte1.dbf.~1~", "Akte1.dbf~2~",  "Akte1.dbf.bak", "Akte1.dbt~",
                                            "AKTE1.DBT~~"};
  for (const ClaimDriver* driver : {&kNtxClaim, &kCdxClaim}) {
    for (const Operation& operation : kWritesOntoAkte1) {
      for (const std::string& backup : backups) {
        SCOPED_TRACE(std::string(driver->name) + ", " + operation.name + ", " + backup);
        dbftest::Folder folder;
        MakeClaimFile(folder, "Akte1", *driver, 6);
        MakeClaimFile(folder, "Akte2", *driver, 3);
        const bool ofMemo = rt::Upper(backup).starts_with("AKTE1.DBT");
        const std::string content = dbftest::ReadNative(folder.native(ofMemo ? "Akte1.dbt" : "Akte1.dbf"));
        dbftest::WriteNative(folder.native(backup), content);
        EXPECT_EQ(dbftest::ErrorOf([&] { operation.run(folder, *driver); }), "");
        EXPECT_EQ(dbftest::ReadNative(folder.native(backup)), content);
        EXPECT_EQ(ReadClaimFile(folder, "Akte1", *driver, 3, false, "Akte2"), "");
      }
    }
  }
}

// A table of the same name with another extension that has memo fields
// (Akte1.dat) owns the memo file Akte1.dbt as Akte1 does: every whole write
// onto Akte1 is refused, naming the memo file and that table (not a backup
// beside them), and nothing changes.
TEST_F(ForeignFilesTest, AnotherTableSharingTheMemoFileStillRefusesAWriteOntoTheTable) {
  for (const ClaimDriver* driver : {&kNtxClaim, &kCdxClaim}) {
    for (const Operation& operation : kWritesOntoAkte1) {
      SCOPED_TRACE(std::string(driver->name) + ", " + operation.name);
      dbftest::Folder folder;
      MakeClaimFile(folder, "Akte1", *driver, 6);
      MakeClaimFile(folder, "Akte2", *driver, 3);
      dbftest::WriteNative(folder.native("Akte1.dbf~"), dbftest::ReadNative(folder.native("Akte1.dbf")));
      dbftest::WriteNative(folder.native("Akte1.dat"), dbftest::ReadNative(folder.native("Akte2.dbf")));
      std::vector<std::string> before;
      const std::vector<std::string> kept = {"Akte1.dbf", "Akte1.dbt", "Akte1.dbf~", "Akte1.dat", driver->index};
      for (const std::string& name : kept) before.push_back(dbftest::ReadNative(folder.native(name)));
      const std::string error = dbftest::ErrorOf([&] { operation.run(folder, *driver); });
      EXPECT_NE(error.find(folder.win("Akte1.dbt") + " gehört zu "_a + folder.win("Akte1.dat")), std::string::npos)
          << error;
      for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(dbftest::ReadNative(folder.native(kept[i])), before[i]) << kept[i];
      EXPECT_EQ(ReadClaimFile(folder, "Akte1", *driver, 6), "");
    }
  }
}

// Files under the names the engine writes beside Akte1 that no record
// lists: a user's copies under the staged and placed names, a text under
// the record's name, a user's files under the names of files that follow
// a save (its ini, its index going). A whole write onto Akte1 that needs
// such a name is refused; its text, also as the save shows it
// (WithNamesAsPlaced), names that file under its own name with its folder,
// never Akte1, and says to move it away. The file stays as it is, and so
// does Akte1. A write that needs none of the names goes through.
TEST_F(ForeignFilesTest, ARefusalNamesTheFileThatBlocksNeverTheTable) {
  struct Blocking {
    const char* name;
    bool saveOnly;  // a follower's name: only Speichern unter needs it
  };
  const std::vector<Blocking> blocking = {{"Akte1.dbf.qvs", false},          {"AKTE1.DBF.QVS", false},
                                          {"Akte1.dbt.qvs", false},          {"Akte1.dbt.qvq", false},
                                          {"Akte1.dbf.qvp", false},          {"Akte1.dbf~Akte1.ini.qvf", true},
                                          {"Akte1.dbf~Akte1.ntx.qvg", true}};
  for (const ClaimDriver* driver : {&kNtxClaim, &kCdxClaim}) {
    for (const Operation& operation : kWritesOntoAkte1) {
      for (const Blocking& file : blocking) {
        SCOPED_TRACE(std::string(driver->name) + ", " + operation.name + ", " + file.name);
        dbftest::Folder folder;
        MakeClaimFile(folder, "Akte1", *driver, 6);
        MakeClaimFile(folder, "Akte2", *driver, 3);
        const std::string content = "meine Datei " + std::string(file.name);
        dbftest::WriteNative(folder.native(file.name), content);
        os::Status failure;
        try {
          operation.run(folder, *driver);
        } catch (const rt::RuntimeError& error) {
          failure = dbf::StatusOf(error);
        }
        EXPECT_EQ(dbftest::ReadNative(folder.native(file.name)), content);
        if (file.saveOnly && std::string(operation.name) != "save") {
          EXPECT_EQ(failure.message(), "");
          EXPECT_EQ(ReadClaimFile(folder, "Akte1", *driver, 3, false, "Akte2"), "");
          continue;
        }
        EXPECT_TRUE(dbf::IsForeignFileRefusal(failure)) << failure.message();
        for (const std::string& text : {failure.message(), dbf::WithNamesAsPlaced(failure, folder.win("Akte1.dbf"))}) {
          EXPECT_NE(text.find("Die Datei " + folder.win(file.name) + " stammt nicht von diesem Programm"),
                    std::string::npos)
              << text;
          EXPECT_NE(text.find("Verschieben Sie sie"), std::string::npos) << text;
          EXPECT_EQ(text.find(folder.win("Akte1.dbf") + " "), std::string::npos) << text;
        }
        EXPECT_EQ(ReadClaimFile(folder, "Akte1", *driver, 6), "");
      }
    }
  }
}

namespace {

// save-stopped-at <folder> <stop>: saves Akte2 of the folder onto Neu3 as
// "Speichern unter" does (its ini file following), killed before the
// first rename of the file named <stop>.
int SaveStoppedAtRename(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  const std::string stop = args[1];
  os::RecordFileSteps([&](const os::FileStep& step) {
    if (step.kind == os::FileStepKind::kRename && rt::Upper(fs::path(step.path).filename().string()) == stop)
      ::kill(::getpid(), SIGKILL);
  });
  const auto in = [&](const char* name) { return dbftest::Win(args[0] + "/" + name); };
  dbf::CopyOntoFiles files;
  files.indexFiles = {in("Neu3.ntx")};
  files.following = {{in("Neu3.ini"), in("Akte2.ini")}};
  return dbf::CopyTableOnto(in("Akte2.dbf"), in("Neu3.dbf"), files) ? 0 : 1;
}

const dbftest::ChildRoutine kSaveStoppedAtRename("save-stopped-at", SaveStoppedAtRename);

}  // namespace

// A save onto a new name stopped after its placing step: the folder's
// look (the file dialog's) finishes it, so that the claim file stands
// under its name with its ini file, and nothing of the placing is left.
TEST_F(ForeignFilesTest, ASaveStoppedAfterItsPlacingStepIsFinishedByALookAtTheFolder) {
  for (const char* stop : {"NEU3.DBF.QVS", "NEU3.DBF~NEU3.INI.QVF", "NEU3.DBT.QVQ"}) {
    SCOPED_TRACE(stop);
    dbftest::Folder folder;
    MakeClaimFile(folder, "Akte2", kNtxClaim, 3);
    ASSERT_EQ(dbftest::RunChildProcess("save-stopped-at", {folder.native(""), stop}), -1);
    ASSERT_FALSE(fs::exists(folder.native("Neu3.dbt")) && fs::exists(folder.native("Neu3.dbf")) &&
                 fs::exists(folder.native("Neu3.ini")));
    dbf::FinishStoppedPlacingsIn(folder.win(""));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.native(""))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"Akte2.dbf", "Akte2.dbt", "Akte2.ini", "Akte2.ntx",
                                               "Neu3.dbf", "Neu3.dbt", "Neu3.ini"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(dbftest::ReadNative(folder.native("Neu3.ini")), "[Zaehler]\nHF=3\n");
    dbftest::Folder& f = folder;
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    ASSERT_TRUE(areas.Use(f.win("Neu3.dbf"), options));
    EXPECT_EQ(areas.CurrentArea().LastRec(), 3u);
    areas.CurrentArea().GoTo(3);
    EXPECT_EQ(areas.CurrentArea().FieldGet("NOTIZ").AsString(), "Notiz Akte2 3");
  }
}

// A writer that finds the staged name of its table held by another writer
// waits for it as for another station: counted toward the limit, the
// watcher told within a second, and refused at the limit.
TEST_F(ForeignFilesTest, AStagedNameHeldByAnotherWriterIsWaitedForAsForAStation) {
  dbftest::Folder folder;
  const std::string table = folder.win("T.dbf");
  dbf::PlacingRecord record = dbf::PlacingRecord::Hold(table);
  dbf::StagedFile other = dbf::StagedFile::Hold(table, record);
  constexpr std::uint32_t kLimitMs = 2000;
  rt::ManualClock clock(rt::LocalTime{});
  dbftest::ToldWaits waits(kLimitMs, [&clock] { return clock.TotalSlept(); });
  std::string error;
  {
    rt::ScopedClock useClock(clock);
    dbf::PlacingRecord second = dbf::PlacingRecord::Hold(table);
    try {
      (void)dbf::StagedFile::Hold(table, second);
    } catch (const dbf::RefusedError& refused) {
      error = refused.what();
    }
  }
  waits.ExpectToldWithinASecond();
  EXPECT_NE(error.find("bleibt gesperrt"), std::string::npos) << error;
  EXPECT_GE(clock.TotalSlept(), kLimitMs);
  EXPECT_LT(clock.TotalSlept(), 2 * kLimitMs);
}

// The record of a placing: entries torn or damaged are passed over, and a
// file under the record's name that is no record is never touched; a
// writer that needs the name refuses, naming it.
TEST_F(ForeignFilesTest, ARecordTakesOnlyWholeEntriesAndAForeignFileStays) {
  dbftest::Folder folder;
  const std::string table = folder.win("T.dbf");
  {
    dbf::PlacingRecord record = dbf::PlacingRecord::Hold(table);
    record.Add({{dbf::RecordedFile::Kind::kStaged, "T.dbf.qvs", {}}});
    dbftest::WriteNative(folder.native("T.dbf.qvs"), "x");
  }
  std::string text = dbftest::ReadNative(folder.native("T.dbf.qvp"));
  dbftest::WriteNative(folder.native("T.dbf.qvp"), text + "S\tT.dbt.qvs\t\t0123456789abcdef\nS\tT.dbt.q");
  const std::vector<dbf::RecordedFile> listed = dbf::RecordedFiles(table);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "T.dbf.qvs");

  dbftest::WriteNative(folder.native("U.dbf.qvp"), "meine Notizen");
  dbftest::WriteNative(folder.native("U.dbf.qvs"), "meine Tabelle");
  const std::string error = dbftest::ErrorOf([&] { dbf::CreateTable(folder.win("U.dbf"), kClaimLayout); });
  EXPECT_NE(error.find("U.dbf.qvp"), std::string::npos) << error;
  dbf::FinishStoppedPlacingsIn(folder.win(""));
  EXPECT_EQ(dbftest::ReadNative(folder.native("U.dbf.qvp")), "meine Notizen");
  EXPECT_EQ(dbftest::ReadNative(folder.native("U.dbf.qvs")), "meine Tabelle");
  EXPECT_FALSE(fs::exists(folder.native("U.dbf")));

  // A file under a staged name that no record lists is another's: a write
  // that would stage under that name is refused, naming it, and it stays.
  dbftest::WriteNative(folder.native("W.dbf.qvs"), "meine Kopie");
  const std::string staged = dbftest::ErrorOf([&] { dbf::CreateTable(folder.win("W.dbf"), kClaimLayout); });
  EXPECT_NE(staged.find("W.dbf.qvs"), std::string::npos) << staged;
  EXPECT_EQ(dbftest::ReadNative(folder.native("W.dbf.qvs")), "meine Kopie");
  EXPECT_FALSE(fs::exists(folder.native("W.dbf")));

  // A record whose maker stopped while it wrote its first line (a part of
  // it, or zeros a power cut left) holds nothing of anybody's: the table's
  // next write takes it, and it goes with that write.
  for (const std::string& torn : {std::string(dbf::kPlacingRecordMagic.substr(0, 9)), std::string(26, '\0')}) {
    dbftest::WriteNative(folder.native("V.dbf.qvp"), torn);
    EXPECT_TRUE(dbf::RecordedFiles(folder.win("V.dbf")).empty());
    EXPECT_EQ(dbftest::ErrorOf([&] { dbf::CreateTable(folder.win("V.dbf"), kClaimLayout); }), "");
    EXPECT_TRUE(fs::exists(folder.native("V.dbf")));
    EXPECT_FALSE(fs::exists(folder.native("V.dbf.qvp")));
    fs::remove(folder.native("V.dbf"));
  }
}
