#pragma once
// Shared pieces of the application tests: a fresh current folder, a clock
// that stands still, scripted boxes, a recording launcher, a single-instance
// channel of the test's own, seams for the modal dialogs and the main loop,
// and a stand-in for the program's shell window registered as WINSHELL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include "library/shell/win_shell_abstract.h"
#include "platform/gui/box.h"
#include "platform/gui/top_level.h"
#include "platform/os/launcher.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "program/app/app_object.h"
#include "program/app/code_pickers.h"
#include "program/app/main_loop.h"
#include "program/app/modal_run.h"
#include "program/app/register.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_input.h"

namespace qvtest_app {

namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace os = platform::os;

using qvtest::Pump;

// A key as the user presses it, to the open pop-up or the focus widget
// through Qt's shortcut handling.
inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
  Pump();
}

// Runs the call protected with every run-time error added to `errors` and
// going on as after "Ignorieren" (no box); the default handling holds again
// afterwards. True when the call ran to its end.
inline bool RunIgnoringErrors(const std::function<void()>& call, std::vector<std::string>& errors) {
  struct Handler {
    explicit Handler(std::vector<std::string>& errors) {
      rt::SetErrorHandler([&errors](const rt::RuntimeError& error) {
        errors.push_back(error.what());
        return rt::ErrorAction::Ignore;
      });
    }
    ~Handler() { rt::SetErrorHandler(nullptr); }
  } handler(errors);
  return rt::RunProtected(call);
}

// The stand-in for the program's shell: the library's shell with the hook
// the start sequence calls, counting what START does to it.
class TestShell : public tessaral::winShellAbstract {
 public:
  explicit TestShell(rt::Object* owner) : winShellAbstract(owner) {}

  void STARTWINDOW() { ++startWindows; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("WINSHELL", &winShellAbstract::StaticClass())
                                    .Def<rt::AnswersNil<&TestShell::STARTWINDOW>>("STARTWINDOW");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  void Close(gui::Event& event) override {
    ++closes;
    winShellAbstract::Close(event);
  }

  int startWindows = 0;
  int closes = 0;
};

// The shells START made, the last one last.
inline std::vector<std::weak_ptr<TestShell>>& MadeShells() {
  static std::vector<std::weak_ptr<TestShell>> made;
  return made;
}

inline void RegisterTestShell() {
  rt::ClassRegistry::Register("WINSHELL", [](rt::Args a) -> std::shared_ptr<rt::Object> {
    auto shell = std::make_shared<TestShell>(rt::Arg(a, 0).AsObject().get());
    shell->SetCaption("Hauptfenster von " + rt::AppText("CAPTION"));
    MadeShells().push_back(shell);
    return shell;
  });
}

// Plays the user's part on a modal dialog; without a part, the dialog just
// ends.
class TestModalRunner : public quorvell::ModalRunner {
 public:
  void Run(gui::DialogWindow& dialog) override {
    ++runs;
    if (part) {
      part(dialog);
    } else {
      dialog.EndDialog(0);
    }
  }
  std::function<void(gui::DialogWindow&)> part;
  int runs = 0;
};

// The main loop: plays the user's part and returns.
class TestMainLoop : public quorvell::MainLoop {
 public:
  void Run(quorvell::MYAPP& app) override {
    ++runs;
    if (part) part(app);
  }
  std::function<void(quorvell::MYAPP&)> part;
  int runs = 0;
};

// A test in a fresh current folder with every seam replaced; `app` is the
// installed application object.
class AppTest : public testing::Test {
 protected:
  AppTest()
      : clock_(rt::LocalTime{rt::Date::FromYmd(2024, 3, 5), 9, 7, 3, 0}),
        scopedClock_(clock_),
        scopedBoxes_(boxes),
        scopedLauncher_(launcher),
        scopedModal_(modal),
        scopedLoop_(loop) {}

  void SetUp() override {
    quorvell::RegisterAppClasses();
    RegisterTestShell();
    savedFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    savedChannel_ = gui::InstanceChannel();
    gui::SetInstanceChannel(dir_.path() + "/instance");
    app = std::make_shared<quorvell::MYAPP>();
    rt::SetMyAppObject(app);
  }

  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (gui::Window* window = gui::Window::FromHandle(w)) window->Destroy();
    Pump();
    rt::SetMyAppObject(nullptr);
    app.reset();
    gui::SetInstanceChannel(savedChannel_);
    std::filesystem::current_path(savedFolder_);
  }

  // The next modal dialog is a code picker: the row with the text is chosen
  // and taken.
  void NextPick(const std::string& text) {
    modal.part = [text](gui::DialogWindow& dialog) {
      auto& picker = dynamic_cast<quorvell::CodePickerForm&>(dialog);
      const int row = picker.oDCList->FindItem(text);
      ASSERT_NE(row, 0) << text;
      picker.oDCList->SetCurrentItemNo(row);
      picker.oCCPSHUEBERNEHMEN->Click();
    };
  }

  // The Windows path of the test's folder, as the program sees it.
  std::string Folder() const { return os::WindowsPathOf(dir_.path()).value(); }
  std::string NativePath(const std::string& name) const { return dir_.path() + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(NativePath(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(NativePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  qvtest::TempDir dir_;
  rt::ScopedSettings settings_;
  rt::ManualClock clock_;
  rt::ScopedClock scopedClock_;
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes_;
  os::RecordingLauncher launcher;
  os::ScopedLauncher scopedLauncher_;
  TestModalRunner modal;
  quorvell::ScopedModalRunner scopedModal_;
  TestMainLoop loop;
  quorvell::ScopedMainLoop scopedLoop_;
  std::shared_ptr<quorvell::MYAPP> app;

 private:
  std::filesystem::path savedFolder_;
  std::string savedChannel_;
};

}  // namespace qvtest_app
