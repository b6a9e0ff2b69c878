// Posting records and the rows of a run's tables: round trips, the lock and
// append errors, values that do not fit (never stored cut, always through
// the run's error path), and the positioning family.
#include "program/calc/record_io.h"

#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_work_areas.h"
#include "tests/program/calc/run_fixture.h"

namespace {

using namespace calctest;
namespace q = quorvell;
using q::BUCHG;

// A record with every field set, texts as wide as their fields.
BUCHG FullRecord() {
  BUCHG b;
  // 4294967295 is the largest unsigned 32-bit value, so the round trip shows the record number
  // comes back without loss.
  b.NBNR_ = 4294967295u;
  b.NVONBNR_ = 7;
  b.NNACHBNR_ = 8;
  b.NHNR_ = -3;
  b.NZHNR_ = 2;
  b.NGBETRAG_ = 999999999.99;
  // 29.02. exists only in a leap year, so the date survives only if it is stored as it is.
  b.DBDATUM_ = D(29, 2, 2024);
  b.CBART_ = "HF   ";
  // Padded to 50, the text fills its field, so the record read back compares equal blanks
  // included.
  b.CBTEXT_ = rt::PadR("Hauptforderung aus Rechnung Nr. 17 vom Mär"_a, 50);
  b.CBTEXT2_ = rt::PadR("zweite Zeile", 50);
  b.CBTEXT3_ = rt::PadR("dritte Zeile", 50);
  b.NVART_ = 2;
  b.NBBETRAG_ = 1234.56;
  b.NHBETRAG_ = -0.01;
  b.NZBETRAG_ = 1.0;
  b.NRBETRAG_ = 2.0;
  b.NUBETRAG_ = 3.0;
  b.NKOSTENVZ_ = 4.0;
  b.NKOSTENUZ_ = 5.0;
  b.CZART_ = "BASIS";
  b.CZTEXT_ = rt::PadR("über Basiszinssatz"_a, 30);
  b.NZMETH_ = 4;
  b.NKBETRAG_ = 6.0;
  b.NZSATZ_ = 5.0;
  b.NHZSATZ_ = 7.12;
  b.NKZSATZ_ = 8.0;
  b.NTZSATZ_ = 9.0;
  b.DZVON_ = D(1, 3, 2024);
  b.DZBIS_ = D(31, 12, 2024);
  b.DHZVON_ = D(2, 3, 2024);
  b.DHZBIS_ = D(3, 3, 2024);
  b.DKZVON_ = D(4, 3, 2024);
  b.DKZBIS_ = D(5, 3, 2024);
  b.NTAGE_ = 366;
  b.NZABETRAG_ = 10.0;
  b.NHZINSEN_ = 11.0;
  b.NKZINSEN_ = 12.0;
  b.LCHK_ = true;
  b.LERL_ = true;
  return b;
}

class RecordIo : public RunTest {
 protected:
  // Every test starts with an open run on a three-posting claim file. FOBE_OPEN hands back a name;
  // with ".qvd" it is the statement table's path, used to open that table from outside.
  RecordIo() {
    // Entered out of date order: record 1 is the latest, record 2 the
    // earliest posting.
    MakeClaimFile(dataWin("X.qvd"), {Posting("HF", D(1, 3, 2024), 1000.0, 1), Posting("ZS", D(1, 1, 2024), 50.0, 2),
                                      Posting("KMB", D(1, 2, 2024), 30.0, 3)});
    app->file = "X.qvd";
    std::string name;
    EXPECT_TRUE(q::FOBE_OPEN(name));
    statementPath_ = name + ".qvd";
  }

  // The result of Find is dereferenced directly, so the alias must name an area the run has open.
  dbf::WorkArea& Area(const char* alias) { return *dbf::Areas().Find(alias); }

  // Whether another program could open the statement table shared.
  bool OtherOpens() {
    // A separate set of work areas stands for another program, opening the table shared.
    dbf::WorkAreas other;
    dbf::UseOptions options;
    options.shared = true;
    return other.Use(statementPath_, options);
  }

  std::string statementPath_;
};

TEST_F(RecordIo, ARecordRoundTripsThroughTheStatementTable) {
  const BUCHG full = FullRecord();
  // Selecting the claim area first lets the checks below show that appending and reading the
  // statement row leave the selected area as it was.
  const int current = dbf::Areas().Select("Sy_Fggen");
  // An empty error text means the append raised no error.
  ASSERT_EQ(ErrorOf([&] { q::TM_APPBG(full); }), "");
  EXPECT_EQ(dbf::Areas().Current(), current);
  EXPECT_EQ(Area("Tm_Fggen").RecNo(), 1u);
  // The append leaves no lock behind on the statement table.
  EXPECT_TRUE(Area("Tm_Fggen").LockList().empty());

  BUCHG read = q::TM_GETBG();
  EXPECT_EQ(read, full);
  EXPECT_EQ(dbf::Areas().Current(), current);

  // Written over, the row holds the new values; after the run's close the
  // file holds them too.
  BUCHG changed = q::TM_GETBG();
  changed.NHZINSEN_ = 0.5;
  changed.CBART_ = "ZINS ";
  q::TM_REPLBG(changed);
  EXPECT_EQ(q::TM_GETBG(), changed);
  // Closing the run writes the table; a fresh set of work areas then reads the file itself, where
  // the field is named HZINSEN.
  q::FOBE_CLOSE();
  dbf::WorkAreas reader;
  ASSERT_TRUE(reader.Use(statementPath_));
  reader.CurrentArea().GoTo(1);
  EXPECT_DOUBLE_EQ(reader.CurrentArea().FieldGet("HZINSEN").AsNumber(), 0.5);
}

// The run holds its statement table alone, so no other program takes a row
// or the table from it; the run's lock errors remain for the claim file.
TEST_F(RecordIo, TheStatementTableIsHeldAloneAndAClaimRowHeldElsewhereGives601) {
  q::TM_APPBG(Posting("HF", D(1, 3, 2024), 100.0));
  // The run holds the statement table, so a shared open from outside fails.
  EXPECT_FALSE(OtherOpens());
  BUCHG changed = q::TM_GETBG();
  changed.NBBETRAG_ = 200.0;

  dbf::WorkAreas claimHolder;
  dbf::UseOptions options;
  options.shared = true;
  ASSERT_TRUE(claimHolder.Use(dataWin("X.qvd"), options));
  // The other holder locks the claim row the run stands on, so REPLBG, which writes that claim
  // row, cannot lock it.
  ASSERT_TRUE(claimHolder.CurrentArea().RLock(Area("Sy_Fggen").RecNo()));
  EXPECT_EQ(ErrorOf([&] { q::REPLBG(changed); }), "Fehler 601: Ein Datensatz konnte NICHT gesperrt werden!");
}

TEST_F(RecordIo, ARefusedAppendToTheClaimFileIsNotReported) {
  dbf::WorkAreas claimHolder;
  ASSERT_TRUE(claimHolder.Use(dataWin("X.qvd")));
  // The whole claim file is locked elsewhere. The append reports nothing, and LastRec staying 3
  // shows nothing was added.
  ASSERT_TRUE(claimHolder.CurrentArea().FLock());
  EXPECT_EQ(ErrorOf([&] { q::APPBG(Posting("HF", D(1, 3, 2024), 100.0)); }), "");
  EXPECT_EQ(Area("Sy_Fggen").LastRec(), 3u);
}

TEST_F(RecordIo, ANumberTooWideForItsFieldIsAnErrorAndNothingIsStored) {
  BUCHG wide = Posting("HF", D(1, 3, 2024), 100.0);
  // N 13.2 leaves 10 digits before the point (13 - 1 point - 2 decimals); 12345678901 has 11.
  wide.NHZINSEN_ = 12345678901.0;  // HZINSEN is N 13.2
  EXPECT_EQ(ErrorOf([&] { q::TM_APPBG(wide); }),
            "Die Zahl 12345678901,00 ist zu groß für das Feld HZINSEN (N 13,2) der Tabelle Tm_Fggen!"_a);
  // The refused append stored no row at all.
  EXPECT_EQ(Area("Tm_Fggen").LastRec(), 0u);

  q::TM_APPBG(Posting("HF", D(1, 3, 2024), 100.0));
  BUCHG method = q::TM_GETBG();
  method.NBBETRAG_ = 50.0;
  // N 3 holds at most 999, so 1000 is one digit too wide.
  method.NZMETH_ = 1000;  // ZMETH is N 3
  EXPECT_EQ(ErrorOf([&] { q::TM_REPLBG(method); }),
            "Die Zahl 1000 ist zu groß für das Feld ZMETH (N 3,0) der Tabelle Tm_Fggen!"_a);
  // The refused replace left the earlier amount of 100 and no lock.
  EXPECT_DOUBLE_EQ(q::TM_GETBG().NBBETRAG_, 100.0);
  EXPECT_TRUE(Area("Tm_Fggen").LockList().empty());

  // A claim file with the declared N 10.2 amounts refuses what the
  // template's N 13.2 would hold.
  q::FOBE_CLOSE();
  dbf::Structure narrow = q::ClaimFileStructure();
  // Each two-decimal number becomes N 10.2: 7 digits before the point. The error names Tm_Fggen,
  // so the statement table takes these widths: 99999999.99 (8 digits) is refused, 9999999.99 fits.
  for (dbf::FieldDef& f : narrow)
    if (f.type == 'N' && f.decimals == 2) f.length = 10;
  dbf::CreateTable(dataWin("N.qvd"), narrow);
  app->file = "N.qvd";
  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  BUCHG big = Posting("HF", D(1, 3, 2024), 99999999.99);
  EXPECT_EQ(ErrorOf([&] { q::TM_APPBG(big); }),
            "Die Zahl 99999999,99 ist zu groß für das Feld BBETRAG (N 10,2) der Tabelle Tm_Fggen!"_a);
  big.NBBETRAG_ = 9999999.99;
  EXPECT_EQ(ErrorOf([&] { q::TM_APPBG(big); }), "");
}

TEST_F(RecordIo, ANegativeValueForAnUnsignedFieldIsReportedThroughTheRun) {
  // Each field is set to -5 directly in the first claim row in date order, record 2. GETBG must
  // name the field, the value and that record; then the field is reset and the run's error flag
  // cleared before the next one.
  for (const char* field : {"BNR", "VONBNR", "NACHBNR", "TAGE"}) {
    SCOPED_TRACE(field);
    dbf::WorkArea& claims = Area("Sy_Fggen");
    claims.GoTop();
    ASSERT_TRUE(claims.RLock());
    claims.FieldPut(field, -5);
    claims.Unlock();
    const std::string error = ErrorOf([] { q::GETBG(); });
    EXPECT_NE(error.find(std::string("Feld ") + field), std::string::npos) << error;
    EXPECT_NE(error.find("-5"), std::string::npos) << error;
    EXPECT_NE(error.find("Sy_Fggen, Datensatz 2"), std::string::npos) << error;
    ASSERT_TRUE(claims.RLock());
    claims.FieldPut(field, 0);
    claims.Unlock();
    app->error = false;
  }
  // With every field back to 0, reading the row raises no error.
  EXPECT_EQ(ErrorOf([] { q::GETBG(); }), "");
}

TEST_F(RecordIo, ThePositioningFamilyReadsNeighboursAndKeepsThePosition) {
  // Claim file in date order: record 2 (01.01.), 3 (01.02.), 1 (01.03.).
  dbf::WorkArea& claims = Area("Sy_Fggen");
  // Three statement rows, 01. to 03.04., with BNR 11, 12 and 13.
  for (int i = 1; i <= 3; ++i) q::TM_APPBG(Posting("ZINS", D(i, 4, 2024), i, static_cast<std::uint32_t>(10 + i)));
  dbf::WorkArea& statement = Area("Tm_Fggen");

  struct Case {
    const char* name;
    std::uint32_t claimAt, statementAt;  // current records before the call
    std::function<std::uint32_t()> call;  // the record number, or the BNR read
    std::uint32_t expected;
  };
  // Turns a reader that returns a whole record into one that returns its BNR.
  auto bnr = [](BUCHG (*f)()) { return [f] { return f().NBNR_; }; };
  // Examples: GETFBG reads the earliest claim, record 2 (BNR 2). GETNBG on record 1, the latest,
  // reads past the end and gets BNR 0. TM_GETNBGR on the last of 3 statement rows gives 4.
  const Case cases[] = {
      {"GETBGR", 3, 1, q::GETBGR, 3},
      {"TM_GETBGR", 3, 2, q::TM_GETBGR, 2},
      {"GETFBG", 1, 1, bnr(q::GETFBG), 2},
      {"GETFBGR", 1, 1, q::GETFBGR, 2},
      {"GETLBG", 2, 1, bnr(q::GETLBG), 1},
      {"GETLBGR", 2, 1, q::GETLBGR, 1},
      {"TM_GETLBG", 3, 1, bnr(q::TM_GETLBG), 13},
      {"GETPBG", 1, 1, bnr(q::GETPBG), 3},
      {"GETPBG on the first row", 2, 1, bnr(q::GETPBG), 2},
      {"GETPBGR", 3, 1, q::GETPBGR, 2},
      {"TM_GETPBG", 3, 3, bnr(q::TM_GETPBG), 12},
      {"TM_GETPBGR on the first row", 3, 1, q::TM_GETPBGR, 1},
      {"GETNBG", 2, 1, bnr(q::GETNBG), 3},
      {"GETNBG on the last row", 1, 1, bnr(q::GETNBG), 0},
      {"GETNBGR", 3, 1, q::GETNBGR, 1},
      {"TM_GETNBGR on the last row", 3, 3, q::TM_GETNBGR, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claims.GoTo(c.claimAt);
    statement.GoTo(c.statementAt);
    // Selecting a third area shows that each call also restores the selected area, not only both
    // record positions.
    const int current = dbf::Areas().Select("Sy_Bzins");
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(claims.RecNo(), c.claimAt);
    EXPECT_EQ(statement.RecNo(), c.statementAt);
    EXPECT_EQ(dbf::Areas().Current(), current);
  }

  // The phantom row reads as an empty record, apart from blank texts.
  claims.GoTo(1);
  // Record 1 is the latest posting, so the next row is the phantom row past the end.
  BUCHG phantom = q::GETNBG();
  // Five blanks: the kind comes back as wide as its field, not empty.
  EXPECT_EQ(phantom.CBART_, "     ");
  // With the blank texts cleared, every other field must equal a default record.
  phantom.CBART_ = phantom.CBTEXT_ = phantom.CBTEXT2_ = phantom.CBTEXT3_ = phantom.CZART_ = phantom.CZTEXT_ = "";
  EXPECT_EQ(phantom, BUCHG());
}

TEST_F(RecordIo, WritingThePreviousRowKeepsThePositionAndSparesTheFirstRow) {
  for (int i = 1; i <= 2; ++i) q::TM_APPBG(Posting("ZINS", D(i, 4, 2024), i, static_cast<std::uint32_t>(10 + i)));
  dbf::WorkArea& statement = Area("Tm_Fggen");
  statement.GoTo(2);
  // Standing on row 2, the previous row written is row 1; the position stays on row 2.
  q::TM_REPLPBG(Posting("SALDO", D(9, 4, 2024), 9.0, 99));
  EXPECT_EQ(statement.RecNo(), 2u);
  statement.GoTo(1);
  EXPECT_EQ(q::TM_GETBG().NBNR_, 99u);
  // On the first row there is no row before it: nothing is written.
  q::TM_REPLPBG(Posting("SALDO", D(9, 4, 2024), 9.0, 77));
  EXPECT_EQ(q::TM_GETBG().NBNR_, 99u);
  statement.GoTo(2);
  EXPECT_EQ(q::TM_GETBG().NBNR_, 12u);
}

TEST_F(RecordIo, AnEmptyStatementTableGivesAnEmptyLastRecord) {
  // On an empty table the last record reads as blank text, amount 0 and an empty date.
  BUCHG last = q::TM_GETLBG();
  EXPECT_EQ(rt::AllTrim(last.CBART_), "");
  EXPECT_EQ(last.NBBETRAG_, 0.0);
  EXPECT_TRUE(last.DBDATUM_.IsEmpty());
}

// A data server that answers field names through FIELDGET.
class FakeServer : public rt::Object {
 public:
  // at throws for a name not in the map, so the record reader must ask only for names WriteFields
  // put there.
  rt::Value FIELDGET(rt::Symbol field) const { return fields.at(field.Name()); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("FAKESERVER", &rt::Object::StaticClass()).Def<&FakeServer::FIELDGET>("FIELDGET");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::map<std::string, rt::Value> fields;
};

TEST_F(RecordIo, ARecordFromADataServerLeavesTheContinuationLinesEmpty) {
  auto server = std::make_shared<FakeServer>();
  // WriteFields hands over each field by name; the server stores them as the record's own values.
  FullRecord().WriteFields([&](std::string_view name, const rt::Value& v) { server->fields[std::string(name)] = v; });
  BUCHG read = q::DB_GETBG(*server);
  BUCHG expected = FullRecord();
  // Read from a data server, CBTEXT2 and CBTEXT3 come back empty even though the server holds
  // them.
  expected.CBTEXT2_.clear();
  expected.CBTEXT3_.clear();
  EXPECT_EQ(read, expected);

  // A negative day count from a data server is reported with the field's name, as it is for a
  // table row.
  server->fields["TAGE"] = rt::Value(-1);
  EXPECT_NE(ErrorOf([&] { q::DB_GETBG(*server); }).find("TAGE"), std::string::npos);
}

TEST_F(RecordIo, ZapBgDaOnlySaysSo) {
  // ZAPBGDA only shows a box; the statement table stays empty.
  q::ZAPBGDA();
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "ZapBgDa ist noch nicht fertig!");
  EXPECT_EQ(Area("Tm_Fggen").LastRec(), 0u);
}

}  // namespace
