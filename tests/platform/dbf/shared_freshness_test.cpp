// Shared use: what a station walking a table sees of another station's
// committed change. Another process changes records while this one stands
// in the middle of a walk; the walk then goes on and is checked against the
// rule: a record reached by a walk may come from the block read when the
// walk entered that block (in record order, a run of records; in an
// index's order, the records the index page names), every positioning,
// lock, unlock, commit and refresh reads again, and a locked record is
// never stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/dbf/ntx_index.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// Records of the table: 48 bytes each, so the first block of a walk in
// record order (64 KiB) holds 1365 of them.
constexpr int kTableRecords = 4000;

using dbftest::OpenShared;

// set <path> <recno> <id> [<index>]: as another station, locks the record,
// gives it the id, commits and closes (with the index in its order list);
// `driver` names the kind of the table's indexes.
int SetIdWith(const std::vector<std::string>& args, const char* driver) {
  if (args.size() < 3) return 100;
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0], driver)) return 101;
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

const dbftest::ChildRoutine kSet("set", [](const std::vector<std::string>& args) { return SetIdWith(args, "DBFNTX"); });

// setcdx <path> <recno> <id>: as "set", with the table's compound index.
const dbftest::ChildRoutine kSetCdx("setcdx",
                                    [](const std::vector<std::string>& args) { return SetIdWith(args, "DBFCDX"); });

// move <path> <index> <first> <last>: as another station, moves records
// first .. last to the end of the index (IDs 90000 + record number), each
// committed on its own.
int MoveToEnd(const std::vector<std::string>& args) {
  if (args.size() < 4) return 100;
  dbf::WorkAreas areas;
  if (!OpenShared(areas, args[0], "DBFNTX")) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  if (!area.OrderListAdd(args[1])) return 102;
  const auto last = static_cast<std::uint32_t>(std::atol(args[3].c_str()));
  for (auto recno = static_cast<std::uint32_t>(std::atol(args[2].c_str())); recno <= last; ++recno) {
    area.GoTo(recno);
    if (!area.RLock()) return 103;
    area.FieldPut("ID", 90000 + static_cast<long>(recno));
    area.Commit();
    area.Unlock();
  }
  area.Close();
  return 0;
}

const dbftest::ChildRoutine kMove("move", MoveToEnd);

class SharedFreshnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("FRISCH.DBF");
    dbftest::MakeAreaTable(path, kTableRecords);
    ASSERT_TRUE(OpenShared(areas, path, "DBFNTX"));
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

  // Opens the table again with the compound-index driver and orders it by
  // ID in a tag of the table's bag.
  void ReopenWithIdTag() {
    areas.CloseAll();
    ASSERT_TRUE(OpenShared(areas, path, "DBFCDX"));
    dbf::OrderCreation creation;
    creation.tag = "ID";
    creation.keyExpression = "ID";
    ASSERT_TRUE(Area().OrderCreate(creation));
  }

  // Orders the table by ID (an index file of its own) and gives, in key
  // order, the page each entry stands on.
  std::vector<std::uint32_t> IndexById() {
    dbf::OrderCreation creation;
    creation.bag = folder.win("FRISCHID");
    creation.keyExpression = "ID";
    EXPECT_TRUE(Area().OrderCreate(creation));
    std::vector<std::uint32_t> pages;
    dbf::NtxIndex index = dbf::NtxIndex::Open(IdIndex(), true);
    for (bool on = index.First(); on; on = index.Next()) pages.push_back(index.currentPage());
    return pages;
  }
  std::string IdIndex() const { return folder.win("FRISCHID.NTX"); }

  void TearDown() override {
    dbf::SetAfterLockFreeCheck({});
    areas.CloseAll();
  }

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

// While a walk goes on in record order each block is twice the last (up
// to a limit): after records 2 .. 1366 the walk reads 1367 .. 4000 at once.
TEST_F(SharedFreshnessTest, ABlockGrowsWhileTheWalkGoesOnInRecordOrder) {
  dbf::WorkArea& area = Area();
  area.GoTop();
  EXPECT_EQ(WalkTo(1400), 1400);
  OtherStationSets(3000, 9300);
  EXPECT_EQ(WalkTo(3000), 3000);
  area.GoTo(3000);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 9300);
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
      {"GoBottom", [](dbf::WorkArea& a) { a.GoBottom(); }, kTableRecords},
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

// The walk reads the index header when a step enters a page of the index,
// not at every step: the entries of that page count as read then, as the
// records of the table's block do. Every interruption of the walk reads the
// header again at the next step.
TEST_F(SharedFreshnessTest, AnIndexWalkSeesTheEntriesOfItsPageAsTheyWereWhenItEnteredIt) {
  const std::vector<std::uint32_t> pages = IndexById();
  // IDs are the record numbers: entry i of the index is record i + 1.
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kTableRecords));
  ASSERT_EQ(pages[1], pages[9]) << "the first ten entries share a page";
  struct Case {
    const char* name;
    void (*interrupt)(dbf::WorkArea&);
    bool seesTheMove;
  };
  const Case cases[] = {
      {"uninterrupted", [](dbf::WorkArea&) {}, false},
      {"refresh", [](dbf::WorkArea& a) { a.Refresh(); }, true},
      {"lock of another record", [](dbf::WorkArea& a) { ASSERT_TRUE(a.RLock(3000)); }, true},
      {"commit", [](dbf::WorkArea& a) { a.Commit(); }, true},
  };
  std::uint32_t moved = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::WorkArea& area = Area();
    area.Unlock();
    area.GoTop();
    area.Skip(2);  // the step to record 2 entered the page and read the header
    ASSERT_EQ(area.RecNo(), 3u);
    ++moved;
    OtherStationSets(moved, 90000 + static_cast<long>(moved), IdIndex());
    c.interrupt(area);
    // The records moved in the cases before stand at the end now.
    while (area.RecNo() < moved && !area.Eof()) area.Skip();
    if (c.seesTheMove) {
      // The entry is gone from its place: the walk goes on after it.
      EXPECT_EQ(area.RecNo(), moved + 1);
    } else {
      // Still in its place; the record itself comes from the walk's block.
      EXPECT_EQ(area.RecNo(), moved);
      EXPECT_EQ(area.FieldGet("ID").AsInteger(), static_cast<long>(moved));
    }
    // Any positioning finds the entry where the other station put it.
    ASSERT_TRUE(area.Seek(rt::Value(90000 + static_cast<long>(moved))));
    EXPECT_EQ(area.RecNo(), moved);
  }
}

// The same for a tag of the table's compound index: the walk takes the
// update lock when a step enters a leaf, not at the steps on it.
TEST_F(SharedFreshnessTest, ACompoundIndexWalkSeesTheEntriesOfItsLeafAsTheyWereWhenItEnteredIt) {
  ASSERT_NO_FATAL_FAILURE(ReopenWithIdTag());
  struct Case {
    const char* name;
    void (*interrupt)(dbf::WorkArea&);
    bool seesTheMove;
  };
  const Case cases[] = {
      {"uninterrupted", [](dbf::WorkArea&) {}, false},
      {"refresh", [](dbf::WorkArea& a) { a.Refresh(); }, true},
      {"commit", [](dbf::WorkArea& a) { a.Commit(); }, true},
  };
  // The first leaf holds the first dozen entries (keys of eight digits).
  std::uint32_t moved = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::WorkArea& area = Area();
    area.GoTop();
    area.Skip(2);
    ASSERT_EQ(area.RecNo(), 3u);
    ++moved;
    ASSERT_EQ(dbftest::RunChildProcess("setcdx", {path, std::to_string(moved), std::to_string(90000 + moved)}), 0);
    c.interrupt(area);
    while (area.RecNo() < moved && !area.Eof()) area.Skip();
    EXPECT_EQ(area.RecNo(), c.seesTheMove ? moved + 1 : moved);
    ASSERT_TRUE(area.Seek(rt::Value(90000 + static_cast<long>(moved))));
    EXPECT_EQ(area.RecNo(), moved);
  }
}

// In an index's order the walk's block is the records the index page names:
// they are read together when a step enters the page. Records by name
// ("R1", "R10", "R100", "R1000", "R1001" ...) lie far apart in the table, so
// only the rule for index pages keeps a record on the entered page as read
// then; one on a page the walk enters after the change is seen changed, and
// so is every record after an interruption.
TEST_F(SharedFreshnessTest, AnIndexWalkReadsTheRecordsAPageNamesWhenItEntersThePage) {
  std::vector<std::uint32_t> byName(kTableRecords);
  std::iota(byName.begin(), byName.end(), 1u);
  std::sort(byName.begin(), byName.end(),
            [](std::uint32_t a, std::uint32_t b) { return std::to_string(a) < std::to_string(b); });
  struct Case {
    const char* name;
    bool forward;
    void (*interrupt)(dbf::WorkArea& area, std::uint32_t ahead);
    bool seesTheChange;
  };
  const Case cases[] = {
      {"uninterrupted", true, [](dbf::WorkArea&, std::uint32_t) {}, false},
      {"uninterrupted, backwards", false, [](dbf::WorkArea&, std::uint32_t) {}, false},
      {"refresh", true, [](dbf::WorkArea& a, std::uint32_t) { a.Refresh(); }, true},
      {"commit, backwards", false, [](dbf::WorkArea& a, std::uint32_t) { a.Commit(); }, true},
      {"lock of the record ahead", true,
       [](dbf::WorkArea& a, std::uint32_t ahead) { ASSERT_TRUE(a.RLock(ahead, true)); }, true},
      {"unlock", false, [](dbf::WorkArea& a, std::uint32_t) { a.Unlock(); }, true},
  };
  // Each case changes records of its own.
  std::size_t slot = 0;
  for (const char* driver : {"DBFNTX", "DBFCDX"}) {
    SCOPED_TRACE(driver);
    areas.CloseAll();
    ASSERT_TRUE(OpenShared(areas, path, driver));
    dbf::OrderCreation creation;
    if (std::string(driver) == "DBFCDX") {
      creation.tag = "NAME";
    } else {
      creation.bag = folder.win("FRISCHNM");
    }
    creation.keyExpression = "NAME";
    ASSERT_TRUE(Area().OrderCreate(creation));
    if (std::string(driver) == "DBFNTX") {
      // The entries used below share the first leaf page.
      dbf::NtxIndex index = dbf::NtxIndex::Open(folder.win("FRISCHNM.NTX"), true);
      ASSERT_TRUE(index.First());
      const std::uint32_t first = index.currentPage();
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(index.Next());
      EXPECT_EQ(index.currentPage(), first);
    }
    const std::string set = std::string(driver) == "DBFCDX" ? "setcdx" : "set";
    long id = std::string(driver) == "DBFCDX" ? 60000 : 50000;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      dbf::WorkArea& area = Area();
      area.Unlock();
      // The step to the entry at `at` enters the first leaf page.
      std::size_t at = 1;
      if (c.forward) {
        area.GoTop();
        area.Skip();
      } else {
        at = 19;
        ASSERT_TRUE(area.Seek(rt::Value("R" + std::to_string(byName[at + 1]))));
        area.Skip(-1);
      }
      ASSERT_EQ(area.RecNo(), byName[at]);
      // A record ahead of the walk on that page, and one on the last page.
      ++slot;
      const std::uint32_t ahead = byName[c.forward ? at + 2 + slot : at - 2 - slot];
      const std::uint32_t later = byName[kTableRecords - slot];
      const long aheadId = ++id, laterId = ++id;
      ASSERT_EQ(dbftest::RunChildProcess(set, {path, std::to_string(ahead), std::to_string(aheadId)}), 0);
      ASSERT_EQ(dbftest::RunChildProcess(set, {path, std::to_string(later), std::to_string(laterId)}), 0);
      c.interrupt(area, ahead);
      while (area.RecNo() != ahead && !area.Eof() && !area.Bof()) area.Skip(c.forward ? 1 : -1);
      ASSERT_EQ(area.RecNo(), ahead);
      EXPECT_EQ(area.FieldGet("ID").AsInteger(), c.seesTheChange ? aheadId : static_cast<long>(ahead));
      if (c.forward) {
        while (area.RecNo() != later && !area.Eof()) area.Skip();
        ASSERT_EQ(area.RecNo(), later);
        EXPECT_EQ(area.FieldGet("ID").AsInteger(), laterId);
      }
    }
  }
}

// An index that keeps keys on the pages above its leaves (NTX) has one key
// between two leaves there; a walk reaches it right after the leaf before
// it, and its record is read with that leaf's records. So a change to it
// made after the walk entered the leaf shows at the next positioning, while
// the next leaf's records, read when the walk enters that leaf, show theirs
// at once. Both directions.
TEST_F(SharedFreshnessTest, AnIndexWalkReadsTheKeyAfterALeafWithTheLeaf) {
  dbf::OrderCreation creation;
  creation.bag = folder.win("FRISCHNM");
  creation.keyExpression = "NAME";
  ASSERT_TRUE(Area().OrderCreate(creation));
  // The entries in key order: their records, and the pages they stand on.
  std::vector<std::uint32_t> recnos, pages;
  {
    dbf::NtxIndex index = dbf::NtxIndex::Open(folder.win("FRISCHNM.NTX"), true);
    for (bool on = index.First(); on; on = index.Next()) {
      recnos.push_back(index.currentRecno());
      pages.push_back(index.currentPage());
    }
  }
  ASSERT_EQ(recnos.size(), static_cast<std::size_t>(kTableRecords));
  // The first leaf runs up to `edge`; the key after it stands on the page
  // above, and the second leaf begins after that key.
  std::size_t edge = 0;
  while (pages[edge + 1] == pages[0]) ++edge;
  const std::size_t above = edge + 1;
  ASSERT_GE(edge, 3u);
  ASSERT_NE(pages[above + 1], pages[above]) << "the second leaf begins after the key above";
  ASSERT_EQ(pages[above + 2], pages[above + 1]);

  auto walkTo = [&](std::size_t entry, int direction) {
    dbf::WorkArea& area = Area();
    while (area.RecNo() != recnos[entry] && !area.Eof() && !area.Bof()) area.Skip(direction);
    EXPECT_EQ(area.RecNo(), recnos[entry]);
    return static_cast<long>(area.FieldGet("ID").AsInteger());
  };
  auto originalId = [&](std::size_t entry) { return static_cast<long>(recnos[entry]); };

  SCOPED_TRACE("forwards");
  dbf::WorkArea& area = Area();
  area.GoTop();
  area.Skip();  // enters the first leaf at its second entry
  OtherStationSets(recnos[above], 70001);
  OtherStationSets(recnos[above + 1], 70002);
  EXPECT_EQ(walkTo(above, 1), originalId(above));
  EXPECT_EQ(walkTo(above + 1, 1), 70002);
  area.GoTo(recnos[above]);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 70001);

  SCOPED_TRACE("backwards");
  ASSERT_TRUE(area.Seek(rt::Value("R" + std::to_string(recnos[above + 2]))));
  area.Skip(-1);  // enters the second leaf at its first entry
  ASSERT_EQ(area.RecNo(), recnos[above + 1]);
  OtherStationSets(recnos[above], 70003);
  OtherStationSets(recnos[edge], 70004);
  EXPECT_EQ(walkTo(above, -1), 70001);
  EXPECT_EQ(walkTo(edge, -1), 70004);
  area.GoTo(recnos[above]);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 70003);
}

// The key after a leaf is as far as the entries read when the walk entered
// the leaf go: the step after it reads the header again, so another
// station's change to the next leaf, made while the walk was on the leaf
// before, is seen although this station keeps that next leaf (read ahead
// when the walk entered the leaf before).
TEST_F(SharedFreshnessTest, AnIndexWalkChecksTheHeaderAgainAfterTheKeyAfterALeaf) {
  const std::vector<std::uint32_t> pages = IndexById();
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kTableRecords));
  // IDs are the record numbers: entry i of the index is record i + 1. The
  // second leaf, the key after it, and the first entry of the third leaf.
  std::size_t second = 1;
  while (pages[second] == pages[0]) ++second;
  ++second;  // past the key above the first leaf
  std::size_t above = second;
  while (pages[above] == pages[second]) ++above;
  const std::size_t third = above + 1;
  ASSERT_NE(pages[second], pages[0]);
  ASSERT_NE(pages[third], pages[above]);
  ASSERT_EQ(pages[third + 1], pages[third]);

  dbf::WorkArea& area = Area();
  area.GoTop();
  // Onto the second leaf: the step into it reads the leaves after it too.
  while (area.RecNo() < second + 2 && !area.Eof()) area.Skip();
  ASSERT_EQ(area.RecNo(), second + 2);
  // The first entry of the third leaf moves to the end of the index.
  OtherStationSets(static_cast<std::uint32_t>(third + 1), 90000 + static_cast<long>(third + 1), IdIndex());
  while (area.RecNo() < above + 1 && !area.Eof()) area.Skip();
  ASSERT_EQ(area.RecNo(), above + 1);
  area.Skip();
  EXPECT_EQ(area.RecNo(), third + 2);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), static_cast<long>(third + 2));
}

// The race between the lock-free check of the index header and the pages
// read after it: the other station's change lands exactly between the two
// (the seam of ntx_order.h), and the operation must answer from the index
// as changed, never from the kept pages of before the change.
TEST_F(SharedFreshnessTest, AChangeBetweenTheLockFreeCheckAndAPageReadIsSeen) {
  const std::vector<std::uint32_t> pages = IndexById();
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kTableRecords));
  // The first entry of the second leaf page: the walk from the top reaches
  // it from the entry before it (on the page above the first leaf), and
  // must read its page, which nothing read before. Leaves hold runs of
  // entries; the pages above them one entry between two runs.
  std::size_t fresh = 1;
  while (fresh + 1 < pages.size() &&
         !(pages[fresh] != pages[fresh - 1] && pages[fresh] == pages[fresh + 1] && pages[fresh] != pages[0])) {
    ++fresh;
  }
  ASSERT_LT(fresh + 1, pages.size());
  ASSERT_NE(pages[fresh - 1], pages[0]) << "the entry before it stands on the page above the first leaf";
  const auto before = static_cast<std::uint32_t>(fresh);  // the record of entry fresh - 1
  const auto target = static_cast<std::uint32_t>(fresh + 1);

  // Arms the seam for the next lock-free check only: there the other
  // station moves `recno` to the end of the index.
  int fired = 0;
  auto moveAtTheNextCheck = [&](std::uint32_t recno, long id) {
    fired = 0;
    dbf::SetAfterLockFreeCheck([&, recno, id] {
      if (fired++ == 0) OtherStationSets(recno, id, IdIndex());
    });
  };

  SCOPED_TRACE("a walk step onto a page not read yet");
  dbf::WorkArea& area = Area();
  area.GoTop();
  area.Skip(static_cast<std::int64_t>(before) - 1);
  ASSERT_EQ(area.RecNo(), before);
  moveAtTheNextCheck(target, 80000);
  area.Skip();
  EXPECT_EQ(fired, 1);
  // The entry the step would have reached has moved away.
  EXPECT_EQ(area.RecNo(), target + 1);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), static_cast<long>(target + 1));

  SCOPED_TRACE("a walk step onto a page another station emptied meanwhile");
  // The next leaf page after the first two, and the entry before it.
  std::size_t next = target + 1;
  while (next + 1 < pages.size() && !(pages[next] != pages[next - 1] && pages[next] == pages[next + 1])) ++next;
  std::size_t end = next;
  while (end < pages.size() && pages[end] == pages[next]) ++end;
  ASSERT_LT(end, pages.size());
  // To record `next`, the entry before the page, on the page above it: a
  // seek on the index opened afresh reads only the pages on its way there
  // (a walk's steps read the pages they visit next ahead).
  area.OrderListClear();
  ASSERT_TRUE(area.OrderListAdd(IdIndex()));
  ASSERT_TRUE(area.Seek(rt::Value(static_cast<long>(next))));
  ASSERT_EQ(area.RecNo(), next);
  fired = 0;
  dbf::SetAfterLockFreeCheck([&] {
    if (fired++ == 0) {
      ASSERT_EQ(dbftest::RunChildProcess("move", {path, IdIndex(), std::to_string(next + 1), std::to_string(end)}), 0);
    }
  });
  area.Skip();
  EXPECT_EQ(fired, 1);
  // Every entry of the page moved away: the step reaches the entry after it.
  EXPECT_EQ(area.RecNo(), end + 1);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), static_cast<long>(end + 1));

  SCOPED_TRACE("a seek into a page not read yet");
  area.GoTop();
  // Record 3500 gets the key 3: its old key, on a page this station never
  // read, is found no more, and it follows record 3 in key order.
  moveAtTheNextCheck(3500, 3);
  EXPECT_FALSE(area.Seek(rt::Value(3500)));
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(area.Eof());
  ASSERT_TRUE(area.Seek(rt::Value(3)));
  area.Skip();
  EXPECT_EQ(area.RecNo(), 3500u);
}

// A seek into a compound index in shared use reads the bag's counter and,
// while it is as last seen, runs on the nodes kept without the update lock
// (taking and releasing it would be two file calls more). Another station's
// change moves the counter on: the next seek takes the lock, reads the bag
// again and finds the change, also when the change comes between the check
// of the counter and the read of a node the seek does not keep yet.
TEST_F(SharedFreshnessTest, ACompoundIndexSeekOnAnUnchangedBagTakesNoLockAndSeesTheNextChange) {
  ASSERT_NO_FATAL_FAILURE(ReopenWithIdTag());
  // Opened afresh, the bag keeps only the nodes its seeks read.
  areas.CloseAll();
  ASSERT_TRUE(OpenShared(areas, path, "DBFCDX"));
  dbf::WorkArea& area = Area();
  ASSERT_TRUE(area.SetOrder("ID"));
  auto seekCalls = [&](long id) {
    const std::uint64_t before = platform::os::CountedFileCalls().all;
    EXPECT_TRUE(area.Seek(rt::Value(id)));
    return platform::os::CountedFileCalls().all - before;
  };
  ASSERT_TRUE(area.Seek(rt::Value(100)));

  // The unfinished-call mark, the counter and the record.
  const std::uint64_t unchanged = seekCalls(101);
  EXPECT_LE(unchanged, 3u);
  EXPECT_EQ(area.RecNo(), 101u);

  ASSERT_EQ(dbftest::RunChildProcess("setcdx", {path, "102", "90102"}), 0);
  // The seek after the change takes the lock and reads the bag again.
  EXPECT_GE(seekCalls(90102), unchanged + 2);
  EXPECT_EQ(area.RecNo(), 102u);
  EXPECT_FALSE(area.Seek(rt::Value(102)));
  EXPECT_EQ(seekCalls(101), unchanged);

  // Record 3500 gets the key 3 right after the seek found the counter
  // unchanged: its old key, in a leaf this station never read, is found no
  // more.
  int fired = 0;
  dbf::SetAfterLockFreeCheck([&] {
    if (fired++ == 0) {
      ASSERT_EQ(dbftest::RunChildProcess("setcdx", {path, "3500", "3"}), 0);
    }
  });
  EXPECT_FALSE(area.Seek(rt::Value(3500)));
  EXPECT_EQ(fired, 1);
  dbf::SetAfterLockFreeCheck({});
  ASSERT_TRUE(area.Seek(rt::Value(3)));
  area.Skip();
  EXPECT_EQ(area.RecNo(), 3500u);
}

}  // namespace
