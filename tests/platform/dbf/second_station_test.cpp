// A second station as a process beside this one: copies of a shared table
// taken while the other station stores its units, and a record count that
// another program raised beyond the records the file holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dbf/dbf_header.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

using dbftest::ErrorOf;

// Exit codes of the helpers.
constexpr int kDone = 0;
constexpr int kOpenRefused = 4;
constexpr int kRefusedAsDamaged = 5;
constexpr int kOtherError = 6;
constexpr int kWrittenAnyway = 7;

bool Use(dbf::WorkAreas& areas, const std::string& path, const std::string& driver) {
  dbf::UseOptions options;
  options.shared = true;
  options.driver = driver;
  if (!areas.Use(path, options)) return false;
  if (driver == "DBFCDX") return true;  // the structural bag opens with the table
  const std::string index = path.substr(0, path.size() - 4) + ".NTX";
  return areas.CurrentArea().OrderListAdd(index);
}

// The table the saves and copies work on: records 1..10 named "R<id>",
// records 2 and 9 named "S0", and an index on NAME (an NTX file beside it,
// or the structural bag's tag).
void MakeSavedTable(const std::string& path, const std::string& driver) {
  dbftest::MakeAreaTable(path, 10);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  options.driver = driver;
  if (!areas.Use(path, options)) throw std::runtime_error("refused");
  dbf::WorkArea& area = areas.CurrentArea();
  for (std::uint32_t recno : {2u, 9u}) {
    area.GoTo(recno);
    area.FieldPut("NAME", "S0");
  }
  dbf::OrderCreation creation;
  if (driver == "DBFCDX") {
    creation.tag = "NAME";
  } else {
    creation.bag = path.substr(0, path.size() - 4) + ".NTX";
  }
  creation.keyExpression = "NAME";
  area.OrderCreate(creation);
  areas.CloseAll();
}

// saves <path> <driver> <stop file>: until the stop file stands, stores
// unit k = 1, 2, ... under the file lock: records 2 and 9 named "S<k>" and
// one record appended, named "S<k>" with the ID 10 + k (so that a sort by
// ID keeps the record order). Reports after the first unit.
int StoreSaves(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  dbf::WorkAreas areas;
  if (!Use(areas, args[0], args[1])) return kOpenRefused;
  dbf::WorkArea& area = areas.CurrentArea();
  for (int k = 1; !std::filesystem::exists(args[2]); ++k) {
    while (!area.FLock()) {
      if (!rt::NetErr()) return kOtherError;
    }
    const std::string name = "S" + std::to_string(k);
    for (std::uint32_t recno : {2u, 9u}) {
      area.GoTo(recno);
      area.FieldPut("NAME", name);
    }
    if (!area.Append(false)) return kOtherError;
    area.FieldPut("ID", 10 + k);
    area.FieldPut("NAME", name);
    area.Commit();
    area.Unlock();
    if (k == 1) dbftest::ReportToParent();
  }
  areas.CloseAll();
  return kDone;
}

// What a copy holds of the saves: empty when each unit is in it whole or not
// at all (records 2 and 9 and the last appended one of one unit), else what
// does not fit.
std::string HalfUnits(const std::string& copy) {
  dbf::TableFile t = dbftest::OpenTable(copy);
  const std::uint32_t units = t.RecordCount() - 10;
  const std::string wanted = rt::PadR("S" + std::to_string(units), 10);
  std::string names;
  for (std::uint32_t recno : {2u, 9u, t.RecordCount()}) {
    if (recno == 10) continue;  // no unit yet: nothing appended
    t.GoTo(recno);
    const std::string name = t.GetField("NAME").AsString();
    if (name != wanted) names += std::to_string(recno) + ": " + name + " ";
  }
  return names.empty() ? names : std::to_string(t.RecordCount()) + " Datensätze, "_a + names;
}

// open <path>: the next station's shared open of the table. kDone when it
// opened, kRefusedAsDamaged when it was refused as damaged naming the file.
int OpenNext(const std::vector<std::string>& args) {
  if (args.size() != 1) return 100;
  dbf::WorkAreas areas;
  try {
    if (!dbftest::OpenShared(areas, args[0])) return kOpenRefused;
  } catch (const rt::RuntimeError& error) {
    const std::string text = error.what();
    return text.find("beschädigt"_a) != std::string::npos && text.find(args[0]) != std::string::npos
               ? kRefusedAsDamaged
               : kOtherError;
  }
  return kDone;
}

// write <path> <how>: opens the table shared, locks record 5 and reports;
// once the gate opens, writes: "change" names record 5 anew and unlocks,
// "append" appends a record. kRefusedAsDamaged when the write raised
// "Datei beschädigt" naming the file, kWrittenAnyway when it went through.
int WriteAfterGate(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  dbf::WorkAreas areas;
  if (!dbftest::OpenShared(areas, args[0])) return kOpenRefused;
  dbf::WorkArea& area = areas.CurrentArea();
  area.GoTo(5);
  if (!area.RLock()) return kOtherError;
  dbftest::ReportToParent();
  dbftest::WaitForGate();
  const std::string error = ErrorOf([&] {
    if (args[1] == "change") {
      area.FieldPut("NAME", "GEAENDERT");
      area.Unlock();
    } else if (!area.Append()) {
      throw rt::RuntimeError("refused");
    }
  });
  (void)ErrorOf([&] { areas.CloseAll(); });
  if (error.empty()) return kWrittenAnyway;
  return error.find("beschädigt"_a) != std::string::npos && error.find(args[0]) != std::string::npos
             ? kRefusedAsDamaged
             : kOtherError;
}

const dbftest::ChildRoutine kSaves("saves", StoreSaves);
const dbftest::ChildRoutine kOpenNext("open", OpenNext);
const dbftest::ChildRoutine kWriteAfterGate("write", WriteAfterGate);

class SecondStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("T.DBF");
  }

  // The header's record count, raised as another program may raise it.
  // Written in place: the file stays the one the stations opened.
  void SetCount(std::uint32_t count) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    std::fstream file(folder.native("T.DBF"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(dbf::kRecordCountOffset));
    file.write(bytes, 4);
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
};

}  // namespace

// Copies of a shared table, and sorted copies, taken while another station
// stores units of two changed records and an append under the file lock
// hold each unit whole or not at all, NTX and CDX.
TEST_F(SecondStationTest, ACopyBesideAnotherStationsSavesHoldsWholeUnits) {
  struct Case {
    const char* driver;
    bool sorted;
  };
  for (const Case& c : {Case{"DBFNTX", false}, Case{"DBFCDX", false}, Case{"DBFNTX", true}}) {
    const std::string driver = c.driver;
    SCOPED_TRACE(driver + (c.sorted ? ", sorted" : ""));
    std::filesystem::remove_all(folder.native(""));
    std::filesystem::create_directories(folder.native(""));
    MakeSavedTable(path, driver);
    const std::string stop = folder.native("STOP");
    dbftest::ChildProcess saves("saves", {path, driver, stop}, false, true);
    ASSERT_TRUE(saves.started());
    ASSERT_TRUE(saves.WaitForReport());
    dbf::WorkAreas areas;
    ASSERT_TRUE(Use(areas, path, driver));
    dbf::WorkArea& area = areas.CurrentArea();
    int half = 0;
    for (int i = 0; i < 60; ++i) {
      const std::string copy = folder.win("K.DBF");
      area.LastRec();
      if (c.sorted) {
        area.Sort(copy, {"ID"});
      } else {
        area.Copy(copy);
      }
      if (const std::string found = HalfUnits(copy); !found.empty()) {
        ADD_FAILURE() << "copy " << i << ": " << found;
        if (++half == 3) break;
      }
    }
    areas.CloseAll();
    dbftest::WriteNative(stop, "");
    EXPECT_EQ(saves.Wait(), kDone);
  }
}

// A header count beyond the records the file holds: a few records ahead is
// what stopped appends leave (set back by the next open that holds the
// table exclusively); further ahead it is damage, refused naming the file, and
// nothing is written: not at the next station's open, and not by a station
// that has the table open and writes (a record change, an append).
TEST_F(SecondStationTest, ACountFarBeyondTheFileIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::uint32_t count;
    const char* write;  // empty: the next station's open
    int outcome;
  };
  const Case cases[] = {
      {"a stopped append's count", 28, "", kDone},
      {"three stopped appends", 30, "", kDone},
      {"1000", 1000, "", kRefusedAsDamaged},
      {"2^31 - 1", 0x7FFFFFFFu, "", kRefusedAsDamaged},
      {"2^32 - 1", 0xFFFFFFFFu, "", kRefusedAsDamaged},
      {"1000 under a station's record change", 1000, "change", kRefusedAsDamaged},
      {"1000 under a station's append", 1000, "append", kRefusedAsDamaged},
      {"2^32 - 1 under a station's record change", 0xFFFFFFFFu, "change", kRefusedAsDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbftest::MakeAreaTable(path, 27);
    int outcome = -1;
    if (std::string(c.write).empty()) {
      SetCount(c.count);
      const std::string raised = dbftest::ReadNative(folder.native("T.DBF"));
      outcome = dbftest::RunChildProcess("open", {path});
      if (c.outcome != kDone) {
        EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), raised);
      } else {
        EXPECT_EQ(dbftest::OpenTable(path).RecordCount(), 27u);
      }
    } else {
      dbftest::ChildProcess station("write", {path, c.write}, true, true);
      ASSERT_TRUE(station.started());
      ASSERT_TRUE(station.WaitForReport());
      SetCount(c.count);
      const std::string raised = dbftest::ReadNative(folder.native("T.DBF"));
      station.OpenGate();
      outcome = station.Wait();
      EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), raised);
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}
