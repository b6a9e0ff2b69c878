// Shared use: what a station walking a table sees of another station's
// committed change. Another process changes records while this one stands
// in the middle of a walk; the walk then goes on and is checked against the
// rule: a record reached by a walk may come from the block read when the
// walk entered that block, every positioning, lock, unlock, commit and
// refresh reads again, and a locked record is never stale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// Records of the table: 48 bytes each, so a block of 64 KiB holds 1365 of
// them and the table spans three blocks.
constexpr int kRecords = 4000;

bool OpenShared(dbf::WorkAreas& areas, const std::string& path) {
  dbf::UseOptions options;
  options.shared = true;
  return areas.Use(path, options);
}

// set <path> <recno> <id> [<index>]: as another station, locks the record,
// gives it the id, commits and closes (with the index in its order list).
int SetId(const std::vector<std::string>& args) {
  if (args.size() < 3) return 100;
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0])) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  if (args.size() > 3 && !area.OrderListAdd(args[3])) return 102;
  area.GoTo(static_cast<std::uint32_t>(std::atol(args[1].c_str())));
  if (!area.RLock()) return 103;
  area.FieldPut("ID", std::atol(args[2].c_str()));
  area.Commit();
  area.Unlock();
  area.Close();
  return 0;
}

const dbftest::ChildRoutine kSet("set", SetId);

class SharedFreshnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("FRISCH.DBF");
    dbftest::MakeAreaTable(path, kRecords);
    ASSERT_TRUE(OpenShared(areas, path));
  }

  // Another station sets the id of a record and commits.
  void OtherStationSets(std::uint32_t recno, long id, const std::string& index = {}) {
    std::vector<std::string> args = {path, std::to_string(recno), std::to_string(id)};
    if (!index.empty()) args.push_back(index);
    ASSERT_EQ(dbftest::RunChildProcess("set", args), 0);
  }

  dbf::WorkArea& Area() { return areas.CurrentArea(); }

  // Walks on to the record and gives its id as the walk sees it.
  long WalkTo(std::uint32_t recno) {
    while (Area().RecNo() < recno && !Area().Eof()) Area().Skip();
    EXPECT_EQ(Area().RecNo(), recno);
    return static_cast<long>(Area().FieldGet("ID").AsInteger());
  }

  void TearDown() override { areas.CloseAll(); }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
  dbf::WorkAreas areas;
};

TEST_F(SharedFreshnessTest, AWalkSeesAChangeInItsBlockOnlyAfterItReadsTheBlockAgain) {
  dbf::WorkArea& area = Area();
  area.GoTop();
  EXPECT_EQ(WalkTo(10), 10);  // the walk entered the block of records 2 .. 1366 at record 2
  OtherStationSets(20, 9020);
  OtherStationSets(1400, 9400);
  // Record 20 comes from the block read before the change; record 1400
  // lies in a block the walk enters after it.
  EXPECT_EQ(WalkTo(20), 20);
  EXPECT_EQ(WalkTo(1400), 9400);
  // A walk backwards is a walk too: record 20's block is read again.
  area.Skip(-1380);
  EXPECT_EQ(area.RecNo(), 20u);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 9020);
}

TEST_F(SharedFreshnessTest, EveryPositioningReadsTheRecordAgain) {
  struct Case {
    const char* name;
    void (*position)(dbf::WorkArea&);
    std::uint32_t changed;  // the record the positioning reaches
  };
  const Case cases[] = {
      {"GoTo", [](dbf::WorkArea& a) { a.GoTo(30); }, 30},
      {"GoTop", [](dbf::WorkArea& a) { a.GoTop(); }, 1},
      {"GoBottom", [](dbf::WorkArea& a) { a.GoBottom(); }, kRecords},
      {"Skip(0)", [](dbf::WorkArea& a) { a.Skip(0); }, 40},
      {"Refresh", [](dbf::WorkArea& a) { a.Refresh(); }, 40},
  };
  long id = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::WorkArea& area = Area();
    area.GoTop();
    WalkTo(40);  // the block holds records 2 .. 1366, and the last record after GoBottom is read fresh
    OtherStationSets(c.changed, ++id);
    c.position(area);
    EXPECT_EQ(area.RecNo(), c.changed);
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), id);
  }
}

TEST_F(SharedFreshnessTest, ALockAnUnlockAndACommitDropTheBlock) {
  struct Case {
    const char* name;
    void (*act)(dbf::WorkArea&);
  };
  const Case cases[] = {
      {"lock of another record", [](dbf::WorkArea& a) { ASSERT_TRUE(a.RLock(3000)); }},
      {"file lock", [](dbf::WorkArea& a) { ASSERT_TRUE(a.FLock()); }},
      {"unlock", [](dbf::WorkArea& a) { a.Unlock(); }},
      {"commit", [](dbf::WorkArea& a) { a.Commit(); }},
  };
  std::uint32_t changed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::WorkArea& area = Area();
    area.Unlock();
    area.GoTop();
    WalkTo(50);
    changed += 10;
    OtherStationSets(changed, 7000 + changed);
    c.act(area);
    EXPECT_EQ(WalkTo(changed), static_cast<long>(7000 + changed));
  }
}

TEST_F(SharedFreshnessTest, ALockedRecordIsNeverStale) {
  dbf::WorkArea& area = Area();
  area.GoTop();
  WalkTo(10);
  OtherStationSets(11, 8011);
  OtherStationSets(12, 8012);
  // Locking the current record reads it again.
  area.Skip();
  ASSERT_TRUE(area.RLock());
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 8011);
  // A record locked ahead of the walk is read from disk when reached, and
  // so is everything the walk reads after the lock.
  ASSERT_TRUE(area.RLock(12, true));
  EXPECT_EQ(WalkTo(12), 8012);
}

TEST_F(SharedFreshnessTest, AnIndexWalkSeesAChangedKeyAtItsNextStep) {
  dbf::WorkArea& area = Area();
  dbf::OrderCreation creation;
  creation.bag = folder.win("FRISCHID");
  creation.keyExpression = "ID";
  ASSERT_TRUE(area.OrderCreate(creation));
  ASSERT_TRUE(area.Seek(rt::Value(500)));
  // The record that follows in key order moves to the end of the index:
  // the walk's cached pages are dropped as the index's update counter moved
  // on, and the next step reaches the record after it.
  OtherStationSets(501, 99999, folder.win("FRISCHID"));
  area.Skip();
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 502);
  area.GoBottom();
  EXPECT_EQ(area.RecNo(), 501u);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 99999);
}

}  // namespace
