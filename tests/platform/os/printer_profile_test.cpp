// win.ini's printer entries brought in step with the printing system:
// printers added, changed and removed, the default printer, names an entry
// cannot hold, and a file left alone when the system cannot be asked.
#include <gtest/gtest.h>

#include "platform/os/printer_profile.h"
#include "platform/os/printers.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;

namespace {

class PrinterProfileTest : public ::testing::Test {
 protected:
  std::string Read() const { return ostest::ReadNative(native); }

  qvtest::TempDir dir;
  std::string native = dir.path() + "/win.ini";
  std::string file = ostest::Win(native);
  os::FixedPrintSpooler spooler;
  os::ScopedPrintSpooler scoped{spooler};
};

TEST_F(PrinterProfileTest, EntriesFollowThePrinters) {
  ostest::WriteNative(native,
                      "; Windows-Einstellungen\r\n"
                      "[windows]\r\n"
                      "Device=Alt,winspool,LPT1:\r\n"
                      "load=\r\n"
                      "[PrinterPorts]\r\n"
                      "Alt=winspool,LPT1:,15,45\r\n"
                      "pdf=CUPS,alt:/\r\n"
                      "[Mail]\r\n"
                      "MAPI=1\r\n");
  spooler.list = os::PrinterList{{{"Laser", "ipp://drucker/ipp"},
                                  {"PDF", "cups-pdf:/"},
                                  {"Komma,Name", "x"},
                                  {"Gleich=Name", "x"},
                                  {"[Klammer", "x"},
                                  {" Blank", "x"},
                                  {"laser", "doppelt"}},
                                 "Laser"};
  EXPECT_TRUE(os::UpdatePrinterProfile(file));
  EXPECT_EQ(Read(),
            "; Windows-Einstellungen\r\n"
            "[windows]\r\n"
            "Device=Laser,CUPS,ipp://drucker/ipp\r\n"
            "load=\r\n"
            "[PrinterPorts]\r\n"
            "pdf=CUPS,cups-pdf:/\r\n"
            "Laser=CUPS,ipp://drucker/ipp\r\n"
            "[Mail]\r\n"
            "MAPI=1\r\n");

  // Nothing changed since: the file stays byte for byte.
  const std::string before = Read();
  EXPECT_TRUE(os::UpdatePrinterProfile(file));
  EXPECT_EQ(Read(), before);
}

TEST_F(PrinterProfileTest, DefaultIsWrittenOnlyWhenTheSystemNamesOne) {
  ostest::WriteNative(native, "[Windows]\r\nDevice=Alt,winspool,LPT1:\r\n");
  spooler.list = os::PrinterList{{{"PDF", "cups-pdf:/"}}, ""};
  EXPECT_TRUE(os::UpdatePrinterProfile(file));
  EXPECT_EQ(Read(), "[Windows]\r\nDevice=Alt,winspool,LPT1:\r\n[PrinterPorts]\r\nPDF=CUPS,cups-pdf:/\r\n");

  // A default the entries cannot hold is not written either.
  spooler.list = os::PrinterList{{{"PDF", "cups-pdf:/"}, {"A,B", "x"}}, "A,B"};
  EXPECT_TRUE(os::UpdatePrinterProfile(file));
  EXPECT_EQ(Read(), "[Windows]\r\nDevice=Alt,winspool,LPT1:\r\n[PrinterPorts]\r\nPDF=CUPS,cups-pdf:/\r\n");
}

TEST_F(PrinterProfileTest, NoAnswerLeavesTheFileAlone) {
  const std::string text = "[PrinterPorts]\r\nLaser=winspool,Ne00:\r\n";
  ostest::WriteNative(native, text);
  EXPECT_FALSE(os::UpdatePrinterProfile(file));
  EXPECT_EQ(Read(), text);

  // No printers at all: the section empties.
  spooler.list = os::PrinterList{};
  EXPECT_TRUE(os::UpdatePrinterProfile(file));
  EXPECT_EQ(Read(), "[PrinterPorts]\r\n");
}

}  // namespace
