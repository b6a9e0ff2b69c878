// How a unit of work ends when its caller gives it up (WorkArea::DropUnit),
// and how an area goes on after a unit was dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using namespace sweeptest;
using dbftest::ErrorOf;

struct Disarm {
  ~Disarm() { os::FailAtFileStep(0); }
};

class DropUnitTest : public ::testing::TestWithParam<bool> {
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
  dbf::WorkArea& Use(dbf::WorkAreas& areas, bool shared = true) {
    if (!UseWithIndexes(areas, work, kind(), shared)) throw std::runtime_error("refused");
    return areas.CurrentArea();
  }
  void ExpectIndexesInStep() {
    for (const std::string& file : kind().indexFiles) EXPECT_EQ(AgainstTable(Table(), In(work, file)), "") << file;
  }

  rt::ScopedSettings settings;
  dbftest::Folder root;
  std::string work;
};

// A shared unit (record locks, and under the file lock) that its caller
// drops: nothing of it reaches the table, not at the drop and not at the
// Unlock, Commit or Close after it; the locks stay held until released;
// the area goes on and stores its next unit.
TEST_P(DropUnitTest, ADroppedUnitIsNeverStoredAndItsLocksStay) {
  const std::string before = Snapshot(Table());
  for (bool fileLock : {false, true}) {
    SCOPED_TRACE(fileLock ? "file lock" : "record locks");
    {
      dbf::WorkAreas areas;
      dbf::WorkAreas others;
      dbf::WorkArea& area = Use(areas);
      dbf::WorkArea& other = Use(others);
      if (fileLock) Require(area.FLock());
      area.GoTo(2);
      Require(area.RLock(0, true));
      area.FieldPut("NAME", "X2");
      area.FieldPut("NOTIZ", "Verworfen 2");
      area.GoTo(5);
      Require(area.RLock(0, true));
      area.FieldPut("NAME", "X5");
      Require(area.Append(false));
      Fill(300, "X300", "Verworfen 300", false)(area);
      area.GoTo(2);
      area.DropUnit();
      EXPECT_EQ(rt::AllTrim(area.FieldGet("NAME").AsString()), "N68");
      EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Notiz 2");
      EXPECT_EQ(area.FileLocked(), fileLock);
      // The locks are still the area's.
      other.GoTo(2);
      EXPECT_FALSE(other.RLock());
      other.GoTo(5);
      EXPECT_FALSE(other.RLock());
      area.Unlock();
      area.Commit();
      EXPECT_EQ(WithoutTrailingBlanks(Snapshot(Table())), before);
      // The area goes on: its next unit is stored.
      area.GoTo(3);
      Require(area.RLock());
      area.FieldPut("NAME", "Y3");
      area.Unlock();
      other.GoTo(3);
      EXPECT_EQ(rt::AllTrim(other.FieldGet("NAME").AsString()), "Y3");
      ASSERT_TRUE(other.SetOrder("NAME"));
      EXPECT_TRUE(other.Seek(rt::Value(std::string("Y3"))));
      areas.CloseAll();
      others.CloseAll();
    }
    ExpectIndexesInStep();
    std::string expected = before;
    expected.replace(expected.find("|N67"), 4, "|Y3 ");
    EXPECT_EQ(WithoutTrailingBlanks(Snapshot(Table())), expected);
    // Back to the start for the next round.
    fs::remove_all(work);
    fs::create_directories(work);
    MakeStart(work);
  }
}

// A unit spoiled by a failing write: the caller gives it up instead of
// storing it; the Unlock after it raises nothing and stores nothing.
TEST_P(DropUnitTest, DroppingASpoiledUnitForgetsItsError) {
  Disarm disarm;
  const std::string before = Snapshot(Table());
  dbf::WorkAreas areas;
  dbf::WorkArea& area = Use(areas);
  area.GoTo(2);
  Require(area.RLock());
  area.FieldPut("NAME", "X2");
  area.FieldPut("NOTIZ", "Verworfen 2");
  // The memo text's write meets a full disk.
  os::FailAtFileStep(1);
  EXPECT_NE(ErrorOf([&] { area.GoTo(3); }), "");
  os::FailAtFileStep(0);
  area.DropUnit();
  EXPECT_EQ(ErrorOf([&] { area.Unlock(); }), "");
  EXPECT_EQ(ErrorOf([&] { areas.CloseAll(); }), "");
  EXPECT_EQ(WithoutTrailingBlanks(Snapshot(Table())), before);
  ExpectIndexesInStep();
}

INSTANTIATE_TEST_SUITE_P(Indexes, DropUnitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Bag" : "Ntx"; });

}  // namespace
