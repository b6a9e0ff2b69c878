// The rollback journal beside a table, as the next open finds what a writer
// left that stopped inside a call (the sweeps of kill_sweep_test.cpp make
// real writers stop at every write point; these cases set up the rest).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dbf/dbf_header.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/table_journal.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/told_waits.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace fs = std::filesystem;

namespace {

using dbftest::ErrorOf;

// The wait for a writer that stands inside its call, where that wait is
// not what a test looks at.
constexpr std::uint32_t kStandingWriterWaitMs = 100;

class TableJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    table = folder.win("J.DBF");
    dbf::CreateTable(table, {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}});
    dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
    for (int i = 1; i <= 3; ++i) {
      t.AppendBlank();
      t.PutField("ID", i);
      t.PutField("NAME", "N" + std::to_string(i));
    }
    t.Close();
    original = dbftest::ReadNative(folder.native("J.DBF"));
  }

  // What a writer leaves that stopped inside a call changing record 2 and
  // appending record 4: the table with both done and the journal of the
  // call. `changeSince` then has another station change record 2 and append
  // record 5.
  void LeaveStoppedCall(bool changeSince = false) {
    dbf::JournalImage image;
    image.size = original.size();
    image.countAfter = 4;
    dbf::JournalRecord record;
    record.recno = 2;
    {
      dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
      image.headerLength = t.Header().headerLength;
      image.recordLength = t.Header().recordLength;
      image.header = original.substr(0, image.headerLength);
      t.ReadRecordBytes(2, record.before);
      t.GoTo(2);
      t.PutField("NAME", "NEU");
      t.AppendBlank();
      t.PutField("ID", 4);
      t.FlushRecord();
      t.ReadRecordBytes(2, record.after);
      if (changeSince) {
        t.GoTo(2);
        t.PutField("NAME", "ANDERS");
        t.AppendBlank();
        t.PutField("ID", 5);
      }
      t.Close();
    }
    image.records.push_back(record);
    ASSERT_TRUE(dbf::WriteJournal(dbf::ResolveJournalPath(table), image));
    stopped = image;
  }

  bool JournalStands() const { return fs::exists(folder.native("J.DBF.qvj")); }

  // The mark a writer in shared use keeps in the table's header while its
  // call runs.
  char CallMark() const { return dbftest::ReadNative(folder.native("J.DBF")).at(dbf::kUnfinishedCallOffset); }
  void SetCallMark() {
    std::string bytes = dbftest::ReadNative(folder.native("J.DBF"));
    bytes.at(dbf::kUnfinishedCallOffset) = '\1';
    dbftest::WriteNative(folder.native("J.DBF"), bytes);
  }

  dbf::WorkArea* Use(dbf::WorkAreas& areas, bool shared, bool readOnly = false) {
    dbf::UseOptions options;
    options.shared = shared;
    options.readOnly = readOnly;
    return areas.Use(table, options) ? &areas.CurrentArea() : nullptr;
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string table;
  std::string original;
  dbf::JournalImage stopped;  // what LeaveStoppedCall journaled
};

// Held exclusively, opened so or shared with nobody else, the open puts the
// table back as it was before the call: record, count and size.
TEST_F(TableJournalTest, AnOpenThatHoldsTheTableExclusivelyPutsItBack) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbftest::WriteNative(folder.native("J.DBF"), original);
    LeaveStoppedCall();
    ASSERT_NE(dbftest::ReadNative(folder.native("J.DBF")), original);
    dbf::WorkAreas areas;
    dbf::WorkArea* area = Use(areas, shared);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->LastRec(), 3u);
    area->GoTo(2);
    EXPECT_EQ(rt::AllTrim(area->FieldGet("NAME").AsString()), "N2");
    areas.CloseAll();
    EXPECT_FALSE(JournalStands());
    EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")), original);
  }
}

// While another station has the table open, a writable open puts the table
// back all the same (it holds the append lock, which a living writer would
// keep); one for reading only is refused naming the table and leaves the
// journal.
TEST_F(TableJournalTest, AnOpenBesideAnotherHolderPutsTheTableBackUnlessItOnlyReads) {
  dbf::WorkAreas other;
  ASSERT_NE(Use(other, true), nullptr);
  LeaveStoppedCall();
  SetCallMark();
  for (int attempt = 0; attempt < 2; ++attempt) {
    dbf::WorkAreas areas;
    const std::string error = ErrorOf([&] { Use(areas, true, true); });
    EXPECT_NE(error.find("Datei beschädigt: "_a + table), std::string::npos) << error;
    EXPECT_TRUE(JournalStands());
  }
  dbf::WorkAreas areas;
  ASSERT_NE(Use(areas, true), nullptr);
  EXPECT_FALSE(JournalStands());
  EXPECT_EQ(CallMark(), '\0');
  EXPECT_EQ(areas.CurrentArea().LastRec(), 3u);
  EXPECT_EQ(other.CurrentArea().LastRec(), 3u);
}

// A journal whose writer is inside its call (it holds the append lock) is
// the writer's: the open goes ahead and leaves it (after a wait for the
// writer, short here).
TEST_F(TableJournalTest, AJournalWhoseWriterHoldsTheAppendLockIsLeftToIt) {
  const dbftest::ScopedLockWaitLimit shortWait(kStandingWriterWaitMs);
  LeaveStoppedCall();
  auto writer = os::File::Open(table, os::Access::kReadWrite);
  ASSERT_TRUE(writer);
  dbf::TableLocks locks(*writer, true);
  ASSERT_TRUE(locks.LockOpenMode(false));
  ASSERT_TRUE(locks.LockAppend());
  {
    dbf::WorkAreas areas;
    ASSERT_NE(Use(areas, true), nullptr);
    EXPECT_TRUE(JournalStands());
  }
  writer->Close();  // the writer stops
  dbf::WorkAreas areas;
  ASSERT_NE(Use(areas, true), nullptr);
  EXPECT_FALSE(JournalStands());
  EXPECT_EQ(areas.CurrentArea().LastRec(), 3u);
}

// A journal cut short was never followed by a write to the table: it goes,
// the table stays as it is.
TEST_F(TableJournalTest, AJournalCutShortGoesAndTheTableStays) {
  LeaveStoppedCall();
  const std::string left = dbftest::ReadNative(folder.native("J.DBF"));
  const std::string journal = dbftest::ReadNative(folder.native("J.DBF.qvj"));
  for (std::size_t keep : {journal.size() - 1, journal.size() / 2, std::size_t{3}}) {
    SCOPED_TRACE(keep);
    dbftest::WriteNative(folder.native("J.DBF.qvj"), journal.substr(0, keep));
    {
      dbf::WorkAreas areas;
      ASSERT_NE(Use(areas, false), nullptr);
    }
    EXPECT_FALSE(JournalStands());
    EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")).substr(dbf::kFileHeaderSize),
              left.substr(dbf::kFileHeaderSize));
  }
}

// What other stations did after the writer stopped stays: a record they
// changed since keeps their change, records they appended stay counted.
TEST_F(TableJournalTest, ChangesOfOtherStationsSinceStay) {
  LeaveStoppedCall(true);
  dbf::WorkAreas areas;
  dbf::WorkArea* area = Use(areas, false);
  ASSERT_NE(area, nullptr);
  EXPECT_FALSE(JournalStands());
  EXPECT_EQ(area->LastRec(), 5u);
  area->GoTo(2);
  EXPECT_EQ(rt::AllTrim(area->FieldGet("NAME").AsString()), "ANDERS");
  area->GoTo(5);
  EXPECT_EQ(area->FieldGet("ID").AsNumber(), 5);
}

// An area that has the table open when a writer in shared use stops inside
// its call finds that at its next positioning and puts the table back while
// another station has it open too (the one that meets it first does); the
// mark goes last, after the journal. A journal that is refused (damaged)
// stays refused at every positioning, and journal and table stay.
TEST_F(TableJournalTest, AnAreaThatHasTheTableOpenPutsBackAStoppedWritersTableAtItsNextPositioning) {
  dbf::WorkAreas areas;
  dbf::WorkArea* area = Use(areas, true);
  ASSERT_NE(area, nullptr);
  dbf::WorkAreas other;
  ASSERT_NE(Use(other, true), nullptr);
  LeaveStoppedCall();
  SetCallMark();
  area->GoTo(2);
  EXPECT_FALSE(JournalStands());
  EXPECT_EQ(CallMark(), '\0');
  EXPECT_EQ(area->LastRec(), 3u);
  EXPECT_EQ(rt::AllTrim(area->FieldGet("NAME").AsString()), "N2");
  EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")), original);
  other.CurrentArea().GoTo(2);
  EXPECT_EQ(rt::AllTrim(other.CurrentArea().FieldGet("NAME").AsString()), "N2");

  LeaveStoppedCall();
  SetCallMark();
  std::string journal = dbftest::ReadNative(folder.native("J.DBF.qvj"));
  journal[journal.size() / 2] ^= 0x55;
  dbftest::WriteNative(folder.native("J.DBF.qvj"), journal);
  const std::string left = dbftest::ReadNative(folder.native("J.DBF"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string error = ErrorOf([&] { area->GoTo(2); });
    EXPECT_NE(error.find("J.DBF.qvj"), std::string::npos) << error;
    EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF.qvj")), journal);
    EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")), left);
  }
}

// A mark whose writer is still inside its call (it holds the append lock)
// is the writer's (after a wait for the writer, short here); one whose call
// was done (no journal) is taken away.
TEST_F(TableJournalTest, AMarkOfAWriterInItsCallStaysAndOneOfADoneCallGoes) {
  const dbftest::ScopedLockWaitLimit shortWait(kStandingWriterWaitMs);
  dbf::WorkAreas areas;
  dbf::WorkArea* area = Use(areas, true);
  ASSERT_NE(area, nullptr);
  LeaveStoppedCall();
  SetCallMark();
  {
    auto writer = os::File::Open(table, os::Access::kReadWrite);
    ASSERT_TRUE(writer);
    dbf::TableLocks locks(*writer, true);
    ASSERT_TRUE(locks.LockAppend());
    area->GoTo(2);
    EXPECT_TRUE(JournalStands());
    EXPECT_EQ(CallMark(), '\1');
    // The writer deletes its journal and stops before the mark goes.
    fs::remove(folder.native("J.DBF.qvj"));
  }
  area->GoTo(2);
  EXPECT_EQ(CallMark(), '\0');
  EXPECT_EQ(rt::AllTrim(area->FieldGet("NAME").AsString()), "NEU");
}

// A commit that writes a changed older record with new records leaves no
// journal behind, and the table holds all of it.
TEST_F(TableJournalTest, ACommitOfSeveralRecordsLeavesNoJournal) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    dbf::WorkAreas areas;
    dbf::WorkArea* area = Use(areas, shared);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->FLock());
    ASSERT_TRUE(area->Append(false));
    area->FieldPut("ID", 10);
    ASSERT_TRUE(area->Append(false));
    area->FieldPut("ID", 11);
    area->GoTo(1);
    area->FieldPut("NAME", "GEÄNDERT"_a);
    area->Commit();
    EXPECT_FALSE(JournalStands());
    areas.CloseAll();
    dbf::TableFile t = dbftest::OpenTable(table);
    ASSERT_EQ(t.RecordCount(), shared ? 7u : 5u);
    t.GoTo(1);
    EXPECT_EQ(rt::AllTrim(t.GetField("NAME").AsString()), "GEÄNDERT"_a);
    t.GoTo(t.RecordCount());
    EXPECT_EQ(t.GetField("ID").AsNumber(), 11);
  }
}

// A journal of the earlier format ("QVJ1": the first 32 bytes of the header
// only, no length, no end mark), as a writer of before left it.
std::string EarlierJournal(const dbf::JournalImage& image) {
  auto put32 = [](std::string& out, std::uint32_t value) {
    char bytes[4];
    dbf::WriteLe32(bytes, value);
    out.append(bytes, 4);
  };
  std::string out = "QVJ1";
  put32(out, static_cast<std::uint32_t>(image.size));
  put32(out, static_cast<std::uint32_t>(image.size >> 32));
  put32(out, dbf::kFileHeaderSize);
  out += image.header.substr(0, dbf::kFileHeaderSize);
  put32(out, image.countAfter);
  put32(out, image.headerLength);
  put32(out, image.recordLength);
  put32(out, static_cast<std::uint32_t>(image.records.size()));
  for (const dbf::JournalRecord& record : image.records) {
    put32(out, record.recno);
    out += record.before;
    out += record.after;
  }
  std::uint32_t hash = 2166136261u;
  for (char c : out) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  put32(out, hash);
  return out;
}

// Which journals an open applies: one of another table (another record
// length; the same length with other fields), a damaged complete one and
// one of the earlier format whose table has other lengths are refused, the
// open naming the journal, and journal and table stay as they are; so is
// one of this table whose record count is neither the one before nor the
// one after its unit while the table holds the unit's records (the table
// moved on since). One cut short is removed, and so is one whose unit's
// records the table no longer holds (it stays as it is); one of the
// earlier format of this table is put back.
TEST_F(TableJournalTest, AnOpenAppliesOnlyACompleteSoundJournalOfItsOwnTable) {
  enum class Outcome { kRefused, kRemoved, kPutBack };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Outcome outcome;
  };
  auto otherTable = [&](const dbf::Structure& layout) {
    return [&, layout] {
      LeaveStoppedCall();
      // The folder restored from a backup of another table, the journal
      // left behind.
      fs::rename(folder.native("J.DBF.qvj"), folder.native("journal"));
      fs::remove(folder.native("J.DBF"));
      dbf::CreateTable(table, layout);
      {
        dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
        for (int i = 1; i <= 4; ++i) t.AppendBlank();
        t.Close();
      }
      fs::rename(folder.native("journal"), folder.native("J.DBF.qvj"));
    };
  };
  auto journal = [&] { return dbftest::ReadNative(folder.native("J.DBF.qvj")); };
  // The stopped call's journal put back beside its table after later units
  // (a restore from a backup): `again` changes the call's record 2 again.
  auto movedOn = [&](bool again) {
    return [&, again] {
      LeaveStoppedCall();
      fs::rename(folder.native("J.DBF.qvj"), folder.native("journal"));
      {
        dbf::TableFile t = dbftest::OpenTable(table, dbftest::Exclusive());
        if (again) {
          t.GoTo(2);
          t.PutField("NAME", "SPAETER");
        }
        t.AppendBlank();
        t.PutField("ID", 5);
        t.Close();
      }
      fs::rename(folder.native("journal"), folder.native("J.DBF.qvj"));
    };
  };
  const std::vector<Case> cases = {
      {"its own table, moved on by a later unit since", movedOn(false), Outcome::kRefused},
      {"its own table, whose record a later unit changed again", movedOn(true), Outcome::kRemoved},
      {"another record length", otherTable({{"ID", 'N', 8, 0}, {"NAME", 'C', 10, 0}}), Outcome::kRefused},
      {"the same length, other fields", otherTable({{"NR", 'N', 6, 0}, {"TEXT", 'C', 10, 0}}), Outcome::kRefused},
      {"a damaged complete journal",
       [&] {
         LeaveStoppedCall();
         std::string bytes = journal();
         bytes[bytes.size() / 2] ^= 0x55;
         dbftest::WriteNative(folder.native("J.DBF.qvj"), bytes);
       },
       Outcome::kRefused},
      {"a journal cut short",
       [&] {
         LeaveStoppedCall();
         const std::string bytes = journal();
         dbftest::WriteNative(folder.native("J.DBF.qvj"), bytes.substr(0, bytes.size() - 2));
       },
       Outcome::kRemoved},
      {"the earlier format",
       [&] {
         LeaveStoppedCall();
         fs::remove(folder.native("J.DBF.qvj"));
         dbftest::WriteNative(folder.native("J.DBF.qvj"), EarlierJournal(stopped));
       },
       Outcome::kPutBack},
      {"the earlier format of another table",
       [&] {
         otherTable({{"ID", 'N', 8, 0}, {"NAME", 'C', 10, 0}})();
         fs::remove(folder.native("J.DBF.qvj"));
         dbftest::WriteNative(folder.native("J.DBF.qvj"), EarlierJournal(stopped));
       },
       Outcome::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder.native("J.DBF"));
    fs::remove(folder.native("J.DBF.qvj"));
    dbftest::WriteNative(folder.native("J.DBF"), original);
    c.arrange();
    const std::string tableBefore = dbftest::ReadNative(folder.native("J.DBF"));
    const std::string journalBefore = journal();
    dbf::WorkAreas areas;
    const std::string error = ErrorOf([&] { Use(areas, false); });
    switch (c.outcome) {
      case Outcome::kRefused:
        EXPECT_NE(error.find("Datei beschädigt: "_a + table + ".qvj"), std::string::npos) << error;
        EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")), tableBefore);
        EXPECT_EQ(journal(), journalBefore);
        break;
      case Outcome::kRemoved:
        EXPECT_EQ(error, "");
        EXPECT_FALSE(JournalStands());
        EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")).substr(dbf::kFileHeaderSize),
                  tableBefore.substr(dbf::kFileHeaderSize));
        break;
      case Outcome::kPutBack:
        EXPECT_EQ(error, "");
        EXPECT_FALSE(JournalStands());
        EXPECT_EQ(areas.CurrentArea().LastRec(), 3u);
        areas.CloseAll();
        EXPECT_EQ(dbftest::ReadNative(folder.native("J.DBF")), original);
        break;
    }
  }
}

}  // namespace

// A record this area appended and filled but has not written yet stays as
// filled when the area, on its way to write it, puts back a writer's call
// that stopped meanwhile: the write of the record lets the index that the
// stopped writer left marked be rebuilt, and that rebuild first settles the
// stopped writer. The record is the area's own (it holds its lock), and its
// change is written, not read again from the table.
TEST_F(TableJournalTest, AFilledAppendWaitingToBeWrittenOutlivesTheTakeOverOfAStoppedWriter) {
  const std::string index = folder.win("NAME.NTX");
  {
    dbf::WorkAreas areas;
    dbf::WorkArea* area = Use(areas, false);
    ASSERT_NE(area, nullptr);
    dbf::OrderCreation creation;
    creation.bag = index;
    creation.keyExpression = "NAME";
    ASSERT_TRUE(area->OrderCreate(creation));
  }
  dbf::WorkAreas areas;
  dbf::WorkArea* area = Use(areas, true);
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->OrderListAdd(index));
  ASSERT_TRUE(area->Append());
  area->FieldPut("ID", 7.0);
  area->FieldPut("NAME", "NEU7");

  // Another station changed record 2 inside a unit of two records and
  // stopped before its journal went: the table holds its change, the
  // journal the record's old bytes, the header its mark, the index its
  // change mark.
  const std::string path = folder.native("J.DBF");
  std::string bytes = dbftest::ReadNative(path);
  const std::uint32_t headerLength = dbf::ReadLe16(bytes.data() + 8);
  const std::uint32_t recordLength = dbf::ReadLe16(bytes.data() + 10);
  dbf::JournalImage image;
  image.size = bytes.size();
  image.header = bytes.substr(0, headerLength);
  image.headerLength = headerLength;
  image.recordLength = recordLength;
  image.countAfter = dbf::ReadLe32(bytes.data() + dbf::kRecordCountOffset);
  ASSERT_EQ(image.countAfter, 4u);
  dbf::JournalRecord record;
  record.recno = 2;
  record.before = bytes.substr(headerLength + recordLength, recordLength);
  record.after = record.before;
  record.after.replace(7, 10, "STOPPED   ");
  image.records.push_back(record);
  ASSERT_TRUE(dbf::WriteJournal(dbf::ResolveJournalPath(table), image));
  bytes.replace(headerLength + recordLength, recordLength, record.after);
  bytes.at(dbf::kUnfinishedCallOffset) = '\1';
  dbftest::WriteNative(path, bytes);
  dbf::NtxIndex::Open(index).SetChangeMark(true);

  area->Unlock();
  EXPECT_FALSE(JournalStands());
  EXPECT_EQ(CallMark(), '\0');

  dbf::WorkAreas reader;
  dbf::WorkArea* check = Use(reader, true);
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(check->OrderListAdd(index));
  check->GoTo(4);
  EXPECT_EQ(check->FieldGet("ID").AsNumber(), 7);
  EXPECT_EQ(rt::AllTrim(check->FieldGet("NAME").AsString()), "NEU7");
  check->GoTo(2);
  EXPECT_EQ(rt::AllTrim(check->FieldGet("NAME").AsString()), "N2");
  EXPECT_TRUE(check->Seek(std::string("NEU7")));
  EXPECT_EQ(check->RecNo(), 4u);
}

namespace {

// A station stores a unit of two records (texts in the memo file) while
// another station appends a blank record after the unit has looked at the
// header but before it took the append lock for its journal (the append
// comes while the memo file is handed to the disk). The store is stopped
// after its first record went to the table. The next open puts the unit's
// records back and keeps the other station's record: the journal holds the
// header as it stood under the append lock, so its count fits the table.
TEST_F(TableJournalTest, AnAppendBetweenTheUnitsLookAtTheHeaderAndItsJournalKeepsTheJournalFitting) {
  const std::string memoTable = folder.win("M.DBF");
  dbf::CreateTable(memoTable, {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}});
  dbf::UseOptions options;
  options.shared = true;
  {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(memoTable, options));
    dbf::WorkArea& area = areas.CurrentArea();
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(area.Append());
      area.FieldPut("ID", static_cast<double>(i));
      area.FieldPut("NAME", "N" + std::to_string(i));
      area.FieldPut("NOTIZ", "Text " + std::to_string(i));
      area.Unlock();
    }
  }
  const std::vector<std::string> files = {"M.DBF", "M.DBT", "M.DBF.qvj"};
  std::map<std::string, std::string> stopped;  // the files as the stop leaves them
  {
    dbf::WorkAreas unitAreas;
    ASSERT_TRUE(unitAreas.Use(memoTable, options));
    dbf::WorkArea& unit = unitAreas.CurrentArea();
    ASSERT_TRUE(unit.RLock(2));
    ASSERT_TRUE(unit.RLock(3, true));
    for (std::uint32_t recno : {2u, 3u}) {
      unit.GoTo(recno);
      unit.FieldPut("NAME", "U" + std::to_string(recno));
      unit.FieldPut("NOTIZ", "Neu " + std::to_string(recno));
    }
    std::string headerAndFirst;
    bool appended = false;
    os::RecordFileSteps([&](const os::FileStep& step) {
      if (!appended && step.kind == os::FileStepKind::kSync) {
        // The other station is a process of its own: this one's file steps
        // wait while a step is recorded.
        appended = true;
        EXPECT_EQ(dbftest::RunChildProcess("append1", {memoTable}), 0);
        return;
      }
      // Record 3 about to be written: record 2 stands in the table.
      const std::string bytes = dbftest::ReadNative(folder.native("M.DBF"));
      const std::uint64_t third = dbf::ReadLe16(bytes.data() + 8) + 2ull * dbf::ReadLe16(bytes.data() + 10);
      if (appended && stopped.empty() && step.kind == os::FileStepKind::kWrite && step.offset == third &&
          fs::exists(folder.native("M.DBF.qvj"))) {
        for (const std::string& file : files) stopped[file] = dbftest::ReadNative(folder.native(file));
      }
    });
    unit.Unlock();
    os::RecordFileSteps({});
    EXPECT_TRUE(appended);
  }
  ASSERT_EQ(stopped.size(), files.size());
  for (const auto& [file, bytes] : stopped) dbftest::WriteNative(folder.native(file), bytes);

  dbf::WorkAreas areas;
  bool opened = false;
  EXPECT_EQ(ErrorOf([&] { opened = areas.Use(memoTable, options); }), "");
  ASSERT_TRUE(opened);
  dbf::WorkArea& area = areas.CurrentArea();
  EXPECT_FALSE(fs::exists(folder.native("M.DBF.qvj")));
  EXPECT_EQ(area.LastRec(), 4u);
  for (std::uint32_t recno : {2u, 3u}) {
    area.GoTo(recno);
    EXPECT_EQ(rt::AllTrim(area.FieldGet("NAME").AsString()), "N" + std::to_string(recno));
    EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Text " + std::to_string(recno));
  }
  area.GoTo(4);
  EXPECT_FALSE(area.Deleted());
}

}  // namespace
