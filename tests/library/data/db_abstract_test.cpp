// dbAbstract: waiting for another station's locks behind the retry box,
// deleting without asking, the structure of a field list, and the text
// export of a table.
#include "library/data/db_abstract.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/data/db_server.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/server_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using gui::BoxReply;
using tessaral::dbAbstract;

namespace {

// Tests of dbAbstract's network helpers, its field list and its text export. Each lock test opens
// one table twice: `server` is under test, and `other` acts as a second station that holds record
// or file locks. Scripted box replies then show which retry boxes appear, how long the manual
// clock was asked to sleep, and which locks remain. The export tests compare the written file with
// golden files and check the box that reports the result.
constexpr unsigned kRetryBoxStyle = 21;  // Retry/Cancel and the stop icon

class DbAbstractTest : public servertest::ServerTest {
 protected:
  // Both servers open the same path with the same flag, and the lock tests depend on that: a lock
  // taken through one must block the other.
  void SetUp() override {
    path = folder.win("KUNDEN.DBF");
    dbftest::MakeAreaTable(path, 5);
    server = std::make_shared<dbAbstract>(rt::Value(path), rt::Value(true));
    other = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
  }

  // Whether the other station can lock a record now (and lets it go again).
  bool OtherCanLock(std::uint32_t recno) {
    // The lock is released at once, so probing leaves no state behind for later checks; false
    // means someone, normally the server under test, still holds the record.
    const bool locked = other->RLock(recno);
    if (locked) other->Unlock();
    return locked;
  }

  // ASSERT_LT stops the test before `shown[i]` could index past the recorded boxes; every retry
  // box shares this caption, style and null owner, and only the text differs.
  void ExpectRetryBox(std::size_t i, const std::string& text) {
    ASSERT_LT(i, boxes.shown.size());
    EXPECT_EQ(boxes.shown[i].caption, "Netzwerksperrung");
    EXPECT_EQ(boxes.shown[i].style, kRetryBoxStyle);
    EXPECT_EQ(boxes.shown[i].owner, nullptr);
    EXPECT_EQ(boxes.shown[i].text, text);
  }

  std::string path;
  std::shared_ptr<dbAbstract> server;
  std::shared_ptr<data::DBSERVER> other;
};

const std::string kDefaultLockText =
    "Der Datensatz kann nicht gesperrt werden, da er\r\nvon einem anderen Rechner bearbeitet wird.";

}  // namespace

// Each Retry reply adds 1000 to the clock's slept total, so two replies give 2000. The NAME check
// proves the record is read again after the lock is won, and the failed probe proves the lock is
// kept.
TEST_F(DbAbstractTest, NetRLockWaitsForTheOtherStationAndReadsTheRecordAgain) {
  ASSERT_TRUE(other->GoTo(2));
  ASSERT_TRUE(other->RLock());
  ASSERT_TRUE(server->GoTo(2));
  // The first Retry comes too early; during the second box the other
  // station writes the record and lets it go.
  boxes.Answer(BoxReply::Retry);
  // The callback runs while the second box is open, so the write and unlock happen between that
  // reply and the next lock attempt.
  boxes.Answer(BoxReply::Retry, [&] {
    other->FieldPut("NAME", "Geändert"_a);
    other->Unlock();
  });

  EXPECT_TRUE(server->NetRLock());
  ASSERT_EQ(boxes.shown.size(), 2u);
  ExpectRetryBox(0, kDefaultLockText);
  EXPECT_EQ(clock.TotalSlept(), 2000u);
  EXPECT_EQ(rt::AllTrim(server->FieldGet("NAME").AsString()), "Geändert"_a);
  EXPECT_FALSE(OtherCanLock(2));
}

// Cancel on the first box returns at once without sleeping, and the caller's text replaces
// kDefaultLockText.
TEST_F(DbAbstractTest, NetRLockCancelledGivesFalseAndShowsTheCallersText) {
  ASSERT_TRUE(other->RLock(3));
  boxes.Answer(BoxReply::Cancel);
  EXPECT_FALSE(server->NetRLock(3, "Satz 3 ist belegt."));
  ASSERT_EQ(boxes.shown.size(), 1u);
  ExpectRetryBox(0, "Satz 3 ist belegt.");
  EXPECT_EQ(clock.TotalSlept(), 0u);
}

// 201 boxes are 200 Retry replies plus the closing Cancel; 200 x 1000 gives 200000, while the
// manual clock spends no real time.
TEST_F(DbAbstractTest, TwoHundredRetriesWaitASecondEachWithoutReallySleeping) {
  ASSERT_TRUE(other->RLock(1));
  for (int i = 0; i < 200; ++i) boxes.Answer(BoxReply::Retry);
  boxes.Answer(BoxReply::Cancel);
  EXPECT_FALSE(server->NetRLock(1));
  EXPECT_EQ(boxes.shown.size(), 201u);
  EXPECT_EQ(clock.TotalSlept(), 200000u);
}

// One attempt only, and no box, even when the record is held elsewhere; the argument decides
// whether the lock survives a successful delete.
TEST_F(DbAbstractTest, NetDeleteTriesOnceAndNeverAsks) {
  // Held elsewhere: not deleted, no box.
  ASSERT_TRUE(other->RLock(2));
  ASSERT_TRUE(server->GoTo(2));
  EXPECT_FALSE(server->NetDelete());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(server->Deleted());
  other->Unlock();

  // Free: deleted; the default releases the lock, false keeps it.
  EXPECT_TRUE(server->NetDelete());
  EXPECT_TRUE(server->Deleted());
  EXPECT_TRUE(OtherCanLock(2));
  ASSERT_TRUE(server->GoTo(4));
  EXPECT_TRUE(server->NetDelete(false));
  EXPECT_FALSE(OtherCanLock(4));
}

// The table starts with 5 records, so the appends land on 6 and 7; true releases the new record's
// lock, and the default keeps it.
TEST_F(DbAbstractTest, NetAppendKeepsOrReleasesTheNewRecordsLock) {
  EXPECT_TRUE(server->NetAppend(true));
  EXPECT_EQ(server->RecNo(), 6u);
  EXPECT_TRUE(OtherCanLock(6));

  // The default keeps the lock of the new record.
  EXPECT_TRUE(server->NetAppend());
  EXPECT_EQ(server->RecNo(), 7u);
  EXPECT_FALSE(OtherCanLock(7));
  EXPECT_TRUE(boxes.shown.empty());
}

// A file lock held by the other station blocks appending; Retry after its release adds exactly one
// record, and Cancel adds none, so LastRec stays 6.
TEST_F(DbAbstractTest, NetAppendRefusedAsksUntilTheFileLockIsGone) {
  ASSERT_TRUE(other->FLock());
  boxes.Answer(BoxReply::Retry, [&] { other->Unlock(); });
  EXPECT_TRUE(server->NetAppend(true));
  ASSERT_EQ(boxes.shown.size(), 1u);
  ExpectRetryBox(0, "Ein neuer Datensatz kann nicht erzeugt werden.");
  EXPECT_EQ(server->LastRec(), 6u);

  ASSERT_TRUE(other->FLock());
  boxes.Answer(BoxReply::Cancel);
  EXPECT_FALSE(server->NetAppend());
  EXPECT_EQ(server->LastRec(), 6u);
}

// The filter selects records 2 to 5, and record 4 is held elsewhere. After Cancel, none of 2, 3
// and 5 may stay locked, because the selection is locked all or nothing. Record 1 lies outside the
// filter and stays free afterwards.
TEST_F(DbAbstractTest, NetLockSelectionCancelledLeavesNoLockBehind) {
  ASSERT_TRUE(server->SetFilter(rt::Value("ID >= 2")));
  ASSERT_TRUE(other->RLock(4));
  boxes.Answer(BoxReply::Cancel);
  EXPECT_FALSE(server->NetLockSelection());
  ASSERT_EQ(boxes.shown.size(), 1u);
  ExpectRetryBox(0,
                 "Die Datensätze der Selektion konnten nicht vollständig gesperrt werden,\r\n"_a
                 "da einer oder mehrere von einem anderen Rechner bearbeitet werden."_a);
  other->Unlock();
  for (std::uint32_t recno : {2u, 3u, 5u}) EXPECT_TRUE(OtherCanLock(recno)) << recno;

  // Once free, the whole selection is locked.
  EXPECT_TRUE(server->NetLockSelection());
  EXPECT_FALSE(OtherCanLock(3));
  EXPECT_TRUE(OtherCanLock(1));
}

// Fields may be named case-insensitively ("betrag") or by position (1 is ID). Each row holds name,
// type, length and decimals, in the order requested.
TEST_F(DbAbstractTest, GetStructGivesOneRowPerFieldInTheOrderGiven) {
  const rt::Value rows = server->GetStruct(rt::Value(rt::Array{rt::Value("betrag"), rt::Value(1)}));
  ASSERT_EQ(rows.AsArray()->size(), 2u);
  const rt::Array& betrag = *(*rows.AsArray())[0].AsArray();
  EXPECT_EQ(betrag[0].AsString(), "BETRAG");
  EXPECT_EQ(betrag[1].AsString(), "N");
  EXPECT_EQ(betrag[2].AsInteger(), 10);
  EXPECT_EQ(betrag[3].AsInteger(), 2);
  EXPECT_EQ((*(*rows.AsArray())[1].AsArray())[0].AsString(), "ID");
}

// --- the text export ---

namespace {

// The golden files are read from the source tree and compared byte for byte, so line endings
// count.
std::string Golden(const std::string& name) {
  return dbftest::ReadNative(std::string(QV_SOURCE_DIR) + "/tests/library/data/golden/" + name);
}

}  // namespace

class ExportTest : public servertest::ServerTest {};

TEST_F(ExportTest, ColumnsAreAsWideAsTheNameOrTheLengthAndADateCountsTen) {
  // DATUM: a date with a five-letter name, 10 wide; NR: a number of length
  // 5, 5 wide; BEZEICHNG: a text of length 4 with a nine-letter name, 9 wide.
  const std::string path = folder.win("WIDTHS.DBF");
  dbf::CreateTable(path, {{"DATUM", 'D', 8, 0},
                          {"NR", 'N', 5, 0},
                          {"BEZEICHNG", 'C', 4, 0},
                          {"BETRAG", 'N', 10, 2},
                          {"OK", 'L', 1, 0}});
  {
    // Record 2 is left blank except NR = -12; record 3 has NR 99999, which fills all five places.
    dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
    t.AppendBlank();
    t.PutField("DATUM", rt::Date::FromYmd(2024, 2, 29));
    t.PutField("NR", 7);
    t.PutField("BEZEICHNG", "Ölkännchen"_a);  // cut to its four places
    t.PutField("BETRAG", 1234.5);
    t.PutField("OK", true);
    t.AppendBlank();
    t.PutField("NR", -12);
    t.AppendBlank();
    t.PutField("NR", 99999);
    t.PutField("BEZEICHNG", "x");
    t.PutField("BETRAG", -0.25);
    t.Close();
  }
  // Export writes next to the table under the table's name with a TXT extension, and afterwards
  // restores the record position (2 here).
  auto server = std::make_shared<dbAbstract>(rt::Value(path));
  ASSERT_TRUE(server->GoTo(2));
  server->ExportData();

  EXPECT_EQ(dbftest::ReadNative(folder.native("WIDTHS.TXT")), Golden("export_widths.txt"));
  EXPECT_EQ(server->RecNo(), 2u) << "the record position comes back";
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "");
  // The box names the file as the user spells it.
  EXPECT_EQ(boxes.shown[0].text, "ASCII-Datei " + folder.native("WIDTHS.TXT") + " erfolgreich erzeugt.");
  EXPECT_EQ(boxes.shown[0].style, gui::kBoxOk);
}

TEST_F(ExportTest, AnEmptyTableGivesTheHeadAndNoRecordLines) {
  const std::string path = folder.win("LEER.QVD");
  dbf::CreateTable(path, {{"NAME", 'C', 12, 0}, {"DATUM", 'D', 8, 0}, {"TAGE", 'N', 3, 0}});
  // The older file is longer than the new export, so equality with the golden file shows the file
  // is replaced whole and no tail remains.
  dbftest::WriteNative(folder.native("LEER.TXT"), "an older export, longer than the new one\r\n\r\n\r\n\r\n\r\n");
  auto server = std::make_shared<dbAbstract>(rt::Value(path));
  server->ExportData();
  EXPECT_EQ(dbftest::ReadNative(folder.native("LEER.TXT")), Golden("export_empty.txt"));
}

// A directory at the target path makes creation fail; rfind with position 0 checks only the start
// of the message, because more text may follow it.
TEST_F(ExportTest, AFileThatCannotBeCreatedIsReportedNotAnnouncedAsDone) {
  const std::string path = folder.win("KUNDEN.DBF");
  dbftest::MakeAreaTable(path, 2);
  // A folder stands where the export would go.
  ASSERT_EQ(::mkdir(folder.native("KUNDEN.TXT").c_str(), 0700), 0);
  auto server = std::make_shared<dbAbstract>(rt::Value(path));
  server->ExportData();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(
      boxes.shown[0].text.rfind("Die ASCII-Datei " + folder.native("KUNDEN.TXT") + " konnte nicht erzeugt werden.", 0),
      0u)
      << boxes.shown[0].text;
  EXPECT_EQ(boxes.shown[0].style, gui::kBoxOk | gui::kBoxIconStop);
}
