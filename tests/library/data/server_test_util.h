#pragma once
// Helpers for the table-server tests: an application object with its ini
// file in a scratch folder, boxes answered by a script that may act while
// the box is up, a log hook that records, and no work area left open.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "tests/platform/dbf/work_area_test_util.h"
#include "tests/support/env.h"

namespace servertest {

namespace gui = platform::gui;
namespace rt = platform::runtime;

// An array value of the items: a row of a server's field or index list.
inline rt::Value Row(std::initializer_list<rt::Value> items) { return rt::Value(rt::Array(items)); }

// One log line as a log hook received it; level nil when none was given.
struct LogLine {
  std::string text;
  rt::Value level;
};

// Answers every box with the next reply of its script (Cancel once the
// script is used up), first running the action given with that reply.
class ActingPresenter : public gui::BoxPresenter {
 public:
  struct Step {
    gui::BoxReply reply;
    std::function<void()> action;
  };

  void Answer(gui::BoxReply reply, std::function<void()> action = {}) { script.push_back({reply, std::move(action)}); }

  gui::BoxReply Show(const gui::BoxRequest& request) override {
    shown.push_back(request);
    if (script.empty()) return gui::BoxReply::Cancel;
    Step step = std::move(script.front());
    script.pop_front();
    if (step.action) step.action();
    return step.reply;
  }
  bool Beep(unsigned) override { return true; }

  std::deque<Step> script;
  std::vector<gui::BoxRequest> shown;
};

// An application object that also names a table driver.
class DriverApp : public rt::MinimalAppObject {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("DRIVERAPP", &MinimalAppObject::StaticClass()).Prop<&DriverApp::driver>("DRIVER");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::string driver;
};

// Receives what the application object's LOG passes on while LOGSHOW is on.
class LogWindow : public rt::Object {
 public:
  void LOG(const std::string& text, const rt::Value& level) { lines.push_back({text, level}); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTLOGWINDOW", &Object::StaticClass()).Def<rt::AnswersNil<&LogWindow::LOG>>("LOG");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::vector<LogLine> lines;
};

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() : app(std::make_shared<DriverApp>()) {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    app->pathDbf = folder.win("");
    app->pathSys = folder.win("");
    app->iniFileName = folder.win("App.ini");
    rt::SetMyAppObject(app);
  }
  ~ServerTest() override {
    platform::dbf::Areas().CloseAll();
    rt::SetMyAppObject(nullptr);
  }

  void WriteIni(const std::string& content) { dbftest::WriteNative(folder.native("App.ini"), content); }

  rt::ScopedSettings settings;
  dbftest::Folder cacheFolder;
  qvtest::ScopedEnv cache{"XDG_CACHE_HOME", cacheFolder.native("")};
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  ActingPresenter boxes;
  gui::ScopedBoxPresenter useBoxes{boxes};
  dbftest::Folder folder;
  std::shared_ptr<DriverApp> app;
};

}  // namespace servertest
