// A compound index file (a bag) built or grown: a new tag, a tag made
// again, and the bags that a pack, a zap and a sort of the records build
// beside the old one.
//
// A full disk at each file step, a failed sync at each sync and a read
// error at each read: never a crash; a call that raises names what happened and leaves every tag of
// the bag as it was (a new tag is not there); the next open finds every
// tag in step, and the call made again succeeds.
//
// A power cut at each step of a new tag's making: the table opens with its
// bag, which holds the tags before or the new one with them, every tag in
// step; once the call returned (held exclusively: once the table was closed)
// the new tag is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/power_cut.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace fs = std::filesystem;

namespace {

using sweeptest::BagAgainstTable;
using sweeptest::In;
using sweeptest::PowerCut;
using sweeptest::Require;
using sweeptest::Snapshot;
using sweeptest::UseWithIndexes;
using sweeptest::kBag;

// A call on the bag's table: whether the table is shared, and whether
// another station has it open meanwhile (the bag then grows in place).
struct BagCall {
  const char* name;
  bool shared;
  bool beside;
  std::function<void(dbf::WorkArea&)> call;
};

void CreateTag(dbf::WorkArea& area, const std::string& tag, const std::string& key) {
  dbf::OrderCreation creation;
  creation.tag = tag;
  creation.keyExpression = key;
  Require(area.OrderCreate(creation));
}

void NewTag(dbf::WorkArea& area) { CreateTag(area, "NAMEID", "NAME+STR(ID,6)"); }

const BagCall kCalls[] = {
    {"new tag", false, false, NewTag},
    {"new tag shared", true, false, NewTag},
    {"new tag beside another station", true, true, NewTag},
    {"tag again", false, false, [](dbf::WorkArea& area) { CreateTag(area, "NAME", "NAME"); }},
    {"tag again beside another station", true, true, [](dbf::WorkArea& area) { CreateTag(area, "NAME", "NAME"); }},
    {"pack", false, false, [](dbf::WorkArea& area) { area.Pack(); }},
    {"zap", false, false, [](dbf::WorkArea& area) { area.Zap(); }},
    {"sort records", false, false, [](dbf::WorkArea& area) { area.SortRecords("NAME"); }},
};

class BagGrowthTest : public ::testing::Test, protected sweeptest::SweepFolders {
 protected:
  std::string Table() const { return In(work, kBag.table); }
  std::string Bag() const { return In(work, "B.cdx"); }

  // The station that makes the call, and the other one of a call beside it.
  struct Stations {
    dbf::WorkAreas areas;
    std::unique_ptr<dbf::WorkAreas> other;
  };
  void Open(Stations& stations, const BagCall& c) const {
    if (c.beside) {
      stations.other = std::make_unique<dbf::WorkAreas>();
      Require(UseWithIndexes(*stations.other, work, kBag, true));
    }
    Require(UseWithIndexes(stations.areas, work, kBag, c.shared));
  }
  static void Close(Stations& stations) {
    stations.areas.CloseAll();
    if (stations.other) stations.other->CloseAll();
  }

  // The names of the bag's tags, as a reader finds them.
  std::vector<std::string> TagNames() const {
    dbf::TableFile t = dbftest::OpenTable(Table());
    dbf::CdxBag bag = dbf::CdxBag::Open(Bag(), t.GetStructure(), true);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < bag.tagCount(); ++i) names.push_back(bag.tag(i).name());
    return names;
  }

  // Runs the call once on the start tables: the table and the tags it
  // leaves.
  void Learn(const BagCall& c) {
    Reset();
    Stations stations;
    Open(stations, c);
    c.call(stations.areas.CurrentArea());
    Close(stations);
    after_ = Snapshot(Table());
    tagsAfter_ = TagNames();
  }
  std::string after_;
  std::vector<std::string> tagsAfter_;

  struct Outcome {
    std::string error;
    std::string closing;  // the close's after it
    bool met = false;     // the armed failure was met
    // The failure came after the bag stood whole with the new tag: the
    // call may report it (the tag stays).
    bool placed = false;
  };
  // A failure armed: at the n-th of what `taken` counts (steps, syncs or
  // reads), as `arm` arms it.
  struct Fault {
    std::function<void(std::uint64_t n)> arm;
    std::function<std::uint64_t()> taken;
  };
  // Runs the call with the failure armed at `n`. Placed: the bag's file
  // was changed (or replaced) before the failure and not after it (where
  // the change is written back): the bag stood whole with the new tag
  // when the failure came.
  Outcome Run(const BagCall& c, const Fault& fault, std::uint64_t n) {
    Outcome outcome;
    Stations stations;
    Open(stations, c);
    bool changedBefore = false;
    bool changedAfter = false;
    os::RecordFileSteps([&](const os::FileStep& step) {
      if (fs::path(step.path).filename() == "B.cdx" || fs::path(step.target).filename() == "B.cdx") {
        (fault.taken() < n ? changedBefore : changedAfter) = true;
      }
    });
    fault.arm(n);
    outcome.error = dbftest::ErrorOf([&] { c.call(stations.areas.CurrentArea()); });
    outcome.met = fault.taken() >= n;
    os::FailAtFileStep(0);
    os::FailAtSync(0);
    os::FailAtRead(0);
    os::RecordFileSteps({});
    outcome.placed = changedBefore && !changedAfter;
    outcome.closing = dbftest::ErrorOf([&] { Close(stations); });
    return outcome;
  }

  // What a failure at one point left: never "beschädigt"; the bag's tags
  // as before a raising call; the table before or after; every tag in step
  // at the next open; and the call made again succeeds.
  void Check(const BagCall& c, const Outcome& outcome, const std::string& before,
             const std::vector<std::string>& tagsBefore) {
    EXPECT_EQ(outcome.closing.find("beschädigt"_a), std::string::npos) << outcome.closing;
    if (!outcome.error.empty()) {
      EXPECT_EQ(outcome.error.find("beschädigt"_a), std::string::npos) << outcome.error;
      EXPECT_EQ(TagNames(), outcome.placed ? tagsAfter_ : tagsBefore) << outcome.error;
    }
    const std::string state = Snapshot(Table());
    EXPECT_TRUE(state == before || state == after_) << state;
    {
      dbf::WorkAreas areas;
      ASSERT_TRUE(UseWithIndexes(areas, work, kBag, true));
      areas.CloseAll();
    }
    EXPECT_EQ(BagAgainstTable(Table(), Bag()), "");
    const std::string again = dbftest::ErrorOf([&] {
      Stations stations;
      Open(stations, c);
      c.call(stations.areas.CurrentArea());
      Close(stations);
    });
    EXPECT_EQ(again, "");
    EXPECT_EQ(BagAgainstTable(Table(), Bag()), "");
  }
};

TEST_F(BagGrowthTest, AFileErrorAnywhereLeavesTheBagAsItWas) {
  sweeptest::Disarm disarm;
  struct Named {
    const char* name;
    Fault fault;
  };
  const Named faults[] = {
      {"full disk at step", {[](std::uint64_t n) { os::FailAtFileStep(n); }, [] { return os::FileStepsTaken(); }}},
      {"failed sync", {[](std::uint64_t n) { os::FailAtSync(n); }, [] { return os::SyncsTaken(); }}},
      {"read error", {[](std::uint64_t n) { os::FailAtRead(n); }, [] { return os::ReadsTaken(); }}},
  };
  for (const BagCall& c : kCalls) {
    Learn(c);
    for (const Named& f : faults) {
      int raised = 0;
      for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(c.name) + ", " + f.name + " " + std::to_string(n));
        Reset();
        const std::string before = Snapshot(Table());
        const std::vector<std::string> tagsBefore = TagNames();
        const Outcome outcome = Run(c, f.fault, n);
        if (!outcome.error.empty()) ++raised;
        Check(c, outcome, before, tagsBefore);
        if (HasFailure()) return;
        if (!outcome.met) break;
      }
      EXPECT_GT(raised, 0) << c.name << ", " << f.name;
    }
  }
}

TEST_F(BagGrowthTest, APowerCutLeavesTheBagWithoutTheNewTagOrWithItWhole) {
  sweeptest::Disarm disarm;
  for (const BagCall& c : kCalls) {
    if (std::string(c.name).rfind("new tag", 0) != 0) continue;
    SCOPED_TRACE(c.name);
    Reset();
    const std::vector<std::string> tagsBefore = TagNames();
    const std::string folder = fs::canonical(work).string();
    const std::map<std::string, std::string> startFiles = sweeptest::FilesOf(folder);
    std::vector<sweeptest::Recorded> steps;
    std::size_t returned = 0;
    {
      Stations stations;
      Open(stations, c);
      os::RecordFileSteps(sweeptest::Record(steps));
      c.call(stations.areas.CurrentArea());
      if (c.shared) returned = steps.size();
      stations.areas.CloseAll();
      if (!c.shared) returned = steps.size();
      if (stations.other) stations.other->CloseAll();
      os::RecordFileSteps({});
    }
    const std::vector<std::string> tagsAfter = TagNames();
    ASSERT_NE(tagsAfter, tagsBefore);

    const PowerCut cut(steps, startFiles);
    for (std::size_t point = 0; point <= steps.size(); ++point) {
      for (PowerCut::Keep keep : {PowerCut::Keep::kNone, PowerCut::Keep::kAll, PowerCut::Keep::kSome,
                                  PowerCut::Keep::kAllButFolders}) {
        SCOPED_TRACE("power cut before step " + std::to_string(point) + " of " + std::to_string(steps.size()) +
                     " (returned at " + std::to_string(returned) + "), kept " +
                     std::to_string(static_cast<int>(keep)));
        sweeptest::LayDown(folder, cut.At(point, keep, static_cast<std::uint32_t>(point * 11 + 3)));
        const std::string opened = dbftest::ErrorOf([&] {
          dbf::WorkAreas areas;
          Require(UseWithIndexes(areas, work, kBag, true));
          areas.CloseAll();
        });
        ASSERT_EQ(opened, "");
        const std::vector<std::string> tags = TagNames();
        if (point >= returned) {
          EXPECT_EQ(tags, tagsAfter);
        } else {
          EXPECT_TRUE(tags == tagsBefore || tags == tagsAfter) << testing::PrintToString(tags);
        }
        EXPECT_EQ(BagAgainstTable(Table(), Bag()), "");
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace

namespace {

// The build files a stopped build leaves (a table's records staged beside
// it, an index built beside its file) are cleared by the next open of the
// table after a power cut at any step of the build, also where its NTX
// files are not opened with it: pack, sort of the records, an index made
// again; NTX files and a bag.
class BuildFilesAfterPowerCutTest : public ::testing::TestWithParam<bool>, protected sweeptest::SweepFolders {};

TEST_P(BuildFilesAfterPowerCutTest, TheNextOpenClearsThem) {
  sweeptest::Disarm disarm;
  const sweeptest::Kind& kind = sweeptest::KindOf(GetParam());
  const std::vector<std::pair<const char*, std::function<void(dbf::WorkArea&)>>> calls = {
      {"pack", [](dbf::WorkArea& area) { area.Pack(); }},
      {"sort records", [](dbf::WorkArea& area) { area.SortRecords("NAME"); }},
      {"index again",
       [&](dbf::WorkArea& area) {
         dbf::OrderCreation creation;
         if (GetParam()) {
           creation.tag = "NAME";
         } else {
           creation.bag = In(work, "NAME.NTX");
         }
         creation.keyExpression = "NAME";
         Require(area.OrderCreate(creation));
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    Reset();
    const std::string folder = fs::canonical(work).string();
    const std::map<std::string, std::string> startFiles = sweeptest::FilesOf(folder);
    std::vector<sweeptest::Recorded> steps;
    {
      dbf::WorkAreas areas;
      Require(UseWithIndexes(areas, work, kind, false));
      os::RecordFileSteps(sweeptest::Record(steps));
      call(areas.CurrentArea());
      areas.CloseAll();
      os::RecordFileSteps({});
    }
    const PowerCut cut(steps, startFiles);
    for (std::size_t point = 0; point <= steps.size(); ++point) {
      for (PowerCut::Keep keep : {PowerCut::Keep::kNone, PowerCut::Keep::kAll, PowerCut::Keep::kSome,
                                  PowerCut::Keep::kAllButFolders}) {
        SCOPED_TRACE("power cut before step " + std::to_string(point) + " of " + std::to_string(steps.size()) +
                     ", kept " + std::to_string(static_cast<int>(keep)));
        sweeptest::LayDown(folder, cut.At(point, keep, static_cast<std::uint32_t>(point * 5 + 1)));
        // The table alone: its NTX files are not opened with it.
        const std::string opened = dbftest::ErrorOf([&] {
          dbf::WorkAreas areas;
          dbf::UseOptions options;
          options.shared = true;
          options.driver = kind.driver;
          Require(areas.Use(In(work, kind.table), options));
          areas.CloseAll();
        });
        ASSERT_EQ(opened, "");
        for (const auto& entry : fs::directory_iterator(folder)) {
          EXPECT_TRUE(startFiles.count(entry.path().string()) != 0) << entry.path().filename() << " stayed";
        }
        if (HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, BuildFilesAfterPowerCutTest, ::testing::Bool(), sweeptest::KindName);

}  // namespace
