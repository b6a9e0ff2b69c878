// An index file that another station builds anew, and puts in place by a
// rename, between a station's open of the file and its open lock: the
// station must go on with the new file, not with the one that went.
//
// The moment is reached through the file layer's step seam: an index open
// that may write first clears its folder of stale build files, between the
// file's open and its lock; the erase of a planted stale file is the step at
// which a helper process (the other station) builds the index anew.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/dbf/placing_record.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr int kBuilt = 0;
constexpr int kRefused = 1;

using dbftest::OpenShared;

// build-index <table> <index>: opens the table shared and builds the index
// on ID anew, as a station does that makes the index at its open.
int BuildIndex(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0])) return kRefused;
  dbf::OrderCreation creation;
  creation.bag = args[1];
  creation.keyExpression = "ID";
  return areas.CurrentArea().OrderCreate(creation) ? kBuilt : kRefused;
}

const dbftest::ChildRoutine kBuildIndex("build-index", BuildIndex);

class ReplacedAtOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    table = folder.win("POSTEN.DBF");
    index = folder.win("POSTEN.NTX");
    dbftest::MakeAreaTable(table, 3);
    EXPECT_EQ(dbftest::RunChildProcess("build-index", {table, index}), kBuilt);
  }
  void TearDown() override {
    os::RecordFileSteps({});
    areas.CloseAll();
  }

  // A build file a stopped writer left: on the record of the index's
  // builds (which lists it alone), empty, its lock free. Planted from
  // within a file step, where the engine's own writes cannot run: the
  // records' bytes are made beforehand (PrepareStaleRecords), for two names
  // taken in turn.
  void PlantStaleBuildFile(int number) {
    const std::string name = index.substr(index.rfind('\\') + 1);
    std::ofstream(folder.native(name + ".qvp"), std::ios::binary) << staleRecords[number % 2];
    std::ofstream(folder.native(StaleName(number))).flush();
  }
  static std::string StaleName(int number) { return "NTX" + std::to_string(1000 + number % 2) + ".TMP"; }
  void PrepareStaleRecords() {
    const std::string name = index.substr(index.rfind('\\') + 1);
    for (int number = 0; number < 2; ++number) {
      dbftest::Folder scratch;
      dbf::PlacingRecord record = dbf::PlacingRecord::Hold(scratch.win(name));
      record.Add({{dbf::RecordedFile::Kind::kBuild, StaleName(number), {}}});
      staleRecords[number] = dbftest::ReadNative(scratch.native(name + ".qvp"));
    }
  }

  // At each of the next `times` erases of a stale build file the other
  // station builds the index anew; after each build but the last another
  // stale file stands for the next open to find.
  void RebuildAtStaleErases(int times) {
    PrepareStaleRecords();
    PlantStaleBuildFile(0);
    os::RecordFileSteps([this, times](const os::FileStep& step) {
      if (step.kind != os::FileStepKind::kErase || step.path.find(".TMP") == std::string::npos) return;
      if (builds == times) return;
      ++builds;
      if (dbftest::RunChildProcess("build-index", {table, index}) != kBuilt) ++failedBuilds;
      if (builds < times) PlantStaleBuildFile(builds);
    });
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string table;
  std::string index;
  dbf::WorkAreas areas;
  int builds = 0;
  int failedBuilds = 0;
  std::string staleRecords[2];
};

}  // namespace

TEST_F(ReplacedAtOpenTest, AKeyWrittenAfterAnOpenTheOtherStationsBuildOvertookReachesTheNewIndex) {
  ASSERT_TRUE(OpenShared(areas, table));
  dbf::WorkArea& area = areas.CurrentArea();
  RebuildAtStaleErases(1);
  ASSERT_TRUE(area.OrderListAdd(index));
  os::RecordFileSteps({});
  ASSERT_EQ(builds, 1);
  ASSERT_EQ(failedBuilds, 0);

  ASSERT_TRUE(area.Append());
  area.FieldPut("ID", 4);
  area.FieldPut("NAME", "R4");
  area.Commit();
  areas.CloseAll();

  // The index file as every station opens it now holds the new key.
  dbf::NtxIndex file = dbf::NtxIndex::Open(index, true);
  std::vector<std::uint32_t> records;
  for (bool on = file.First(); on; on = file.Next()) records.push_back(file.currentRecno());
  EXPECT_EQ(records, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  ASSERT_TRUE(OpenShared(areas, table));
  ASSERT_TRUE(areas.CurrentArea().OrderListAdd(index));
  EXPECT_TRUE(areas.CurrentArea().Seek(rt::Value(4)));
}

TEST_F(ReplacedAtOpenTest, AnIndexReplacedAtEveryOpenIsRefusedNamingTheFile) {
  ASSERT_TRUE(OpenShared(areas, table));
  dbf::WorkArea& area = areas.CurrentArea();
  RebuildAtStaleErases(1000);
  const std::string error = dbftest::ErrorOf([&] { area.OrderListAdd(index); });
  os::RecordFileSteps({});
  EXPECT_NE(error.find("POSTEN.NTX"), std::string::npos) << error;
  EXPECT_NE(error.find("ersetzt"), std::string::npos) << error;
  // A bounded number of tries, and the area goes on without the index.
  EXPECT_GT(builds, 1);
  EXPECT_LT(builds, 20);
  EXPECT_EQ(failedBuilds, 0);
  EXPECT_EQ(area.OrderCount(), 0u);
}
