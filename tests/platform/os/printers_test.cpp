// The printing system's answers read, the CUPS client programs driven (by
// stand-ins of the test), and the ports that show no secret.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/os/printers.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;

namespace {

using Printers = std::vector<os::PrinterInfo>;

TEST(Printers, DeviceAddressesBecomePortsWithoutSecrets) {
  struct Case {
    const char* address;
    const char* port;
  };
  const Case cases[] = {
      {"ipp://drucker.local/ipp/print", "ipp://drucker.local/ipp/print"},
      {"smb://anna:geheim@server/laser", "smb://server/laser"},
      {"ipp://anna@server:631/printers/x", "ipp://server:631/printers/x"},
      {"socket://10.0.0.5:9100", "socket://10.0.0.5:9100"},
      {"usb://HP/LaserJet?serial=1,2", "usb://HP/LaserJet?serial=1%2C2"},
      {"http://server/a@b", "http://server/a@b"},  // an "@" in the path is no user
      {"cups-pdf:/", "cups-pdf:/"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::PortOfDeviceAddress(c.address), c.port) << c.address;
}

TEST(Printers, LpstatAnswersAreRead) {
  const std::string devices =
      "device for Laser: ipp://anna:geheim@drucker/ipp/print\n"
      "device for B\xC3\xBCro: socket://10.0.0.5:9100\r\n"
      "device for \xE6\x89\x93\xE5\x8D\xB0: usb://x\n"  // no Windows-1252 spelling
      "lpstat: irgendeine Meldung\n"
      "device for PDF: cups-pdf:/";
  EXPECT_EQ(os::ParseLpstatDevices(devices),
            (Printers{{"Laser", "ipp://drucker/ipp/print"}, {"Büro"_a, "socket://10.0.0.5:9100"}, {"PDF", "cups-pdf:/"}}));
  EXPECT_TRUE(os::ParseLpstatDevices("").empty());

  EXPECT_EQ(os::ParseLpstatDefault("system default destination: Laser\n"), "Laser");
  EXPECT_EQ(os::ParseLpstatDefault("system default destination: Laser/duplex\n"), "Laser");
  EXPECT_EQ(os::ParseLpstatDefault("no system default destination\n"), "");
  EXPECT_EQ(os::ParseLpstatDefault(""), "");
}

class CupsSpoolerTest : public ::testing::Test {
 protected:
  // A stand-in for a CUPS client program: a script in the test's folder.
  std::string Program(const std::string& name, const std::string& body) {
    const std::string native = dir.path() + "/" + name;
    ostest::WriteNative(native, "#!/bin/sh\n" + body);
    ::chmod(native.c_str(), 0700);
    return ostest::Win(native);
  }

  // An lpstat that answers -r, -v and -d with the texts given.
  std::string Lpstat(const std::string& scheduler, const std::string& devices, const std::string& destination,
                     int devicesStatus = 0) {
    return Program("lpstat", "case \"$1\" in\n"
                             "  -r) printf '" + scheduler + "' ;;\n"
                             "  -v) printf '" + devices + "'; exit " + std::to_string(devicesStatus) + " ;;\n"
                             "  -d) printf '" + destination + "' ;;\n"
                             "esac\n");
  }

  qvtest::TempDir dir;
};

TEST_F(CupsSpoolerTest, PrintersAndDefaultComeFromLpstat) {
  os::CupsPrintSpooler spooler(Lpstat("scheduler is running\\n",
                                      "device for Laser: ipp://a:b@drucker/ipp\\ndevice for PDF: cups-pdf:/\\n",
                                      "system default destination: PDF\\n"),
                               "lpoptions", 5000);
  auto list = spooler.Printers();
  ASSERT_TRUE(list) << list.status().message();
  EXPECT_EQ(list->printers, (Printers{{"Laser", "ipp://drucker/ipp"}, {"PDF", "cups-pdf:/"}}));
  EXPECT_EQ(list->defaultPrinter, "PDF");
}

TEST_F(CupsSpoolerTest, SchedulerDecidesBetweenNoPrintersAndNoAnswer) {
  // Running, but lpstat -v fails as CUPS does when no printer is set up.
  os::CupsPrintSpooler empty(Lpstat("scheduler is running\\n", "", "no system default destination\\n", 1),
                             "lpoptions", 5000);
  auto list = empty.Printers();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->printers.empty());
  EXPECT_EQ(list->defaultPrinter, "");

  os::CupsPrintSpooler stopped(Lpstat("scheduler is not running\\n", "device for X: y\\n", ""), "lpoptions", 5000);
  EXPECT_FALSE(stopped.Printers());
  os::CupsPrintSpooler missing(ostest::Win(dir.path() + "/kein-lpstat"), "lpoptions", 5000);
  EXPECT_FALSE(missing.Printers());
}

TEST_F(CupsSpoolerTest, DefaultIsSetThroughLpoptions) {
  const std::string log = dir.path() + "/lpoptions.log";
  const std::string lpoptions = Program("lpoptions", "printf '%s|' \"$@\" > '" + log + "'\n");
  os::CupsPrintSpooler spooler("lpstat", lpoptions, 5000);
  EXPECT_TRUE(spooler.SetDefaultPrinter("Laser"));
  EXPECT_EQ(ostest::ReadNative(log), "-d|Laser|");

  // A name that is no printer name starts nothing.
  for (const char* name : {"", "-p", "a b", "a/b", "a\\b", "a#b", "a'b"}) {
    std::remove(log.c_str());
    EXPECT_FALSE(spooler.SetDefaultPrinter(name)) << name;
    EXPECT_FALSE(ostest::NativeExists(log)) << name;
  }
}

TEST(Printers, SeamIsReplaceable) {
  os::FixedPrintSpooler fixed;
  fixed.list = os::PrinterList{{{"A", "x"}}, "A"};
  {
    os::ScopedPrintSpooler scoped(fixed);
    EXPECT_EQ(&os::GetPrintSpooler(), &fixed);
    EXPECT_TRUE(os::GetPrintSpooler().SetDefaultPrinter("B"));
  }
  EXPECT_EQ(&os::GetPrintSpooler(), &os::SystemPrintSpooler());
  EXPECT_EQ(fixed.defaultsSet, std::vector<std::string>{"B"});
  EXPECT_EQ(fixed.list->defaultPrinter, "B");
}

}  // namespace
