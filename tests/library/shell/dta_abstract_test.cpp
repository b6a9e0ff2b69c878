// The data-window base: the controls bound to the field descriptions when
// the window shows, the refresh after another window changed the same
// table, read-only and editable forms, modal mode, the valid flag, the
// popup menu and help by the window's own context.

#include "library/shell/dta_abstract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>

#include "library/data/db_dynamic.h"
#include "library/dialogs/standard_edits.h"
#include "library/util/global_registry.h"
#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "shell_fixture.h"
#include "tests/platform/dbf/work_area_test_util.h"

using namespace qvtest_shell;
namespace data = platform::data;
using tessaral::dtaAbstract;

namespace {

// A table server that counts how often it was read again.
class CountingServer : public tessaral::dbDynamic {
 public:
  // CountingServer counts each Refresh and then delegates, so the data is still read again. The
  // tests compare these counts to see which windows a change reached.
  explicit CountingServer(const std::string& file) : dbDynamic(rt::Value(file), rt::Value(true)) {}
  bool Refresh() override {
    ++refreshes;
    return dbDynamic::Refresh();
  }
  int refreshes = 0;
};

// The form QVDTA_WD: edits NAME, BETRAG, DATUM and the button PSHORDNEN.
class Form : public dtaAbstract {
 public:
  // The controls bind to ids 100 to 103 of the template. Each gets a HyperLabel whose name matches
  // a field, except the button. Use runs last, only when a server is given, so every control
  // exists before binding.
  explicit Form(rt::Object* owner, std::shared_ptr<data::DATASERVER> server = nullptr)
      : dtaAbstract(owner, gui::ResourceId::Library("QVDTA_WD")) {
    name = std::make_shared<tessaral::sleStandard>(*this, 100);
    name->SetHyperLabel(data::HyperLabel("NAME", "Name:"));
    betrag = std::make_shared<gui::SingleLineEdit>(*this, 101);
    // The BETRAG label carries its own description. The binding test expects it to survive while
    // the help context comes from the field.
    betrag->SetHyperLabel(data::HyperLabel("BETRAG", "Betrag:", "Eigene Beschreibung"));
    datum = std::make_shared<gui::SingleLineEdit>(*this, 102);
    datum->SetHyperLabel(data::HyperLabel("DATUM", "Datum:"));
    button = std::make_shared<gui::PushButton>(*this, 103);
    // PSHORDNEN names no field, so the button stays unbound and has no FieldSpec after showing.
    button->SetHyperLabel(data::HyperLabel("PSHORDNEN", "&Ordnen"));
    if (server) Use(server);
  }
  void EIGENES() { ++ownCommands; }
  static rt::ClassInfo& StaticClass() {
    // Registering EIGENES by name lets menu items labelled EIGENES reach this method on the form.
    static rt::ClassInfo info = rt::ClassTable("DTATESTFORM", &dtaAbstract::StaticClass())
                                    .Def<rt::AnswersNil<&Form::EIGENES>>("EIGENES");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  // Each notification code is recorded before the base handles it. This lets the tests see that
  // showing sends kNotifyGoTop once per show.
  rt::Value Notify(int code, const rt::Value& description) override {
    codes.push_back(code);
    return dtaAbstract::Notify(code, description);
  }
  // The base is asked first, so an invalid window still refuses. refuseClose lets a valid window
  // refuse as well.
  bool QueryClose(gui::Event& event) override { return dtaAbstract::QueryClose(event) && !refuseClose; }

  std::shared_ptr<tessaral::sleStandard> name;
  std::shared_ptr<gui::SingleLineEdit> betrag, datum;
  std::shared_ptr<gui::PushButton> button;
  std::vector<int> codes;
  int ownCommands = 0;
  bool refuseClose = false;
};

// A form of two edits.
class EditsForm : public dtaAbstract {
 public:
  // EditsForm holds edits only and no button. Every control then has a read-only property, which
  // the focus test relies on.
  explicit EditsForm(rt::Object* owner) : dtaAbstract(owner, gui::ResourceId::Library("QVDTAEDITS_WD")) {
    first = std::make_shared<gui::SingleLineEdit>(*this, 100);
    second = std::make_shared<gui::SingleLineEdit>(*this, 101);
  }
  std::shared_ptr<gui::SingleLineEdit> first, second;
};

// HelpDisplay records each context passed to SHOW. The shell exposes it as HELPDISPLAY, where the
// help test reads what was shown.
class HelpDisplay : public rt::Object {
 public:
  void SHOW(const std::string& context) { shown.push_back(context); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("TESTHELPDISPLAY", &Object::StaticClass())
                                    .Def<rt::AnswersNil<&HelpDisplay::SHOW>>("SHOW");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::vector<std::string> shown;
};

// A shell with a help display and a method the popup menu may name.
class Shell : public tessaral::winShellAbstract {
 public:
  using winShellAbstract::winShellAbstract;
  // No Form defines ORDNEN, so a menu command naming it can only be answered by the owning shell.
  void ORDNEN() { ++ordered; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("TESTDTASHELL", &winShellAbstract::StaticClass())
                                    .Prop<&Shell::help>("HELPDISPLAY")
                                    .Def<rt::AnswersNil<&Shell::ORDNEN>>("ORDNEN");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::shared_ptr<HelpDisplay> help = std::make_shared<HelpDisplay>();
  int ordered = 0;
};

// A popup menu whose second entry opens the sub-menu of the form.
std::shared_ptr<gui::MENU> PopupMenu() {
  auto first = std::make_shared<gui::MENU>();
  first->AppendItem(1, data::HyperLabel("EIGENES", "Erstes"));
  auto second = std::make_shared<gui::MENU>();
  second->AppendItem(11, data::HyperLabel("EIGENES", "&Eigenes"));
  second->AppendItem(12, data::HyperLabel("ORDNEN", "&Ordnen"));
  second->AppendItem(13, data::HyperLabel("NIEMAND", "&Niemand"));
  auto menu = std::make_shared<gui::MENU>();
  // Entry 0 opens the Datei sub-menu and entry 1 opens Datensatz. NIEMAND, id 13, names a method
  // of neither the form nor the shell.
  menu->AppendSubMenu(first, "&Datei");
  menu->AppendSubMenu(second, "&Datensatz");
  return menu;
}

class DtaTest : public testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    // Each table has three records. The binding test expects the first record's NAME to read R1
    // once trimmed.
    dbftest::MakeAreaTable(folder.win("kunden.dbf"), 3);
    // Another file whose name differs in letter case only (the engine would
    // take the existing file for that name).
    std::filesystem::copy_file(folder.native("kunden.dbf"), folder.native("Kunden.dbf"));
    dbftest::MakeAreaTable(folder.win("lager.dbf"), 3);
    // The shell is shown and pumped before any form, so each form has a visible owner to register
    // with.
    app = std::make_shared<CountingApp>();
    shell = std::make_shared<Shell>(app.get());
    shell->Show();
    Pump();
  }
  void TearDown() override {
    // The shell and its children go first. CloseAll then releases the work areas the servers
    // opened, before the folder is removed.
    shell->Destroy();
    Pump();
    platform::dbf::Areas().CloseAll();
  }

  std::shared_ptr<CountingServer> Server(const std::string& name) {
    return std::make_shared<CountingServer>(folder.win(name));
  }
  template <class F>
  std::shared_ptr<F> Shown(std::shared_ptr<data::DATASERVER> server = nullptr) {
    std::shared_ptr<F> form;
    // Form takes a server and EditsForm does not, so the constructor is chosen at compile time.
    if constexpr (std::is_constructible_v<F, rt::Object*, std::shared_ptr<data::DATASERVER>>) {
      form = std::make_shared<F>(shell.get(), std::move(server));
    } else {
      form = std::make_shared<F>(shell.get());
    }
    // Registration comes before Show. UpdateChildren, CloseChildren and modal mode only act on
    // registered children.
    shell->RegisterChild(*form);
    form->Show();
    Pump();
    return form;
  }

  // This restores the ansi setting that SetUp changes.
  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::shared_ptr<CountingApp> app;
  std::shared_ptr<Shell> shell;
};

}  // namespace

TEST_F(DtaTest, ShowingBindsTheControlsToTheFieldDescriptionsAndTellsItselfTheTop) {
  auto server = Server("kunden.dbf");
  server->SetupFS();
  // NAME gets both a description and a help context. BETRAG gets only a help context, with an
  // empty description, to test the mixed case.
  server->SetDescription("NAME", std::string("Name des Kunden"), std::string("IDH_KNAME"));
  server->SetDescription("BETRAG", std::string(), std::string("IDH_BETRAG"));
  auto form = Shown<Form>(server);

  struct Case {
    gui::Control* control;
    const char* field;
    data::HyperLabel label;
  };
  // These references point into the server's own field specs, whose captions the expected labels
  // copy.
  const data::HyperLabel& nameField = *server->FindFieldSpec("NAME")->GetHyperLabel();
  const data::HyperLabel& betragField = *server->FindFieldSpec("BETRAG")->GetHyperLabel();
  const Case cases[] = {
      // Both texts from the field.
      {form->name.get(), "NAME", data::HyperLabel("NAME", nameField.Caption(), "Name des Kunden", "IDH_KNAME")},
      // The control's own description, the field's help context.
      {form->betrag.get(), "BETRAG", data::HyperLabel("BETRAG", betragField.Caption(), "Eigene Beschreibung", "IDH_BETRAG")},
      // Neither side has a text: the control keeps its own label.
      {form->datum.get(), "DATUM", data::HyperLabel("DATUM", "Datum:")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(c.control->FieldSpec(), server->FindFieldSpec(c.field));
    EXPECT_EQ(c.control->GetHyperLabel(), c.label);
  }
  EXPECT_EQ(form->button->FieldSpec(), nullptr);
  EXPECT_EQ(form->codes, (std::vector<int>{data::kNotifyGoTop}));
  EXPECT_EQ(rt::AllTrim(form->name->TextValue()), "R1");

  // The caret stands at the start of the first control once the window
  // shows.
  form->Show();
  // SelectAll makes a selection. The caret placement runs queued after the show, so the selection
  // is only gone after Pump.
  form->name->SelectAll();
  EXPECT_NE(form->name->SelectedText(), "");
  Pump();
  EXPECT_EQ(form->name->SelectedText(), "");
  // The second Show sends the go-top notification again, giving two codes.
  EXPECT_EQ(form->codes.size(), 2u);  // every show binds again

  // A server without field descriptions: the window only shows.
  auto plain = std::make_shared<data::DBSERVER>(rt::Value(folder.win("lager.dbf")));
  auto other = Shown<Form>(plain);
  EXPECT_TRUE(other->codes.empty());
  EXPECT_EQ(other->name->GetHyperLabel(), data::HyperLabel("NAME", "Name:"));
}

TEST_F(DtaTest, AChangeRefreshesTheWindowsOnTheSameFileEachInItsView) {
  auto senderServer = Server("kunden.dbf");
  auto sender = Shown<Form>(senderServer);
  auto formView = Shown<Form>(Server("kunden.dbf"));
  auto tableView = Shown<Form>(Server("kunden.dbf"));
  auto browser = std::make_shared<qvtest_shell::CountingBrowser>();
  tableView->SetBrowser(browser);
  tableView->ViewTable();
  auto otherFile = Shown<Form>(Server("lager.dbf"));
  // This file differs from the sender's only in letter case and still gets no refresh.
  auto otherCase = Shown<Form>(Server("Kunden.dbf"));
  // A window on another file with a sub-form on the sender's file.
  auto holder = Shown<Form>(Server("lager.dbf"));
  // The sub-form is not registered with the shell and sits in a holder on another file. It is
  // still refreshed, as the count of 1 below shows.
  auto sub = std::make_shared<dtaAbstract>(holder.get(), gui::ResourceId::Library("QVDTAEDITS_WD"));
  auto subServer = Server("kunden.dbf");
  sub->Use(subServer);

  auto refreshes = [](const std::shared_ptr<Form>& f) {
    // The cast holds because every Form here was built with a CountingServer.
    return static_cast<CountingServer&>(*f->Server()).refreshes;
  };
  // The sender's field change: written by its commit, then the others.
  sender->name->SetValue(rt::Value("Neu"));
  // The sender itself is not refreshed. formView reads Neu, so the sender's change was written
  // before the others read again.
  shell->UpdateChildren(*sender);

  EXPECT_EQ(refreshes(sender), 0);
  EXPECT_EQ(refreshes(formView), 1);
  EXPECT_EQ(rt::AllTrim(formView->name->TextValue()), "Neu");
  // The table view is refreshed through its browser, not its server.
  EXPECT_EQ(refreshes(tableView), 0);
  EXPECT_EQ(browser->refreshes, 1);
  EXPECT_EQ(refreshes(otherFile), 0);
  EXPECT_EQ(refreshes(otherCase), 0);
  EXPECT_EQ(refreshes(holder), 0);
  EXPECT_EQ(subServer->refreshes, 1);

  // A sender without a server refreshes nobody.
  auto empty = std::make_shared<dtaAbstract>(shell.get(), gui::ResourceId::Library("QVDTAEDITS_WD"));
  formView->Refresh(*empty);
  formView->send("REFRESH", {empty->Self()});
  EXPECT_EQ(refreshes(formView), 1);
}

TEST_F(DtaTest, ReadWriteGivesTheFocusToTheFirstControlWithoutAReadOnlyProperty) {
  auto form = Shown<Form>(Server("kunden.dbf"));
  form->SetCurrentControl(form->betrag.get());
  Pump();

  // Edits become read-only but stay enabled, and the button is disabled. The focus on betrag
  // returns once events are pumped.
  form->SetReadOnly();
  EXPECT_TRUE(form->ReadOnly());
  EXPECT_FALSE(form->Edit());
  EXPECT_TRUE(form->name->ReadOnly());
  EXPECT_TRUE(form->datum->ReadOnly());
  EXPECT_TRUE(form->name->IsEnabled());  // edits become read-only, not disabled
  EXPECT_FALSE(form->button->IsEnabled());
  Pump();
  EXPECT_EQ(form->CurrentControl(), form->betrag.get());  // the focus came back

  // The button is the first control without a read-only property, so it receives the focus.
  form->SetReadWrite();
  EXPECT_FALSE(form->ReadOnly());
  EXPECT_FALSE(form->name->ReadOnly());
  EXPECT_TRUE(form->button->IsEnabled());
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), form->button->Handle());

  // Edits only: the focus stays where it was.
  auto edits = Shown<EditsForm>();
  // Every control of EditsForm has a read-only property. Switching back therefore moves no focus,
  // and second keeps it.
  edits->second->SetFocus();
  Pump();
  edits->SetReadOnly();
  edits->SetReadWrite();
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), edits->second->Handle());

  // The flags alone touch no control.
  form->set("READONLY", rt::Value(true));
  EXPECT_TRUE(form->ReadOnly());
  EXPECT_FALSE(form->name->ReadOnly());
  form->set("EDIT", rt::Value(true));
  EXPECT_FALSE(form->get("READONLY")->AsLogical());
}

TEST_F(DtaTest, AModalWindowDisablesTheOtherChildrenUntilItLeavesModalModeOrCloses) {
  auto a = Shown<Form>(Server("kunden.dbf"));
  auto b = Shown<EditsForm>();
  auto c = Shown<EditsForm>();
  // Going modal disables every other registered child but not the shell.
  b->SetModal();
  EXPECT_TRUE(b->Modal());
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_TRUE(b->IsEnabled());
  EXPECT_TRUE(shell->IsEnabled());

  b->SetModal(false);
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_TRUE(c->IsEnabled());

  // Leaving modal mode enables also a window another one had disabled.
  a->Disable();
  c->send("SETMODAL", {rt::Value(false)});
  EXPECT_TRUE(a->IsEnabled());

  // Closing a modal window enables the others.
  c->SetModal(true);
  EXPECT_FALSE(a->IsEnabled());
  // EndWindow answers true for a modal window that closes, and both other children come back
  // enabled.
  EXPECT_TRUE(c->EndWindow());
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_TRUE(b->IsEnabled());
}

TEST_F(DtaTest, AWindowThatIsNotValidRefusesToCloseAndGreysItsCloseItem) {
  auto form = Shown<Form>(Server("kunden.dbf"));
  auto* frame = qobject_cast<QMdiSubWindow*>(form->Handle());
  ASSERT_NE(frame, nullptr);
  // The lambda finds the Close item by the platform's Close key binding and reports a failure if
  // the system menu has none.
  auto closeItemEnabled = [&] {
    for (QAction* a : frame->systemMenu()->actions())
      if (!a->shortcuts().isEmpty() && a->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close))
        return a->isEnabled();
    ADD_FAILURE() << "no Close item";
    return false;
  };

  // An invalid window refuses on every path: QueryClose, ENDWINDOW, and CloseChildren on the
  // shell. It is never destroyed.
  form->set("VALID", rt::Value(false));
  EXPECT_FALSE(form->Valid());
  EXPECT_FALSE(closeItemEnabled());
  gui::Event close{gui::WM_CLOSE};
  EXPECT_FALSE(form->QueryClose(close));
  EXPECT_FALSE(form->send("ENDWINDOW", {rt::Value(true)}).AsLogical());
  EXPECT_FALSE(shell->CloseChildren());
  EXPECT_FALSE(form->IsDestroyed());

  form->SetValid(true);
  EXPECT_TRUE(closeItemEnabled());
  // A window that refuses for a reason of its own is valid but stays: the
  // answer says it did not close.
  form->refuseClose = true;
  EXPECT_FALSE(form->EndWindow());
  EXPECT_FALSE(form->IsDestroyed());
  form->refuseClose = false;
  EXPECT_TRUE(form->send("ENDWINDOW", {rt::Value(true)}).AsLogical());
  EXPECT_TRUE(form->IsDestroyed());
}

TEST_F(DtaTest, ThePopupMenuShowsOnTheRightButtonAndItsCommandsGoToTheWindowOrItsOwner) {
  auto form = Shown<Form>(Server("kunden.dbf"));
  auto rightClick = [&] {
    QWidget* surface = form->Surface();
    // A point 5 pixels in from the lower-right corner lies on the surface, not on a control, so
    // the right click reaches the form.
    const QPointF at(surface->width() - 5.0, surface->height() - 5.0);  // no control there
    QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    Pump();
  };

  // The presenter answers every popup with 12. On the first shown popup this picks ORDNEN, so the
  // shell's count becomes 1.
  gui::ScriptedPopupMenuPresenter popups{12};
  gui::ScopedPopupMenuPresenter usePopups(popups);
  // Without a popup menu nothing shows, and menu commands are ignored.
  rightClick();
  EXPECT_TRUE(popups.Menus().empty());
  auto other = PopupMenu();
  // The form has no popup menu yet, so a command sent through another menu is ignored.
  other->SendCommand(form.get(), 11);
  EXPECT_EQ(form->ownCommands, 0);

  form->SetPopupMenu(PopupMenu());
  // Number 1 picks the second sub-menu, Datensatz, whose three captions the presenter records.
  form->SetPopupMenuNo(1);
  rightClick();
  ASSERT_EQ(popups.Menus().size(), 1u);
  EXPECT_EQ(popups.Menus()[0].captions, (std::vector<std::string>{"&Eigenes", "&Ordnen", "&Niemand"}));
  EXPECT_EQ(shell->ordered, 1);  // 12 names a method of the owner

  struct Case {
    int id;
    int own;
    int ordered;
  };
  // The counts add up over the rows. Id 11 reaches the form's EIGENES. Id 12 reaches the shell's
  // ORDNEN, raising it to 2. Id 13 names nobody, and 99 has no entry, so both leave the counts
  // unchanged.
  const Case cases[] = {{11, 1, 1}, {12, 1, 2}, {13, 1, 2}, {99, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    form->PopupMenu()->SendCommand(form.get(), c.id);
    EXPECT_EQ(form->ownCommands, c.own);
    EXPECT_EQ(shell->ordered, c.ordered);
  }

  // A position whose entry opens no sub-menu shows nothing.
  form->send("SHOWPOPUP");
  form->set("POPUPMENUNO", rt::Value(5));
  form->ShowPopUp();
  EXPECT_EQ(popups.Menus().size(), 2u);
  // A string is not a menu, so setting it raises a RuntimeError.
  EXPECT_THROW(form->set("POPUPMENU", rt::Value("kein Menü"_a)), rt::RuntimeError);
}

TEST_F(DtaTest, HelpWithoutAControlContextShowsTheWindowsOwn) {
  auto form = Shown<Form>(Server("kunden.dbf"));
  form->SetHyperLabel(data::HyperLabel("FORM", "Formular", "", "IDH_FENSTER"));
  form->datum->SetHyperLabel(data::HyperLabel("DATUM", "Datum:", "", "IDH_DATUM"));

  struct Case {
    gui::Control* control;
    std::vector<std::string> shown;
  };
  // betrag has no help context of its own, so the window's IDH_FENSTER is shown for it just as for
  // no control.
  const Case cases[] = {
      {nullptr, {"IDH_FENSTER"}},
      {form->betrag.get(), {"IDH_FENSTER"}},
      {form->datum.get(), {"IDH_DATUM"}},  // the platform shows the control's
  };
  for (const Case& c : cases) {
    shell->help->shown.clear();
    gui::Event help{gui::WM_HELP};
    help.control = c.control;
    form->Dispatch(help);
    EXPECT_EQ(shell->help->shown, c.shown);
  }
}

TEST_F(DtaTest, TheBackgroundKeysAndTheChangedControl) {
  auto brush = std::make_shared<gui::BRUSH>(gui::Color(230, 230, 230));
  // The brush is read when the form is created. Removing the global afterwards leaves the form's
  // background set.
  tessaral::SetGlobal("BRUSHWINDOW", rt::Value(brush));
  auto form = Shown<Form>(Server("kunden.dbf"));
  tessaral::KillGlobal("BRUSHWINDOW");
  EXPECT_EQ(form->Background(), brush);
  EXPECT_TRUE(form->Valid());
  EXPECT_FALSE(form->Modal());
  EXPECT_TRUE(form->Edit());

  form->send("SETKEY", {rt::Value(13), rt::Value("Enter")});
  // A nil value still adds an entry, giving two pairs. The first pair holds the text Enter at
  // index 1.
  form->SetKey(rt::Value(27), rt::Value());
  const rt::ArrayRef keys = form->get("SETKEY")->AsArray();
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*(*keys)[0].AsArray())[1].AsString(), "Enter");

  EXPECT_EQ(form->ChangedControl(), 0);
  form->datum->SetValue(rt::Value(rt::Date::FromYmd(2024, 1, 2)));
  form->betrag->SetValue(rt::Value(2.0));
  // ChangedControl answers 0 before any edit and 2 once values are set in datum and betrag.
  EXPECT_EQ(form->send("CHANGEDCONTROL").AsInteger(), 2);
  EXPECT_TRUE(form->CheckStatus());
}
