// The shell's registry of data servers: opening the tables of the
// definition list behind a progress dialog, building the missing indexes,
// packing every table, and the registry's own operations.

#include "library/shell/win_shell_server.h"

#include <gtest/gtest.h>

#include <deque>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <QCoreApplication>

#include "platform/data/db_server.h"
#include "platform/os/file.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "tests/library/data/server_test_util.h"
#include "tests/support/other_station.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;
using servertest::Row;
using tessaral::dbShellServer;
using tessaral::FieldKeyBlock;
using tessaral::ServerDefinition;
using tessaral::winShellServer;

namespace {

// The folder the test tables live in (the classes are made by name,
// without arguments).
std::string& TableFolder() {
  // A function-local static, so the table classes, which the registry builds by name with no
  // arguments, can still read the folder in their constructors. SetUp sets it before any table is
  // made; a table built earlier would get the empty prefix.
  static std::string folder;
  return folder;
}

// The application table: four index files.
class AppTable : public dbShellServer {
 public:
  // One ClassInfo per class is made on first use and holds the registered name and the parent's
  // info. Class() returns the same object, so the runtime knows the table under that name and as a
  // kind of dbShellServer.
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DBTESTAPPDB", &dbShellServer::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  AppTable() {
    // Each row gives a display name, the index file, the key expression and the key block. The
    // setup dialog lines use the first column (e.g. "Appdb, Index Feld 1"), and the fixture's
    // IDX_n.ntx files match the second.
    SetIndexArray(rt::Value(rt::Array{Row({"Feld 1", "IDX_1", "ID", FieldKeyBlock("ID")}),
                                      Row({"Feld 2", "IDX_2", "UPPER(NAME)", FieldKeyBlock("NAME")}),
                                      Row({"Feld 3", "IDX_3", "DATUM", FieldKeyBlock("DATUM")}),
                                      Row({"Feld 4", "IDX_4", "BETRAG", FieldKeyBlock("BETRAG")})}));
    // The path is built from TableFolder at construction time, so it follows whatever folder the
    // current test set.
    Init(rt::Value(TableFolder() + "Appdb.qvd"));
  }
};

// A second table with one index file.
class KundenTable : public dbShellServer {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DBTESTKUNDEN", &dbShellServer::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  KundenTable() {
    SetIndexArray(rt::Value(rt::Array{Row({"Nummer", "KD_ID", "ID", FieldKeyBlock("ID")})}));
    Init(rt::Value(TableFolder() + "Kunden.dbf"));
  }
};

// A table with its orders as two tags of one compound file, opened with the
// compound-index driver.
class BagTable : public dbShellServer {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DBTESTBAGS", &dbShellServer::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  BagTable() {
    // Five columns here, and both rows name the same file BAG with their own tag and key. That is
    // why a single BAG.cdx file ends up holding both orders.
    SetIndexArray(rt::Value(rt::Array{Row({"Nummer", "BAG", "ID", "ID", FieldKeyBlock("ID")}),
                                      Row({"Name", "BAG", "NAME", "UPPER(NAME)", FieldKeyBlock("NAME")})}));
    // The fourth argument picks the compound-index driver; the bag test checks IsCDX() on the
    // opened server.
    Init(rt::Value(TableFolder() + "Bags.dbf"), {}, {}, rt::Value("DBFCDX"));
  }
};

// A table whose server refuses to close while told so.
class StubbornTable : public KundenTable {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("DBTESTSTUBBORN", &KundenTable::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  // While refuse is true, Close reports failure without closing. The unregister test uses this to
  // show that the registry keeps the row of a server that would not close.
  bool Close() override { return refuse ? false : KundenTable::Close(); }
  bool refuse = true;
};

// What one progress dialog was told.
struct ProgressLog {
  std::string caption;
  // Stays at -1 if EndDialog was never reached, so a dialog left open shows up as count -1.
  std::int64_t count = -1;  // read when it ended
  std::vector<std::string> lines;
  // The step of the most recent Update, so a finished build can be checked to have reached its
  // full count.
  std::int64_t lastBar = 0;
  bool ended = false;
  // Sampled on every Update. After packing, a value of 1 shows that at most one temporary name was
  // held at any step.
  int mostReserved = 0;  // temporary names held at an update, at most
};

// The temporary names reserved in the private temporary folder.
int ReservedNames() {
  // Counts *.TMP entries in the program's private temporary folder. The error_code overload keeps
  // a missing folder from throwing: the iterator comes back empty and the count is 0.
  const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "quorvell" / "tmp";
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".TMP") ++count;
  return count;
}

class RecordingFeedback : public tessaral::dlgFeedback {
 public:
  RecordingFeedback(rt::Object* owner, ProgressLog& log, std::int64_t cancelAt)
      : dlgFeedback(owner), log_(log), cancelAt_(cancelAt) {}
  void SetCaption(const std::string& caption) override {
    log_.caption = caption;
    dlgFeedback::SetCaption(caption);
  }
  // Logs the text and the step and samples the reserved names. It then always calls the base, so
  // the real dialog keeps updating, and answers false once the step reaches cancelAt_. For
  // example, with cancelAt_ 3, steps 1 and 2 go on and step 3 reports a cancel.
  bool Update(std::int64_t step, const std::optional<std::string>& text) override {
    if (text) log_.lines.push_back(*text);
    log_.lastBar = step;
    log_.mostReserved = std::max(log_.mostReserved, ReservedNames());
    const bool going = dlgFeedback::Update(step, text);
    return going && (cancelAt_ == 0 || step < cancelAt_);
  }
  // Text-only updates go into the same lines list, so lines keep the order of both kinds of call.
  bool UpdateText(const std::string& text) override {
    log_.lines.push_back(text);
    return dlgFeedback::UpdateText(text);
  }
  // Count() is taken before handing on to the base class.
  void EndDialog(int result = 99) override {
    log_.count = Count();
    log_.ended = true;
    dlgFeedback::EndDialog(result);
  }

 private:
  ProgressLog& log_;
  std::int64_t cancelAt_;
};

// The shell with its progress dialogs recorded. In the next dialog made, a
// bar step at or beyond `cancelAt` (0: never) answers as a cancelled dialog
// does.
class ProgressShell : public winShellServer {
 public:
  using winShellServer::winShellServer;
  // A deque, because each RecordingFeedback holds a reference to progress.back(). emplace_back on
  // a deque keeps earlier element references valid, where a vector could move them.
  std::deque<ProgressLog> progress;
  std::int64_t cancelAt = 0;

 protected:
  std::shared_ptr<tessaral::dlgFeedback> CreateFeedback() override {
    progress.emplace_back();
    // std::exchange hands the cancel step to this dialog and resets the member to 0. Only the next
    // dialog made can cancel; later ones run to the end.
    return std::make_shared<RecordingFeedback>(this, progress.back(), std::exchange(cancelAt, 0));
  }
};

class ShellServerTest : public servertest::ServerTest {
 protected:
  // The folder comes first, since the factories below read it. DBTESTPLAIN makes a plain
  // data::DBSERVER, not a dbShellServer, for the runtime-error test.
  void SetUp() override {
    TableFolder() = folder.win("");
    rt::ClassRegistry::Register("DBTESTAPPDB", [](rt::Args) { return std::make_shared<AppTable>(); });
    rt::ClassRegistry::Register("DBTESTKUNDEN", [](rt::Args) { return std::make_shared<KundenTable>(); });
    rt::ClassRegistry::Register("DBTESTSTUBBORN", [](rt::Args) { return std::make_shared<StubbornTable>(); });
    rt::ClassRegistry::Register("DBTESTBAGS", [](rt::Args) { return std::make_shared<BagTable>(); });
    rt::ClassRegistry::Register("DBTESTPLAIN",
                                [](rt::Args) { return std::make_shared<data::DBSERVER>(rt::Value(TableFolder() + "Kunden.dbf")); });
    shell = std::make_shared<ProgressShell>(app.get());
  }
  // After Destroy, pending events are handled while the fixture and application still exist, so
  // nothing posted by this test runs during the next one.
  void TearDown() override {
    shell->Destroy();
    QCoreApplication::processEvents();
  }

  // Index files of a table, built through a plain server.
  void BuildIndexes(const std::string& table, const std::vector<std::pair<std::string, std::string>>& files) {
    // A plain server opens the table to build each file with its key. An ASSERT inside the loop
    // returns from this helper only, so the calling test carries on after a failed build.
    data::DBSERVER builder{rt::Value(table)};
    for (const auto& [file, key] : files) ASSERT_TRUE(builder.CreateIndex(rt::Value(folder.win(file)), rt::Value(key)));
  }
  // Makes the table and all four files that AppTable's rows name, so OpenServer finds nothing
  // missing unless a test erases a file.
  void AppdbWithIndexes(int records, const std::set<int>& deleted = {}) {
    dbftest::MakeAreaTable(folder.win("Appdb.qvd"), records, deleted);
    BuildIndexes(folder.win("Appdb.qvd"),
                 {{"IDX_1.ntx", "ID"}, {"IDX_2.ntx", "UPPER(NAME)"}, {"IDX_3.ntx", "DATUM"}, {"IDX_4.ntx", "BETRAG"}});
  }
  void KundenWithIndex(int records, const std::set<int>& deleted = {}) {
    dbftest::MakeAreaTable(folder.win("Kunden.dbf"), records, deleted);
    BuildIndexes(folder.win("Kunden.dbf"), {{"KD_ID.ntx", "ID"}});
  }
  // Replaces the definition list only; nothing is opened until OpenServer.
  void Define(std::vector<ServerDefinition> definitions) { shell->SetServer(std::move(definitions)); }

  std::shared_ptr<ProgressShell> shell;
};

// Class name, alias, and the name the dialog lines show ("Öffne Datei Appdb", "Appdb, Index Feld
// 1").
ServerDefinition Appdb() { return {"DBTESTAPPDB", "APPDB", "Appdb"}; }
ServerDefinition Kunden() { return {"DBTESTKUNDEN", "KUNDEN", "Kunden"}; }

// The number of orders open on the server, as OrderInfo answers it.
std::int64_t Orders(const dbShellServer& server) { return server.OrderInfo(data::kDboiOrderCount).AsInteger(); }

}  // namespace

TEST_F(ShellServerTest, TheProgramsListOpensOneTableUnderItsAliasKeptOpenWithoutWindows) {
  AppdbWithIndexes(5);
  Define({Appdb()});
  shell->OpenServer();

  ASSERT_EQ(shell->progress.size(), 1u);  // the indexes are all there: no second dialog
  const ProgressLog& opening = shell->progress[0];
  // The caption carries the number of definitions, here 1.
  EXPECT_EQ(opening.caption, "Öffne 1 Datenbanken..."_a);
  EXPECT_EQ(opening.lines, (std::vector<std::string>{"Öffne Datei Appdb"_a}));
  EXPECT_EQ(opening.count, 1);
  EXPECT_TRUE(opening.ended);

  ASSERT_EQ(shell->Server().size(), 1u);
  EXPECT_EQ(shell->Server()[0].alias, rt::Symbol("APPDB"));
  // The lookup by lowercase "appdb" finds the APPDB row, so alias lookup ignores case.
  std::shared_ptr<dbShellServer> server = shell->GetServer("appdb");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->ClassName(), rt::Symbol("DBTESTAPPDB"));
  EXPECT_FALSE(server->AutoClose());
  EXPECT_TRUE(server->IndexOpened());
  EXPECT_EQ(Orders(*server), 4);

  // By name: reading SERVER answers the registry, assigning it the
  // definition list.
  const rt::Value rows = *shell->get("SERVER");
  ASSERT_EQ(rows.AsArray()->size(), 1u);
  const rt::Array& row = *(*rows.AsArray())[0].AsArray();
  EXPECT_EQ(row[0].AsSymbol(), rt::Symbol("APPDB"));
  EXPECT_EQ(row[1].AsObject(), server);
  // Assigning SERVER replaces only the definitions. The registry read back afterwards still holds
  // the APPDB server opened before.
  EXPECT_TRUE(shell->set("SERVER", rt::Value(rt::Array{Row({rt::Symbol("DBTESTKUNDEN"), rt::Symbol("KUNDEN"), "Kunden"})})));
  EXPECT_EQ(shell->ServerDefinitions().size(), 1u);
  EXPECT_EQ(shell->ServerDefinitions()[0].alias, rt::Symbol("KUNDEN"));
  EXPECT_EQ(shell->get("SERVER")->AsArray()->size(), 1u);
  EXPECT_EQ((*(*shell->get("SERVER")->AsArray())[0].AsArray())[0].AsSymbol(), rt::Symbol("APPDB"));
  // The shell answers to its own class name and to its parent's.
  EXPECT_TRUE(shell->IsInstanceOf("WINSHELLSERVER"));
  EXPECT_TRUE(shell->IsInstanceOf("WINSHELLABSTRACT"));
}

TEST_F(ShellServerTest, AnEmptyListShowsACountOfNoneAndBuildsNothing) {
  // Even with no definitions, an opening dialog is made and ended, with a count of 0.
  shell->OpenServer();
  ASSERT_EQ(shell->progress.size(), 1u);
  EXPECT_EQ(shell->progress[0].caption, "Öffne 0 Datenbanken..."_a);
  EXPECT_EQ(shell->progress[0].count, 0);
  EXPECT_TRUE(shell->progress[0].lines.empty());
  EXPECT_TRUE(shell->Server().empty());
}

TEST_F(ShellServerTest, OneMissingIndexFileOfFourIsBuiltAloneAndTheServerIsReplacedByAFreshOne) {
  // 250 records make the expected setup count of 250 for the one file built.
  AppdbWithIndexes(250);
  // IDX_2 stands with another key than its row names, so that a rebuild
  // would show; IDX_3 is missing.
  ASSERT_TRUE(os::EraseFile(folder.win("IDX_2.ntx")).ok());
  ASSERT_TRUE(os::EraseFile(folder.win("IDX_3.ntx")).ok());
  BuildIndexes(folder.win("Appdb.qvd"), {{"IDX_2.ntx", "NAME"}});
  Define({Appdb()});
  shell->OpenServer();

  ASSERT_EQ(shell->progress.size(), 2u);
  const ProgressLog& setup = shell->progress[1];
  // The dialog lists every row of the table, but only IDX_3 is built; lastBar of 250 is its 250
  // records, not 4 times 250.
  EXPECT_EQ(setup.caption, "Erzeuge fehlende Indexe...");
  EXPECT_EQ(setup.count, 250);
  EXPECT_EQ(setup.lines, (std::vector<std::string>{"Appdb, Index Feld 1", "Appdb, Index Feld 2", "Appdb, Index Feld 3",
                                                   "Appdb, Index Feld 4"}));
  EXPECT_EQ(setup.lastBar, 250);  // one step per record of the one index built

  std::shared_ptr<dbShellServer> server = shell->GetServer("APPDB");
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->Used());
  EXPECT_TRUE(server->IndexOpened());
  EXPECT_FALSE(server->AutoClose());
  EXPECT_EQ(Orders(*server), 4);
  EXPECT_TRUE(os::FileExists(folder.win("IDX_3.ntx")));
  // IDX_2 still has the NAME key written by hand, so the existing file was opened as it stood and
  // not rebuilt; IDX_3 got its row's key.
  EXPECT_EQ(server->OrderInfo(data::kDboiExpression, {}, rt::Value("IDX_2")).AsString(), "NAME");
  EXPECT_EQ(server->OrderInfo(data::kDboiExpression, {}, rt::Value("IDX_3")).AsString(), "DATUM");

  // Run again with everything there: no dialog, no server replaced.
  shell->SetupServer();
  EXPECT_EQ(shell->progress.size(), 2u);
  // The same pointer shows that with no file missing, SetupServer leaves the registered server
  // alone.
  EXPECT_EQ(shell->GetServer("APPDB"), server);
}

TEST_F(ShellServerTest, TheRegistryByAliasAndByExactClass) {
  KundenWithIndex(2);
  auto first = std::make_shared<KundenTable>();
  auto second = std::make_shared<KundenTable>();
  shell->RegisterServer("KUNDEN", first);
  // A second registration under the same alias replaces the entry, leaving one row.
  shell->RegisterServer("KUNDEN", second);
  ASSERT_EQ(shell->Server().size(), 1u);
  EXPECT_EQ(shell->GetServer("KUNDEN"), second);
  EXPECT_TRUE(first->Used());  // replaced, not closed

  struct Case {
    const char* className;
    bool found;
  };
  // Class lookup ignores case but matches the exact class: the parent class DBSHELLSERVER finds
  // nothing, even though the registered server is derived from it.
  const Case cases[] = {{"DBTESTKUNDEN", true}, {"dbTestKunden", true}, {"DBSHELLSERVER", false}, {"DBTESTAPPDB", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(shell->GetServerClass(c.className), c.found ? second : nullptr);
  }
  EXPECT_EQ(shell->GetServer("NICHTDA"), nullptr);
  // Through the message interface, an unknown alias answers nil and a known one the server object.
  EXPECT_TRUE(shell->send("GETSERVER", {rt::Value(rt::Symbol("NICHTDA"))}).IsNil());
  EXPECT_EQ(shell->send("GETSERVER", {rt::Value(rt::Symbol("KUNDEN"))}).AsObject(), second);
}

TEST_F(ShellServerTest, UnregisteringClosesTheServerAndKeepsTheRowOfOneThatRefuses) {
  KundenWithIndex(2);
  auto stubborn = std::make_shared<StubbornTable>();
  auto plain = std::make_shared<KundenTable>();
  shell->RegisterServer("STUR", stubborn);
  shell->RegisterServer("KUNDEN", plain);

  // The stubborn server refuses Close, so its row survives the unregister.
  shell->UnregisterServer("STUR");
  EXPECT_EQ(shell->GetServer("STUR"), stubborn);
  shell->CloseServer("KUNDEN");
  EXPECT_EQ(shell->GetServer("KUNDEN"), nullptr);
  EXPECT_FALSE(plain->Used());
  // An unknown alias changes nothing; only the STUR row remains, which gives the size of 1.
  shell->UnregisterServer("NICHTDA");
  EXPECT_EQ(shell->Server().size(), 1u);

  stubborn->refuse = false;
  // Once the server allows closing, the same request sent by message name removes the last row.
  shell->send("UNREGISTERSERVER", {rt::Value(rt::Symbol("STUR"))});
  EXPECT_TRUE(shell->Server().empty());
}

TEST_F(ShellServerTest, ClosingAllServersKeepsTheRowsAndClosingTheShellClosesThemAll) {
  AppdbWithIndexes(3);
  KundenWithIndex(3);
  Define({Appdb(), Kunden()});
  shell->OpenServer();
  std::shared_ptr<dbShellServer> appdb = shell->GetServer("APPDB");
  std::shared_ptr<dbShellServer> kunden = shell->GetServer("KUNDEN");

  // Closes every server but keeps every row, so lookups still answer the closed objects.
  shell->CloseAllServer();
  EXPECT_FALSE(appdb->Used());
  EXPECT_FALSE(kunden->Used());
  EXPECT_EQ(shell->GetServer("APPDB"), appdb);  // the closed server is still answered

  shell->OpenServer();
  appdb = shell->GetServer("APPDB");
  ASSERT_TRUE(appdb->Used());
  // EndWindow closes the open servers and empties both the registry and the definition list.
  EXPECT_TRUE(shell->EndWindow());
  EXPECT_FALSE(appdb->Used());
  EXPECT_TRUE(shell->Server().empty());
  EXPECT_TRUE(shell->ServerDefinitions().empty());
}

TEST_F(ShellServerTest, PackingRemovesTheDeletedRecordsKeepsTheMemosAndRebuildsTheIndexes) {
  // Appdb has 6 records with 2 and 5 deleted, leaving 4; Kunden has 4 with 1 deleted, leaving 3.
  AppdbWithIndexes(6, {2, 5});
  KundenWithIndex(4, {1});
  Define({Appdb(), Kunden()});
  shell->OpenServer();
  ASSERT_EQ(shell->progress.size(), 1u);

  shell->PackServer();
  // Packing, opening, building the erased indexes.
  ASSERT_EQ(shell->progress.size(), 4u);
  // The dialogs run in the order opening, packing, reopening and building. The packing count of 10
  // is the 6 plus 4 records of both tables, deleted ones included.
  const ProgressLog& pack = shell->progress[1];
  EXPECT_EQ(pack.caption, "Optimiere Datenbanken...");
  EXPECT_EQ(pack.count, 10);
  EXPECT_EQ(pack.lines, (std::vector<std::string>{"Datenbank Appdb", "Datenbank Kunden"}));
  // The copy's name stays reserved while the copy is made, and is given
  // back after.
  EXPECT_EQ(pack.mostReserved, 1);
  EXPECT_EQ(ReservedNames(), 0);
  EXPECT_EQ(shell->progress[3].caption, "Erzeuge fehlende Indexe...");
  // Worked through: 4 Appdb records times its 4 files is 16, plus 3 Kunden records times 1 file,
  // giving 19.
  EXPECT_EQ(shell->progress[3].count, 4 * 4 + 3);  // records times missing files

  std::shared_ptr<dbShellServer> appdb = shell->GetServer("APPDB");
  ASSERT_TRUE(appdb->Used());
  EXPECT_EQ(appdb->LastRec(), 4u);
  EXPECT_TRUE(appdb->IndexOpened());
  EXPECT_EQ(Orders(*appdb), 4);
  // In the order of IDX_1 the records run 1, 3, 4, 6 with their memos.
  std::vector<std::string> notes;
  // Walking IDX_1 order reads the memo field, showing the memos moved with their records through
  // the pack.
  for (appdb->GoTop(); !appdb->EoF(); appdb->Skip()) notes.push_back(appdb->FieldGet(rt::Value("NOTIZ")).AsString());
  EXPECT_EQ(notes, (std::vector<std::string>{"Notiz 1", "Notiz 3", "Notiz 4", "Notiz 6"}));
  EXPECT_EQ(shell->GetServer("KUNDEN")->LastRec(), 3u);
  // Nothing is left in the table folder but the tables, memos and indexes.
  std::set<std::string> files;
  // folder.native lists the real directory, while folder.win names files for the tables; no
  // temporary copy may be left behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder.native(""))) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"Appdb.qvd", "Appdb.dbt", "IDX_1.ntx", "IDX_2.ntx", "IDX_3.ntx", "IDX_4.ntx",
                                          "Kunden.dbf", "Kunden.dbt", "KD_ID.ntx"}));
}

TEST_F(ShellServerTest, ATableWithABagGetsItsTagsBuiltIsEditedInTagOrderAndPacked) {
  // With deleted records hidden, navigation skips records 2 and 5, so ids() yields four records
  // out of six.
  rt::ProcessSettings().deletedHidden = true;
  dbftest::MakeAreaTable(folder.win("Bags.dbf"), 6, {2, 5});
  Define({{"DBTESTBAGS", "BAGS", "Bags"}});
  shell->OpenServer();

  // The missing bag is built whole, one step per record and tag.
  ASSERT_EQ(shell->progress.size(), 2u);
  EXPECT_EQ(shell->progress[1].caption, "Erzeuge fehlende Indexe...");
  // The build counts every record, deleted ones too: 6 records times 2 tags gives 12.
  EXPECT_EQ(shell->progress[1].count, 12);
  EXPECT_EQ(shell->progress[1].lines, (std::vector<std::string>{"Bags, Index Nummer", "Bags, Index Name"}));
  EXPECT_EQ(shell->progress[1].lastBar, 12);
  std::shared_ptr<dbShellServer> bags = shell->GetServer("BAGS");
  ASSERT_NE(bags, nullptr);
  EXPECT_TRUE(bags->IsCDX());
  EXPECT_TRUE(bags->IndexOpened());
  EXPECT_EQ(Orders(*bags), 2);
  EXPECT_TRUE(os::FileExists(folder.win("BAG.cdx")));
  // The tag is found by its name in lowercase, so tag lookup ignores case.
  EXPECT_EQ(bags->OrderInfo(data::kDboiExpression, {}, rt::Value("name")).AsString(), "UPPER(NAME)");

  // An edit moves its record in the tag order.
  ASSERT_TRUE(bags->SetOrder(rt::Value("NAME")));
  ASSERT_TRUE(bags->GoTo(6));
  ASSERT_TRUE(bags->RLock());
  bags->FieldPut(rt::Value("NAME"), rt::Value("Anton"));
  bags->Unlock();
  auto ids = [&bags] {
    std::vector<std::int64_t> out;
    for (bags->GoTop(); !bags->EoF(); bags->Skip()) out.push_back(bags->FieldGet(rt::Value("ID")).AsInteger());
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{6, 1, 3, 4}));

  // Packing drops the deleted records, the bag with them, and builds it anew.
  shell->PackServer();
  bags = shell->GetServer("BAGS");
  ASSERT_TRUE(bags->Used());
  EXPECT_EQ(bags->LastRec(), 4u);
  EXPECT_TRUE(bags->IndexOpened());
  EXPECT_EQ(Orders(*bags), 2);
  // After the pack the tag is built anew and found again by name; the edited order survives
  // because it comes from the stored data.
  ASSERT_TRUE(bags->SetOrder(rt::Value("name")));
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{6, 1, 3, 4}));
  // A seek in NAME order lands on record 3, and its memo shows the memo file was carried along.
  ASSERT_TRUE(bags->Seek(rt::Value("R3")));
  EXPECT_EQ(bags->FieldGet(rt::Value("NOTIZ")).AsString(), "Notiz 3");
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.native(""))) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"Bags.dbf", "Bags.dbt", "BAG.cdx"}));
}

// A table another station has open is not replaced by the packing: it
// keeps its records and indexes under that station, and the other tables
// are packed all the same.
TEST_F(ShellServerTest, PackingLeavesATableAnotherStationHasOpenAsItIs) {
  AppdbWithIndexes(6, {2, 5});
  KundenWithIndex(4, {1});
  // The lambda runs in the other station's own work areas and opens Appdb shared; holding()
  // confirms the use took hold before the shell starts.
  qvtest::OtherStation station([&](platform::dbf::WorkAreas& areas) {
    platform::dbf::UseOptions options;
    options.shared = true;
    return areas.Use(folder.win("Appdb.qvd"), options);
  });
  ASSERT_TRUE(station.holding());
  Define({Appdb(), Kunden()});
  shell->OpenServer();

  shell->PackServer();
  std::shared_ptr<dbShellServer> appdb = shell->GetServer("APPDB");
  ASSERT_TRUE(appdb->Used());
  EXPECT_EQ(appdb->LastRec(), 6u);
  EXPECT_TRUE(appdb->IndexOpened());
  EXPECT_EQ(Orders(*appdb), 4);
  // Kunden is still packed from 4 to 3 records, even though Appdb was left out.
  EXPECT_EQ(shell->GetServer("KUNDEN")->LastRec(), 3u);
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.native(""))) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"Appdb.qvd", "Appdb.dbt", "IDX_1.ntx", "IDX_2.ntx", "IDX_3.ntx", "IDX_4.ntx",
                                          "Kunden.dbf", "Kunden.dbt", "KD_ID.ntx"}));
}

TEST_F(ShellServerTest, ACancelDuringTheFirstCopyKeepsItsTableAndEndsThePacking) {
  AppdbWithIndexes(6, {2, 5});
  KundenWithIndex(4, {1});
  Define({Appdb(), Kunden()});
  shell->OpenServer();
  std::shared_ptr<dbShellServer> oldAppdb = shell->GetServer("APPDB");

  // Set just before PackServer so it reaches the packing dialog, the next one made. Its third step
  // stops the copy of Appdb partway through.
  shell->cancelAt = 3;  // the third record of the first table
  shell->PackServer();

  ASSERT_GE(shell->progress.size(), 3u);
  // Only Appdb's line appears, so Kunden's packing never began.
  EXPECT_EQ(shell->progress[1].lines, (std::vector<std::string>{"Datenbank Appdb"}));
  // Fresh servers all the same, the tables as they were.
  std::shared_ptr<dbShellServer> appdb = shell->GetServer("APPDB");
  // The servers are replaced even after a cancel, yet Appdb keeps its 6 records and Kunden its 4.
  ASSERT_NE(appdb, oldAppdb);
  EXPECT_EQ(appdb->LastRec(), 6u);
  EXPECT_TRUE(appdb->IndexOpened());
  EXPECT_EQ(shell->GetServer("KUNDEN")->LastRec(), 4u);
}

TEST_F(ShellServerTest, AClassThatIsNoShellServerIsARuntimeError) {
  KundenWithIndex(1);
  Define({{"DBTESTPLAIN", "PLAIN", "Plain"}});
  // The plain DBSERVER is no dbShellServer, so opening throws. The check after it shows the
  // opening dialog was still ended on the way out.
  EXPECT_THROW(shell->OpenServer(), rt::RuntimeError);
  ASSERT_EQ(shell->progress.size(), 1u);
  EXPECT_TRUE(shell->progress[0].ended);
  // A class name that nothing registered throws the same error.
  Define({{"GIBTESNICHT", "X", "X"}});
  EXPECT_THROW(shell->OpenServer(), rt::RuntimeError);
}

TEST_F(ShellServerTest, ATableAnotherStationHoldsStaysClosedAndGetsNoIndexBuilt) {
  dbftest::MakeAreaTable(folder.win("Kunden.dbf"), 3);  // its index file is missing
  // With the table held exclusively elsewhere, opening does not throw. The server is registered
  // but unused, and no build dialog or index file follows.
  qvtest::ExclusiveHolder holder(folder.win("Kunden.dbf"));
  ASSERT_TRUE(holder.holding());
  Define({Kunden()});
  EXPECT_NO_THROW(shell->OpenServer());
  EXPECT_EQ(shell->progress.size(), 1u);  // opening only
  std::shared_ptr<dbShellServer> kunden = shell->GetServer("KUNDEN");
  ASSERT_NE(kunden, nullptr);
  EXPECT_FALSE(kunden->Used());
  EXPECT_FALSE(os::FileExists(folder.win("KD_ID.ntx")));
}
