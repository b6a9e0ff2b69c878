// The mnemonics of every dialog and window of the program and of the
// library's dialogs it opens: Alt and a label's letter puts the focus into
// the control the label names (the template decides which: the next control
// that Tab reaches after the label), and no two labels or buttons of one
// dialog share a letter except where the form gives them the same one.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <QWidget>

#include "platform/gui/dialog.h"
#include "platform/gui/dialog_template.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource.h"
#include "tests/support/user_input.h"

namespace {

namespace gui = platform::gui;
using gui::ResourceId;

// The key of the text's mnemonic ("&Berech.-Datum:" gives B); 0 when it has
// none.
int MnemonicKey(const std::string& text) {
  const QKeySequence sequence = QKeySequence::mnemonic(gui::ToQString(text));
  return sequence.isEmpty() ? 0 : sequence[0].key();
}

// A label's letter and the controls (by template id) that the presses of
// Alt and that letter reach in turn: one control where the letter is the
// label's own, each of them where others of the form share it.
struct LabelRow {
  const char* label;
  Qt::Key key;
  std::set<int> reached;
};

struct FormCase {
  ResourceId form;
  bool child;  // built on the canvas of a window, as a page or a window of the shell
  std::vector<LabelRow> rows;
};

const std::vector<FormCase>& Forms() {
  static const std::vector<FormCase> forms = {
      {ResourceId::Program("DLGFORDGPARAM_WD"), false, {{"&Berech.-Datum:", Qt::Key_B, {105}}}},
      {ResourceId::Program("TABAUTORFORM"),
       true,
       {{"&Verre.-Art:", Qt::Key_V, {107, 110}},
        {"Buchgs.-&Vorg.:", Qt::Key_V, {107, 110}},
        {"&Zins-Art:", Qt::Key_Z, {118, 121}},
        {"&Zins-Meth.:", Qt::Key_Z, {118, 121}},
        {"Zins-V&org.:", Qt::Key_O, {124}},
        {"&ab Datum:", Qt::Key_A, {105, 108, 119, 122, 128}},
        {"b&is Datum:", Qt::Key_I, {130}}}},
      {ResourceId::Program("TABBZSATZFORM"),
       true,
       {{"&von Datum:", Qt::Key_V, {101}}, {"&Basiszins:", Qt::Key_B, {104}}}},
      {ResourceId::Library("DIRECTORYDIALOG_WD"),
       false,
       {{"&Ordnername:", Qt::Key_O, {101, 105}}, {"&Laufwerke:", Qt::Key_L, {104}}}},
  };
  return forms;
}

// The dialogs and windows as the user sees them, each with the letters that
// its form gives to more than one label or button (and how many share it).
struct DialogGroup {
  const char* name;
  std::vector<ResourceId> forms;
  std::map<int, int> shared;
};

const std::vector<DialogGroup>& Dialogs() {
  static const std::vector<DialogGroup> dialogs = {
      {"parameter dialog", {ResourceId::Program("DLGFORDGPARAM_WD")}, {}},
      {"terms dialog", {ResourceId::Program("DLGAGSB_WD")}, {}},
      {"about box", {ResourceId::Program("DLGABOUT_WD")}, {}},
      {"posting-kind picker", {ResourceId::Program("DLGBUCHGART_WD")}, {}},
      {"allocation picker", {ResourceId::Program("DLGVERREART_WD")}, {}},
      {"interest-kind picker", {ResourceId::Program("DLGZINSART_WD")}, {}},
      {"day-count picker", {ResourceId::Program("DLGZINSMETH_WD")}, {}},
      // The four "&Auswahl" buttons and "&ab Datum:", "&Zins-Art:" and
      // "&Zins-Meth.:", "&Verre.-Art:" and "Buchgs.-&Vorg.:".
      {"bookings window",
       {ResourceId::Program("DTATABAUTOR_WD"), ResourceId::Program("TABAUTORFORM"),
        ResourceId::Program("TABAUTORBROWSE"), ResourceId::Program("TABAUTORBILD")},
       {{Qt::Key_A, 5}, {Qt::Key_Z, 2}, {Qt::Key_V, 2}}},
      // "&Browser" and "&Basiszins:".
      {"base-rate window",
       {ResourceId::Program("DTATABBZSATZ_WD"), ResourceId::Program("TABBZSATZFORM"),
        ResourceId::Program("TABBZSATZBROWSE")},
       {{Qt::Key_B, 2}}},
      // "&Ordnername:" and "&Ok".
      {"folder chooser", {ResourceId::Library("DIRECTORYDIALOG_WD")}, {{Qt::Key_O, 2}}},
      {"calculation's progress", {ResourceId::Library("DLGFEEDBACKDRAW_WD")}, {}},
      {"contact box", {ResourceId::Library("DLGKONTAKT_WD")}, {}},
      {"version box", {ResourceId::Library("_SY_VERSION")}, {}},
  };
  return dialogs;
}

class LabelMnemonicsTest : public testing::Test {
 protected:
  void TearDown() override { DestroyMade(); }

  void DestroyMade() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (!(*it)->IsDestroyed()) (*it)->Destroy();
    made_.clear();
    qvtest::Pump();
  }

  // The form shown and active, alone. A child form needs a window to stand
  // on: one without controls of its own, which takes no key.
  gui::DialogWindow& Shown(const FormCase& c) {
    DestroyMade();
    std::shared_ptr<gui::DialogWindow> host;
    if (c.child) {
      host = std::make_shared<gui::DialogWindow>(nullptr, ResourceId::Library("PROGRESSBARWINDOW"), false);
      made_.push_back(host);
    }
    auto form = std::make_shared<gui::DialogWindow>(host.get(), c.form, false);
    made_.push_back(form);
    if (host) host->Show();
    form->Show();
    form->Handle()->window()->activateWindow();
    qvtest::Pump();
    return *form;
  }

  std::vector<std::shared_ptr<gui::DialogWindow>> made_;
};

TEST_F(LabelMnemonicsTest, EachLabelsLetterReachesTheControlItNames) {
  for (const FormCase& c : Forms()) {
    SCOPED_TRACE(c.form.name);
    gui::DialogWindow& form = Shown(c);
    ASSERT_TRUE(form.Handle()->window()->isActiveWindow());
    for (const LabelRow& row : c.rows) {
      SCOPED_TRACE(row.label);
      // The table's letter is the label's own.
      bool found = false;
      for (const gui::ControlTemplate& control : form.Template().controls)
        if (control.text == row.label) found = MnemonicKey(control.text) == row.key;
      EXPECT_TRUE(found);
      std::set<int> reached;
      for (std::size_t i = 0; i < row.reached.size(); ++i) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), row.key, Qt::AltModifier);
        qvtest::Pump();
        QWidget* focus = QApplication::focusWidget();
        for (const gui::ControlTemplate& control : form.Template().controls)
          if (focus != nullptr && form.TemplateWidget(control.id) == focus) reached.insert(control.id);
      }
      EXPECT_EQ(reached, row.reached);
    }
  }
}

TEST_F(LabelMnemonicsTest, NoTwoLabelsOrButtonsOfADialogShareALetterUnlessItsFormDoes) {
  for (const DialogGroup& dialog : Dialogs()) {
    SCOPED_TRACE(dialog.name);
    std::map<int, int> uses;
    for (const ResourceId& id : dialog.forms) {
      const auto form = gui::LoadDialogTemplate(id);
      ASSERT_NE(form, nullptr) << id.name;
      for (const gui::ControlTemplate& control : form->controls)
        if (const int key = MnemonicKey(control.text); key != 0) ++uses[key];
    }
    std::map<int, int> shared;
    for (const auto& [key, count] : uses)
      if (count > 1) shared[key] = count;
    EXPECT_EQ(shared, dialog.shared);
  }
}

}  // namespace
