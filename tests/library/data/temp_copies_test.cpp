// Temporary copies of a table with its memo and ini companions: the name
// from the tick count, the files copied, the extension test, and a name
// never shared with the leftovers of an earlier copy.
#include "library/data/temp_copies.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/data/work_area_functions.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/text.h"
#include "tests/library/data/data_fixture.h"

namespace {

using datatest::DataAccessTest;
namespace dbf = platform::dbf;
namespace fs = std::filesystem;
namespace rt = platform::runtime;
namespace tl = tessaral;

const fs::path kSystem = fs::path(QV_BINARY_DIR) / "data" / "system";

class TempCopiesTest : public DataAccessTest {
 protected:
  TempCopiesTest() {
    // The claim template as the installation lays it into the system
    // folder, with an ini file beside it.
    fs::copy_file(kSystem / "FGGEN.QVD", native("FGGEN.QVD"));
    datatest::WriteNative(native("FGGEN.ini"), "[Data]\r\nLetzteHNR=0\r\n");
  }

  bool TempExists(const std::string& name) const { return fs::exists(tempNative(name)); }
};

TEST_F(TempCopiesTest, NewTempOfABareTemplateNameCopiesItFromTheSystemFolder) {
  std::string name;
  ASSERT_TRUE(tl::Sy_NewTemp("FGGEN.QVD", name));
  EXPECT_EQ(name, tempFolder() + "4711_FGGEN.qvd");
  // The table as the template holds it, but for the date of the last
  // change the copy writes into its header (bytes 1 to 3).
  std::string copy = datatest::ReadNative(tempNative("4711_FGGEN.qvd"));
  const std::string source = datatest::ReadNative(native("FGGEN.QVD"));
  ASSERT_GE(copy.size(), 4u);
  copy.replace(1, 3, source.substr(1, 3));
  EXPECT_EQ(copy, source);
  EXPECT_EQ(datatest::ReadNative(tempNative("4711_FGGEN.ini")), "[Data]\r\nLetzteHNR=0\r\n");
  EXPECT_FALSE(TempExists("4711_FGGEN.dbt"));  // the template has no memo file
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TempCopiesTest, NewTempTakesTheMemoFileAlongAndAFolderAsGiven) {
  MakeTable(win("akte.dbf"), 2);
  std::string name = "wird ersetzt";
  ASSERT_TRUE(tl::Sy_NewTemp(win("akte.dbf"), name));
  EXPECT_EQ(name, tempFolder() + "4711_akte.qvd");
  EXPECT_TRUE(TempExists("4711_akte.qvd"));
  EXPECT_EQ(datatest::ReadNative(tempNative("4711_akte.dbt")), datatest::ReadNative(native("akte.dbt")));
  EXPECT_FALSE(TempExists("4711_akte.ini"));

  // The copy is a table with the records and memo texts of the source.
  ASSERT_TRUE(tl::sy_open(name, "KOPIE"));
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  EXPECT_EQ(area.LastRec(), 2u);
  area.GoTo(2);
  EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Notiz 2");
}

TEST_F(TempCopiesTest, NewTempRefusesOtherExtensionsAndStillAppendsQvd) {
  datatest::WriteNative(native("liste.txt"), "x");
  std::string name = "alt";
  EXPECT_FALSE(tl::Sy_NewTemp(win("liste.txt"), name));
  EXPECT_EQ(name, "alt.qvd");
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Information");
  EXPECT_EQ(boxes_.Boxes()[0].text, "Fehler 10601: Unzulässiges Dateiformat!"_a);
  EXPECT_FALSE(fs::exists(tempNative("")) && !fs::is_empty(tempNative("")));
}

TEST_F(TempCopiesTest, TheExtensionTestIgnoresCase) {
  struct Case {
    const char* path;
    bool accepted;
  };
  const Case cases[] = {{"A.dbf", true},  {"A.Dbf", true},  {"A.qvd", true},   {"C:\\X\\A.QVD", true},
                        {"A.txt", false}, {"Adbf", false},  {"A.dbf ", false}, {"", false},
                        {"A.db", false},  {"A.ntx", false}};
  for (const Case& c : cases) EXPECT_EQ(tl::IsTableCopySource(c.path), c.accepted) << c.path;
}

TEST_F(TempCopiesTest, ANameWithALeftoverCompanionOfAnEarlierCopyIsPassedOver) {
  // Earlier copies made after other boots left files under the names the
  // tick count gives now: each of them would pair with the new table.
  fs::create_directories(tempNative(""));
  for (const char* leftover : {"4711_FGGEN.dbt", "4712_FGGEN.ini", "4713_fggen.QVD", "4714_FGGEN.ntx"})
    datatest::WriteNative(tempNative(leftover), "alt");
  std::string name;
  ASSERT_TRUE(tl::Sy_NewTemp("FGGEN.QVD", name));
  EXPECT_EQ(name, tempFolder() + "4715_FGGEN.qvd");
  EXPECT_TRUE(TempExists("4715_FGGEN.ini"));
  EXPECT_FALSE(TempExists("4715_FGGEN.dbt"));
  // The leftovers stay as they were.
  EXPECT_EQ(datatest::ReadNative(tempNative("4711_FGGEN.dbt")), "alt");
  EXPECT_EQ(datatest::ReadNative(tempNative("4712_FGGEN.ini")), "alt");
}

TEST_F(TempCopiesTest, FreeNameCountsOnWithTheTextAfterTheNumber) {
  EXPECT_EQ(tl::FreeTempCopyName("C:\\DATEN\\Akte.DBF", "36000"), tempFolder() + "471136000_Akte");
  fs::create_directories(tempNative(""));
  datatest::WriteNative(tempNative("471136000_Akte.qvd"), "alt");
  EXPECT_EQ(tl::FreeTempCopyName("C:\\DATEN\\Akte.DBF", "36000"), tempFolder() + "471236000_Akte");
}

TEST_F(TempCopiesTest, OpenTempCopiesAndOpensTheCopyExclusively) {
  MakeTable(win("akte.DBF"), 3);
  datatest::WriteNative(native("akte.ini"), "[Data]\r\n");
  std::string name;
  ASSERT_TRUE(tl::Sy_OpenTemp(win("akte.DBF"), name, "Tm_Akte"));
  EXPECT_EQ(name, tempFolder() + "4711_akte");
  EXPECT_TRUE(TempExists("4711_akte.qvd"));
  EXPECT_TRUE(TempExists("4711_akte.dbt"));
  EXPECT_TRUE(TempExists("4711_akte.ini"));
  dbf::WorkArea* area = dbf::Areas().Find("TM_AKTE");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(dbf::Areas().Current(), area->Number());
  EXPECT_FALSE(area->IsShared());
  EXPECT_EQ(area->OrderCount(), 0u);
  EXPECT_EQ(area->LastRec(), 3u);
}

TEST_F(TempCopiesTest, OpenTempOfAnotherExtensionShowsItsBoxAndOpensTheNameGiven) {
  datatest::WriteNative(native("liste.txt"), "x");
  std::string name;
  EXPECT_FALSE(tl::Sy_OpenTemp(win("liste.txt"), name, "Tm_Akte"));
  EXPECT_EQ(name, "");
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Fehler 10501: Unzulässiges Dateiformat!"_a);
  EXPECT_EQ(dbf::Areas().Find("TM_AKTE"), nullptr);

  // A name passed in that names a table is opened as it is.
  MakeTable(win("vorhanden.qvd"), 1);
  name = win("vorhanden");
  EXPECT_TRUE(tl::Sy_OpenTemp(win("liste.txt"), name, "Tm_Akte"));
  EXPECT_EQ(name, win("vorhanden"));
  EXPECT_NE(dbf::Areas().Find("TM_AKTE"), nullptr);
}

}  // namespace

namespace {

// A working copy that cannot be made (the source is no table) says why in
// a box, opens nothing and leaves no file of the copy.
TEST_F(TempCopiesTest, OpenTempOfASourceThatCannotBeCopiedSaysWhy) {
  datatest::WriteNative(native("kaputt.dbf"), "keine Tabelle, nur Text");
  std::string name;
  EXPECT_FALSE(tl::Sy_OpenTemp(win("kaputt.dbf"), name, "Tm_Akte"));
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text.rfind("Die Arbeitskopie von " + native("kaputt.dbf") +
                                             " konnte nicht angelegt werden.\r\n\r\n", 0),
            0u)
      << boxes_.Boxes()[0].text;
  EXPECT_EQ(dbf::Areas().Find("TM_AKTE"), nullptr);
  if (fs::exists(tempNative("")))
    for (const auto& entry : fs::directory_iterator(tempNative(""))) ADD_FAILURE() << "left behind: " << entry.path();
}

// A full disk or a read error at each file step of a working copy: the
// copy says why it failed and leaves no file of the copy behind, or it
// holds every record with its memo text and the ini.
TEST_F(TempCopiesTest, AFailureAtEachStepOfACopyIsReportedAndLeavesNoCopy) {
  MakeTable(win("akte.dbf"), 3);
  datatest::WriteNative(native("akte.ini"), "[Data]\r\nLetzteHNR=3\r\n");
  struct Seam {
    const char* name;
    void (*arm)(std::uint64_t);
    std::uint64_t (*taken)();
  };
  const Seam seams[] = {{"full disk", &platform::os::FailAtFileStep, &platform::os::FileStepsTaken},
                        {"read error", &platform::os::FailAtRead, &platform::os::ReadsTaken}};
  for (const Seam& seam : seams) {
    int failed = 0;
    for (std::uint64_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(seam.name) + " at " + std::to_string(n));
      std::string name;
      std::string why;
      seam.arm(n);
      const bool copied = tl::Sy_NewTemp(win("akte.dbf"), name, &why);
      const bool reached = seam.taken() >= n;
      seam.arm(0);
      if (copied) {
        EXPECT_EQ(datatest::ReadNative(tempNative("4711_akte.ini")), "[Data]\r\nLetzteHNR=3\r\n");
        {
          dbf::WorkAreas areas;
          ASSERT_TRUE(areas.Use(name));
          dbf::WorkArea& area = areas.CurrentArea();
          ASSERT_EQ(area.LastRec(), 3u);
          for (std::uint32_t recno = 1; recno <= 3; ++recno) {
            area.GoTo(recno);
            EXPECT_EQ(area.FieldGet("NOTIZ").AsString(), "Notiz " + std::to_string(recno));
          }
        }
        tl::RemoveTempCopy(name.substr(0, name.size() - 4));
      } else {
        ++failed;
        EXPECT_FALSE(why.empty());
      }
      if (fs::exists(tempNative("")))
        for (const auto& entry : fs::directory_iterator(tempNative("")))
          ADD_FAILURE() << "left behind: " << entry.path();
      if (!reached) {
        EXPECT_TRUE(copied) << why;
        break;
      }
      ASSERT_LT(n, 300u);
    }
    EXPECT_GT(failed, 3) << seam.name;
  }
}

}  // namespace
