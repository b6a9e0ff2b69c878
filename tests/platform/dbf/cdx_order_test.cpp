// Compound index files in the work areas (driver DBFCDX): the structural bag
// that opens with its table, tags chosen by name, bags added to the order
// list, seeks and movement in tag order, and every tag kept current as
// records are appended, changed, deleted and recalled, in exclusive and in
// shared use, through ZAP and PACK.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/date.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/cdx_test_util.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

using dbftest::Day;

// The records as the tests expect them, and the orders they must give.
struct CdxOrderModel {
  struct Rec {
    int id;
    std::string name;
    int day;
    bool deleted = false;
  };
  std::vector<Rec> recs;  // record n at n - 1

  // Keys as a compound file holds them: a date as the number of its day
  // (0 for the empty date), a text upper-cased and padded.
  static std::string DateKey(int day) { return cdxtest::NumberKey(day == 0 ? 0 : Day(day).DayNumber()); }
  static std::string NameKey(const std::string& name) { return rt::PadR(rt::Upper(name), 10); }

  template <class KeyOf>
  std::vector<int> Order(KeyOf key) const {
    std::vector<std::pair<std::string, std::size_t>> entries;
    for (std::size_t i = 0; i < recs.size(); ++i) entries.emplace_back(key(recs[i]), i);
    std::sort(entries.begin(), entries.end());
    std::vector<int> ids;
    for (const auto& [k, i] : entries)
      if (!recs[i].deleted) ids.push_back(recs[i].id);
    return ids;
  }
  std::vector<int> ByDate() const {
    return Order([](const Rec& r) { return DateKey(r.day); });
  }
  std::vector<int> ByName() const {
    return Order([](const Rec& r) { return NameKey(r.name); });
  }
  // Every entry of a tag: deleted records keep theirs.
  template <class KeyOf>
  std::vector<cdxtest::Entry> Entries(KeyOf key) const {
    std::vector<cdxtest::Entry> entries;
    for (std::size_t i = 0; i < recs.size(); ++i) entries.emplace_back(key(recs[i]), i + 1);
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

class CdxOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::ProcessSettings().deletedHidden = true;
    rt::SetNetErr(false);
    path = folder.win("KUNDEN.DBF");
    dbf::DbCreate(path, dbf::StructureToRows(dbftest::kAreaLayout), "DBFCDX");
  }
  void TearDown() override { areas.CloseAll(); }

  dbf::WorkArea& Open(bool shared, const std::string& alias = "") {
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    options.shared = shared;
    options.driver = "DBFCDX";
    EXPECT_TRUE(areas.Use(path, options));
    return areas.CurrentArea();
  }

  static void Put(dbf::WorkArea& area, const CdxOrderModel::Rec& rec) {
    area.FieldPut("ID", rec.id);
    area.FieldPut("NAME", rec.name);
    area.FieldPut("DATUM", Day(rec.day));
  }

  static dbf::OrderCreation Tag(const std::string& tag, const std::string& key, const std::string& bag = "") {
    dbf::OrderCreation creation;
    creation.tag = tag;
    creation.bag = bag;
    creation.keyExpression = key;
    return creation;
  }

  // The structural bag with the tags DATUM and NAME.
  static void MakeTags(dbf::WorkArea& area) {
    ASSERT_TRUE(area.OrderCreate(Tag("Datum", "DATUM")));
    ASSERT_TRUE(area.OrderCreate(Tag("name", "Upper(NAME)")));
  }

  static std::vector<int> Walk(dbf::WorkArea& area) {
    std::vector<int> ids;
    for (area.GoTop(); !area.Eof(); area.Skip()) {
      ids.push_back(static_cast<int>(area.FieldGet("ID").AsInteger()));
      if (ids.size() > 100000) break;
    }
    return ids;
  }

  static std::vector<int> WalkBack(dbf::WorkArea& area) {
    std::vector<int> ids;
    for (area.GoBottom(); !area.Bof(); area.Skip(-1)) {
      ids.push_back(static_cast<int>(area.FieldGet("ID").AsInteger()));
      if (ids.size() > 100000) break;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
  }

  // Every tag of a bag as the file holds it, each checked for a sound tree.
  std::map<std::string, std::vector<cdxtest::Entry>> BagEntries(const std::string& name) {
    dbf::CdxBag bag = dbf::CdxBag::Open(folder.win(name), dbftest::kAreaLayout, true);
    std::map<std::string, std::vector<cdxtest::Entry>> tags;
    for (std::size_t i = 0; i < bag.tagCount(); ++i) {
      dbf::CdxTag& tag = bag.tag(i);
      const dbf::CdxCheck check = tag.Check();
      EXPECT_TRUE(check.problems.empty()) << tag.name() << ": " << (check.problems.empty() ? "" : check.problems[0]);
      tags[tag.name()] = cdxtest::Forward(tag);
    }
    return tags;
  }

  void ExpectBagAgrees(const CdxOrderModel& model) {
    auto tags = BagEntries("KUNDEN.cdx");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags["DATUM"], model.Entries([](const CdxOrderModel::Rec& r) { return CdxOrderModel::DateKey(r.day); }));
    EXPECT_EQ(tags["NAME"], model.Entries([](const CdxOrderModel::Rec& r) { return CdxOrderModel::NameKey(r.name); }));
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
  dbf::WorkAreas areas;
};

const std::vector<CdxOrderModel::Rec> kCdxRows = {
    {1, "Weber", 5}, {2, "adler", 3}, {3, "Zander", 0}, {4, "Adler", 3}, {5, "Bode", 9}, {6, "Bauer", 3}, {7, "", 0},
};

}  // namespace

TEST_F(CdxOrderTest, TheStructuralBagOpensWithItsTableAndTagsAreChosenByName) {
  CdxOrderModel model;
  {
    dbf::WorkArea& area = Open(false);
    MakeTags(area);
    // The new tag controls; the first one stays in the list.
    EXPECT_EQ(area.OrderCount(), 2u);
    EXPECT_EQ(area.OrderName(), "NAME");
    for (const CdxOrderModel::Rec& rec : kCdxRows) {
      ASSERT_TRUE(area.Append());
      Put(area, rec);
      model.recs.push_back(rec);
    }
    area.Close();
  }
  EXPECT_TRUE(os::FileExists(folder.win("KUNDEN.CDX")));

  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::WorkArea& area = Open(shared);
    EXPECT_EQ(area.OrderBagExtension(), ".cdx");
    ASSERT_EQ(area.OrderCount(), 2u);
    EXPECT_EQ(area.OrderNumber(), 0u);  // the record order leads
    EXPECT_EQ(area.OrderName(1), "DATUM");
    EXPECT_EQ(area.OrderKey(2), "Upper(NAME)");
    EXPECT_EQ(rt::Upper(area.OrderBagName(1)), rt::Upper(folder.win("KUNDEN.cdx")));
    EXPECT_EQ(Walk(area), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    ASSERT_TRUE(area.SetOrder("name"));
    EXPECT_EQ(area.OrderNumber(), 2u);
    EXPECT_EQ(Walk(area), model.ByName());
    EXPECT_EQ(WalkBack(area), model.ByName());
    EXPECT_TRUE(area.Seek(rt::Value("ZAN")));
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), 3);
    EXPECT_TRUE(area.Seek(rt::Value("ADLER")));
    EXPECT_EQ(area.RecNo(), 2u);  // equal keys by record number
    EXPECT_FALSE(area.Seek(rt::Value("CRAMER"), false));
    EXPECT_TRUE(area.Eof());
    EXPECT_FALSE(area.Seek(rt::Value("CRAMER"), true));
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), 1);  // WEBER follows

    ASSERT_TRUE(area.SetOrder("DaTuM"));
    EXPECT_EQ(Walk(area), model.ByDate());
    EXPECT_TRUE(area.Seek(rt::Value(Day(3))));
    EXPECT_EQ(area.RecNo(), 2u);
    EXPECT_THROW(area.Seek(rt::Value("2024")), rt::RuntimeError);
    EXPECT_FALSE(area.SetOrder("NIX"));
    EXPECT_EQ(area.OrderNumber(), 1u);

    // Clearing the list keeps the structural bag, which stays current.
    area.OrderListClear();
    EXPECT_EQ(area.OrderCount(), 2u);
    EXPECT_EQ(area.OrderNumber(), 0u);
    // Added once more, it adds nothing, and its first tag leads.
    area.GoTo(5);
    ASSERT_TRUE(area.OrderListAdd(folder.win("kunden")));
    EXPECT_EQ(area.OrderCount(), 2u);
    EXPECT_EQ(area.OrderNumber(), 1u);
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), 3);  // empty date: first
    area.Close();
  }

  // A table created anew loses the bag of the earlier one.
  dbf::DbCreate(path, dbf::StructureToRows(dbftest::kAreaLayout), "DBFCDX");
  EXPECT_FALSE(os::FileExists(folder.win("KUNDEN.CDX")));
  EXPECT_EQ(Open(false).OrderCount(), 0u);
}

TEST_F(CdxOrderTest, BagsAddedToTheListBringEveryTagAndStayCurrent) {
  CdxOrderModel model;
  dbf::WorkArea& area = Open(true);
  MakeTags(area);
  const std::string other = folder.win("EXTRA");
  ASSERT_TRUE(area.OrderCreate(Tag("ID", "ID", other)));
  ASSERT_TRUE(area.OrderCreate(Tag("", "Upper(NAME) + Str(ID, 8)", other)));  // named after its bag
  EXPECT_EQ(area.OrderCount(), 4u);
  EXPECT_EQ(area.OrderName(), "EXTRA");
  area.OrderListClear();
  EXPECT_EQ(area.OrderCount(), 2u);

  // A bag brings all its tags; with no order leading, its first one leads.
  ASSERT_TRUE(area.OrderListAdd(other));
  ASSERT_EQ(area.OrderCount(), 4u);
  EXPECT_EQ(area.OrderName(), "EXTRA");
  ASSERT_TRUE(area.OrderListAdd(folder.win("extra.cdx")));
  EXPECT_EQ(area.OrderCount(), 4u);  // open already
  EXPECT_THROW(area.OrderListAdd(folder.win("FEHLT")), rt::RuntimeError);
  EXPECT_EQ(area.OrderCount(), 4u);

  // Appends, changes, deletions and recalls reach every tag of both bags.
  for (const CdxOrderModel::Rec& rec : kCdxRows) {
    ASSERT_TRUE(area.Append());
    Put(area, rec);
    model.recs.push_back(rec);
  }
  area.Unlock();
  area.GoTo(2);
  ASSERT_TRUE(area.RLock());
  area.FieldPut("NAME", "Xaver");
  area.FieldPut("NAME", "Yilmaz");
  area.FieldPut("DATUM", Day(1));
  area.Unlock();
  model.recs[1].name = "Yilmaz";
  model.recs[1].day = 1;
  for (std::uint32_t recno : {3u, 6u}) {
    area.GoTo(recno);
    ASSERT_TRUE(area.RLock());
    ASSERT_TRUE(area.Delete());
    model.recs[recno - 1].deleted = true;
  }
  area.GoTo(6);
  ASSERT_TRUE(area.RLock());
  ASSERT_TRUE(area.Recall());
  area.Unlock();
  model.recs[5].deleted = false;

  EXPECT_EQ(Walk(area), model.ByName());  // EXTRA: by name, then id
  ASSERT_TRUE(area.SetOrder("datum"));
  EXPECT_EQ(Walk(area), model.ByDate());
  EXPECT_EQ(WalkBack(area), model.ByDate());
  ASSERT_TRUE(area.SetOrder("ID"));
  EXPECT_EQ(WalkBack(area), (std::vector<int>{1, 2, 4, 5, 6, 7}));
  area.Close();
  ExpectBagAgrees(model);
  EXPECT_EQ(BagEntries("EXTRA.cdx").size(), 2u);
}

TEST_F(CdxOrderTest, ATagAddedByAnotherAreaIsKeptCurrentByEveryArea) {
  dbf::WorkArea& one = Open(true, "EINS");
  ASSERT_TRUE(one.OrderCreate(Tag("DATUM", "DATUM")));
  dbf::WorkArea& two = Open(true, "ZWEI");
  ASSERT_EQ(two.OrderCount(), 1u);
  ASSERT_TRUE(one.OrderCreate(Tag("NAME", "Upper(NAME)")));
  // The second area has only the first tag in its list, yet keeps both.
  CdxOrderModel model;
  for (const CdxOrderModel::Rec& rec : kCdxRows) {
    ASSERT_TRUE(two.Append());
    Put(two, rec);
    model.recs.push_back(rec);
  }
  two.Unlock();
  ASSERT_TRUE(one.SetOrder("NAME"));
  EXPECT_EQ(Walk(one), model.ByName());
  ASSERT_TRUE(two.SetOrder("DATUM"));
  EXPECT_EQ(Walk(two), model.ByDate());
  areas.CloseAll();
  ExpectBagAgrees(model);
}

TEST_F(CdxOrderTest, SortingTheRecordsRebuildsTheBag) {
  dbf::WorkArea& area = Open(false);
  MakeTags(area);
  for (const CdxOrderModel::Rec& rec : kCdxRows) {
    ASSERT_TRUE(area.Append());
    Put(area, rec);
  }
  area.SortRecords("DTOS(DATUM)");
  // The empty dates first, then by day, equal days in their record order.
  const std::vector<int> ids = {3, 7, 2, 4, 6, 1, 5};
  CdxOrderModel sorted;
  for (const int id : ids) sorted.recs.push_back(kCdxRows[static_cast<std::size_t>(id - 1)]);
  ASSERT_TRUE(area.SetOrder(std::size_t{0}));
  EXPECT_EQ(Walk(area), ids);
  ASSERT_TRUE(area.SetOrder("NAME"));
  EXPECT_EQ(Walk(area), sorted.ByName());
  area.Commit();
  ExpectBagAgrees(sorted);
}

TEST_F(CdxOrderTest, ZapAndPackRebuildTheBag) {
  CdxOrderModel model;
  dbf::WorkArea& area = Open(false);
  MakeTags(area);
  for (const CdxOrderModel::Rec& rec : kCdxRows) {
    ASSERT_TRUE(area.Append());
    Put(area, rec);
    model.recs.push_back(rec);
  }
  for (std::uint32_t recno : {2u, 5u}) {
    area.GoTo(recno);
    ASSERT_TRUE(area.Delete());
  }
  area.Pack();
  CdxOrderModel packed;
  for (const CdxOrderModel::Rec& rec : model.recs)
    if (rec.id != 2 && rec.id != 5) packed.recs.push_back(rec);
  EXPECT_EQ(area.OrderName(), "NAME");
  EXPECT_EQ(Walk(area), packed.ByName());
  ASSERT_TRUE(area.SetOrder("DATUM"));
  EXPECT_EQ(Walk(area), packed.ByDate());
  area.Commit();
  ExpectBagAgrees(packed);

  area.Zap();
  EXPECT_EQ(area.OrderCount(), 2u);
  EXPECT_TRUE(Walk(area).empty());
  ASSERT_TRUE(area.Append());
  Put(area, kCdxRows[0]);
  area.Close();
  ExpectBagAgrees(CdxOrderModel{{kCdxRows[0]}});
  // Nothing of the rebuilds is left beside the table, its memos and bag.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.native("")))
    files.push_back(rt::Upper(entry.path().filename().string()));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"KUNDEN.CDX", "KUNDEN.DBF", "KUNDEN.DBT"}));
}

// A table written whole onto the name of a table that has a structural bag
// (a sort, a copy, a move) loses that bag before it is written: its keys
// are of the earlier records. Reopened, the table has no order until one
// is built again, and seeks then find the new records.
TEST_F(CdxOrderTest, ATableWrittenOntoATableWithABagLosesThatBag) {
  CdxOrderModel model;
  dbf::WorkArea& source = Open(false, "QUELLE");
  for (const CdxOrderModel::Rec& rec : kCdxRows) {
    ASSERT_TRUE(source.Append());
    Put(source, rec);
    model.recs.push_back(rec);
  }
  source.Commit();
  const std::string target = folder.win("ZIEL.DBF");
  const std::string staged = folder.win("NEU.DBF");
  auto use = [this](const std::string& table) -> dbf::WorkArea& {
    dbf::UseOptions options;
    options.newArea = true;
    options.shared = false;
    options.driver = "DBFCDX";
    EXPECT_TRUE(areas.Use(table, options));
    return areas.CurrentArea();
  };
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"sort", [&] { source.Sort(target, {"ID"}); }},
      {"copy", [&] { source.Copy(target); }},
      {"move", [&] {
         source.Copy(staged);
         EXPECT_TRUE(dbf::MoveTable(staged, target).ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The earlier table of that name, its bag holding its own two records:
    // its second record is "Zander".
    dbf::DbCreate(target, dbf::StructureToRows(dbftest::kAreaLayout), "DBFCDX");
    {
      dbf::WorkArea& earlier = use(target);
      ASSERT_TRUE(earlier.OrderCreate(Tag("NAME", "Upper(NAME)")));
      for (const CdxOrderModel::Rec& rec : {CdxOrderModel::Rec{20, "Alt", 1}, CdxOrderModel::Rec{30, "Zander", 2}}) {
        ASSERT_TRUE(earlier.Append());
        Put(earlier, rec);
      }
      earlier.Close();
    }
    ASSERT_TRUE(os::FileExists(folder.win("ZIEL.cdx")));

    c.write();
    EXPECT_FALSE(os::FileExists(folder.win("ZIEL.cdx")));
    dbf::WorkArea& area = use(target);
    EXPECT_EQ(area.OrderCount(), 0u);
    ASSERT_TRUE(area.OrderCreate(Tag("NAME", "Upper(NAME)")));
    EXPECT_TRUE(area.Seek(rt::Value("ZAN")));
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), 3);
    EXPECT_EQ(Walk(area), model.ByName());
    area.Close();
  }
}

// In exclusive use the bag's changes wait in memory: Commit writes them
// while the area stays open, Close writes the rest, and the bag then opens
// sound for shared use. Keys taken out over the whole tree free nodes that
// the appends after them take again.
TEST_F(CdxOrderTest, ChangesHeldInExclusiveUseReachTheFileOnCommitAndClose) {
  std::mt19937 random(5);
  CdxOrderModel model;
  auto append = [&](dbf::WorkArea& area, int count) {
    for (int i = 0; i < count; ++i) {
      const CdxOrderModel::Rec rec{static_cast<int>(model.recs.size()) + 1, "N" + std::to_string(random() % 5000),
                                   1 + static_cast<int>(random() % 900)};
      ASSERT_TRUE(area.Append());
      Put(area, rec);
      model.recs.push_back(rec);
    }
  };
  {
    dbf::WorkArea& area = Open(false);
    MakeTags(area);
    append(area, 3000);
    if (HasFatalFailure()) return;
    area.Commit();
    ExpectBagAgrees(model);

    for (std::uint32_t recno = 1; recno <= 1500; ++recno) {
      area.GoTo(recno);
      ASSERT_TRUE(area.RLock());
      area.FieldPut("NAME", "");
      area.FieldPut("DATUM", Day(0));
      model.recs[recno - 1].name.clear();
      model.recs[recno - 1].day = 0;
    }
    append(area, 1500);
    if (HasFatalFailure()) return;
    area.Close();
  }
  ExpectBagAgrees(model);

  {
    dbf::WorkArea& area = Open(true);
    ASSERT_TRUE(area.SetOrder("DATUM"));
    EXPECT_EQ(Walk(area), model.ByDate());
    ASSERT_TRUE(area.SetOrder("NAME"));
    EXPECT_EQ(WalkBack(area), model.ByName());
    append(area, 300);
    if (HasFatalFailure()) return;
    area.Close();
  }
  ExpectBagAgrees(model);
  dbf::WorkArea& area = Open(false);
  ASSERT_TRUE(area.SetOrder("NAME"));
  EXPECT_EQ(Walk(area), model.ByName());
}

TEST_F(CdxOrderTest, TheEvaluationCallbackReportsTheBuildAndCanStopIt) {
  dbf::WorkArea& area = Open(false);
  for (int i = 1; i <= 2500; ++i) {
    ASSERT_TRUE(area.Append());
    Put(area, {i, i % 3 == 0 ? "Gleich" : "N" + std::to_string(i), i % 30});
  }
  int calls = 0;
  dbf::OrderCreation creation = Tag("NAME", "Upper(NAME)");
  creation.every = 10;
  creation.eval = [&calls] {
    ++calls;
    return true;
  };
  creation.unique = true;
  ASSERT_TRUE(area.OrderCreate(creation));
  EXPECT_EQ(calls, 250);
  // A unique tag keeps the first record of each key.
  EXPECT_TRUE(area.Seek(rt::Value("GLEICH")));
  EXPECT_EQ(area.RecNo(), 3u);
  EXPECT_EQ(Walk(area).size(), 2500u - 833u + 1u);

  // A stopped build leaves the bag as it was; a new bag stopped is not left.
  creation = Tag("DATUM", "DATUM");
  creation.eval = [&calls] { return --calls > 200; };
  EXPECT_FALSE(area.OrderCreate(creation));
  EXPECT_FALSE(rt::NetErr());
  EXPECT_EQ(area.OrderCount(), 1u);
  EXPECT_EQ(area.OrderNumber(), 0u);
  creation.bag = folder.win("NEU");
  calls = 250;
  EXPECT_FALSE(area.OrderCreate(creation));
  EXPECT_FALSE(os::FileExists(folder.win("NEU.cdx")));

  // A tag named after a bag whose name is no tag name.
  ASSERT_TRUE(area.OrderCreate(Tag("", "ID", folder.win("12 neu-bag"))));
  EXPECT_EQ(area.OrderName(), "_12_NEU_BA");
}

// Random appends, key changes, deletions and recalls on 20,000 records with
// many equal and empty keys, against a model: both tags walked both ways
// and sought, and the bag's trees checked at the end.
class CdxOrderSlow : public CdxOrderTest {};

TEST_F(CdxOrderSlow, RandomChangesOnTwentyThousandRecordsAgreeWithAModel) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::DbCreate(path, dbf::StructureToRows(dbftest::kAreaLayout), "DBFCDX");
    std::mt19937 random(shared ? 7 : 11);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* names[] = {"Adler", "Bode", "bode", "Cramer", "", "Zander", "Ypsilon", "Weber"};
    CdxOrderModel model;
    dbf::WorkArea& area = Open(shared);
    MakeTags(area);
    constexpr std::size_t kRecords = 20000;
    int step = 0;
    while (model.recs.size() < kRecords) {
      ++step;
      const int what = model.recs.empty() ? 0 : pick(10);
      if (what < 5) {
        CdxOrderModel::Rec rec{static_cast<int>(model.recs.size()) + 1, names[pick(8)],
                               pick(40) < 5 ? 0 : 1 + pick(60)};
        ASSERT_TRUE(area.Append());
        // Some appended records stay blank for a while.
        if (pick(20) != 0) {
          Put(area, rec);
        } else {
          rec.name.clear();
          rec.day = 0;
          rec.id = 0;
        }
        model.recs.push_back(rec);
      } else {
        const auto recno = static_cast<std::uint32_t>(1 + pick(static_cast<int>(model.recs.size())));
        CdxOrderModel::Rec& rec = model.recs[recno - 1];
        area.GoTo(recno);
        ASSERT_TRUE(area.RLock());
        if (what < 8) {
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
      if (pick(4) == 0) area.Unlock();
      if (step % 9000 == 8999) {
        ASSERT_TRUE(area.SetOrder("DATUM"));
        ASSERT_EQ(Walk(area), model.ByDate()) << "step " << step;
        ASSERT_TRUE(area.SetOrder("NAME"));
        ASSERT_EQ(WalkBack(area), model.ByName()) << "step " << step;
        // Seeks of dates, hard and soft: the first visible record of the
        // key, or of the next greater key.
        ASSERT_TRUE(area.SetOrder("DATUM"));
        for (int probe = 0; probe < 40; ++probe) {
          const int day = pick(62);
          const bool soft = pick(2) == 0;
          const std::string key = CdxOrderModel::DateKey(day);
          std::optional<std::pair<std::string, int>> best;
          for (std::size_t i = 0; i < model.recs.size(); ++i) {
            const std::string k = CdxOrderModel::DateKey(model.recs[i].day);
            if (model.recs[i].deleted || k < key) continue;
            std::pair<std::string, int> candidate{k, static_cast<int>(i) + 1};
            if (!best || candidate < *best) best = candidate;
          }
          const bool found = best && best->first == key;
          ASSERT_EQ(area.Seek(rt::Value(Day(day)), soft), found) << "day " << day;
          if (found || (soft && best)) {
            ASSERT_EQ(area.RecNo(), static_cast<std::uint32_t>(best->second));
          } else {
            ASSERT_TRUE(area.Eof());
          }
        }
      }
    }
    area.Close();
    ExpectBagAgrees(model);
    // What was written is what the next opener finds.
    dbf::WorkArea& again = Open(!shared);
    ASSERT_TRUE(again.SetOrder("NAME"));
    EXPECT_EQ(Walk(again), model.ByName());
    again.Close();
  }
}
