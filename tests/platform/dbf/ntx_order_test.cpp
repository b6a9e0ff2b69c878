// NTX orders in the work areas: creating and opening index files, choosing
// the controlling order, seeking, movement in key order, and the upkeep of
// every open index as records are appended, changed, deleted and recalled,
// in exclusive and in shared use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/expression_block.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/date.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/ntx_test_util.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

using dbftest::Day;

// What the tests write into a record: ID, NAME, DATUM (a day number, 0 for
// the empty date).
struct Row {
  int id;
  std::string name;
  int day;
};

// Each test gets a new, empty KUNDEN.DBF in its own folder and a clock fixed at one moment. Tests
// that loop over exclusive and shared use must close their areas, and in some cases re-create the
// table, between passes.
class NtxOrderTest : public ::testing::Test {
 protected:
  // The tests below depend on deleted records being hidden. The seek test of deleted records
  // switches this off for its last check.
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::ProcessSettings().deletedHidden = true;
    rt::SetNetErr(false);
    // The table's Windows-style path. Tests reopen it through Open, which looks the table up by
    // name in the same folder.
    path = folder.win("KUNDEN.DBF");
    dbf::CreateTable(path, dbftest::kAreaLayout);
  }
  // Closes every area a test left open, including those reached only through references that Open
  // returned.
  void TearDown() override { areas.CloseAll(); }

  // With newArea set, each call opens its table in a fresh area, so several opens within one test
  // exist side by side. The area returned is the current one after Use. A failed Use is only
  // recorded as a failure, and the test carries on with whatever area is current.
  dbf::WorkArea& Open(bool shared, const std::string& table = "KUNDEN.DBF", const std::string& alias = "") {
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    options.shared = shared;
    EXPECT_TRUE(areas.Use(folder.win(table), options));
    return areas.CurrentArea();
  }

  // Writes into the current record and takes no lock itself. Callers either have just appended the
  // record or hold its lock, as Change does.
  static void Put(dbf::WorkArea& area, const Row& row) {
    area.FieldPut("ID", row.id);
    area.FieldPut("NAME", row.name);
    area.FieldPut("DATUM", Day(row.day));
  }

  static void Append(dbf::WorkArea& area, const Row& row) {
    // ASSERT_TRUE in a void helper ends only this helper when it fails. The calling test keeps
    // running, with the failure recorded.
    ASSERT_TRUE(area.Append());
    Put(area, row);
  }

  void Fill(const std::vector<Row>& rows) {
    // Exclusive use while filling. Rows are appended in order, so row i becomes record i + 1.
    // Closing afterwards lets later opens in either mode find the records.
    dbf::WorkArea& area = Open(false);
    for (const Row& row : rows) Append(area, row);
    area.Close();
  }

  // Changes one field of a record under its lock.
  static void Change(dbf::WorkArea& area, std::uint32_t recno, const char* field, const rt::Value& value) {
    area.GoTo(recno);
    ASSERT_TRUE(area.RLock());
    area.FieldPut(field, value);
    area.Unlock();
  }

  static dbf::OrderCreation On(const std::string& bag, const std::string& key) {
    // Only the bag and the key expression are set. Tag, unique flag, interval and evaluation
    // callback keep their defaults unless a test sets them.
    dbf::OrderCreation creation;
    creation.bag = bag;
    creation.keyExpression = key;
    return creation;
  }

  // The IDs in the controlling order, forwards.
  static std::vector<int> Walk(dbf::WorkArea& area) {
    std::vector<int> ids;
    // Starts at GoTop and skips until Eof. Because deletedHidden is set in SetUp, hidden deleted
    // records never appear in the list.
    for (area.GoTop(); !area.Eof(); area.Skip()) ids.push_back(static_cast<int>(area.FieldGet("ID").AsInteger()));
    return ids;
  }

  // The IDs in the controlling order, backwards, given in forward order.
  static std::vector<int> WalkBack(dbf::WorkArea& area) {
    std::vector<int> ids;
    for (area.GoBottom(); !area.Bof(); area.Skip(-1)) {
      ids.push_back(static_cast<int>(area.FieldGet("ID").AsInteger()));
      // Stops a walk that never reaches Bof. The list then holds over 100000 IDs, far more than
      // any expected list, so the comparison fails rather than hanging.
      if (ids.size() > 100000) break;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
  }

  // Every entry of an index file, checked for a sound tree.
  std::vector<ntxtest::Entry> FileEntries(const std::string& name) {
    // Reads the file on its own through NtxIndex, apart from any work area. This shows what
    // reached the disk, not what an area holds in memory.
    auto index = dbf::NtxIndex::Open(folder.win(name), true);
    const dbf::NtxCheck check = index.Check();
    // problems[0] is read only when the list is not empty.
    EXPECT_TRUE(check.problems.empty()) << name << ": " << (check.problems.empty() ? "" : check.problems[0]);
    return ntxtest::Forward(index);
  }

  rt::ScopedSettings settings;
  // Declared before useClock, and members are built in declaration order, so the clock exists
  // before it is installed.
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
  std::string path;
  // Declared last, so it is destroyed first, before the folder, the clock and the settings
  // members.
  dbf::WorkAreas areas;
};

// Record numbers equal IDs. Records 3 and 7 have empty dates; 2, 4 and 6 share day 3. "adler" and
// "Adler" become equal under Upper, and 7's empty name sorts before all others.
const std::vector<Row> kRows = {
    {1, "Weber", 5}, {2, "adler", 3}, {3, "Zander", 0}, {4, "Adler", 3}, {5, "Bode", 9}, {6, "Bauer", 3}, {7, "", 0},
};

}  // namespace

TEST_F(NtxOrderTest, CreatedOrdersGoInKeyOrderWithEqualKeysByRecordNumber) {
  Fill(kRows);
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::WorkArea& area = Open(shared);
    EXPECT_EQ(area.OrderBagExtension(), ".ntx");
    // The bag name is lower case and has no extension. The file appears as datum.ntx.
    ASSERT_TRUE(area.OrderCreate(On(folder.win("datum"), "DATUM")));
    EXPECT_TRUE(std::filesystem::exists(folder.native("datum.ntx")));
    EXPECT_EQ(area.OrderCount(), 1u);
    EXPECT_EQ(area.OrderNumber(), 1u);
    EXPECT_EQ(area.RecNo(), 3u);  // the new order's first record: an empty date sorts first
    // Empty dates first, equal dates by record number.
    EXPECT_EQ(Walk(area), (std::vector<int>{3, 7, 2, 4, 6, 1, 5}));
    // WalkBack gives its result in forward order, so going backwards yields the same list as the
    // forward walk.
    EXPECT_EQ(WalkBack(area), (std::vector<int>{3, 7, 2, 4, 6, 1, 5}));

    // A new index closes the orders before it.
    dbf::OrderCreation byName = On("", "Upper (NAME)");
    byName.tag = folder.win("NAME");  // a single-index file without bag name: the tag names it
    ASSERT_TRUE(area.OrderCreate(byName));
    // Only one order is left: the new NAME index closed the DATUM order.
    EXPECT_EQ(area.OrderCount(), 1u);
    // By Upper(NAME): "" (7), ADLER (2, then 4 by record number), BAUER (6), BODE (5), WEBER (1),
    // ZANDER (3).
    EXPECT_EQ(Walk(area), (std::vector<int>{7, 2, 4, 6, 5, 1, 3}));

    area.OrderListClear();
    EXPECT_EQ(area.OrderCount(), 0u);
    // With no order open, asking for a key by position gives an empty string instead of an error.
    EXPECT_EQ(area.OrderKey(1), "");
    ASSERT_TRUE(area.OrderListAdd(folder.win("DATUM")));
    ASSERT_TRUE(area.OrderListAdd(folder.win("name.ntx")));
    EXPECT_EQ(area.OrderNumber(), 1u);  // the first one added controls
    EXPECT_EQ(area.OrderKey(1), "DATUM");
    EXPECT_EQ(area.OrderKey(2), "Upper (NAME)");
    // A position past the last order gives an empty key.
    EXPECT_EQ(area.OrderKey(3), "");
    EXPECT_EQ(area.OrderName(2), "NAME");
    EXPECT_EQ(area.OrderBagName(1), folder.win("datum.ntx"));

    // Choosing an order leaves the area on its record.
    area.GoTo(6);
    // The order name is matched regardless of case.
    EXPECT_TRUE(area.SetOrder("name"));
    EXPECT_EQ(area.OrderNumber(), 2u);
    EXPECT_EQ(area.OrderName(), "NAME");
    EXPECT_EQ(area.OrderKey(), "Upper (NAME)");
    EXPECT_EQ(area.RecNo(), 6u);
    area.Skip();
    EXPECT_EQ(area.RecNo(), 5u);  // BAUER, then BODE
    // From BODE (5), two steps back pass BAUER (6) and stop on the second ADLER (4).
    area.Skip(-2);
    EXPECT_EQ(area.RecNo(), 4u);
    EXPECT_FALSE(area.SetOrder("KUNDEN"));
    EXPECT_FALSE(area.SetOrder(std::size_t{3}));
    EXPECT_EQ(area.OrderNumber(), 2u);
    EXPECT_TRUE(area.SetOrder(std::size_t{1}));
    EXPECT_EQ(area.OrderName(), "DATUM");
    // Order 0 is record order, with no key.
    EXPECT_TRUE(area.SetOrder(std::size_t{0}));
    EXPECT_EQ(area.OrderKey(), "");
    EXPECT_EQ(Walk(area), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    area.Close();
  }
}

namespace {

// One seek: which order controls, the value sought, whether the seek is soft, and the expected
// result. A soft seek of a missing key gives found false but can still stop on a record (id not
// 0).
struct SeekCase {
  const char* name;
  std::size_t order;  // 1 DATUM, 2 Upper (NAME), 3 ID
  rt::Value key;
  bool soft;
  bool found;
  int id;  // 0: end of file
};

}  // namespace

TEST_F(NtxOrderTest, SeekFindsExactPartialAndSoftKeys) {
  Fill(kRows);
  // Worked cases: Day(4) missing, soft, stops on the next date, day 5 (record 1). "ADL" finds
  // record 2, since adler precedes Adler by record number. Soft "C" stops on WEBER (record 1).
  // Soft ID 0 stops on ID 1.
  const SeekCase cases[] = {
      {"date", 1, Day(3), false, true, 2},
      {"empty date", 1, rt::Date(), false, true, 3},
      {"missing date", 1, Day(4), false, false, 0},
      {"missing date, soft", 1, Day(4), true, false, 1},
      {"after the last date, soft", 1, Day(10), true, false, 0},
      {"whole text", 2, "BODE      ", false, true, 5},
      {"partial text", 2, "BA", false, true, 6},
      {"partial text, first of equal keys", 2, "ADL", false, true, 2},
      {"text is not upper-cased by the seek", 2, "bode", false, false, 0},
      {"text longer than the key", 2, "ZANDER      und mehr", false, true, 3},
      {"missing text, soft", 2, "C", true, false, 1},
      {"missing text", 2, "C", false, false, 0},
      {"empty text finds the first", 2, "", false, true, 7},
      {"number", 3, 4, false, true, 4},
      {"missing number, soft", 3, 0, true, false, 1},
      {"after the last number, soft", 3, 10, true, false, 0},
  };
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::WorkArea& area = Open(shared);
    // Each OrderCreate closes the orders before it. The list is therefore cleared and all three
    // files added back in the order that SeekCase.order numbers them.
    ASSERT_TRUE(area.OrderCreate(On(folder.win("DATUM"), "DATUM")));
    ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
    ASSERT_TRUE(area.OrderCreate(On(folder.win("NUMMER"), "ID")));
    area.OrderListClear();
    for (const char* name : {"DATUM", "NAME", "NUMMER"}) ASSERT_TRUE(area.OrderListAdd(folder.win(name)));
    for (const SeekCase& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(area.SetOrder(c.order));
      EXPECT_EQ(area.Seek(c.key, c.soft), c.found);
      EXPECT_EQ(area.Found(), c.found);
      // End of file exactly when no record is expected, and no seek ever sets Bof.
      EXPECT_EQ(area.Eof(), c.id == 0);
      EXPECT_FALSE(area.Bof());
      if (c.id != 0) {
        EXPECT_EQ(area.FieldGet("ID").AsInteger(), c.id);
        // Movement goes on from the record found.
        area.Skip();
        // Found describes only the last seek; moving on clears it.
        EXPECT_FALSE(area.Found());
      } else {
        // A failed seek stands on record 8, one past the seven records.
        EXPECT_EQ(area.RecNo(), 8u);
      }
    }
    // The process setting decides when the call does not.
    rt::ProcessSettings().softSeek = true;
    // Seek is called here without a soft argument, so the process setting decides. Soft "C" in the
    // NAME order stops on WEBER, record 1.
    area.SetOrder(std::size_t{2});
    EXPECT_FALSE(area.Seek(rt::Value("C")));
    EXPECT_EQ(area.RecNo(), 1u);
    rt::ProcessSettings().softSeek = false;
    // A value of another type than the key, and no index at all.
    EXPECT_THROW(area.Seek(rt::Value(5)), rt::RuntimeError);
    // Order 0 means no index is controlling.
    area.SetOrder(std::size_t{0});
    EXPECT_THROW(area.Seek(rt::Value("BODE")), rt::RuntimeError);
    area.Close();
  }
}

TEST_F(NtxOrderTest, SeekPassesOverHiddenDeletedRecordsAndChecksTheKeyAgain) {
  // Records 1 and 2 share the key ADLER; record 4 (ADORF) sorts right after them.
  Fill({{1, "Adler", 0}, {2, "Adler", 0}, {3, "Bode", 0}, {4, "Adorf", 0}});
  dbf::WorkArea& area = Open(false);
  ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
  for (std::uint32_t recno : {1u, 2u}) {
    area.GoTo(recno);
    ASSERT_TRUE(area.Delete());
  }
  // Both ADLER entries are hidden. The next visible entry is ADORF, whose key does not match, so a
  // hard seek fails and leaves the area at end of file.
  EXPECT_FALSE(area.Seek(rt::Value("ADLER"), false));
  EXPECT_TRUE(area.Eof());
  // A soft seek stops on that next visible record, ADORF, but still reports not found.
  EXPECT_FALSE(area.Seek(rt::Value("ADLER"), true));
  EXPECT_EQ(area.RecNo(), 4u);  // ADORF
  EXPECT_TRUE(area.Seek(rt::Value("AD"), false));  // the partial key still matches ADORF
  EXPECT_EQ(area.RecNo(), 4u);

  area.GoTo(2);
  // Once record 2 is recalled, it is the first visible ADLER.
  ASSERT_TRUE(area.Recall());
  EXPECT_TRUE(area.Seek(rt::Value("ADLER"), false));
  EXPECT_EQ(area.RecNo(), 2u);

  // With deleted records shown, the first of the equal keys by record number, record 1, is found.
  rt::ProcessSettings().deletedHidden = false;
  EXPECT_TRUE(area.Seek(rt::Value("ADLER"), false));
  EXPECT_EQ(area.RecNo(), 1u);
}

namespace {

// The records as the tests expect them, and the orders they must give.
struct NtxOrderModel {
  // A record as the model sees it. Deleted records keep their index entries but drop out of walks.
  struct Rec {
    int id;
    std::string name;
    int day;
    bool deleted = false;
  };
  std::vector<Rec> recs;  // record n at n - 1

  // An empty date is keyed as eight blanks and sorts before every DToS string, which is also eight
  // characters.
  static std::string DateKey(int day) { return day == 0 ? std::string(8, ' ') : rt::DToS(Day(day)); }
  // Upper-cased and padded to ten characters, the key length the seeks above show, e.g. "BODE
  // ".
  static std::string NameKey(const std::string& name) { return rt::PadR(rt::Upper(name), 10); }

  // IDs in the order of a key, deleted records left out.
  template <class KeyOf>
  std::vector<int> Order(KeyOf key, bool unique = false) const {
    // Pairs of (key, record index) sorted together, so equal keys fall in record-number order, as
    // in the index. For a unique order only the lowest-numbered record of each key enters. A
    // deleted first record still takes that key's place, so later records with the key stay out.
    std::vector<std::pair<std::string, int>> entries;
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < recs.size(); ++i) {
      const std::string k = key(recs[i]);
      if (unique && seen[k]) continue;
      seen[k] = true;
      entries.emplace_back(k, static_cast<int>(i));
    }
    std::sort(entries.begin(), entries.end());
    std::vector<int> ids;
    for (const auto& [k, i] : entries)
      if (!recs[static_cast<std::size_t>(i)].deleted) ids.push_back(recs[static_cast<std::size_t>(i)].id);
    return ids;
  }
  // What the DATUM order walks: all visible records by date.
  std::vector<int> ByDate() const {
    return Order([](const Rec& r) { return DateKey(r.day); });
  }
  std::vector<int> ByName() const {
    return Order([](const Rec& r) { return NameKey(r.name); });
  }
  // Every entry of the date index file: deleted records keep theirs.
  std::vector<ntxtest::Entry> DateEntries() const {
    // Every record, deleted or not, paired with its record number i + 1 and sorted. This compares
    // with the raw file contents.
    std::vector<ntxtest::Entry> entries;
    for (std::size_t i = 0; i < recs.size(); ++i) entries.emplace_back(DateKey(recs[i].day), i + 1);
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

}  // namespace

TEST_F(NtxOrderTest, EveryOpenIndexFollowsAppendsChangesDeletionsAndRecalls) {
  Fill(kRows);
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    // Rebuilt on each pass. The second pass starts again from kRows, because the end of the first
    // pass re-creates and refills the table.
    NtxOrderModel model;
    for (const Row& r : kRows) model.recs.push_back({r.id, r.name, r.day});
    dbf::WorkArea& area = Open(shared);
    ASSERT_TRUE(area.OrderCreate(On(folder.win("DATUM"), "DATUM")));
    ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
    area.OrderListClear();
    ASSERT_TRUE(area.OrderListAdd(folder.win("DATUM")));
    ASSERT_TRUE(area.OrderListAdd(folder.win("NAME")));

    // Appends: one filled at once, one left blank, one filled after another
    // record was visited.
    const int base = static_cast<int>(model.recs.size());
    // base is 7, so the three appended records are 8, 9 and 10. The blank one reads back as ID 0,
    // empty name, empty date.
    Append(area, {base + 1, "Cramer", 4});
    model.recs.push_back({base + 1, "Cramer", 4});
    ASSERT_TRUE(area.Append());
    model.recs.push_back({0, "", 0});
    ASSERT_TRUE(area.Append(false));
    const std::uint32_t third = area.RecNo();
    // Visiting another record and coming back before writing.
    area.GoTo(1);
    area.GoTo(third);
    Put(area, {base + 3, "Abel", 9});
    area.Unlock();
    model.recs.push_back({base + 3, "Abel", 9});
    // A key field of the controlling and of the other order; the key of a
    // record changed twice before it is written.
    Change(area, 1, "DATUM", Day(1));
    // Record 1 moves from day 5 to day 1 in the DATUM order, which controls.
    model.recs[0].day = 1;
    Change(area, 5, "NAME", "Zorn");
    // Record 5's name is a key of NAME, the order that does not control.
    model.recs[4].name = "Zorn";
    area.GoTo(2);
    ASSERT_TRUE(area.RLock());
    area.FieldPut("NAME", "Xaver");
    area.FieldPut("NAME", "Yilmaz");
    area.Unlock();
    // Only the last of the two writes counts, so XAVER must not be left in the index.
    model.recs[1].name = "Yilmaz";
    // Deletion and recall.
    for (std::uint32_t recno : {3u, 6u}) {
      area.GoTo(recno);
      ASSERT_TRUE(area.RLock());
      ASSERT_TRUE(area.Delete());
      // Both deletions happen without unlocking between them. Record 6 is recalled just below, so
      // of the two only record 3 stays deleted.
      model.recs[recno - 1].deleted = true;
    }
    area.GoTo(6);
    ASSERT_TRUE(area.RLock());
    ASSERT_TRUE(area.Recall());
    area.Unlock();
    model.recs[5].deleted = false;

    // Walking only shows visible records: record 3 is absent from both lists.
    EXPECT_EQ(Walk(area), model.ByDate());
    EXPECT_EQ(WalkBack(area), model.ByDate());
    area.SetOrder("NAME");
    EXPECT_EQ(Walk(area), model.ByName());
    EXPECT_EQ(WalkBack(area), model.ByName());
    // A changed key is found under its new value only.
    EXPECT_TRUE(area.Seek(rt::Value("ZORN")));
    // BODE was record 5's name before it changed, so it must no longer be found.
    EXPECT_FALSE(area.Seek(rt::Value("BODE")));
    area.Close();
    // The file still holds deleted record 3's entry, as DateEntries expects.
    EXPECT_EQ(FileEntries("DATUM.ntx"), model.DateEntries());

    // What was written is what the next opener finds.
    dbf::WorkArea& again = Open(!shared);
    // Opened in the other mode, so each pass checks that a reader in either mode sees what was
    // written.
    ASSERT_TRUE(again.OrderListAdd(folder.win("NAME")));
    EXPECT_EQ(Walk(again), model.ByName());
    again.Close();
    // Re-created and refilled, so the second pass starts from kRows again.
    dbf::CreateTable(path, dbftest::kAreaLayout);
    Fill(kRows);
  }
}

TEST_F(NtxOrderTest, RandomChangesAgreeWithAModelInOrderAndSeek) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    // A new empty table for each pass. The first step always appends, because the model is empty.
    dbf::CreateTable(path, dbftest::kAreaLayout);
    std::mt19937 random(shared ? 7 : 11);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* names[] = {"Adler", "Bode", "bode", "Cramer", "", "Zander", "Ypsilon", "Weber"};
    NtxOrderModel model;
    dbf::WorkArea& area = Open(shared);
    ASSERT_TRUE(area.OrderCreate(On(folder.win("DATUM"), "DATUM")));
    ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
    area.OrderListClear();
    ASSERT_TRUE(area.OrderListAdd(folder.win("DATUM")));
    ASSERT_TRUE(area.OrderListAdd(folder.win("NAME")));
    for (int step = 0; step < 3000; ++step) {
      const int what = model.recs.empty() ? 0 : pick(10);
      if (what < 4) {
        // The ID equals the record number. About one date in eight is empty (pick(40) < 5); the
        // rest fall on days 1 to 60.
        NtxOrderModel::Rec rec{static_cast<int>(model.recs.size()) + 1, names[pick(8)],
                               pick(40) < 5 ? 0 : 1 + pick(60)};
        Append(area, {rec.id, rec.name, rec.day});
        model.recs.push_back(rec);
      } else {
        // A record number from 1 to the count. It may point at a deleted record; deleting or
        // recalling it again leaves the model as it is.
        const auto recno = static_cast<std::uint32_t>(1 + pick(static_cast<int>(model.recs.size())));
        NtxOrderModel::Rec& rec = model.recs[recno - 1];
        area.GoTo(recno);
        ASSERT_TRUE(area.RLock());
        if (what < 7) {
          rec.day = pick(10) == 0 ? 0 : 1 + pick(60);
          area.FieldPut("DATUM", Day(rec.day));
          if (pick(2) == 0) {
            rec.name = names[pick(8)];
            area.FieldPut("NAME", rec.name);
          }
        } else if (what < 9) {
          area.Delete();
          rec.deleted = true;
        } else {
          area.Recall();
          rec.deleted = false;
        }
      }
      // The lock is released on only about one step in four. Many steps therefore run while a lock
      // taken earlier is still held.
      if (pick(4) == 0) area.Unlock();
      if (step % 500 == 499) {
        area.SetOrder(std::size_t{1});
        ASSERT_EQ(Walk(area), model.ByDate()) << "step " << step;
        area.SetOrder(std::size_t{2});
        // The NAME order is checked backwards and the DATUM order forwards, so both directions are
        // covered.
        ASSERT_EQ(WalkBack(area), model.ByName()) << "step " << step;
        // Seeks of dates, hard and soft: the first visible record of the
        // key, or of the next greater key.
        area.SetOrder(std::size_t{1});
        for (int probe = 0; probe < 40; ++probe) {
          // Day 0 seeks the empty date. Day 61 lies past any stored day, which stops at 60.
          const int day = pick(62);
          const bool soft = pick(2) == 0;
          const std::string key = NtxOrderModel::DateKey(day);
          // The smallest (key, record number) among visible records whose key is not below the
          // probe. That is where a soft seek must stop.
          std::optional<std::pair<std::string, int>> best;
          for (std::size_t i = 0; i < model.recs.size(); ++i) {
            const std::string k = NtxOrderModel::DateKey(model.recs[i].day);
            if (model.recs[i].deleted || k < key) continue;
            std::pair<std::string, int> candidate{k, static_cast<int>(i) + 1};
            if (!best || candidate < *best) best = candidate;
          }
          const bool found = best && best->first == key;
          ASSERT_EQ(area.Seek(rt::Value(Day(day)), soft), found) << "day " << day;
          // A soft seek with a greater key available stops on it without being found. Otherwise
          // the area must be at end of file.
          if (found || (soft && best)) {
            ASSERT_EQ(area.RecNo(), static_cast<std::uint32_t>(best->second));
          } else {
            ASSERT_TRUE(area.Eof());
          }
        }
      }
    }
    area.Close();
    EXPECT_EQ(FileEntries("DATUM.ntx"), model.DateEntries());
    // NAME.ntx is only checked for a sound tree; its entries are not compared.
    FileEntries("NAME.ntx");
  }
}

TEST_F(NtxOrderTest, AUniqueIndexKeepsTheFirstRecordOfEachKey) {
  Fill(kRows);
  dbf::WorkArea& area = Open(false);
  dbf::OrderCreation creation = On(folder.win("DATUM"), "DATUM");
  creation.unique = true;
  ASSERT_TRUE(area.OrderCreate(creation));
  // The first record of each date: empty (3), day 3 (2), day 5 (1), day 9 (5).
  EXPECT_EQ(Walk(area), (std::vector<int>{3, 2, 1, 5}));
  // A later record with a key the index holds stays out of it; with a new
  // key it comes in.
  Append(area, {8, "Neu", 3});
  // Record 8 has day 3, which is already held by record 2, so it stays out. Record 9 has the new
  // day 4 and falls between 2 and 1.
  Append(area, {9, "Neu", 4});
  EXPECT_EQ(Walk(area), (std::vector<int>{3, 2, 9, 1, 5}));
  area.Close();
  // The unique flag is stored in the file, so a fresh reader sees it.
  EXPECT_TRUE(dbf::NtxIndex::Open(folder.win("DATUM.ntx"), true).unique());

  // Without a flag the process setting decides.
  rt::ProcessSettings().unique = true;
  // This OrderCreate sets no unique flag, so the process setting makes the NAME index unique.
  // Record 4 (ADLER after 2) is left out, and NEU appears once, as record 8.
  dbf::WorkArea& again = Open(false);
  ASSERT_TRUE(again.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
  EXPECT_EQ(Walk(again), (std::vector<int>{7, 2, 6, 5, 8, 1, 3}));
}

TEST_F(NtxOrderTest, TheEvaluationCallbackReportsTheBuildAndCanStopIt) {
  std::vector<Row> rows;
  // 250 records; names and dates repeat every 7 and every 30 records.
  for (int i = 1; i <= 250; ++i) rows.push_back({i, "N" + std::to_string(i % 7), i % 30});
  Fill(rows);
  dbf::WorkArea& area = Open(true);
  ASSERT_TRUE(area.OrderCreate(On(folder.win("DATUM"), "DATUM")));
  // The original bytes of DATUM.ntx. A stopped rebuild of this file must leave them unchanged.
  const std::string before = dbftest::ReadNative(folder.native("DATUM.ntx"));

  struct Case {
    const char* name;
    std::uint64_t every;
    int stopAt;  // the call that answers false; 0: none
    int calls;
    bool built;
  } cases[] = {
      {"every 100 records", 100, 0, 2, true},
      {"every record when no interval is given", 0, 0, 250, true},
      {"stopped at the second call", 100, 2, 2, false},
      {"stopped at once", 1, 1, 1, false},
  };
  // Every 100 records over 250 gives two calls. With no interval each record calls once. A false
  // answer stops the build at that call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // DATUM rebuilds an existing file; NEU writes a new one.
    for (const std::string target : {"DATUM", "NEU"}) {
      int calls = 0;
      dbf::OrderCreation creation = On(folder.win(target), "Upper (NAME)");
      creation.every = c.every;
      // Calls are counted from 1, so a stopAt of 0 is never matched and the build runs to the end.
      creation.eval = [&] { return ++calls != c.stopAt; };
      EXPECT_EQ(area.OrderCreate(creation), c.built);
      EXPECT_EQ(calls, c.calls);
      // Stopping a build is not a network error.
      EXPECT_FALSE(rt::NetErr());
      if (c.built) {
        EXPECT_EQ(area.OrderCount(), 1u);
        EXPECT_EQ(area.OrderKey(), "Upper (NAME)");
        // The built file is removed. For DATUM it is rebuilt below with its own key, so the next
        // case again compares against the same bytes.
        std::filesystem::remove(folder.native(target + ".ntx"));
      } else {
        // Nothing is left behind: no new file, no temporary one, the earlier
        // file as it was.
        EXPECT_EQ(area.OrderCount(), 0u);
        EXPECT_FALSE(std::filesystem::exists(folder.native("NEU.ntx")));
        if (target == "DATUM") {
          EXPECT_EQ(dbftest::ReadNative(folder.native("DATUM.ntx")), before);
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.native(""))) ++files;
        EXPECT_EQ(files, 3u);  // the table, its memo file and DATUM.ntx
      }
      // Each case begins with no order open.
      area.OrderListClear();
      if (c.built && target == "DATUM") {
        // Brings DATUM.ntx back to a DATUM-keyed index for the later cases' comparison with
        // before.
        ASSERT_TRUE(area.OrderCreate(On(folder.win("DATUM"), "DATUM")));
        area.OrderListClear();
      }
    }
  }
}

namespace {

// Damage done to a sound index file of a date key.
struct NtxDamage {
  const char* name;
  // Where the bytes are written. An empty bytes string instead cuts the file off at this offset.
  std::size_t offset;
  std::string bytes;
  std::string message;  // a part of the error text
};

}  // namespace

TEST_F(NtxOrderTest, DamagedOrMissingIndexFilesGiveAClearEngineError) {
  std::vector<Row> rows;
  // 200 records over 50 dates give a tree with more than one page.
  for (int i = 1; i <= 200; ++i) rows.push_back({i, "N", i % 50});
  Fill(rows);
  {
    dbf::WorkArea& area = Open(false);
    ASSERT_TRUE(area.OrderCreate(On(folder.win("DATUM"), "DATUM")));
    area.Close();
  }
  const std::string sound = dbftest::ReadNative(folder.native("DATUM.ntx"));
  // The root page's file offset, read low byte first from header bytes 4 and 5. The page damages
  // below write at and after it.
  const std::uint32_t root = static_cast<unsigned char>(sound[4]) | (static_cast<unsigned char>(sound[5]) << 8);
  const NtxDamage damages[] = {
      {"not an index file", 0, ntxtest::Le16(0x4241), "keine NTX-Indexdatei"},
      {"root page outside the file", 4, ntxtest::Le32(0x7FFFFC00), "Wurzelseite"},
      {"key size 0", 14, ntxtest::Le16(0), "Schlüssellänge"_a},
      {"key size that does not fit the expression", 12, ntxtest::Le16(14) + ntxtest::Le16(6), "passt nicht"},
      {"expression naming no field of the table", 22, std::string("KUNDE\0", 6), "KUNDE"},
      {"expression that does not parse", 22, std::string("DATUM)(\0", 8), "DATUM)("},
      {"page with more keys than fit", root, ntxtest::Le16(900), "Datei beschädigt"_a},
      {"page pointing outside the file", root + 2 + 2 * 55, ntxtest::Le32(0x7FFFFC00), "Datei beschädigt"_a},
      {"truncated file", sound.size() - 1, "", "Datei beschädigt"_a},
  };
  for (const NtxDamage& d : damages) {
    SCOPED_TRACE(d.name);
    // Each damage is applied to a fresh copy of the sound bytes, so the cases do not add up.
    std::string bytes = sound;
    if (d.bytes.empty()) {
      bytes.resize(d.offset);
    } else {
      bytes.replace(d.offset, d.bytes.size(), d.bytes);
    }
    dbftest::WriteNative(folder.native("DATUM.ntx"), bytes);
    dbf::WorkArea& area = Open(true);
    // The area is placed on record 3 before the failing add, and its movement is checked
    // afterwards.
    area.GoTo(3);
    std::string message;
    try {
      // If nothing is thrown, message stays empty and both checks below fail.
      area.OrderListAdd(folder.win("DATUM"));
    } catch (const rt::RuntimeError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(d.message), std::string::npos) << message;
    // Each names the damaged file.
    EXPECT_NE(message.find("Datei beschädigt: "_a + folder.win("DATUM.ntx")), std::string::npos) << message;
    // The area goes on without the index.
    EXPECT_EQ(area.OrderCount(), 0u);
    // Without an index the area moves in record order.
    area.GoTop();
    EXPECT_EQ(area.RecNo(), 1u);
    area.Skip(2);
    EXPECT_EQ(area.RecNo(), 3u);
    area.Close();
  }

  dbf::WorkArea& area = Open(true);
  // A missing file throws but leaves the network error flag clear. That flag is kept for files
  // held elsewhere.
  EXPECT_THROW(area.OrderListAdd(folder.win("FEHLT")), rt::RuntimeError);
  EXPECT_FALSE(rt::NetErr());
  EXPECT_EQ(area.OrderCount(), 0u);
}

TEST_F(NtxOrderTest, AnIndexOpenExclusivelyElsewhereIsRefusedWithTheNetworkErrorFlag) {
  Fill(kRows);
  // The table and its memo are copied. The second area then opens another table, so the only
  // conflict is over DATUM.ntx.
  std::filesystem::copy_file(folder.native("KUNDEN.DBF"), folder.native("KOPIE.DBF"));
  std::filesystem::copy_file(folder.native("KUNDEN.DBT"), folder.native("KOPIE.DBT"));
  dbf::WorkArea& holder = Open(false);
  ASSERT_TRUE(holder.OrderCreate(On(folder.win("DATUM"), "DATUM")));

  dbf::WorkArea& other = Open(true, "KOPIE.DBF");
  // The index is held exclusively by the other area. Adding it fails without throwing and sets the
  // network error flag.
  EXPECT_FALSE(other.OrderListAdd(folder.win("DATUM")));
  EXPECT_TRUE(rt::NetErr());
  EXPECT_EQ(other.OrderCount(), 0u);
  // A new build would take the file from under its holder.
  rt::SetNetErr(false);
  // The flag is cleared first so this refusal sets it again on its own. The file keeps its DATUM
  // key, as checked below.
  EXPECT_FALSE(other.OrderCreate(On(folder.win("DATUM"), "Upper (NAME)")));
  EXPECT_TRUE(rt::NetErr());
  EXPECT_EQ(dbf::NtxIndex::Open(folder.win("DATUM.ntx"), true).keyExpression(), "DATUM");

  holder.Close();
  // Once the holder has closed, the file can be taken.
  EXPECT_TRUE(other.OrderListAdd(folder.win("DATUM")));
  EXPECT_FALSE(rt::NetErr());
  // Shared users share the file; exclusive use keeps them out.
  dbf::WorkArea& third = Open(true, "KUNDEN.DBF");
  // A shared third area can share the index with the shared second one.
  EXPECT_TRUE(third.OrderListAdd(folder.win("DATUM")));
}

TEST_F(NtxOrderTest, SharedAreasSeeEachOthersIndexChanges) {
  Fill(kRows);
  dbf::WorkArea& a = Open(true, "KUNDEN.DBF", "A");
  ASSERT_TRUE(a.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
  dbf::WorkArea& b = Open(true, "KUNDEN.DBF", "B");
  ASSERT_TRUE(b.OrderListAdd(folder.win("NAME")));
  EXPECT_EQ(Walk(b), (std::vector<int>{7, 2, 4, 6, 5, 1, 3}));  // B holds the pages now
  // The file's update counter before A writes.
  const std::uint16_t counter = dbf::NtxIndex::Open(folder.win("NAME.ntx"), true).updateCounter();

  // A appends many records (the pages B holds split) and changes one.
  for (int i = 0; i < 300; ++i) Append(a, {100 + i, "M" + std::to_string(1000 + i), 0});
  // The appended names run from M1000 to M1299, with IDs 100 to 399.
  a.Unlock();
  Change(a, 5, "NAME", "Aaron");
  // The counter in the file rises with A's writes, which B can see.
  EXPECT_GT(dbf::NtxIndex::Open(folder.win("NAME.ntx"), true).updateCounter(), counter);

  EXPECT_TRUE(b.Seek(rt::Value("M1150")));
  // M1150 is the 151st append, i = 150, so its ID is 250.
  EXPECT_EQ(b.FieldGet("ID").AsInteger(), 250);
  EXPECT_TRUE(b.Seek(rt::Value("AARON")));
  EXPECT_EQ(b.RecNo(), 5u);
  // Record 5's old key BODE is gone from B's view too.
  EXPECT_FALSE(b.Seek(rt::Value("BODE")));
  std::vector<int> walked = Walk(b);
  // 7 records plus 300 appended.
  ASSERT_EQ(walked.size(), 307u);
  // "" (7), AARON (5), ADLER (2, 4), BAUER (6); the M names follow, starting with ID 100, and
  // ZANDER (3) comes last.
  EXPECT_EQ(std::vector<int>(walked.begin(), walked.begin() + 5), (std::vector<int>{7, 5, 2, 4, 6}));
  EXPECT_EQ(walked[5], 100);
  EXPECT_EQ(walked.back(), 3);

  // B changes, A sees.
  Change(b, 1, "NAME", "Aachen");
  // A sees B's change: record 1, formerly WEBER.
  EXPECT_TRUE(a.Seek(rt::Value("AACHEN")));
  EXPECT_EQ(a.RecNo(), 1u);
  a.Close();
  b.Close();
  EXPECT_EQ(FileEntries("NAME.ntx").size(), 307u);
}

TEST_F(NtxOrderTest, OpenedExclusivelyTheIndexIsWrittenOnCommit) {
  Fill(kRows);
  dbf::WorkArea& area = Open(false);
  ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
  Append(area, {8, "Aaron", 0});
  Change(area, 1, "NAME", "Abel");
  // Nothing of it is in the file yet.
  EXPECT_EQ(FileEntries("NAME.ntx").front().first, std::string(10, ' '));
  // Before Commit the file still holds the seven original entries, the empty name of record 7
  // first.
  EXPECT_EQ(FileEntries("NAME.ntx").size(), 7u);
  area.Commit();
  const std::vector<ntxtest::Entry> entries = FileEntries("NAME.ntx");
  ASSERT_EQ(entries.size(), 8u);
  // After the empty key come AARON (8) and ABEL (1, formerly WEBER).
  EXPECT_EQ(entries[1], ntxtest::Entry("AARON     ", 8));
  EXPECT_EQ(entries[2], ntxtest::Entry("ABEL      ", 1));
}

TEST_F(NtxOrderTest, ZapAndPackRebuildTheIndexes) {
  Fill(kRows);
  dbf::WorkArea& area = Open(false);
  ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
  for (std::uint32_t recno : {2u, 5u}) {
    area.GoTo(recno);
    area.Delete();
  }
  // Removes records 2 and 5 and numbers the rest again. The index must follow the new numbers.
  area.Pack();
  // Records 1, 3, 4, 6, 7 became 1..5: "Weber", "Zander", "Adler", "Bauer", "".
  EXPECT_EQ(Walk(area), (std::vector<int>{7, 4, 6, 1, 3}));
  // ZANDER, formerly record 3, is now record 2.
  EXPECT_TRUE(area.Seek(rt::Value("ZANDER")));
  EXPECT_EQ(area.RecNo(), 2u);
  area.Zap();
  // Zap empties both table and index, so the area stands at end of file.
  EXPECT_TRUE(area.Eof());
  Append(area, {1, "Neu", 0});
  EXPECT_EQ(Walk(area), (std::vector<int>{1}));
  area.Close();
  EXPECT_EQ(FileEntries("NAME.ntx").size(), 1u);
}

TEST_F(NtxOrderTest, SortingTheRecordsRebuildsTheOpenIndexes) {
  Fill(kRows);
  {
    dbf::WorkArea& shared = Open(true);
    EXPECT_THROW(shared.SortRecords("ID"), rt::RuntimeError) << "the table must be held exclusively";
    shared.Close();
  }
  dbf::WorkArea& area = Open(false);
  ASSERT_TRUE(area.OrderCreate(On(folder.win("NAME"), "Upper (NAME)")));
  const std::vector<int> byName = Walk(area);
  // Records are reordered on disk by date string, and the open NAME index is rebuilt for the new
  // record numbers.
  area.SortRecords("DTOS(DATUM)");
  // The empty dates first, then by day, equal days in their record order.
  ASSERT_TRUE(area.SetOrder(std::size_t{0}));
  // Empty dates (3, 7), day 3 (2, 4, 6), day 5 (1), day 9 (5): the IDs now in record order.
  EXPECT_EQ(Walk(area), (std::vector<int>{3, 7, 2, 4, 6, 1, 5}));
  ASSERT_TRUE(area.SetOrder(1));
  // The key order by name is the same as before; only the record numbers behind it changed.
  EXPECT_EQ(Walk(area), byName);
  EXPECT_TRUE(area.Seek(rt::Value("ZANDER")));
  // ZANDER had an empty date and the lowest record number among those, so it is now record 1.
  EXPECT_EQ(area.RecNo(), 1u);
  area.Close();
  EXPECT_EQ(FileEntries("NAME.ntx").size(), 7u);
}

TEST_F(NtxOrderTest, StrInAKeyWritesTheDecimalPoint) {
  // The decimal comma is set on purpose. The key written below still uses a point.
  rt::ProcessSettings().decimalSeparator = ',';
  dbf::WorkArea& area = Open(false);
  ASSERT_TRUE(area.Append());
  area.FieldPut("BETRAG", 1.5);
  ASSERT_TRUE(area.OrderCreate(On(folder.win("BETRAG"), "STR(BETRAG)")));
  area.Close();
  EXPECT_EQ(FileEntries("BETRAG.ntx"), (std::vector<ntxtest::Entry>{{"      1.50", 1}}));
}

TEST_F(NtxOrderTest, ExpressionBlocksEvaluateTheAreasCurrentRecord) {
  Fill(kRows);
  dbf::WorkArea& area = Open(true);
  // The block is bound to this area and reads NAME from whatever record is current when it is
  // called.
  rt::Value key = dbf::CompileExpressionBlock("{|| Upper (NAME)}", area);
  rt::Value field = dbf::CompileExpressionBlock("{|p| p:ID + 1}", area);
  ASSERT_TRUE(key.IsCodeBlock());
  area.GoTo(2);
  EXPECT_EQ(key.Eval().AsString(), "ADLER     ");
  // Record 2 has ID 2, so the block gives 3.
  EXPECT_EQ(field.Eval({}).AsInteger(), 3);
  area.GoTo(5);
  EXPECT_EQ(key.Eval().AsString(), "BODE      ");
  // Compiling this expression throws.
  EXPECT_THROW(dbf::CompileExpressionBlock("FileDelete('x')", area), rt::RuntimeError);

  // Another table in the area, or none, is an error when the block is called.
  dbf::CreateTable(folder.win("ANDERS.DBF"), {{"NAME", 'C', 20, 0}});
  // The area the block was bound to now holds another table, so calling the block throws.
  areas.Use(folder.win("ANDERS.DBF"));
  EXPECT_THROW(key.Eval(), rt::RuntimeError);
  area.Close();
  // With the area closed, calling the block also throws.
  EXPECT_THROW(key.Eval(), rt::RuntimeError);
}
