// The printing device: its device text taken apart, and its setup through
// the presenter seam.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/gui/printing_device.h"

namespace gui = platform::gui;

TEST(PrintingDevice, DeviceTextNamesPrinterDriverAndPort) {
  struct Case {
    const char* device;
    const char* printer;
    const char* driver;
    const char* port;
  };
  const Case cases[] = {
      {"Laser,CUPS,ipp://drucker/ipp", "Laser", "CUPS", "ipp://drucker/ipp"},
      {"Laser,winspool,Ne00:,15,45", "Laser", "winspool", "Ne00:,15,45"},
      {"Laser,winspool", "Laser", "winspool", ""},
      {"Laser", "Laser", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    gui::PRINTINGDEVICE device(c.device);
    EXPECT_EQ(device.Device(), c.device);
    EXPECT_EQ(device.Printer(), c.printer) << c.device;
    EXPECT_EQ(device.Driver(), c.driver) << c.device;
    EXPECT_EQ(device.Port(), c.port) << c.device;
  }
}

TEST(PrintingDevice, SetupGoesThroughThePresenter) {
  gui::RecordingPrinterSetupPresenter presenter;
  gui::ScopedPrinterSetupPresenter scoped(presenter);
  QWidget owner;
  gui::PRINTINGDEVICE device("Laser,CUPS,ipp://drucker/ipp");
  EXPECT_TRUE(device.Setup(&owner));
  presenter.confirm = false;
  EXPECT_FALSE(device.send("SETUP").AsLogical());
  ASSERT_EQ(presenter.requests.size(), 2u);
  EXPECT_EQ(presenter.requests[0].printer, "Laser");
  EXPECT_EQ(presenter.requests[0].driver, "CUPS");
  EXPECT_EQ(presenter.requests[0].port, "ipp://drucker/ipp");
  EXPECT_EQ(presenter.requests[0].owner, &owner);
  EXPECT_EQ(presenter.requests[1].owner, nullptr);

  // Without a printer name there is nothing to set up.
  presenter.confirm = true;
  EXPECT_FALSE(gui::PRINTINGDEVICE(",CUPS,x").Setup());
  EXPECT_EQ(presenter.requests.size(), 2u);
}
