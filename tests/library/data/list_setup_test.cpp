// Tables set up from lists: created from their structures, indexed with the
// tables that were open left open, opened with their index files on the
// first record of order 1, and the progress reports of each; lists of the
// wrong shape are engine errors.
#include "library/data/list_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/data_fixture.h"

namespace {

using datatest::DataAccessTest;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
namespace tl = tessaral;

// Writes down every report.
class Recorder : public tl::SetupProgress {
 public:
  // Each report becomes one log line, so a test can compare the whole sequence of reports at once.
  void BarInit(std::int64_t steps) override { log.push_back("init " + std::to_string(steps)); }
  void BarShow(const std::string& text) override { log.push_back("show " + text); }
  void BarKill() override { log.push_back("kill"); }
  std::vector<std::string> log;
};

// A table-list row of file, alias and structure; the structure defaults to an empty array where a
// test gives none.
rt::Value TableEntry(const std::string& file, const std::string& alias, const rt::Value& structure = rt::Array{}) {
  return rt::Array{file, alias, structure};
}

class ListSetupTest : public DataAccessTest {
 protected:
  // A table whose records are out of NAME order: Otto, Anna, Emil.
  void MakeNames(const std::string& winPath) {
    // Records are written as Otto (ID 1), Anna (2) and Emil (3), so in NAME order the first record
    // is record 2.
    dbf::CreateTable(winPath, datatest::kLayout);
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(winPath));
    int id = 0;
    for (const char* name : {"Otto", "Anna", "Emil"}) {
      ASSERT_TRUE(areas.CurrentArea().Append());
      areas.CurrentArea().FieldPut("ID", ++id);
      areas.CurrentArea().FieldPut("NAME", name);
    }
  }
  Recorder recorder_;
};

TEST_F(ListSetupTest, CreateDatabaseMakesEveryTableFromItsStructure) {
  MakeTable(win("alt.dbf"), 5);  // replaced by the new, empty table
  // The fifth element of the first row does not reach the table: the structure read back below has
  // four columns per field.
  const rt::Value structure = rt::Array{rt::Array{"NAME", "C", 20, 0, "NAMEN"}, rt::Array{"BETRAG", "N", 10, 2},
                                        rt::Array{"NOTIZ", "M", 10, 0}};
  const rt::Value tables =
      rt::Array{TableEntry(win("neu.dbf"), "NEU", structure),
                TableEntry(win("alt.dbf"), "ALT", rt::Array{rt::Array{"ID", "N", 4, 0}})};
  tl::CreateDatabase("Anlegen", tables, &recorder_);
  // One init with the table count, one show per table made of the caption and the file, then kill.
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"init 2", "show Anlegen " + win("neu.dbf"),
                                                      "show Anlegen " + win("alt.dbf"), "kill"}));
  dbf::WorkAreas areas;
  ASSERT_TRUE(areas.Use(win("neu.dbf")));
  EXPECT_EQ(dbf::StructureFromRows(areas.CurrentArea().DbStruct()),
            (dbf::Structure{{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}}));
  ASSERT_TRUE(areas.Use(win("alt.dbf")));
  EXPECT_EQ(areas.CurrentArea().LastRec(), 0u);
  EXPECT_EQ(areas.CurrentArea().FCount(), 1);
  // Without a progress object nothing is reported, and the tables are made.
  tl::CreateDatabase("Anlegen", rt::Array{TableEntry(win("drei.dbf"), "DREI", structure)});
  EXPECT_TRUE(std::filesystem::exists(native("drei.dbf")));
}

TEST_F(ListSetupTest, CreateIndexClosesOnlyTheTablesItOpenedItself) {
  MakeTable(win("kunden.dbf"), 30);
  MakeNames(win("namen.dbf"));
  dbf::UseOptions options;
  options.alias = "KUNDEN";
  options.newArea = true;
  // The test opens KUNDEN itself, in a new area, before the call.
  ASSERT_TRUE(dbf::Areas().Use(win("kunden.dbf"), options));
  const int kunden = dbf::Areas().Current();

  // Aliases differ in case between the two lists ("namen" and "NAMEN", "KUNDEN" and "kunden") and
  // still match.
  const rt::Value tables = rt::Array{TableEntry(win("kunden.dbf"), "KUNDEN"), TableEntry(win("namen.dbf"), "namen")};
  const rt::Value indexes =
      rt::Array{rt::Array{"kunden", rt::Array{rt::Array{win("k_id"), "ID"}, rt::Array{win("k_name"), "NAME"}}},
                rt::Array{"NAMEN", rt::Array{rt::Array{win("n_name"), "NAME", "..."}}}};
  tl::CREATEINDEX(tables, indexes, &recorder_);

  // KUNDEN stays open in the area the test gave it; NAMEN, which the call opened, is closed again.
  EXPECT_EQ(dbf::Areas().AreaOf("KUNDEN"), kunden);
  EXPECT_EQ(dbf::Areas().Find("NAMEN"), nullptr);
  dbf::WorkAreas areas;
  ASSERT_TRUE(areas.Use(win("namen.dbf")));
  ASSERT_TRUE(areas.CurrentArea().OrderListAdd(win("n_name")));
  // The n_name index puts Anna, record 2, first.
  EXPECT_EQ(areas.CurrentArea().RecNo(), 2u) << "Anna first";
  ASSERT_TRUE(areas.Use(win("kunden.dbf")));
  ASSERT_TRUE(areas.CurrentArea().OrderListAdd(win("k_id")));
  ASSERT_TRUE(areas.CurrentArea().OrderListAdd(win("k_name")));
  EXPECT_EQ(areas.CurrentArea().OrderKey(2), "NAME");

  // One step per record and index: 30 x 2 + 3 x 1.
  ASSERT_EQ(recorder_.log.size(), 1u + 63u + 1u);
  EXPECT_EQ(recorder_.log.front(), "init 63");
  EXPECT_EQ(recorder_.log[1], "show " + win("k_id"));
  // The 63rd show, the last step, already belongs to n_name.
  EXPECT_EQ(recorder_.log[63], "show " + win("n_name"));
  EXPECT_EQ(recorder_.log.back(), "kill");
}

TEST_F(ListSetupTest, OpenDatabaseLeavesEachTableOnTheFirstRecordOfOrderOne) {
  MakeNames(win("namen.dbf"));
  MakeTable(win("kunden.dbf"), 3);
  {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(win("namen.dbf")));
    for (const char* key : {"NAME", "ID"}) {
      dbf::OrderCreation creation;
      creation.bag = win(std::string("n_") + key);
      creation.keyExpression = key;
      ASSERT_TRUE(areas.CurrentArea().OrderCreate(creation));
    }
  }
  const rt::Value tables = rt::Array{TableEntry(win("namen.dbf"), "Namen"), TableEntry(win("kunden.dbf"), "KUNDEN")};
  // The second table has no row in the index list.
  const rt::Value indexes = rt::Array{rt::Array{"NAMEN", rt::Array{win("n_NAME"), win("n_ID")}}};
  // Area 5 is selected before the call, and the check below finds NAMEN in another area.
  dbf::Areas().Select(5);
  tl::OpenDatabase("Öffne"_a, tables, indexes, &recorder_);

  dbf::WorkArea* namen = dbf::Areas().Find("NAMEN");
  dbf::WorkArea* kunden = dbf::Areas().Find("KUNDEN");
  ASSERT_NE(namen, nullptr);
  ASSERT_NE(kunden, nullptr);
  EXPECT_NE(namen->Number(), 5);
  EXPECT_EQ(namen->OrderCount(), 2u);
  EXPECT_EQ(namen->OrderNumber(), 1u);
  // Order 1 is n_NAME, so the table stands on Anna, record 2.
  EXPECT_EQ(namen->RecNo(), 2u) << "Anna first";
  EXPECT_EQ(kunden->OrderCount(), 0u);
  EXPECT_EQ(kunden->RecNo(), 1u);
  EXPECT_TRUE(kunden->IsShared());
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"init 2", "show Öffne "_a + win("namen.dbf"),
                                                      "show Öffne "_a + win("kunden.dbf"), "kill"}));
}

TEST_F(ListSetupTest, ListsOfTheWrongShapeAreEngineErrors) {
  MakeTable(win("kunden.dbf"), 3);
  const rt::Value structure = rt::Array{rt::Array{"ID", "N", 4, 0}};
  // Three wrong table lists: a plain string, a row without a structure, and a file given as a
  // number.
  EXPECT_THROW(tl::CreateDatabase("x", rt::Value("keine Liste")), rt::RuntimeError);
  EXPECT_THROW(tl::CreateDatabase("x", rt::Array{rt::Array{win("a.dbf"), "A"}}), rt::RuntimeError);
  EXPECT_THROW(tl::CreateDatabase("x", rt::Array{rt::Array{1, "A", structure}}), rt::RuntimeError);
  // An index row whose alias is neither open nor in the table list.
  EXPECT_THROW(tl::CREATEINDEX(rt::Array{TableEntry(win("kunden.dbf"), "KUNDEN")},
                               rt::Array{rt::Array{"FEHLT", rt::Array{rt::Array{win("f"), "ID"}}}}),
               rt::RuntimeError);
  // An index row with a file but no key.
  EXPECT_THROW(tl::CREATEINDEX(rt::Array{TableEntry(win("kunden.dbf"), "KUNDEN")},
                               rt::Array{rt::Array{"KUNDEN", rt::Array{rt::Array{win("k")}}}}),
               rt::RuntimeError);
  // The key-less row made no index file.
  EXPECT_FALSE(std::filesystem::exists(native("k.ntx")));
}

}  // namespace
