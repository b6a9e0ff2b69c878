// Whole-table work of the data servers: copying with a while block, and
// creating a table through its file name object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/data/db_file_spec.h"
#include "platform/data/db_server.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/runtime/recovery.h"
#include "tests/platform/data/data_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// Takes `path`, the table file each test builds, and `folder`, whose win() names files in the test
// directory, from the DataTest fixture.
class DbServerTableTest : public datatest::DataTest {};

// A while block that lets `limit` records through.
rt::Value StopAfter(int limit, int& asked) {
  // Each call counts up `asked` and answers true while the count is at most `limit`. With limit
  // 10, calls 1 to 10 pass and call 11 answers false. The block holds a reference to `asked`, so
  // the counter must outlive every use of the block.
  return rt::Value(rt::CodeBlock([limit, &asked](rt::Args) { return rt::Value(++asked <= limit); }));
}

}  // namespace

TEST_F(DbServerTableTest, ACopyStoppedByItsBlockAfterTenRecordsReportsItWasCutShort) {
  dbftest::MakeAreaTable(path, 25);
  data::DBSERVER server{rt::Value(path)};
  // Starting on record 7 shows two things: the copy still begins at record 1 (record 10 of the
  // copy holds ID 10), and the server stands on record 7 again afterwards.
  ASSERT_TRUE(server.GoTo(7));
  int asked = 0;
  const std::string target = folder.win("KOPIE");
  // The target is given without an extension; the copy is found below as the target plus ".DBF".
  EXPECT_FALSE(server.CopyDB(rt::Value(target), {}, {}, StopAfter(10, asked)));
  // Ten records passed, and the eleventh call answered false and stopped the copy.
  EXPECT_EQ(asked, 11);
  ASSERT_NE(server.Status(), nullptr);
  EXPECT_EQ(server.Status()->NameSym(), rt::Symbol("COPYSTOPPED"));
  EXPECT_NE(server.Status()->Description().find("10"), std::string::npos);
  EXPECT_EQ(server.RecNo(), 7u);
  dbf::TableFile copy = dbftest::OpenTable(target + ".DBF");
  EXPECT_EQ(copy.RecordCount(), 10u);
  copy.GoTo(10);
  EXPECT_EQ(copy.GetField("ID").AsInteger(), 10);
}

TEST_F(DbServerTableTest, ACompleteCopyLeavesOutHiddenDeletedRecords) {
  // Twelve records, with 3 and 12 deleted. Only ten are copied, so the block is asked ten times
  // and its limit of 100 is never reached. Record 3 of the copy holds ID 4 because the deleted
  // record 3 was skipped.
  dbftest::MakeAreaTable(path, 12, {3, 12});
  auto server = std::make_shared<data::DBSERVER>(rt::Value(path));
  int asked = 0;
  const std::string target = folder.win("KOPIE.DBF");
  // By name, as the shell's pack calls it: the block is the fourth argument.
  EXPECT_TRUE(server->send("COPYDB", {rt::Value(target), {}, {}, StopAfter(100, asked)}).AsLogical());
  // A copy that runs to its end leaves no status behind.
  EXPECT_EQ(server->Status(), nullptr);
  EXPECT_EQ(asked, 10);
  dbf::TableFile copy = dbftest::OpenTable(target);
  EXPECT_EQ(copy.RecordCount(), 10u);
  EXPECT_EQ(copy.GetStructure(), dbftest::kAreaLayout);
  copy.GoTo(3);
  EXPECT_EQ(copy.GetField("ID").AsInteger(), 4);
  EXPECT_EQ(copy.GetField("NOTIZ").AsString(), "Notiz 4");
  // A copy onto the table itself is refused.
  EXPECT_THROW(server->CopyDB(rt::Value(path)), rt::RuntimeError);
}

TEST_F(DbServerTableTest, AFileSpecCreatesTheTableFromAStructureArray) {
  rt::Array rows = {rt::Value(rt::Array{rt::Value("FELD1"), rt::Value("C"), rt::Value(54), rt::Value(0)}),
                    rt::Value(rt::Array{rt::Value("BETRAG"), rt::Value("N"), rt::Value(10), rt::Value(2)}),
                    rt::Value(rt::Array{rt::Value("TFELD"), rt::Value("M"), rt::Value(10), rt::Value(0)}),
                    rt::Value(rt::Array{rt::Value("SELECT"), rt::Value("L"), rt::Value(1), rt::Value(0)})};
  // The full path keeps the name whole with its own extension. The server's name is the file name
  // in upper case, without the extension.
  const std::string name = folder.win("Appdb.qvd");
  data::DbFileSpec fileSpec(name, "DBFNTX");
  EXPECT_TRUE(fileSpec.Create(rt::Value(name), rt::Value(rows), rt::Value("DBFNTX"), rt::Value(false)));
  EXPECT_EQ(fileSpec.FullPath(), name);

  data::DBSERVER server{rt::Value(name)};
  ASSERT_TRUE(server.Used());
  EXPECT_EQ(server.Name(), "APPDB");
  EXPECT_EQ(server.FCount(), 4);
  // FieldInfo code 2 gives the field's type and code 4 its decimals.
  EXPECT_EQ(server.FieldInfo(2, "TFELD").AsString(), "M");
  EXPECT_EQ(server.FieldInfo(4, "BETRAG").AsInteger(), 2);
  // A newly created table has no records, so the server stands at the end.
  EXPECT_EQ(server.LastRec(), 0u);
  EXPECT_TRUE(server.EoF());

  // A structure the engine refuses is an engine error; so is a driver it
  // does not have.
  rt::Array bad = {rt::Value(rt::Array{rt::Value("1X"), rt::Value("C"), rt::Value(5), rt::Value(0)})};
  EXPECT_THROW(fileSpec.Create(rt::Value(folder.win("BAD.DBF")), rt::Value(bad)), rt::RuntimeError);
  EXPECT_THROW(fileSpec.Create(rt::Value(folder.win("FOX.DBF")), rt::Value(rows), rt::Value("DBFFOX")),
               rt::RuntimeError);
}
