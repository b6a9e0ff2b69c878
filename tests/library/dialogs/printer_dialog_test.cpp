// The printer dialog over a win.ini of the test: the printer list, the
// default printer found at opening, choosing a default with a click, the
// printer's setup, the cancel button, and the entries kept in step with the
// printing system.
#include <filesystem>

#include <QListWidget>

#include "library/dialogs/printer_dialog.h"
#include "platform/gui/printing_device.h"
#include "platform/os/printers.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"
#include "tests/library/dialogs/modal_driver.h"
#include "tests/support/env.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_input.h"

using namespace qvtest_dialogs;
using tessaral::dlgPrinter;

namespace {

namespace os = platform::os;

const std::string kWinIni =
    "[windows]\r\n"
    "Device=PDF,winspool,Ne01:\r\n"
    "[PrinterPorts]\r\n"
    "Laser 2=winspool,Ne00:,15,45\r\n"
    "PDF=winspool,Ne01:,15,45\r\n"
    "Fax=winspool,FAX:\r\n";

class PrinterDialog : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    std::filesystem::create_directories(dir.path() + "/conf/quorvell/windows");
    WriteWinIni(kWinIni);
  }

  void WriteWinIni(const std::string& text) { qvtest::WriteNative(winIni, text); }
  std::string WinIni() const { return qvtest::ReadNative(winIni); }

  // The list entries as shown.
  static std::vector<std::string> Entries(const dlgPrinter& dialog) {
    std::vector<std::string> out;
    for (int i = 1; i <= dialog.oDClstPrinter->ItemCount(); ++i) out.push_back(dialog.oDClstPrinter->GetItem(i));
    return out;
  }

  // The user clicks the entry at the position (from 1).
  static void ClickEntry(dlgPrinter& dialog, int position) {
    auto* list = qobject_cast<QListWidget*>(dialog.oDClstPrinter->Handle());
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(position - 1);
  }

  qvtest::TempDir dir;
  qvtest::ScopedEnv config{"XDG_CONFIG_HOME", dir.path() + "/conf"};
  std::string winIni = dir.path() + "/conf/quorvell/windows/win.ini";
  // No printing system unless a test gives the spooler a list.
  os::FixedPrintSpooler spooler;
  os::ScopedPrintSpooler scopedSpooler{spooler};
  gui::RecordingPrinterSetupPresenter setup;
  gui::ScopedPrinterSetupPresenter scopedSetup{setup};
};

}  // namespace

TEST_F(PrinterDialog, OpeningListsThePrintersAndChoosesTheDefault) {
  auto dialog = std::make_shared<dlgPrinter>(nullptr);
  EXPECT_EQ(dialog->Caption(), "Druckereinrichtung");
  EXPECT_EQ(Entries(*dialog), (Texts{"Laser 2 an Ne00:", "PDF an Ne01:", "Fax an FAX:"}));
  EXPECT_EQ(dialog->oDCtxtPrinter->Caption(), "PDF an Ne01:");
  EXPECT_EQ(dialog->oDCtxtPrinter->Font()->FaceName(), "MS Sans Serif");
  EXPECT_EQ(dialog->oDClstPrinter->CurrentItemNo(), 2);
  EXPECT_EQ(dialog->ChosenPrinter(), 2);
  // Without a click: the name, the driver, and the port as the device.
  EXPECT_EQ(dialog->Printer(), "PDF");
  EXPECT_EQ(dialog->Driver(), "winspool");
  EXPECT_EQ(dialog->Device(), "Ne01:");
  EXPECT_EQ(dialog->get("DEVICE")->AsString(), "Ne01:");
  EXPECT_EQ(dialog->oCCpshCancel->Caption(), "&Abbrechen");
  // Opening writes nothing when the printing system cannot be asked.
  EXPECT_EQ(WinIni(), kWinIni);
  EXPECT_EQ(spooler.asked, 1);
  EXPECT_TRUE(spooler.defaultsSet.empty());
  dialog->Destroy();
}

TEST_F(PrinterDialog, DefaultPrinterLineAndEntryFollowDevice) {
  struct Case {
    std::string device;  // the line, "" for none
    std::string shown;
    int selected;
  };
  const Case cases[] = {
      {"", "(Kein)", 0},
      {"Device=Fax,winspool\r\n", "(Kein)", 3},                          // a name without port
      {"Device=pdf,winspool,Ne01:\r\n", "pdf an Ne01:", 2},              // names know no case
      {"Device=Laser,winspool,Ne00:\r\n", "Laser an Ne00:", 0},          // not "Laser 2"
      {"Device=Plotter,winspool,LPT1:\r\n", "Plotter an LPT1:", 0},      // not listed
      {"Device=,winspool,LPT1:\r\n", " an LPT1:", 0},                    // no name finds nothing
  };
  for (const Case& c : cases) {
    WriteWinIni("[windows]\r\n" + c.device + "[PrinterPorts]\r\nLaser 2=winspool,Ne00:\r\nPDF=winspool,Ne01:\r\nFax=winspool,FAX:\r\n");
    auto dialog = std::make_shared<dlgPrinter>(nullptr);
    EXPECT_EQ(dialog->oDCtxtPrinter->Caption(), c.shown) << c.device;
    EXPECT_EQ(dialog->oDClstPrinter->CurrentItemNo(), c.selected) << c.device;
    EXPECT_EQ(dialog->ChosenPrinter(), c.selected) << c.device;
    if (c.selected == 0) {
      EXPECT_EQ(dialog->Printer(), "") << c.device;
      EXPECT_EQ(dialog->Driver(), "") << c.device;
      EXPECT_EQ(dialog->Device(), "") << c.device;
    }
    dialog->Destroy();
  }
}

TEST_F(PrinterDialog, ClickOnAnEntryMakesItTheDefaultAtOnce) {
  auto dialog = std::make_shared<dlgPrinter>(nullptr);
  ClickEntry(*dialog, 3);
  EXPECT_EQ(WinIni(),
            "[windows]\r\nDevice=Fax,winspool,FAX:\r\n[PrinterPorts]\r\nLaser 2=winspool,Ne00:,15,45\r\n"
            "PDF=winspool,Ne01:,15,45\r\nFax=winspool,FAX:\r\n");
  EXPECT_EQ(dialog->oDCtxtPrinter->Caption(), "Fax an FAX:");
  EXPECT_EQ(dialog->oCCpshCancel->Caption(), "&Schließen"_a);
  EXPECT_EQ(dialog->Printer(), "Fax");
  EXPECT_EQ(dialog->Device(), "FAX:");
  EXPECT_EQ(spooler.defaultsSet, (Texts{"Fax"}));
  // The button does the same for the selected entry.
  dialog->oDClstPrinter->SetCurrentItemNo(1);  // by code: no click
  EXPECT_EQ(dialog->Printer(), "Fax");
  dialog->oCCpshPrinter->Click();
  EXPECT_EQ(dialog->Printer(), "Laser 2");
  EXPECT_EQ(dialog->Driver(), "winspool");
  EXPECT_NE(WinIni().find("Device=Laser 2,winspool,Ne00:\r\n"), std::string::npos);
  EXPECT_EQ(spooler.defaultsSet, (Texts{"Fax", "Laser 2"}));
  dialog->Destroy();
}

TEST_F(PrinterDialog, OptionsOpenTheSelectedPrintersSetup) {
  auto dialog = std::make_shared<dlgPrinter>(nullptr);
  dialog->oDClstPrinter->SetCurrentItemNo(1);
  dialog->oCCpshOptions->Click();
  ASSERT_EQ(setup.requests.size(), 1u);
  EXPECT_EQ(setup.requests[0].printer, "Laser 2");
  EXPECT_EQ(setup.requests[0].driver, "winspool");
  EXPECT_EQ(setup.requests[0].port, "Ne00:");
  EXPECT_EQ(setup.requests[0].owner, dialog->Handle());
  // The chosen printer stays; win.ini too.
  EXPECT_EQ(dialog->Printer(), "PDF");
  EXPECT_EQ(WinIni(), kWinIni);
  EXPECT_EQ(dialog->oCCpshCancel->Caption(), "&Schließen"_a);
  dialog->Destroy();
}

TEST_F(PrinterDialog, WithoutASelectedEntryTheButtonsDoNothing) {
  for (const std::string text : {"[PrinterPorts]\r\n", "[windows]\r\nDevice=Plotter,winspool,LPT1:\r\n[PrinterPorts]\r\nPDF=winspool,Ne01:\r\n"}) {
    WriteWinIni(text);
    auto dialog = std::make_shared<dlgPrinter>(nullptr);
    dialog->oCCpshPrinter->Click();
    dialog->oCCpshOptions->Click();
    EXPECT_EQ(WinIni(), text);
    EXPECT_TRUE(setup.requests.empty());
    EXPECT_TRUE(spooler.defaultsSet.empty());
    EXPECT_EQ(dialog->oCCpshCancel->Caption(), "&Abbrechen");
    EXPECT_EQ(dialog->Printer(), "");
    dialog->Destroy();
  }
}

TEST_F(PrinterDialog, CancelButtonEndsWithOneWhateverItsCaption) {
  struct Case {
    const char* how;
    std::function<void(dlgPrinter&)> act;
  };
  const Case cases[] = {
      {"Abbrechen", [](dlgPrinter& d) { d.oCCpshCancel->Click(); }},
      {"Schliessen",
       [](dlgPrinter& d) {
         d.oDClstPrinter->SetCurrentItemNo(3);
         d.pshPrinter();
         d.oCCpshCancel->Click();
       }},
      // Esc as typed in the list, which has the focus.
      {"Esc",
       [](dlgPrinter& d) {
         d.oDClstPrinter->SetFocus();
         qvtest::PostEsc(d.Handle());
       }},
  };
  for (const Case& c : cases) {
    auto dialog = std::make_shared<dlgPrinter>(nullptr);
    ModalDriver<dlgPrinter> driver(c.act);
    dialog->Show();
    EXPECT_EQ(driver.acted, 1) << c.how;
    EXPECT_FALSE(driver.forced) << c.how;
    EXPECT_EQ(dialog->Result(), 1) << c.how;
    // The accessors answer after the dialog has closed.
    EXPECT_FALSE(dialog->Printer().empty()) << c.how;
    dialog->pshPrinter();  // a closed dialog does nothing
  }
}

TEST_F(PrinterDialog, EntriesFollowThePrintingSystem) {
  spooler.list = os::PrinterList{{{"Buero", "ipp://drucker/ipp/print"}, {"PDF", "cups-pdf:/"}}, "Buero"};
  auto dialog = std::make_shared<dlgPrinter>(nullptr);
  // "Laser 2" and "Fax" are gone; PDF takes the system's port.
  EXPECT_EQ(Entries(*dialog), (Texts{"PDF an cups-pdf:/", "Buero an ipp://drucker/ipp/print"}));
  EXPECT_EQ(dialog->oDCtxtPrinter->Caption(), "Buero an ipp://drucker/ipp/print");
  EXPECT_EQ(dialog->Printer(), "Buero");
  EXPECT_EQ(dialog->Driver(), "CUPS");
  EXPECT_EQ(dialog->Device(), "ipp://drucker/ipp/print");
  ClickEntry(*dialog, 1);
  EXPECT_EQ(spooler.defaultsSet, (Texts{"PDF"}));
  EXPECT_NE(WinIni().find("Device=PDF,CUPS,cups-pdf:/\r\n"), std::string::npos);
  dialog->Destroy();
}
