// What the record of a placing's files (placing_record.h) costs in syncs:
// a placing lists its files together, so that the record adds at most two
// syncs to each operation that places files (a copy, a sort, a save onto a
// table, a pack, an index build), whatever the number of its files.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

const dbf::Structure kLayout = {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};

struct Driver {
  const char* name;
  const char* driver;
};
const Driver kNtx{"ntx", "DBFNTX"};
const Driver kCdx{"cdx", "DBFCDX"};

// Opens the table at `path` exclusively in `areas` with `driver`.
dbf::WorkArea& UseExclusive(dbf::WorkAreas& areas, const std::string& path, const Driver& driver) {
  dbf::UseOptions options;
  options.shared = false;
  options.driver = driver.driver;
  if (!areas.Use(path, options)) throw std::runtime_error(path);
  return areas.CurrentArea();
}

// An index of `area` on ID: the bag I.ntx, or the tag ID of the structural
// bag.
void CreateIndex(const dbftest::Folder& folder, dbf::WorkArea& area, const Driver& driver) {
  dbf::OrderCreation creation;
  if (driver.driver == std::string("DBFNTX")) creation.bag = folder.win("I.ntx");
  else creation.tag = "ID";
  creation.keyExpression = "ID";
  area.OrderCreate(creation);
}

// T.dbf of 40 records with their memo texts, every fourth deleted.
void MakeTable(const dbftest::Folder& folder, const Driver& driver, bool indexed) {
  dbf::CreateTable(folder.win("T.dbf"), kLayout);
  dbf::WorkAreas areas;
  dbf::WorkArea& area = UseExclusive(areas, folder.win("T.dbf"), driver);
  for (int i = 1; i <= 40; ++i) {
    area.Append();
    area.FieldPut("ID", 41 - i);
    area.FieldPut("NAME", "N" + std::to_string(i));
    area.FieldPut("NOTIZ", "Notiz " + std::to_string(i));
    if (i % 4 == 0) area.Delete();
  }
  if (indexed) CreateIndex(folder, area, driver);
  areas.CloseAll();
}

// Whether the Linux path names a record of placings.
bool IsRecord(const std::string& path) { return rt::Upper(path).ends_with(".QVP"); }

// The syncs of a run's steps, and of those the ones made for each record of
// placings: a sync of the record's file, and a sync of a folder whose last
// change of an entry before it was the record's (made or erased).
struct Syncs {
  int all = 0;
  std::map<std::string, int> ofRecord;
};

Syncs CountSyncs(const std::function<void()>& run) {
  std::vector<os::FileStep> steps;
  os::RecordFileSteps([&steps](const os::FileStep& step) {
    os::FileStep kept = step;
    kept.bytes = {};
    steps.push_back(std::move(kept));
  });
  try {
    run();
  } catch (...) {
    os::RecordFileSteps({});
    throw;
  }
  os::RecordFileSteps({});
  Syncs syncs;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const os::FileStep& step = steps[i];
    if (step.kind == os::FileStepKind::kSync) {
      ++syncs.all;
      if (IsRecord(step.path)) ++syncs.ofRecord[step.path];
    } else if (step.kind == os::FileStepKind::kSyncFolder) {
      ++syncs.all;
      for (std::size_t j = i; j-- > 0;) {
        const os::FileStep& change = steps[j];
        const bool entry = change.kind == os::FileStepKind::kCreate || change.kind == os::FileStepKind::kErase ||
                           change.kind == os::FileStepKind::kRename;
        if (!entry || fs::path(change.path).parent_path() != step.path) continue;
        if (IsRecord(change.path)) ++syncs.ofRecord[change.path];
        break;
      }
    }
  }
  return syncs;
}

using Step = std::function<void(const dbftest::Folder&, const Driver&)>;

struct Operation {
  const char* name;
  bool indexed;  // T.dbf has an index to keep
  Step prepare;  // before the syncs are counted
  Step run;
  // The syncs the operation made with either driver before it listed its
  // files on a record (NTX, CDX).
  int before[2];
};

const Step kNothing = [](const dbftest::Folder&, const Driver&) {};

const std::vector<Operation> kOperations = {
    {"index build", false, kNothing,
     [](const dbftest::Folder& f, const Driver& d) {
       dbf::WorkAreas areas;
       CreateIndex(f, UseExclusive(areas, f.win("T.dbf"), d), d);
     },
     {3, 5}},
    {"pack", true, kNothing,
     [](const dbftest::Folder& f, const Driver& d) {
       dbf::WorkAreas areas;
       dbf::WorkArea& area = UseExclusive(areas, f.win("T.dbf"), d);
       if (d.driver == std::string("DBFNTX")) area.OrderListAdd(f.win("I.ntx"));
       area.Pack();
     },
     {8, 9}},
    {"copy", false, kNothing,
     [](const dbftest::Folder& f, const Driver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("T.dbf"));
       dbf::CopyTable(source, f.win("Neu.dbf"));
     },
     {10, 10}},
    {"sort", false, kNothing,
     [](const dbftest::Folder& f, const Driver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("T.dbf"));
       dbf::SortTable(source, f.win("Neu.dbf"), {"ID"});
     },
     {10, 10}},
    {"save onto a new name", false, kNothing,
     [](const dbftest::Folder& f, const Driver&) {
       dbf::CopyOntoFiles files;
       files.indexFiles = {f.win("Neu.ntx"), f.win("Neu.cdx")};
       files.following = {{f.win("Neu.ini"), {}}};
       ASSERT_TRUE(dbf::CopyTableOnto(f.win("T.dbf"), f.win("Neu.dbf"), files));
     },
     {16, 16}},
    {"save onto a table", false,
     [](const dbftest::Folder& f, const Driver&) {
       dbf::TableFile source = dbftest::OpenTable(f.win("T.dbf"));
       dbf::CopyTable(source, f.win("Neu.dbf"));
       dbftest::WriteNative(f.native("T.ini"), "[Akte]\nName=T\n");
       dbftest::WriteNative(f.native("Neu.ini"), "[Akte]\nName=Neu\n");
       dbftest::WriteNative(f.native("Neu.ntx"), std::string(1024, '\0'));
     },
     [](const dbftest::Folder& f, const Driver&) {
       dbf::CopyOntoFiles files;
       files.indexFiles = {f.win("Neu.ntx")};
       files.following = {{f.win("Neu.ini"), f.win("T.ini")}};
       ASSERT_TRUE(dbf::CopyTableOnto(f.win("T.dbf"), f.win("Neu.dbf"), files));
     },
     {17, 17}},
};

}  // namespace

// Each operation, with either driver: each record it writes costs it at
// most two syncs (its first entries, and its entry in the folder), however
// many files it lists, so that the operation makes at most two syncs more
// than it made before it listed its files; and it placed its files.
TEST(PlacingRecordSyncsTest, ARecordCostsAnOperationAtMostTwoSyncs) {
  rt::ProcessSettings().ansi = false;
  for (const Driver* driver : {&kNtx, &kCdx}) {
    for (const Operation& operation : kOperations) {
      SCOPED_TRACE(std::string(driver->name) + " " + operation.name);
      dbftest::Folder folder;
      MakeTable(folder, *driver, operation.indexed);
      operation.prepare(folder, *driver);
      const Syncs syncs = CountSyncs([&] { operation.run(folder, *driver); });
      std::printf("%s %s: %d syncs\n", driver->name, operation.name, syncs.all);
      EXPECT_FALSE(syncs.ofRecord.empty());
      for (const auto& [record, count] : syncs.ofRecord) EXPECT_LE(count, 2) << record;
      EXPECT_LE(syncs.all, operation.before[driver == &kNtx ? 0 : 1] + 2);
      for (const auto& entry : fs::directory_iterator(folder.native("")))
        EXPECT_FALSE(IsRecord(entry.path().string())) << entry.path();
    }
  }
}
