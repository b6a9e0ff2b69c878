// The code pickers over a posting of a claim file being edited: the list
// opens on the code the edit has, "Übernehmen" puts the chosen code (and
// the long text of a text code) into the edited posting and nothing into
// the file; "Abbrechen" and Esc put nothing.

#include "program/app/code_pickers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <QAbstractButton>

#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/gui/data_window.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/program/app/app_fixture.h"

namespace qvtest_app {
namespace {

// The arguments {owner} of a picker.
template <class P>
std::vector<rt::Value> PageArgs(const std::shared_ptr<P>& page) {
  // The picker classes are created with the owner as their only argument, passed as an rt::Object
  // value so that the class registry can hand it on without knowing FormPage.
  return {rt::Value(std::static_pointer_cast<rt::Object>(page))};
}

namespace data = platform::data;
namespace q = quorvell;

// The picker's owner, as the bookings form page is: a data window on the
// claim file's server and the posting it edits, which holds what is put
// into it (by field name) over the stored record, and records the
// notifications it hears.
class FormPage : public gui::DATAWINDOW, public q::EditedRecord {
 public:
  FormPage() : DATAWINDOW(nullptr) {}
  // Each notification is recorded with its symbol name, or an empty name for a non-symbol
  // description, and then passed on so that the data window behaves as before; the tests expect
  // `heard` to stay empty to show that no server change was announced.
  rt::Value Notify(int code, const rt::Value& description) override {
    heard.push_back({code, description.IsSymbol() ? description.AsSymbol().Name() : std::string()});
    return DATAWINDOW::Notify(code, description);
  }
  // A held value wins over the stored one: after HoldField(BART, "HF") this returns "HF" even
  // while the file still has "XX".
  rt::Value EditedField(const rt::Value& field) override {
    const auto put = held.find(field.AsSymbol().Name());
    return put != held.end() ? put->second : Server()->FieldGet(field);
  }
  // Values are keyed by field name, so holding the same field twice overwrites it and
  // `held.size()` counts distinct fields.
  void HoldField(const rt::Value& field, const rt::Value& value) override { held[field.AsSymbol().Name()] = value; }
  std::vector<std::pair<int, std::string>> heard;
  std::map<std::string, rt::Value> held;
};

class CodePickerTest : public AppTest {
 protected:
  // Each test works on a fresh copy of the FGGEN.QVD file, with one appended and committed record,
  // so that FieldGet and FieldPut have a row to act on before the page is bound to the server.
  void SetUp() override {
    AppTest::SetUp();
    app->SETGLOBALS();
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/FGGEN.QVD", NativePath("AKTE.QVD"));
    server = std::make_shared<data::DBSERVER>(rt::Value(Folder() + "\\AKTE.QVD"));
    ASSERT_TRUE(server->Append());
    ASSERT_TRUE(server->Commit());
    page = std::make_shared<FormPage>();
    page->Use(server);
  }
  // The page is destroyed before its server is closed, and each step is guarded because SetUp may
  // stop at a failed assertion.
  void TearDown() override {
    if (page) page->Destroy();
    page.reset();
    if (server) server->Close();
    AppTest::TearDown();
  }

  // Clearing `heard` after the commit keeps the notifications caused by this setup write out of
  // the later checks.
  void Store(const char* field, const rt::Value& value) {
    server->FieldPut(rt::Value(rt::Symbol(field)), value);
    ASSERT_TRUE(server->Commit());
    page->heard.clear();
  }
  // Trimmed so that a padded character field such as "HF  " compares equal to the bare code.
  std::string Text(const char* field) const {
    return rt::AllTrim(server->FieldGet(rt::Value(rt::Symbol(field))).AsString());
  }
  long long Number(const char* field) const { return server->FieldGet(rt::Value(rt::Symbol(field))).AsInteger(); }
  // What the file holds, read by a server of its own.
  std::string Stored(const char* field) const {
    data::DBSERVER other(rt::Value(Folder() + "\\AKTE.QVD"));
    const rt::Value value = other.FieldGet(rt::Value(rt::Symbol(field)));
    // Numeric codes such as ZMETH come back as decimal text, so every case compares as a string.
    return value.IsString() ? rt::AllTrim(value.AsString()) : std::to_string(value.AsInteger());
  }
  // A picker made by class name with the page as owner.
  std::shared_ptr<q::CodePickerForm> Make(const char* name) {
    // The cast yields null when the registered class is not a CodePickerForm; EXPECT only reports
    // the name, so callers that go on must check the result themselves.
    auto made = std::dynamic_pointer_cast<q::CodePickerForm>(rt::ClassRegistry::Create(name, PageArgs(page)));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  // Shows the picker; the user picks the item (0: leaves the list as it
  // opened) and presses the button.
  void Pick(q::CodePickerForm& picker, int item, gui::PushButton& button) {
    // This runs while the dialog is modal: the selection changes only for an item above 0, and the
    // real Qt button is clicked so that its own handler closes the dialog.
    modal.part = [&](gui::DialogWindow&) {
      if (item > 0) picker.oDCList->SetCurrentItemNo(item);
      auto* qbutton = qobject_cast<QAbstractButton*>(button.Handle());
      ASSERT_NE(qbutton, nullptr);
      qbutton->click();
    };
    // Returns after the modal part has pressed the button and the dialog has ended.
    picker.send("SHOWUEBERNEHMEN");
  }
  void Accept(q::CodePickerForm& picker, int item = 0) { Pick(picker, item, *picker.oCCPSHUEBERNEHMEN); }

  std::shared_ptr<data::DBSERVER> server;
  std::shared_ptr<FormPage> page;
};

TEST_F(CodePickerTest, EachPickerIsMadeByNameWithItsFormAndOptionList) {
  struct Case {
    const char* name;
    const char* form;
    std::string caption, label, listName, help, first, last;
    int items;
  };
  const Case cases[] = {
      {"DLGZINSMETH", "DLGZINSMETH_WD", "Zinsmethode auswählen"_a, "Zinsmethode:", "CMBZINSMETH", "IDC_Zinsmeth",
       "KEINE", "Echt/Echt", 5},
      {"DLGVERREART", "DLGVERREART_WD", "Verrechnungsart auswählen"_a, "Verrechnungsart:", "CMBVERREART",
       "IDC_VerreArt", "KEINE", "§ 497 BGB"_a, 3},
      {"DLGBUCHGART", "DLGBUCHGART_WD", "Buchungsart auswählen"_a, "Buchungsart:", "CMBBUCHGART", "IDC_BuchgArt",
       "KEINE", "", 26},
      {"DLGZINSART", "DLGZINSART_WD", "Zinsart auswählen"_a, "Zinsart:", "CMBZINSART", "IDC_ZinsArt", "KEINE",
       "Festzins", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picker = Make(c.name);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsInstanceOf(c.form));
    EXPECT_TRUE(picker->IsInstanceOf("DLGWINDOW"));
    EXPECT_TRUE(picker->IsModal());
    EXPECT_EQ(picker->Caption(), c.caption);
    EXPECT_EQ(picker->oDCLabel->Caption(), c.label);
    EXPECT_EQ(picker->oDCList->NameSym(), rt::Symbol(c.listName));
    // The help context of the list's hyper label.
    EXPECT_EQ(picker->oDCList->GetHyperLabel().HelpContext(), c.help);
    EXPECT_EQ(picker->oCCPSHUEBERNEHMEN->Caption(), "&Übernehmen"_a);
    EXPECT_EQ(picker->oCCPSHABBRECHEN->Caption(), "&Abbrechen");
    // ASSERT, not EXPECT, because the following GetItem calls index by this count; items are
    // numbered from 1.
    ASSERT_EQ(picker->oDCList->ItemCount(), c.items);
    EXPECT_EQ(picker->oDCList->GetItem(1), c.first);
    // An empty `last` skips the check of the final item, as in the Buchungsart case.
    if (!c.last.empty()) {
      EXPECT_EQ(picker->oDCList->GetItem(c.items), c.last);
    }
    picker->Destroy();
  }
}

TEST_F(CodePickerTest, ThePositionToCodeMethodsTakeAPositionOutsideTheListAsOne) {
  auto meth = Make("DLGZINSMETH");
  // A position maps to the code one lower, here 4 to 3. Outside the list, 0 or 6 of five items, it
  // gives 0 for a numeric code, and 27 of 26 items gives an empty text code.
  EXPECT_EQ(meth->send("__NTONZMETH", {rt::Value(4)}).AsInteger(), 3);
  EXPECT_EQ(meth->send("__NTONZMETH", {rt::Value(0)}).AsInteger(), 0);
  EXPECT_EQ(meth->send("__NTONZMETH", {rt::Value(6)}).AsInteger(), 0);
  // The direct C++ method gives the same result as the message sent by name.
  EXPECT_EQ(std::dynamic_pointer_cast<q::DLGZINSMETH>(meth)->NTONZMETH__(5).AsInteger(), 4);
  auto vart = Make("DLGVERREART");
  EXPECT_EQ(vart->send("__NTONVART", {rt::Value(3)}).AsInteger(), 2);
  auto bart = Make("DLGBUCHGART");
  EXPECT_EQ(bart->send("__NTOCBART", {rt::Value(9)}).AsString(), "HF");
  EXPECT_EQ(bart->send("__NTOCBART", {rt::Value(27)}).AsString(), "");
  auto zart = Make("DLGZINSART");
  EXPECT_EQ(zart->send("__NTOCZART", {rt::Value(3)}).AsString(), "FEST");
  for (auto& p : {meth, vart, bart, zart}) p->Destroy();
}

TEST_F(CodePickerTest, TheListOpensOnTheStoredCodeOrOnNothing) {
  struct Case {
    const char* picker;
    const char* field;
    rt::Value stored;
    int item;
  };
  const Case cases[] = {
      {"DLGBUCHGART", "BART", rt::Value("HF  "), 9},  // "Hauptforderung", blanks trimmed
      {"DLGBUCHGART", "BART", rt::Value("XX"), 0},
      {"DLGBUCHGART", "BART", rt::Value(""), 1},  // "KEINE"
      {"DLGZINSART", "ZART", rt::Value("BASIS"), 2},
      {"DLGZINSMETH", "ZMETH", rt::Value(3), 4},  // "Echt/365"
      {"DLGZINSMETH", "ZMETH", rt::Value(9), 0},
      {"DLGVERREART", "VART", rt::Value(1), 2},
  };
  // The list opens on the row of the stored code, so "HF  " opens on row 9 after trimming, an
  // empty code on row 1, and an unknown "XX" or 9 on no row (0).
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picker) + " " + c.field);
    Store(c.field, c.stored);
    auto picker = Make(c.picker);
    EXPECT_EQ(picker->oDCList->CurrentItemNo(), c.item);
    picker->Destroy();
  }
  Store("ZART", rt::Value("BASIS"));
  auto zart = Make("DLGZINSART");
  // The list's text is the long text of the opened row, not the code.
  EXPECT_EQ(zart->oDCList->TextValue(), "über Basiszinssatz"_a);
  zart->Destroy();
}

TEST_F(CodePickerTest, UebernehmenPutsTheCodeAndItsTextIntoTheEditAndNothingIntoTheFile) {
  struct Case {
    const char* picker;
    const char* field;
    rt::Value stored;
    int item;  // 0: as the list opened
    std::string code;
    const char* textField;
    std::string text;
  };
  const Case cases[] = {
      {"DLGBUCHGART", "BART", rt::Value("HF  "), 0, "HF", "BTEXT", "Hauptforderung"},
      {"DLGBUCHGART", "BART", rt::Value("HF"), 1, "", "BTEXT", "Bitte Buchungsart eingeben!"},  // "KEINE"
      {"DLGBUCHGART", "BART", rt::Value("XX"), 0, "", "BTEXT", "Bitte Buchungsart eingeben!"},
      {"DLGZINSART", "ZART", rt::Value("BASIS"), 3, "FEST", "ZTEXT", "Festzins"},
      {"DLGZINSART", "ZART", rt::Value("FEST"), 1, "", "ZTEXT", "KEINER"},
      {"DLGZINSMETH", "ZMETH", rt::Value(0), 4, "3", nullptr, ""},
      {"DLGZINSMETH", "ZMETH", rt::Value(9), 0, "0", nullptr, ""},  // nothing selected: the first row
      {"DLGVERREART", "VART", rt::Value(0), 3, "2", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picker) + " " + std::to_string(c.item));
    // Both text fields are set to "getippt" in the file and `held` is emptied, so only what the
    // picker holds is counted and a text it puts is told apart from the stored one.
    Store(c.field, c.stored);
    Store("BTEXT", rt::Value("getippt"));
    Store("ZTEXT", rt::Value("getippt"));
    page->held.clear();
    const std::string before = Stored(c.field);
    auto picker = Make(c.picker);
    // Reset so that the check below proves the picker ran exactly one modal loop.
    modal.runs = 0;
    Accept(*picker, c.item);
    EXPECT_EQ(modal.runs, 1);
    const rt::Value put = page->EditedField(rt::Value(rt::Symbol(c.field)));
    EXPECT_EQ(put.IsString() ? rt::AllTrim(put.AsString()) : std::to_string(put.AsInteger()), c.code);
    // A text code holds two fields, the code and its long text, while a numeric code holds only
    // one.
    EXPECT_EQ(page->held.size(), c.textField != nullptr ? 2u : 1u);
    if (c.textField != nullptr) {
      EXPECT_EQ(page->EditedField(rt::Value(rt::Symbol(c.textField))).AsString(), c.text);
      // The long text went into the edit only; the file still has the typed text.
      EXPECT_EQ(Stored(c.textField), "getippt");
    }
    // The file is as before; nobody was told of a change of the server.
    EXPECT_EQ(Stored(c.field), before);
    EXPECT_TRUE(page->heard.empty());
    picker->Destroy();
  }
}

TEST_F(CodePickerTest, AbbrechenAndEscWriteAndNotifyNothing) {
  Store("BART", rt::Value("HF"));
  Store("BTEXT", rt::Value("Hauptforderung"));
  // Abbrechen after a change of the selection.
  auto picker = Make("DLGBUCHGART");
  Pick(*picker, 2, *picker->oCCPSHABBRECHEN);
  // Abbrechen may either destroy or only hide the dialog; both count as closed.
  EXPECT_TRUE(picker->IsDestroyed() || !picker->IsVisible());
  EXPECT_TRUE(page->held.empty());
  EXPECT_EQ(Text("BART"), "HF");
  EXPECT_EQ(Stored("BTEXT"), "Hauptforderung");
  EXPECT_TRUE(page->heard.empty());
  picker->Destroy();

  // Esc: the dialog's cancel command.
  auto second = Make("DLGBUCHGART");
  // Esc is sent as the dialog's IDCANCEL command, after the selection has moved, to show that a
  // changed selection is still not put anywhere.
  modal.part = [&](gui::DialogWindow& dialog) {
    second->oDCList->SetCurrentItemNo(3);
    gui::Event esc{gui::WM_COMMAND, gui::IDCANCEL, 0};
    dialog.Dispatch(esc);
  };
  second->send("SHOWUEBERNEHMEN");
  EXPECT_TRUE(page->held.empty());
  EXPECT_EQ(Text("BART"), "HF");
  EXPECT_TRUE(page->heard.empty());
  second->Destroy();
}

}  // namespace
}  // namespace qvtest_app
