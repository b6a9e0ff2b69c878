// The work areas of a calculation run: the three tables opened with their
// indexes, the statement table as an emptied copy of the claim file, the
// error texts of each step, and the short retries against another process.
#include "program/calc/calc_work_areas.h"

#include "platform/runtime/text.h"
#include "tests/program/calc/run_fixture.h"
#include "tests/support/other_station.h"

namespace {

using namespace calctest;
namespace q = quorvell;

class CalcWorkAreas : public RunTest {
 protected:
  CalcWorkAreas() {
    MakeClaimFile(dataWin("X.DBF"), {Posting("HF", D(1, 3, 2024), 1000.0, 1), Posting("ZS", D(1, 1, 2024), 50.0, 2),
                                      Posting("KMB", D(1, 2, 2024), 30.0, 3)});
    WriteNative(dataNative("X.dbt"), std::string(512, '\0'));
    WriteNative(dataNative("X.ini"), "[Data]\r\nDetails=1\r\n");
    app->file = "X.DBF";
  }

  // Runs FOBE_OPEN, which reports a failure and answers false; the text of
  // its error box, the empty text when it showed none.
  std::string OpenError(std::string& name, bool& result) {
    const std::size_t before = messages.size();
    result = q::FOBE_OPEN(name);
    EXPECT_LE(messages.size(), before + 1);
    EXPECT_EQ(app->error, messages.size() > before);
    return messages.size() > before ? messages.back() : std::string();
  }

  // The statement table's name for the tick count and 10:00:00.
  std::string StatementName(std::uint32_t tick) const { return tempWin(std::to_string(tick) + "36000_X"); }
};

TEST_F(CalcWorkAreas, OpenMakesTheEmptiedStatementCopyAndBuildsMissingIndexes) {
  std::string name;
  bool result = false;
  ASSERT_EQ(OpenError(name, result), "");
  EXPECT_TRUE(result);
  EXPECT_EQ(name, StatementName(kTick));
  EXPECT_EQ(app->tempFile, name);

  // Indexes built beside the base-rate table and the claim file.
  EXPECT_TRUE(fs::exists(sysNative("bzvon.ntx")));
  EXPECT_TRUE(fs::exists(dataNative("X.ntx")));

  dbf::WorkArea* rates = dbf::Areas().Find("Sy_Bzins");
  ASSERT_NE(rates, nullptr);
  EXPECT_TRUE(rates->IsShared());
  EXPECT_EQ(rates->OrderKey(1), "BZVON");
  rates->GoTop();
  EXPECT_EQ(rates->FieldGet("BZVON").AsDate(), D(1, 1, 1999));

  dbf::WorkArea* claims = dbf::Areas().Find("Sy_Fggen");
  ASSERT_NE(claims, nullptr);
  EXPECT_TRUE(claims->IsShared());
  EXPECT_EQ(claims->OrderKey(1), "BDATUM");
  claims->GoTop();
  EXPECT_EQ(claims->RecNo(), 2u);  // the earliest posting comes first

  // The statement table: the claim file's structure, no records, opened
  // without index and held alone (the run's own), with the companions and
  // its own index beside it.
  dbf::WorkArea* statement = dbf::Areas().Find("Tm_Fggen");
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(dbf::Areas().Current(), statement->Number());
  EXPECT_FALSE(statement->IsShared());
  EXPECT_EQ(statement->OrderCount(), 0u);
  EXPECT_EQ(statement->LastRec(), 0u);
  EXPECT_EQ(statement->Table().GetStructure(), claims->Table().GetStructure());
  const std::string base = std::to_string(kTick) + "36000_X";
  EXPECT_TRUE(fs::exists(tempNative(base + ".qvd")));
  EXPECT_TRUE(fs::exists(tempNative(base + ".ntx")));
  // The claim file has no memo field: the engine's copy has no memo file,
  // and the file of that name beside the claim file, which belongs to no
  // table, is not taken along.
  EXPECT_FALSE(fs::exists(tempNative(base + ".dbt")));
  EXPECT_EQ(ReadNative(tempNative(base + ".ini")), "[Data]\r\nDetails=1\r\n");
}

TEST_F(CalcWorkAreas, ASecondRunReusesTheIndexesAndTakesANewName) {
  std::string first;
  ASSERT_TRUE(q::FOBE_OPEN(first));
  ASSERT_TRUE(q::FOBE_CLOSE());
  const auto rateIndexTime = fs::last_write_time(sysNative("bzvon.ntx"));
  const auto claimIndexTime = fs::last_write_time(dataNative("X.ntx"));
  const std::string rateIndex = ReadNative(sysNative("bzvon.ntx"));
  const std::string claimIndex = ReadNative(dataNative("X.ntx"));

  // The tick count has not moved: the first run's copy holds that name.
  std::string second;
  ASSERT_TRUE(q::FOBE_OPEN(second));
  EXPECT_EQ(second, StatementName(kTick + 1));
  EXPECT_EQ(fs::last_write_time(sysNative("bzvon.ntx")), rateIndexTime);
  EXPECT_EQ(fs::last_write_time(dataNative("X.ntx")), claimIndexTime);
  EXPECT_EQ(ReadNative(sysNative("bzvon.ntx")), rateIndex);
  EXPECT_EQ(ReadNative(dataNative("X.ntx")), claimIndex);
  EXPECT_TRUE(fs::exists(tempNative(std::to_string(kTick) + "36000_X.qvd")));  // copies stay
}

// A posting written where the shared index was not open has no key in it;
// the run still reads it, in posting-date order, and leaves no index of its
// own behind.
TEST_F(CalcWorkAreas, TheRunReadsEveryPostingWhateverTheSharedIndexHolds) {
  std::string first;
  ASSERT_TRUE(q::FOBE_OPEN(first));
  ASSERT_TRUE(q::FOBE_CLOSE());
  {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    ASSERT_TRUE(areas.Use(dataWin("X.DBF"), options));
    dbf::WorkArea& area = areas.CurrentArea();
    ASSERT_TRUE(area.Append());
    Posting("KMB", D(1, 4, 2024), 20.0, 4).WriteFields([&area](std::string_view n, const rt::Value& v) {
      area.FieldPut(n, v);
    });
    areas.CloseAll();
  }
  const std::string sharedIndex = ReadNative(dataNative("X.ntx"));

  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  dbf::WorkArea* claims = dbf::Areas().Find("Sy_Fggen");
  ASSERT_NE(claims, nullptr);
  EXPECT_EQ(claims->OrderKey(0), "BDATUM");
  std::vector<std::int64_t> read;
  for (claims->GoTop(); !claims->Eof(); claims->Skip(1)) read.push_back(claims->FieldGet("BNR").AsInteger());
  EXPECT_EQ(read, (std::vector<std::int64_t>{2, 3, 1, 4}));
  EXPECT_EQ(dbf::Areas().Current(), dbf::Areas().Find("Tm_Fggen")->Number());
  ASSERT_TRUE(q::FOBE_CLOSE());

  EXPECT_EQ(ReadNative(dataNative("X.ntx")), sharedIndex);
  std::vector<std::string> indexes;
  for (const auto& entry : fs::directory_iterator(tempNative("")))
    if (entry.path().extension() == ".ntx") indexes.push_back(entry.path().filename().string());
  // The statement tables' own indexes stay with their copies.
  EXPECT_EQ(indexes.size(), 2u) << ::testing::PrintToString(indexes);
  for (const std::string& index : indexes) EXPECT_EQ(index.find("I_"), std::string::npos) << index;
}

TEST_F(CalcWorkAreas, AClaimFileOfAnotherTypeShowsBothMessages) {
  fs::copy_file(dataNative("X.DBF"), dataNative("X.TXT"));
  app->file = "X.TXT";
  std::string name = "vorher";
  bool result = true;
  EXPECT_EQ(OpenError(name, result),
            "Fehler 10505: Temporäre Datei .qvd konnte nicht geöffnet werden!"_a);
  EXPECT_FALSE(result);
  EXPECT_EQ(name, "vorher");
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Information");
  EXPECT_EQ(boxes_.Boxes()[0].text, "Fehler 10501: Unzulässiges Dateiformat!"_a);
  // The areas opened before the failure stay open.
  EXPECT_NE(dbf::Areas().Find("Sy_Bzins"), nullptr);
  EXPECT_NE(dbf::Areas().Find("Sy_Fggen"), nullptr);
  EXPECT_EQ(dbf::Areas().Find("Tm_Fggen"), nullptr);
}

TEST_F(CalcWorkAreas, EachStepReportsItsFailure) {
  // The boxes name the files as the user spells them.
  const std::string sys = sysNative("");
  const std::string data = dataNative("");
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string held;       // a table another process holds exclusively
    std::string message;
    std::uint64_t slept;    // milliseconds waited for the other process
  };
  const Case cases[] = {
      {"base rates missing", [&] { fs::remove(sysNative("bzins.qvd")); }, "",
       "Fehler 10501: Datei " + sys + "bzins.qvd konnte nicht geöffnet werden!"_a, 0},
      {"base rates held while their index is missing", [] {}, sysWin("bzins.qvd"),
       "Fehler 10501: Datei " + sys + "bzins.qvd konnte nicht geöffnet werden!"_a, 2000},
      {"base rates held", [&] { WriteNative(sysNative("bzvon.ntx"), ""); }, sysWin("bzins.qvd"),
       "Fehler 10502: Datei " + sys + "bzins.qvd oder Index " + sys + "bzvon.ntx konnte nicht geöffnet werden!"_a,
       2000},
      {"claim file missing", [&] { fs::remove(dataNative("X.DBF")); }, "",
       "Fehler 10503: Datei " + data + "X.DBF konnte nicht geöffnet werden!"_a, 0},
      {"claim file held", [&] { WriteNative(dataNative("X.ntx"), ""); }, dataWin("X.DBF"),
       "Fehler 10504: Datei " + data + "X.DBF oder Index " + data + "X.ntx konnte nicht geöffnet werden!"_a, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    const std::uint64_t before = clock_.TotalSlept();
    std::unique_ptr<qvtest::ExclusiveHolder> holder;
    if (!c.held.empty()) {
      holder = std::make_unique<qvtest::ExclusiveHolder>(c.held);
      ASSERT_TRUE(holder->holding());
    }
    std::string name;
    bool result = true;
    EXPECT_EQ(OpenError(name, result), c.message);
    EXPECT_FALSE(result);
    EXPECT_EQ(clock_.TotalSlept() - before, c.slept);
    EXPECT_EQ(dbf::Areas().Find("Tm_Fggen"), nullptr);
    holder.reset();
    q::FOBE_CLOSE();
    app->error = false;
    // Put the files back for the next case.
    fs::remove(sysNative("bzvon.ntx"));
    fs::remove(dataNative("X.ntx"));
    if (!fs::exists(sysNative("bzins.qvd")))
      fs::copy_file(fs::path(QV_BINARY_DIR) / "data" / "system" / "bzins.qvd", sysNative("bzins.qvd"));
    if (!fs::exists(dataNative("X.DBF"))) MakeClaimFile(dataWin("X.DBF"), {});
  }
}

TEST_F(CalcWorkAreas, CloseAnswersWhetherTheStatementTableWasOpen) {
  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  EXPECT_TRUE(q::FOBE_CLOSE());
  EXPECT_EQ(dbf::Areas().Find("Sy_Bzins"), nullptr);
  EXPECT_EQ(dbf::Areas().Find("Sy_Fggen"), nullptr);
  EXPECT_EQ(dbf::Areas().Find("Tm_Fggen"), nullptr);
  EXPECT_FALSE(q::FOBE_CLOSE());
  EXPECT_TRUE(fs::exists(tempNative(std::to_string(kTick) + "36000_X.qvd")));
}

TEST_F(CalcWorkAreas, SelectMakesAnOpenAreaCurrentAndNeverOpensOne) {
  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  const int statement = dbf::Areas().Current();
  EXPECT_FALSE(q::SY_SELECT(""));
  EXPECT_EQ(dbf::Areas().Current(), statement);
  EXPECT_TRUE(q::SY_SELECT("Unbekannt"));
  EXPECT_EQ(dbf::Areas().Current(), statement);
  EXPECT_EQ(dbf::Areas().Find("UNBEKANNT"), nullptr);

  // The calculation's own selections keep each area as it is.
  EXPECT_TRUE(q::SY_SELECT(" sy_fggen ", false, true));
  EXPECT_EQ(dbf::Areas().Alias(), "SY_FGGEN");
  EXPECT_EQ(dbf::Areas().CurrentArea().OrderCount(), 1u);
  EXPECT_TRUE(q::SY_SELECT("Tm_Fggen", false, false));
  EXPECT_EQ(dbf::Areas().Current(), statement);
  // Asked without indexes, an indexed area is closed (and still true).
  EXPECT_TRUE(q::SY_SELECT("Sy_Bzins", false, false));
  EXPECT_EQ(dbf::Areas().Find("SY_BZINS"), nullptr);
}

TEST_F(CalcWorkAreas, OpenTriesTheIndexTwentyOneTimes) {
  fs::copy_file(dataNative("X.DBF"), dataNative("Y.DBF"));
  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  q::FOBE_CLOSE();
  qvtest::ExclusiveHolder holder(dataWin("Y.DBF"), dataWin("X"));
  ASSERT_TRUE(holder.holding());
  EXPECT_FALSE(q::SY_OPEN(dataWin("X.DBF"), "Sy_Fggen", dataWin("X")));
  EXPECT_EQ(clock_.TotalSlept(), 20u * 100u);
  dbf::WorkArea* area = dbf::Areas().Find("SY_FGGEN");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->OrderCount(), 0u);
}

}  // namespace
