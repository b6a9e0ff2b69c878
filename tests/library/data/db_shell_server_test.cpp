// dbShellServer: creating a missing table from its structure, completing
// the index rows, and the two states after construction: every index file
// found and open, or something missing and nothing open.
#include "library/data/db_shell_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "library/data/register.h"
#include "platform/data/db_server.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/recovery.h"
#include "tests/library/data/server_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using servertest::LogLine;
using servertest::Row;
using tessaral::dbShellServer;
using tessaral::FieldKeyBlock;

namespace {

// A table class as the application declares one: structure and index rows
// first, then the base constructor with the file name.
class TableClass : public dbShellServer {
 public:
  // The structure and the index rows are set before Init, because Init uses them to create a
  // missing table and to check the index files. The rows array is kept so tests can inspect the
  // same object Init completes in place.
  TableClass(const std::string& file, rt::Value fields, rt::Array indexes, rt::Value shared = {}) {
    SetFieldArray(fields);
    rows = std::make_shared<rt::Array>(std::move(indexes));
    SetIndexArray(rt::Value(rows));
    Init(rt::Value(file), shared);
  }
  void LOG(const std::string& text, const rt::Value& level) override { lines.push_back({text, level}); }

  rt::ArrayRef rows;
  std::vector<LogLine> lines;
};

// The three-field structure used whenever a test needs a missing table created.
rt::Value Fields() {
  return rt::Value(rt::Array{Row({"ID", "N", 8, 0}), Row({"NAME", "C", 10, 0}), Row({"DATUM", "D", 8, 0})});
}

// Each row holds a caption, an index file name without extension, a key expression, a key block
// and an optional unique flag. Only the third row carries that flag.
rt::Array ThreeIndexes() {
  return {Row({"Nummer", "IDX_ID", "ID", FieldKeyBlock("ID")}),
          Row({"Name", "IDX_NAME", "Upper (NAME)", FieldKeyBlock("NAME")}),
          Row({"Datum", "IDX_DAT", "DATUM", FieldKeyBlock("DATUM"), true})};
}

class ShellServerTest : public servertest::ServerTest {
 protected:
  // Builds index files of the table through a plain server.
  void BuildIndexes(const std::string& table, const std::vector<std::pair<std::string, std::string>>& files) {
    data::DBSERVER builder{rt::Value(table)};
    for (const auto& [file, key] : files) ASSERT_TRUE(builder.CreateIndex(rt::Value(folder.win(file)), rt::Value(key)));
  }
};

}  // namespace

// A name without a dot gets .DBF, and the structure creates the table. With no index rows, the
// check and the open both report success, nothing is counted, and IndexFolder is the table's
// folder.
TEST_F(ShellServerTest, AMissingTableIsCreatedFromItsStructureAndANameWithoutDotGetsDbf) {
  auto server = std::make_shared<TableClass>(folder.win("NEU"), Fields(), rt::Array{});
  ASSERT_TRUE(server->Used());
  EXPECT_TRUE(os::FileExists(folder.win("NEU.DBF")));
  EXPECT_EQ(server->FCount(), 3);
  EXPECT_EQ(server->FieldInfo(3, rt::Value("NAME")).AsInteger(), 10);
  EXPECT_EQ(server->LastRec(), 0u);
  // No index rows: all there, nothing to open.
  EXPECT_TRUE(server->IndexChecked());
  EXPECT_TRUE(server->IndexOpened());
  EXPECT_EQ(server->IndexItems(), 0);
  EXPECT_FALSE(server->IsCDX());
  EXPECT_EQ(server->IndexFolder(), folder.win(""));
}

// A name with a dot is used unchanged. An existing table is opened without being compared to the
// declared structure: the fixture table has six fields against three declared.
TEST_F(ShellServerTest, ANameWithADotIsUsedAsItIsAndAnExistingTableIsNeverCreatedAnew) {
  dbftest::MakeAreaTable(folder.win("Appdb.qvd"), 4);
  TableClass appdb(folder.win("Appdb.qvd"), Fields(), rt::Array{});
  EXPECT_EQ(appdb.LastRec(), 4u);
  EXPECT_EQ(appdb.FCount(), 6) << "not compared with the declared structure";
  EXPECT_FALSE(os::FileExists(folder.win("Appdb.qvd.DBF")));

  // A "." only in the folder's name: the table the open uses is found, so
  // its records survive.
  ASSERT_EQ(::mkdir(folder.native("daten.2024").c_str(), 0700), 0);
  const std::string table = folder.win("daten.2024\\KUNDEN");
  dbftest::MakeAreaTable(table + ".DBF", 3);
  TableClass kunden(table, Fields(), rt::Array{});
  EXPECT_EQ(kunden.LastRec(), 3u);
}

// With no structure to create it from, a missing table makes construction throw, and no file is
// written.
TEST_F(ShellServerTest, WithoutAStructureAMissingTableIsNotCreated) {
  EXPECT_THROW(TableClass(folder.win("FEHLT"), rt::Value(), rt::Array{}), rt::RuntimeError);
  EXPECT_FALSE(os::FileExists(folder.win("FEHLT.DBF")));
}

// With IDX_NAME missing the check fails and no order is opened. IndexItems adds the record count
// once for each missing file, here 120.
TEST_F(ShellServerTest, OneOfThreeIndexFilesMissingOnAHundredTwentyRecordsOpensNone) {
  const std::string table = folder.win("KUNDEN.DBF");
  dbftest::MakeAreaTable(table, 120);
  BuildIndexes(table, {{"IDX_ID", "ID"}, {"IDX_DAT", "DATUM"}});

  auto server = std::make_shared<TableClass>(table, rt::Value(), ThreeIndexes());
  EXPECT_FALSE(server->IndexChecked());
  EXPECT_FALSE(server->IndexOpened());
  EXPECT_EQ(server->IndexItems(), 120);
  EXPECT_EQ(server->OrderInfo(data::kDboiOrderCount).AsInteger(), 0);
  EXPECT_EQ(server->get("INDEXITEMS")->AsInteger(), 120);
  // The log hook heard the four lines, text only.
  ASSERT_EQ(server->lines.size(), 4u);
  EXPECT_EQ(server->lines[0].text, "INIT: dbShellServer: Vor IndexCheck:");
  EXPECT_EQ(server->lines[1].text, "INI: dbShellServer: Vor IndexCheck beendet.");
  EXPECT_EQ(server->lines[2].text, "INIT: dbShellServer: Vor IndexOpen:");
  EXPECT_EQ(server->lines[3].text, "INIT: dbShellServer: Vor IndexOpen beendet.");
  for (const LogLine& line : server->lines) EXPECT_TRUE(line.level.IsNil());

  // Checking again while the file is still missing counts once more.
  server->IndexCheck();
  EXPECT_EQ(server->IndexItems(), 240);

  // The shell builds the missing file, then checks and opens again.
  ASSERT_TRUE(server->CreateIndex(rt::Value(folder.win("IDX_NAME.ntx")), rt::Value("Upper (NAME)")));
  ASSERT_TRUE(server->ClearIndex());
  server->send("INDEXCHECK");
  server->send("INDEXOPEN");
  EXPECT_TRUE(server->IndexChecked());
  EXPECT_TRUE(server->IndexOpened());
  EXPECT_EQ(server->OrderInfo(data::kDboiOrderCount).AsInteger(), 3);
  EXPECT_EQ(server->CurrentOrder().AsString(), "IDX_ID");
}

// Two missing files on 120 records give 2 × 120 = 240. A new empty table counts 0 even with all
// three files missing, yet stays unchecked and unopened.
TEST_F(ShellServerTest, TwoMissingFilesCountTheRecordsTwiceAndAnEmptyTableCountsNothing) {
  const std::string table = folder.win("KUNDEN.DBF");
  dbftest::MakeAreaTable(table, 120);
  BuildIndexes(table, {{"IDX_ID", "ID"}});
  {
    TableClass server(table, rt::Value(), ThreeIndexes());
    EXPECT_EQ(server.IndexItems(), 240);
  }
  TableClass empty(folder.win("LEER"), Fields(), ThreeIndexes());
  EXPECT_EQ(empty.IndexItems(), 0);
  EXPECT_FALSE(empty.IndexChecked());
  EXPECT_FALSE(empty.IndexOpened());
}

// The lower-case file bzvon.ntx satisfies the row naming BZVON. Init completes the row in place,
// adding .ntx to the file entry and FALSE as a fifth element.
TEST_F(ShellServerTest, RowsAreCompletedInPlaceAndALowerCaseFileSatisfiesItsRow) {
  const std::string table = folder.win("bzins.qvd");
  dbf::CreateTable(table, {{"BZVON", 'D', 8, 0}, {"BZSATZ", 'N', 6, 2}});
  BuildIndexes(table, {{"bzvon", "BZVON"}});
  ASSERT_TRUE(os::FileExists(folder.win("bzvon.ntx")));

  TableClass server(table, rt::Value(), {Row({"Vondatum", "BZVON", "BZVON", FieldKeyBlock("BZVON")})});
  EXPECT_TRUE(server.IndexChecked());
  EXPECT_TRUE(server.IndexOpened());
  EXPECT_EQ(server.IndexItems(), 0);
  EXPECT_EQ(server.CurrentOrder().AsString(), "BZVON");

  // The subclass's own array holds the completed row.
  ASSERT_EQ(server.rows, server.IndexArray());
  const rt::Array& row = *(*server.rows)[0].AsArray();
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[1].AsString(), "BZVON.ntx");
  EXPECT_TRUE(row[4].IsLogical());
  EXPECT_FALSE(row[4].AsLogical());

  // IndexArray2Dim yields one pair per row, starting with the caption.
  const rt::Value pairs = server.IndexArray2Dim();
  ASSERT_EQ(pairs.AsArray()->size(), 1u);
  const rt::Array& pair = *(*pairs.AsArray())[0].AsArray();
  EXPECT_EQ(pair[0].AsString(), "Vondatum");
  EXPECT_EQ(pair[1].AsString(), "BZVON");
}

// A file entry that already has an extension is kept as written, and an existing TRUE flag is
// kept. A row ending in nil gets FALSE appended after it, giving five elements.
TEST_F(ShellServerTest, ARowWithAFileExtensionOrAUniqueFlagKeepsThem) {
  TableClass server(folder.win("T.DBF"), Fields(),
                    {Row({"Eins", "A.IDX", "ID", FieldKeyBlock("ID"), true}), Row({"Zwei", "B", "NAME", rt::Value()})});
  const rt::Array& first = *(*server.rows)[0].AsArray();
  const rt::Array& second = *(*server.rows)[1].AsArray();
  EXPECT_EQ(first.size(), 5u);
  EXPECT_EQ(first[1].AsString(), "A.IDX");
  EXPECT_TRUE(first[4].AsLogical());
  // The last element was nil, no logical: FALSE is appended after it.
  EXPECT_EQ(second.size(), 5u);
  EXPECT_EQ(second[1].AsString(), "B.ntx");
  EXPECT_FALSE(second[4].AsLogical());
}

// With the table held by another open server, construction does not throw; the server simply stays
// closed with no index open.
TEST_F(ShellServerTest, ATableHeldElsewhereStaysClosedWithoutAnError) {
  const std::string table = folder.win("KUNDEN.DBF");
  dbftest::MakeAreaTable(table, 3);
  BuildIndexes(table, {{"IDX_ID", "ID"}});
  data::DBSERVER holder(rt::Value(table), rt::Value(false));
  TableClass server(table, rt::Value(), {Row({"Nummer", "IDX_ID", "ID", FieldKeyBlock("ID")})});
  EXPECT_FALSE(server.Used());
  EXPECT_FALSE(server.IndexOpened());
}

// FieldKeyBlock reads the named field from the server passed as its argument; called without one
// it returns nil.
TEST_F(ShellServerTest, KeyBlocksReadTheirFieldFromTheServerTheyAreGiven) {
  const std::string table = folder.win("KUNDEN.DBF");
  dbftest::MakeAreaTable(table, 3);
  auto server = std::make_shared<data::DBSERVER>(rt::Value(table));
  ASSERT_TRUE(server->GoTo(2));
  const rt::Value block = FieldKeyBlock("NAME");
  const rt::Value args[] = {rt::Value(server)};
  EXPECT_EQ(block.Eval(args).AsString(), "R2        ");
  EXPECT_TRUE(block.Eval().IsNil());
}

// The registry creates both classes by name, and the shell server counts as a dbDynamic. Setting
// INDEXARRAY to a non-array value is accepted, yet the earlier rows remain, as the later read with
// IDX.ntx shows. INIT through send then counts the table's 2 records for the one missing file.
TEST_F(ShellServerTest, TheRegistryCreatesTheServersByName) {
  tessaral::RegisterTableServerClasses();
  dbftest::MakeAreaTable(folder.win("KUNDEN.DBF"), 2);
  const rt::Value args[] = {rt::Value(folder.win("KUNDEN.DBF"))};
  auto dynamic = rt::ClassRegistry::Create("dbDynamic", args);
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(dynamic->get("LASTREC")->AsInteger(), 2);
  auto shell = rt::ClassRegistry::Create("DBSHELLSERVER");
  ASSERT_NE(shell, nullptr);
  EXPECT_TRUE(shell->IsInstanceOf("DBDYNAMIC"));
  EXPECT_TRUE(shell->set("INDEXARRAY", rt::Value(rt::Array{Row({"Nummer", "IDX", "ID", rt::Value()})})));
  EXPECT_TRUE(shell->set("INDEXARRAY", rt::Value("keine Liste")));
  shell->send("INIT", args);
  EXPECT_EQ(shell->get("INDEXITEMS")->AsInteger(), 2);
  EXPECT_EQ((*(*shell->get("INDEXARRAY")->AsArray())[0].AsArray())[1].AsString(), "IDX.ntx");
  EXPECT_TRUE(shell->get("FIELDCARGO")->IsNil());
}
