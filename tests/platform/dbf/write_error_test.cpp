// Write errors and damaged files meet by the engine: a full disk (a file
// size limit on this process) during appends, index updates, packs, sorts
// and rebuilds, and damage that is cheap to see at open. Nothing may be
// lost or cut, no wrong answer given silently.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/ntx_index.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/work_area_test_util.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/run_command.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using qvtest::FileSizeLimit;

namespace {

using dbftest::ErrorOf;

std::string Pad(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

bool NativeExists(const std::string& native) { return std::filesystem::exists(native); }

class WriteErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("T.DBF");
  }
  void TearDown() override { areas.CloseAll(); }

  dbf::WorkArea& Use(bool shared) {
    dbf::UseOptions options;
    options.shared = shared;
    EXPECT_TRUE(areas.Use(path, options));
    return areas.CurrentArea();
  }

  void CreateIndex(dbf::WorkArea& area, const std::string& bag, const std::string& key) {
    dbf::OrderCreation creation;
    creation.bag = folder.win(bag);
    creation.keyExpression = key;
    ASSERT_TRUE(area.OrderCreate(creation)) << bag;
  }

  // A new table T.DBF, shared, with two indexes in its order list: long keys
  // in LANG.NTX (a page holds a few), short ones in KURZ.NTX.
  dbf::WorkArea& UseWithLongAndShortKeys() {
    dbf::CreateTable(path, {{"LANG", 'C', 200, 0}, {"KURZ", 'C', 5, 0}});
    dbf::WorkArea& area = Use(true);
    CreateIndex(area, "LANG.NTX", "LANG");
    CreateIndex(area, "KURZ.NTX", "KURZ");
    area.OrderListClear();
    EXPECT_TRUE(area.OrderListAdd(folder.win("LANG.NTX")));
    EXPECT_TRUE(area.OrderListAdd(folder.win("KURZ.NTX")));
    return area;
  }

  std::uint64_t Size(const std::string& name) const { return dbftest::ReadNative(folder.native(name)).size(); }

  rt::ScopedSettings settings;
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
  std::string path;
  dbf::WorkAreas areas;
};

}  // namespace

// Appends in exclusive use gather in memory; when the disk is full as they are
// written, the header never counts records the file does not hold, and the
// records stay in memory for a later attempt.
TEST_F(WriteErrorTest, FullDiskDuringExclusiveAppendsKeepsCountAndFileInStep) {
  for (bool roomLater : {false, true}) {
    SCOPED_TRACE(roomLater ? "room again before the close" : "disk stays full");
    dbf::CreateTable(path, {{"NAME", 'C', 40, 0}});
    dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
    std::uint32_t appended = 0;
    {
      FileSizeLimit full(64 * 1024);
      const std::string error = ErrorOf([&] {
        for (int i = 0; i < 20000; ++i) {
          t.AppendBlank();
          t.PutField("NAME", "N" + std::to_string(i + 1));
          ++appended;
        }
      });
      EXPECT_NE(error.find("T.DBF"), std::string::npos) << error;
      if (!roomLater) {
        EXPECT_FALSE(ErrorOf([&] { t.Close(); }).empty());
      }
    }
    if (roomLater) t.Close();

    dbf::TableFile reopened = dbftest::OpenTable(path);
    EXPECT_EQ(reopened.RecordCount(), roomLater ? appended : 0u);
    if (reopened.RecordCount() > 0) {
      reopened.GoTo(reopened.RecordCount());
      EXPECT_EQ(reopened.GetField("NAME").AsString(), Pad("N" + std::to_string(appended), 40));
    }
  }
}

// A new record that cannot be saved, shared or exclusive (each file step
// of the save refused as on a full disk, or the disk full right at the end
// of the table or a few bytes after it), leaves the table file byte for
// byte as it was, its end-of-file byte included, wherever the count stayed;
// and a reader that reads up to that byte (python3-dbfread) finds as many
// live records as the engine does.
TEST_F(WriteErrorTest, AFailedAppendLeavesTheTableFileAsItWas) {
  const bool dbfread = std::filesystem::exists("/usr/bin/python3") &&
                       qvtest::RunCommand("/usr/bin/python3 -c 'import dbf, dbfread' 2>/dev/null").exitCode == 0;
  const std::string script = std::string(QV_SOURCE_DIR) + "/tests/platform/dbf/dbf_crosscheck.py";
  struct Seam {
    std::string what;
    std::function<std::unique_ptr<FileSizeLimit>()> arm;
  };
  std::vector<Seam> seams;
  for (const std::uint64_t beyond : {0, 1, 19}) {
    seams.push_back({"disk full " + std::to_string(beyond) + " bytes after the end", [this, beyond] {
                       return std::make_unique<FileSizeLimit>(Size("T.DBF") + beyond);
                     }});
  }
  for (std::uint64_t n = 1; n <= 8; ++n) {
    seams.push_back({"file step " + std::to_string(n), [n] {
                       platform::os::FailAtFileStep(n);
                       return std::unique_ptr<FileSizeLimit>();
                     }});
  }
  for (const bool shared : {true, false}) {
    for (const Seam& seam : seams) {
      SCOPED_TRACE((shared ? "shared, " : "exclusive, ") + seam.what);
      dbftest::MakeAreaTable(path, 3);
      const std::string before = dbftest::ReadNative(folder.native("T.DBF"));
      dbf::WorkArea& area = Use(shared);
      std::string error;
      {
        const std::unique_ptr<FileSizeLimit> full = seam.arm();
        error = ErrorOf([&] {
          ASSERT_TRUE(area.Append());
          area.FieldPut("NAME", "NEU");
          area.Commit();
        });
        platform::os::FailAtFileStep(0);
      }
      (void)ErrorOf([&] { areas.CloseAll(); });
      if (error.empty()) continue;
      const std::string after = dbftest::ReadNative(folder.native("T.DBF"));
      ASSERT_GE(after.size(), 8u);
      if (after.substr(4, 4) == before.substr(4, 4)) {
        EXPECT_EQ(after, before) << error;
      }
      if (!dbfread) continue;
      std::uint32_t live = 0;
      dbf::TableFile t = dbftest::OpenTable(path);
      for (std::uint32_t recno = 1; recno <= t.RecordCount(); ++recno) {
        t.GoTo(recno);
        if (!t.IsDeleted()) ++live;
      }
      const qvtest::CommandResult read =
          qvtest::RunCommand("/usr/bin/python3 " + script + " values dbfread " + folder.native("T.DBF") + " NAME");
      ASSERT_EQ(read.exitCode, 0) << read.output;
      EXPECT_EQ(static_cast<std::uint32_t>(std::count(read.output.begin(), read.output.end(), '\n')), live)
          << read.output;
    }
  }
}

// One index that cannot grow does not keep the others from hearing of the
// change, and the error names its file.
TEST_F(WriteErrorTest, WriteErrorInOneIndexStillUpdatesTheOthers) {
  dbf::WorkArea& area = UseWithLongAndShortKeys();

  std::string error;
  {
    // The long keys fill a page after a few records; the page that splits
    // it off does not fit any more. The short keys change in place.
    FileSizeLimit full(Size("LANG.NTX"));
    for (int i = 1; i <= 8 && error.empty(); ++i) {
      error = ErrorOf([&] {
        ASSERT_TRUE(area.Append());
        area.FieldPut("LANG", "L" + std::to_string(10 - i));
        area.FieldPut("KURZ", "K" + std::to_string(10 - i));
        area.Commit();
      });
    }
  }
  ASSERT_FALSE(error.empty()) << "the long index never grew";
  EXPECT_NE(error.find("LANG.NTX"), std::string::npos) << error;

  // The short index holds exactly the keys of the table's records, the
  // record whose append failed (left deleted) among them.
  rt::ProcessSettings().deletedHidden = false;
  ASSERT_TRUE(area.SetOrder("KURZ"));
  std::vector<std::string> walked;
  for (area.GoTop(); !area.Eof(); area.Skip(1)) walked.push_back(area.FieldGet("KURZ").AsString());
  EXPECT_EQ(walked.size(), area.LastRec());
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
}

// A pack or zap whose new index does not fit on the disk leaves the table
// and its index as they were, and a seek still lands on its record.
TEST_F(WriteErrorTest, PackAndZapOnFullDiskKeepTableAndIndexWhole) {
  struct Case {
    const char* name;
    void (dbf::WorkArea::*operation)();
    std::uint32_t countAfter;
  };
  for (const Case& c : {Case{"pack", &dbf::WorkArea::Pack, 8}, Case{"zap", &dbf::WorkArea::Zap, 0}}) {
    SCOPED_TRACE(c.name);
    dbftest::MakeAreaTable(path, 10, {2, 4});
    dbf::WorkArea& area = Use(false);
    CreateIndex(area, "NAME.NTX", "NAME");
    area.Commit();
    {
      FileSizeLimit full(dbf::ntx::kPageSize);  // a new index gets its header only
      EXPECT_FALSE(ErrorOf([&] { (area.*c.operation)(); }).empty());
    }
    EXPECT_EQ(area.LastRec(), 10u);
    EXPECT_TRUE(area.Seek(rt::Value("R7")));
    EXPECT_EQ(area.FieldGet("ID").AsInteger(), 7);

    (area.*c.operation)();
    EXPECT_EQ(area.LastRec(), c.countAfter);
    EXPECT_EQ(area.Seek(rt::Value("R7")), c.countAfter != 0);
    if (c.countAfter != 0) {
      EXPECT_EQ(area.FieldGet("ID").AsInteger(), 7);
    }
    areas.CloseAll();
  }
}

// A sort whose copy does not fit leaves an earlier file of the target's
// name as it was, and no half-written files behind.
TEST_F(WriteErrorTest, SortOnFullDiskKeepsTheEarlierTarget) {
  dbftest::MakeAreaTable(path, 300);
  dbftest::MakeAreaTable(folder.win("ZIEL.DBF"), 2);
  const std::string table = dbftest::ReadNative(folder.native("ZIEL.DBF"));
  const std::string memo = dbftest::ReadNative(folder.native("ZIEL.DBT"));
  dbf::TableFile source = dbftest::OpenTable(path);
  {
    FileSizeLimit full(8 * 1024);
    EXPECT_FALSE(ErrorOf([&] { dbf::SortTable(source, folder.win("ZIEL.DBF"), {"NAME/D"}); }).empty());
  }
  EXPECT_EQ(dbftest::ReadNative(folder.native("ZIEL.DBF")), table);
  EXPECT_EQ(dbftest::ReadNative(folder.native("ZIEL.DBT")), memo);
  EXPECT_FALSE(NativeExists(folder.native("ZIEL.DBF.qvs")));
  EXPECT_FALSE(NativeExists(folder.native("ZIEL.DBT.qvs")));

  dbf::SortTable(source, folder.win("ZIEL.DBF"), {"NAME/D"});
  dbf::TableFile sorted = dbftest::OpenTable(folder.win("ZIEL.DBF"));
  EXPECT_EQ(sorted.RecordCount(), 300u);
  EXPECT_EQ(sorted.GetField("NAME").AsString(), Pad("R99", 10));
  EXPECT_EQ(sorted.GetField("NOTIZ").AsString(), "Notiz 99");
}

// Rebuilding an index (anew, or for a pack) puts the new file in the old
// one's place in one step: at no moment is there no file of that name.
TEST_F(WriteErrorTest, IndexRebuildsReplaceTheFileInOneStep) {
  dbftest::MakeAreaTable(path, 20, {3});
  dbf::WorkArea& area = Use(false);
  CreateIndex(area, "NAME.NTX", "NAME");

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.native("").c_str(), IN_DELETE), 0);
  CreateIndex(area, "NAME.NTX", "NAME");
  area.Pack();
  std::vector<std::string> deleted;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // The record of the build goes once the new file stands.
      if (event->len > 0 && !std::string(event->name).ends_with(".qvp")) deleted.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_TRUE(deleted.empty()) << deleted.front();
  EXPECT_TRUE(area.Seek(rt::Value("R7")));
  EXPECT_EQ(area.RecNo(), 6u);
}

// A memo text holding the byte every reader takes for its end is refused
// when it is put, never cut when it is read back.
TEST_F(WriteErrorTest, MemoTextWithEndMarkIsRefusedAtWrite) {
  dbftest::MakeAreaTable(path, 1);
  dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
  const std::string error = ErrorOf([&] { t.PutField("NOTIZ", std::string("vorher\x1A" "nachher")); });
  EXPECT_NE(error.find("0x1A"), std::string::npos) << error;
  EXPECT_NE(error.find("NOTIZ"), std::string::npos) << error;
  EXPECT_FALSE(t.IsModified());
  t.Close();
  dbf::TableFile reopened = dbftest::OpenTable(path);
  EXPECT_EQ(reopened.GetField("NOTIZ").AsString(), "Notiz 1");
  EXPECT_THROW(reopened.Memo().Append(std::string("a\x1A" "b")), rt::RuntimeError);
}

// Damage that is cheap to see gives "Datei beschädigt" with the index
// file's name when the index is opened or walked.
TEST_F(WriteErrorTest, CheapChecksFindDamagedIndexes) {
  struct Case {
    const char* name;
    // Damages the table or its index NAME.NTX, made over records R1..R3.
    void (*damage)(const dbftest::Folder& folder, const std::string& path);
  };
  const Case cases[] = {
      {"key width other than the expression's",
       [](const dbftest::Folder&, const std::string& path) {
         dbf::CreateTable(path, {{"NAME", 'C', 20, 0}});
         dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
         t.AppendBlank();
         t.PutField("NAME", "R1");
         t.Close();
       }},
      {"empty index of a table with records",
       [](const dbftest::Folder& folder, const std::string& path) {
         dbf::NtxBuilder({"NAME", 10, 0, false}).Finish(folder.win("NAME.NTX"));
         (void)path;
       }},
      {"key of a record past the table's end",
       [](const dbftest::Folder&, const std::string& path) {
         dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
         t.TruncateRecords(2);  // record 3 holds "A", the first key
         t.Close();
       }},
  };
  for (bool shared : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (shared ? ", shared" : ", exclusive"));
      dbf::CreateTable(path, {{"NAME", 'C', 10, 0}});
      {
        dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
        for (const char* name : {"C", "B", "A"}) {
          t.AppendBlank();
          t.PutField("NAME", name);
        }
        t.Close();
      }
      dbf::NtxBuilder builder({"NAME", 10, 0, false});
      builder.Add(Pad("A", 10), 3);
      builder.Add(Pad("B", 10), 2);
      builder.Add(Pad("C", 10), 1);
      builder.Finish(folder.win("NAME.NTX"));
      c.damage(folder, path);

      dbf::WorkArea& area = Use(shared);
      const std::string error = ErrorOf([&] {
        area.OrderListAdd(folder.win("NAME.NTX"));
        for (area.GoTop(); !area.Eof(); area.Skip(1)) {
        }
      });
      EXPECT_NE(error.find("Datei beschädigt"_a), std::string::npos) << error;
      EXPECT_NE(error.find("NAME.NTX"), std::string::npos) << error;
      areas.CloseAll();
    }
  }

  // An empty index of an empty table opens as ever.
  dbf::CreateTable(path, {{"NAME", 'C', 10, 0}});
  dbf::NtxBuilder({"NAME", 10, 0, false}).Finish(folder.win("NAME.NTX"));
  dbf::WorkArea& area = Use(true);
  EXPECT_TRUE(area.OrderListAdd(folder.win("NAME.NTX")));
  EXPECT_TRUE(area.Eof());
}

// A free-page chain found broken while a split looks for its page leaves
// the tree as it was: the page that would have split never reaches the
// file with one key too many.
TEST_F(WriteErrorTest, BrokenFreePageChainLeavesNoOverfullPage) {
  const std::string ntx = folder.win("K.NTX");
  dbf::NtxBuilder({"K", 10, 0, false}).Finish(ntx);
  std::size_t full = 0;
  {
    dbf::NtxIndex index = dbf::NtxIndex::Open(ntx);
    full = index.header().maxItems;
    for (std::size_t i = 0; i < full; ++i) ASSERT_TRUE(index.Insert(Pad("K" + std::to_string(100 + i), 10), i + 1));
    index.Flush();
  }
  // The free list names the root page, which the tree uses.
  std::string bytes = dbftest::ReadNative(folder.native("K.NTX"));
  const std::uint32_t root = dbf::NtxIndex::Open(ntx).header().root;
  for (int b = 0; b < 4; ++b) bytes[8 + b] = static_cast<char>((root >> (8 * b)) & 0xFF);
  dbftest::WriteNative(folder.native("K.NTX"), bytes);

  {
    dbf::NtxIndex index = dbf::NtxIndex::Open(ntx);
    const std::string error = ErrorOf([&] { index.Insert(Pad("K000", 10), 99); });
    EXPECT_NE(error.find("Datei beschädigt"_a), std::string::npos) << error;
    index.Flush();  // what a normal close does
  }
  dbf::NtxIndex index = dbf::NtxIndex::Open(ntx);
  const dbf::NtxCheck check = index.Check();
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.entries, full);
}

// A shared append whose record is counted, but whose key does not fit into
// one of the indexes, raises. The record stays counted, as other stations
// may count it already: a deleted blank record (not a blank one a list
// would show), with its key in every index as any deleted record has,
// whether the disk has room again when the area closes or not.
TEST_F(WriteErrorTest, ASharedAppendWhoseKeyFailsLeavesADeletedBlankRecordInEveryOrder) {
  for (const bool roomAtClose : {true, false}) {
    SCOPED_TRACE(roomAtClose ? "room again at the close" : "disk still full at the close");
    for (const char* file : {"T.DBF", "LANG.NTX", "KURZ.NTX"}) std::filesystem::remove(folder.native(file));
    rt::ProcessSettings().deletedHidden = true;
    dbf::WorkArea& area = UseWithLongAndShortKeys();
    std::string error;
    std::uint32_t failed = 0;
    {
      // Each append's blank key goes into both indexes; the long index
      // cannot grow beyond its size now.
      auto full = std::make_unique<FileSizeLimit>(Size("LANG.NTX"));
      for (int i = 1; i <= 12 && error.empty(); ++i) {
        failed = area.LastRec() + 1;
        error = ErrorOf([&] {
          ASSERT_TRUE(area.Append());
          area.FieldPut("LANG", "L" + std::to_string(i));
          area.FieldPut("KURZ", "K" + std::to_string(i));
          area.Unlock();
        });
      }
      ASSERT_NE(error.find("LANG.NTX"), std::string::npos) << error;
      if (roomAtClose) full.reset();
      (void)ErrorOf([&] { areas.CloseAll(); });
    }

    rt::ProcessSettings().deletedHidden = false;
    dbf::WorkArea& again = Use(true);
    ASSERT_TRUE(again.OrderListAdd(folder.win("LANG.NTX")));
    ASSERT_TRUE(again.OrderListAdd(folder.win("KURZ.NTX")));
    ASSERT_EQ(again.LastRec(), failed);
    again.GoTo(failed);
    EXPECT_TRUE(again.Deleted());
    EXPECT_EQ(again.FieldGet("KURZ").AsString(), "     ");
    for (std::size_t order = 1; order <= 2; ++order) {
      SCOPED_TRACE("order " + std::to_string(order));
      again.SetOrder(order);
      std::uint32_t walked = 0;
      bool metFailed = false;
      for (again.GoTop(); !again.Eof(); again.Skip(1)) {
        ++walked;
        metFailed = metFailed || again.RecNo() == failed;
      }
      EXPECT_EQ(walked, again.LastRec());
      EXPECT_TRUE(metFailed);
    }
    areas.CloseAll();
  }
}
