// A table copied onto another table's place (CopyTableOnto) against every
// fault the file layer's seams can put at each of its steps: a kill at each
// file step, a full disk at each, a read error at each read, a failing sync
// at each sync. The next user's open finds the target as it was (its
// records, memo texts, ini and, where it still stands, its NTX index with
// the keys of its records) or as copied (every record of the source with
// its deletion mark and memo text, the source's ini, the earlier index
// gone), no staged file left over; and a table another station has open is
// refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"
#include "tests/support/other_station.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::In;
using sweeptest::Snapshot;

enum class CopyFault { kKill, kFullDisk, kReadError, kSyncError };

const std::map<CopyFault, std::string>& CopyFaultNames() {
  static const std::map<CopyFault, std::string> names = {{CopyFault::kKill, "Kill"},
                                                         {CopyFault::kFullDisk, "FullDisk"},
                                                         {CopyFault::kReadError, "ReadError"},
                                                         {CopyFault::kSyncError, "SyncError"}};
  return names;
}

// copy-onto <folder> <fault> <n>: copies T.DBF onto W.DBF (W.NTX going
// with it, T.INI's copy taking W.INI's place) with the fault armed at its n-th point: 0 the fault not
// reached, 1 reached and the copy done, 2 the copy refused (its reason on
// the standard error). A kill ends the helper.
int CopyOntoChild(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  const std::string& folder = args[0];
  const std::uint64_t n = std::stoull(args[2]);
  CopyFault fault = CopyFault::kKill;
  for (const auto& [kind, name] : CopyFaultNames())
    if (name == args[1]) fault = kind;
  switch (fault) {
    case CopyFault::kKill: os::KillAtFileStep(n); break;
    case CopyFault::kFullDisk: os::FailAtFileStep(n); break;
    case CopyFault::kReadError: os::FailAtRead(n); break;
    case CopyFault::kSyncError: os::FailAtSync(n); break;
  }
  dbf::CopyOntoFiles files;
  files.indexFiles = {In(folder, "W.NTX")};
  files.following = {{In(folder, "W.INI"), In(folder, "T.INI")}};
  const os::Status copied = dbf::CopyTableOnto(In(folder, "T.DBF"), In(folder, "W.DBF"), files);
  // A kill that was reached ended the helper.
  const bool reached = n != 0 && (fault == CopyFault::kFullDisk    ? os::FileStepsTaken() >= n
                                  : fault == CopyFault::kReadError ? os::ReadsTaken() >= n
                                  : fault == CopyFault::kSyncError ? os::SyncsTaken() >= n
                                                                   : false);
  os::KillAtFileStep(0);
  os::FailAtFileStep(0);
  os::FailAtRead(0);
  os::FailAtSync(0);
  if (!copied) {
    std::fprintf(stderr, "%s\n", copied.message().c_str());
    return 2;
  }
  return reached ? 1 : 0;
}

dbftest::ChildRoutine copyOntoChild("copy-onto", CopyOntoChild);

class CopyTableOntoTest : public ::testing::TestWithParam<CopyFault>, protected sweeptest::SweepFolders {
 protected:
  CopyTableOntoTest() {
    MakeTarget(start);
    dbftest::WriteNative(start + "/T.INI", "[Data]\r\nLetzteHNR=6\r\n");
    dbftest::WriteNative(start + "/W.INI", "[Data]\r\nLetzteHNR=3\r\n");
  }

  // The target: W.DBF with three records and their memo texts, its index
  // W.NTX on NAME.
  static void MakeTarget(const std::string& folder) {
    dbf::CreateTable(In(folder, "W.DBF"), sweeptest::kLayout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    if (!areas.Use(In(folder, "W.DBF"), options)) throw std::runtime_error("W.DBF");
    dbf::WorkArea& area = areas.CurrentArea();
    for (int i = 1; i <= 3; ++i) {
      area.Append();
      sweeptest::Fill(500 + i, "W" + std::to_string(i), "Ziel " + std::to_string(i), false)(area);
    }
    dbf::OrderCreation creation;
    creation.bag = In(folder, "W.NTX");
    creation.keyExpression = "NAME";
    area.OrderCreate(creation);
    areas.CloseAll();
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename());
    return names;
  }
};

TEST_P(CopyTableOntoTest, EachStepLeavesTheTargetAsItWasOrAsCopied) {
  const std::string before = Snapshot(In(start, "W.DBF"));
  Reset();
  ASSERT_EQ(dbftest::RunChildProcess("copy-onto", {work, CopyFaultNames().at(GetParam()), "0"}), 0);
  const std::string after = Snapshot(In(work, "W.DBF"));
  ASSERT_NE(after, before);
  ASSERT_EQ(after.substr(0, 4), " 10|") << after;
  EXPECT_NE(after.find("*40|"), std::string::npos) << "the deleted record goes with its mark: " << after;
  EXPECT_FALSE(fs::exists(work + "/W.NTX"));
  const std::set<std::string> files = Files();

  int asBefore = 0;
  int asAfter = 0;
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE(CopyFaultNames().at(GetParam()) + " at " + std::to_string(n));
    Reset();
    const int outcome = dbftest::RunChildProcess("copy-onto", {work, CopyFaultNames().at(GetParam()), std::to_string(n)});
    const std::string found = Snapshot(In(work, "W.DBF"));
    // The ini that follows the table is always the one of the table found.
    EXPECT_EQ(dbftest::ReadNative(work + "/W.INI"),
              found == before ? "[Data]\r\nLetzteHNR=3\r\n" : "[Data]\r\nLetzteHNR=6\r\n");
    if (found == before) {
      ++asBefore;
      if (fs::exists(work + "/W.NTX")) {
        EXPECT_EQ(sweeptest::AgainstTable(In(work, "W.DBF"), In(work, "W.NTX")), "");
      }
      EXPECT_NE(outcome, 1) << "a copy that answered done left the target as it was";
    } else {
      ++asAfter;
      EXPECT_EQ(found, after);
      EXPECT_FALSE(fs::exists(work + "/W.NTX")) << "the earlier index stands beside the copied table";
    }
    // After the next open, nothing of the copy's own is left beside.
    std::set<std::string> left = Files();
    left.erase("W.NTX");
    std::set<std::string> expected = files;
    EXPECT_EQ(left, expected);
    if (outcome == 0) break;
    ASSERT_LT(n, 500u);
  }
  EXPECT_GT(asBefore, 0);
  EXPECT_GT(asAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, CopyTableOntoTest,
                         ::testing::Values(CopyFault::kKill, CopyFault::kFullDisk, CopyFault::kReadError,
                                           CopyFault::kSyncError),
                         [](const ::testing::TestParamInfo<CopyFault>& info) { return CopyFaultNames().at(info.param); });

// A target another station has open is refused before anything is
// written, naming it in the engine's words; MayReplaceTable says the same.
TEST(CopyTableOntoRefusal, ATargetAnotherStationHasOpenIsRefusedUntouched) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  fs::create_directories(root.native("f"));
  sweeptest::MakeStart(root.native("f"));
  const std::string target = In(root.native("f"), "S.DBF");
  const std::string table = Snapshot(target);
  qvtest::OtherStation other([&](dbf::WorkAreas& areas) { return areas.Use(target); });
  ASSERT_TRUE(other.holding());
  const std::string refusal = "Die Datei " + target + " kann nicht ersetzt werden, da sie von einem anderen Benutzer verwendet wird.";
  EXPECT_EQ(dbf::MayReplaceTable(target).message(), refusal);
  bool placed = true;
  const os::Status copied = dbf::CopyTableOnto(In(root.native("f"), "T.DBF"), target, {}, &placed);
  EXPECT_EQ(copied.message(), refusal);
  EXPECT_FALSE(placed);
  other.Release();
  EXPECT_EQ(Snapshot(target), table);
  EXPECT_TRUE(dbf::MayReplaceTable(target).ok());
}

// zap-append <table> [held]: another station opens the table exclusively,
// zaps it and appends eight records with memo texts of their own: 0 when
// done, 2 when the exclusive open was refused. With "held" it tells its
// parent once it has zapped the table and waits for the gate before it
// appends, so that the parent meets the table held in the middle of it.
int ZapAppendChild(const std::vector<std::string>& args) {
  if (args.size() != 1 && args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(args[0], options)) return 2;
  dbf::WorkArea& area = areas.CurrentArea();
  area.Zap();
  if (args.size() == 2 && args[1] == "held") {
    dbftest::ReportToParent();
    dbftest::WaitForGate();
  }
  for (int i = 1; i <= 8; ++i) {
    area.Append();
    area.FieldPut("ID", 900 + i);
    area.FieldPut("NAME", "Z" + std::to_string(i));
    area.FieldPut("NOTIZ", "Ersatz " + std::to_string(i) + " mit einem längeren Text"_a);
  }
  areas.CloseAll();
  return 0;
}

dbftest::ChildRoutine zapAppendChild("zap-append", ZapAppendChild);

// Another station opens the source exclusively, zaps it and appends, while
// the copy reads it. Where the copy holds its source first (the station
// comes at the copy's first step on the target's staged table, its source
// open), that station's open is refused and the copy places the source as
// it stood; where the station holds the source first (zapped, its records
// not yet appended), the copy is refused and the target stays as it was.
// Never the earlier records with the later memo texts.
TEST(CopyTableOntoBesideAStation, AnExclusiveZapOfTheSourceWhileItIsCopiedIsRefusedOrTheCopyIs) {
  sweeptest::Disarm disarm;
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  for (const bool stationFirst : {false, true}) {
    SCOPED_TRACE(stationFirst ? "the station holds the source first" : "the copy holds the source first");
    const std::string folder = root.native(stationFirst ? "station" : "copy");
    fs::create_directories(folder);
    sweeptest::MakeStart(folder);
    const std::string source = In(folder, "T.DBF");
    const std::string target = In(folder, "S.DBF");
    const std::string before = Snapshot(source);
    const std::string targetBefore = Snapshot(target);
    if (!stationFirst) {
      int zap = -1;
      os::RecordFileSteps([&](const os::FileStep& step) {
        if (zap < 0 && step.path.ends_with("S.DBF.qvs")) zap = dbftest::RunChildProcess("zap-append", {source});
      });
      const os::Status copied = dbf::CopyTableOnto(source, target);
      os::RecordFileSteps({});
      ASSERT_NE(zap, -1) << "the other station was not reached";
      ASSERT_TRUE(copied.ok()) << copied.message();
      EXPECT_EQ(zap, 2) << "the source was zapped while it was copied";
      EXPECT_EQ(Snapshot(target), before);
      EXPECT_EQ(Snapshot(source), before);
      continue;
    }
    dbftest::ChildProcess station("zap-append", {source, "held"}, true, true);
    ASSERT_TRUE(station.WaitForReport()) << "the other station did not hold the source";
    const os::Status copied = dbf::CopyTableOnto(source, target);
    station.OpenGate();
    EXPECT_EQ(station.Wait(), 0);
    // Refused as the source is held, never taken for damaged.
    ASSERT_FALSE(copied.ok()) << "copied while the source was held exclusively";
    EXPECT_NE(copied.message().find("kann nicht kopiert werden"), std::string::npos) << copied.message();
    EXPECT_EQ(Snapshot(target), targetBefore) << copied.message();
    EXPECT_NE(Snapshot(source), before);
  }
}

// A copy that fails at each of its file steps (a full disk) tells whether
// its new table counts as placed by what its own placing came to, judged
// while it holds the target: a placed file that stands once its holds are
// gone (here made as its staged table goes, as another writer that stopped
// after its placing step would leave one) is never counted as its own.
TEST(CopyTableOntoPlaced, ACopyCountsOnlyItsOwnPlacingAsPlaced) {
  sweeptest::Disarm disarm;
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  int failed = 0;
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("full disk at " + std::to_string(n));
    const std::string folder = root.native("f" + std::to_string(n));
    fs::create_directories(folder);
    sweeptest::MakeStart(folder);
    const std::string target = In(folder, "S.DBF");
    const std::string copy = Snapshot(In(folder, "T.DBF"));
    const std::string other = folder + "/S.DBT.qvq";
    os::RecordFileSteps([&](const os::FileStep& step) {
      if (step.kind == os::FileStepKind::kErase && step.path.ends_with("/S.DBF.qvs")) std::ofstream(other).put('x');
    });
    os::FailAtFileStep(n);
    bool placed = false;
    const os::Status copied = dbf::CopyTableOnto(In(folder, "T.DBF"), target, {}, &placed);
    const bool reached = os::FileStepsTaken() >= n;
    os::FailAtFileStep(0);
    os::RecordFileSteps({});
    fs::remove(other);
    if (!reached) {
      EXPECT_TRUE(copied.ok()) << copied.message();
      break;
    }
    if (!copied.ok()) ++failed;
    EXPECT_EQ(placed, Snapshot(target) == copy) << copied.message();
    ASSERT_LT(n, 300u);
  }
  EXPECT_GT(failed, 3);
}

// Another station in the midst of saving a posting: its record counted,
// blank, locked until its fields follow. The copy does not take it blank:
// it copies the posting as the deleted record it stands as until the save
// is stored, never as a live blank one.
TEST(CopyTableOntoBesideAStation, APostingAnotherStationIsSavingIsCopiedAsTheDeletedRecordItStandsAs) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder root;
  fs::create_directories(root.native("f"));
  sweeptest::MakeStart(root.native("f"));
  const std::string source = In(root.native("f"), "T.DBF");
  const std::string target = In(root.native("f"), "S.DBF");
  const std::string before = Snapshot(source);
  qvtest::OtherStation other([&](dbf::WorkAreas& areas) {
    dbf::UseOptions options;
    options.shared = true;
    return areas.Use(source, options) && areas.CurrentArea().Append();
  });
  ASSERT_TRUE(other.holding());
  ASSERT_TRUE(dbf::CopyTableOnto(source, target).ok());
  // The save under way is in the copy as no posting: its record deleted
  // and blank, never a live blank one.
  EXPECT_EQ(Snapshot(target), before + "*0|          |\n");
}

}  // namespace

namespace {

// What a save left beside the table whose step failed and whose clean-up
// failed too: the copy of an ini that was to take the place of the
// table's own (LetzteHNR=5), or the mark that the table's ini was to go,
// without the staged table.
enum class LeftFollower { kCopy, kGoes };
// What comes next: a copy onto the table without files that follow it, a
// copy whose own ini follows it (LetzteHNR=6), a writable open of the
// table, a copy onto another name in its folder, an open of a station
// that may only read the folder (which leaves the leftover as it is).
enum class AfterLeftFollower { kBareCopy, kCopyWithIni, kWritableOpen, kCopyBeside, kReadOnlyOpen };

struct LeftFollowerCase {
  bool bag;
  LeftFollower left;
  AfterLeftFollower next;
};

std::string LeftFollowerCaseName(const ::testing::TestParamInfo<LeftFollowerCase>& info) {
  static const char* const kLeft[] = {"IniCopy", "IniGoes"};
  static const char* const kNext[] = {"BareCopy", "CopyWithIni", "WritableOpen", "CopyBeside", "ReadOnlyOpen"};
  return std::string(info.param.bag ? "Bag" : "Ntx") + kLeft[static_cast<int>(info.param.left)] + "Then" +
         kNext[static_cast<int>(info.param.next)];
}

class LeftFollowerTest : public ::testing::TestWithParam<LeftFollowerCase>, protected sweeptest::SweepFolders {};

// The leftover is never placed by a later placing (the table keeps its own
// ini, or takes the one that follows the copy), and the next writable open
// of the table, or the next write in its folder, clears it; a station that
// may only read opens the table as it stands.
TEST_P(LeftFollowerTest, AFollowerLeftWithoutItsStagedTableIsClearedAndNeverPlaced) {
  sweeptest::Disarm disarm;
  const LeftFollowerCase& c = GetParam();
  const sweeptest::Kind& kind = sweeptest::KindOf(c.bag);
  Reset();
  const std::string table = In(work, kind.table);
  const std::string stem = kind.table.substr(0, kind.table.find('.'));
  const std::string ini = work + "/" + stem + ".INI";
  dbftest::WriteNative(ini, "[Data]\r\nLetzteHNR=7\r\n");
  dbftest::WriteNative(work + "/S.INI", "[Data]\r\nLetzteHNR=6\r\n");
  // Looked at as it stands (a writable open would clear the leftover).
  const dbf::OpenMode reading{true, false};
  const std::string before = Snapshot(table, reading);
  const bool goes = c.left == LeftFollower::kGoes;
  const std::string leftName = kind.table + "~" + stem + ".INI" + (goes ? ".qvg" : ".qvf");
  const std::string left = work + "/" + leftName;
  {
    // As the stopped writer left it: on the record first.
    dbf::PlacingRecord record = dbf::PlacingRecord::Hold(table);
    record.Add({{goes ? dbf::RecordedFile::Kind::kFollowerGoes : dbf::RecordedFile::Kind::kFollower, leftName,
                 stem + ".INI"}});
    dbftest::WriteNative(left, "[Data]\r\nLetzteHNR=5\r\n");
  }

  std::string expectedIni = "[Data]\r\nLetzteHNR=7\r\n";
  switch (c.next) {
    case AfterLeftFollower::kBareCopy:
      ASSERT_TRUE(dbf::CopyTableOnto(In(work, "S.DBF"), table).ok());
      break;
    case AfterLeftFollower::kCopyWithIni: {
      dbf::CopyOntoFiles files;
      files.following = {{In(work, stem + ".INI"), In(work, "S.INI")}};
      ASSERT_TRUE(dbf::CopyTableOnto(In(work, "S.DBF"), table, files).ok());
      expectedIni = "[Data]\r\nLetzteHNR=6\r\n";
      break;
    }
    case AfterLeftFollower::kWritableOpen: {
      dbf::WorkAreas areas;
      ASSERT_TRUE(sweeptest::UseWithIndexes(areas, work, kind, true));
      areas.CloseAll();
      EXPECT_EQ(Snapshot(table, reading), before);
      break;
    }
    case AfterLeftFollower::kCopyBeside:
      ASSERT_TRUE(dbf::CopyTableOnto(In(work, "S.DBF"), In(work, "NEU.DBF")).ok());
      EXPECT_EQ(Snapshot(table, reading), before);
      break;
    case AfterLeftFollower::kReadOnlyOpen: {
      os::FailWritableOpensIn(work, EACCES);
      struct ReadRightsOnly {
        ~ReadRightsOnly() { os::FailWritableOpensIn({}, 0); }
      } readRightsOnly;
      dbf::WorkAreas areas;
      dbf::UseOptions options;
      options.readOnly = true;
      options.driver = kind.driver;
      const bool opened = areas.Use(table, options);
      const std::uint32_t records = opened ? areas.CurrentArea().LastRec() : 0;
      areas.CloseAll();
      EXPECT_TRUE(opened);
      EXPECT_EQ(records, 6u);
      EXPECT_TRUE(fs::exists(left));
      fs::remove(left);
      break;
    }
  }
  EXPECT_EQ(dbftest::ReadNative(ini), expectedIni);
  for (const auto& entry : fs::directory_iterator(work))
    EXPECT_FALSE(dbf::IsStagedName(entry.path().filename().string())) << entry.path();
}

std::vector<LeftFollowerCase> LeftFollowerCases() {
  std::vector<LeftFollowerCase> cases;
  for (const bool bag : {false, true})
    for (const LeftFollower left : {LeftFollower::kCopy, LeftFollower::kGoes})
      for (const AfterLeftFollower next : {AfterLeftFollower::kBareCopy, AfterLeftFollower::kCopyWithIni,
                                           AfterLeftFollower::kWritableOpen, AfterLeftFollower::kCopyBeside,
                                           AfterLeftFollower::kReadOnlyOpen})
        cases.push_back({bag, left, next});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftFollowerTest, ::testing::ValuesIn(LeftFollowerCases()), LeftFollowerCaseName);

// paused-copy-onto <folder> <table>: copies S.DBF onto the table, S.INI's
// copy following it in the place of the table's ini, and stops before its
// placing step (the first rename), tells the parent and goes on once the
// gate opens. 0 when the copy was done.
int PausedCopyOnto(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  const std::string& folder = args[0];
  const std::string stem = args[1].substr(0, args[1].find('.'));
  bool paused = false;
  os::RecordFileSteps([&](const os::FileStep& step) {
    if (paused || step.kind != os::FileStepKind::kRename) return;
    paused = true;
    dbftest::ReportToParent();
    dbftest::WaitForGate();
  });
  dbf::CopyOntoFiles files;
  files.following = {{In(folder, stem + ".INI"), In(folder, "S.INI")}};
  const os::Status copied = dbf::CopyTableOnto(In(folder, "S.DBF"), In(folder, args[1]), files);
  if (!copied) std::fprintf(stderr, "%s\n", copied.message().c_str());
  return copied && paused ? 0 : 1;
}

dbftest::ChildRoutine pausedCopyOnto("paused-copy-onto", PausedCopyOnto);

class HeldFollowerTest : public ::testing::TestWithParam<bool>, protected sweeptest::SweepFolders {};

// Another station's save is at work (stopped before its placing step, its
// staged ini written and held): a writable open of the table and a copy
// onto another name in the folder leave its files alone, and its save
// then places its own ini with its table.
TEST_P(HeldFollowerTest, AFollowerASaveAtWorkHoldsIsNeverCleared) {
  const sweeptest::Kind& kind = sweeptest::KindOf(GetParam());
  Reset();
  const std::string stem = kind.table.substr(0, kind.table.find('.'));
  dbftest::WriteNative(work + "/" + stem + ".INI", "[Data]\r\nLetzteHNR=7\r\n");
  dbftest::WriteNative(work + "/S.INI", "[Data]\r\nLetzteHNR=6\r\n");
  dbftest::ChildProcess saving("paused-copy-onto", {work, kind.table}, true, true);
  ASSERT_TRUE(saving.WaitForReport());
  const std::string staged = work + "/" + kind.table + "~" + stem + ".INI.qvf";
  ASSERT_TRUE(fs::exists(staged));
  (void)dbftest::OpenTable(In(work, kind.table));
  ASSERT_TRUE(dbf::CopyTableOnto(In(work, "S.DBF"), In(work, "NEU.DBF")).ok());
  EXPECT_TRUE(fs::exists(staged));
  EXPECT_TRUE(fs::exists(work + "/" + kind.table + ".qvs"));
  saving.OpenGate();
  EXPECT_EQ(saving.Wait(), 0);
  EXPECT_EQ(dbftest::ReadNative(work + "/" + stem + ".INI"), "[Data]\r\nLetzteHNR=6\r\n");
  EXPECT_EQ(Snapshot(In(work, kind.table)), Snapshot(In(work, "S.DBF")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldFollowerTest, ::testing::Bool(), sweeptest::KindName);

}  // namespace
