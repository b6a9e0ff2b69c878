// A work area's open beside a placing of a new table that its writer left
// when it stopped (staged_file.h): a station that cannot finish it (read
// rights only) never reads the new table with the earlier memo texts or
// bag, and an open that finishes it keeps its locks on the table it reads.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/cdx_format.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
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

// The table copied onto the targets: 9 records, record i named "Q<i>"
// with the memo text "Quelle <i>" (the targets hold 6, with other texts).
constexpr int kCopied = 9;

void MakeCopySource(const std::string& path) {
  dbf::CreateTable(path, sweeptest::kLayout);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(path, options)) throw std::runtime_error(path);
  dbf::WorkArea& area = areas.CurrentArea();
  for (int i = 1; i <= kCopied; ++i) {
    area.Append();
    area.FieldPut("ID", i);
    area.FieldPut("NAME", "Q" + std::to_string(i));
    area.FieldPut("NOTIZ", "Quelle " + std::to_string(i));
  }
  areas.CloseAll();
}

// stopped-copy <folder> <target> <rename|erase> <name> [freeze]: copies
// Q.DBF of the folder onto the target and is killed before the first step
// of that kind on the file <name> of the folder: the placing stands as a
// writer that stopped there leaves it. With "freeze" it tells its parent
// and stops there instead (SIGSTOP), holding what it holds: a frozen
// station.
int StoppedCopy(const std::vector<std::string>& args) {
  if (args.size() != 4 && args.size() != 5) return 100;
  rt::ProcessSettings().ansi = false;
  const std::string folder = args[0];
  const os::FileStepKind kind = args[2] == "erase" ? os::FileStepKind::kErase : os::FileStepKind::kRename;
  const std::string name = args[3];
  const bool freeze = args.size() == 5 && args[4] == "freeze";
  os::RecordFileSteps([&](const os::FileStep& step) {
    if (step.kind != kind || fs::path(step.path).filename().string() != name) return;
    if (!freeze) ::kill(::getpid(), SIGKILL);
    dbftest::ReportToParent();
    ::kill(::getpid(), SIGSTOP);
  });
  dbf::TableFile from = dbftest::OpenTable(In(folder, "Q.DBF"));
  dbf::CopyTable(from, In(folder, args[1]));
  return 0;
}

const dbftest::ChildRoutine kStoppedCopy("stopped-copy", StoppedCopy);

// What a work area reads of a table that should be the copy: "" when it
// reads every record of it with its own memo text, and the bag's tag ID,
// where a bag stands, holds each record once;
// "refused: <text>" when the open was refused; else what was wrong.
std::string ReadCopy(const std::string& table, const std::string& driver, bool readOnly) {
  try {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    options.readOnly = readOnly;
    options.driver = driver;
    if (!areas.Use(table, options)) return "nicht geöffnet"_a;
    dbf::WorkArea& area = areas.CurrentArea();
    if (area.LastRec() != static_cast<std::uint32_t>(kCopied)) return std::to_string(area.LastRec()) + " Sätze"_a;
    for (std::uint32_t recno = 1; recno <= area.LastRec(); ++recno) {
      area.GoTo(recno);
      const std::string name = rt::AllTrim(area.FieldGet("NAME").AsString());
      const std::string memo = area.FieldGet("NOTIZ").AsString();
      if (name != "Q" + std::to_string(recno) || memo != "Quelle " + std::to_string(recno))
        return "Satz " + std::to_string(recno) + ": " + name + " mit '" + memo + "'";
    }
    // The bag's tag where a bag stands (a copy placed whole leaves none).
    if (driver == sweeptest::kBag.driver) (void)area.SetOrder("ID");
    int walked = 0;
    for (area.GoTop(); !area.Eof(); area.Skip(1)) ++walked;
    if (walked != kCopied) return std::to_string(walked) + " Schlüssel"_a;
  } catch (const dbf::RefusedError& error) {
    return std::string("refused: ") + error.what();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

class OpenBesidePlacingTest : public ::testing::Test, protected sweeptest::SweepFolders {
 protected:
  OpenBesidePlacingTest() {
    rt::ProcessSettings().deletedHidden = false;
    MakeCopySource(In(start, "Q.DBF"));
    Reset();
  }
  ~OpenBesidePlacingTest() override {
    os::FailWritableOpensIn({}, 0);
    dbf::SetAfterOpenLock({});
    dbf::SetBeforeSourceHold({});
    dbf::SetLockWaitLimit(0);
  }
  sweeptest::Disarm disarm;
};

}  // namespace

// A copy onto a table with a memo file (and with a structural bag, or NTX
// files) stopped between the steps that place it: a station whose opens
// for writing are refused (read rights only) cannot finish it, and its
// open is refused, naming the table, as beside a placing under way; it
// never reads the new records with the earlier memo texts or bag. The next
// station that may write finishes the placing, and every station then
// reads the copy whole.
TEST_F(OpenBesidePlacingTest, AStationThatCannotFinishAStoppedPlacingIsRefused) {
  struct Case {
    const char* name;
    const sweeptest::Kind& kind;
    const char* step;
    const char* file;
  };
  const std::vector<Case> cases = {
      {"bag, table placed, bag still there", sweeptest::kBag, "erase", "B.cdx"},
      {"bag, table placed, bag erased", sweeptest::kBag, "rename", "B.DBT.qvq"},
      {"ntx, table placed", sweeptest::kNtx, "rename", "T.DBT.qvq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ASSERT_EQ(dbftest::RunChildProcess("stopped-copy", {work, c.kind.table, c.step, c.file}), -1);
    const std::string table = In(work, c.kind.table);
    const std::string placed = work + "/" + fs::path(c.kind.table).stem().string() + ".DBT.qvq";
    ASSERT_TRUE(fs::exists(placed));

    os::FailWritableOpensIn(work, EACCES);
    const std::string met = ReadCopy(table, c.kind.driver, true);
    os::FailWritableOpensIn({}, 0);
    EXPECT_EQ(met.rfind("refused: ", 0), 0u) << met;
    EXPECT_NE(met.find(table), std::string::npos) << met;
    EXPECT_NE(met.find("ersetzt"), std::string::npos) << met;

    EXPECT_EQ(ReadCopy(table, c.kind.driver, false), "");
    EXPECT_FALSE(fs::exists(placed));
    os::FailWritableOpensIn(work, EACCES);
    EXPECT_EQ(ReadCopy(table, c.kind.driver, true), "");
    os::FailWritableOpensIn({}, 0);
  }
}

// A placing whose step that places it falls between a work area's open
// lock and its read of the table (a writer that placed and stopped there):
// the open finishes it, and the area's locks then lie on the table it
// reads. While it holds record 1, a second area can lock neither record 1
// nor the file.
TEST_F(OpenBesidePlacingTest, AnOpenThatFinishesAPlacingLocksTheTableItReads) {
  for (const sweeptest::Kind* kind : {&sweeptest::kNtx, &sweeptest::kBag}) {
    SCOPED_TRACE(kind->table);
    Reset();
    const std::string stem = fs::path(kind->table).stem().string();
    const std::string placed = work + "/" + stem + ".DBT.qvq";
    // The copy stopped just after its step that places it; that step is
    // taken back and made again by the hook below, after the open's lock.
    ASSERT_EQ(dbftest::RunChildProcess("stopped-copy", {work, kind->table, "rename", stem + ".DBF.qvs"}), -1);
    ASSERT_TRUE(fs::exists(placed));
    fs::rename(placed, work + "/" + stem + ".DBT.qvs");
    bool stepped = false;
    dbf::SetAfterOpenLock([&](std::string_view) {
      if (stepped) return;
      stepped = true;
      fs::rename(work + "/" + stem + ".DBT.qvs", placed);
    });
    const std::string table = In(work, kind->table);
    dbf::WorkAreas first;
    dbf::UseOptions options;
    options.shared = true;
    options.driver = kind->driver;
    ASSERT_TRUE(first.Use(table, options));
    dbf::SetAfterOpenLock({});
    EXPECT_TRUE(stepped);
    EXPECT_FALSE(fs::exists(placed));
    dbf::WorkArea& area = first.CurrentArea();
    EXPECT_EQ(area.LastRec(), static_cast<std::uint32_t>(kCopied));
    ASSERT_TRUE(area.RLock(1));

    dbf::WorkAreas second;
    ASSERT_TRUE(second.Use(table, options));
    EXPECT_FALSE(second.CurrentArea().RLock(1));
    EXPECT_FALSE(second.CurrentArea().FLock());
    // Nor does an exclusive open find the table free.
    dbf::WorkAreas third;
    dbf::UseOptions exclusive = options;
    exclusive.shared = false;
    EXPECT_FALSE(third.Use(table, exclusive));
    second.CloseAll();
    first.CloseAll();
    EXPECT_EQ(ReadCopy(table, kind->driver, false), "");
  }
}

// A new structural bag that takes the old one's place (a bag rebuilt, a
// table packed or copied onto at another station) between a work area's
// open lock on the bag and its read of it: the area reads the bag its lock
// lies on, so a second area finds the bag open beside it, and the second
// area's close leaves the sync mark of the first area's change standing
// (the mark that has the next open rebuild the bag after a power cut).
TEST_F(OpenBesidePlacingTest, AnOpenOfABagReplacedMeanwhileLocksTheBagItReads) {
  const std::string table = In(work, sweeptest::kBag.table);
  const std::string bag = work + "/B.cdx";
  const std::string newBag = work + "/B.cdx.neu";
  fs::copy_file(bag, newBag);
  bool placed = false;
  dbf::SetAfterOpenLock([&](std::string_view path) {
    if (placed || !rt::Upper(std::string(path)).ends_with("B.CDX")) return;
    placed = true;
    fs::rename(newBag, bag);
  });
  dbf::UseOptions options;
  options.shared = true;
  options.driver = sweeptest::kBag.driver;
  dbf::WorkAreas first;
  ASSERT_TRUE(first.Use(table, options));
  dbf::SetAfterOpenLock({});
  ASSERT_TRUE(placed);

  auto openElsewhere = [&] {
    auto file = os::File::Open(bag, os::Access::kReadWrite);
    if (!file) throw std::runtime_error(bag);
    return dbf::OpenElsewhere(*file, dbf::kCdxOpenLock);
  };
  auto syncMarked = [&] {
    std::ifstream in(bag, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(dbf::cdx::kSyncMarkOffset));
    return in.get() == 1;
  };
  EXPECT_TRUE(openElsewhere());

  dbf::WorkArea& area = first.CurrentArea();
  area.GoTo(1);
  ASSERT_TRUE(area.RLock(1));
  area.FieldPut("ID", 900);
  area.Commit();
  area.Unlock();
  ASSERT_TRUE(syncMarked());
  {
    dbf::WorkAreas second;
    ASSERT_TRUE(second.Use(table, options));
    second.CloseAll();
  }
  EXPECT_TRUE(syncMarked());
  first.CloseAll();
  EXPECT_FALSE(syncMarked());
  EXPECT_FALSE(openElsewhere());
}

// A table that a move or a replacement reads as its source, met with a
// copy onto it stopped between the steps that place it: the placing is
// finished first, and what takes the target's place is the copy whole,
// never its new records with the earlier memo texts.
TEST_F(OpenBesidePlacingTest, AStoppedPlacingOntoTheSourceOfAMoveIsFinishedFirst) {
  struct Case {
    const char* name;
    std::function<os::Status(const std::string& from, const std::string& to)> run;
  };
  const std::vector<Case> cases = {
      {"move", [](const std::string& from, const std::string& to) { return dbf::MoveTable(from, to); }},
      {"replace", [](const std::string& from, const std::string& to) { return dbf::ReplaceTableWith(from, to); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ASSERT_EQ(dbftest::RunChildProcess("stopped-copy", {work, "T.DBF", "rename", "T.DBT.qvq"}), -1);
    ASSERT_TRUE(fs::exists(work + "/T.DBT.qvq"));
    const os::Status status = c.run(In(work, "T.DBF"), In(work, "B.DBF"));
    EXPECT_TRUE(status) << status.message();
    EXPECT_EQ(ReadCopy(In(work, "B.DBF"), sweeptest::kBag.driver, false), "");
  }
}

// A copy onto the source of a move or a replacement that places its files
// exactly between the call's finish of stopped placings on the source and
// its hold on the source, and stops before its last step (killed, or
// frozen with its locks held): what takes the target's place is the copy
// with its own memo texts, or the call fails with an error; never the new
// records with the earlier memo texts and an answer of ok.
TEST_F(OpenBesidePlacingTest, APlacingOntoTheSourceJustBeforeItsHoldIsNeverReadWithTheEarlierMemoTexts) {
  struct Call {
    const char* name;
    std::function<os::Status(const std::string& from, const std::string& to)> run;
    bool moves;
  };
  const std::vector<Call> calls = {
      {"move", [](const std::string& from, const std::string& to) { return dbf::MoveTable(from, to); }, true},
      {"replace", [](const std::string& from, const std::string& to) { return dbf::ReplaceTableWith(from, to); },
       false},
  };
  struct Stop {
    const char* name;
    const char* step;
    const char* file;  // with the source's stem before it
    bool frozen;
  };
  const std::vector<Stop> stops = {
      {"killed before its last step", "rename", ".DBT.qvq", false},
      {"killed before the table takes its place", "rename", ".DBF.qvs", false},
      {"frozen before its last step", "rename", ".DBT.qvq", true},
  };
  // The source with NTX files onto the table with a bag, and the other way.
  const std::vector<std::pair<const sweeptest::Kind*, const sweeptest::Kind*>> tables = {
      {&sweeptest::kNtx, &sweeptest::kBag}, {&sweeptest::kBag, &sweeptest::kNtx}};
  dbf::SetLockWaitLimit(200);
  for (const Call& call : calls) {
    for (const auto& [source, target] : tables) {
      for (const Stop& stop : stops) {
        SCOPED_TRACE(std::string(call.name) + ", " + source->table + " onto " + target->table + ", " + stop.name);
        Reset();
        const std::string from = In(work, source->table);
        const std::string stem = fs::path(source->table).stem().string();
        const std::vector<std::string> copyArgs = {work, source->table, stop.step, stem + stop.file};
        std::optional<dbftest::ChildProcess> frozen;
        int placings = 0;
        dbf::SetBeforeSourceHold([&](std::string_view path) {
          if (placings++ > 0) return;
          EXPECT_EQ(std::string(path), from);
          if (stop.frozen) {
            std::vector<std::string> frozenArgs = copyArgs;
            frozenArgs.push_back("freeze");
            frozen.emplace("stopped-copy", frozenArgs, false, true);
            EXPECT_TRUE(frozen->WaitForReport());
          } else {
            EXPECT_EQ(dbftest::RunChildProcess("stopped-copy", copyArgs), -1);
          }
          // The copy's step that places its files was made.
          EXPECT_TRUE(fs::exists(work + "/" + stem + ".DBT.qvq"));
        });
        const os::Status status = call.run(from, In(work, target->table));
        dbf::SetBeforeSourceHold({});
        ASSERT_EQ(placings, 1);
        frozen.reset();
        if (stop.frozen) {
          EXPECT_FALSE(status) << "the target: " << ReadCopy(In(work, target->table), target->driver, false);
        } else {
          EXPECT_TRUE(status) << status.message();
          EXPECT_EQ(ReadCopy(In(work, target->table), target->driver, false), "");
          // A move leaves nothing of its source, nor a placing that would
          // put the copy back there.
          std::vector<std::string> left;
          for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
            const std::string name = entry.path().filename().string();
            if (rt::Upper(name).starts_with(stem + ".")) left.push_back(name);
          }
          if (call.moves) EXPECT_EQ(left, std::vector<std::string>{});
        }
      }
    }
  }
}
