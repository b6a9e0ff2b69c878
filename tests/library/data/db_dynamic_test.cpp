// dbDynamic: the notification table and [Notify], auto-close, field
// descriptions with pictures, fields as properties, orders by name, seek
// logging and code-block texts through the engine's evaluator.
#include "library/data/db_dynamic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/server_test_util.h"
#include "tests/platform/data/data_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using servertest::LogLine;
using tessaral::dbDynamic;

namespace {

// A server whose log hook records every line.
class LoggingServer : public dbDynamic {
 public:
  // Overrides the log hook so each text is kept with its level, in call order, and is not passed
  // on. Tests can then compare both the wording and the level of every line.
  void LOG(const std::string& text, const rt::Value& level) override { lines.push_back({text, level}); }
  std::vector<LogLine> lines;
};

// Each test starts from a fresh five-record KUNDEN.DBF made in SetUp. ServerTest supplies the
// folder, the application object `app` and WriteIni.
class DbDynamicTest : public servertest::ServerTest {
 protected:
  void SetUp() override {
    // The table is rebuilt before every test. A record one test changes, such as NAME written in
    // the property test, therefore never reaches the next.
    path = folder.win("KUNDEN.DBF");
    dbftest::MakeAreaTable(path, 5);
  }
  // Init reads the ini file, so any WriteIni must come before Open. A failed Init is only marked
  // by EXPECT_TRUE, and the server is still returned, so a test goes on and fails at its own
  // checks.
  std::shared_ptr<LoggingServer> Open() {
    auto server = std::make_shared<LoggingServer>();
    EXPECT_TRUE(server->Init(rt::Value(path), rt::Value(true)));
    return server;
  }

  std::string path;
};

// Drops the levels so a recorded log can be compared with a plain list of texts.
std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
  std::vector<std::string> texts;
  for (const LogLine& line : lines) texts.push_back(line.text);
  return texts;
}

// Walks the notification table in its own row order and keeps the codes of active rows. Comparing
// the result with a vector therefore checks both which rows are active and their order.
std::vector<int> ActiveCodes(const dbDynamic& server) {
  std::vector<int> codes;
  for (const tessaral::NotifyRow& row : server.NotifyTable())
    if (row.active) codes.push_back(row.code);
  return codes;
}

// The table's codes in row order, as ActiveCodes returns them when every row is active. Codes such
// as 3 or 99 are not in it, and the tests use them as codes without a row.
const std::vector<int> kAllCodes = {7, 25, 0, 1, 6, -1, 10, 4, 5, 20};

}  // namespace

// Each case writes its own ini and opens a new server. An empty or blank setting leaves every row
// active and logs nothing. Otherwise only the listed codes that have a row become active, each
// logged in the order written. A non-numeric entry such as "x" counts as 0, the close row.
TEST_F(DbDynamicTest, TheNotifySettingChoosesTheActiveRowsAndLogsEachInTurn) {
  struct Case {
    const char* ini;  // nullptr: no [Notify] section
    std::vector<int> active;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {nullptr, kAllCodes, {}},
      {"[Notify]\r\nNotify=\r\n", kAllCodes, {}},
      {"[Notify]\r\nNotify=   \r\n", kAllCodes, {}},
      {"[Notify]\r\nNotify=7,6\r\n",
       {7, 6},
       {"INIT: dbDynamic: Notify NOTIFYAPPEND aktiv.", "INIT: dbDynamic: Notify NOTIFYDELETE aktiv."}},
      // The empty entry after the comma counts as 0: the close row.
      {"[Notify]\r\nNotify=7,\r\n",
       {7, 0},
       {"INIT: dbDynamic: Notify NOTIFYAPPEND aktiv.", "INIT: dbDynamic: Notify NOTIFYCLOSE aktiv."}},
      {"[Notify]\r\nNotify=x\r\n", {0}, {"INIT: dbDynamic: Notify NOTIFYCLOSE aktiv."}},
      // Entries in the order given; codes without a row are skipped.
      {"[Notify]\r\nNotify=-1, 99,25\r\n",
       {25, -1},
       {"INIT: dbDynamic: Notify NOTIFYFIELDCHANGE aktiv.", "INIT: dbDynamic: Notify NOTIFYCLEARRELATION aktiv."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "(none)");
    // A case without [Notify] writes an ini with only a [System] section, so no [Notify] setting
    // from the previous case is left behind.
    WriteIni(c.ini ? c.ini : "[System]\r\nPathSys=C:\\\r\n");
    auto server = Open();
    EXPECT_EQ(ActiveCodes(*server), c.active);
    EXPECT_EQ(Texts(server->lines), c.log);
    // Notify lines carry a nil level, unlike the seek result lines, which carry a number.
    for (const LogLine& line : server->lines) EXPECT_TRUE(line.level.IsNil()) << "text only";
    // AutoClose is on after every Init, whatever the notify setting was.
    EXPECT_TRUE(server->AutoClose());
  }
}

// NotifyAdd and NotifyDelete change a flag only for codes that have a row. Adding 3 finds no row,
// so only 6 ends up active.
TEST_F(DbDynamicTest, NotifyFlagsChangeOnlyForCodesWithARowAndNeverStopANotification) {
  auto server = Open();
  // Starting from all rows inactive makes the effect of each single add visible.
  server->NotifyDeleteAll();
  server->NotifyAdd(6);
  server->NotifyAdd(3);  // no row
  EXPECT_EQ(ActiveCodes(*server), std::vector<int>{6});
  server->NotifyAddAll();
  // Deleting one code after NotifyAddAll clears only that row, so 7 stays active while 6 does not.
  server->NotifyDelete(6);
  EXPECT_FALSE(server->NotifyActive(6));
  EXPECT_TRUE(server->NotifyActive(7));

  // Notify passes every code on, whatever the table says.
  auto client = std::make_shared<datatest::RecordingClient>();
  // The flags only record the setting. Notify, called directly or through send("NOTIFY"), hands
  // the code to the registered client either way, so the client receives it twice.
  server->RegisterClient(client);
  server->Notify(data::kNotifyDelete);
  server->send("NOTIFY", {rt::Value(data::kNotifyDelete)});
  EXPECT_EQ(client->Codes(), (std::vector<int>{data::kNotifyDelete, data::kNotifyDelete}));
}

// With auto-close off, unregistering the last client leaves the table open. With auto-close set on
// through the AUTOCLOSE property, unregistering the last client through send closes it.
TEST_F(DbDynamicTest, TheLastClientLeavingClosesTheServerOnlyWithAutoClose) {
  auto server = Open();
  auto client = std::make_shared<datatest::RecordingClient>();
  server->RegisterClient(client);
  server->SetAutoClose(false);
  EXPECT_TRUE(server->UnregisterClient(client, true));
  EXPECT_TRUE(server->Used());

  server->RegisterClient(client);
  server->set("AUTOCLOSE", rt::Value(true));
  server->send("UNREGISTERCLIENT", {rt::Value(client), rt::Value(false)});
  EXPECT_FALSE(server->Used());
}

// SetupFS builds one {symbol, FIELDSPEC} pair per field, in field order, with a picture chosen by
// type. C gives one X per character. N gives nines with a point before the decimals, so width 10
// with 2 decimals gives 7 nines, a point and 2 nines. D gives 99.99.9999. L and M give an empty
// picture.
TEST_F(DbDynamicTest, SetupFSGivesEveryFieldASpecificationWithAPictureByItsType) {
  const std::string tablePath = folder.win("PICS.DBF");
  dbf::CreateTable(tablePath, {{"NAME", 'C', 4, 0},
                               {"BETRAG", 'N', 10, 2},
                               {"NR", 'N', 5, 0},
                               {"DATUM", 'D', 8, 0},
                               {"OK", 'L', 1, 0},
                               {"NOTIZ", 'M', 10, 0}});
  // The server is built straight on the new table's path rather than through the fixture's Open,
  // so KUNDEN.DBF plays no part.
  auto server = std::make_shared<dbDynamic>(rt::Value(tablePath));
  // FieldSpecs stays an empty array until SetupFS fills it.
  EXPECT_TRUE(server->FieldSpecs().AsArray()->empty()) << "empty before SetupFS";
  server->SetupFS();

  const std::pair<const char*, const char*> pictures[] = {
      {"NAME", "XXXX"}, {"BETRAG", "9999999.99"}, {"NR", "99999"}, {"DATUM", "99.99.9999"}, {"OK", ""}, {"NOTIZ", ""}};
  const rt::ArrayRef list = server->FieldSpecs().AsArray();
  ASSERT_EQ(list->size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& [name, picture] = pictures[i];
    SCOPED_TRACE(name);
    const rt::Array& pair = *(*list)[i].AsArray();
    EXPECT_EQ(pair[0].AsSymbol(), rt::Symbol(name));
    // The second element of each pair must hold a FIELDSPEC object; the cast returns null for any
    // other object.
    auto fieldSpec = std::dynamic_pointer_cast<data::FIELDSPEC>(pair[1].AsObject());
    ASSERT_NE(fieldSpec, nullptr);
    EXPECT_EQ(fieldSpec->Picture(), picture);
    EXPECT_EQ(server->GetPicture(rt::Symbol(name)), picture);
    // The window sees the same description through the data field.
    EXPECT_EQ(server->DataFieldAt(rt::Value(static_cast<int>(i + 1)))->FieldSpec(), fieldSpec);
  }
  // Type, length and decimals are copied from the table structure: BETRAG was created as N, 10, 2.
  const auto betrag = server->FindFieldSpec("BETRAG");
  EXPECT_EQ(betrag->ValType(), "N");
  EXPECT_EQ(betrag->Length(), 10);
  EXPECT_EQ(betrag->Decimals(), 2);

  // Symbols not in the list: an empty picture, the server itself.
  EXPECT_EQ(server->GetPicture("FEHLT"), "");
  // Through send, GETFIELDSPEC returns the server itself for a symbol not in the list, not nil.
  // Callers have to check what kind of object came back.
  EXPECT_EQ(server->send("GETFIELDSPEC", {rt::Value(rt::Symbol("FEHLT"))}).AsObject(), server);
  EXPECT_EQ(server->send("GETFIELDSPEC", {rt::Value(rt::Symbol("NR"))}).AsObject(), server->FindFieldSpec("NR"));
}

// SetPicture edits the shared FIELDSPEC in place, so the data field sees the change.
// SetDescription puts a new FIELDSPEC into the list that keeps the type, length and caption, while
// the data field keeps the old one. SetFieldSpec replaces the entry in both places.
TEST_F(DbDynamicTest, FieldSpecificationsChangeForListedFieldsOnly) {
  auto server = Open();
  server->SetupFS();
  const data::FieldSpecRef oldName = server->FindFieldSpec("NAME");

  server->SetPicture("NAME", "@!");
  EXPECT_EQ(server->DataFieldAt(rt::Value("NAME"))->FieldSpec()->Picture(), "@!") << "one shared object";

  server->SetDescription("NAME", std::string("Name des Kunden"), std::string("HILFE7"));
  const data::FieldSpecRef described = server->FindFieldSpec("NAME");
  ASSERT_NE(described, oldName);
  EXPECT_EQ(described->GetHyperLabel()->NameSym(), rt::Symbol("NAME"));
  EXPECT_EQ(described->GetHyperLabel()->Caption(), oldName->GetHyperLabel()->Caption());
  EXPECT_EQ(described->GetHyperLabel()->Description(), "Name des Kunden");
  EXPECT_EQ(described->GetHyperLabel()->HelpContext(), "HILFE7");
  EXPECT_EQ(described->ValType(), "C");
  // The fixture table's NAME field is 10 characters wide, and the new FIELDSPEC keeps that length.
  EXPECT_EQ(described->Length(), 10);
  EXPECT_EQ(server->DataFieldAt(rt::Value("NAME"))->FieldSpec(), oldName) << "the data field keeps the old one";
  // A second call without texts keeps the ones given before.
  server->SetDescription("NAME");
  EXPECT_EQ(server->FindFieldSpec("NAME")->GetHyperLabel()->Description(), "Name des Kunden");

  auto replacement = std::make_shared<data::FIELDSPEC>(std::make_shared<data::HyperLabel>(rt::Symbol("NAME")), "C", 10);
  server->SetFieldSpec("NAME", replacement);
  EXPECT_EQ(server->FindFieldSpec("NAME"), replacement);
  EXPECT_EQ(server->DataFieldAt(rt::Value("NAME"))->FieldSpec(), replacement);

  // A symbol not in the list changes nothing.
  server->SetPicture("FEHLT", "999");
  server->SetDescription("FEHLT", std::string("x"));
  EXPECT_EQ(server->FindFieldSpec("FEHLT"), nullptr);
  EXPECT_EQ(server->FieldSpecs().AsArray()->size(), 6u);
}

// Fields are read and written by name through the generic rt::Object interface, on the current
// record. GoTo(3) selects the record whose ID is 3.
TEST_F(DbDynamicTest, FieldsReadAndWriteAsPropertiesByName) {
  auto server = Open();
  ASSERT_TRUE(server->GoTo(3));
  rt::Object& byName = *server;
  EXPECT_EQ(byName.get("id")->AsInteger(), 3);
  // The write goes into the current record. FieldGet returns the value padded to the field width,
  // hence AllTrim.
  EXPECT_TRUE(byName.set("NAME", rt::Value("Neu")));
  EXPECT_EQ(rt::AllTrim(server->FieldGet("NAME").AsString()), "Neu");
  // Declared properties come first; other names answer the server itself.
  EXPECT_EQ(byName.get("AUTOCLOSE")->AsLogical(), true);
  // For an unknown name, get returns the server itself and set returns false. NOIVARPUT through
  // send also returns the server.
  EXPECT_EQ(byName.get("UNBEKANNT")->AsObject(), server);
  EXPECT_FALSE(byName.set("UNBEKANNT", rt::Value(1)));
  EXPECT_EQ(server->send("NOIVARPUT", {rt::Value(rt::Symbol("UNBEKANNT")), rt::Value(1)}).AsObject(), server);
  // NOIVARGET reads the field of the current record; record 3 of the fixture table holds 4.5 in
  // BETRAG.
  EXPECT_EQ(server->send("NOIVARGET", {rt::Value(rt::Symbol("BETRAG"))}).AsNumber(), 4.5);
}

// SetIndex opens orders one after another, and the first one opened, NAMEN, leads. SetOrder
// matches the name in any case, and CurrentOrder reports the stored upper-case name.
TEST_F(DbDynamicTest, SetOrderTakesTheNameInAnyCase) {
  auto server = Open();
  ASSERT_TRUE(server->CreateIndex(rt::Value("BDATUM"), rt::Value("DATUM")));
  ASSERT_TRUE(server->CreateIndex(rt::Value("NAMEN"), rt::Value("NAME")));
  // Closes the orders CreateIndex left open, so only the SetIndex calls decide which order leads.
  ASSERT_TRUE(server->ClearIndex());
  ASSERT_TRUE(server->SetIndex(rt::Value("NAMEN")));
  ASSERT_TRUE(server->SetIndex(rt::Value("BDATUM")));
  EXPECT_EQ(server->CurrentOrder().AsString(), "NAMEN");
  EXPECT_TRUE(server->SetOrder(rt::Value("bdatum")));
  EXPECT_EQ(server->CurrentOrder().AsString(), "BDATUM");
  EXPECT_EQ(server->get("CURRENTORDER")->AsString(), "BDATUM");
}

// Only while app->logShow is set does each Seek log two lines. The first holds the table name and
// the value, with a nil level. The second holds the result and the EOF state, with level 3 on a
// hit and level 2 on a miss.
TEST_F(DbDynamicTest, SeekReportsBothLinesWhileLoggingIsOn) {
  auto server = Open();
  ASSERT_TRUE(server->CreateIndex(rt::Value("NAMEN"), rt::Value("NAME")));
  // Removes the lines written by Open and CreateIndex, so only the seek lines are counted.
  server->lines.clear();

  EXPECT_TRUE(server->Seek(rt::Value("R3")));
  EXPECT_TRUE(server->lines.empty()) << "LOGSHOW is off";

  app->logShow = true;
  EXPECT_TRUE(server->Seek(rt::Value("R3")));
  EXPECT_FALSE(server->Seek(rt::Value("ZZ")));
  ASSERT_EQ(server->lines.size(), 4u);
  // The table appears by its upper-case name without the extension.
  EXPECT_EQ(server->lines[0].text, "SEEK DBDYNAMIC KUNDEN: Wert R3");
  EXPECT_TRUE(server->lines[0].level.IsNil());
  EXPECT_EQ(server->lines[1].text, " erfolgreich gefunden (EOF: .F.).");
  EXPECT_EQ(server->lines[1].level.AsInteger(), 3);
  EXPECT_EQ(server->lines[2].text, "SEEK DBDYNAMIC KUNDEN: Wert ZZ");
  EXPECT_EQ(server->lines[3].text, " nicht erfolgreich gefunden (EOF: .T.).");
  EXPECT_EQ(server->lines[3].level.AsInteger(), 2);
}

// LogLed hands a line to app->dlgLog only while logging is on. SetLogShow sets the application's
// flag, which LogShow then reads back.
TEST_F(DbDynamicTest, LogLedPassesLinesToTheApplicationWhileItsLogIsOn) {
  auto window = std::make_shared<servertest::LogWindow>();
  app->dlgLog = rt::Value(window);
  auto server = Open();
  server->LogLed("aus", rt::Value(2));
  EXPECT_TRUE(window->lines.empty());
  server->SetLogShow(true);
  EXPECT_TRUE(app->logShow);
  EXPECT_TRUE(server->LogShow());
  server->LogLed("an", rt::Value(1));
  ASSERT_EQ(window->lines.size(), 1u);
  EXPECT_EQ(window->lines[0].text, "an");
  EXPECT_EQ(window->lines[0].level.AsInteger(), 1);
  // The plain hook itself tells nobody.
  dbDynamic plain{rt::Value(path)};
  plain.LOG("still", rt::Value(3));
  EXPECT_EQ(window->lines.size(), 1u);
  // CurrentPath reports whatever app->pathDbf holds at the time of the call.
  app->pathDbf = "Z:\\DATEN\\";
  EXPECT_EQ(plain.CurrentPath(), "Z:\\DATEN\\");
}

// CompileCodeblock evaluates only texts of the form {|param| expression} through the evaluator,
// passing the server as the parameter. A plain value, an unknown field or function, an operator
// the evaluator lacks, or an unfinished text all give nil.
TEST_F(DbDynamicTest, CompileCodeblockEvaluatesBlockTextsAndNothingElse) {
  auto server = Open();
  // Record 2 holds ID 2 and a NAME of "R2" padded to 10 characters, which the expected values rely
  // on.
  ASSERT_TRUE(server->GoTo(2));
  const struct {
    const char* text;
    rt::Value expected;
  } cases[] = {
      {"{|s| s:ID}", rt::Value(2)},
      {"{|s| Upper(s:NAME) + \"!\"}", rt::Value("R2        !")},
      {"{|| ID * 1}", rt::Value()},              // "*" is no operator of the evaluator
      {"NAME", rt::Value()},                     // a value, not a block
      {"{|s| s:FEHLT}", rt::Value()},            // no such field
      {"{|s| FErase(\"KUNDEN.DBF\")}", rt::Value()},  // runs no code
      {"{|s| ", rt::Value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const rt::Value result = server->CompileCodeblock(c.text);
    if (c.expected.IsNil()) {
      EXPECT_TRUE(result.IsNil());
    } else if (c.expected.IsString()) {
      EXPECT_EQ(result.AsString(), c.expected.AsString());
    } else {
      EXPECT_EQ(result.AsInteger(), c.expected.AsInteger());
    }
  }
  // The table file is still there after the FErase text, showing that the block called nothing.
  EXPECT_TRUE(dbftest::ReadNative(folder.native("KUNDEN.DBF")).size() > 0);

  // Once the server is closed, both the direct call and send return nil.
  server->Close();
  EXPECT_TRUE(server->CompileCodeblock("{|s| s:ID}").IsNil());
  EXPECT_TRUE(server->send("COMPILECODEBLOCK", {rt::Value("{|s| s:ID}")}).IsNil());
}
