#pragma once
// The bookings-window tests' fixture: the application object with the
// program's shell over a test folder holding the claim-file template and
// the base-rate table, claim files made with postings, and the user's
// steps on the window (commands, typing, picking, new postings).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "library/util/ini_file.h"
#include "platform/data/notification.h"
#include "platform/gui/event.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/status_bar.h"
#include "library/shell/menu_functions.h"
#include "program/app/bookings_window.h"
#include "program/app/win_shell.h"
#include "program/app/app_tables.h"
#include "program/calc/buchg.h"
#include "program/calc/table_servers.h"
#include "tests/support/env.h"

namespace qvtest_app {

using quorvell::DTATABAUTOR;
using quorvell::WINSHELL;

// The bookings window's two pages.
inline const rt::Symbol kBrowse("TABAUTORBROWSE");
inline const rt::Symbol kForm("TABAUTORFORM");

class BookingsWindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    cache_ = std::make_unique<qvtest::ScopedEnv>("XDG_CACHE_HOME", NativePath("cache"));
    for (const char* name : {"FGGEN.QVD", "bzins.qvd", "bzins.dbt"})
      std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/" + name, NativePath(name));
    app->SETGLOBALS();
    quorvell::RegisterShellWindow();
    quorvell::RegisterCalcTableServers();
    shell = std::make_shared<WINSHELL>(app.get());
  }
  void TearDown() override {
    if (shell && !shell->IsDestroyed()) shell->Destroy();
    shell.reset();
    AppTest::TearDown();
  }

  DTATABAUTOR* Window() const { return dynamic_cast<DTATABAUTOR*>(shell->FirstChild(rt::Symbol("DTATABAUTOR"))); }
  // Datei → Neu: the window on a fresh copy of the template.
  DTATABAUTOR& NewClaimFile() {
    shell->FILENEW();
    DTATABAUTOR* window = Window();
    EXPECT_NE(window, nullptr) << LastBox();
    shell->SetChild(window);
    return *window;
  }
  // Datei → Öffnen of a claim file in the test's folder.
  DTATABAUTOR* Open(const std::string& name) {
    files.Answer({Folder() + "\\" + name, false});
    shell->FILEOPEN();
    DTATABAUTOR* window = Window();
    if (window != nullptr) shell->SetChild(window);
    return window;
  }
  // A claim file made from the template with the postings {date, type,
  // text}, in this order.
  struct Row {
    rt::Date date;
    const char* type;
    const char* text;
  };
  void MakeClaimFile(const std::string& name, const std::vector<Row>& rows) {
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath(name));
    quorvell::DBDATABLANC server(rt::Value(Folder() + "\\" + name));
    for (const Row& row : rows) {
      ASSERT_TRUE(server.Append());
      server.FieldPut(rt::Value(rt::Symbol("BDATUM")), rt::Value(row.date));
      server.FieldPut(rt::Value(rt::Symbol("BART")), rt::Value(row.type));
      server.FieldPut(rt::Value(rt::Symbol("BTEXT")), rt::Value(row.text));
      ASSERT_TRUE(server.Commit());
    }
    server.Close();
  }

  // A claim file made from the template (the test's file `native`, its
  // Windows path `path`) holding one main claim of 10.000,00 at 5 points
  // over the base rate from 01.01.2024.
  void MakeClaimOf10000(const std::string& native, const std::string& path) {
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), native);
    quorvell::DBDATABLANC server{rt::Value(path)};
    quorvell::BUCHG claim;
    claim.DBDATUM_ = rt::Date::FromYmd(2024, 1, 1);
    claim.CBART_ = "HF";
    claim.NHNR_ = 1;
    claim.CBTEXT_ = "Rechnung";
    claim.NBBETRAG_ = 10000.0;
    claim.CZART_ = "BASIS";
    claim.NZSATZ_ = 5.0;
    claim.DZVON_ = claim.DBDATUM_;
    claim.NZMETH_ = 3;
    ASSERT_TRUE(server.Append());
    claim.WriteFields(
        [&server](std::string_view name, const rt::Value& v) { server.FieldPut(rt::Value(rt::Symbol(name)), v); });
    ASSERT_TRUE(server.Commit());
    server.Close();
  }

  void Command(int id) {
    gui::Event event{gui::WM_COMMAND, static_cast<std::uintptr_t>(id)};
    event.menu = shell->Menu().get();
    shell->MenuCommand(event);
  }
  static void Type(gui::Edit& edit, const std::string& text) {
    edit.SetCaption(text);
    edit.SetModified(true);
  }
  // What a code picker does with its choice: the code put into the posting
  // the window edits, which holds it until the save.
  void Pick(DTATABAUTOR& window, const char* field, const rt::Value& code) {
    window.oTABAUTORFORM->HoldField(rt::Value(rt::Symbol(field)), code);
  }
  // A new posting of the type, typed with date and amount, not yet saved.
  void NewPosting(DTATABAUTOR& window, const char* type, const char* date = "01.02.2024",
                  const char* amount = "1.000,00") {
    window.PSHADD();
    ASSERT_FALSE(window.ReadOnly());
    Pick(window, "BART", rt::Value(type));
    Type(*window.oTABAUTORFORM->oDCBDATUM, date);
    Type(*window.oTABAUTORFORM->oDCBBETRAG, amount);
  }
  // An edit of the current posting that its save refused: a text typed, a
  // type picked, the date emptied; the failed save stored nothing, and the
  // edit state goes on.
  void EditRefusedBySave(DTATABAUTOR& window) {
    window.PSHEDIT();
    ASSERT_FALSE(window.ReadOnly());
    Type(*window.oTABAUTORFORM->oDCBTEXT, "getippt");
    Pick(window, "BART", rt::Value("ZS"));
    Type(*window.oTABAUTORFORM->oDCBDATUM, "");
    window.PSHEDIT();
    ASSERT_FALSE(window.ReadOnly());
  }
  rt::Value Field(DTATABAUTOR& window, const char* name) const {
    return window.Server()->FieldGet(rt::Value(rt::Symbol(name)));
  }
  std::string SideIni(const char* key) const {
    return app->oIniData ? app->oIniData->GetString("Data", key) : std::string();
  }
  std::string Status() const { return shell->StatusBar()->ControlText(); }
  bool MenuOn(const char* name) const { return tessaral::MenuIsEnabled(*shell->Menu(), rt::Symbol(name)); }
  std::string LastBox() const { return boxes.Boxes().empty() ? "" : boxes.Boxes().back().text; }
  gui::DATABROWSER& Browser(DTATABAUTOR& window) const { return *window.oTABAUTORBROWSE->browser; }

  gui::ScriptedFileDialogPresenter files;
  gui::ScopedFileDialogPresenter scopedFiles_{files};
  std::unique_ptr<qvtest::ScopedEnv> cache_;
  std::shared_ptr<WINSHELL> shell;
};

// The bookings window's tests that follow the focus and the selection: the
// shell shown and in front, as the clerk has it, so that the window system
// moves the focus as it does on the screen.
class ShownBookingsWindowTest : public BookingsWindowTest {
 protected:
  void SetUp() override {
    BookingsWindowTest::SetUp();
    shell->Show();
    shell->ToForeground();
    Pump();
  }
};

}  // namespace qvtest_app
