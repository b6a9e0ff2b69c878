// Sorting a table's records in place (WorkArea::SortRecords) meets a full
// disk at each of its file steps, and a failed sync at each of its syncs:
// the call raises or returns, and the next user of the table finds every
// record through every order by its key, the records in the old order or in
// the new one. The table has two NTX files, or a structural bag of two tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/value.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

using dbftest::ErrorOf;
using sweeptest::In;
using sweeptest::Kind;
using sweeptest::KindName;
using sweeptest::KindOf;
using sweeptest::Snapshot;
using sweeptest::UseWithIndexes;

class SortRecordsErrorTest : public ::testing::TestWithParam<bool>, protected sweeptest::SweepFolders {
 protected:
  const Kind& kind = KindOf(GetParam());
  std::string table = In(work, kind.table);

  // Runs the sort with the seam armed; the error it raised (empty: none).
  std::string SortWith(const std::function<void()>& arm) {
    sweeptest::Disarm disarm;
    dbf::WorkAreas areas;
    if (!UseWithIndexes(areas, work, kind, false)) return "refused";
    arm();
    const std::string error = ErrorOf([&] { areas.CurrentArea().SortRecords("NAME"); });
    os::FailAtFileStep(0);
    os::FailAtSync(0);
    (void)ErrorOf([&] { areas.CloseAll(); });
    return error;
  }

  // What the next user finds wrong: every record sought by its key in each
  // order, found on itself (the deleted one too). Empty when all are found.
  std::string Unfound() {
    rt::ProcessSettings().deletedHidden = false;
    dbf::WorkAreas areas;
    if (!UseWithIndexes(areas, work, kind, false)) return "refused";
    dbf::WorkArea& area = areas.CurrentArea();
    std::string out;
    for (const char* order : {"ID", "NAME"}) {
      for (std::uint32_t recno = 1; recno <= area.LastRec(); ++recno) {
        EXPECT_TRUE(area.SetOrder(""));
        area.GoTo(recno);
        const rt::Value key = area.FieldGet(order);
        EXPECT_TRUE(area.SetOrder(order));
        if (!area.Seek(key) || area.RecNo() != recno)
          out += std::string(order) + " von Datensatz " + std::to_string(recno) + " nicht gefunden\n";
      }
    }
    areas.CloseAll();
    return out;
  }
};

TEST_P(SortRecordsErrorTest, EachFailedStepLeavesEveryRecordFoundByItsKeys) {
  Reset();
  const std::string before = Snapshot(table);
  ASSERT_TRUE(SortWith([] {}).empty());
  const std::string after = Snapshot(table);
  ASSERT_NE(before, after);
  for (const bool sync : {false, true}) {
    for (std::uint64_t n = 1;; ++n) {
      SCOPED_TRACE((sync ? "sync " : "step ") + std::to_string(n));
      Reset();
      const std::string error = SortWith([&] { sync ? os::FailAtSync(n) : os::FailAtFileStep(n); });
      const std::string state = Snapshot(table);
      EXPECT_TRUE(state == before || state == after) << state;
      EXPECT_EQ(Unfound(), "") << error;
      if (error.empty()) break;
      ASSERT_LT(n, 200u) << "the sort never got through";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, SortRecordsErrorTest, ::testing::Bool(), KindName);

}  // namespace
