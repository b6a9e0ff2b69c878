// A structural bag made anew while another station has the table open: the
// station that had the table open before keeps the new bag current (its
// appends and changes reach it, and every key is found at every station);
// a process stopped at any step of the making, or a power cut at any
// point, leaves the table openable with no bag or the whole new one; and a
// bag that a first tag's stopped making left with an empty directory opens
// as the empty bag it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/dbf/work_progress.h"
#include "platform/os/file.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/power_cut.h"
#include "tests/platform/dbf/sweep_util.h"
#include "tests/platform/dbf/told_waits.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using dbftest::ErrorOf;
using sweeptest::BagAgainstTable;

constexpr int kRecords = 10;

bool UseShared(dbf::WorkAreas& areas, const std::string& table) {
  dbf::UseOptions options;
  options.shared = true;
  options.driver = "DBFCDX";
  return areas.Use(table, options);
}

// Every record's NAME sought through the tag NAME: empty when each is
// found on its own record, else what was not.
std::string Unfound(dbf::WorkArea& area) {
  if (!area.SetOrder("NAME")) return "kein Tag NAME";
  std::string out;
  const std::uint32_t count = area.LastRec();
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    area.GoTo(recno);
    const std::string name = area.FieldGet("NAME").AsString();
    area.Seek(rt::Value(name), false);
    if (!area.Found() || area.RecNo() != recno) out += std::to_string(recno) + " \"" + name + "\" ";
  }
  return out;
}

// An append and a change of a record's key, as a station's work goes on.
void AppendAndChange(dbf::WorkArea& area, const std::string& tagged) {
  if (!area.Append()) throw rt::RuntimeError("append refused");
  area.FieldPut("ID", 99);
  area.FieldPut("NAME", "NEU" + tagged);
  area.Commit();
  area.Unlock();
  area.GoTo(2);
  if (!area.RLock()) throw rt::RuntimeError("lock refused");
  area.FieldPut("NAME", "ANDERS" + tagged);
  area.Commit();
  area.Unlock();
}

// bag-station <table>: opens the table shared (without a bag), tells the
// parent, and once the gate opens appends a record and changes another's
// key; 0 when every key is then found through the tag NAME here.
int BagStation(const std::vector<std::string>& args) {
  if (args.size() != 1) return 100;
  dbf::WorkAreas areas;
  if (!UseShared(areas, args[0])) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  dbftest::ReportToParent();
  dbftest::WaitForGate();
  const std::string error = ErrorOf([&] { AppendAndChange(area, "K"); });
  if (!error.empty()) return 102;
  if (!Unfound(area).empty()) return 103;
  areas.CloseAll();
  return 0;
}

const dbftest::ChildRoutine kBagStation("bag-station", BagStation);

// bag-writer <table> <stop file>: opens the table shared (without a bag)
// and, until the stop file stands, appends a record and changes another's
// key, telling the parent after the first round; 0 when every key is then
// found through the tag NAME here.
int BagWriter(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  dbf::WorkAreas areas;
  if (!UseShared(areas, args[0])) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  for (int k = 1; !fs::exists(args[1]); ++k) {
    const std::string error = ErrorOf([&] { AppendAndChange(area, "W" + std::to_string(k)); });
    if (!error.empty()) return 102;
    if (k == 1) dbftest::ReportToParent();
  }
  if (!Unfound(area).empty()) return 103;
  areas.CloseAll();
  return 0;
}

const dbftest::ChildRoutine kBagWriter("bag-writer", BagWriter);

void MakeNameTag(dbf::WorkArea& area) {
  dbf::OrderCreation creation;
  creation.tag = "NAME";
  creation.keyExpression = "NAME";
  if (!area.OrderCreate(creation)) throw rt::RuntimeError("tag not made");
}

// bag-maker <table> <n>: opens the table shared and makes the tag NAME in
// its structural bag, killed at its n-th file step (0: never).
int BagMaker(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  dbf::WorkAreas areas;
  if (!UseShared(areas, args[0])) return 101;
  os::KillAtFileStep(std::stoull(args[1]));
  MakeNameTag(areas.CurrentArea());
  os::KillAtFileStep(0);
  areas.CloseAll();
  return 0;
}

const dbftest::ChildRoutine kBagMaker("bag-maker", BagMaker);

// unit-killed <table> <n>: opens the table shared (without a bag), changes
// the names of records 1 to 5 under the file lock and stores them as one
// unit, killed at its n-th file step (0: never).
int UnitKilled(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  dbf::WorkAreas areas;
  if (!UseShared(areas, args[0])) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  if (!area.FLock()) return 102;
  for (std::uint32_t recno = 1; recno <= 5; ++recno) {
    area.GoTo(recno);
    area.FieldPut("NAME", "X" + std::to_string(recno));
  }
  os::KillAtFileStep(std::stoull(args[1]));
  area.Commit();
  os::KillAtFileStep(0);
  areas.CloseAll();
  return 0;
}

const dbftest::ChildRoutine kUnitKilled("unit-killed", UnitKilled);

// The clock of a wait beside a station that builds the table's new bag:
// the count of progress `works` (the builder's own, or another table's
// builder's) moves on every 100 ms waited, for `worksFor` ms at most;
// after `releaseAfter` ms (0: never) the builder lets its locks go.
class BuilderClock : public rt::ManualClock {
 public:
  BuilderClock() : rt::ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}) {}
  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    if (works && TotalSlept() <= worksFor && TotalSlept() % 100 == 0) works->Advance();
    if (releaseAfter != 0 && builder && TotalSlept() >= releaseAfter) {
      works = nullptr;
      builder->Close();
    }
  }

  dbf::WorkProgress* works = nullptr;
  std::uint64_t worksFor = 0;
  std::uint64_t releaseAfter = 0;
  os::File* builder = nullptr;
};

class NewBagBesideTest : public ::testing::Test {
 protected:
  NewBagBesideTest() {
    rt::ProcessSettings().ansi = false;
    rt::ProcessSettings().deletedHidden = false;
    Reset();
  }

  void Reset() const {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    dbftest::MakeAreaTable(table_, kRecords);
  }

  std::vector<std::string> TagNames() const {
    dbf::TableFile t = dbftest::OpenTable(table_);
    dbf::CdxBag bag = dbf::CdxBag::Open(bag_, t.GetStructure(), true);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < bag.tagCount(); ++i) names.push_back(bag.tag(i).name());
    return names;
  }
  bool BagStands() const { return fs::exists(bagNative_); }

  // What a station that opens the table now finds: empty when it opens,
  // and every key is found, where the bag stands.
  std::string FreshStation() const {
    std::string found;
    const std::string error = ErrorOf([&] {
      dbf::WorkAreas areas;
      if (!UseShared(areas, table_)) throw rt::RuntimeError("open refused");
      if (BagStands()) found = Unfound(areas.CurrentArea());
      areas.CloseAll();
    });
    return error + found;
  }

  rt::ScopedSettings settings_;
  dbftest::Folder root_;
  std::string folder_ = root_.native("work");
  std::string table_ = dbftest::Win(folder_ + "/B.DBF");
  std::string bag_ = dbftest::Win(folder_ + "/B.cdx");
  std::string bagNative_ = folder_ + "/B.cdx";
};

}  // namespace

TEST_F(NewBagBesideTest, AStationThatHadTheTableOpenKeepsTheNewBagCurrent) {
  dbftest::ChildProcess station("bag-station", {table_}, true, true);
  ASSERT_TRUE(station.WaitForReport());
  dbf::WorkAreas areas;
  ASSERT_TRUE(UseShared(areas, table_));
  ASSERT_FALSE(BagStands());
  MakeNameTag(areas.CurrentArea());
  station.OpenGate();
  EXPECT_EQ(station.Wait(), 0);
  EXPECT_EQ(Unfound(areas.CurrentArea()), "");
  EXPECT_EQ(FreshStation(), "");
  areas.CloseAll();
  EXPECT_EQ(BagAgainstTable(table_, bag_), "");
}

TEST_F(NewBagBesideTest, AStationWritingWhileTheBagIsMadeKeepsItCurrent) {
  const std::string stop = folder_ + "/stop";
  dbftest::ChildProcess writer("bag-writer", {table_, stop}, false, true);
  ASSERT_TRUE(writer.WaitForReport());
  dbf::WorkAreas areas;
  ASSERT_TRUE(UseShared(areas, table_));
  MakeNameTag(areas.CurrentArea());
  // The writer goes on for some rounds after the bag stands.
  const std::uint32_t made = dbftest::OpenTable(table_).RecordCount();
  for (int look = 0; look < 100000 && dbftest::OpenTable(table_).RecordCount() < made + 5; ++look) {
  }
  dbftest::WriteNative(stop, "");
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(Unfound(areas.CurrentArea()), "");
  EXPECT_EQ(FreshStation(), "");
  areas.CloseAll();
  EXPECT_EQ(BagAgainstTable(table_, bag_), "");
}

// The station adds the new bag to its order list itself: it stays the
// table's own bag there, once, and its writes reach it.
TEST_F(NewBagBesideTest, TheNewBagAddedToTheListIsTheTablesOwnOnce) {
  dbf::WorkAreas before;
  ASSERT_TRUE(UseShared(before, table_));
  dbf::WorkAreas areas;
  ASSERT_TRUE(UseShared(areas, table_));
  MakeNameTag(areas.CurrentArea());
  dbf::WorkArea& area = before.CurrentArea();
  ASSERT_TRUE(area.OrderListAdd(bag_));
  EXPECT_EQ(ErrorOf([&] { AppendAndChange(area, "A"); }), "");
  EXPECT_EQ(area.OrderCount(), 1u);
  area.OrderListClear();
  EXPECT_EQ(area.OrderCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { AppendAndChange(area, "B"); }), "");
  EXPECT_EQ(Unfound(area), "");
  EXPECT_EQ(Unfound(areas.CurrentArea()), "");
  areas.CloseAll();
  before.CloseAll();
  EXPECT_EQ(BagAgainstTable(table_, bag_), "");
}

// A station walking the table in record order while another makes the
// bag, with keys in the reverse of record order: the bag joins at the
// walk's first write and the walk goes on in record order, each record
// changed once.
TEST_F(NewBagBesideTest, ABagJoinedAtAWriteLeavesTheControllingOrder) {
  dbf::WorkAreas walker;
  ASSERT_TRUE(UseShared(walker, table_));
  dbf::WorkAreas maker;
  ASSERT_TRUE(UseShared(maker, table_));
  dbf::OrderCreation creation;
  creation.tag = "REV";
  creation.keyExpression = "STR(100-ID,3)";
  ASSERT_TRUE(maker.CurrentArea().OrderCreate(creation));
  dbf::WorkArea& area = walker.CurrentArea();
  std::vector<int> changed(kRecords + 1, 0);
  const std::string error = ErrorOf([&] {
    for (area.GoTop(); !area.Eof(); area.Skip(1)) {
      if (!area.RLock()) throw rt::RuntimeError("lock refused");
      ++changed.at(area.RecNo());
      area.FieldPut("BETRAG", area.FieldGet("BETRAG").AsNumber() + 1000);
    }
    area.Commit();
    area.Unlock();
  });
  ASSERT_EQ(error, "");
  EXPECT_EQ(area.OrderNumber(), 0u);
  EXPECT_EQ(area.OrderCount(), 1u);
  for (int recno = 1; recno <= kRecords; ++recno) {
    EXPECT_EQ(changed[recno], 1) << "record " << recno;
    area.GoTo(recno);
    EXPECT_EQ(area.FieldGet("BETRAG").AsNumber(), 1.5 * recno + 1000) << "record " << recno;
  }
  maker.CloseAll();
  walker.CloseAll();
  EXPECT_EQ(BagAgainstTable(table_, bag_), "");
}

// A writer killed while it stored a unit of several records, while the
// table stays open elsewhere: the bag made next holds the keys of the
// records as the table stands once the unit is put back.
TEST_F(NewBagBesideTest, TheNewBagIsBuiltFromTheTableAsAStoppedWriterLeftIt) {
  sweeptest::Disarm disarm;
  bool completed = false;
  for (int n = 1; n < 200 && !completed; ++n) {
    SCOPED_TRACE("killed at step " + std::to_string(n));
    Reset();
    dbf::WorkAreas maker;
    ASSERT_TRUE(UseShared(maker, table_));
    const int exit = dbftest::RunChildProcess("unit-killed", {table_, std::to_string(n)});
    ASSERT_TRUE(exit == 0 || exit == -1) << exit;
    completed = exit == 0;
    EXPECT_EQ(ErrorOf([&] { MakeNameTag(maker.CurrentArea()); }), "");
    EXPECT_EQ(Unfound(maker.CurrentArea()), "");
    maker.CloseAll();
    EXPECT_EQ(BagAgainstTable(table_, bag_), "");
    if (HasFailure()) return;
  }
  EXPECT_TRUE(completed);
}

// A station that builds the table's first structural bag holds its lock
// exclusively. Stopped on the way (its locks held, its count of progress
// no longer moving), it keeps another station's write no longer than the
// lock-wait limit, also while another table's builder in the same folder
// moves its count on: the write is refused naming the table, and a close
// that writes nothing returns at once. A builder whose own count moves on
// keeps the write waiting beyond the limit, and the write goes on once it
// is done. Either way the watcher is told of the wait once it lasted a
// second.
TEST_F(NewBagBesideTest, AStoppedBuilderKeepsOthersNoLongerThanTheLimit) {
  constexpr std::uint32_t kLimitMs = 1000;
  enum class Moving { kNothing, kOwnCount, kOtherTablesCount };
  struct Case {
    const char* name;
    Moving moving;
  };
  const Case cases[] = {{"stopped", Moving::kNothing},
                        {"at work", Moving::kOwnCount},
                        {"stopped beside another table's build", Moving::kOtherTablesCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const bool atWork = c.moving == Moving::kOwnCount;
    dbf::WorkAreas writer;
    ASSERT_TRUE(UseShared(writer, table_));
    dbf::WorkAreas closer;
    ASSERT_TRUE(UseShared(closer, table_));
    auto builder = os::File::Open(table_, os::Access::kReadWrite);
    ASSERT_TRUE(builder);
    ASSERT_TRUE(builder->Lock(dbf::kNewBagLock, 1, os::LockKind::kExclusive));
    ASSERT_TRUE(builder->Lock(dbf::kNewBagBuildLock, 1, os::LockKind::kExclusive));
    // The builder's count, and another table's builder in the folder.
    const std::string otherTable = dbftest::Win(folder_ + "/X.DBF");
    dbftest::MakeAreaTable(otherTable, kRecords);
    auto otherBuilder = os::File::Open(otherTable, os::Access::kReadWrite);
    ASSERT_TRUE(otherBuilder);
    ASSERT_TRUE(otherBuilder->Lock(dbf::kNewBagLock, 1, os::LockKind::kExclusive));
    ASSERT_TRUE(otherBuilder->Lock(dbf::kNewBagBuildLock, 1, os::LockKind::kExclusive));
    std::optional<dbf::WorkProgress> own(std::in_place, *builder);
    dbf::WorkProgress other(*otherBuilder);
    BuilderClock clock;
    if (c.moving == Moving::kOwnCount) clock.works = &*own;
    if (c.moving == Moving::kOtherTablesCount) clock.works = &other;
    clock.worksFor = 10 * kLimitMs;
    clock.builder = &*builder;
    clock.releaseAfter = atWork ? 3 * kLimitMs : 0;
    dbftest::ToldWaits waits(kLimitMs, [&clock] { return clock.TotalSlept(); });
    std::string error;
    {
      rt::ScopedClock useClock(clock);
      dbf::WorkArea& area = writer.CurrentArea();
      error = ErrorOf([&] {
        area.GoTo(3);
        if (!area.RLock()) throw rt::RuntimeError("lock refused");
        area.FieldPut("NAME", "GEWARTET");
        area.Commit();
      });
      if (!atWork) EXPECT_EQ(ErrorOf([&] { closer.CloseAll(); }), "");
    }
    waits.ExpectToldWithinASecond();
    if (atWork) {
      EXPECT_EQ(error, "");
      EXPECT_GE(clock.TotalSlept(), 3 * kLimitMs);
    } else {
      EXPECT_NE(error.find("bekommt von einem anderen Benutzer eine Indexdatei"), std::string::npos) << error;
      EXPECT_NE(rt::Upper(error).find("B.DBF"), std::string::npos) << error;
      EXPECT_LT(clock.TotalSlept(), 2 * kLimitMs);
    }
    own.reset();
    builder->Close();
    otherBuilder->Close();
    (void)ErrorOf([&] { writer.CloseAll(); });
    closer.CloseAll();
  }
}

// A bag made meanwhile that another area holds exclusively (a table of
// the same fields opened exclusively with it) cannot be marked for a
// write beside it: the Commit of a change made beside it says so, naming
// the bag, and puts the change back; once the bag is free, the Commit
// tried again stores it, and the area keeps the bag current.
TEST_F(NewBagBesideTest, AWriteBesideABagHeldExclusivelyElsewhereSaysSo) {
  dbf::WorkAreas writer;
  ASSERT_TRUE(UseShared(writer, table_));
  dbf::WorkArea& area = writer.CurrentArea();
  // The record is locked while no bag stands: the lock has no bag to look for.
  area.GoTo(2);
  ASSERT_TRUE(area.RLock());
  {
    dbf::WorkAreas maker;
    ASSERT_TRUE(UseShared(maker, table_));
    MakeNameTag(maker.CurrentArea());
    maker.CloseAll();
  }
  const std::string other = dbftest::Win(folder_ + "/X.DBF");
  dbftest::MakeAreaTable(other, kRecords);
  dbf::WorkAreas holder;
  dbf::UseOptions options;
  options.shared = false;
  options.driver = "DBFCDX";
  ASSERT_TRUE(holder.Use(other, options));
  ASSERT_TRUE(holder.CurrentArea().OrderListAdd(bag_));
  // The name record 2 holds as another station reads the table (without
  // its bag, which the holder keeps).
  auto storedName = [&] {
    dbf::WorkAreas reader;
    dbf::UseOptions plain;
    plain.shared = true;
    plain.readOnly = true;
    if (!reader.Use(table_, plain)) return std::string("nicht geöffnet"_a);
    reader.CurrentArea().GoTo(2);
    return rt::AllTrim(reader.CurrentArea().FieldGet("NAME").AsString());
  };
  const std::string before = storedName();
  ASSERT_NE(before, "BESEITE");

  ASSERT_EQ(ErrorOf([&] { area.FieldPut("NAME", "BESEITE"); }), "");
  const std::string error = ErrorOf([&] { area.Commit(); });
  EXPECT_NE(error.find("von einem anderen Benutzer"), std::string::npos) << error;
  EXPECT_NE(rt::Upper(error).find("B.CDX"), std::string::npos) << error;
  EXPECT_EQ(storedName(), before);

  holder.CloseAll();
  EXPECT_EQ(ErrorOf([&] { area.Commit(); }), "");
  EXPECT_EQ(storedName(), "BESEITE");
  EXPECT_EQ(Unfound(area), "");
  writer.CloseAll();
  EXPECT_EQ(BagAgainstTable(table_, bag_), "");
}

// A first tag whose new bag took its name and whose folder then could not
// be handed to the disk: the call raises, and the area goes on with the
// bag that stands, its writes reaching it, in exclusive and shared use.
TEST_F(NewBagBesideTest, AnAreaWhoseNewBagStoodWhenItRaisedGoesOnWithIt) {
  sweeptest::Disarm disarm;
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    Reset();
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = shared;
    options.driver = "DBFCDX";
    ASSERT_TRUE(areas.Use(table_, options));
    dbf::WorkArea& area = areas.CurrentArea();
    os::RecordFileSteps([](const os::FileStep& step) {
      if (step.kind == os::FileStepKind::kRename && rt::Upper(fs::path(step.target).filename().string()) == "B.CDX")
        os::FailAtSync(1);
    });
    const std::string error = ErrorOf([&] { MakeNameTag(area); });
    os::RecordFileSteps({});
    os::FailAtSync(0);
    EXPECT_NE(error, "");
    ASSERT_TRUE(BagStands());
    EXPECT_EQ(area.OrderCount(), 1u);
    EXPECT_EQ(ErrorOf([&] { AppendAndChange(area, "P"); }), "");
    EXPECT_EQ(Unfound(area), "");
    areas.CloseAll();
    EXPECT_EQ(BagAgainstTable(table_, bag_), "");
  }
}

TEST_F(NewBagBesideTest, AKillAtAnyStepOfTheMakingLeavesNoBagOrTheWholeOne) {
  sweeptest::Disarm disarm;
  bool completed = false;
  int killedWithBag = 0;
  int killedWithout = 0;
  for (int n = 1; n < 200 && !completed; ++n) {
    SCOPED_TRACE("killed at step " + std::to_string(n));
    Reset();
    dbf::WorkAreas before;
    ASSERT_TRUE(UseShared(before, table_));
    const int exit = dbftest::RunChildProcess("bag-maker", {table_, std::to_string(n)});
    ASSERT_TRUE(exit == 0 || exit == -1) << exit;
    completed = exit == 0;
    // The station that had the table open goes on working beside it.
    EXPECT_EQ(ErrorOf([&] { AppendAndChange(before.CurrentArea(), std::to_string(n)); }), "");
    EXPECT_EQ(FreshStation(), "");
    if (!completed) ++(BagStands() ? killedWithBag : killedWithout);
    if (BagStands()) {
      EXPECT_EQ(TagNames(), std::vector<std::string>{"NAME"});
      EXPECT_EQ(Unfound(before.CurrentArea()), "");
      EXPECT_EQ(BagAgainstTable(table_, bag_), "");
    } else {
      EXPECT_FALSE(completed);
    }
    before.CloseAll();
    if (HasFailure()) return;
  }
  EXPECT_TRUE(completed);
  // Killed before the bag stood and after it (while the maker closed).
  EXPECT_GT(killedWithout, 0);
  EXPECT_GT(killedWithBag, 0);
}

TEST_F(NewBagBesideTest, APowerCutAtAnyPointLeavesNoBagOrTheWholeOne) {
  sweeptest::Disarm disarm;
  const std::string folder = fs::canonical(folder_).string();
  const std::map<std::string, std::string> start = sweeptest::FilesOf(folder);
  std::vector<sweeptest::Recorded> steps;
  {
    dbf::WorkAreas beside;
    ASSERT_TRUE(UseShared(beside, table_));
    dbf::WorkAreas areas;
    ASSERT_TRUE(UseShared(areas, table_));
    os::RecordFileSteps(sweeptest::Record(steps));
    MakeNameTag(areas.CurrentArea());
    os::RecordFileSteps({});
    areas.CloseAll();
    beside.CloseAll();
  }
  const sweeptest::PowerCut cut(steps, start);
  for (std::size_t point = 0; point <= steps.size(); ++point) {
    for (auto keep : {sweeptest::PowerCut::Keep::kNone, sweeptest::PowerCut::Keep::kAll,
                      sweeptest::PowerCut::Keep::kSome, sweeptest::PowerCut::Keep::kAllButFolders}) {
      SCOPED_TRACE("power cut before step " + std::to_string(point) + " of " + std::to_string(steps.size()) +
                   ", kept " + std::to_string(static_cast<int>(keep)));
      sweeptest::LayDown(folder, cut.At(point, keep, static_cast<std::uint32_t>(point * 7 + 5)));
      dbf::WorkAreas station;
      ASSERT_TRUE(UseShared(station, table_));
      if (point == steps.size()) EXPECT_TRUE(BagStands());
      if (BagStands()) EXPECT_EQ(TagNames(), std::vector<std::string>{"NAME"});
      EXPECT_EQ(ErrorOf([&] { AppendAndChange(station.CurrentArea(), "P"); }), "");
      EXPECT_EQ(FreshStation(), "");
      station.CloseAll();
      if (BagStands()) EXPECT_EQ(BagAgainstTable(table_, bag_), "");
      if (HasFailure()) return;
    }
  }
}

// A bag whose directory names no tag in a file with more: where no change
// ever completed in it (the counter as made), a first tag's making stopped
// there, and the table opens and takes the tag anew; a bag that was
// changed since has lost its tags and stays refused as damaged.
TEST_F(NewBagBesideTest, ABagLeftByAStoppedFirstTagOpensAsTheEmptyBagItIs) {
  struct Case {
    const char* name;
    std::uint32_t counter;
    bool opens;
  };
  const Case cases[] = {{"never changed", 0, true}, {"changed since", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    {
      dbf::TableFile t = dbftest::OpenTable(table_);
      (void)dbf::CdxBag::Create(bag_, t.GetStructure());
    }
    std::string bytes = dbftest::ReadNative(bagNative_);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((c.counter >> (8 * i)) & 0xFF);
    // A tag's header and its first node, which the directory never named.
    bytes += std::string(1536, '\x01');
    dbftest::WriteNative(bagNative_, bytes);
    dbf::WorkAreas beside;
    const std::string opened = ErrorOf([&] {
      if (!UseShared(beside, table_)) throw rt::RuntimeError("open refused");
    });
    if (!c.opens) {
      EXPECT_NE(opened.find("Tagverzeichnis ohne Tags"), std::string::npos) << opened;
      continue;
    }
    ASSERT_EQ(opened, "");
    dbf::WorkAreas areas;
    ASSERT_TRUE(UseShared(areas, table_));
    MakeNameTag(areas.CurrentArea());
    EXPECT_EQ(ErrorOf([&] { AppendAndChange(beside.CurrentArea(), "L"); }), "");
    EXPECT_EQ(Unfound(beside.CurrentArea()), "");
    EXPECT_EQ(Unfound(areas.CurrentArea()), "");
    EXPECT_EQ(FreshStation(), "");
    areas.CloseAll();
    beside.CloseAll();
    EXPECT_EQ(BagAgainstTable(table_, bag_), "");
  }
}
