// The start sequence: settings, the check for a running instance, the
// splash window, the shell, the terms of use, the main loop and the end.

#include <gtest/gtest.h>

#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include "library/util/global_registry.h"
#include "library/util/ini_file.h"
#include "platform/gui/drawing.h"
#include "platform/gui/instance_channel.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/text.h"
#include "program/app/about_box.h"
#include "program/app/app_start.h"
#include "program/app/terms_dialog.h"
#include "tests/program/app/app_fixture.h"
#include "tests/support/env.h"

namespace {

using namespace qvtest_app;
namespace q = quorvell;

class StartTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    MadeShells().clear();
    // The start tidies the temporary folder: the test's own.
    cache_ = std::make_unique<qvtest::ScopedEnv>("XDG_CACHE_HOME", NativePath("cache"));
  }
  // The terms are accepted in the dialog.
  void AcceptTerms() {
    modal.part = [](gui::DialogWindow& dialog) {
      auto& terms = dynamic_cast<q::DLGAGSB&>(dialog);
      terms.oDCCHECKBOXAGSB->SetChecked(true);
      terms.PSHWEITER();
    };
  }
  std::unique_ptr<qvtest::ScopedEnv> cache_;

  std::shared_ptr<TestShell> LastShell() const {
    return MadeShells().empty() ? nullptr : MadeShells().back().lock();
  }
  std::string Ini(const char* section, const char* key) const {
    return tessaral::IniFile(Folder() + "\\App.ini").GetString(section, key);
  }
  // A window of a program that runs already: its shell's title.
  std::shared_ptr<gui::ShellWindow> RunningShell(const std::string& title) {
    auto running = std::make_shared<gui::ShellWindow>();
    running->SetCaption(title);
    running->Show(gui::SW_SHOWMINIMIZED);
    Pump();
    return running;
  }
};

TEST_F(StartTest, AcceptedTermsRunTheMainLoopAndEveryThingEndsAfterIt) {
  AcceptTerms();
  tessaral::SetGlobal("EDITFONT", rt::Value(std::make_shared<gui::FONT>(gui::FontFamily::Modern, 9, "Courier New")));
  std::weak_ptr<TestShell> seen;
  loop.part = [&](q::MYAPP& running) {
    auto shell = LastShell();
    ASSERT_NE(shell, nullptr);
    seen = shell;
    EXPECT_EQ(running.Shell(), shell);
    EXPECT_EQ(shell->Owner(), &running);
    EXPECT_TRUE(shell->IsVisible());
    EXPECT_EQ(shell->startWindows, 1);  // just before the loop
    EXPECT_EQ(modal.runs, 1);           // the terms came first
    // The splash stays on top while start-up goes on.
    auto splash = running.Splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->IsVisible());
    EXPECT_TRUE(splash->IsTopMost());
    EXPECT_FALSE(splash->oCCpshOk->IsVisible());
    // A later start hears the shell's title on the channel.
    EXPECT_TRUE(gui::IsServedHere(gui::InstanceChannel()));
    const std::string channel = gui::InstanceChannel();
    auto asked = std::async(std::launch::async, [channel] { return gui::QueryRunningTitle(channel, 5000); });
    QElapsedTimer guard;
    guard.start();
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && guard.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(asked.get(), std::optional<std::string>("Hauptfenster von Quorvell"));
  };

  const std::shared_ptr<q::MYAPP> started = q::START();
  EXPECT_EQ(rt::GetMyAppObject(), started);
  EXPECT_EQ(loop.runs, 1);
  EXPECT_EQ(clock_.TotalSlept(), 1000u);  // the splash held start-up for a second
  EXPECT_EQ(Ini("System", "Agsb"), "1");
  // The shell was closed and let go of; the global objects are released.
  EXPECT_EQ(started->Shell(), nullptr);
  EXPECT_TRUE(seen.expired());
  EXPECT_TRUE(tessaral::GetGlobal("EDITFONT").IsNil());
  EXPECT_FALSE(gui::IsServedHere(gui::InstanceChannel()));

  // The splash closes itself when its one-shot timer expires.
  auto splash = started->Splash();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->HasTimer(q::DLGABOUT::kSplashTimer));
  gui::Event expired{gui::WM_TIMER, q::DLGABOUT::kSplashTimer};
  splash->Dispatch(expired);
  EXPECT_TRUE(splash->IsDestroyed());
}

TEST_F(StartTest, RefusedTermsCloseTheShownShellWithoutTheMainLoop) {
  boxes.Answer(gui::BoxReply::Yes);  // "Möchten Sie das Programm wirklich abbrechen?"
  bool shownDuringTerms = false;
  modal.part = [&](gui::DialogWindow& dialog) {
    auto shell = LastShell();
    shownDuringTerms = shell != nullptr && shell->IsVisible();
    EXPECT_EQ(dialog.Owner(), shell.get());
    dynamic_cast<q::DLGAGSB&>(dialog).PSHABBRUCH();
  };
  std::weak_ptr<TestShell> shell;
  RegisterTestShell();
  app->START();
  ASSERT_FALSE(MadeShells().empty());
  shell = MadeShells().back();
  EXPECT_TRUE(shownDuringTerms);
  EXPECT_EQ(loop.runs, 0);
  EXPECT_TRUE(shell.expired());  // closed and dropped
  EXPECT_EQ(Ini("System", "Agsb"), "");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Möchten Sie das Programm wirklich abbrechen?"_a);
}

TEST_F(StartTest, StartWindowAndCloseReachTheShell) {
  WriteFile("App.ini", "[System]\r\nAgsb=1\r\n");
  int startWindows = -1, closesBefore = -1;
  std::shared_ptr<TestShell> kept;
  loop.part = [&](q::MYAPP&) {
    kept = LastShell();
    startWindows = kept->startWindows;
    closesBefore = kept->closes;
  };
  app->START();
  EXPECT_EQ(modal.runs, 0);  // accepted before: no terms dialog
  EXPECT_EQ(startWindows, 1);
  EXPECT_EQ(closesBefore, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->closes, 1);
  EXPECT_TRUE(kept->IsDestroyed());
  // The shell's close asked the application to end its loop.
  EXPECT_TRUE(app->QuitRequested());
}

// At start the documents written into the temporary folder more than a
// week before go; younger ones, and every file that is not such a document
// (above all the copy of a claim file never saved), stay.
TEST_F(StartTest, DocumentsOlderThanAWeekAreRemovedAtStart) {
  WriteFile("App.ini", "[System]\r\nAgsb=1\r\n");
  struct Case {
    const char* name;
    long ageSeconds;
    bool kept;
  };
  constexpr long kDay = 24 * 60 * 60;
  const Case cases[] = {
      {"1234.PDF", 8 * kDay, false},
      {"98765.htm", 7 * kDay + 60, false},
      {"4711.RTF", 30 * kDay, false},
      {"5.HTM", 7 * kDay - 60, true},
      {"4712.PDF", 0, true},
      {"1000_FGGEN.qvd", 30 * kDay, true},  // a new claim file, never saved
      {"1000_FGGEN.ini", 30 * kDay, true},
      {"1000_FGGEN.ntx", 30 * kDay, true},
      {"Akte.PDF", 30 * kDay, true},  // not a name the program gives
      {"4711.TXT", 30 * kDay, true},
      {"4711.PDF.bak", 30 * kDay, true},
  };
  const std::string folder = NativePath("cache") + "/quorvell/tmp";
  std::filesystem::create_directories(folder);
  // The clock's time (05.03.2024 09:07:03) in seconds of the system.
  std::tm now{};
  now.tm_year = 2024 - 1900;
  now.tm_mon = 2;
  now.tm_mday = 5;
  now.tm_hour = 9;
  now.tm_min = 7;
  now.tm_sec = 3;
  now.tm_isdst = -1;
  const std::time_t clockNow = std::mktime(&now);
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    std::ofstream(path) << "x";
    const timeval times[2] = {{clockNow - c.ageSeconds, 0}, {clockNow - c.ageSeconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
  }
  std::filesystem::create_directory(folder + "/1111.PDF");  // a folder is no document

  bool removedBeforeTheLoop = false;
  loop.part = [&](q::MYAPP&) { removedBeforeTheLoop = !std::filesystem::exists(folder + "/1234.PDF"); };
  app->START();
  EXPECT_TRUE(removedBeforeTheLoop);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder + "/" + c.name), c.kept) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/1111.PDF"));
}

TEST_F(StartTest, ShellClosedByTheUserIsNotClosedTwice) {
  WriteFile("App.ini", "[System]\r\nAgsb=1\r\n");
  std::shared_ptr<TestShell> kept;
  loop.part = [&](q::MYAPP&) {
    kept = LastShell();
    EXPECT_TRUE(kept->EndWindow());
  };
  app->START();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->closes, 1);
}

TEST_F(StartTest, RunningInstanceEndsTheSecondStart) {
  struct Case {
    const char* iniLine;  // [System] CheckStartAus
    bool checked;
  };
  const Case cases[] = {{"", true},
                        {"CheckStartAus=\r\n", true},
                        {"CheckStartAus=0\r\n", true},
                        {"CheckStartAus=nein\r\n", true},
                        {"CheckStartAus=ja\r\n", false},
                        {"CheckStartAus=E\r\n", false},
                        {"CheckStartAus=.T.\r\n", false}};
  WriteFile("App.ini", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iniLine);
    WriteFile("App.ini", std::string("[System]\r\nAgsb=1\r\n") + c.iniLine);
    auto running = RunningShell("Hauptfenster von Quorvell");
    ASSERT_TRUE(running->IsIconic());
    boxes.Clear();
    MadeShells().clear();
    loop.runs = 0;
    clock_.Set({rt::Date::FromYmd(2024, 4, 1), 10, 11, 12, 0});

    auto second = std::make_shared<q::MYAPP>();
    rt::SetMyAppObject(second);
    second->START();
    // App.ini is rewritten either way.
    EXPECT_EQ(Ini("App", "StartDatum"), "01.04.2024");
    EXPECT_EQ(Ini("App", "StartZeit"), "10:11:12");
    if (c.checked) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].caption, "Information");
      EXPECT_EQ(boxes.Boxes()[0].text, "Quorvell läuft bereits!"_a);
      EXPECT_FALSE(running->IsIconic());  // restored and brought to the front
      EXPECT_TRUE(MadeShells().empty());  // no shell
      EXPECT_EQ(second->Splash(), nullptr);  // no splash
      EXPECT_EQ(loop.runs, 0);
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(MadeShells().size(), 1u);
      EXPECT_EQ(loop.runs, 1);
    }
    running->Destroy();
    if (auto splash = second->Splash()) splash->Destroy();
    Pump();
  }
}

TEST_F(StartTest, ShellWithAnotherTitleDoesNotCount) {
  WriteFile("App.ini", "[System]\r\nAgsb=1\r\n");
  // A view command of the bookings window replaced the title; the prefix
  // is compared with its letter case.
  auto running = RunningShell("Umschaltung in die zweite Lasche");
  auto other = RunningShell("hauptfenster von Quorvell");
  app->START();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(loop.runs, 1);
}

TEST_F(StartTest, ShellPlacementFollowsTheScreenWidth) {
  // What the window system makes of the two placements by hand.
  auto byDefault = std::make_shared<gui::ShellWindow>();
  byDefault->Show(gui::SW_SHOWNORMAL);
  auto bySize = std::make_shared<gui::ShellWindow>();
  bySize->SetSize({812, 615});
  bySize->Show();

  auto narrow = std::make_shared<gui::ShellWindow>();
  q::PlaceShell(*narrow, 811);
  auto wide = std::make_shared<gui::ShellWindow>();
  q::PlaceShell(*wide, 812);
  Pump();
  EXPECT_TRUE(narrow->IsVisible());
  EXPECT_TRUE(wide->IsVisible());
  EXPECT_EQ(narrow->Size(), byDefault->Size());
  EXPECT_EQ(wide->Size(), bySize->Size());
  EXPECT_NE(wide->Size(), narrow->Size());
  // Centred on the screen, not left at (100, 90): the offscreen screen is
  // narrower than the shell, so it reaches out on both sides alike.
  const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
  EXPECT_NEAR(wide->Origin().x, (screenWidth - wide->Size().width) / 2, 3);
  for (auto* w : {byDefault.get(), bySize.get(), narrow.get(), wide.get()}) w->Destroy();
}

}  // namespace
