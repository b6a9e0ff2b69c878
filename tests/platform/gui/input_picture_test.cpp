// Input pictures of edits: how values show and how typed text reads back,
// the masks of dates and text templates, and edits that use them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/input_picture.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

const gui::FieldFormat kAmount{"N", 10, 2, ""};
const gui::FieldFormat kCount{"N", 10, 0, ""};
const gui::FieldFormat kDate{"D", 8, 0, ""};
const gui::FieldFormat kName{"C", 20, 0, ""};

using qvtest::Pump;

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

class FieldForm : public gui::DialogWindow {
 public:
  FieldForm()
      : DialogWindow(nullptr, gui::ResourceId::Library("QVFIELDS_WD"), false),
        first(std::make_shared<gui::SingleLineEdit>(*this, 100)),
        second(std::make_shared<gui::SingleLineEdit>(*this, 101)) {}
  std::shared_ptr<gui::SingleLineEdit> first, second;
};

}  // namespace

TEST(InputPicture, ValuesShowThroughTheFieldAndPicture) {
  rt::ScopedSettings settings;
  const rt::Date day = rt::Date::FromYmd(2024, 2, 1);
  struct Case {
    rt::Value value;
    gui::FieldFormat format;
    std::string shown;
  };
  const Case cases[] = {
      {rt::Value::Float(0, 2), kAmount, "0,00"},
      {rt::Value(0), kAmount, "0,00"},  // an integer in a field with decimals
      {rt::Value(1234.56), kAmount, "1234,56"},
      {rt::Value(-5), kAmount, "-5,00"},
      {rt::Value(1234.5), {"N", 10, 2, "@E 9,999.99"}, "1.234,50"},
      {rt::Value(0), {"N", 10, 2, "@Z"}, ""},
      {rt::Value(day), kDate, "01.02.2024"},
      {rt::Value(rt::Date()), kDate, "  .  .    "},
      {rt::Value(), kDate, "  .  .    "},
      {rt::Value("Müller"_a), kName, "Müller"_a},
      {rt::Value("Müller"_a), {"C", 20, 0, "@!"}, "MÜLLER"_a},
      {rt::Value(true), {"L", 1, 0, ""}, "T"},
      {rt::Value(), kName, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::FormatForEdit(c.value, c.format), c.shown) << c.shown;

  rt::ProcessSettings().dateFormat = "YYYY-MM-DD";
  EXPECT_EQ(gui::FormatForEdit(rt::Value(day), kDate), "2024-02-01");
}

TEST(InputPicture, TypedTextReadsBackAsTheFieldsType) {
  rt::ScopedSettings settings;
  struct Number {
    std::string text;
    gui::FieldFormat format;
    double value;
    int decimals;
  };
  const Number numbers[] = {
      {"1.234,56", kAmount, 1234.56, 2},
      {"  12 ", kAmount, 12.0, 2},
      {"", kAmount, 0.0, 2},
      {"-3,5", kAmount, -3.5, 2},
      {"12", kCount, 12.0, 0},          // a field without decimals
      {"12,5", {"N", 0, 0, ""}, 12.5, 1},  // no field: the decimals typed
      {"1.234,5", {"N", 10, 2, "@E 9,999.99"}, 1234.5, 2},
  };
  for (const Number& n : numbers) {
    const auto read = gui::ParseFromEdit(n.text, n.format);
    ASSERT_TRUE(read.has_value()) << n.text;
    EXPECT_DOUBLE_EQ(read->AsNumber(), n.value) << n.text;
    EXPECT_EQ(read->Decimals(), n.decimals) << n.text;
  }
  // Text that is no number is not read: the edit keeps its value.
  for (const char* bad : {"12a", "1,2,3", "--4", "4-"}) EXPECT_FALSE(gui::ParseFromEdit(bad, kAmount)) << bad;
  EXPECT_EQ(gui::RefusalOf("1.234,56", kAmount), "");

  const auto day = gui::ParseFromEdit("01.02.2024", kDate);
  ASSERT_TRUE(day);
  EXPECT_EQ(day->AsDate(), rt::Date::FromYmd(2024, 2, 1));
  const auto blank = gui::ParseFromEdit("  .  .    ", kDate);
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->IsDate() && blank->AsDate().IsEmpty());
  EXPECT_FALSE(gui::ParseFromEdit("31.02.2024", kDate));

  EXPECT_EQ(gui::ParseFromEdit("12-345    ", {"C", 10, 0, "@R 99-999"})->AsString(), "12345");
  EXPECT_EQ(gui::ParseFromEdit("12-345", {"C", 10, 0, "99-999"})->AsString(), "12-345");
  EXPECT_EQ(gui::ParseFromEdit("süß"_a, {"C", 10, 0, "@!"})->AsString(), "SÜß"_a);
  EXPECT_TRUE(gui::ParseFromEdit("J", {"L", 1, 0, ""})->AsLogical());
  EXPECT_FALSE(gui::ParseFromEdit("n", {"L", 1, 0, ""})->AsLogical());
}

// Typed amounts: what each reads as, or the hint that refuses it. A dot
// before one or two final digits is the decimal comma (the keypad's decimal
// key); nothing is read altered, rounded or with a part dropped.
TEST(InputPicture, AnAmountIsReadOnlyWhenItIsWellFormed) {
  rt::ScopedSettings settings;
  const std::string digits = "Die Zahl hat höchstens 2 Stellen nach dem Komma."_a;
  const std::string sign = "Ein Vorzeichen steht nur vor der ersten Ziffer.";
  const std::string groups = "Punkte stehen nur zwischen Gruppen von drei Ziffern.";
  const std::string places = "Die Zahl hat höchstens 3 Stellen vor dem Komma."_a;
  const gui::FieldFormat kRate{"N", 6, 2, ""};
  struct Case {
    const char* typed;
    gui::FieldFormat format;
    double value;        // read as
    std::string reason;  // or refused: the reason in the hint
  };
  const Case cases[] = {
      {"1000.50", kAmount, 1000.5, ""},
      {"1000.5", kAmount, 1000.5, ""},
      {"1.000,50", kAmount, 1000.5, ""},
      {"1.000.50", kAmount, 1000.5, ""},
      {"1.000", kAmount, 1000.0, ""},
      {"1.234.567", kAmount, 1234567.0, ""},
      {"1 234,56", kAmount, 1234.56, ""},
      {",5", kAmount, 0.5, ""},
      {"-12,50", kAmount, -12.5, ""},
      {"- 12,50", kAmount, -12.5, ""},
      {"+7", kAmount, 7.0, ""},
      {"12,", kAmount, 12.0, ""},
      {"1.000", kCount, 1000.0, ""},
      {"12,345", kAmount, 0, digits},
      {"12,340", kAmount, 0, digits},
      {"1.005", kAmount, 1005.0, ""},  // three digits after a dot: thousands
      {"12-5", kAmount, 0, sign},
      {"12-", kAmount, 0, sign},
      {"1.00.0", kAmount, 0, groups},
      {"10.00.000", kAmount, 0, groups},
      {"1234.567,00", kAmount, 0, groups},
      {"12 5", kAmount, 0, groups},
      {"1,000.50", kAmount, 0, "Nach dem Komma stehen nur Ziffern."},
      {"1,2,3", kAmount, 0, "Eine Zahl hat nur ein Komma."},
      {"-", kAmount, 0, "Die Zahl hat keine Ziffer."},
      {"12x", kAmount, 0, "Eine Zahl besteht nur aus Ziffern, Punkten, einem Komma und einem Vorzeichen am Anfang."},
      {"12,5", kCount, 0, "Die Zahl hat keine Stellen nach dem Komma."},
      {"12.5", kCount, 0, "Die Zahl hat keine Stellen nach dem Komma."},
      {"1,25", {"N", 5, 1, ""}, 0, "Die Zahl hat höchstens eine Stelle nach dem Komma."_a},
      // A number wider than its field is refused, never cut to fit: a
      // base rate of N 6.2 holds three places before the comma, a minus
      // sign taking one.
      {"999,99", kRate, 999.99, ""},
      {"-99,99", kRate, -99.99, ""},
      {"0001,50", kRate, 1.5, ""},
      {"1000.50", kRate, 0, places},
      {"1234", kRate, 0, places},
      {"1.000,50", kRate, 0, places},
      {"-123", kRate, 0, "Die Zahl hat höchstens 3 Stellen vor dem Komma (das Minus eingerechnet)."_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto read = gui::ParseFromEdit(c.typed, c.format);
    const std::string refusal = gui::RefusalOf(c.typed, c.format);
    if (c.reason.empty()) {
      ASSERT_TRUE(read.has_value()) << refusal;
      EXPECT_DOUBLE_EQ(read->AsNumber(), c.value);
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_FALSE(read.has_value()) << read->AsNumber();
      // The example fits the field: no more places than it holds.
      const int fits = c.format.length - (c.format.decimals > 0 ? c.format.decimals + 1 : 0);
      const std::string whole = fits < 4 ? std::string("123").substr(0, static_cast<std::size_t>(fits)) : "1.234";
      const std::string example = whole + (c.format.decimals == 0 ? "" : c.format.decimals == 1 ? ",5" : ",56");
      EXPECT_EQ(refusal, "Keine zulässige Zahl: "_a + c.typed + "\r\n" + c.reason + "\r\nBeispiel: " + example);
    }
  }
}

TEST(InputPicture, MasksOfDatesAndTextTemplates) {
  rt::ScopedSettings settings;
  EXPECT_EQ(gui::InputMaskOf(kDate), "99.99.9999");
  EXPECT_EQ(gui::InputMaskOf({"C", 10, 0, "@D"}), "99.99.9999");
  EXPECT_EQ(gui::InputMaskOf({"C", 10, 0, "99.99.9999"}), "99.99.9999");
  EXPECT_EQ(gui::InputMaskOf({"C", 10, 0, "@! AA-99"}), ">aa-99");
  EXPECT_EQ(gui::InputMaskOf({"C", 10, 0, "!XX"}), ">x!xx");
  EXPECT_EQ(gui::InputMaskOf({"C", 10, 0, "(999) #"}), "(999) #");
  EXPECT_EQ(gui::InputMaskOf(kAmount), "");
  EXPECT_EQ(gui::InputMaskOf(kName), "");
  rt::ProcessSettings().dateFormat = "YYYY/MM/DD";
  EXPECT_EQ(gui::InputMaskOf(kDate), "9999/99/99");
}

TEST(EditPicture, AmountFieldShowsAndReadsTheDecimalComma) {
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  edit.SetFieldSpecFormat(kAmount);
  edit.SetRawValue__(rt::Value(0));
  EXPECT_EQ(edit.TextValue(), "0,00");
  EXPECT_FALSE(edit.ValueChanged());

  edit.SetFocus();
  edit.SelectAll();
  TypeText(edit.Handle(), "1.234,56");
  EXPECT_EQ(edit.TextValue(), "1.234,56");
  // A letter goes in as typed: the text is then no number of the field
  // (the edit refuses it when it is left) until it is mended.
  TypeText(edit.Handle(), "x");
  EXPECT_EQ(edit.TextValue(), "1.234,56x");
  EXPECT_FALSE(gui::ParseFromEdit(edit.TextValue(), kAmount).has_value());
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(edit.Handle(), &backspace);
  EXPECT_EQ(edit.TextValue(), "1.234,56");
  const rt::Value value = edit.GetValue();
  EXPECT_DOUBLE_EQ(value.AsNumber(), 1234.56);
  EXPECT_EQ(value.Decimals(), 2);
  EXPECT_TRUE(edit.ValueChanged());

  // Leaving the field shows the value again as the field shows it.
  form->second->SetFocus();
  Pump();
  EXPECT_EQ(edit.TextValue(), "1234,56");
  form->Destroy();
}

TEST(EditPicture, DateFieldFillsItsMaskAndKeepsUnreadableText) {
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  edit.SetFieldSpecFormat(kDate);
  edit.SetRawValue__(rt::Value(rt::Date()));
  EXPECT_EQ(edit.TextValue(), "  .  .    ");
  edit.SetFocus();
  qobject_cast<QLineEdit*>(edit.Handle())->setCursorPosition(0);
  TypeText(edit.Handle(), "24122024");
  EXPECT_EQ(edit.TextValue(), "24.12.2024");
  EXPECT_EQ(edit.GetValue().AsDate(), rt::Date::FromYmd(2024, 12, 24));

  // A day that does not exist makes the value the empty date, so that no
  // old date stays behind it unnoticed; the text stays for the user.
  qobject_cast<QLineEdit*>(edit.Handle())->setCursorPosition(0);
  TypeText(edit.Handle(), "3102");
  EXPECT_EQ(edit.TextValue(), "31.02.2024");
  EXPECT_TRUE(edit.GetValue().AsDate().IsEmpty());
  EXPECT_TRUE(edit.HoldsInvalidDate());
  form->second->SetFocus();
  Pump();
  EXPECT_EQ(edit.TextValue(), "31.02.2024");
  form->Destroy();
}

TEST(EditPicture, OverwriteModesAndPaste) {
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  auto* line = qobject_cast<QLineEdit*>(edit.Handle());
  edit.SetFocus();
  struct Case {
    int mode;
    bool insertKey;
    std::string result;
  };
  const Case cases[] = {
      {0, false, "aXbcd"}, {2, false, "aXcd"}, {1, false, "aXbcd"}, {1, true, "aXcd"},
  };
  for (const Case& c : cases) {
    edit.SetOverwrite(c.mode);
    edit.SetTextValue("abcd");
    line->setCursorPosition(1);
    if (c.insertKey) {
      QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
      QApplication::sendEvent(line, &insert);
    }
    TypeText(line, "X");
    EXPECT_EQ(edit.TextValue(), c.result) << c.mode << c.insertKey;
  }
  // At the end of the text overwriting appends.
  edit.SetOverwrite(2);
  edit.SetTextValue("ab");
  line->setCursorPosition(2);
  TypeText(line, "c");
  EXPECT_EQ(edit.TextValue(), "abc");

  edit.SetOverwrite(0);
  edit.SetTextValue("ab");
  line->setCursorPosition(1);
  EXPECT_FALSE(edit.Modified());
  edit.Paste("XY");
  EXPECT_EQ(edit.TextValue(), "aXYb");
  EXPECT_TRUE(edit.Modified());
  form->Destroy();
}

TEST(EditPicture, ValueWithoutFieldKeepsItsType) {
  auto form = std::make_shared<FieldForm>();
  gui::SingleLineEdit& edit = *form->first;
  edit.SetValue(rt::Value(12));
  EXPECT_EQ(edit.TextValue(), "12");
  EXPECT_TRUE(edit.ValueChanged());
  edit.SetValueChanged(false);
  edit.SetTextValue("15");
  EXPECT_EQ(edit.GetValue().AsInteger(), 15);
  EXPECT_TRUE(edit.GetValue().IsNumeric());
  EXPECT_FALSE(edit.ValueChanged());  // code set the text, no one typed
  edit.SetValue(rt::Value("frei"));
  EXPECT_EQ(edit.GetValue().AsString(), "frei");
  // The edit's own picture.
  edit.SetPicture("@!");
  EXPECT_EQ(edit.TextValue(), "FREI");
  form->Destroy();
}

// A date typed into a date edit is the date typed, the German short way
// too, wherever the caret stood and whether the date shown was selected or
// not: the first character typed after entering the edit replaces the
// whole date shown, never only the places it lands on. Two-digit years
// pivot at the epoch (1950): 00 to 49 are 2000 to 2049, 50 to 99 are 1950
// to 1999. A date that names no day is refused quoting what was typed.
TEST(EditPicture, ATypedDateReplacesTheDateShownWhereverTheCaretStands) {
  rt::ScopedSettings settings;
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  auto* line = qobject_cast<QLineEdit*>(edit.Handle());
  const rt::Date shown = rt::Date::FromYmd(2024, 2, 1);
  const rt::Date expected = rt::Date::FromYmd(2025, 1, 2);
  struct Typed {
    const char* text;
    rt::Date date;          // empty: refused
    std::string refusal{};  // the hint that names the text
  };
  const Typed typed[] = {
      {"2.1.25", expected},
      {"02.01.25", expected},
      {"2.1.2025", expected},
      {"02012025", expected},
      {"020125", expected},
      {"1.2.24", shown},
      {"2.1.75", rt::Date::FromYmd(1975, 1, 2)},
      {"2.1.49", rt::Date::FromYmd(2049, 1, 2)},
      {"2.1.50", rt::Date::FromYmd(1950, 1, 2)},
      {"31.2.25", rt::Date(), "Kein zulässiges Datum: 31.2.25"_a},
      {"1.13.2025", rt::Date(), "Kein zulässiges Datum: 1.13.2025"_a},
  };
  enum class Caret { Selected, Start, Middle, End };
  const std::pair<Caret, const char*> carets[] = {
      {Caret::Selected, "selected"}, {Caret::Start, "at the start"}, {Caret::Middle, "in the middle"}, {Caret::End, "at the end"}};
  for (const gui::FieldFormat& format : {kDate, gui::FieldFormat{"C", 10, 0, "@D"}}) {
    edit.SetFieldSpecFormat(format);
    for (const Typed& t : typed) {
      for (const auto& [caret, name] : carets) {
        SCOPED_TRACE(std::string(t.text) + ", caret " + name + ", picture " + format.picture);
        form->second->SetFocus();
        Pump();
        edit.SetRawValue__(rt::Value(shown));
        edit.SetFocus();
        Pump();
        ASSERT_EQ(QApplication::focusWidget(), line);
        switch (caret) {
          case Caret::Selected: edit.SelectAll(); break;
          case Caret::Start: line->setCursorPosition(0); break;
          case Caret::Middle: line->setCursorPosition(4); break;
          case Caret::End: line->setCursorPosition(10); break;
        }
        TypeText(line, QString::fromLatin1(t.text));
        EXPECT_EQ(edit.TextRefusal(), t.refusal);
        EXPECT_EQ(edit.GetValue().AsDate(), t.date);
        form->second->SetFocus();
        Pump();
        if (!t.date.IsEmpty()) EXPECT_EQ(edit.TextValue(), rt::DToC(t.date));
      }
    }
  }

  // Typing goes on where it stands once it began: a place of the date just
  // typed is mended in place.
  edit.SetFieldSpecFormat(kDate);
  edit.SetRawValue__(rt::Value(shown));
  edit.SetFocus();
  Pump();
  TypeText(line, "2.1.25");
  line->setCursorPosition(0);
  TypeText(line, "3");
  EXPECT_EQ(edit.GetValue().AsDate(), rt::Date::FromYmd(2025, 1, 3));
  // A date the program puts into the edit while it keeps the focus is
  // replaced whole by what is typed next.
  edit.SetRawValue__(rt::Value(shown));
  line->setCursorPosition(3);
  TypeText(line, "3.4.26");
  EXPECT_EQ(edit.GetValue().AsDate(), rt::Date::FromYmd(2026, 4, 3));
  form->Destroy();
}

// Dates typed one after another into one date edit of one window, the way
// the clerk goes: into the field (Shift+Tab back into it, or a click), the
// caret as it then stands, a date typed, Tab out. Each date typed replaces
// the whole date shown, the tenth as the first: a full-width date
// ("02012025") leaves the text as typed, and what is typed next is still
// never merged into it place by place, nor dropped at the end of the field.
TEST(EditPicture, EveryDateTypedIntoTheFieldReplacesTheDateShown) {
  rt::ScopedSettings settings;
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  auto* line = qobject_cast<QLineEdit*>(edit.Handle());
  auto* next = form->second->Handle();
  edit.SetFieldSpecFormat(kDate);
  form->second->SetFocus();
  Pump();
  struct Typed {
    const char* text;
    rt::Date date;
  };
  // Full width then short, short then full width, full width twice, with
  // and without points.
  const Typed typed[] = {
      {"02012025", rt::Date::FromYmd(2025, 1, 2)},   {"2.1.24", rt::Date::FromYmd(2024, 1, 2)},
      {"01022024", rt::Date::FromYmd(2024, 2, 1)},   {"15012025", rt::Date::FromYmd(2025, 1, 15)},
      {"16.1.25", rt::Date::FromYmd(2025, 1, 16)},   {"31.12.2024", rt::Date::FromYmd(2024, 12, 31)},
      {"3.1.2025", rt::Date::FromYmd(2025, 1, 3)},   {"31122024", rt::Date::FromYmd(2024, 12, 31)},
      {"30122024", rt::Date::FromYmd(2024, 12, 30)}, {"2.1.2024", rt::Date::FromYmd(2024, 1, 2)},
  };
  enum class Entry { Backtab, Click };
  enum class Caret { AsItStands, Selected, Start, Middle, End };
  const std::pair<Entry, const char*> entries[] = {{Entry::Backtab, "Shift+Tab"}, {Entry::Click, "a click"}};
  const std::pair<Caret, const char*> carets[] = {{Caret::AsItStands, "as it stands"},
                                                  {Caret::Selected, "selected"},
                                                  {Caret::Start, "at the start"},
                                                  {Caret::Middle, "in the middle"},
                                                  {Caret::End, "at the end"}};
  for (const auto& [entry, entryName] : entries) {
    for (const auto& [caret, caretName] : carets) {
      for (const Typed& t : typed) {
        SCOPED_TRACE(std::string(t.text) + " after " + entryName + ", caret " + caretName);
        ASSERT_EQ(QApplication::focusWidget(), next);
        if (entry == Entry::Backtab) {
          QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
          QTest::mouseClick(line, Qt::LeftButton);
        }
        Pump();
        ASSERT_EQ(QApplication::focusWidget(), line);
        switch (caret) {
          case Caret::AsItStands: break;
          case Caret::Selected: edit.SelectAll(); break;
          case Caret::Start: line->setCursorPosition(0); break;
          case Caret::Middle: line->setCursorPosition(4); break;
          case Caret::End: line->setCursorPosition(10); break;
        }
        TypeText(line, QString::fromLatin1(t.text));
        QTest::keyClick(line, Qt::Key_Tab);
        Pump();
        EXPECT_EQ(edit.GetValue().AsDate(), t.date);
        EXPECT_EQ(edit.TextValue(), rt::DToC(t.date));
      }
    }
  }
  form->Destroy();
}

// A clerk who moves the caret first (Home, End, the arrow keys) mends the
// date where the caret stands, as after Backspace or Delete; a date left
// unreadable is refused quoting what stands typed, without the points and
// blanks of the mask around it.
TEST(EditPicture, ACaretKeyMendsTheDateInPlace) {
  rt::ScopedSettings settings;
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  auto* line = qobject_cast<QLineEdit*>(edit.Handle());
  edit.SetFieldSpecFormat(kDate);
  struct Key {
    Qt::Key key;
    int times;
  };
  struct Mend {
    const char* name;
    std::vector<Key> moves;
    const char* typed;
    const char* shown;       // the text after typing
    std::string refusal{};   // empty: the date reads
  };
  const Mend mends[] = {
      {"the month", {{Qt::Key_Home, 1}, {Qt::Key_Right, 2}}, "03", "02.03.2025"},
      {"the day", {{Qt::Key_Home, 1}}, "1", "12.01.2025"},
      {"the year", {{Qt::Key_End, 1}, {Qt::Key_Left, 2}}, "26", "02.01.2026"},
      {"after Delete", {{Qt::Key_Home, 1}, {Qt::Key_Delete, 1}}, "3", "32.01.2025", "Kein zulässiges Datum: 32.01.2025"_a},
      {"after Backspace", {{Qt::Key_End, 1}, {Qt::Key_Backspace, 1}}, "4", "02.01.2024"},
      {"a fresh date", {}, "03", "03.  .    ", "Kein zulässiges Datum: 03"_a},
      {"a fresh date with points", {}, "3.1.", "3 .1 .    ", "Kein zulässiges Datum: 3.1"_a},
  };
  for (const Mend& m : mends) {
    SCOPED_TRACE(m.name);
    form->second->SetFocus();
    Pump();
    edit.SetRawValue__(rt::Value(rt::Date::FromYmd(2025, 1, 2)));
    edit.SetFocus();
    Pump();
    for (const Key& key : m.moves)
      for (int i = 0; i < key.times; ++i) QTest::keyClick(line, key.key);
    TypeText(line, QString::fromLatin1(m.typed));
    EXPECT_EQ(edit.TextValue(), m.shown);
    EXPECT_EQ(edit.TextRefusal(), m.refusal);
  }
  form->Destroy();
}

// A date pasted into the field (Ctrl+V, Shift+Insert, Einfügen from the
// edit's menu) counts as a date typed whole: where the clerk came into the
// field, it replaces the whole date shown wherever the caret stands, never
// merged into it place by place nor dropped at its end. What is typed after
// it mends the pasted date where the caret stands.
TEST(EditPicture, ADatePastedIntoTheFieldReplacesTheDateShown) {
  rt::ScopedSettings settings;
  auto form = std::make_shared<FieldForm>();
  form->Show();
  Pump();
  gui::SingleLineEdit& edit = *form->first;
  auto* line = qobject_cast<QLineEdit*>(edit.Handle());
  edit.SetFieldSpecFormat(kDate);
  struct Paste {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
  };
  const Paste pastes[] = {{Qt::Key_V, Qt::ControlModifier, "Ctrl+V"}, {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"}};
  const char* const clips[] = {"02.01.2025", "02012025", "2.1.25"};
  for (const Paste& paste : pastes) {
    for (const int caret : {-1, 0, 3, 4, 6, 10}) {
      for (const char* clip : clips) {
        SCOPED_TRACE(std::string(clip) + " pasted by " + paste.name + ", caret at " + std::to_string(caret));
        form->second->SetFocus();
        Pump();
        edit.SetRawValue__(rt::Value(rt::Date::FromYmd(2024, 12, 31)));
        QTest::mouseClick(line, Qt::LeftButton);
        Pump();
        ASSERT_EQ(QApplication::focusWidget(), line);
        if (caret >= 0) line->setCursorPosition(caret);
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        QTest::keyClick(line, paste.key, paste.modifiers);
        QTest::keyClick(line, Qt::Key_Tab);
        Pump();
        EXPECT_EQ(edit.GetValue().AsDate(), rt::Date::FromYmd(2025, 1, 2));
        EXPECT_EQ(edit.TextValue(), "02.01.2025");
      }
    }
  }
  // Typing after a paste goes on where the caret stands.
  form->second->SetFocus();
  Pump();
  edit.SetRawValue__(rt::Value(rt::Date::FromYmd(2024, 12, 31)));
  QTest::mouseClick(line, Qt::LeftButton);
  Pump();
  line->setCursorPosition(4);
  QApplication::clipboard()->setText("02.01.20");
  QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  TypeText(line, "25");
  EXPECT_EQ(edit.TextValue(), "02.01.2025");
  // Pasted through the edit's own menu (Einfügen).
  for (const int caret : {0, 4, 10}) {
    SCOPED_TRACE("pasted from the menu, caret at " + std::to_string(caret));
    form->second->SetFocus();
    Pump();
    edit.SetRawValue__(rt::Value(rt::Date::FromYmd(2024, 12, 31)));
    QTest::mouseClick(line, Qt::LeftButton);
    Pump();
    line->setCursorPosition(caret);
    QApplication::clipboard()->setText("2.1.25");
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(2, 2), line->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(line, &menuAsked);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
      const QString text = QString(action->text()).remove('&');
      if (text.startsWith("Paste") || text.startsWith(QStringLiteral(u"Einf\u00fcgen"))) paste = action;
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    Pump();
    EXPECT_EQ(edit.GetValue().AsDate(), rt::Date::FromYmd(2025, 1, 2));
  }
  form->Destroy();
}
