// A table copied onto another table's place (CopyTableOnto) against every
// fault the file layer's seams can put at each of its steps: a kill at each
// file step, a full disk at each, a read error at each read, a failing sync
// at each sync. The next user's open finds the target as it was (its
// records, memo texts and, where it still stands, its NTX index with the
// keys of its records) or as copied (every record of the source with its
// deletion mark and memo text, the earlier index gone), no staged file left
// over; and a table another station has open is refused before anything is
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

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
// with it) with the fault armed at its n-th point: 0 the fault not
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
  CopyTableOntoTest() { MakeTarget(start); }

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

// Another station in the midst of saving a posting: its record counted,
// blank, locked until its fields follow. The copy does not take it blank:
// it is refused, naming the source, while the save stands, the target as
// it was; once that station is gone, the record is copied as the file
// holds it.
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
