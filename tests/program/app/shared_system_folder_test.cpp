// Stations of one office: each has a data folder of its own whose App.ini
// names one shared system folder ([System] PathSys). A claim in a shared
// folder then comes out the same at every station, with the base rates of
// the shared table, also a rate another station added.

#include <gtest/gtest.h>

#include <filesystem>

#include "bookings_fixture.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "platform/os/path.h"
#include "program/app/parameter_dialog.h"
#include "program/calc/buchg.h"

namespace qvtest_app {
namespace {

using rt::Symbol;
using rt::Value;

class SharedSystemFolderTest : public BookingsWindowTest {
 protected:
  void SetUp() override {
    BookingsWindowTest::SetUp();
    for (const char* folder : {"office", "office/SYS", "office/Akten", "A", "B"})
      std::filesystem::create_directory(NativePath(folder));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/data/system"))
      std::filesystem::copy_file(entry.path(), NativePath("office/SYS/" + entry.path().filename().string()));
    const std::string sys = os::WindowsPathOf(NativePath("office/SYS")).value();
    for (const char* station : {"A", "B"})
      WriteFile(std::string(station) + "/App.ini", "[System]\r\nPathSys=" + sys + "\\\r\n");
    claimFile_ = os::WindowsPathOf(NativePath("office/Akten")).value() + "\\KLAGE.DBF";
    MakeClaimOf10000(NativePath("office/Akten/KLAGE.DBF"), claimFile_);
  }

  // The program started in a station's data folder: the claim file opened,
  // "&Forderung berechnen" up to 31.12.2024; the total claim.
  double TotalAt(const char* station) {
    shell->Destroy();
    Pump();
    std::filesystem::current_path(NativePath(station));
    app = std::make_shared<quorvell::MYAPP>();
    rt::SetMyAppObject(app);
    app->SETGLOBALS();
    EXPECT_EQ(app->pathSys, rt::Upper(os::WindowsPathOf(NativePath("office/SYS")).value()) + "\\");
    shell = std::make_shared<WINSHELL>(app.get());
    files.Answer({claimFile_, false});
    shell->FILEOPEN();
    DTATABAUTOR* window = Window();
    EXPECT_NE(window, nullptr) << LastBox();
    if (window == nullptr) return 0.0;
    modal.part = [](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<quorvell::DLGFORDGPARAM&>(dialog);
      parameters.oDCSLEBERDATUM->SetTextValue("31.12.2024");
      parameters.oDCCMBAUSGABE->SetCurrentItemNo(1);
      parameters.oCCPSHWEITER->Click();
    };
    window->PSHBERECHNEN();
    modal.part = nullptr;
    EXPECT_FALSE(app->error) << LastBox();
    const double total = app->gBetrag;
    window->Destroy();
    Pump();
    app->file.clear();
    return total;
  }

  std::string claimFile_;
};

TEST_F(SharedSystemFolderTest, TwoStationsComputeAClaimWithTheSameRates) {
  const double before = TotalAt("B");
  EXPECT_GT(before, 10000.0);

  // Station A adds a base rate of 9,50 % from 01.07.2024.
  std::filesystem::current_path(NativePath("A"));
  app = std::make_shared<quorvell::MYAPP>();
  rt::SetMyAppObject(app);
  app->SETGLOBALS();
  {
    quorvell::DBBASISZINS rates;
    ASSERT_TRUE(rates.Append());
    rates.FieldPut(Value(Symbol("BZVON")), Value(rt::Date::FromYmd(2024, 7, 1)));
    rates.FieldPut(Value(Symbol("BZSATZ")), Value(9.5));
    ASSERT_TRUE(rates.Commit());
    rates.Close();
  }

  const double atA = TotalAt("A");
  const double atB = TotalAt("B");
  EXPECT_EQ(atA, atB);
  EXPECT_GT(atB, before);
  // Neither station keeps a base-rate table of its own.
  for (const char* station : {"A", "B"})
    EXPECT_FALSE(std::filesystem::exists(NativePath(std::string(station) + "/bzins.qvd"))) << station;
}

}  // namespace
}  // namespace qvtest_app
