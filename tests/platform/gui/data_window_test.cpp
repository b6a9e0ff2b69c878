// The data window: its form in the shell, the controls bound to a server's
// fields by name, writing typed changes before a move and on commit,
// refusing a move the server does not take, the notifications it answers,
// sub-forms, views, help by F1, and letting the server go.

#include "platform/gui/data_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTest>

#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/accelerator.h"
#include "platform/gui/controls.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/work_area_test_util.h"
#include "tests/support/other_station.h"
#include "tests/support/user_input.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

using qvtest::Pump;

// The form of QVDATA_WD: edits NAME and BETRAG (fields of the table), FREI
// (no field), a button.
class Form : public gui::DATAWINDOW {
 public:
  explicit Form(rt::Object* owner, std::shared_ptr<data::DATASERVER> server = nullptr)
      : DATAWINDOW(owner, gui::ResourceId::Library("QVDATA_WD")) {
    name = MakeEdit(100, "NAME", "IDH_NAME");
    betrag = MakeEdit(101, "BETRAG", "");
    frei = MakeEdit(102, "FREI", "");
    ok = std::make_shared<gui::PushButton>(*this, 103);
    // Forms attach their server while they are made.
    if (server) Use(server);
  }
  std::shared_ptr<gui::SingleLineEdit> name, betrag, frei;
  std::shared_ptr<gui::PushButton> ok;

 private:
  std::shared_ptr<gui::SingleLineEdit> MakeEdit(int id, const char* field, const char* help) {
    auto edit = std::make_shared<gui::SingleLineEdit>(*this, id);
    edit->SetHyperLabel(data::HyperLabel(field, field, "", help));
    return edit;
  }
};

// A shell whose help display records the contexts it shows.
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

class HelpShell : public gui::ShellWindow {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTHELPSHELL", &ShellWindow::StaticClass()).Prop<&HelpShell::help>("HELPDISPLAY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  void MenuCommand(gui::Event& event) override {
    commands.push_back(event.CommandId());
    ShellWindow::MenuCommand(event);
  }
  std::shared_ptr<HelpDisplay> help = std::make_shared<HelpDisplay>();
  std::vector<unsigned> commands;
};

class DataWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    table = folder.win("kunden.dbf");
    dbftest::MakeAreaTable(table, 3);
    shell = std::make_shared<HelpShell>();
    shell->Show();
    Pump();
  }
  void TearDown() override {
    shell->Destroy();
    Pump();
    platform::dbf::Areas().CloseAll();
  }

  std::shared_ptr<data::DBSERVER> Open() { return std::make_shared<data::DBSERVER>(rt::Value(table), rt::Value(true)); }

  std::shared_ptr<Form> Shown(std::shared_ptr<data::DATASERVER> server) {
    auto form = std::make_shared<Form>(shell.get(), std::move(server));
    form->Show();
    Pump();
    return form;
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string table;
  std::shared_ptr<HelpShell> shell;
};

// What an edit shows, without the blanks that fill a text field.
std::string TextOf(const gui::Edit& edit) { return rt::AllTrim(edit.TextValue()); }

bool IsClient(const data::DATASERVER& server, const gui::Window& window) {
  for (const auto& client : server.Clients())
    if (client.get() == &window) return true;
  return false;
}

}  // namespace

TEST_F(DataWindowTest, TheFormStandsInTheShellAndItsControlsShowTheFieldsOfTheirNames) {
  auto server = Open();
  auto form = Shown(server);

  EXPECT_TRUE(form->IsInstanceOf("DATAWINDOW"));
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(form->Handle()), nullptr);
  EXPECT_EQ(form->Caption(), "Datenformular");
  EXPECT_EQ(form->Surface(), form->Canvas());
  EXPECT_EQ(qobject_cast<QScrollArea*>(form->Formframe())->widget(), form->Surface());
  // The surface is as large as the form (200 x 90 dialog units).
  EXPECT_GE(form->Surface()->width(), 300);
  EXPECT_GE(form->Surface()->height(), 146);

  EXPECT_EQ(TextOf(*form->name), "R1");
  EXPECT_EQ(form->betrag->GetValue().AsNumber(), 1.5);
  EXPECT_EQ(form->name->GetBinding().server, server);
  EXPECT_EQ(form->frei->GetBinding().server, nullptr);  // no field of that name
  EXPECT_EQ(TextOf(*form->frei), "");
  // A form attached while it was made hears the server once a shared
  // pointer holds it.
  EXPECT_TRUE(IsClient(*server, *form));

  // Moves show the new record.
  EXPECT_TRUE(form->GoBottom());
  EXPECT_EQ(TextOf(*form->name), "R3");
  EXPECT_TRUE(form->SkipPrevious());
  EXPECT_EQ(TextOf(*form->name), "R2");
  EXPECT_TRUE(form->send("GOTOP").AsLogical());
  EXPECT_EQ(TextOf(*form->name), "R1");
}

TEST_F(DataWindowTest, ATypedChangeIsWrittenBeforeTheRecordPointerMovesAndOnCommit) {
  auto server = Open();
  auto form = Shown(server);

  form->name->SetValue(rt::Value("Neu1"));
  EXPECT_TRUE(form->SkipNext());
  EXPECT_EQ(TextOf(*form->name), "R2");
  server->GoTop();
  EXPECT_EQ(server->FieldGet(rt::Value("NAME")).AsString(), "Neu1      ");
  EXPECT_EQ(TextOf(*form->name), "Neu1");

  // Commit by name, as the shell sends it.
  form->betrag->SetValue(rt::Value(7.25));
  EXPECT_TRUE(form->send("COMMIT").AsLogical());
  EXPECT_EQ(server->FieldGet(rt::Value("BETRAG")).AsNumber(), 7.25);

  // Without a server there is nothing to commit.
  form->Unlink__();
  EXPECT_FALSE(form->Commit());
}

TEST_F(DataWindowTest, AChangeTheServerRefusesKeepsTheRecordPointerAndTheTypedValue) {
  // Another station holds record 1.
  qvtest::RecordHolder holder(table, 1);
  ASSERT_TRUE(holder.holding());
  auto server = Open();
  auto form = Shown(server);

  form->name->SetValue(rt::Value("Gesperrt"));
  EXPECT_FALSE(form->SkipNext());
  EXPECT_EQ(server->RecNo(), 1u);
  EXPECT_EQ(TextOf(*form->name), "Gesperrt");
  EXPECT_NE(server->Status(), nullptr);
  EXPECT_FALSE(form->Commit());

  holder.Release();
  EXPECT_TRUE(form->Commit());
  EXPECT_EQ(rt::AllTrim(server->FieldGet(rt::Value("NAME")).AsString()), "Gesperrt");
}

TEST_F(DataWindowTest, AFieldChangeShowsThatFieldAgainAndLeavesTheOthersAsTyped) {
  auto server = Open();
  auto form = Shown(server);
  form->betrag->SetValue(rt::Value(99.0));

  server->FieldPut(rt::Value("NAME"), rt::Value("Anders"));  // notifies -1 NAME
  EXPECT_EQ(TextOf(*form->name), "Anders");
  EXPECT_TRUE(form->betrag->ValueChanged());
  EXPECT_EQ(form->betrag->GetValue().AsNumber(), 99.0);

  // Without a field every control shows the record again.
  form->Notify(data::kNotifyFieldChange);
  EXPECT_FALSE(form->betrag->ValueChanged());
  EXPECT_EQ(form->betrag->GetValue().AsNumber(), 1.5);
}

TEST_F(DataWindowTest, ClosingTheServerLetsItGoAndClosingTheWindowDetachesIt) {
  auto server = Open();
  auto form = Shown(server);
  server->Close();
  EXPECT_EQ(form->Server(), nullptr);
  EXPECT_EQ(form->name->GetBinding().server, nullptr);
  EXPECT_EQ(TextOf(*form->name), "R1");  // kept as shown
  EXPECT_TRUE(form->Notify(data::kNotifyRecordChange).AsLogical());

  // The window's end detaches it; the server's last client gone, the server
  // closes.
  auto second = Open();
  auto other = Shown(second);
  ASSERT_TRUE(IsClient(*second, *other));
  EXPECT_TRUE(other->EndWindow());
  other.reset();
  Pump();
  EXPECT_TRUE(second->Clients().empty());
  EXPECT_FALSE(second->Used());
}

TEST_F(DataWindowTest, UsingAnotherServerLetsTheFirstGoAndRebinds) {
  auto first = Open();
  auto form = Shown(first);
  auto second = Open();
  second->GoBottom();
  EXPECT_TRUE(form->send("USE", {rt::Value(second)}).AsLogical());
  EXPECT_EQ(form->Server(), second);
  EXPECT_FALSE(IsClient(*first, *form));
  EXPECT_TRUE(IsClient(*second, *form));
  EXPECT_EQ(form->name->GetBinding().server, second);
  EXPECT_EQ(TextOf(*form->name), "R3");
  EXPECT_THROW(form->send("USE", {rt::Value("keiner")}), rt::RuntimeError);
}

TEST_F(DataWindowTest, ADataWindowMadeByAnotherIsASubFormOnItsSurface) {
  auto form = Shown(Open());
  auto sub = std::make_shared<gui::DATAWINDOW>(form.get());
  auto sub2 = std::make_shared<gui::DATAWINDOW>(form.get());
  EXPECT_FALSE(sub->Handle()->isWindow());
  EXPECT_TRUE(form->Surface()->isAncestorOf(sub->Handle()));
  EXPECT_EQ(form->Subforms(), (std::vector<gui::DATAWINDOW*>{sub.get(), sub2.get()}));
  EXPECT_EQ(form->get("SUBFORMS")->AsArray()->size(), 2u);

  sub->Destroy();
  sub.reset();
  Pump();
  EXPECT_EQ(form->Subforms(), (std::vector<gui::DATAWINDOW*>{sub2.get()}));
}

TEST_F(DataWindowTest, TheTableViewNeedsABrowser) {
  auto form = Shown(Open());
  EXPECT_EQ(form->CurrentView(), gui::FormViewSymbol());
  form->ViewTable();
  EXPECT_EQ(form->CurrentView(), gui::FormViewSymbol());

  auto browser = std::make_shared<gui::DATAWINDOW>(nullptr);
  form->SetBrowser(browser);
  form->ViewTable();
  EXPECT_EQ(form->CurrentView(), rt::Symbol("BROWSEVIEW"));
  EXPECT_TRUE(browser->Handle()->isVisibleTo(form->Handle()));
  EXPECT_FALSE(form->Formframe()->isVisibleTo(form->Handle()));
  form->send("VIEWFORM");
  EXPECT_EQ(form->get("CURRENTVIEW")->AsSymbol(), rt::Symbol("FORMVIEW"));
  EXPECT_TRUE(form->Formframe()->isVisibleTo(form->Handle()));
}

TEST_F(DataWindowTest, TheCurrentControlIsTheOneWithTheFocus) {
  auto form = Shown(Open());
  form->SetCurrentControl(form->betrag.get());
  Pump();
  EXPECT_EQ(form->CurrentControl(), form->betrag.get());
  form->SetCurrentControl(form->ok.get());
  Pump();
  EXPECT_EQ(form->CurrentControl(), form->ok.get());
}

TEST_F(DataWindowTest, F1ShowsTheHelpOfTheFocusedControlThroughTheShell) {
  auto form = Shown(Open());
  form->name->SetFocus();
  Pump();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_EQ(focus, form->name->Handle());
  QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
  QApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
  Pump();
  EXPECT_EQ(shell->help->shown, (std::vector<std::string>{"IDH_NAME"}));

  // A control without a help context shows nothing.
  gui::Event help{gui::WM_HELP};
  help.control = form->betrag.get();
  form->Dispatch(help);
  EXPECT_EQ(shell->help->shown.size(), 1u);
}

TEST_F(DataWindowTest, TheCloseItemOfTheFramesMenuIsGreyedByWhatItDoes) {
  auto form = Shown(Open());
  auto* frame = qobject_cast<QMdiSubWindow*>(form->Handle());
  ASSERT_NE(frame, nullptr);
  auto closeItem = [&]() -> QAction* {
    for (QAction* a : frame->systemMenu()->actions())
      if (!a->shortcuts().isEmpty() && a->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close)) return a;
    return nullptr;
  };
  ASSERT_NE(closeItem(), nullptr);
  form->SetCloseItemEnabled(false);
  EXPECT_FALSE(form->CloseItemEnabled());
  EXPECT_FALSE(closeItem()->isEnabled());
  // The frame's own updates leave it greyed.
  form->Show(gui::SW_SHOWMAXIMIZED);
  form->Show(gui::SW_SHOWNORMAL);
  Pump();
  EXPECT_FALSE(closeItem()->isEnabled());
  form->SetCloseItemEnabled(true);
  EXPECT_TRUE(closeItem()->isEnabled());
}

TEST_F(DataWindowTest, TheChildrenOfOneShellAreOneLevel) {
  auto a = Shown(Open());
  auto b = Shown(Open());
  auto level = a->SiblingWindows();
  EXPECT_EQ(level.size(), 2u);
  EXPECT_NE(std::find(level.begin(), level.end(), a.get()), level.end());
  EXPECT_NE(std::find(level.begin(), level.end(), b.get()), level.end());
  // The shell is a top-level window: its level holds no MDI child.
  auto top = shell->SiblingWindows();
  EXPECT_NE(std::find(top.begin(), top.end(), shell.get()), top.end());
  EXPECT_EQ(std::find(top.begin(), top.end(), a.get()), top.end());
}

TEST_F(DataWindowTest, TheFrameInTheShellIsSizedToTheFormBeforeItIsPlaced) {
  auto form = std::make_shared<Form>(shell.get(), Open());
  auto* frame = qobject_cast<QMdiSubWindow*>(form->Handle());
  ASSERT_NE(frame, nullptr);
  // Not yet shown, the frame holds the form (200 x 90 dialog units) whole,
  // so that whoever centres it reads its real size.
  const QSize canvas(300, 146);
  EXPECT_GT(frame->width(), canvas.width());
  EXPECT_GT(frame->height(), canvas.height());
  form->Show();
  Pump();
  EXPECT_EQ(frame->widget()->size(), canvas);
  EXPECT_EQ(form->Surface()->size(), canvas);  // nothing to scroll
  // A smaller window scrolls the form as far as its controls reach, not
  // into the empty strip beside and below them.
  const QRect reach(QPoint(0, 0), form->Surface()->minimumSize());
  for (gui::Control* control : form->Controls())
    EXPECT_TRUE(reach.contains(control->Handle()->geometry())) << control->ControlID();
  EXPECT_LT(reach.width(), canvas.width());
  EXPECT_LT(reach.height(), canvas.height());
}

// The form with its third edit bound to the date field DATUM.
std::shared_ptr<Form> DateForm(gui::Window* shell, std::shared_ptr<data::DATASERVER> server) {
  auto form = std::make_shared<Form>(shell);
  form->frei->SetHyperLabel(data::HyperLabel("DATUM", "DATUM", "", ""));
  form->Use(std::move(server));
  form->Show();
  Pump();
  return form;
}

// Text typed over what the edit shows.
void Type(gui::Edit& edit, const std::string& text) {
  edit.SetTextValue(text);
  edit.SetModified(true);
}

TEST_F(DataWindowTest, ADateThatNamesNoDayGivesTheRecordTheEmptyDateAndStaysForTheUser) {
  auto server = Open();
  server->FieldPut(rt::Value("DATUM"), rt::Value(rt::Date::FromYmd(2024, 3, 1)));
  ASSERT_TRUE(server->Commit());
  auto form = DateForm(shell.get(), server);
  gui::Edit& datum = *form->frei;
  EXPECT_EQ(datum.TextValue(), "01.03.2024");
  EXPECT_FALSE(datum.HoldsInvalidDate());

  Type(datum, "31.02.2024");
  EXPECT_TRUE(datum.HoldsInvalidDate());
  EXPECT_TRUE(form->Commit());
  EXPECT_TRUE(server->FieldGet(rt::Value("DATUM")).AsDate().IsEmpty());
  // The text stays for the user to mend, also when the focus leaves.
  EXPECT_EQ(datum.TextValue(), "31.02.2024");
  datum.SetFocus();
  Pump();
  form->name->SetFocus();
  Pump();
  EXPECT_EQ(datum.TextValue(), "31.02.2024");
  EXPECT_TRUE(datum.HoldsInvalidDate());
  EXPECT_TRUE(form->Commit());
  EXPECT_EQ(datum.TextValue(), "31.02.2024");

  // Mended, the date is written.
  Type(datum, "29.02.2024");
  EXPECT_FALSE(datum.HoldsInvalidDate());
  EXPECT_TRUE(form->Commit());
  EXPECT_EQ(server->FieldGet(rt::Value("DATUM")).AsDate(), rt::Date::FromYmd(2024, 2, 29));

  // An emptied edit holds the empty date, no invalid one.
  Type(datum, "  .  .    ");
  EXPECT_FALSE(datum.HoldsInvalidDate());
  EXPECT_TRUE(form->Commit());
  EXPECT_TRUE(server->FieldGet(rt::Value("DATUM")).AsDate().IsEmpty());

  // A move shows the next record: the edit holds no invalid text.
  Type(datum, "31.02.2024");
  EXPECT_TRUE(form->SkipNext());
  EXPECT_FALSE(datum.HoldsInvalidDate());
  server->GoTop();
  EXPECT_TRUE(server->FieldGet(rt::Value("DATUM")).AsDate().IsEmpty());
  // Text edits know no dates.
  Type(*form->name, "31.02.2024");
  EXPECT_FALSE(form->name->HoldsInvalidDate());
}

TEST_F(DataWindowTest, UndoAllDropsTheTypedAndTheUnwrittenChangesOfTheRecordAndWritesNothing) {
  auto server = Open();
  auto form = DateForm(shell.get(), server);
  auto sub = std::make_shared<Form>(form.get(), server);
  Pump();
  ASSERT_EQ(form->Subforms(), (std::vector<gui::DATAWINDOW*>{sub.get()}));

  // Typed into the window and its sub-form, one change already in the
  // server's record but not committed.
  Type(*form->name, "Neu");
  Type(*form->frei, "31.02.2024");
  sub->betrag->SetValue(rt::Value(77.0));
  ASSERT_TRUE(form->Gather__());
  Type(*form->name, "Neuer");
  ASSERT_EQ(rt::AllTrim(server->FieldGet(rt::Value("NAME")).AsString()), "Neu");

  EXPECT_TRUE(form->send("UNDOALL").AsLogical());
  EXPECT_EQ(TextOf(*form->name), "R1");
  EXPECT_FALSE(form->name->ValueChanged());
  EXPECT_FALSE(form->frei->HoldsInvalidDate());
  EXPECT_EQ(sub->betrag->GetValue().AsNumber(), 1.5);
  EXPECT_FALSE(sub->betrag->ValueChanged());
  EXPECT_EQ(rt::AllTrim(server->FieldGet(rt::Value("NAME")).AsString()), "R1");

  // Nothing was written: a commit and a second look at the file agree.
  EXPECT_TRUE(form->Commit());
  auto other = Open();
  EXPECT_EQ(rt::AllTrim(other->FieldGet(rt::Value("NAME")).AsString()), "R1");
  EXPECT_EQ(other->FieldGet(rt::Value("BETRAG")).AsNumber(), 1.5);

  form->Unlink__();
  EXPECT_FALSE(form->UndoAll());
}

TEST_F(DataWindowTest, KeysInAChildAreTheShellsAcceleratorsAndADisabledOneIsUsedUp) {
  enum : int { kEnde = 40, kSpeichern = 41 };
  auto menu = std::make_shared<gui::MENU>();
  auto file = std::make_shared<gui::MENU>();
  file->AppendItem(kEnde, data::HyperLabel("DATEIENDE", "&Ende"));
  file->AppendItem(kSpeichern, data::HyperLabel("DATEISPEICHERN", "&Speichern"));
  menu->AppendSubMenu(file, "&Datei");
  auto keys = std::make_shared<gui::ACCELERATOR>();
  keys->AddAccelKey(kEnde, gui::VK_F1 + 3, gui::kModAlt);  // Alt+F4
  keys->AddAccelKey(kSpeichern, 'S', gui::kModAlt);
  menu->SetAccelerator(keys);
  shell->SetMenu(menu);
  auto form = Shown(Open());
  QWidget* edit = form->name->Handle();
  auto press = [&](Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::AltModifier);
    QApplication::sendEvent(edit, &event);
    Pump();
  };

  // The items disabled (a window being edited): no command, and Alt+F4
  // does not close the child either.
  menu->DisableItem(kEnde);
  menu->DisableItem(kSpeichern);
  press(Qt::Key_F4);
  press(Qt::Key_S);
  EXPECT_TRUE(shell->commands.empty());
  EXPECT_FALSE(form->IsDestroyed());
  EXPECT_TRUE(form->IsVisible());

  menu->EnableItem(kEnde);
  menu->EnableItem(kSpeichern);
  press(Qt::Key_S);
  press(Qt::Key_F4);
  EXPECT_EQ(shell->commands, (std::vector<unsigned>{kSpeichern, kEnde}));
  EXPECT_FALSE(form->IsDestroyed());
}

namespace {

// The form of QVKEYS_WD: labels with mnemonics before a read-only edit and
// an edit, a hidden edit, a button.
class KeysForm : public gui::DATAWINDOW {
 public:
  explicit KeysForm(rt::Object* owner) : DATAWINDOW(owner, gui::ResourceId::Library("QVKEYS_WD")) {}
};

// Keys as the user types them: to the focus widget, through the shortcuts.
void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
  Pump();
}

}  // namespace

TEST_F(DataWindowTest, TheKeyboardReachesEveryFieldAndButtonAndNothingElse) {
  auto form = std::make_shared<KeysForm>(shell.get());
  form->Show();
  shell->ToForeground();
  Pump();
  QWidget* number = form->TemplateWidget(101);
  QWidget* date = form->TemplateWidget(103);
  QWidget* save = form->TemplateWidget(105);

  // Typing begins in the first field that takes it: not the label before
  // it, not a read-only edit.
  ASSERT_TRUE(form->FocusFirstEdit());
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), date);

  // Tab stops at the form's visible controls only, round and round.
  std::vector<QWidget*> stops;
  for (int i = 0; i < 6; ++i) {
    Type(Qt::Key_Tab);
    stops.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(stops, (std::vector<QWidget*>{save, number, date, save, number, date}));

  // A label's mnemonic moves to the control after it.
  Type(Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), number);
  Type(Qt::Key_V, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), date);

  // Enter presses the button that has the focus, and only that one.
  int clicks = 0;
  QObject::connect(qobject_cast<QAbstractButton*>(save), &QAbstractButton::clicked, [&] { ++clicks; });
  Type(Qt::Key_Return);
  EXPECT_EQ(clicks, 0);
  save->setFocus();
  Type(Qt::Key_Return);
  Type(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks, 2);
  form->Destroy();
}
