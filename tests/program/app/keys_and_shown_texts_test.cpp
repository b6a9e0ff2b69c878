// The clerk's keys and what the clerk reads, played on the real windows
// through Qt's event delivery: the browser's context menu opens once, the
// bookings window's pages switch with Ctrl+Tab, Enter and the mnemonics
// work in the pickers, paths are shown in the Linux spelling and the
// parameter dialog's caption fits its title bar.

#include <algorithm>
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QTableView>
#include <QTest>

#include "bookings_fixture.h"
#include "platform/gui/menu.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/code_pickers.h"
#include "program/app/parameter_dialog.h"

namespace qvtest_app {
namespace {

class KeysAndShownTextsTest : public BookingsWindowTest {
 protected:
  // The claim file with one posting, open in the bookings window of the
  // shown shell.
  DTATABAUTOR& OpenShown() {
    MakeClaimFile("KUNDE.DBF", {{rt::Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
    shell->Show();
    shell->ToForeground();
    DTATABAUTOR* window = Open("KUNDE.DBF");
    EXPECT_NE(window, nullptr) << LastBox();
    Pump();
    return *window;
  }
};

// The right mouse button on a posting opens the "Datensatz" pop-up; its
// "Neu" begins a new posting, and no second pop-up (the whole main menu)
// follows over the new form: the window system's context-menu request that
// comes after the press is the browser's own business.
TEST_F(KeysAndShownTextsTest, TheBrowsersContextMenuOpensOnceAndNeuEditsANewPosting) {
  DTATABAUTOR& window = OpenShown();
  gui::ScriptedPopupMenuPresenter popups{quorvell::IDM_MENDATA_WD_DATENSATZ_NEU_ID};
  gui::ScopedPopupMenuPresenter scope(popups);

  QTableView* view = Browser(window).View();
  QWidget* viewport = view->viewport();
  const QPoint cell = view->visualRect(view->model()->index(0, 2)).center();
  QWidget* top = viewport->window();
  ASSERT_NE(top->windowHandle(), nullptr);
  const QPoint at = viewport->mapTo(top, cell);
  QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  Pump();

  ASSERT_EQ(popups.Menus().size(), 1u);
  const std::vector<std::string>& items = popups.Menus()[0].captions;
  EXPECT_NE(std::find(items.begin(), items.end(), "Neu"), items.end()) << items.size();
  EXPECT_TRUE(window.LNEU_);
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kForm);
}

// Ctrl+Tab and Ctrl+Shift+Tab switch the pages from wherever the focus is
// in the window, round the end; the record pointer stays.
TEST_F(KeysAndShownTextsTest, CtrlTabSwitchesTheBookingsWindowsPages) {
  DTATABAUTOR& window = OpenShown();
  const std::uint32_t recno = window.Server()->RecNo();
  Browser(window).View()->setFocus();
  Pump();
  ASSERT_EQ(window.oDCTABCONTROL->SelectedTab(), kBrowse);

  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kForm);
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kBrowse);
  // Shift+Tab comes as a back tab.
  Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kForm);
  Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kBrowse);
  EXPECT_EQ(window.Server()->RecNo(), recno);

  // Also while a posting is edited, from a field of the form.
  window.PSHEDIT();
  ASSERT_FALSE(window.ReadOnly());
  ASSERT_EQ(window.oDCTABCONTROL->SelectedTab(), kForm);
  window.oTABAUTORFORM->oDCBTEXT->SetFocus();
  Pump();
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kBrowse);
}

// In a picker Enter on the list takes the item, as "Übernehmen" does; the
// buttons answer their mnemonics Alt+Ü and Alt+A.
TEST_F(KeysAndShownTextsTest, EnterAndTheMnemonicsWorkInThePickers) {
  DTATABAUTOR& window = OpenShown();
  window.PSHEDIT();
  ASSERT_FALSE(window.ReadOnly());
  const std::string before = rt::AllTrim(Field(window, "BART").AsString());

  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool takes;
  };
  const Case cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, true},
      {"Alt+A", Qt::Key_A, Qt::AltModifier, false},
      {"Alt+Ue", Qt::Key_Udiaeresis, Qt::AltModifier, true},
  };
  std::string expected = before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string chosen;
    bool ended = false;
    modal.part = [&](gui::DialogWindow& dialog) {
      auto& picker = dynamic_cast<quorvell::CodePickerForm&>(dialog);
      dialog.Handle()->show();
      dialog.Handle()->activateWindow();
      Pump();
      ASSERT_EQ(QApplication::focusWidget(), picker.oDCList->Handle());
      // Down to the next type, then the key.
      Key(Qt::Key_Down);
      chosen = rt::AllTrim(picker.CodeAt(static_cast<std::uint32_t>(picker.oDCList->CurrentItemNo())).AsString());
      QTest::keyClick(static_cast<QWidget*>(nullptr), c.key, c.modifiers);
      // A mnemonic's button acts after it showed itself pressed.
      QTest::qWait(200);
      Pump();
      ended = dialog.IsDestroyed() || !dialog.Handle()->isVisible();
      if (!ended) dialog.EndDialog(0);
    };
    window.oTABAUTORFORM->oCCPSHBUCHGART->Click();
    EXPECT_TRUE(ended);
    if (c.takes) expected = chosen;
    EXPECT_EQ(rt::AllTrim(window.EditedField(rt::Value(rt::Symbol("BART"))).AsString()), expected);
  }
  EXPECT_NE(expected, before);
}

// A path the clerk reads is in the Linux spelling: the window's caption and
// the box of a file that does not open; the program keeps the Windows name.
TEST_F(KeysAndShownTextsTest, PathsAreShownInTheLinuxSpelling) {
  const std::string name = "Akte_M\xFCller.DBF";  // Windows-1252
  std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath(rt::Cp1252ToUtf8(name)));
  DTATABAUTOR* window = Open(name);
  ASSERT_NE(window, nullptr) << LastBox();
  const std::string linuxFolder = rt::Utf8ToCp1252(std::filesystem::current_path().string());
  EXPECT_EQ(window->Caption(), "Forderungsdatei: " + linuxFolder + "/" + name);
  EXPECT_EQ(rt::AppText("PATH"), Folder() + "\\");
  EXPECT_EQ(rt::AppText("FILE"), name);
  shell->CloseChildren();

  WriteFile("KAPUTT.DBF", std::string("\x03\x7c\x01\x01garbage that is no table", 28));
  EXPECT_EQ(Open("kaputt.dbf"), nullptr);
  EXPECT_EQ(LastBox().rfind("Kann die Datei " + linuxFolder + "/KAPUTT.DBF nicht öffnen.\r\n\r\n"_a +
                                "Datei beschädigt: "_a + linuxFolder + "/KAPUTT.DBF (",
                            0),
            0u)
      << LastBox();
}

// Without a program for PDF files the box also tells where the statement
// lies, in the Linux spelling.
TEST_F(KeysAndShownTextsTest, TheNoProgramBoxNamesTheStatementsFile) {
  DTATABAUTOR& window = OpenShown();
  // The statement's text and the PDF writer's font widths.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/data/system"))
    if (!std::filesystem::exists(NativePath(entry.path().filename())))
      std::filesystem::copy_file(entry.path(), NativePath(entry.path().filename()));
  launcher.shellResult = os::kShellNoAssociation;
  modal.part = [](gui::DialogWindow& dialog) {
    auto& parameters = dynamic_cast<quorvell::DLGFORDGPARAM&>(dialog);
    const auto choose = [](gui::ComboBox& list, const std::string& text) {
      list.SetCurrentItemNo(list.FindItem(text));
    };
    parameters.oDCSLEBERDATUM->SetTextValue("31.03.2024");
    choose(*parameters.oDCCMBVERREART, "\xA7 367 BGB");
    choose(*parameters.oDCCMBZINSMETH, "Echt/365");
    choose(*parameters.oDCCMBAUSGABE, "PDF-Ausgabe");
    parameters.oCCPSHWEITER->Click();
  };
  window.oCCPSHBERECHNEN->Click();
  modal.part = nullptr;
  ASSERT_EQ(launcher.opened.size(), 1u) << LastBox();
  const std::string target = launcher.opened[0].target;
  const std::string document = target.substr(target.rfind('\\') + 1);
  EXPECT_EQ(LastBox(), "Es ist kein Programm mit diesem Dateityp verbunden: *.PDF\r\nDie Datei liegt hier: " +
                           NativePath("cache") + "/quorvell/tmp/" + document);
}

// The parameter dialog is wide enough for its caption in a bold title font
// beside the frame's icon and buttons.
TEST_F(KeysAndShownTextsTest, TheParameterDialogsCaptionFits) {
  OpenShown();
  bool checked = false;
  modal.part = [&](gui::DialogWindow& dialog) {
    auto& parameters = dynamic_cast<quorvell::DLGFORDGPARAM&>(dialog);
    const QString caption = gui::ToQString(parameters.Caption());
    EXPECT_EQ(caption, gui::ToQString("Globale Forderungsparameter für diese Datei"_a));
    QFont title = parameters.Handle()->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.1);
    // The frame's icon, its close button and the room around them.
    constexpr int kFrame = 100;
    EXPECT_GE(parameters.Handle()->width(), QFontMetrics(title).horizontalAdvance(caption) + kFrame);
    checked = true;
    parameters.oCCPSHABBRUCH->Click();
    if (!dialog.IsDestroyed()) dialog.EndDialog(0);
  };
  boxes.Answer(gui::BoxReply::Yes);
  Window()->PSHBERECHNEN();
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace qvtest_app
