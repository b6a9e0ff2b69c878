// The procedural table functions: keeping or dropping an open table, opens
// with retries against another process that holds the table, and records
// moved into arrays and back.
#include "library/data/work_area_functions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/net_error.h"
#include "tests/library/data/data_fixture.h"
#include "tests/support/other_station.h"

namespace {

using datatest::DataAccessTest;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
namespace tl = tessaral;

// Each test starts with kunden.dbf, made by MakeTable with a count of 3, and an index kundid built
// on it, because the constructor runs before every TEST_F.
class WorkAreaFunctionsTest : public DataAccessTest {
 protected:
  WorkAreaFunctionsTest() {
    MakeTable(win("kunden.dbf"), 3);
    MakeIndex(win("kunden.dbf"), win("kundid"));
  }
};

// Each case opens under the alias KUNDEN and closes it again, so the next case starts with no
// area; Find("kunden") in lower case still finds the upper-case alias, so the lookup ignores case.
// The index is named without its extension, and naming it as "kundid.ntx" makes the open fail.
TEST_F(WorkAreaFunctionsTest, SyOpenOpensTableWithIndexOrNothingWhenAFileIsMissing) {
  struct Case {
    const char* name;
    std::string file;
    std::string index;
    bool result;
  };
  const Case cases[] = {
      {"table and index", win("kunden.dbf"), win("kundid"), true},
      {"table alone", win("kunden.dbf"), "", true},
      {"index missing", win("kunden.dbf"), win("fehlt"), false},
      {"table missing", win("fehlt.dbf"), "", false},
      {"index with its extension", win("kunden.dbf"), win("kundid.ntx"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tl::sy_open(c.file, "KUNDEN", c.index), c.result);
    dbf::WorkArea* area = dbf::Areas().Find("kunden");
    if (c.result) {
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(dbf::Areas().Current(), area->Number());
      // N_NDX is compared with a bool: it must match 1 when an index was named and 0 when it was
      // not.
      EXPECT_EQ(tl::N_NDX(), !c.index.empty());
      // Without the exclusive flag the table is opened shared.
      EXPECT_TRUE(area->IsShared());
    } else {
      EXPECT_EQ(area, nullptr);
    }
    // Closing in both branches means a failed open and a successful one leave the same empty state
    // for the next case.
    tl::sy_close("KUNDEN");
  }
  // A missing file makes sy_open give up at once: none of the five cases paused on the fixture's
  // clock.
  EXPECT_EQ(clock_.TotalSlept(), 0u);
}

// The first open is moved away from by Select(0). The exclusive reopen under the same alias must
// then reuse its area number, make that area current again, drop the shared mode and drop the
// index, because none was named the second time.
TEST_F(WorkAreaFunctionsTest, SyOpenExclusiveReopensAnAreaOpenUnderTheAlias) {
  ASSERT_TRUE(tl::sy_open(win("kunden.dbf"), "Kunden", win("kundid")));
  const int number = dbf::Areas().AreaOf("KUNDEN");
  dbf::Areas().Select(0);
  ASSERT_TRUE(tl::sy_open(win("kunden.dbf"), "Kunden", "", true));
  EXPECT_EQ(dbf::Areas().AreaOf("KUNDEN"), number);
  EXPECT_FALSE(dbf::Areas().CurrentArea().IsShared());
  EXPECT_FALSE(tl::N_NDX());
}

// The holder keeps kunden.dbf open exclusively from elsewhere. 201 attempts have 200 pauses
// between them, and 200 pauses of 1000 each give the 200 * 1000 slept. A refused open leaves no
// area in use and sets the runtime's network error.
TEST_F(WorkAreaFunctionsTest, SyOpenGivesUpAfter201AttemptsWhileAnotherProcessHoldsTheTable) {
  qvtest::ExclusiveHolder holder(win("kunden.dbf"));
  ASSERT_TRUE(holder.holding());
  EXPECT_FALSE(tl::sy_open(win("kunden.dbf"), "KUNDEN", win("kundid")));
  EXPECT_EQ(clock_.TotalSlept(), 200u * 1000u);
  EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr);
  EXPECT_FALSE(dbf::Areas().Used());
  EXPECT_TRUE(rt::NetErr());

  // Once the other process lets go, the open succeeds at the first attempt.
  holder.Release();
  EXPECT_TRUE(tl::sy_open(win("kunden.dbf"), "KUNDEN", win("kundid")));
  // The total is unchanged from before, so the successful open did not pause at all.
  EXPECT_EQ(clock_.TotalSlept(), 200u * 1000u);
}

// Here the table opens but its index is refused. Three attempts have two pauses, so 2 * 1000 is
// slept. sy_open still reports false, yet the area stays open, shared, with no order.
TEST_F(WorkAreaFunctionsTest, SyOpenKeepsTheTableWithoutIndexAfterThreeRefusalsOfTheIndex) {
  // Another process holds the index file exclusively, through a copy of the
  // table of the same structure.
  std::filesystem::copy_file(native("kunden.dbf"), native("kopie.dbf"));
  // The .dbt memo file goes along with the .dbf so the copy is a complete table for the holder to
  // open.
  std::filesystem::copy_file(native("kunden.dbt"), native("kopie.dbt"));
  qvtest::ExclusiveHolder holder(win("kopie.dbf"), win("kundid"));
  ASSERT_TRUE(holder.holding());
  EXPECT_FALSE(tl::sy_open(win("kunden.dbf"), "KUNDEN", win("kundid")));
  EXPECT_EQ(clock_.TotalSlept(), 2u * 1000u);
  dbf::WorkArea* area = dbf::Areas().Find("KUNDEN");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->OrderCount(), 0u);
  EXPECT_TRUE(area->IsShared());
}

// MyDBUSE waits on a held table exactly as sy_open does, 200 * 1000 in all. Its last flag chooses
// shared mode, and its first flag asks for a new area, so ORTE stays open beside KUNDEN. The
// braces release the holder before the second half.
TEST_F(WorkAreaFunctionsTest, MyDbUseRetriesAndOpensInANewAreaWhenAsked) {
  {
    qvtest::ExclusiveHolder holder(win("kunden.dbf"));
    ASSERT_TRUE(holder.holding());
    EXPECT_FALSE(tl::MyDBUSE(true, win("kunden.dbf"), "KUNDEN", true));
    EXPECT_EQ(clock_.TotalSlept(), 200u * 1000u);
    EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr);
  }
  MakeTable(win("orte.dbf"), 1);
  ASSERT_TRUE(tl::MyDBUSE(false, win("orte.dbf"), "ORTE", false));
  const int first = dbf::Areas().Current();
  EXPECT_FALSE(dbf::Areas().CurrentArea().IsShared());
  ASSERT_TRUE(tl::MyDBUSE(true, win("kunden.dbf"), "KUNDEN", true));
  EXPECT_NE(dbf::Areas().Current(), first);
  EXPECT_TRUE(dbf::Areas().CurrentArea().IsShared());
  EXPECT_NE(dbf::Areas().Find("ORTE"), nullptr);
}

// SY_CHGAREA keeps and selects the area only when it is already open as asked: shared, and with an
// index exactly when indexes are wanted. Any mismatch, including asking for exclusive use of a
// shared open, closes it and returns false. The alias matches in lower case too.
TEST_F(WorkAreaFunctionsTest, ChgAreaKeepsATableOpenAsWantedAndClosesItOtherwise) {
  struct Case {
    const char* name;
    bool openWithIndex;
    bool exclusive;
    bool withIndexes;
    bool stays;
  };
  const Case cases[] = {
      {"indexed, asked with indexes", true, false, true, true},
      {"indexed, asked without", true, false, false, false},
      {"plain, asked with indexes", false, false, true, false},
      {"plain, asked without", false, false, false, true},
      {"indexed, asked exclusive with indexes", true, true, true, false},
      {"plain, asked exclusive without", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tl::sy_open(win("kunden.dbf"), "KUNDEN", c.openWithIndex ? win("kundid") : ""));
    // Moving away first shows that a kept area is made current again, through Alias().
    dbf::Areas().Select(0);
    EXPECT_EQ(tl::SY_CHGAREA("kunden", c.exclusive, c.withIndexes), c.stays);
    EXPECT_EQ(dbf::Areas().Find("KUNDEN") != nullptr, c.stays);
    if (c.stays) {
      EXPECT_EQ(dbf::Areas().Alias(), "KUNDEN");
    }
    tl::sy_close("KUNDEN");
  }
  // Once everything is closed, the alias is unknown and the call returns false.
  EXPECT_FALSE(tl::SY_CHGAREA("KUNDEN", false, false));
}

// An unknown alias closes nothing and leaves ORTE current. "Kunden" closes KUNDEN, which was not
// current, whatever the case of its letters.
TEST_F(WorkAreaFunctionsTest, SyCloseClosesOnlyTheAliasGiven) {
  MakeTable(win("orte.dbf"), 1);
  ASSERT_TRUE(tl::sy_open(win("kunden.dbf"), "KUNDEN"));
  ASSERT_TRUE(tl::sy_open(win("orte.dbf"), "ORTE"));
  tl::sy_close("unbekannt");
  EXPECT_EQ(dbf::Areas().Alias(), "ORTE");
  tl::sy_close("Kunden");
  EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr);
  EXPECT_NE(dbf::Areas().Find("ORTE"), nullptr);
  EXPECT_FALSE(tl::N_NDX());  // the closed area is current
}

// The extension comes from the default driver's name: DBFCDX gives ".cdx", and both the default
// and DBFNTXAX give ".ntx".
TEST_F(WorkAreaFunctionsTest, IndexExtensionFollowsTheDefaultDriver) {
  EXPECT_EQ(tl::Sy_IndexExt(), ".ntx");
  dbf::SetDefaultDriver("DBFCDX");
  EXPECT_EQ(tl::Sy_IndexExt(), ".cdx");
  dbf::SetDefaultDriver("DBFNTXAX");
  EXPECT_EQ(tl::Sy_IndexExt(), ".ntx");
}

// Scatter of record 2 yields an array with one value per field, in field order. That includes the
// memo, which is read as "". Gather onto record 3 writes the other fields but leaves record 3's
// memo "Notiz 3" as it was.
TEST_F(WorkAreaFunctionsTest, ScatterAndGatherMoveARecordButLeaveMemosAlone) {
  ASSERT_TRUE(tl::sy_open(win("kunden.dbf"), "KUNDEN", "", true));
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  area.GoTo(2);
  const rt::Value record = tl::sy_scatter();
  ASSERT_TRUE(record.IsArray());
  const rt::Array& values = *record.AsArray();
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].AsInteger(), 2);
  EXPECT_EQ(values[1].AsString(), "R2        ");
  EXPECT_DOUBLE_EQ(values[2].AsNumber(), 3.0);
  EXPECT_EQ(values[3].AsDate(), rt::Date::FromYmd(2024, 1, 2));
  EXPECT_EQ(values[4].AsString(), "");

  area.GoTo(3);
  tl::sy_gather(record);
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 2);
  EXPECT_EQ(area.FieldGet("NAME").AsString(), "R2        ");
  EXPECT_EQ(area.FieldGet("DATUM").AsDate(), rt::Date::FromYmd(2024, 1, 2));
  EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Notiz 3");

  // A shorter array changes the first fields only.
  tl::sy_gather(rt::Value(rt::Array{rt::Value(7)}));
  EXPECT_EQ(area.FieldGet("ID").AsInteger(), 7);
  EXPECT_EQ(area.FieldGet("NAME").AsString(), "R2        ");
}

}  // namespace
