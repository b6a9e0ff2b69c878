// Tables defined in the application's ini file: created from their section
// when missing, one index file per order named by its tag, existing files
// opened as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/data/db_dynamic.h"
#include "platform/data/db_server.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/server_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using servertest::LogLine;
using tessaral::dbDynamic;

namespace {

// Keeps each log line with its level, in order, instead of passing it on.
class RecordingServer : public dbDynamic {
 public:
  void LOG(const std::string& text, const rt::Value& level) override { lines.push_back({text, level}); }
  std::vector<LogLine> lines;
};

// Blanks around the entries do not matter; the tag is upper-cased.
const char kKundenIni[] =
    "[Kunden]\r\n"
    "Fields=3\r\n"
    "Field1=NAME, C, 30, 0\r\n"
    "Field2=BETRAG,N,10,2,Betraege\r\n"
    "Field3= DATUM , D , 8 , 0\r\n"
    "Index=2\r\n"
    "Index1=name, UPPER(NAME), 0\r\n"
    "Index2=Betrag,BETRAG,1,unused\r\n";

// Adds a helper that lists the open orders of a server by name.
class IniTableTest : public servertest::ServerTest {
 protected:
  // Asks for the order count, then for each 1-based position's name, so the list shows the orders
  // in their open sequence.
  std::vector<std::string> OrderNames(dbDynamic& server) {
    std::vector<std::string> names;
    const std::int64_t count = server.OrderInfo(data::kDboiOrderCount).AsInteger();
    for (std::int64_t i = 1; i <= count; ++i)
      names.push_back(server.OrderInfo(data::kDboiName, {}, rt::Value(i)).AsString());
    return names;
  }
};

}  // namespace

// Open with a section name creates a missing table from the section's Field lines in the test
// folder. Each Index line builds its own file named after the tag, so the DBFNTX driver writes
// NAME.ntx and BETRAG.ntx but no Kunden.ntx.
TEST_F(IniTableTest, AMissingTableIsCreatedFromItsSectionWithOneIndexFilePerOrder) {
  WriteIni(kKundenIni);
  auto server = std::make_shared<dbDynamic>();
  server->Open("Kunden");
  ASSERT_TRUE(server->Used());

  // Each DBStruct row holds name, type, length and decimals. Blanks around the entries are
  // trimmed, and the fifth entry on Field2 leaves the structure unchanged.
  const rt::Value structure = server->DBStruct();
  const std::vector<std::vector<std::string>> expected = {{"NAME", "C"}, {"BETRAG", "N"}, {"DATUM", "D"}};
  const std::vector<std::pair<int, int>> widths = {{30, 0}, {10, 2}, {8, 0}};
  ASSERT_EQ(structure.AsArray()->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const rt::Array& row = *(*structure.AsArray())[i].AsArray();
    EXPECT_EQ(row[0].AsString(), expected[i][0]);
    EXPECT_EQ(row[1].AsString(), expected[i][1]);
    EXPECT_EQ(row[2].AsInteger(), widths[i].first);
    EXPECT_EQ(row[3].AsInteger(), widths[i].second);
  }

  // Every order has a file of its own, and both are open, the first leading.
  EXPECT_TRUE(os::FileExists(folder.win("NAME.ntx")));
  EXPECT_TRUE(os::FileExists(folder.win("BETRAG.ntx")));
  EXPECT_FALSE(os::FileExists(folder.win("Kunden.ntx")));
  EXPECT_EQ(OrderNames(*server), (std::vector<std::string>{"NAME", "BETRAG"}));
  // Tags are stored upper-case ("name" becomes NAME). With this driver, the first order built
  // leads.
  EXPECT_EQ(server->CurrentOrder().AsString(), "NAME");
  // The key expression is kept exactly as written in the ini.
  EXPECT_EQ(server->OrderInfo(data::kDboiExpression, {}, rt::Value("NAME")).AsString(), "UPPER(NAME)");
  EXPECT_EQ(server->RddName(), "DBFNTX") << "the default driver where the application names none";

  // The unique order keeps one record per key.
  for (const char* name : {"b", "A", "c"}) {
    ASSERT_TRUE(server->Append());
    server->FieldPut("NAME", name);
    server->FieldPut("BETRAG", 5);
  }
  server->Commit();
  ASSERT_TRUE(server->SetOrder(rt::Value("betrag")));
  int keys = 0;
  for (server->GoTop(); !server->EoF(); server->Skip()) ++keys;
  EXPECT_EQ(keys, 1);
  // The NAME order is keyed on UPPER(NAME), so "A" comes before "b" and "c" and is the first
  // record.
  ASSERT_TRUE(server->SetOrder(rt::Value("NAME")));
  server->GoTop();
  EXPECT_EQ(rt::AllTrim(server->FieldGet("NAME").AsString()), "A");
}

// With DBFCDX every tag goes into a single Kunden.cdx and no per-tag files are written. Unlike
// NTX, the last tag built leads.
TEST_F(IniTableTest, WithTheCompoundDriverEveryOrderIsATagOfTheTablesBag) {
  WriteIni(kKundenIni);
  app->driver = "DBFCDX";
  {
    // The block ends this server's life so the table is closed before it is opened again.
    dbDynamic server;
    server.Open("Kunden");
    ASSERT_TRUE(server.Used());
    EXPECT_EQ(server.RddName(), "DBFCDX");
    EXPECT_TRUE(os::FileExists(folder.win("Kunden.cdx")));
    EXPECT_FALSE(os::FileExists(folder.win("NAME.ntx")));
    EXPECT_FALSE(os::FileExists(folder.win("NAME.cdx")));
    // In the order they were built; the last one built leads.
    EXPECT_EQ(OrderNames(server), (std::vector<std::string>{"NAME", "BETRAG"}));
    EXPECT_EQ(server.CurrentOrder().AsString(), "BETRAG");
    for (const char* name : {"b", "A", "c"}) {
      ASSERT_TRUE(server.Append());
      server.FieldPut("NAME", name);
      server.FieldPut("BETRAG", 5);
    }
    server.Commit();
  }
  // Opened again, the bag is there (its tags in the order of their names)
  // and keeps what was appended.
  dbDynamic again;
  again.Open("Kunden");
  // Reopened, the bag lists its tags by name, so BETRAG comes first and leads.
  EXPECT_EQ(OrderNames(again), (std::vector<std::string>{"BETRAG", "NAME"}));
  EXPECT_EQ(again.CurrentOrder().AsString(), "BETRAG");
  ASSERT_TRUE(again.SetOrder(rt::Value("name")));
  again.GoTop();
  EXPECT_EQ(rt::AllTrim(again.FieldGet("NAME").AsString()), "A");
  // Seek("C") finds "c" because the key is UPPER(NAME).
  EXPECT_TRUE(again.Seek(rt::Value("C")));
  ASSERT_TRUE(again.SetOrder(rt::Value("BETRAG")));
  int keys = 0;
  for (again.GoTop(); !again.EoF(); again.Skip()) ++keys;
  EXPECT_EQ(keys, 1) << "the unique order keeps one record per key";
}

// Order files already on disk are opened as they are; only a missing file is built.
TEST_F(IniTableTest, ExistingOrdersAreOpenedAsTheyAreAndOnlyMissingOnesBuilt) {
  WriteIni(kKundenIni);
  {
    dbDynamic first;
    first.Open("Kunden");
    ASSERT_TRUE(first.Append());
    first.FieldPut("NAME", "Erster");
    first.FieldPut("BETRAG", 1);
    first.Commit();
  }
  // Behind the orders' backs a second record arrives, and one order file
  // goes missing: the existing NAME order must not learn of the record
  // (it is opened, not rebuilt), the rebuilt BETRAG order does.
  {
    // The record is written straight into the dbf, so no open order file learns of it.
    dbf::TableFile t = dbftest::OpenTable(folder.win("Kunden.dbf"), dbftest::Exclusive());
    t.AppendBlank();
    t.PutField("NAME", "Zweiter");
    t.PutField("BETRAG", 2);
    t.Close();
  }
  ASSERT_TRUE(os::EraseFile(folder.win("BETRAG.ntx")).ok());

  dbDynamic again;
  again.Open("Kunden");
  EXPECT_EQ(OrderNames(again), (std::vector<std::string>{"NAME", "BETRAG"}));
  // NAME.ntx was only opened, not rebuilt, so it has no key for the second record.
  EXPECT_FALSE(again.Seek(rt::Value("ZWEITER")));
  ASSERT_TRUE(again.SetOrder(rt::Value("BETRAG")));
  int records = 0;
  for (again.GoTop(); !again.EoF(); again.Skip()) ++records;
  // BETRAG.ntx was rebuilt from the table and so counts both records.
  EXPECT_EQ(records, 2);
}

// A section without Index lines opens the table with no orders and writes no index file.
TEST_F(IniTableTest, ATableWithoutOrdersOpensWithoutIndexFiles) {
  WriteIni("[Notizen]\r\nFields=1\r\nField1=TEXT,C,20,0\r\n");
  dbDynamic server;
  server.Open("Notizen");
  EXPECT_TRUE(server.Used());
  EXPECT_EQ(server.OrderInfo(data::kDboiOrderCount).AsInteger(), 0);
  EXPECT_FALSE(os::FileExists(folder.win("Notizen.ntx")));
}

// The driver named in app->driver is the one that opens the table.
TEST_F(IniTableTest, TheApplicationsDriverOpensTheTable) {
  WriteIni(kKundenIni);
  app->driver = "DBFNTXAX";
  dbDynamic server;
  server.Open("Kunden");
  EXPECT_EQ(server.RddName(), "DBFNTXAX");
}

// With logging on, Open writes one line naming the upper-case table path: level 3 on success,
// level 1 on failure. A table that did not open gets none of its missing orders built.
TEST_F(IniTableTest, WithLoggingOnATableThatDidNotOpenIsLoggedAndGetsNoIndex) {
  WriteIni(kKundenIni);
  app->logShow = true;
  {
    RecordingServer opened;
    opened.Open("Kunden");
    ASSERT_EQ(opened.lines.size(), 1u);
    EXPECT_EQ(opened.lines[0].text,
              "Open dbdynamic: Server " + rt::Upper(folder.win("Kunden.dbf")) + " erfolgreich geöffnet."_a);
    EXPECT_EQ(opened.lines[0].level.AsInteger(), 3);
  }
  ASSERT_TRUE(os::EraseFile(folder.win("NAME.ntx")).ok());
  // While this server keeps Kunden.dbf open, the following Open fails.
  data::DBSERVER holder(rt::Value(folder.win("Kunden.dbf")), rt::Value(false));
  ASSERT_TRUE(holder.Used());

  RecordingServer refused;
  refused.Open("Kunden");
  EXPECT_FALSE(refused.Used());
  ASSERT_EQ(refused.lines.size(), 1u);
  EXPECT_EQ(refused.lines[0].text,
            "Open dbdynamic: Server " + rt::Upper(folder.win("Kunden.dbf")) + " nicht erfolgreich geöffnet."_a);
  EXPECT_EQ(refused.lines[0].level.AsInteger(), 1);
  // NAME.ntx was erased before the failed Open and is still missing, so no index was built.
  EXPECT_FALSE(os::FileExists(folder.win("NAME.ntx")));
}

// __CREATEINDEX rebuilds every order of the server's ini section.
TEST_F(IniTableTest, CreateIndexByNameBuildsEveryOrderOfTheServersSection) {
  WriteIni(kKundenIni);
  auto server = std::make_shared<dbDynamic>();
  server->Open("Kunden");
  server->ClearIndex();
  ASSERT_TRUE(os::EraseFile(folder.win("BETRAG.ntx")).ok());
  ASSERT_TRUE(os::EraseFile(folder.win("NAME.ntx")).ok());
  server->send("__CREATEINDEX");
  EXPECT_TRUE(os::FileExists(folder.win("NAME.ntx")));
  EXPECT_TRUE(os::FileExists(folder.win("BETRAG.ntx")));
}

TEST_F(IniTableTest, ACountWithoutLinesOrANegativeCountCreatesNothingOddly) {
  // An order line without a tag is refused with the table's name; a
  // negative count reads as none.
  WriteIni("[Leer]\r\nFields=1\r\nField1=X,C,5,0\r\nIndex=-3\r\n"
           "[Kaputt]\r\nFields=1\r\nField1=X,C,5,0\r\nIndex=1\r\nIndex1= ,X,0\r\n");
  dbDynamic empty;
  empty.Open("Leer");
  EXPECT_EQ(empty.OrderInfo(data::kDboiOrderCount).AsInteger(), 0);

  dbDynamic broken;
  // The section with a blank tag makes Open throw rather than return a server without that order.
  EXPECT_THROW(broken.Open("Kaputt"), rt::RuntimeError);
}
