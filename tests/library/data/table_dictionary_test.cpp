// Opening tables by alias through the table dictionary: the dictionary's own
// index built on first use, the folder and extension by table kind, the
// index files of a table in their order, tables kept or reopened, tables
// the dictionary does not list, waits while another station holds a table,
// and the read-only flag.
#include "library/data/table_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/data/work_area_functions.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "tests/library/data/dictionary_fixture.h"
#include "tests/support/other_station.h"

namespace {

using datatest::DictionaryTest;
using datatest::Entry;
namespace dbf = platform::dbf;
namespace fs = std::filesystem;
namespace rt = platform::runtime;
namespace tl = tessaral;

class TableDictionaryTest : public DictionaryTest {
 protected:
  TableDictionaryTest() {
    MakeTable(win("dbf/kunden.dbf"), 3);
    MakeTable(win("dbf/kundenx.dbf"), 1);
    MakeTable(win("sys/stamm.qvd"), 2);
    MakeTable(win("rep/bericht.dbf"), 1);
    MakeTable(win("dbf/frei.dbf"), 1);
    MakeIndex(win("dbf/kunden.dbf"), win("dbf/k_id"));
    // A second index of KUNDEN, on NAME.
    {
      dbf::WorkAreas areas;
      EXPECT_TRUE(areas.Use(win("dbf/kunden.dbf")));
      dbf::OrderCreation creation;
      creation.bag = win("dbf/k_name");
      creation.keyExpression = "NAME";
      EXPECT_TRUE(areas.CurrentArea().OrderCreate(creation));
    }
    MakeIndex(win("dbf/kundenx.dbf"), win("dbf/kx_id"));
    // Physically out of key order: the dictionary is read through its index.
    MakeDictionary({
        {"KUNDENX", "1", "kundenx", "D", "kx_id", "ID", "ID"},
        {"KUNDEN", "2", "kunden", "D", "k_name", "NAME", "NAME"},
        {"STAMM", "1", "stamm", "S", "", "", ""},
        {"KUNDEN", "1", "kunden", "D", "k_id", "ID", "ID"},
        {"BERICHT", "1", "bericht", "R", "", "", ""},
        {"SPERRE", "1", "kunden", "D", "", "", "", true},
    });
  }
};

TEST_F(TableDictionaryTest, TheFirstOpenBuildsTheDictionarysIndexAndLeavesTheDictionaryOpen) {
  ASSERT_FALSE(fs::exists(native("sys/sy_dbf.ntx")));
  ASSERT_TRUE(tl::Sy_select("kunden"));
  EXPECT_EQ(KeyOf(win("sys/sy_dbf.qvd"), win("sys/sy_dbf")), "db_alias + db_ntxordr");
  dbf::WorkArea* dictionary = dbf::Areas().Find("sy_dbf");
  ASSERT_NE(dictionary, nullptr);
  EXPECT_TRUE(dictionary->IsShared());
  EXPECT_EQ(Keys(*dictionary), (std::vector<std::string>{"db_alias + db_ntxordr"}));
  EXPECT_TRUE(boxes_.Boxes().empty());

  // An index deleted later is built again by the next open that needs the
  // dictionary.
  dbf::Areas().CloseAll();
  fs::remove(native("sys/sy_dbf.ntx"));
  ASSERT_TRUE(tl::Sy_select("stamm"));
  EXPECT_EQ(KeyOf(win("sys/sy_dbf.qvd"), win("sys/sy_dbf")), "db_alias + db_ntxordr");
}

TEST_F(TableDictionaryTest, TheTableKindNamesFolderAndExtension) {
  struct Case {
    const char* alias;
    std::string file;
  };
  const Case cases[] = {
      {"kunden", win("dbf/kunden.dbf")},
      {" Stamm ", win("sys/stamm.qvd")},
      {"BERICHT", win("rep/bericht.dbf")},
      {"frei", win("dbf/frei.dbf")},  // not listed: the data folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    ASSERT_TRUE(tl::Sy_select(c.alias));
    dbf::WorkArea& area = dbf::Areas().CurrentArea();
    EXPECT_EQ(area.Alias(), rt::Upper(rt::AllTrim(c.alias)));
    EXPECT_EQ(rt::Upper(area.Path()), rt::Upper(c.file));
    EXPECT_TRUE(area.IsShared());
    EXPECT_FALSE(area.IsReadOnly());
  }
}

TEST_F(TableDictionaryTest, IndexesComeInTheirOrderAndOnlyThoseOfTheTable) {
  ASSERT_TRUE(tl::Sy_select("KUNDEN", false, true));
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  EXPECT_EQ(area.Alias(), "KUNDEN");
  EXPECT_EQ(Keys(area), (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(area.OrderNumber(), 1u);
  // KUNDENX, whose alias begins with KUNDEN, brings its own index only.
  ASSERT_TRUE(tl::Sy_select("KUNDENX", false, true));
  EXPECT_EQ(Keys(dbf::Areas().CurrentArea()), (std::vector<std::string>{"ID"}));
  // A listed table without index rows opens without orders.
  ASSERT_TRUE(tl::Sy_select("STAMM", false, true));
  EXPECT_EQ(dbf::Areas().CurrentArea().OrderCount(), 0u);
}

TEST_F(TableDictionaryTest, AnOpenTableIsKeptWhenItFitsAndReopenedWhenItDoesNot) {
  ASSERT_TRUE(tl::Sy_select("KUNDEN", false, true));
  const int number = dbf::Areas().Current();
  dbf::Areas().CurrentArea().GoTo(3);
  dbf::Areas().Select(0);

  // Asked the same way: only selected, the record stays.
  ASSERT_TRUE(tl::Sy_select("KUNDEN", false, true));
  EXPECT_EQ(dbf::Areas().Current(), number);
  EXPECT_EQ(dbf::Areas().CurrentArea().RecNo(), 3u);

  // Asked exclusively: reopened exclusively, with its indexes.
  ASSERT_TRUE(tl::Sy_select("KUNDEN", true, true));
  EXPECT_FALSE(dbf::Areas().CurrentArea().IsShared());
  EXPECT_EQ(dbf::Areas().CurrentArea().RecNo(), 1u);
  EXPECT_EQ(Keys(dbf::Areas().CurrentArea()).size(), 2u);

  // Open without indexes, asked with them: reopened with the dictionary's.
  ASSERT_TRUE(tl::Sy_select("KUNDEN"));
  EXPECT_EQ(dbf::Areas().CurrentArea().OrderCount(), 0u);
  EXPECT_TRUE(dbf::Areas().CurrentArea().IsShared());
  ASSERT_TRUE(tl::Sy_select("KUNDEN", false, true));
  EXPECT_EQ(Keys(dbf::Areas().CurrentArea()), (std::vector<std::string>{"ID", "NAME"}));
}

TEST_F(TableDictionaryTest, WithoutARowOrAFileThereIsNothingToOpen) {
  const char* aliases[] = {"", "   ", "KUNDE", "FEHLT"};
  for (const char* alias : aliases) {
    SCOPED_TRACE(alias);
    dbf::Areas().Select(5);
    EXPECT_FALSE(tl::Sy_select(alias, false, true));
    EXPECT_EQ(dbf::Areas().Find(alias), nullptr);
  }
  EXPECT_EQ(clock_.TotalSlept(), 0u);
}

TEST_F(TableDictionaryTest, ABusyTableIsTriedAgainUntilTheWaitsRunOut) {
  struct Case {
    bool shortWaits;
    std::uint64_t slept;
  };
  const Case cases[] = {{true, 6u * 2000u}, {false, 200u * 3000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortWaits ? "short waits" : "long waits");
    dbf::Areas().CloseAll();
    qvtest::ExclusiveHolder holder(win("dbf/kunden.dbf"));
    ASSERT_TRUE(holder.holding());
    const std::uint64_t before = clock_.TotalSlept();
    EXPECT_FALSE(tl::Sy_select("KUNDEN", false, true, c.shortWaits));
    EXPECT_EQ(clock_.TotalSlept() - before, c.slept);
    EXPECT_EQ(dbf::Areas().Find("KUNDEN"), nullptr);
    EXPECT_TRUE(boxes_.Boxes().empty());
  }
  // Once the table is free, it opens at the first attempt.
  const std::uint64_t before = clock_.TotalSlept();
  EXPECT_TRUE(tl::Sy_select("KUNDEN", false, true, true));
  EXPECT_EQ(clock_.TotalSlept(), before);
}

TEST_F(TableDictionaryTest, TheWaitCountsOnlyTheWaitsOfOneCall) {
  int waits = 0;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(tl::SY_MSGWAIT(true, waits));
  EXPECT_TRUE(tl::SY_MSGWAIT(true, waits));
  EXPECT_EQ(clock_.TotalSlept(), 6u * 2000u);
}

TEST_F(TableDictionaryTest, TheReadOnlyFlagOpensReadOnlyAndAnswersTheWriteQuestion) {
  const int current = dbf::Areas().Select(9);
  EXPECT_FALSE(tl::sy_readwrite("sperre"));
  EXPECT_TRUE(tl::sy_readwrite("KUNDEN"));
  EXPECT_TRUE(tl::sy_readwrite("FEHLT"));
  EXPECT_EQ(dbf::Areas().Current(), current);

  ASSERT_TRUE(tl::Sy_select("SPERRE"));
  EXPECT_TRUE(dbf::Areas().CurrentArea().IsReadOnly());
  EXPECT_THROW(dbf::Areas().CurrentArea().FieldPut("NAME", "X"), rt::RuntimeError);
}

TEST_F(TableDictionaryTest, ADictionaryWithoutTheReadOnlyFieldOpensEveryTableWritable) {
  MakeDictionary({{"SPERRE", "1", "kunden", "D", "", "", "", true}}, false);
  EXPECT_TRUE(tl::sy_readwrite("SPERRE"));
  ASSERT_TRUE(tl::Sy_select("SPERRE"));
  EXPECT_FALSE(dbf::Areas().CurrentArea().IsReadOnly());
}

TEST_F(TableDictionaryTest, AMissingDictionaryIsAnErrorNamingItsFile) {
  fs::remove(native("sys/sy_dbf.qvd"));
  try {
    tl::Sy_select("KUNDEN");
    ADD_FAILURE() << "no error";
  } catch (const rt::RuntimeError& error) {
    EXPECT_NE(std::string(error.what()).find(native("sys/sy_dbf.qvd")), std::string::npos) << error.what();
  }
  EXPECT_FALSE(fs::exists(native("sys/sy_dbf.qvd"))) << "the dictionary is never created";
  EXPECT_TRUE(boxes_.Boxes().empty());
}

}  // namespace
