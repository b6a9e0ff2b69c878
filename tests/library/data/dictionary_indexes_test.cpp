// Index maintenance over the table dictionary: which tables are rebuilt
// (missing and small index files, system tables, forced), the walk over all
// tables or one alias, report tables in the system folder, the dictionary's
// own index, tables another station holds, and the sort on each table's
// first index that leaves every index fitting its table.
#include "library/data/dictionary_indexes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/data/table_dictionary.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/dictionary_fixture.h"
#include "tests/support/other_station.h"

namespace {

using datatest::DictionaryTest;
using datatest::Entry;
using qvtest::ReadNative;
using qvtest::WriteNative;
namespace dbf = platform::dbf;
namespace fs = std::filesystem;
namespace rt = platform::runtime;
namespace tl = tessaral;

// Six tables in three folders, a dictionary listing them, and every listed index file replaced by
// 100 bytes that are no index. A test can then tell a rebuilt index, which KeyOf reads back with
// its key, from one left alone, which Untouched still finds as garbage.
class DictionaryIndexesTest : public DictionaryTest {
 protected:
  DictionaryIndexesTest() {
    MakeTable(win("dbf/kunden.dbf"), 30);
    MakeTable(win("dbf/artikel.dbf"), 30);
    MakeTable(win("dbf/leer.dbf"), 1);
    MakeTable(win("sys/stamm.qvd"), 5);
    // The report table exists in both sys and rep so that the walk test can show which copy is
    // looked after: only sys/b_id is expected to be built.
    MakeTable(win("sys/bericht.dbf"), 5);
    MakeTable(win("rep/bericht.dbf"), 5);
    // rows_ is already set when this body runs, because default member initializers come first.
    // The dictionary is written without an index, so the first sy_indx of a test also has to build
    // that.
    MakeDictionary(rows_);
    // Every index file of the tables: 100 bytes that are no index.
    for (const char* index : {"dbf/k_id", "dbf/k_name", "dbf/a_id", "sys/s_id", "sys/b_id"}) Garbage(index, 100);
  }

  // A file of `size` bytes in place of an index (path without extension).
  void Garbage(const std::string& index, std::size_t size) {
    // A size of 0 leaves an empty file. The cases below use 2047 and 2048 to sit on either side of
    // the size at which an index counts as small.
    WriteNative(native(index + ".ntx"), std::string(size, 'x'));
  }
  // Whether the index file still holds what Garbage wrote.
  bool Untouched(const std::string& index, std::size_t size = 100) {
    // The default of 100 matches what the constructor wrote. Callers that wrote another size must
    // pass it, as the size cases do.
    return ReadNative(native(index + ".ntx")) == std::string(size, 'x');
  }

  // Each row gives alias, order, table name, type, index file, key and tag. Type D tables lie in
  // dbf, S tables in sys with the .qvd extension, and R tables are looked after in sys. LEER has
  // no index file, and no test expects one to appear for it.
  const std::vector<Entry> rows_ = {
      {"KUNDEN", "1", "kunden", "D", "k_id", "ID", "ID"},
      {"KUNDEN", "2", "kunden", "D", "k_name", "NAME", "NAME"},
      {"ARTIKEL", "1", "artikel", "D", "a_id", "ID", "ID"},
      {"LEER", "1", "leer", "D", "", "", ""},
      {"STAMM", "1", "stamm", "S", "s_id", "ID", "ID"},
      {"BERICHT", "1", "bericht", "R", "b_id", "ID", "ID"},
  };
};

TEST_F(DictionaryIndexesTest, MissingAndSmallIndexFilesAreRebuiltNotThoseOfSystemTablesThatExist) {
  struct Case {
    const char* type;
    long size;  // -1: no file
    bool rebuilt;
  };
  // A D table's index of 2047 bytes counts as too small and is rebuilt, while one of 2048 is kept.
  // An S table's existing index is kept even at 10 bytes; it is built only when missing.
  const Case cases[] = {
      {"D", 2047, true}, {"D", 2048, false}, {"D", -1, true}, {"S", 10, false}, {"S", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.size));
    // A run leaves the dictionary open, as the walk test checks. Closing everything first lets
    // MakeDictionary recreate it for this case.
    dbf::Areas().CloseAll();
    const bool system = std::string(c.type) == "S";
    const std::string table = system ? "sys/t.qvd" : "dbf/t.dbf";
    const std::string index = system ? "sys/t_id" : "dbf/t_id";
    MakeTable(win(table), 3);
    MakeDictionary({{"T", "1", "t", c.type, "t_id", "ID", "ID"}});
    // The file is removed in every case, so a case of size -1 starts with no index even if an
    // earlier case built one at the same path.
    fs::remove(native(index + ".ntx"));
    if (c.size >= 0) Garbage(index, static_cast<std::size_t>(c.size));
    tl::sy_indx(nullptr);
    if (c.rebuilt)
      EXPECT_EQ(KeyOf(win(table), win(index)), "ID");
    else
      EXPECT_TRUE(Untouched(index, static_cast<std::size_t>(c.size)));
  }
  // No case of any type brings up a message box.
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(DictionaryIndexesTest, TheWalkExaminesEveryTableWithAllItsIndexRows) {
  tl::sy_indx(nullptr);
  EXPECT_EQ(KeyOf(win("dbf/kunden.dbf"), win("dbf/k_id")), "ID");
  EXPECT_EQ(KeyOf(win("dbf/kunden.dbf"), win("dbf/k_name")), "NAME");
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID");
  // stamm is an S table whose index file exists, so it is kept although its contents are garbage.
  EXPECT_TRUE(Untouched("sys/s_id")) << "a system table whose index files exist";
  // A report table is looked after in the system folder.
  EXPECT_EQ(KeyOf(win("sys/bericht.dbf"), win("sys/b_id")), "ID");
  // The rep copy of bericht gets no index file; the index is built only for the sys copy.
  EXPECT_FALSE(fs::exists(native("rep/b_id.ntx")));
  EXPECT_TRUE(boxes_.Boxes().empty());
  // Nothing was held elsewhere, so the run never paused.
  EXPECT_EQ(clock_.TotalSlept(), 0u);
  // The dictionary stays open with its index.
  ASSERT_NE(dbf::Areas().Find("SY_DBF"), nullptr);
  // The dictionary's own index orders the rows by alias and then by order number.
  EXPECT_EQ(Keys(*dbf::Areas().Find("SY_DBF")), (std::vector<std::string>{"db_alias + db_ntxordr"}));
}

TEST_F(DictionaryIndexesTest, AnAliasLimitsTheWalkToItsRows) {
  // None of these selects a row: an unknown alias, a prefix of ARTIKEL and a longer name all leave
  // every index file as the constructor wrote it.
  const char* nothing[] = {"FEHLT", "ARTIKE", "artikelx"};
  for (const char* alias : nothing) {
    SCOPED_TRACE(alias);
    tl::sy_indx(nullptr, false, alias);
    for (const char* index : {"dbf/k_id", "dbf/k_name", "dbf/a_id", "sys/b_id"}) EXPECT_TRUE(Untouched(index));
  }
  // The alias is matched after trimming and without regard to case, so " artikel " selects the
  // ARTIKEL row and no other.
  tl::sy_indx(nullptr, false, " artikel ");
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID");
  // sys/s_id is not checked here, because stamm is an S table whose index file exists and an
  // unforced run keeps it anyway.
  for (const char* index : {"dbf/k_id", "dbf/k_name", "sys/b_id"}) EXPECT_TRUE(Untouched(index)) << index;
}

TEST_F(DictionaryIndexesTest, ForcedItRebuildsTheDictionarysIndexAndEveryIndexedTablePackingFirst) {
  // A dictionary index of the wrong key, which only a forced run replaces.
  {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(win("sys/sy_dbf.qvd")));
    dbf::OrderCreation creation;
    creation.bag = win("sys/sy_dbf");
    creation.keyExpression = "DB_NAME";
    // The dictionary's index on DB_NAME is a whole, large index, so only a forced run replaces it
    // with the db_alias + db_ntxordr key.
    ASSERT_TRUE(areas.CurrentArea().OrderCreate(creation));
  }
  // At 4096 bytes these files are above the small-file limit, so they are rebuilt only because the
  // run is forced.
  for (const char* index : {"dbf/k_id", "dbf/k_name", "dbf/a_id", "sys/b_id"}) Garbage(index, 4096);
  {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    // The delete is done in an exclusive open; the block's end closes the table before the run
    // starts.
    options.shared = false;
    ASSERT_TRUE(areas.Use(win("dbf/kunden.dbf"), options));
    areas.CurrentArea().GoTo(1);
    ASSERT_TRUE(areas.CurrentArea().Delete());
  }
  // The run is forced, takes no alias, and has its fourth argument set. The checks below show
  // every index file rebuilt and kunden packed.
  tl::sy_indx(nullptr, true, {}, true);
  EXPECT_EQ(KeyOf(win("sys/sy_dbf.qvd"), win("sys/sy_dbf")), "db_alias + db_ntxordr");
  EXPECT_EQ(KeyOf(win("dbf/kunden.dbf"), win("dbf/k_id")), "ID");
  EXPECT_EQ(KeyOf(win("dbf/kunden.dbf"), win("dbf/k_name")), "NAME");
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID");
  // Forced, even the S table's existing index file is rebuilt.
  EXPECT_EQ(KeyOf(win("sys/stamm.qvd"), win("sys/s_id")), "ID");
  EXPECT_EQ(KeyOf(win("sys/bericht.dbf"), win("sys/b_id")), "ID");
  // LEER has no index row, so no file is made for it.
  EXPECT_FALSE(fs::exists(native("dbf/leer.ntx")));
  dbf::WorkAreas areas;
  ASSERT_TRUE(areas.Use(win("dbf/kunden.dbf")));
  // Thirty records less the one deleted leaves 29 once the table is packed.
  EXPECT_EQ(areas.CurrentArea().LastRec(), 29u) << "packed";
}

TEST_F(DictionaryIndexesTest, WithCompoundIndexFilesEachRowBecomesATagOfItsBag) {
  // Under this driver each index row becomes a tag, and the bag's file takes the .cdx extension,
  // as the LEER check shows.
  dbf::SetDefaultDriver("DBFCDX");
  // The customers' tags in their table's own (structural) bag, the
  // articles' in a bag of another name.
  MakeDictionary({{"KUNDEN", "1", "kunden", "D", "kunden", "ID", "ID"},
                  {"KUNDEN", "2", "kunden", "D", "kunden", "NAME", "NAME"},
                  {"ARTIKEL", "1", "artikel", "D", "a_bag", "ID", "NUMMER"},
                  {"LEER", "1", "leer", "D", "", "", ""}});
  // Lists each order of a bag as "tag:key", in bag order.
  auto tags = [this](const std::string& table, const std::string& bag) {
    std::vector<std::string> found;
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win(table)));
    EXPECT_TRUE(areas.CurrentArea().OrderListAdd(win(bag)));
    for (std::size_t i = 1; i <= areas.CurrentArea().OrderCount(); ++i)
      found.push_back(areas.CurrentArea().OrderName(i) + ":" + areas.CurrentArea().OrderKey(i));
    return found;
  };
  // The first pass finds the bags missing and builds them; the second forces a rebuild over the
  // bags the first pass made.
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "missing");
    if (forced) {
      // A deleted record goes with the forced run's pack.
      dbf::WorkAreas areas;
      dbf::UseOptions options;
      options.shared = false;
      ASSERT_TRUE(areas.Use(win("dbf/kunden.dbf"), options));
      areas.CurrentArea().GoTo(1);
      ASSERT_TRUE(areas.CurrentArea().Delete());
    }
    tl::sy_indx(nullptr, forced, {}, forced);
    // Closes the dictionary the run left open before the bags are read back.
    dbf::Areas().CloseAll();
    EXPECT_EQ(tags("dbf/kunden.dbf", "dbf/kunden"), (std::vector<std::string>{"ID:ID", "NAME:NAME"}));
    // The tag takes its name from DB_NTXTAG and its key from DB_NTXKEY, so ARTIKEL's bag holds
    // NUMMER keyed on ID.
    EXPECT_EQ(tags("dbf/artikel.dbf", "dbf/a_bag"), (std::vector<std::string>{"NUMMER:ID"}));
    EXPECT_EQ(tags("sys/sy_dbf.qvd", "sys/sy_dbf"), (std::vector<std::string>{"DB_ALIAS:db_alias + db_ntxordr"}));
    EXPECT_FALSE(fs::exists(native("dbf/leer.cdx")));
    EXPECT_TRUE(boxes_.Boxes().empty());
    // Every record is found through the bag.
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(win("dbf/kunden.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    // Only the forced pass packs out the deleted record: 30 records become 29.
    EXPECT_EQ(area.LastRec(), forced ? 29u : 30u);
    ASSERT_TRUE(area.SetOrder("name"));
    std::size_t walked = 0;
    for (area.GoTop(); !area.Eof(); area.Skip()) ++walked;
    // Walking the NAME tag reaches as many records as the table holds, so the tag covers every
    // record after the pack.
    EXPECT_EQ(walked, area.LastRec());
  }
}

TEST_F(DictionaryIndexesTest, TablesHeldElsewhereOrMissingArePassedOverSilently) {
  fs::remove(native("dbf/artikel.dbf"));
  // Another station holds kunden exclusively while artikel is missing altogether.
  qvtest::ExclusiveHolder holder(win("dbf/kunden.dbf"));
  ASSERT_TRUE(holder.holding());
  // Even a forced run skips both tables without a box or a pause.
  tl::sy_indx(nullptr, true);
  EXPECT_TRUE(Untouched("dbf/k_id"));
  EXPECT_TRUE(Untouched("dbf/k_name"));
  EXPECT_TRUE(Untouched("dbf/a_id"));
  // A table the run cannot open does not stop it: stamm after them is still rebuilt.
  EXPECT_EQ(KeyOf(win("sys/stamm.qvd"), win("sys/s_id")), "ID") << "the walk goes on";
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(clock_.TotalSlept(), 0u);
}

TEST_F(DictionaryIndexesTest, ADictionaryThatCannotBeOpenedIsReportedAndEndsTheWalk) {
  fs::remove(native("sys/sy_dbf.qvd"));
  tl::sy_indx(nullptr);
  // The boxes name the files as the user spells them.
  const std::string table = native("sys/sy_dbf.qvd");
  const std::string index = native("sys/sy_dbf.ntx");
  // The first box reports the table alone; the second reports the table together with its index
  // file.
  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Information");
  EXPECT_EQ(boxes_.Boxes()[0].text, "Datei " + table + " konnte nicht geöffnet werden!"_a);
  EXPECT_EQ(boxes_.Boxes()[1].text, "Datei " + table + " oder Index " + index + " konnte nicht geöffnet werden!"_a);
  EXPECT_TRUE(Untouched("dbf/k_id"));
  // The run does not create a missing dictionary, and no index is built for any table.
  EXPECT_FALSE(fs::exists(native("sys/sy_dbf.qvd"))) << "the dictionary is never created";
}

TEST_F(DictionaryIndexesTest, ADictionaryInSharedUseElsewhereGetsItsIndexInASharedOpen) {
  // The other station holds the dictionary in a shared open, so an exclusive open of it cannot
  // succeed.
  qvtest::OtherStation reader([this](dbf::WorkAreas& areas) { return areas.Use(win("sys/sy_dbf.qvd")); });
  ASSERT_TRUE(reader.holding());
  tl::sy_indx(nullptr, false, "ARTIKEL");
  // The rebuild could not have the dictionary alone: twelve busy boxes.
  EXPECT_EQ(boxes_.Boxes().size(), 12u);
  // Twelve tries, each reported in a box, with a pause of 5000 between each pair: 11 × 5000. After
  // the last try the run goes on with a shared open and still builds both indexes.
  EXPECT_EQ(clock_.TotalSlept(), 11u * 5000u);
  EXPECT_EQ(KeyOf(win("sys/sy_dbf.qvd"), win("sys/sy_dbf")), "db_alias + db_ntxordr");
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID");
}

TEST_F(DictionaryIndexesTest, AForcedRunDoesNotWaitForADictionaryInUseElsewhere) {
  // This unforced run builds the dictionary's index.
  tl::sy_indx(nullptr);  // the dictionary's index exists from here on
  Garbage("dbf/a_id", 4096);
  // Releases the dictionary the first run left open, so the forced run must open it again while
  // the other station reads it.
  dbf::Areas().CloseAll();
  qvtest::OtherStation reader([this](dbf::WorkAreas& areas) { return areas.Use(win("sys/sy_dbf.qvd")); });
  ASSERT_TRUE(reader.holding());
  tl::sy_indx(nullptr, true, "ARTIKEL");
  // Forced, the run neither pauses nor shows a box, although the dictionary is held elsewhere.
  EXPECT_EQ(clock_.TotalSlept(), 0u);
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID") << "the tables are still forced";
}

class DictionarySortTest : public DictionaryIndexesTest {
 protected:
  DictionarySortTest() {
    // Records are appended as Otto, Anna, Emil, Berta with IDs 1 to 4, so record order is not NAME
    // order.
    const dbf::Structure layout = {{"ID", 'N', 4, 0}, {"NAME", 'C', 10, 0}};
    dbf::CreateTable(win("dbf/adr.dbf"), layout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    EXPECT_TRUE(areas.Use(win("dbf/adr.dbf"), options));
    int id = 0;
    for (const char* name : {"Otto", "Anna", "Emil", "Berta"}) {
      EXPECT_TRUE(areas.CurrentArea().Append());
      areas.CurrentArea().FieldPut("ID", ++id);
      areas.CurrentArea().FieldPut("NAME", name);
    }
    std::vector<Entry> rows = rows_;
    rows.push_back({"ADR", "1", "adr", "D", "adr_name", "NAME", "NAME"});
    rows.push_back({"ADR", "2", "adr", "D", "adr_id", "ID", "ID"});
    // Rewrites the dictionary the base constructor wrote, with adr_name as ADR's first index and
    // adr_id as its second.
    MakeDictionary(rows);
  }

  // Names in the order of an index (none: record order).
  std::vector<std::string> Names(const std::string& index = {}) {
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("dbf/adr.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    if (!index.empty()) {
      EXPECT_TRUE(area.OrderListAdd(win(index)));
    }
    std::vector<std::string> names;
    // Each name is trimmed of the blanks that pad the field to its width.
    for (area.GoTop(); !area.Eof(); area.Skip(1)) names.push_back(rt::Trim(area.FieldGet("NAME").AsString()));
    return names;
  }
};

TEST_F(DictionarySortTest, EveryTableIsSortedOnItsFirstIndexAndKeepsIndexesThatFit) {
  tl::sy_sort(nullptr, true);
  // The table itself is now in NAME order, the order of ADR's first index.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Berta", "Emil", "Otto"}));
  EXPECT_EQ(Names("dbf/adr_name"), (std::vector<std::string>{"Anna", "Berta", "Emil", "Otto"}));
  // The IDs moved with their records: Otto keeps ID 1 and now sits fourth. Reading through adr_id
  // therefore still gives Otto, Anna, Emil, Berta, which shows the index was rebuilt to fit the
  // sorted table.
  EXPECT_EQ(Names("dbf/adr_id"), (std::vector<std::string>{"Otto", "Anna", "Emil", "Berta"}));
  // The other listed tables went the same way: their indexes are built.
  EXPECT_EQ(KeyOf(win("dbf/kunden.dbf"), win("dbf/k_id")), "ID");
  EXPECT_EQ(KeyOf(win("dbf/kunden.dbf"), win("dbf/k_name")), "NAME");
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID");
  // The dictionary, sorted on its own index first, is read through it.
  EXPECT_EQ(KeyOf(win("sys/sy_dbf.qvd"), win("sys/sy_dbf")), "db_alias + db_ntxordr");
  ASSERT_NE(dbf::Areas().Find("SY_DBF"), nullptr);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(DictionarySortTest, UnforcedOnlyTablesWhoseIndexFilesNeedItAreSorted) {
  tl::sy_indx(nullptr, true);
  // A byte copy of adr after every index file has been built, so that any later sort would show up
  // as a change.
  const std::string adr = ReadNative(native("dbf/adr.dbf"));
  Garbage("dbf/a_id", 100);
  // Unforced, artikel's 100-byte index marks it for rebuilding, while adr, whose index files are
  // whole, is not rewritten.
  tl::sy_sort(nullptr);
  EXPECT_EQ(ReadNative(native("dbf/adr.dbf")), adr) << "its index files are whole";
  EXPECT_EQ(KeyOf(win("dbf/artikel.dbf"), win("dbf/a_id")), "ID");
  // Naming adr alone, in lower case, still leaves it unsorted while its index files are whole.
  tl::sy_sort(nullptr, false, "adr");
  EXPECT_EQ(ReadNative(native("dbf/adr.dbf")), adr);
  fs::remove(native("dbf/adr_id.ntx"));
  // With adr_id missing, adr needs it, so this run sorts adr on adr_name and then builds adr_id
  // over the new record order.
  tl::sy_sort(nullptr, false, "adr");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Berta", "Emil", "Otto"}));
  EXPECT_EQ(Names("dbf/adr_id"), (std::vector<std::string>{"Otto", "Anna", "Emil", "Berta"}));
}

}  // namespace
