// Work areas inside one process: movement, the phantom record, deleted
// records, shared and exclusive use, locks and appends, and the order seam.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// Fixture for every test here: a settings scope, a manual clock made current through ScopedClock,
// a scratch folder and one WorkAreas set. Members are built in declaration order, so clock exists
// before useClock refers to it.
class WorkAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    // Each test starts with the network-error flag down, so a later NetErr() check reflects only
    // that test's own calls.
    rt::SetNetErr(false);
    // win() gives the path form the engine opens; native(), used for raw byte reads further down,
    // gives the host form of the same file.
    path = folder.win("KUNDEN.DBF");
  }
  // Closes every area so no table handle or lock outlives the test.
  void TearDown() override { areas.CloseAll(); }

  // Opens the table in a new area under an alias; fails the test when it is
  // refused.
  dbf::WorkArea& Open(const std::string& alias, bool shared = true, bool readOnly = false) {
    // newArea makes each call take a fresh area instead of replacing the current table. The
    // refusal is an EXPECT, not an ASSERT, so the current (then empty) area is still returned and
    // later checks fail instead.
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    options.shared = shared;
    options.readOnly = readOnly;
    // The alias is streamed into the failure message to name which open was refused.
    EXPECT_TRUE(areas.Use(path, options)) << alias;
    return areas.CurrentArea();
  }

  // Tries to open the table in a new area; the area stays current.
  bool TryOpen(const std::string& alias, bool shared) {
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    options.shared = shared;
    return areas.Use(path, options);
  }

  rt::ScopedSettings settings;
  // The lock-wait tests measure waiting by this clock's TotalSlept, so no real time passes.
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
  std::string path;
  dbf::WorkAreas areas;
};

// Tables built by MakeAreaTable give record n the ID n, which the movement cases rely on when
// comparing Id with RecNo.
std::int64_t Id(dbf::WorkArea& area) { return area.FieldGet("ID").AsInteger(); }

// An empty shared leaves the choice to ProcessSettings().exclusive, and an empty driver picks the
// default driver; both are checked below.
dbf::UseOptions Options(std::string alias, bool newArea = false, std::optional<bool> shared = {},
                        std::string driver = {}) {
  dbf::UseOptions options;
  options.alias = std::move(alias);
  options.newArea = newArea;
  options.shared = shared;
  options.driver = std::move(driver);
  return options;
}

}  // namespace

// --- the phantom record, movement and deleted records ---

TEST_F(WorkAreaTest, SkipPastTheLastRecordGivesTheBlankPhantomRecord) {
  // Three live records; NAME holds "R" and the number, padded to the 10-character width.
  dbftest::MakeAreaTable(path, 3);
  // Each pass closes its area at the end. The next pass reuses the alias, and a second area under
  // an open alias would be refused.
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::WorkArea& area = Open("KUNDEN", shared);
    area.GoBottom();
    EXPECT_EQ(area.RecNo(), 3u);
    area.Skip(1);
    EXPECT_TRUE(area.Eof());
    EXPECT_FALSE(area.Bof());
    // The phantom record's number is LastRec()+1: here 3 records give 4.
    EXPECT_EQ(area.RecNo(), 4u);
    EXPECT_EQ(area.LastRec(), 3u);
    // Phantom fields are blank per type: character fields are spaces to their width, numbers 0,
    // the date empty, the logical false and NOTIZ an empty string.
    EXPECT_EQ(area.FieldGet("NAME").AsString(), std::string(10, ' '));
    EXPECT_EQ(area.FieldGet("ID").AsNumber(), 0);
    EXPECT_EQ(area.FieldGet("BETRAG").AsNumber(), 0);
    EXPECT_TRUE(area.FieldGet("DATUM").AsDate().IsEmpty());
    EXPECT_FALSE(area.FieldGet("OK").AsLogical());
    EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "");
    EXPECT_FALSE(area.Deleted());
    // Further skips stay on it; one back is the last record again.
    area.Skip(1);
    EXPECT_EQ(area.RecNo(), 4u);
    EXPECT_TRUE(area.Eof());
    area.Skip(-1);
    EXPECT_EQ(area.RecNo(), 3u);
    EXPECT_FALSE(area.Eof());
    EXPECT_EQ(area.FieldGet("NAME").AsString(), "R3        ");
    // Nothing can be written to the phantom record.
    area.GoTo(4);
    ASSERT_TRUE(area.Eof());
    EXPECT_TRUE(area.FLock());
    EXPECT_THROW(area.FieldPut("NAME", "X"), rt::RuntimeError);
    EXPECT_FALSE(area.Delete());
    area.Close();
  }
}

namespace {

// One step of a movement script; the int argument is used only by Skip and GoTo.
enum class Move { Top, Bottom, Skip, GoTo };

// One table-driven movement case. The case holds the record count, the 1-based deleted records,
// whether deleted records are hidden, the moves in order, and the expected RecNo, Eof and Bof
// afterwards.
struct MoveCase {
  const char* name;
  int records;
  std::set<int> deleted;
  bool hidden;
  std::vector<std::pair<Move, int>> moves;
  std::uint32_t recno;
  bool eof;
  bool bof;
};

// Example trace: "skip past the last visible record" hides 2 and 5, so the visible records are 1,
// 3 and 4. From 1, Skip(3) steps to 3 and 4, and the third step finds nothing visible, giving
// phantom record 6 with Eof set. Empty tables report RecNo 1, which is LastRec 0 plus one.
const MoveCase kMoveCases[] = {
    {"top", 5, {2, 5}, true, {{Move::Top, 0}}, 1, false, false},
    {"bottom passes a deleted last record", 5, {2, 5}, true, {{Move::Bottom, 0}}, 4, false, false},
    {"bottom with deleted records shown", 5, {2, 5}, false, {{Move::Bottom, 0}}, 5, false, false},
    {"skip passes a deleted record", 5, {2, 5}, true, {{Move::Top, 0}, {Move::Skip, 1}}, 3, false, false},
    {"skip onto a shown deleted record", 5, {2, 5}, false, {{Move::Top, 0}, {Move::Skip, 1}}, 2, false, false},
    {"skip n counts visible records", 5, {2, 5}, true, {{Move::Top, 0}, {Move::Skip, 2}}, 4, false, false},
    {"skip past the last visible record", 5, {2, 5}, true, {{Move::Top, 0}, {Move::Skip, 3}}, 6, true, false},
    {"skip far past the end", 5, {}, true, {{Move::Top, 0}, {Move::Skip, 100}}, 6, true, false},
    {"skip back passes a deleted record", 5, {2, 5}, true, {{Move::Bottom, 0}, {Move::Skip, -2}}, 1, false, false},
    {"skip back from the first record stays", 5, {2, 5}, true, {{Move::Top, 0}, {Move::Skip, -1}}, 1, false, true},
    {"skip far back stays on the first", 5, {}, true, {{Move::Bottom, 0}, {Move::Skip, -100}}, 1, false, true},
    {"a deleted first record is passed over", 5, {1}, true, {{Move::Top, 0}}, 2, false, false},
    {"skip back before a deleted first record", 5, {1}, true, {{Move::Top, 0}, {Move::Skip, -1}}, 2, false, true},
    {"go to reaches a deleted record", 5, {2, 5}, true, {{Move::GoTo, 2}}, 2, false, false},
    {"skip from a deleted record", 5, {2, 5}, true, {{Move::GoTo, 2}, {Move::Skip, 1}}, 3, false, false},
    {"skip back from a deleted record", 5, {2, 5}, true, {{Move::GoTo, 2}, {Move::Skip, -1}}, 1, false, false},
    {"go to past the end", 5, {}, true, {{Move::GoTo, 9}}, 6, true, false},
    {"go to record 0", 5, {}, true, {{Move::GoTo, 0}}, 6, true, false},
    {"skip back from the phantom record", 5, {2, 5}, true, {{Move::GoTo, 9}, {Move::Skip, -1}}, 4, false, false},
    {"movement clears end of file", 5, {}, true, {{Move::GoTo, 9}, {Move::Top, 0}}, 1, false, false},
    {"every record deleted and hidden", 2, {1, 2}, true, {{Move::Top, 0}}, 3, true, true},
    {"skip back when every record is hidden", 2, {1, 2}, true, {{Move::Bottom, 0}, {Move::Skip, -1}}, 3, true, true},
    {"empty table: top", 0, {}, true, {{Move::Top, 0}}, 1, true, true},
    {"empty table: bottom and back", 0, {}, true, {{Move::Bottom, 0}, {Move::Skip, -1}}, 1, true, true},
    {"empty table: skip", 0, {}, true, {{Move::Top, 0}, {Move::Skip, 1}}, 1, true, false},
    {"empty table: go to", 0, {}, true, {{Move::GoTo, 1}}, 1, true, true},
};

}  // namespace

// The table is rebuilt for each case and deletedHidden set before opening, so both shared and
// exclusive opens see the same deleted set.
TEST_F(WorkAreaTest, MovementFollowsTheRulesOfEndBeginningAndDeletedRecords) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.name);
    dbftest::MakeAreaTable(path, c.records, c.deleted);
    rt::ProcessSettings().deletedHidden = c.hidden;
    for (bool shared : {true, false}) {
      SCOPED_TRACE(shared ? "shared" : "exclusive");
      dbf::WorkArea& area = Open("KUNDEN", shared);
      for (auto [move, n] : c.moves) {
        switch (move) {
          case Move::Top: area.GoTop(); break;
          case Move::Bottom: area.GoBottom(); break;
          case Move::Skip: area.Skip(n); break;
          case Move::GoTo: area.GoTo(static_cast<std::uint32_t>(n)); break;
        }
      }
      EXPECT_EQ(area.RecNo(), c.recno);
      EXPECT_EQ(area.Eof(), c.eof);
      EXPECT_EQ(area.Bof(), c.bof);
      // On Eof the phantom's ID is 0, so the ID is compared only when a real record is current.
      if (!c.eof) {
        EXPECT_EQ(Id(area), c.recno);
      }
      area.Close();
    }
  }
}

// Record 1 is deleted and, under the default settings, passed over, so an open behaves like GoTop.
TEST_F(WorkAreaTest, OpeningStandsOnTheFirstVisibleRecord) {
  dbftest::MakeAreaTable(path, 3, {1});
  dbf::WorkArea& area = Open("KUNDEN");
  EXPECT_EQ(area.RecNo(), 2u);
  EXPECT_FALSE(area.Eof());
}

// --- work areas and aliases ---

TEST_F(WorkAreaTest, AliasesAreFoundWithoutRegardToCase) {
  // Alias rules: aliases are stored upper-cased and looked up ignoring case. AreaOf also trims
  // spaces and answers 0 when nothing matches. Find answers nullptr in that case.
  dbftest::MakeAreaTable(path, 2);
  const std::string other = folder.win("Buchungen.dbf");
  dbftest::MakeAreaTable(other, 1);

  dbf::UseOptions first;
  first.alias = "Sy_Fggen";
  ASSERT_TRUE(areas.Use(path, first));
  // A fresh WorkAreas starts in area 1, so a Use without newArea fills it.
  EXPECT_EQ(areas.Current(), 1);
  EXPECT_EQ(areas.Alias(), "SY_FGGEN");

  // With no alias given, the file name without extension is upper-cased into the alias.
  dbf::UseOptions second;  // alias from the file name
  second.newArea = true;
  ASSERT_TRUE(areas.Use(other, second));
  EXPECT_EQ(areas.Current(), 2);
  EXPECT_EQ(areas.Alias(), "BUCHUNGEN");

  EXPECT_EQ(areas.AreaOf("sy_fggen"), 1);
  EXPECT_EQ(areas.AreaOf(" buchungen "), 2);
  EXPECT_EQ(areas.Find("SY_FGGEN"), &areas.Area(1));
  EXPECT_EQ(areas.Select("sY_fGgEn"), 1);
  EXPECT_EQ(areas.Current(), 1);
  EXPECT_EQ(Id(areas.CurrentArea()), 1);

  // An alias that is not open selects the lowest free area.
  EXPECT_EQ(areas.Select("Tm_Fggen"), 3);
  EXPECT_FALSE(areas.Used());
  EXPECT_EQ(areas.Alias(), "");
  areas.Select(1);
  areas.Close();
  EXPECT_EQ(areas.Select("Tm_Fggen"), 1);
  EXPECT_EQ(areas.Select(0), 1);
  EXPECT_EQ(areas.AreaOf("SY_FGGEN"), 0);
  EXPECT_EQ(areas.Find("SY_FGGEN"), nullptr);
}

// Use without newArea replaces the current area's table. An alias held by another area is refused
// before anything changes.
TEST_F(WorkAreaTest, UseInTheCurrentAreaReplacesItsTableAndAliasesStayUnique) {
  dbftest::MakeAreaTable(path, 2);
  const std::string other = folder.win("ANDERE.DBF");
  dbftest::MakeAreaTable(other, 5);
  dbf::UseOptions a;
  a.alias = "EINS";
  ASSERT_TRUE(areas.Use(path, a));
  dbf::UseOptions b;
  b.alias = "ZWEI";
  b.newArea = true;
  ASSERT_TRUE(areas.Use(other, b));

  // The alias of another area cannot be taken; nothing changes.
  areas.Select("EINS");
  dbf::UseOptions clash;
  clash.alias = "zwei";
  // "zwei" matches area 2's alias ignoring case, so the Use throws, and area 1 keeps its alias and
  // its 2-record table.
  EXPECT_THROW(areas.Use(other, clash), rt::RuntimeError);
  EXPECT_EQ(areas.Alias(), "EINS");
  EXPECT_EQ(areas.CurrentArea().LastRec(), 2u);

  // The current area's own alias can be opened again there.
  dbf::UseOptions again;
  again.alias = "eins";
  // Reusing the current area's own alias is allowed. Area 1 now holds the 5-record table, while
  // area 2 keeps ZWEI.
  ASSERT_TRUE(areas.Use(other, again));
  EXPECT_EQ(areas.Current(), 1);
  EXPECT_EQ(areas.CurrentArea().LastRec(), 5u);
  EXPECT_EQ(areas.AreaOf("ZWEI"), 2);
}

// A missing file throws a RuntimeError but leaves NetErr false, and the area stays unused.
TEST_F(WorkAreaTest, WhatTheSystemRefusesIsAnEngineErrorNotANetworkError) {
  dbf::UseOptions options;
  options.alias = "FEHLT";
  EXPECT_THROW(areas.Use(folder.win("FEHLT.DBF"), options), rt::RuntimeError);
  EXPECT_FALSE(rt::NetErr());
  EXPECT_FALSE(areas.Used());

  // Every operation on an area without a table is an engine error; the
  // queries answer quietly.
  dbf::WorkArea& area = areas.CurrentArea();
  // Movement, field reads, locks and appends throw on an empty area. RecNo, LastRec, Eof, FCount
  // and FieldPos answer with 0 or true instead.
  EXPECT_THROW(area.GoTop(), rt::RuntimeError);
  EXPECT_THROW(area.FieldGet(1), rt::RuntimeError);
  EXPECT_THROW(area.RLock(), rt::RuntimeError);
  EXPECT_THROW(area.Append(), rt::RuntimeError);
  EXPECT_EQ(area.RecNo(), 0u);
  EXPECT_EQ(area.LastRec(), 0u);
  EXPECT_TRUE(area.Eof());
  EXPECT_EQ(area.FCount(), 0);
  EXPECT_EQ(area.FieldPos("ID"), 0);
}

// Driver names are matched ignoring case and answered upper-cased, and an empty name means the
// default driver. IndexExtension follows the driver.
TEST_F(WorkAreaTest, DriverNames) {
  dbftest::MakeAreaTable(path, 1);
  EXPECT_EQ(dbf::DefaultDriver(), "DBFNTX");
  EXPECT_EQ(dbf::IndexExtension(dbf::DefaultDriver()), ".ntx");
  EXPECT_EQ(dbf::IndexExtension("dbfcdx"), ".cdx");

  struct DriverCase {
    const char* driver;
    const char* answered;  // nullptr: refused with an engine error
  };
  // A nullptr in answered marks a driver the Use must refuse.
  const DriverCase cases[] = {{"", "DBFNTX"},          {"dbfntx", "DBFNTX"}, {"DBFNTXAX", "DBFNTXAX"},
                              {"dbfcdx", "DBFCDX"},    {"DBFFOX", nullptr}};
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.driver);
    dbf::UseOptions options;
    options.driver = c.driver;
    if (c.answered) {
      ASSERT_TRUE(areas.Use(path, options));
      EXPECT_EQ(areas.CurrentArea().RddName(), c.answered);
      areas.Close();
    } else {
      EXPECT_THROW(areas.Use(path, options), rt::RuntimeError);
      EXPECT_FALSE(areas.Used());
    }
  }
  std::string message;
  // The message stays empty if no exception comes, so the EXPECT_NE below then fails.
  try {
    areas.Use(path, Options("", false, {}, "DBFFOX"));
  } catch (const rt::RuntimeError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("DBFFOX"), std::string::npos);

  // The default driver.
  EXPECT_EQ(dbf::SetDefaultDriver("dbfntxax"), "DBFNTX");
  ASSERT_TRUE(areas.Use(path));
  EXPECT_EQ(areas.CurrentArea().RddName(), "DBFNTXAX");
  areas.Close();
  EXPECT_THROW(dbf::SetDefaultDriver("SIXCDX"), rt::RuntimeError);
  EXPECT_EQ(dbf::DefaultDriver(), "DBFNTXAX");
  EXPECT_EQ(dbf::SetDefaultDriver("DBFCDX"), "DBFNTXAX");
  EXPECT_EQ(dbf::IndexExtension(dbf::DefaultDriver()), ".cdx");
  ASSERT_TRUE(areas.Use(path));
  EXPECT_EQ(areas.CurrentArea().RddName(), "DBFCDX");
  areas.Close();

  // Tables are created with a driver, too.
  const rt::Value rows = dbf::StructureToRows(dbftest::kAreaLayout);
  EXPECT_THROW(dbf::DbCreate(folder.win("NEU.DBF"), rows, "DBFFOX"), rt::RuntimeError);
  EXPECT_FALSE(os::FileExists(folder.win("NEU.DBF")));
  dbf::DbCreate(folder.win("NEU.DBF"), rows, "DBFNTX");
  ASSERT_TRUE(areas.Use(folder.win("NEU.DBF"), Options("", false, {}, "DBFNTX")));
  EXPECT_EQ(areas.CurrentArea().FCount(), 6);
  dbf::WorkArea& created = areas.CurrentArea();
  EXPECT_EQ(created.FieldName(2), "NAME");
  // FieldInfo's first argument picks the attribute and the second the field. For field 3: 1 is the
  // name, 2 the type, 3 the length, 4 the decimals, and 5 is nil. Field 7 is past the 6 fields and
  // throws.
  EXPECT_EQ(created.FieldInfo(1, 3).AsString(), "BETRAG");
  EXPECT_EQ(created.FieldInfo(2, 3).AsString(), "N");
  EXPECT_EQ(created.FieldInfo(3, 3).AsInteger(), 10);
  EXPECT_EQ(created.FieldInfo(4, 3).AsInteger(), 2);
  EXPECT_TRUE(created.FieldInfo(5, 3).IsNil());
  EXPECT_THROW(created.FieldInfo(1, 7), rt::RuntimeError);
  EXPECT_EQ(created.DbStruct().AsArray()->size(), 6u);
}

// --- shared and exclusive opens ---

TEST_F(WorkAreaTest, TheSettingDecidesHowTablesAreOpenedByDefault) {
  dbftest::MakeAreaTable(path, 1);
  ASSERT_TRUE(areas.Use(path, Options("A")));
  EXPECT_TRUE(areas.CurrentArea().IsShared());
  areas.Close();

  rt::ProcessSettings().exclusive = true;
  ASSERT_TRUE(areas.Use(path, Options("A")));
  EXPECT_FALSE(areas.CurrentArea().IsShared());
  EXPECT_FALSE(areas.Use(path, Options("B", true, true)));
  EXPECT_TRUE(rt::NetErr());
}

// Exclusive and shared opens of one file exclude each other even within one process. The refused
// area is left empty, and a later successful open lowers NetErr again.
TEST_F(WorkAreaTest, TwoAreasRefuseEachOthersExclusiveOpen) {
  dbftest::MakeAreaTable(path, 1);
  Open("GETEILT", true);
  EXPECT_FALSE(TryOpen("ALLEIN", false));
  EXPECT_TRUE(rt::NetErr());
  EXPECT_FALSE(areas.Used());
  // A shared open beside it is fine and clears the flag.
  EXPECT_TRUE(TryOpen("AUCHGETEILT", true));
  EXPECT_FALSE(rt::NetErr());
  areas.CloseAll();

  Open("ALLEIN", false);
  EXPECT_FALSE(TryOpen("GETEILT", true));
  EXPECT_TRUE(rt::NetErr());
  EXPECT_FALSE(TryOpen("ZWEITESALLEIN", false));
  EXPECT_TRUE(rt::NetErr());
  // The failed TryOpen left an empty area current, so ALLEIN must be selected before Close
  // releases its exclusive hold.
  areas.Select("ALLEIN");
  areas.Close();
  EXPECT_TRUE(TryOpen("ZWEITESALLEIN", false));
}

// The read-only exclusive open still blocks a shared one and grants locks. Writes throw, and
// Delete throws here, where an unlocked shared Delete only returns false.
TEST_F(WorkAreaTest, ReadOnlyTablesCanBeOpenedExclusivelyButNotWritten) {
  dbftest::MakeAreaTable(path, 2);
  dbf::WorkArea& area = Open("LESEN", false, true);
  EXPECT_TRUE(area.IsReadOnly());
  EXPECT_FALSE(area.IsShared());
  EXPECT_FALSE(TryOpen("ANDERE", true));
  EXPECT_TRUE(rt::NetErr());
  EXPECT_TRUE(area.RLock());
  EXPECT_THROW(area.FieldPut("NAME", "X"), rt::RuntimeError);
  EXPECT_THROW(area.Append(), rt::RuntimeError);
  EXPECT_THROW(area.Delete(), rt::RuntimeError);
  EXPECT_EQ(area.FieldGet("NAME").AsString(), "R1        ");
}

// --- locks ---

TEST_F(WorkAreaTest, TwoAreasRefuseEachOthersRecordLockAndClosingOneKeepsTheOthersLock) {
  dbftest::MakeAreaTable(path, 3);
  dbf::WorkArea& a = Open("A");
  dbf::WorkArea& b = Open("B");
  ASSERT_TRUE(a.RLock(1));
  EXPECT_FALSE(b.RLock(1));
  EXPECT_TRUE(rt::NetErr());
  EXPECT_TRUE(b.RLock(2));
  EXPECT_FALSE(rt::NetErr());
  // An FLock is refused while any other area holds a record lock.
  EXPECT_FALSE(a.FLock());
  EXPECT_TRUE(rt::NetErr());
  EXPECT_FALSE(b.FLock());
  EXPECT_EQ(a.LockList(), std::vector<std::uint32_t>{1});  // a refused file lock keeps the record locks

  // Closing b frees its lock on record 2, which c can then take. Record 1 stays locked by a until
  // a unlocks.
  b.Close();
  dbf::WorkArea& c = Open("C");
  EXPECT_FALSE(c.RLock(1));
  EXPECT_TRUE(c.RLock(2));
  a.Unlock();
  EXPECT_TRUE(c.RLock(1));
}

// RLock without the add flag releases the area's other locks first. With true it adds to them.
// LockList keeps the order of taking.
TEST_F(WorkAreaTest, RecordLocksReleaseTheOthersUnlessAddedToThem) {
  dbftest::MakeAreaTable(path, 4);
  dbf::WorkArea& a = Open("A");
  dbf::WorkArea& b = Open("B");
  a.GoTo(2);
  ASSERT_TRUE(a.RLock());
  ASSERT_TRUE(a.RLock(4, true));
  ASSERT_TRUE(a.RLock(1, true));
  EXPECT_EQ(a.LockList(), (std::vector<std::uint32_t>{2, 4, 1}));
  EXPECT_FALSE(b.RLock(4));

  // Unlock with a record number frees just that record; the rest of the list keeps its order.
  a.Unlock(4);
  EXPECT_EQ(a.LockList(), (std::vector<std::uint32_t>{2, 1}));
  EXPECT_TRUE(b.RLock(4));
  b.Unlock();

  // A plain RLock(3) releases 2 and 1, which b can then add to its own list.
  ASSERT_TRUE(a.RLock(3));  // releases 2 and 1
  EXPECT_EQ(a.LockList(), std::vector<std::uint32_t>{3});
  EXPECT_TRUE(b.RLock(2, true));
  EXPECT_TRUE(b.RLock(1, true));
  EXPECT_FALSE(b.RLock(3, true));
  a.Unlock();
  EXPECT_TRUE(a.LockList().empty());
  EXPECT_TRUE(b.RLock(3, true));

  // Records outside the table cannot be locked; that is no network error.
  EXPECT_FALSE(a.RLock(9));
  EXPECT_FALSE(rt::NetErr());
  a.GoTo(9);
  EXPECT_FALSE(a.RLock());
}

// The file lock covers every record and the append, so b's record locks and its Append are refused
// and its LastRec stays 3.
TEST_F(WorkAreaTest, FileLockExcludesRecordLocksAndAppendsOfOthers) {
  dbftest::MakeAreaTable(path, 3);
  dbf::WorkArea& a = Open("A");
  dbf::WorkArea& b = Open("B");
  ASSERT_TRUE(a.RLock(2));
  ASSERT_TRUE(a.FLock());
  EXPECT_TRUE(a.FileLocked());
  EXPECT_FALSE(b.RLock(1));
  EXPECT_FALSE(b.RLock(3));
  EXPECT_FALSE(b.Append());
  EXPECT_TRUE(rt::NetErr());
  EXPECT_EQ(b.LastRec(), 3u);
  EXPECT_TRUE(b.LockList().empty());

  // A record lock taken from the file lock keeps that record without a gap
  // and releases the rest.
  a.GoTo(2);
  ASSERT_TRUE(a.RLock());
  EXPECT_FALSE(a.FileLocked());
  EXPECT_FALSE(b.RLock(2));
  EXPECT_TRUE(b.RLock(1));
  EXPECT_TRUE(b.RLock(3, true));
  EXPECT_FALSE(a.FLock());

  b.Unlock();
  a.Unlock();
  EXPECT_TRUE(b.Append());
  EXPECT_EQ(b.RecNo(), 4u);
}

// Append takes the next record number, makes it current, blank and locked, and releases the area's
// other locks.
TEST_F(WorkAreaTest, AppendLeavesTheNewRecordCurrentAndLockedAndReleasesTheOthers) {
  dbftest::MakeAreaTable(path, 2);
  dbf::WorkArea& a = Open("A");
  dbf::WorkArea& b = Open("B");
  ASSERT_TRUE(a.RLock(1));
  ASSERT_TRUE(a.Append());
  EXPECT_EQ(a.RecNo(), 3u);
  EXPECT_FALSE(a.Eof());
  EXPECT_EQ(a.LockList(), std::vector<std::uint32_t>{3});
  EXPECT_EQ(a.FieldGet("NAME").AsString(), std::string(10, ' '));
  EXPECT_TRUE(b.RLock(1));
  EXPECT_FALSE(b.RLock(3));
  b.Unlock();

  // Keeping the locks held.
  ASSERT_TRUE(a.RLock(1, true));
  ASSERT_TRUE(a.Append(false));
  EXPECT_EQ(a.LockList(), (std::vector<std::uint32_t>{3, 1, 4}));
  EXPECT_FALSE(b.RLock(1));
  EXPECT_FALSE(b.RLock(3));
  EXPECT_FALSE(b.RLock(4));
  EXPECT_EQ(b.LastRec(), 4u);
}

// Interleaved appends take record numbers at the file's end in call order, so one original record
// plus six appends give 7. The walk reads IDs 1, 100, 200 and so on.
TEST_F(WorkAreaTest, AppendsOfTwoAreasNeverMeet) {
  dbftest::MakeAreaTable(path, 1);
  dbf::WorkArea& a = Open("A");
  dbf::WorkArea& b = Open("B");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(a.Append());
    a.FieldPut("ID", 100 + i);
    a.FieldPut("NOTIZ", "von A " + std::to_string(i));
    ASSERT_TRUE(b.Append());
    b.FieldPut("ID", 200 + i);
    b.FieldPut("NOTIZ", "von B " + std::to_string(i));
  }
  a.Unlock();
  b.Unlock();
  EXPECT_EQ(a.LastRec(), 7u);
  std::vector<std::int64_t> ids;
  for (a.GoTop(); !a.Eof(); a.Skip()) ids.push_back(Id(a));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 100, 200, 101, 201, 102, 202}));
  a.GoTo(7);
  EXPECT_EQ(a.FieldGet("NOTIZ").AsString(), "von B 2");
}

// The append lock another station keeps is waited for as every lock of
// another station: the append is refused at the limit of the wait.
TEST_F(WorkAreaTest, AnAppendLockHeldElsewhereRefusesTheAppendAtTheWaitLimit) {
  dbftest::MakeAreaTable(path, 1);
  dbf::WorkArea& a = Open("A");
  // A second handle on the file holds the append lock exclusively, standing for another station.
  auto other = os::File::Open(path, os::Access::kReadWrite);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Lock(dbf::kAppendLock, 1, os::LockKind::kExclusive));
  // The append sleeps on the clock until LockWaitLimit is used up, then returns false with NetErr
  // and leaves RecNo and LastRec as they were.
  EXPECT_FALSE(a.Append());
  EXPECT_TRUE(rt::NetErr());
  EXPECT_EQ(a.LastRec(), 1u);
  EXPECT_EQ(a.RecNo(), 1u);
  EXPECT_EQ(clock.TotalSlept(), dbf::LockWaitLimit());  // in sleeps of the clock seam
  ASSERT_TRUE(other->Unlock(dbf::kAppendLock, 1));
  EXPECT_TRUE(a.Append());
  EXPECT_FALSE(rt::NetErr());
  EXPECT_EQ(a.RecNo(), 2u);
}

// A clock whose sleeps give another holder's lock free once the time slept
// reached a mark.
class ReleasingClock : public rt::ManualClock {
 public:
  ReleasingClock(std::uint64_t after, std::function<void()> release)
      : ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}),
        after_(after),
        release_(std::move(release)) {}
  void Sleep(std::uint32_t milliseconds) override {
    ManualClock::Sleep(milliseconds);
    // exchange empties release_ before calling it, so the release runs once, on the first sleep
    // whose total reaches after_.
    if (release_ && TotalSlept() >= after_) std::exchange(release_, nullptr)();
  }

 private:
  std::uint64_t after_;
  std::function<void()> release_;
};

// A unit of two records takes the append lock for its journaled store.
// Another station keeps it longer than an append would wait (a journaled
// call of its own): the store waits for it, up to the engine's lock limit,
// instead of failing the unit's Unlock; held past the limit, the Unlock
// raises and the unit waits for a Commit tried again.
TEST_F(WorkAreaTest, AUnitsStoreWaitsForTheAppendLockUpToTheLockLimit) {
  // 5000 and 40000 are chosen to fall on either side of LockWaitLimit, and the branch below is
  // picked by comparing with it at run time.
  for (const std::uint64_t heldMs : {5000u, 40000u}) {
    SCOPED_TRACE("append lock held " + std::to_string(heldMs) + " ms");
    dbftest::MakeAreaTable(path, 3);
    auto other = os::File::Open(path, os::Access::kReadWrite);
    ASSERT_TRUE(other);
    dbf::WorkArea& a = Open("A");
    ASSERT_TRUE(a.RLock(1));
    // Records 1 and 2 are both locked and changed, so Unlock must store a unit of two records.
    ASSERT_TRUE(a.RLock(2, true));
    a.GoTo(1);
    a.FieldPut("NAME", "Eins");
    a.GoTo(2);
    a.FieldPut("NAME", "Zwei");
    ASSERT_TRUE(other->Lock(dbf::kAppendLock, 1, os::LockKind::kExclusive));
    // The ASSERT inside the lambda returns from the lambda only, not from the test.
    ReleasingClock waiting(heldMs, [&] { ASSERT_TRUE(other->Unlock(dbf::kAppendLock, 1)); });
    // Declared after waiting, so it stops using that clock before waiting is destroyed; the
    // fixture's clock is not touched.
    rt::ScopedClock useWaiting{waiting};
    if (heldMs < dbf::LockWaitLimit()) {
      EXPECT_NO_THROW(a.Unlock());
      EXPECT_GE(waiting.TotalSlept(), heldMs);
    } else {
      // Past the limit, Unlock throws. The Commit then waits again on the same clock, and the test
      // expects the lock to have been freed by then, so both later calls pass.
      EXPECT_THROW(a.Unlock(), rt::RuntimeError);
      EXPECT_NO_THROW(a.Commit());
      EXPECT_NO_THROW(a.Unlock());
    }
    // What another area reads from the file.
    dbf::WorkArea& b = Open("B");
    b.GoTo(1);
    EXPECT_EQ(rt::RTrim(b.FieldGet("NAME").AsString()), "Eins");
    b.GoTo(2);
    EXPECT_EQ(rt::RTrim(b.FieldGet("NAME").AsString()), "Zwei");
    // Both areas close before the next pass rebuilds the table.
    areas.CloseAll();
  }
}

// In a shared area, an unlocked FieldPut throws while Delete and Recall only return false. A file
// lock allows writing record 2 without a record lock of its own.
TEST_F(WorkAreaTest, SharedRecordsMayOnlyBeChangedWhileLocked) {
  dbftest::MakeAreaTable(path, 2);
  dbf::WorkArea& a = Open("A");
  EXPECT_THROW(a.FieldPut("NAME", "Neu"), rt::RuntimeError);
  EXPECT_FALSE(a.Delete());
  EXPECT_FALSE(a.Deleted());
  ASSERT_TRUE(a.RLock());
  a.FieldPut("NAME", "Neu");
  EXPECT_TRUE(a.Delete());
  a.Unlock();
  EXPECT_THROW(a.FieldPut("NAME", "Nochmal"), rt::RuntimeError);
  EXPECT_FALSE(a.Recall());
  ASSERT_TRUE(a.FLock());
  EXPECT_TRUE(a.Recall());
  a.GoTo(2);
  a.FieldPut("NAME", "Zwei");
  a.Unlock();

  dbf::WorkArea& b = Open("B");
  EXPECT_EQ(b.FieldGet("NAME").AsString(), "Neu       ");
  EXPECT_FALSE(b.Deleted());
  b.GoTo(2);
  EXPECT_EQ(b.FieldGet("NAME").AsString(), "Zwei      ");
}

// Exclusive use writes without any lock, and lock calls still return true. Close leaves the
// appended record and the deletion in the file for b.
TEST_F(WorkAreaTest, ExclusiveUseNeedsNoLocks) {
  dbftest::MakeAreaTable(path, 2);
  dbf::WorkArea& a = Open("A", false);
  a.FieldPut("NAME", "Allein");
  EXPECT_TRUE(a.Delete());
  EXPECT_TRUE(a.RLock(2));
  EXPECT_TRUE(a.FLock());
  ASSERT_TRUE(a.Append());
  a.FieldPut("ID", 3);
  a.Close();
  dbf::WorkArea& b = Open("B");
  EXPECT_EQ(b.LastRec(), 3u);
  b.GoTo(1);
  EXPECT_EQ(b.FieldGet("NAME").AsString(), "Allein    ");
  EXPECT_TRUE(b.Deleted());
}

TEST_F(WorkAreaTest, ASharedAreaHoldsAnotherStationsRecordOnlyWhileLocked) {
  dbftest::MakeAreaTable(path, 2);
  dbf::WorkArea& a = Open("A");
  dbf::WorkArea& b = Open("B");
  EXPECT_EQ(a.FieldGet("NAME").AsString(), "R1        ");
  ASSERT_TRUE(b.RLock(1));
  b.FieldPut("NAME", "Bernd");
  b.Unlock();
  // Locking reads the record again, so the change is what a writes over.
  ASSERT_TRUE(a.RLock());
  EXPECT_EQ(a.FieldGet("NAME").AsString(), "Bernd     ");
  a.FieldPut("BETRAG", 9.5);
  a.Unlock();

  // Every visit reads from disk.
  b.GoTo(1);
  EXPECT_EQ(b.FieldGet("BETRAG").AsNumber(), 9.5);
  ASSERT_TRUE(a.RLock());
  a.FieldPut("BETRAG", 10.25);
  a.Unlock();
  // Skip(0) stays on the record but reads it from disk again, showing a's latest BETRAG.
  b.Skip(0);
  EXPECT_EQ(b.FieldGet("BETRAG").AsNumber(), 10.25);

  // Another station's appends are seen at the end of the table.
  b.GoBottom();
  b.Skip();
  ASSERT_TRUE(b.Eof());
  ASSERT_TRUE(a.Append());
  a.Unlock();
  // b was on the phantom record 3. After a's append, LastRec is 3 and the phantom moves to 4, so
  // one step back reaches the new record.
  EXPECT_EQ(b.LastRec(), 3u);
  EXPECT_EQ(b.RecNo(), 4u);
  b.Skip(-1);
  EXPECT_EQ(b.RecNo(), 3u);
  b.GoTo(2);
  b.Skip();
  EXPECT_EQ(b.RecNo(), 3u);
  EXPECT_FALSE(b.Eof());
}

// Both passes use one table, so the first pass (close) appends the third record and the second
// (commit) the fourth. Neither a's Close nor its Commit may write a count that cuts off b's
// append, and the file header must agree with c's LastRec.
TEST_F(WorkAreaTest, ClosingASharedTableKeepsTheRecordsOthersAppendedMeanwhile) {
  dbftest::MakeAreaTable(path, 2);
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "close");
    dbf::WorkArea& a = Open("A");
    dbf::WorkArea& b = Open("B");
    ASSERT_TRUE(a.RLock());
    a.FieldPut("NAME", "Geaendert");
    a.Unlock();
    ASSERT_TRUE(b.Append());
    b.FieldPut("ID", 99);
    b.Unlock();
    if (commit) {
      a.Commit();
    } else {
      a.Close();
    }
    dbf::WorkArea& c = Open("C");
    const std::uint32_t count = c.LastRec();
    c.GoBottom();
    EXPECT_EQ(Id(c), 99);
    areas.CloseAll();
    EXPECT_EQ(dbf::TableFile::Open(path)->RecordCount(), count);
    EXPECT_EQ(count, commit ? 4u : 3u);
  }
}

TEST_F(WorkAreaTest, RefreshDropsChangesNotYetWritten) {
  dbftest::MakeAreaTable(path, 1);
  dbf::WorkArea& a = Open("A");
  ASSERT_TRUE(a.RLock());
  a.FieldPut("NAME", "Verworfen");
  // Refresh throws away the unwritten "Verworfen", and the Skip(0) after Unlock confirms nothing
  // reached disk.
  a.Refresh();
  EXPECT_EQ(a.FieldGet("NAME").AsString(), "R1        ");
  a.Unlock();
  a.Skip(0);
  EXPECT_EQ(a.FieldGet("NAME").AsString(), "R1        ");
}

TEST_F(WorkAreaTest, CommitWritesTheCountOfAnExclusiveTable) {
  dbftest::MakeAreaTable(path, 1);
  dbf::WorkArea& a = Open("A", false);
  ASSERT_TRUE(a.Append());
  a.FieldPut("ID", 2);
  a.Commit();
  const std::string bytes = dbftest::ReadNative(folder.native("KUNDEN.DBF"));
  // A DBF header holds the 32-bit little-endian record count from byte 4, so a count of 2 appears
  // there as 2. Commit must have written it.
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 2);
  dbf::TableFile reader = dbftest::OpenTable(path);
  reader.GoTo(2);
  EXPECT_EQ(reader.GetField("ID").AsInteger(), 2);
}

// Pack and Zap throw on a shared open. Shown deleted records let GoBottom reach 4. Packing away 1
// and 3 leaves IDs 2 and 4, with the area on the first of them. Zap then leaves an empty table
// with Eof and Bof set.
TEST_F(WorkAreaTest, ZapAndPackNeedAnExclusiveOpen) {
  dbftest::MakeAreaTable(path, 4, {1, 3});
  {
    dbf::WorkArea& shared = Open("A");
    EXPECT_THROW(shared.Pack(), rt::RuntimeError);
    EXPECT_THROW(shared.Zap(), rt::RuntimeError);
    shared.Close();
  }
  rt::ProcessSettings().deletedHidden = false;
  dbf::WorkArea& a = Open("A", false);
  a.GoBottom();
  a.Pack();
  EXPECT_EQ(a.LastRec(), 2u);
  EXPECT_EQ(a.RecNo(), 1u);
  EXPECT_EQ(Id(a), 2);
  a.Skip();
  EXPECT_EQ(Id(a), 4);
  a.Zap();
  EXPECT_EQ(a.LastRec(), 0u);
  EXPECT_TRUE(a.Eof());
  EXPECT_TRUE(a.Bof());
}

TEST_F(WorkAreaTest, SortAndCopyWriteNewTables) {
  dbftest::MakeAreaTable(path, 3, {2});
  dbf::WorkArea& a = Open("A");
  // "ID/D" sorts by ID descending. The deleted record 2 is left out of both new tables, giving IDs
  // 3 and 1 and a copy of 2 records.
  a.Sort(folder.win("SORT.DBF"), {"ID/D"});
  a.Copy(folder.win("KOPIE.DBF"));
  ASSERT_TRUE(areas.Use(folder.win("SORT.DBF"), Options("SORTIERT", true)));
  std::vector<std::int64_t> ids;
  for (dbf::WorkArea& s = areas.CurrentArea(); !s.Eof(); s.Skip()) ids.push_back(Id(s));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 1}));
  ASSERT_TRUE(areas.Use(folder.win("KOPIE.DBF"), Options("KOPIE", true)));
  EXPECT_EQ(areas.CurrentArea().LastRec(), 2u);
}

// --- the order seam ---

namespace {

// Visits the records from the last to the first and writes down what the
// area tells its orders.
class ReverseOrder : public dbf::Order {
 public:
  explicit ReverseOrder(std::vector<std::string>& log) : log_(log) {}
  std::string Name() const override { return "RUECKWAERTS"; }
  std::string KeyExpression() const override { return "-RECNO()"; }
  std::uint32_t First(dbf::TableFile& table) override { return table.RefreshRecordCount(); }
  std::uint32_t Last(dbf::TableFile& table) override { return table.RecordCount() == 0 ? 0 : 1; }
  std::uint32_t Next(dbf::TableFile& table) override { return table.IsPhantom() ? 0 : table.RecNo() - 1; }
  std::uint32_t Prev(dbf::TableFile& table) override {
    if (table.IsPhantom()) return Last(table);
    return table.RecNo() == table.RecordCount() ? 0 : table.RecNo() + 1;
  }
  void RecordChanging(dbf::TableFile& t) override { Note("changing", t); }
  void RecordWritten(dbf::TableFile& t) override { Note("written", t); }
  void ChangeDropped(dbf::TableFile& t) override { Note("dropped", t); }
  void RecordAppended(dbf::TableFile& t) override { Note("appended", t); }
  void TableRewritten(dbf::TableFile& t) override { Note("rewritten", t); }
  void Commit() override { log_.push_back("commit"); }
  void Close() override { log_.push_back("close"); }

 private:
  // NAME is trimmed, so a blank appended record logs as "appended 3 " with a trailing space.
  void Note(const char* what, dbf::TableFile& t) {
    log_.push_back(std::string(what) + " " + std::to_string(t.RecNo()) + " " +
                   rt::AllTrim(t.GetField("NAME").AsString()));
  }
  // The log is held by reference, so the vector must outlive the order, which writes to it while
  // closing.
  std::vector<std::string>& log_;
};

}  // namespace

TEST_F(WorkAreaTest, MovementFollowsTheControllingOrder) {
  dbftest::MakeAreaTable(path, 5, {4});
  dbf::WorkArea& a = Open("A");
  std::vector<std::string> log;
  // Add answers the new order's position, 1, and makes it controlling.
  EXPECT_EQ(a.Orders().Add(std::make_unique<ReverseOrder>(log)), 1u);
  EXPECT_EQ(a.Orders().ControllingPosition(), 1u);
  EXPECT_EQ(a.Orders().At(1)->Name(), "RUECKWAERTS");
  EXPECT_EQ(a.Orders().At(2), nullptr);

  std::vector<std::int64_t> ids;
  // Record 4 is deleted and hidden, so the reverse walk reads 5, 3, 2, 1 and ends on phantom 6.
  for (a.GoTop(); !a.Eof(); a.Skip()) ids.push_back(Id(a));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 3, 2, 1}));
  EXPECT_EQ(a.RecNo(), 6u);
  a.Skip(-1);
  EXPECT_EQ(a.RecNo(), 1u);
  a.GoBottom();
  EXPECT_EQ(a.RecNo(), 1u);
  a.GoTop();
  // GoTop stands on 5, the first in this order, so one step back stays there and sets Bof.
  a.Skip(-1);
  EXPECT_EQ(a.RecNo(), 5u);
  EXPECT_TRUE(a.Bof());

  // Record order again.
  EXPECT_FALSE(a.Orders().SetControlling(2));
  ASSERT_TRUE(a.Orders().SetControlling(0));
  a.GoTop();
  EXPECT_EQ(a.RecNo(), 1u);
  a.Skip(3);
  EXPECT_EQ(a.RecNo(), 5u);
  EXPECT_TRUE(log.empty());

  // A seek's result: hidden records are passed in the controlling order.
  ASSERT_TRUE(a.Orders().SetControlling(1));
  // Hidden record 4 is passed in the controlling order's direction, landing on 3 with Found set. A
  // 0 result means Eof and not found.
  a.SettleOn(4, true);
  EXPECT_EQ(a.RecNo(), 3u);
  EXPECT_TRUE(a.Found());
  a.SettleOn(0, false);
  EXPECT_TRUE(a.Eof());
  EXPECT_FALSE(a.Found());
  // Must run before log goes out of scope.
  areas.CloseAll();  // the order writes to the log while it closes
}

// A walk in an index's order reads the records an index page names when it
// enters the page; the area's own changes go into them, so the walk meets
// them again as written.
TEST_F(WorkAreaTest, AnIndexWalkMeetsTheAreasOwnChangesAgain) {
  // 300 records; names sort as strings, so the first page reads R1, R10, R100, R101 and so on.
  dbftest::MakeAreaTable(path, 300);
  for (const char* driver : {"DBFNTX", "DBFCDX"}) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::string(driver) + (shared ? " shared" : " exclusive"));
      // Closes the previous pass's area, so alias A is free and an exclusive open is not refused.
      areas.CloseAll();
      ASSERT_TRUE(areas.Use(path, Options("A", true, shared, driver)));
      dbf::WorkArea& a = areas.CurrentArea();
      dbf::OrderCreation creation;
      creation.bag = folder.win("NAMEN");
      creation.tag = "NAMEN";
      creation.keyExpression = "NAME";
      ASSERT_TRUE(a.OrderCreate(creation));
      // By name: records 1, 10, 100, 101 ... on the first page, which the
      // step to record 10 enters.
      a.GoTop();
      a.Skip();
      ASSERT_EQ(a.RecNo(), 10u);
      if (shared) {
        ASSERT_TRUE(a.RLock());
      }
      // The value differs from the previous pass's, so the re-read after Skip(-1) can only match
      // this pass's change.
      const long id = shared ? 7100 : 7000;
      a.FieldPut("ID", id);
      a.Skip();
      EXPECT_EQ(a.RecNo(), 100u);
      a.Skip(-1);
      EXPECT_EQ(a.RecNo(), 10u);
      EXPECT_EQ(Id(a), id);
      a.Unlock();
    }
  }
}

// The reverse order only listens here, since record order controls movement. Each change is
// announced as "changing" with the old NAME before the value changes, then ends as "written" or
// "dropped".
TEST_F(WorkAreaTest, OrdersHearOfEveryChange) {
  dbftest::MakeAreaTable(path, 2);
  dbf::WorkArea& a = Open("A");
  std::vector<std::string> log;
  a.Orders().Add(std::make_unique<ReverseOrder>(log));
  a.Orders().SetControlling(0);

  ASSERT_TRUE(a.Append());
  a.FieldPut("NAME", "Neu");
  a.FieldPut("ID", 3);
  a.Skip(-1);  // written when the area moves on
  ASSERT_TRUE(a.RLock());
  // 123456789.00 needs 12 characters in a field of width 10 with 2 decimals, so the FieldPut
  // throws after the change has already been announced.
  EXPECT_THROW(a.FieldPut("BETRAG", 123456789.0), rt::RuntimeError);
  a.Skip(0);  // nothing changed: the announced change is dropped
  EXPECT_TRUE(a.Delete());
  a.Commit();
  ASSERT_TRUE(a.RLock(1));
  a.GoTo(1);
  // Logged as "changing 1 R1", because the notice comes before the new name is set. Refresh then
  // reports the change as dropped.
  a.FieldPut("NAME", "Weg");
  a.Refresh();
  EXPECT_TRUE(a.Delete());
  a.Unlock();
  a.Close();

  const std::vector<std::string> expected = {
      "appended 3 ",     "changing 3 ",  "written 3 Neu", "changing 2 R2", "dropped 2 R2", "changing 2 R2",
      "written 2 R2",    "commit",       "changing 1 R1", "dropped 1 R1",  "changing 1 R1", "written 1 R1",
      // The close stores the last unit: its keys as a commit writes them,
      // while the table's journal stands, then the order closes.
      "commit",          "close"};
  EXPECT_EQ(log, expected);
}
