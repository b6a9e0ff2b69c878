// The wrapper around every entry from Qt and the default error handler.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include "platform/gui/box.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/protect.h"
#include "platform/os/path.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

// A form whose PSHOK runs what the test gives it.
class ActionForm : public gui::DialogWindow {
 public:
  ActionForm() : DialogWindow(nullptr, gui::ResourceId::Library("QVTEST_WD"), false) {
    ok = std::make_shared<gui::PushButton>(*this, 104);
    ok->SetHyperLabel(platform::data::HyperLabel("PSHOK"));
  }
  void PSHOK() {
    ++calls;
    action(calls);
    ++finished;
  }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("ACTIONFORM", &DialogWindow::StaticClass())
                                    .Def<rt::AnswersNil<&ActionForm::PSHOK>>("PSHOK");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  void KeyDown(gui::Event&) override { action(++calls); }

  std::shared_ptr<gui::PushButton> ok;
  std::function<void(int call)> action = [](int) {};
  int calls = 0;
  int finished = 0;
};

class ProtectTest : public testing::Test {
 protected:
  void SetUp() override {
    gui::InstallDefaultErrorHandler();
    rt::SetQuitHandler([this] { ++quits; });
    logFolder = std::filesystem::temp_directory_path() /
                ("qv_protect_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(logFolder);
    gui::SetErrorLogPath(*platform::os::WindowsPathOf((logFolder / "ERROR.LOG").string()));
    form = std::make_shared<ActionForm>();
    form->Show();
  }
  void TearDown() override {
    form->Destroy();
    gui::SetErrorLogPath("");
    rt::SetQuitHandler([] { ADD_FAILURE() << "the program was asked to end"; });
    std::filesystem::remove_all(logFolder);
  }

  // Clicks PSHOK from the Qt event loop, as the user does.
  void ClickFromTheLoop() {
    QTimer::singleShot(0, form->ok->Handle(), [this] { form->ok->Click(); });
    QCoreApplication::processEvents();
  }

  std::string Log() const {
    std::ifstream in(logFolder / "ERROR.LOG", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scoped{boxes};
  std::shared_ptr<ActionForm> form;
  std::filesystem::path logFolder;
  int quits = 0;
};

}  // namespace

TEST_F(ProtectTest, RuntimeErrorInASlotShowsTheErrorBoxAndStopsThere) {
  rt::ManualClock clock(rt::LocalTime{rt::Date::FromYmd(2024, 3, 5), 14, 7, 9});
  rt::ScopedClock scopedClock(clock);
  boxes.Answer(gui::BoxReply::Ignore);
  form->action = [](int) { throw rt::RuntimeError("Tabelle beschädigt"_a); };
  ClickFromTheLoop();  // an exception that crossed Qt would end the program here

  EXPECT_EQ(form->calls, 1);
  EXPECT_EQ(form->finished, 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const auto& box = boxes.Boxes()[0];
  EXPECT_EQ(box.caption, "Quorvell: Laufzeitfehler");
  EXPECT_EQ(box.text.rfind("Tabelle beschädigt\r\n"_a, 0), 0u) << box.text;
  EXPECT_EQ(box.style,
            gui::kBoxAbortRetryIgnore | gui::kBoxDefaultButton3 | gui::kBoxIconStop | gui::kBoxTaskModal);
  EXPECT_EQ(quits, 0);
  // The log is UTF-8: ä is two bytes there.
  EXPECT_EQ(Log(), "05.03.2024 14:07:09 Tabelle besch\xC3\xA4" "digt\r\n");

  // The window goes on working.
  form->action = [](int) {};
  ClickFromTheLoop();
  EXPECT_EQ(form->finished, 1);
}

TEST_F(ProtectTest, RetryRunsTheHandlerAgainAndQuitEndsTheProgram) {
  boxes.Answer(gui::BoxReply::Retry);
  form->action = [](int call) {
    if (call == 1) throw rt::RuntimeError("einmal");
  };
  ClickFromTheLoop();
  EXPECT_EQ(form->calls, 2);
  EXPECT_EQ(form->finished, 1);
  EXPECT_EQ(boxes.Boxes().size(), 1u);

  boxes.Answer(gui::BoxReply::Abort);
  form->action = [](int) { throw rt::RuntimeError("immer"); };
  ClickFromTheLoop();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_NE(Log().find("einmal\r\n"), std::string::npos);
  EXPECT_NE(Log().find("immer\r\n"), std::string::npos);
}

// Esc at the run-time error box (a box dismissed unanswered) goes on as
// "Ignorieren" does: the program never ends on it.
TEST_F(ProtectTest, EscAtTheErrorBoxGoesOnAndNeverEndsTheProgram) {
  form->action = [](int) { throw rt::RuntimeError("Tabelle gesperrt"); };
  ClickFromTheLoop();
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(quits, 0);
  form->action = [](int) {};
  ClickFromTheLoop();
  EXPECT_EQ(form->finished, 1);
}

// A path in the error reads as the user spells it, in the box and in the
// log, whose text is UTF-8; the box's default button is Ignorieren.
TEST_F(ProtectTest, TheErrorNamesPathsInTheUsersSpellingAndDefaultsToIgnore) {
  const std::filesystem::path file = logFolder / "Akte Meier Gr\xC3\xB6\xC3\x9F" "e.dbf";
  std::ofstream(file) << "x";
  const std::string windows = *platform::os::WindowsPathOf(file.string());
  ASSERT_EQ(windows.rfind("Z:\\", 0), 0u);
  const std::string native = rt::Utf8ToCp1252(file.string());
  boxes.Answer(gui::BoxReply::Ignore);
  form->action = [&](int) {
    throw rt::RuntimeError("Zahl zu groß für Feld BBETRAG (N 13,2) in "_a + windows + ": 12345678901.00");
  };
  ClickFromTheLoop();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const auto& box = boxes.Boxes()[0];
  EXPECT_EQ(box.text.rfind("Zahl zu groß für Feld BBETRAG (N 13,2) in "_a + native + ": 12345678901.00\r\n", 0), 0u)
      << box.text;
  EXPECT_EQ(box.style & gui::kBoxDefaultMask, gui::kBoxDefaultButton3);
  EXPECT_EQ(quits, 0);
  const std::string logged = "Zahl zu gro\xC3\x9F f\xC3\xBCr Feld BBETRAG (N 13,2) in " + file.string() + ": 12345678901.00";
  EXPECT_NE(Log().find(logged + "\r\n"),
            std::string::npos)
      << Log();
}

TEST_F(ProtectTest, BreakEndsTheHandlerQuietly) {
  form->action = [](int) { throw rt::Break(); };
  ClickFromTheLoop();
  EXPECT_EQ(form->calls, 1);
  EXPECT_EQ(form->finished, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ProtectTest, EveryEntryFromQtIsProtected) {
  // An event handler: a key that reaches the form's KeyDown.
  boxes.Answer(gui::BoxReply::Ignore);
  form->action = [](int) { throw std::out_of_range("Index außerhalb"_a); };
  form->Handle()->setFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(form->Handle(), &key);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("Index außerhalb"_a, 0), 0u);

  // A slot connected through ConnectProtected.
  boxes.Answer(gui::BoxReply::Ignore);
  QTimer timer;
  timer.setSingleShot(true);
  int ran = 0;
  gui::ConnectProtected(&timer, &QTimer::timeout, form->Handle(), [&] {
    ++ran;
    throw rt::RuntimeError("im Zeitgeber");
  });
  timer.start(0);
  QElapsedTimer guard;
  guard.start();
  while (ran == 0 && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text.rfind("im Zeitgeber", 0), 0u);
  EXPECT_EQ(quits, 0);

  // Protect itself reports whether the body ran to its end.
  EXPECT_TRUE(gui::Protect([] {}));
  EXPECT_FALSE(gui::Protect([] { throw rt::Break(); }));
}
