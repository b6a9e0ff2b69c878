// The library's edits: field movement with Down, Up and Enter, the phrase
// menu, focus colours, overwrite modes and selections, when and valid
// blocks, key blocks, and the transfer to and from a data server's field.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "dialogs_fixture.h"
#include "library/dialogs/standard_edits.h"
#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/gui/menu.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace {

using namespace qvtest_dialogs;
namespace data = platform::data;
using tessaral::mleStandard;
using tessaral::sleStandard;

// A sleStandard that counts the keys its platform edit receives.
class CountingEdit : public sleStandard {
 public:
  using sleStandard::sleStandard;
  // Records the key code before handing the event on, so a test can see which keys reached the
  // edit's own handling.
  void KeyDown(gui::Event& event) override {
    keys.push_back(event.KeyCode());
    sleStandard::KeyDown(event);
  }
  std::vector<unsigned> keys;
};

// Built from the template QVEDITS_WD: two counting edits (100 and 101), a button (102) and a
// multi-line edit (103).
class EditForm : public tessaral::dlgWindow {
 public:
  EditForm() : dlgWindow(nullptr, gui::ResourceId::Library("QVEDITS_WD"), false) {
    first = std::make_shared<CountingEdit>(*this, 100);
    second = std::make_shared<CountingEdit>(*this, 101);
    ok = std::make_shared<gui::PushButton>(*this, 102);
    // The hyperlabel name PSHOK matches the method the class table registers, so a click on the
    // button reaches PSHOK and is counted in okClicks.
    ok->SetHyperLabel({"PSHOK", "OK"});
    note = std::make_shared<mleStandard>(*this, 103);
  }
  void PSHOK() { ++okClicks; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("EDITFORM", &dlgWindow::StaticClass())
                                    .Def<rt::AnswersNil<&EditForm::PSHOK>>("PSHOK");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<CountingEdit> first, second;
  std::shared_ptr<gui::PushButton> ok;
  std::shared_ptr<mleStandard> note;
  int okClicks = 0;
};

class StandardEdits : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    tessaral::RegisterLibraryClasses();
    form = std::make_shared<EditForm>();
    form->Show();
    Pump();
  }
  void TearDown() override {
    form->Destroy();
    LibraryStarted::TearDown();
  }

  // Sends the press and the release to the widget with the focus, or to the window when nothing
  // has the focus. The pump lets focus moves made by the handlers take effect before the caller
  // checks.
  static void Key(gui::Window& window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.Handle();
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
    Pump();
  }

  // A digit gets Qt::Key_0 plus its value as its key code. Any other character gets the code of
  // its upper-case form. The event text carries the character itself. Unlike Key, Type does not
  // pump.
  static void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
      const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(widget, &release);
    }
  }

  // A field spec with the given name, type letter, length and decimals.
  static std::shared_ptr<data::FIELDSPEC> MakeFieldSpec(const char* name, const char* type, int length, int decimals = 0) {
    return std::make_shared<data::FIELDSPEC>(std::make_shared<data::HyperLabel>(rt::Symbol(name)), type, length,
                                             decimals);
  }

  // The edit's brush shows in the palette's Base colour, so tests compare colours here.
  static QColor Base(const gui::Window& w) { return w.Handle()->palette().color(QPalette::Base); }

  std::shared_ptr<EditForm> form;
};

// A phrase menu with a plain phrase (1) and one of two lines (2); item 3
// has no hyperlabel.
std::shared_ptr<gui::MENU> PhraseMenu() {
  auto menu = std::make_shared<gui::MENU>();
  menu->AppendItem(1, data::HyperLabel("PHRASE1", "laut Vertrag"));
  menu->AppendItem(2, data::HyperLabel("PHRASE2", "Zinsen;Kosten"));
  menu->AppendItem(3, "ohne Namen");
  return menu;
}

}  // namespace

TEST_F(StandardEdits, DownAndEnterMoveToTheNextFieldUpToThePreviousNoButtonIsClicked) {
  form->first->SetFocus();
  Pump();
  struct Step {
    int key;
    QWidget* focus;
  };
  // Keypad Enter is sent with KeypadModifier. It moves the focus from the second edit to the OK
  // button rather than clicking it.
  const Step steps[] = {
      {Qt::Key_Down, form->second->Handle()}, {Qt::Key_Up, form->first->Handle()},
      {Qt::Key_Return, form->second->Handle()}, {Qt::Key_Enter, form->ok->Handle()},
  };
  for (const Step& s : steps) {
    Key(*form, s.key, s.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), s.focus) << s.key;
  }
  // None of the four moves clicked the default button.
  EXPECT_EQ(form->okClicks, 0);
  // The keys still reached the platform's edit.
  EXPECT_EQ(form->first->keys, (std::vector<unsigned>{gui::VK_DOWN, gui::VK_RETURN}));
  EXPECT_EQ(form->second->keys, (std::vector<unsigned>{gui::VK_UP, gui::VK_RETURN}));
  // The default button still answers Enter of its own.
  Key(*form, Qt::Key_Return);
  EXPECT_EQ(form->okClicks, 1);
}

TEST_F(StandardEdits, RightPressIsAnsweredByTheEdit) {
  // The edit answers a right press itself (1) and keeps it from the default handling. A left press
  // still reaches the default.
  gui::Event press{gui::WM_RBUTTONDOWN, gui::MK_RBUTTON, 0};
  EXPECT_EQ(form->first->Dispatch(press), 1);
  EXPECT_FALSE(press.reachedDefault);
  gui::Event left{gui::WM_LBUTTONDOWN, gui::MK_LBUTTON, 0};
  form->first->Dispatch(left);
  EXPECT_TRUE(left.reachedDefault);
}

TEST_F(StandardEdits, PhrasesArePastedAfterABlankWhereNeeded) {
  form->first->SetContextMenu(PhraseMenu());
  form->note->SetContextMenu(PhraseMenu());
  struct Case {
    std::string text;
    int caret;
    unsigned command;
    std::string result;
  };
  // A blank is put between the phrase and a letter before the caret ("Hallo" + caret 5), but not
  // after an existing blank, at the start, or in empty text. Nothing is added after the phrase: at
  // caret 0 it runs straight into "Hallo". With caret 1 in "ab", the result is "a" + blank +
  // phrase + "b". Item 3 has no hyperlabel, so nothing is pasted.
  const Case cases[] = {
      {"Hallo", 5, 1, "Hallo laut Vertrag"},
      {"Hallo ", 6, 1, "Hallo laut Vertrag"},
      {"", 0, 1, "laut Vertrag"},
      {"Hallo", 0, 1, "laut VertragHallo"},
      {"ab", 1, 2, "a Zinsen;Kostenb"},
      {"Hallo", 5, 3, "Hallo"},  // no hyperlabel: nothing
  };
  for (const Case& c : cases) {
    form->first->SetTextValue(c.text);
    form->first->SetSelection({c.caret, c.caret});
    gui::Event command{gui::WM_COMMAND, c.command, 0};
    form->first->Dispatch(command);
    EXPECT_EQ(form->first->TextValue(), c.result) << c.text << c.command;
    // The command still reaches default handling after the paste.
    EXPECT_TRUE(command.reachedDefault);
  }
  // In the multi-line edit a ";" is a line break.
  form->note->SetTextValue("");
  gui::Event command{gui::WM_COMMAND, 2, 0};
  form->note->Dispatch(command);
  // In the multi-line note, phrase 2's ";" becomes CR LF.
  EXPECT_EQ(form->note->TextValue(), "Zinsen\r\nKosten");

  // Without a context menu nothing is pasted.
  form->second->SetTextValue("x");
  gui::Event lone{gui::WM_COMMAND, 1, 0};
  // Second has no context menu, so command 1 leaves its text alone.
  form->second->Dispatch(lone);
  EXPECT_EQ(form->second->TextValue(), "x");
}

TEST_F(StandardEdits, ContextMenuKeysOpenThePhraseMenuAndTheChoiceIsPasted) {
  form->first->SetContextMenu(PhraseMenu());
  form->note->SetContextMenu(PhraseMenu());
  // The scripted presenter answers successive popups with 1, 0 and 2, where 0 chooses nothing. The
  // scoped object installs it for this test.
  gui::ScriptedPopupMenuPresenter presenter{1, 0, 2};
  gui::ScopedPopupMenuPresenter scoped(presenter);
  form->first->SetFocus();
  Pump();
  form->first->SetTextValue("Betrag");
  form->first->SetSelection({6, 6});
  // Shift+F1 opens the first popup, and phrase 1 is pasted after a blank.
  Key(*form, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(form->first->TextValue(), "Betrag laut Vertrag");
  Key(*form, Qt::Key_F1);  // without Shift: no menu
  EXPECT_EQ(presenter.Menus().size(), 1u);
  // The Menu key opens the second popup. Its answer of 0 leaves the text as it was.
  Key(*form, Qt::Key_Menu);  // the user chooses nothing
  EXPECT_EQ(presenter.Menus().size(), 2u);
  EXPECT_EQ(form->first->TextValue(), "Betrag laut Vertrag");

  form->note->SetFocus();
  Pump();
  // The third popup answers 2. In the note, that gives the line-broken phrase.
  Key(*form, Qt::Key_Menu);
  EXPECT_EQ(presenter.Menus().size(), 3u);
  EXPECT_EQ(form->note->TextValue(), "Zinsen\r\nKosten");
}

TEST_F(StandardEdits, FocusGivesColoursOverwriteModesAndTheCaret) {
  auto brushFocus = Brush("BRUSHFOCUS")->GetColor().ToQColor();
  auto brushNot = Brush("BRUSHNOTFOCUS")->GetColor().ToQColor();
  struct Case {
    std::shared_ptr<data::FIELDSPEC> fieldSpec;
    bool readOnly;
    int overwrite;
    bool keepsSelection;
  };
  // A numeric field gets overwrite mode 2 and keeps the whole text selected. A date field also
  // gets 2, but its selection collapses to 0,0. Text and no field spec give 0. A read-only edit
  // keeps the 7 it was set to.
  const Case cases[] = {
      {MakeFieldSpec("BETRAG", "N", 10, 2), false, 2, true},
      {MakeFieldSpec("DATUM", "D", 8), false, 2, false},
      {MakeFieldSpec("NAME", "C", 20), false, 0, false},
      {nullptr, false, 0, false},
      {MakeFieldSpec("NAME", "C", 20), true, 7, false},  // read-only: the mode stays
  };
  for (const Case& c : cases) {
    CountingEdit& edit = *form->second;
    edit.SetFieldSpec(c.fieldSpec);
    // Only the numeric case gets a value (12). Text and spec-less cases get the text "Text".
    edit.SetRawValue__(c.fieldSpec && c.fieldSpec->ValType() == "N" ? rt::Value(12) : rt::Value());
    if (!c.fieldSpec || c.fieldSpec->ValType() == "C") edit.SetTextValue("Text");
    edit.SetReadOnly(c.readOnly);
    // Setting 7 before each entry shows whether the focus-in replaced the mode.
    edit.SetOverwrite(7);
    form->first->SetFocus();
    Pump();
    // Down moves on as Tab does: the platform selects the whole text.
    Key(*form, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), edit.Handle());
    EXPECT_EQ(edit.Overwrite(), c.overwrite);
    EXPECT_EQ(Base(edit), c.readOnly ? brushNot : brushFocus);
    const auto selection = edit.GetSelection();
    if (c.keepsSelection) {
      EXPECT_EQ(selection, (gui::Edit::Selection{0, static_cast<int>(edit.TextValue().size())}));
    } else {
      EXPECT_EQ(selection, (gui::Edit::Selection{0, 0}));
    }
    form->first->SetFocus();
    Pump();
    // Leaving the edit gives the not-focused brush, whatever the case.
    EXPECT_EQ(Base(edit), brushNot);
    // Made writable again, so the next case does not start read-only.
    edit.SetReadOnly(false);
  }
  // Made read-only while it has the focus: the not-focused brush at once.
  form->second->SetFocus();
  Pump();
  EXPECT_EQ(Base(*form->second), brushFocus);
  form->second->SetReadOnly(true);
  EXPECT_EQ(Base(*form->second), brushNot);
}

TEST_F(StandardEdits, ValidBlockKeepsTheFocusAndMarksTheOwner) {
  form->second->SetFocus();
  Pump();
  bool accept = false;
  int whens = 0;
  rt::Value seen;
  // The valid block receives the edit itself as its first argument and answers accept.
  form->first->SetValidBlock(rt::Value(rt::CodeBlock([&](rt::Args a) {
    seen = rt::Arg(a, 0);
    return rt::Value(accept);
  })));
  // The when block runs once when the focus comes in. Its false answer does not stop the focus.
  form->first->SetWhenBlock(rt::Value(rt::CodeBlock([&](rt::Args) {
    ++whens;
    return rt::Value(false);  // not used
  })));
  form->first->SetFocus();
  Pump();
  EXPECT_EQ(whens, 1);
  form->second->SetFocus();
  Pump();
  // A refused valid block pulls the focus back to first, marks the form not valid, and leaves
  // first as the current control.
  EXPECT_EQ(QApplication::focusWidget(), form->first->Handle());
  EXPECT_FALSE(form->Valid());
  EXPECT_EQ(form->CurrentControl(), form->first.get());
  EXPECT_EQ(seen.AsObject(), form->first);

  // Once the block accepts, the focus moves on and the form is valid again.
  accept = true;
  form->second->SetFocus();
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), form->second->Handle());
  EXPECT_TRUE(form->Valid());
}

// A date edit, bound to a date field or given the date picture "@D":
// digits typed after entering it replace the date shown, whether the focus
// came by a key or by a click into the middle of the date; a date that
// names no day is refused when the focus moves on, its text kept and
// named in an information box; a date that exists lets the focus go.
TEST_F(StandardEdits, ADateEditTakesDigitsOverItsDateAndRefusesADayThatDoesNotExist) {
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes(boxes);
  struct Case {
    const char* name;
    bool field;  // a date field; else the picture "@D"
    bool click;  // entered by a click; else by Up from the next field
  };
  const Case cases[] = {
      {"field, key", true, false}, {"field, click", true, true}, {"picture, key", false, false}, {"picture, click", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingEdit& date = *form->first;
    if (c.field) {
      // Each branch clears what the other set, the picture or the field spec, so no case inherits
      // the previous one's date handling.
      date.SetPicture("");
      date.SetFieldSpec(MakeFieldSpec("DATUM", "D", 8));
      date.SetRawValue__(rt::Value(rt::Date::FromYmd(2024, 3, 1)));
    } else {
      date.SetFieldSpec(nullptr);
      date.SetPicture("@D");
      date.SetTextValue("01.03.2024");
    }
    form->second->SetFocus();
    Pump();
    if (c.click) {
      QWidget* line = date.Handle();
      QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() / 2, line->height() / 2));
      Pump();
    } else {
      Key(*form, Qt::Key_Up);
    }
    ASSERT_EQ(QApplication::focusWidget(), date.Handle());
    EXPECT_EQ(date.TextValue(), "01.03.2024");
    // The boxes are cleared so each case sees only its own information box.
    boxes.Clear();
    // Digits overwrite the shown date from its first position, and the picture supplies the dots.
    Type(date.Handle(), "31022024");
    // Tab is refused: the focus stays, the text "31.02.2024" is kept, and one box names it.
    Key(*form, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), date.Handle());
    EXPECT_EQ(date.TextValue(), "31.02.2024");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Kein zulässiges Datum: 31.02.2024"_a);

    // Home puts the caret back at the start, so the next digits again overwrite the whole date.
    Key(*form, Qt::Key_Home);
    Type(date.Handle(), "31122024");
    EXPECT_EQ(date.TextValue(), "31.12.2024");
    Key(*form, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), date.Handle());
    // A date that exists lets the focus go, is taken as a date value, and adds no box.
    EXPECT_EQ(date.GetValue().AsDate(), rt::Date::FromYmd(2024, 12, 31));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
  }
  // A text edit knows no dates: "31.02.2024" goes as it is.
  CountingEdit& text = *form->first;
  text.SetPicture("");
  text.SetFieldSpec(MakeFieldSpec("NAME", "C", 20));
  text.SetFocus();
  Pump();
  text.SetTextValue("31.02.2024");
  Key(*form, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), text.Handle());
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(StandardEdits, KeyBlocksRunOnReleaseFirstRegisteredWins) {
  std::vector<std::string> ran;
  auto block = [&](std::string name) {
    return rt::Value(rt::CodeBlock([&ran, name](rt::Args) {
      ran.push_back(name);
      return rt::Value();
    }));
  };
  // The key code after VK_F1 is the one an F2 press arrives as here. The second SetKey for the
  // same key is ignored; the first block stays.
  form->first->SetKey((gui::VK_F1 + 1), block("erster"));
  form->first->SetKey((gui::VK_F1 + 1), block("zweiter"));
  // Registers a block by name through SETKEY. The key arrives as an integer.
  form->first->send("SETKEY", {rt::Value(static_cast<int>((gui::VK_F1 + 2))), block("dritter")});
  form->first->SetFocus();
  Pump();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(form->first->Handle(), &press);
  // The block does not run on the press; it runs only on the release below.
  EXPECT_TRUE(ran.empty());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(form->first->Handle(), &release);
  Key(*form, Qt::Key_F3);
  // F4 has no block, so the list stays at the two runs.
  Key(*form, Qt::Key_F4);
  EXPECT_EQ(ran, (std::vector<std::string>{"erster", "dritter"}));
}

TEST_F(StandardEdits, PictureAssignmentLeavesTheValueUnchanged) {
  form->first->SetValue(rt::Value("abc"));
  EXPECT_TRUE(form->first->ValueChanged());
  form->first->SetModified(true);
  // Setting the picture "@!" reformats the text to upper case and clears both the changed flag and
  // the modified flag.
  form->first->set("PICTURE", rt::Value("@!"));
  EXPECT_FALSE(form->first->ValueChanged());
  EXPECT_FALSE(form->first->Modified());
  EXPECT_EQ(form->first->TextValue(), "ABC");
}

TEST_F(StandardEdits, ScatterWithoutServerGivesTheEmptyValueOfTheFieldType) {
  struct Case {
    const char* type;
    rt::Type valueType;
  };
  const Case cases[] = {{"C", rt::Type::String}, {"M", rt::Type::String}, {"D", rt::Type::Date},
                        {"N", rt::Type::Integer}, {"L", rt::Type::Logical}, {"X", rt::Type::Nil}};
  // Without a server, Scatter gives each type's empty value: an empty string for C and M, an empty
  // date, integer zero for N, false for L, and nil for the unknown type X.
  for (const Case& c : cases) {
    // A fresh edit is made in code for each case, so no value carries over from the last one.
    auto edit = std::make_shared<sleStandard>(*form, 200, gui::Point{0, 0}, gui::Dimension{50, 20});
    edit->SetFieldSpec(MakeFieldSpec("FELD", c.type, 10));
    edit->Scatter__();
    const rt::Value value = edit->GetValue();
    EXPECT_EQ(value.type(), c.valueType) << c.type;
    EXPECT_TRUE(rt::Empty(value)) << c.type;
    edit->Destroy();
  }
}

TEST_F(StandardEdits, SmartEditMovesWithEnterDownAndUpAndColoursItself) {
  form->Hide();
  class SmartForm : public tessaral::dlgWindow {
   public:
    SmartForm() : dlgWindow(nullptr, gui::ResourceId::Library("QVEDITS_WD"), false) {
      first = std::make_shared<tessaral::sleSmart>(*this, 100);
      second = std::make_shared<tessaral::sleSmart>(*this, 101);
    }
    std::shared_ptr<tessaral::sleSmart> first, second;
  };
  auto smartForm = std::make_shared<SmartForm>();
  smartForm->Show();
  Pump();
  // Unlike the standard edit, a read-only smart edit still takes the focus brush.
  smartForm->first->SetReadOnly(true);
  smartForm->first->SetFocus();
  Pump();
  EXPECT_EQ(Base(*smartForm->first), Brush("BRUSHFOCUS")->GetColor().ToQColor());
  Key(*smartForm, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), smartForm->second->Handle());
  EXPECT_EQ(Base(*smartForm->first), Brush("BRUSHNOTFOCUS")->GetColor().ToQColor());
  Key(*smartForm, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), smartForm->first->Handle());
  Key(*smartForm, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), smartForm->second->Handle());
  Key(*smartForm, Qt::Key_Tab);  // Tab is the window system's own move, once
  EXPECT_EQ(QApplication::focusWidget(), smartForm->TemplateWidget(102));
  smartForm->Destroy();
}

TEST_F(StandardEdits, PhraseEditShowsThePhrasePointerOverEveryEdit) {
  // The phrase edit shares the form with the second edit.
  auto phrase = std::make_shared<tessaral::sleFloskel>(*form, 300, gui::Point{0, 0}, gui::Dimension{80, 20},
                                                       gui::WS_VISIBLE | gui::WS_BORDER);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(phrase->Handle(), &enter);
  // Entering the phrase edit sets the bitmap pointer on every edit of the form, not only on
  // itself.
  EXPECT_EQ(phrase->Handle()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(form->second->Handle()->cursor().shape(), Qt::BitmapCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(phrase->Handle(), &leave);
  // Leaving restores the I-beam on both.
  EXPECT_EQ(phrase->Handle()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(form->second->Handle()->cursor().shape(), Qt::IBeamCursor);
  phrase->Destroy();
}

TEST_F(StandardEdits, MovementGoesToTheFormSurfaceOfADataWindow) {
  class Surface : public gui::DialogWindow {
   public:
    explicit Surface(rt::Object* owner) : DialogWindow(owner, gui::ResourceId::Library("QVEDITS_WD"), false) {}
  };
  // Names its class DATAWINDOW and answers __GETFORMSURFACE with its surface. An edit made on it
  // is then parented to the surface's handle, while an edit on an ordinary dialog stays on the
  // dialog's handle.
  class FakeDataWindow : public tessaral::dlgWindow {
   public:
    FakeDataWindow() : dlgWindow(nullptr, gui::ResourceId::Library("QVDLG_WD"), false) {}
    std::shared_ptr<Surface> GETFORMSURFACE__() const { return surface; }
    static rt::ClassInfo& StaticClass() {
      static rt::ClassInfo info = rt::ClassTable("DATAWINDOW", &dlgWindow::StaticClass())
                                      .Def<&FakeDataWindow::GETFORMSURFACE__>("__GETFORMSURFACE");
      return info;
    }
    rt::ClassInfo& Class() const override { return StaticClass(); }
    std::shared_ptr<Surface> surface;
  };
  auto window = std::make_shared<FakeDataWindow>();
  window->surface = std::make_shared<Surface>(window.get());
  auto edit = std::make_shared<sleStandard>(*window, 300, gui::Point{0, 0}, gui::Dimension{50, 20});
  EXPECT_EQ(edit->ParentHandle(), window->surface->Handle());
  EXPECT_EQ(form->first->ParentHandle(), form->Handle());
  window->Destroy();
}

// ----------------------------------------------------------- with a server

namespace {

class BoundEdits : public StandardEdits {
 protected:
  void SetUp() override {
    StandardEdits::SetUp();
    // These settings are changed inside the scoped settings member.
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    path = folder.win("KUNDEN.DBF");
    dbftest::MakeAreaTable(path, 1);
    // The server opens the freshly made KUNDEN.DBF, and every test requires it to be in use.
    server = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
    ASSERT_TRUE(server->Used());
  }
  void TearDown() override {
    // The server is released before the work areas are all closed.
    server.reset();
    platform::dbf::Areas().CloseAll();
    StandardEdits::TearDown();
  }

  // Declared first, so it is destroyed last, after the server, path and folder members.
  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
  std::shared_ptr<data::DBSERVER> server;
};

// A server that refuses every value.
class RefusingServer : public data::DATASERVER {
 public:
  rt::Value FieldPut(const rt::Value&, const rt::Value&) override {
    // Every FieldPut fails with REFUSED, so Gather answers false and the server's Status is set.
    Fail("REFUSED", "nicht gespeichert");
    return {};
  }
};

}  // namespace

TEST_F(BoundEdits, AmountFieldShowsTheDecimalCommaAndStoresWhatIsTyped) {
  // The appended record's amount shows as "0,00", with the decimal comma.
  ASSERT_TRUE(server->Append());
  CountingEdit& amount = *form->first;
  amount.LinkDF(server, rt::Value("BETRAG"));
  amount.Scatter__();
  EXPECT_EQ(amount.TextValue(), "0,00");
  EXPECT_FALSE(amount.ValueChanged());
  // Nothing typed: nothing written.
  EXPECT_TRUE(amount.Gather__());

  form->second->SetFocus();
  Pump();
  Key(*form, Qt::Key_Up);  // into the amount, its text selected
  ASSERT_EQ(QApplication::focusWidget(), amount.Handle());
  EXPECT_EQ(amount.Overwrite(), 2);
  // Typed "1.234,56" is stored as 1234.56: the dot is dropped as a thousands mark, and the comma
  // is the decimal point.
  Type(amount.Handle(), "1.234,56");
  EXPECT_TRUE(amount.Gather__());
  EXPECT_DOUBLE_EQ(server->FieldGet("BETRAG").AsNumber(), 1234.56);
  EXPECT_TRUE(server->Commit());

  // Read back into a fresh edit through the field's picture.
  server->GoTop();
  server->GoBottom();
  amount.Scatter__();
  // Read back, the amount has no thousands mark.
  EXPECT_EQ(amount.TextValue(), "1234,56");
}

TEST_F(BoundEdits, DateAndTextFieldsThroughTheirPictures) {
  CountingEdit& name = *form->first;
  CountingEdit& date = *form->second;
  name.LinkDF(server, rt::Value("NAME"));
  date.LinkDF(server, rt::Value(4));  // DATUM by position
  name.Scatter__();
  date.Scatter__();
  EXPECT_EQ(name.TextValue(), "R1");  // without the field's trailing blanks
  // An empty date shows only the picture's dots and blanks.
  EXPECT_EQ(date.TextValue(), "  .  .    ");

  date.SetFocus();
  Pump();
  // Focus given directly selects nothing in the date edit.
  EXPECT_EQ(date.GetSelection(), (gui::Edit::Selection{0, 0}));
  Type(date.Handle(), "24122024");
  EXPECT_EQ(date.TextValue(), "24.12.2024");
  EXPECT_TRUE(date.Gather__());
  EXPECT_EQ(server->FieldGet("DATUM").AsDate(), rt::Date::FromYmd(2024, 12, 24));

  name.SetValue(rt::Value("Müller"_a));
  EXPECT_TRUE(name.Gather__());
  // The stored name is padded to the field length, hence RTrim.
  EXPECT_EQ(rt::RTrim(server->FieldGet("NAME").AsString()), "Müller"_a);
}

TEST_F(BoundEdits, RefusedValuesAndBlockBindings) {
  auto refusing = std::make_shared<RefusingServer>();
  // Bound to the refusing server by the field name BETRAG.
  form->first->SetBinding({refusing, 0, rt::Symbol("BETRAG"), {}, {}});
  form->first->SetValue(rt::Value(5));
  EXPECT_FALSE(form->first->Gather__());
  ASSERT_TRUE(refusing->Status());

  std::vector<rt::Value> got;
  auto block = rt::Value(rt::CodeBlock([&](rt::Args a) {
    got.assign(a.begin(), a.end());
    return rt::Value();
  }));
  // With only a block, Gather calls the block with the edit's value.
  form->second->SetBinding({nullptr, 0, {}, block, {}});
  form->second->SetValue(rt::Value("eins"));
  EXPECT_TRUE(form->second->Gather__());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].AsString(), "eins");
  // With a fifth value of 7, the block receives 7 first and the edit's value second.
  form->second->SetBinding({nullptr, 0, {}, block, rt::Value(7)});
  EXPECT_TRUE(form->second->Gather__());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].AsInteger(), 7);
  EXPECT_EQ(got[1].AsString(), "eins");
}
