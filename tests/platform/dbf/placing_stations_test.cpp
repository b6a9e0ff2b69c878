// Stations that replace one table whole (a copy onto it, a DbCreate, a move
// onto it) while another opens it: a placing is finished by another station
// only when its writer stopped, and only its own files; an open that meets a
// placing under way waits for it and reads the table that stands; every open
// reads a whole table with its own memo texts. A table that cannot be opened
// to look whether another station holds it is not replaced, and the
// whole-file calls that answer with a Status keep the code of each error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/power_cut.h"
#include "tests/platform/dbf/sweep_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using sweeptest::In;

// The rounds each station makes in the suite's race. A run by hand sets
// QV_PLACING_ROUNDS for thousands.
constexpr int kSuiteRounds = 45;

int Rounds() {
  const char* text = std::getenv("QV_PLACING_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : kSuiteRounds;
}

// What a refused open or write answers (ReadWhole, ReplaceOnce).
constexpr const char* kPlacingRefused = "refused";

// The two source tables the writers copy and move from: A with 23 records,
// B with 17; record i is named "<letter><i>" with the memo text
// "Notiz <letter><i>", so that every record shows whether it has its own.
int CountOf(char letter) { return letter == 'A' ? 23 : 17; }

void MakeSource(const std::string& path, char letter) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbf::CreateTable(path, sweeptest::kLayout);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  options.driver = dbf::kDriverNtx;
  if (!areas.Use(path, options)) throw std::runtime_error(path);
  dbf::WorkArea& area = areas.CurrentArea();
  for (int i = 1; i <= CountOf(letter); ++i) {
    area.Append();
    const std::string name = std::string(1, letter) + std::to_string(i);
    area.FieldPut("ID", i);
    area.FieldPut("NAME", name);
    area.FieldPut("NOTIZ", "Notiz " + name);
  }
  areas.CloseAll();
}

// What an open of the table meets: "" when it read a whole table (an empty
// one, or all records of A or of B, each with its own memo text), kPlacingRefused
// when it was refused (the table held elsewhere, a placing waited for
// beyond the limit), else what was wrong.
std::string ReadWhole(const std::string& table) {
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = true;
  options.driver = dbf::kDriverNtx;
  try {
    rt::SetNetErr(false);
    if (!areas.Use(table, options)) return rt::NetErr() ? kPlacingRefused : "nicht geöffnet"_a;
    dbf::WorkArea& area = areas.CurrentArea();
    const std::uint32_t count = area.LastRec();
    char letter = 0;
    std::uint32_t seen = 0;
    for (area.GoTop(); !area.Eof(); area.Skip(1)) {
      const std::string name = rt::AllTrim(area.FieldGet("NAME").AsString());
      const std::string memo = area.FieldGet("NOTIZ").AsString();
      if (name.empty() || memo != "Notiz " + name)
        return "Satz " + std::to_string(area.RecNo()) + ": " + name + " mit '" + memo + "'";
      if (letter == 0) letter = name[0];
      if (name[0] != letter) return "Sätze zweier Tabellen: "_a + name;
      ++seen;
    }
    if (seen != count || (count != 0 && count != static_cast<std::uint32_t>(CountOf(letter))))
      return std::to_string(seen) + " von " + std::to_string(count) + " Sätzen"_a;
    areas.CloseAll();
  } catch (const dbf::RefusedError&) {
    return kPlacingRefused;
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// Whether an error of a writer is a refusal: the table or its staged name
// held by another station.
bool Refusal(const std::exception& error) {
  if (dynamic_cast<const dbf::RefusedError*>(&error)) return true;
  const auto* coded = dynamic_cast<const dbf::CodedError*>(&error);
  return coded &&
         (coded->code() == os::ErrorCode::kSharingViolation || coded->code() == os::ErrorCode::kLockViolation);
}

// One round of a writer onto T.DBF of `folder`: a copy of its source, an
// empty DbCreate, or a move of a copy of its source. "" when it was done,
// kPlacingRefused when it was refused, else the error.

std::string ReplaceOnce(const std::string& folder, char letter, int round) {
  const std::string target = In(folder, "T.DBF");
  const std::string source = In(folder, std::string(1, letter) + ".DBF");
  try {
    switch (round % 3) {
      case 0: {
        dbf::TableFile from = dbftest::OpenTable(source);
        dbf::CopyTable(from, target);
        break;
      }
      case 1: dbf::DbCreate(target, dbf::StructureToRows(sweeptest::kLayout), dbf::kDriverNtx); break;
      default: {
        const std::string moving = In(folder, std::string("M") + letter + ".DBF");
        {
          dbf::TableFile from = dbftest::OpenTable(source);
          dbf::CopyTable(from, moving);
        }
        const os::Status moved = dbf::MoveTable(moving, target);
        if (moved) break;
        const bool refused =
            moved.code() == os::ErrorCode::kSharingViolation || moved.code() == os::ErrorCode::kLockViolation;
        return refused ? kPlacingRefused : moved.message();
      }
    }
  } catch (const std::exception& error) {
    return Refusal(error) ? kPlacingRefused : error.what();
  }
  return "";
}

// A run by hand tells what each station met.
void TellCounts(const std::string& station, int done, int refused, int errors) {
  if (std::getenv("QV_PLACING_ROUNDS"))
    std::cerr << station << ": " << done << " gelungen, " << refused << " abgewiesen, " << errors << " Fehler\n";
}

// placing-writer <folder> <letter> <rounds>: replaces T.DBF round after
// round; the exit code counts the errors other than refusals (each told on
// the standard error).
int PlacingWriter(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  int errors = 0;
  int refused = 0;
  int done = 0;
  for (int round = 0; round < std::stoi(args[2]); ++round) {
    const std::string error = ReplaceOnce(args[0], args[1][0], round);
    if (error.empty()) {
      ++done;
    } else if (error == kPlacingRefused) {
      ++refused;
    } else {
      std::cerr << "Schreiber " << args[1] << ", Runde " << round << ": " << error << "\n";
      ++errors;
    }
  }
  TellCounts("Schreiber " + args[1], done, refused, errors);
  return errors > 99 ? 99 : errors;
}

// placing-opener <folder> <rounds>: opens T.DBF and reads it round after
// round; the exit code counts the opens that met anything but a whole table
// or a refusal.
int PlacingOpener(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  rt::ProcessSettings().deletedHidden = false;
  int errors = 0;
  int refused = 0;
  int read = 0;
  for (int round = 0; round < 3 * std::stoi(args[1]); ++round) {
    const std::string error = ReadWhole(In(args[0], "T.DBF"));
    if (error.empty()) {
      ++read;
    } else if (error == kPlacingRefused) {
      ++refused;
    } else {
      std::cerr << "Öffnen, Runde "_a << round << ": " << error << "\n";
      ++errors;
    }
  }
  TellCounts("Öffnen"_a, read, refused, errors);
  return errors > 99 ? 99 : errors;
}

// paused-copy <folder> <letter> <step>: copies its source onto T.DBF and
// stops before the file step `step` names ("place": the staged table taking
// its place, "write": the first write into the staged table), tells the
// parent and goes on once the gate opens. 0 when the copy returned.
int PausedCopy(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  const std::string folder = fs::path(args[0]).string();
  const std::string staged = folder + "/T.DBF.qvs";
  const bool atPlace = args[2] == "place";
  bool paused = false;
  os::RecordFileSteps([&](const os::FileStep& step) {
    if (paused) return;
    const bool place = step.kind == os::FileStepKind::kRename && step.path == staged;
    const bool write = step.kind == os::FileStepKind::kWrite && step.path == staged;
    if (atPlace ? !place : !write) return;
    paused = true;
    dbftest::ReportToParent();
    dbftest::WaitForGate();
  });
  try {
    dbf::TableFile from = dbftest::OpenTable(In(folder, std::string(1, args[1][0]) + ".DBF"));
    dbf::CopyTable(from, In(folder, "T.DBF"));
  } catch (const std::exception& error) {
    std::cerr << "Kopie " << args[1] << ": " << error.what() << "\n";
    return 1;
  }
  return paused ? 0 : 2;
}

// read-placed <folder>: tells the parent, then opens T.DBF and reads it.
// 0 when it read the copy of B whole, 1 when it was refused, 2 otherwise.
int ReadPlaced(const std::vector<std::string>& args) {
  if (args.size() != 1) return 100;
  rt::ProcessSettings().ansi = false;
  rt::ProcessSettings().deletedHidden = false;
  dbftest::ReportToParent();
  const std::string met = ReadWhole(In(args[0], "T.DBF"));
  if (met == kPlacingRefused) return 1;
  if (!met.empty()) {
    std::cerr << met << "\n";
    return 2;
  }
  return dbftest::OpenTable(In(args[0], "T.DBF")).RecordCount() == 17u ? 0 : 2;
}

const dbftest::ChildRoutine kReadPlaced("read-placed", ReadPlaced);
const dbftest::ChildRoutine kPlacingWriter("placing-writer", PlacingWriter);
const dbftest::ChildRoutine kPlacingOpener("placing-opener", PlacingOpener);
const dbftest::ChildRoutine kPausedCopy("paused-copy", PausedCopy);

class PlacingStationsTest : public ::testing::Test {
 protected:
  PlacingStationsTest() {
    fs::create_directories(work);
    rt::ProcessSettings().ansi = false;
    rt::ProcessSettings().deletedHidden = false;
    rt::SetNetErr(false);
    MakeSource(In(work, "A.DBF"), 'A');
    MakeSource(In(work, "B.DBF"), 'B');
    dbf::TableFile a = dbftest::OpenTable(In(work, "A.DBF"));
    dbf::CopyTable(a, In(work, "T.DBF"));
  }
  ~PlacingStationsTest() override {
    os::RecordFileSteps({});
    dbf::SetLockWaitLimit(0);
  }

  rt::ScopedSettings settings;
  dbftest::Folder root;
  std::string work = root.native("work");
};

}  // namespace

// Two stations replace T.DBF by copies, creations and moves while a third
// opens and reads it: nothing but refusals and waits, and every open reads
// a whole table with its own memo texts.
TEST_F(PlacingStationsTest, TwoWritersAndAnOpenerMeetOnlyRefusalsAndWholeTables) {
  const std::string rounds = std::to_string(Rounds());
  dbftest::ChildProcess a("placing-writer", {work, "A", rounds});
  dbftest::ChildProcess b("placing-writer", {work, "B", rounds});
  dbftest::ChildProcess opener("placing-opener", {work, rounds});
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(opener.Wait(), 0);
  EXPECT_EQ(ReadWhole(In(work, "T.DBF")), "");
  EXPECT_FALSE(fs::exists(work + "/T.DBF.qvs"));
  EXPECT_FALSE(fs::exists(work + "/T.DBT.qvq"));
}

// An open that meets a placing under way (its writer between the step that
// placed the files and the last one) never makes a step of it: should it
// place the file under the staged name, that could be the next writer's
// unfinished table, and its own writer would find its file gone. Here the
// open looks while the writer stands there; the writer then ends, the next
// copy begins its staged table, and only then does the open go on.
TEST_F(PlacingStationsTest, AnOpenNeverPlacesAFileOfAPlacingUnderWay) {
  dbf::SetLockWaitLimit(300);
  dbftest::ChildProcess first("paused-copy", {work, "B", "place"}, true, true);
  ASSERT_TRUE(first.WaitForReport());
  ASSERT_TRUE(fs::exists(work + "/T.DBT.qvq"));

  int firstEnd = -1;
  int secondEnd = -1;
  std::unique_ptr<dbftest::ChildProcess> second;
  bool interleaved = false;
  // The writer ends, and the next copy stops before its first write.
  auto interleave = [&] {
    if (interleaved) return;
    interleaved = true;
    first.OpenGate();
    firstEnd = first.Wait();
    second = std::make_unique<dbftest::ChildProcess>("paused-copy", std::vector<std::string>{work, "A", "write"},
                                                     true, true);
    ASSERT_TRUE(second->WaitForReport());
  };
  const std::string staged = work + "/T.DBF.qvs";
  os::RecordFileSteps([&](const os::FileStep& step) {
    if (step.kind == os::FileStepKind::kRename && step.path == staged) interleave();
  });
  const std::string opened = ReadWhole(In(work, "T.DBF"));
  os::RecordFileSteps({});
  interleave();
  EXPECT_TRUE(opened.empty() || opened == kPlacingRefused) << opened;
  EXPECT_EQ(firstEnd, 0);
  second->OpenGate();
  secondEnd = second->Wait();
  EXPECT_EQ(secondEnd, 0);
  // The last copy stands, whole, with its memo texts.
  dbf::SetLockWaitLimit(0);
  EXPECT_EQ(ReadWhole(In(work, "T.DBF")), "");
  EXPECT_EQ(dbftest::OpenTable(In(work, "T.DBF")).RecordCount(), 23u);
}

// An open that meets a placing under way waits for it, as for a lock, and
// then reads the new table whole: it is not refused for the moment of the
// placing, nor does it read the new table with the earlier memo texts.
TEST_F(PlacingStationsTest, AnOpenWaitsForAPlacingUnderWayAndReadsTheNewTable) {
  dbftest::ChildProcess writer("paused-copy", {work, "B", "place"}, true, true);
  ASSERT_TRUE(writer.WaitForReport());
  dbftest::ChildProcess opener("read-placed", {work}, false, true);
  ASSERT_TRUE(opener.WaitForReport());
  writer.OpenGate();
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(opener.Wait(), 0);
}

// A writer killed at each step of a copy onto the table, then the next copy
// begins (stopped before its first write) while an open reads the table:
// the open finishes the stopped placing or leaves the earlier table, never
// places the next copy's file, and the next copy ends whole.
TEST_F(PlacingStationsTest, AStoppedPlacingIsFinishedByTheNextOpenAtEachStep) {
  const std::string start = root.native("start");
  fs::create_directories(start);
  for (const char* name : {"A.DBF", "A.DBT", "B.DBF", "B.DBT", "T.DBF", "T.DBT"})
    fs::copy_file(work + "/" + name, start + "/" + name);
  int finished = 0;
  for (std::uint64_t step = 1; step < 200 && finished == 0; ++step) {
    SCOPED_TRACE("Schritt " + std::to_string(step));
    fs::remove_all(work);
    fs::copy(start, work);
    const int killed = dbftest::RunChildProcess("kill-copy", {work, "B", std::to_string(step)});
    if (killed == 0) ++finished;
    ASSERT_TRUE(killed == 0 || killed == -1) << killed;
    // The next open finishes a stopped placing and reads the earlier table
    // or the copy, each whole.
    EXPECT_EQ(ReadWhole(In(work, "T.DBF")), "");
    EXPECT_FALSE(fs::exists(work + "/T.DBT.qvq"));
    const std::uint32_t count = dbftest::OpenTable(In(work, "T.DBF")).RecordCount();
    EXPECT_TRUE(count == 23u || count == 17u) << count;
    dbftest::ChildProcess next("paused-copy", {work, "A", "write"}, true, true);
    ASSERT_TRUE(next.WaitForReport());
    const std::string beside = ReadWhole(In(work, "T.DBF"));
    EXPECT_TRUE(beside.empty() || beside == kPlacingRefused) << beside;
    next.OpenGate();
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_EQ(ReadWhole(In(work, "T.DBF")), "");
    EXPECT_EQ(dbftest::OpenTable(In(work, "T.DBF")).RecordCount(), 23u);
    EXPECT_FALSE(fs::exists(work + "/T.DBT.qvq"));
  }
  EXPECT_EQ(finished, 1);
}

// A power cut at each step of a copy onto the table, as each part of what
// was not yet on the disk may reach it: the next open finishes what stands
// of the placing and reads the earlier table or the copy, whole, and the
// next copy replaces it.
TEST_F(PlacingStationsTest, AStoppedPlacingIsFinishedByTheNextOpenAfterAPowerCutAtEachStep) {
  const std::map<std::string, std::string> start = sweeptest::FilesOf(work);
  std::vector<sweeptest::Recorded> steps;
  {
    dbf::TableFile from = dbftest::OpenTable(In(work, "B.DBF"));
    os::RecordFileSteps(sweeptest::Record(steps));
    dbf::CopyTable(from, In(work, "T.DBF"));
    os::RecordFileSteps({});
  }
  const sweeptest::PowerCut cut(steps, start);
  int states = 0;
  for (std::size_t point = 0; point <= steps.size(); ++point) {
    for (const auto keep : {sweeptest::PowerCut::Keep::kNone, sweeptest::PowerCut::Keep::kAll,
                            sweeptest::PowerCut::Keep::kSome, sweeptest::PowerCut::Keep::kAllButFolders}) {
      SCOPED_TRACE("Schritt " + std::to_string(point) + ", Art " + std::to_string(static_cast<int>(keep)));
      sweeptest::LayDown(work, cut.At(point, keep, static_cast<std::uint32_t>(point)));
      ++states;
      EXPECT_EQ(ReadWhole(In(work, "T.DBF")), "");
      EXPECT_FALSE(fs::exists(work + "/T.DBT.qvq"));
      const std::uint32_t count = dbftest::OpenTable(In(work, "T.DBF")).RecordCount();
      EXPECT_TRUE(count == 23u || count == 17u) << count;
      dbf::TableFile a = dbftest::OpenTable(In(work, "A.DBF"));
      EXPECT_EQ(dbftest::ErrorOf([&] { dbf::CopyTable(a, In(work, "T.DBF")); }), "");
      EXPECT_EQ(ReadWhole(In(work, "T.DBF")), "");
      EXPECT_EQ(dbftest::OpenTable(In(work, "T.DBF")).RecordCount(), 23u);
    }
  }
  EXPECT_GT(states, 20);
}

namespace {

// kill-copy <folder> <letter> <step>: copies its source onto T.DBF, killed
// at the file step `step` (0 when it completes first).
int KillCopy(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  const std::string folder = args[0];
  dbf::TableFile from = dbftest::OpenTable(In(folder, std::string(1, args[1][0]) + ".DBF"));
  os::KillAtFileStep(std::stoull(args[2]));
  try {
    dbf::CopyTable(from, In(folder, "T.DBF"));
  } catch (const std::exception&) {
    return 1;
  }
  os::KillAtFileStep(0);
  return 0;
}

const dbftest::ChildRoutine kKillCopy("kill-copy", KillCopy);

// A whole write onto B.DBF of a folder: copy, DbCreate, move.
struct WholeReplacing {
  const char* name;
  std::function<os::Status(const std::string& folder)> run;
};

os::Status StatusOfCall(const std::function<void()>& call) {
  try {
    call();
  } catch (const dbf::CodedError& error) {
    return os::Status(error.code(), error.what());
  } catch (const std::exception& error) {
    return os::Status(os::ErrorCode::kGeneralFailure, error.what());
  }
  return {};
}

const std::vector<WholeReplacing>& WholeReplacings() {
  static const std::vector<WholeReplacing> calls = {
      {"copy",
       [](const std::string& folder) {
         return StatusOfCall([&] {
           dbf::TableFile q = dbftest::OpenTable(In(folder, "Q.DBF"));
           dbf::CopyTable(q, In(folder, "B.DBF"));
         });
       }},
      {"DbCreate",
       [](const std::string& folder) {
         return StatusOfCall([&] {
           dbf::DbCreate(In(folder, "B.DBF"), dbf::StructureToRows(sweeptest::kLayout), dbf::kDriverCdx);
         });
       }},
      {"move", [](const std::string& folder) { return dbf::MoveTable(In(folder, "Q.DBF"), In(folder, "B.DBF")); }},
  };
  return calls;
}

class HeldTargetCheckTest : public ::testing::Test, protected sweeptest::SweepFolders {
 protected:
  HeldTargetCheckTest() {
    dbf::CreateTable(In(start, "Q.DBF"), sweeptest::kLayout);
    Reset();
  }
  ~HeldTargetCheckTest() override { os::FailOpenOf({}, 0); }
};

}  // namespace

// A target that cannot be opened to look whether another station holds it
// (no right to write it, no descriptor left) is refused, naming the file and
// the reason, with the code of the failure: the station that has it open
// goes on with its table, its memo texts and its bag.
TEST_F(HeldTargetCheckTest, ATargetThatCannotBeOpenedToCheckIsRefused) {
  struct Failure {
    int error;
    os::ErrorCode code;
  };
  for (const Failure failure : {Failure{EACCES, os::ErrorCode::kAccessDenied},
                                Failure{EMFILE, os::ErrorCode::kTooManyOpenFiles}}) {
    for (const WholeReplacing& call : WholeReplacings()) {
      SCOPED_TRACE(std::string(call.name) + ", errno " + std::to_string(failure.error));
      Reset();
      const std::string table = dbftest::ReadNative(work + "/B.DBF");
      const std::string memo = dbftest::ReadNative(work + "/B.DBT");
      dbftest::ChildProcess station("hold-bag-table", {work}, true, true);
      ASSERT_TRUE(station.WaitForReport());

      os::FailOpenOf(work + "/B.DBF", failure.error);
      const os::Status status = call.run(work);
      os::FailOpenOf({}, 0);
      EXPECT_FALSE(status);
      EXPECT_EQ(status.code(), failure.code) << status.message();
      EXPECT_NE(status.message().find(In(work, "B.DBF")), std::string::npos) << status.message();
      EXPECT_NE(status.message().find("nicht prüfen"_a), std::string::npos) << status.message();
      EXPECT_TRUE(dbftest::ReadNative(work + "/B.DBF") == table);
      EXPECT_TRUE(dbftest::ReadNative(work + "/B.DBT") == memo);
      EXPECT_TRUE(fs::exists(work + "/Q.DBF"));
      EXPECT_FALSE(fs::exists(work + "/B.DBF.qvs"));

      station.OpenGate();
      EXPECT_EQ(station.Wait(), 0);
    }
  }
  // A target that does not exist is made.
  for (const WholeReplacing& call : WholeReplacings()) {
    SCOPED_TRACE(call.name);
    Reset();
    fs::remove(work + "/B.DBF");
    EXPECT_TRUE(call.run(work)) << call.name;
    EXPECT_TRUE(fs::exists(work + "/B.DBF"));
  }
}

// A move or a replacement answers each failure with its own code: another
// station's hold, a full disk, a failing device, a refused right.
TEST_F(HeldTargetCheckTest, AMoveAnswersEachFailureWithItsOwnCode) {
  struct Case {
    const char* name;
    std::function<void()> arm;
    os::ErrorCode code;
  };
  const std::vector<Case> cases = {
      {"disk full", [] { os::FailAtFileStep(1); }, os::ErrorCode::kDiskFull},
      {"device", [] { os::FailAtSync(1); }, os::ErrorCode::kGeneralFailure},
      {"no right", [this] { os::FailOpenOf(work + "/Q.DBF", EACCES); }, os::ErrorCode::kAccessDenied},
  };
  for (const bool move : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (move ? ", move" : ", replace"));
      Reset();
      const std::string table = dbftest::ReadNative(work + "/B.DBF");
      c.arm();
      const os::Status status = move ? dbf::MoveTable(In(work, "Q.DBF"), In(work, "B.DBF"))
                                     : dbf::ReplaceTableWith(In(work, "Q.DBF"), In(work, "B.DBF"));
      os::FailAtFileStep(0);
      os::FailAtSync(0);
      os::FailOpenOf({}, 0);
      EXPECT_FALSE(status);
      EXPECT_EQ(status.code(), c.code) << status.message();
      EXPECT_TRUE(dbftest::ReadNative(work + "/B.DBF") == table);
    }
    // Another station's hold.
    SCOPED_TRACE(move ? "held, move" : "held, replace");
    Reset();
    dbftest::ChildProcess station("hold-bag-table", {work}, true, true);
    ASSERT_TRUE(station.WaitForReport());
    const os::Status status = move ? dbf::MoveTable(In(work, "Q.DBF"), In(work, "B.DBF"))
                                   : dbf::ReplaceTableWith(In(work, "Q.DBF"), In(work, "B.DBF"));
    EXPECT_EQ(status.code(), os::ErrorCode::kSharingViolation) << status.message();
    station.OpenGate();
    EXPECT_EQ(station.Wait(), 0);
  }
}
