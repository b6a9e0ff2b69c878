// A table another station holds open is never written anew under it: a
// copy, a sort, a create or a move onto it is refused with a text that
// names the file and says it is in use, as an exclusive open is, and the
// station goes on with its table, its memo texts and its bag.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::In;
using sweeptest::Snapshot;

// hold-bag-table <folder>: opens B.DBF shared with its bag, tells the
// parent, and once the gate opens reads every record through each tag and
// changes one. 0 when the table, its memo texts and its bag served it
// throughout.
int HoldBagTable(const std::vector<std::string>& args) {
  if (args.size() != 1) return 100;
  rt::ProcessSettings().ansi = false;
  rt::ProcessSettings().deletedHidden = false;
  dbf::WorkAreas areas;
  if (!sweeptest::UseWithIndexes(areas, args[0], sweeptest::kBag, true)) return 101;
  dbf::WorkArea& area = areas.CurrentArea();
  dbftest::ReportToParent();
  dbftest::WaitForGate();
  try {
    for (const char* tag : {"ID", "NAME"}) {
      if (!area.SetOrder(tag)) return 102;
      int seen = 0;
      for (area.GoTop(); !area.Eof(); area.Skip(1)) {
        const int id = static_cast<int>(area.FieldGet("ID").AsInteger());
        if (area.FieldGet("NOTIZ").AsString() != "Notiz " + std::to_string(id / 10)) return 103;
        ++seen;
      }
      if (seen != 6) return 104;
    }
    area.GoTo(2);
    if (!area.RLock()) return 105;
    area.FieldPut("NAME", "gehalten");
    area.Commit();
    areas.CloseAll();
  } catch (const std::exception&) {
    return 106;
  }
  return 0;
}

const dbftest::ChildRoutine kHoldBagTable("hold-bag-table", HoldBagTable);

class HeldTargetTest : public ::testing::Test, protected sweeptest::SweepFolders {
 protected:
  HeldTargetTest() {
    dbf::CreateTable(In(start, "Q.DBF"), sweeptest::kLayout);
    Reset();
  }
};

}  // namespace

TEST_F(HeldTargetTest, AWholeWriteOntoATableAnotherStationHoldsIsRefusedNamingTheFile) {
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const std::string target = In(work, "B.DBF");
  const std::vector<Case> cases = {
      {"copy",
       [&] {
         dbf::TableFile q = dbftest::OpenTable(In(work, "Q.DBF"));
         dbf::CopyTable(q, target);
       }},
      {"sort",
       [&] {
         dbf::TableFile q = dbftest::OpenTable(In(work, "Q.DBF"));
         dbf::SortTable(q, target, {"NAME"});
       }},
      {"create", [&] { dbf::CreateTable(target, sweeptest::kLayout); }},
      {"create through the work areas",
       [&] { dbf::DbCreate(target, dbf::StructureToRows(sweeptest::kLayout), "DBFCDX"); }},
      {"move",
       [&] {
         const os::Status moved = dbf::MoveTable(In(work, "Q.DBF"), target);
         if (!moved) throw rt::RuntimeError(moved.message());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const std::string table = dbftest::ReadNative(work + "/B.DBF");
    const std::string memo = dbftest::ReadNative(work + "/B.DBT");
    const std::string bag = dbftest::ReadNative(work + "/B.cdx");
    dbftest::ChildProcess station("hold-bag-table", {work}, true, true);
    ASSERT_TRUE(station.WaitForReport());

    const std::string error = dbftest::ErrorOf(c.write);
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_NE(error.find("von einem anderen Benutzer verwendet"), std::string::npos) << error;
    EXPECT_TRUE(dbftest::ReadNative(work + "/B.DBF") == table);
    EXPECT_TRUE(dbftest::ReadNative(work + "/B.DBT") == memo);
    EXPECT_TRUE(dbftest::ReadNative(work + "/B.cdx") == bag);
    EXPECT_TRUE(fs::exists(work + "/Q.DBF"));

    station.OpenGate();
    EXPECT_EQ(station.Wait(), 0);
    // Released, the table is written anew.
    EXPECT_EQ(dbftest::ErrorOf(c.write), "");
    EXPECT_EQ(Snapshot(target), "");
  }
}
