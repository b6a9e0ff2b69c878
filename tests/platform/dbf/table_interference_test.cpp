// Another program cuts, empties or replaces a table while a station has it
// open shared: the station's next positioning, lock and write raise
// "Datei beschädigt: <table> (…)", the process lives on, and nothing is
// written to the file that now stands at the table's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// interfere <native path> <cut0|cut10|replace>: what another program does
// to a table it does not know is open: cuts it to 0 or 10 bytes, or writes
// a copy beside it and renames the copy over it.
int Interfere(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  const std::string& path = args[0];
  if (args[1] == "cut0") return ::truncate(path.c_str(), 0) == 0 ? 0 : 1;
  if (args[1] == "cut10") return ::truncate(path.c_str(), 10) == 0 ? 0 : 1;
  if (args[1] != "replace") return 100;
  const std::string copy = path + ".neu";
  const std::string bytes = dbftest::ReadNative(path);
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) return 1;
  return std::rename(copy.c_str(), path.c_str()) == 0 ? 0 : 1;
}

const dbftest::ChildRoutine kInterfere("interfere", Interfere);

// What the station does after the other program's deed; `before` runs
// before it (a lock already held, records waiting under the file lock).
struct StationStep {
  const char* name;
  std::function<void(dbf::WorkArea&)> before;
  std::function<void(dbf::WorkArea&)> step;
  bool afterReplacement;  // a replacement is met here too (it is at locks and writes)
};

const std::vector<StationStep>& StationSteps() {
  static const std::vector<StationStep> steps = {
      {"positioning", {}, [](dbf::WorkArea& a) { a.GoTo(2); }, false},
      {"going to the top", {}, [](dbf::WorkArea& a) { a.GoTop(); }, false},
      {"record lock", {}, [](dbf::WorkArea& a) { a.RLock(3); }, true},
      {"file lock", {}, [](dbf::WorkArea& a) { a.FLock(); }, true},
      {"append", {}, [](dbf::WorkArea& a) { a.Append(); }, true},
      {"change of a locked record", [](dbf::WorkArea& a) { ASSERT_TRUE(a.RLock(1)); },
       [](dbf::WorkArea& a) {
         a.FieldPut("NAME", "Neu");
         a.Commit();
       },
       true},
      {"append under the file lock",
       [](dbf::WorkArea& a) {
         ASSERT_TRUE(a.FLock());
         ASSERT_TRUE(a.Append());
         a.FieldPut("ID", 99);
       },
       [](dbf::WorkArea& a) { a.Unlock(); }, true},
  };
  return steps;
}

class TableInterferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("GETEILT.DBF");
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
};

TEST_F(TableInterferenceTest, ACutOrReplacedTableGivesAClearErrorAndIsNotWritten) {
  for (const char* deed : {"cut0", "cut10", "replace"}) {
    for (const StationStep& station : StationSteps()) {
      if (std::string(deed) == "replace" && !station.afterReplacement) continue;
      SCOPED_TRACE(std::string(deed) + ", " + station.name);
      dbftest::MakeAreaTable(path, 5);
      dbf::WorkAreas areas;
      dbf::UseOptions options;
      options.shared = true;
      ASSERT_TRUE(areas.Use(path, options));
      dbf::WorkArea& area = areas.CurrentArea();
      area.GoTo(1);
      if (station.before) station.before(area);

      ASSERT_EQ(dbftest::RunChildProcess("interfere", {folder.native("GETEILT.DBF"), deed}), 0);
      const std::string left = dbftest::ReadNative(folder.native("GETEILT.DBF"));

      std::string error;
      try {
        station.step(area);
      } catch (const rt::RuntimeError& e) {
        error = e.what();
      }
      EXPECT_NE(error.find("Datei beschädigt: "_a + path + " ("), std::string::npos) << error;
      // Closing may raise the same error again; it writes nothing either.
      try {
        areas.CloseAll();
      } catch (const rt::RuntimeError&) {
      }
      EXPECT_EQ(dbftest::ReadNative(folder.native("GETEILT.DBF")), left);
    }
  }
}

}  // namespace
