#pragma once
// Shared pieces of the date family's tests: a fixed today, application
// objects that record the reports, and a short way to write dates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/date.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"

namespace datetest {

namespace rt = platform::runtime;

inline rt::Date D(int year, int month, int day) { return rt::Date::FromYmd(year, month, day); }

// An application object whose ERRORMSG records the text and returns.
class ReturningApp : public rt::Object {
 public:
  void ERRORMSG(const std::string& text) { messages.push_back(text); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTAPP", &rt::AppClassInfo()).Def<rt::AnswersNil<&ReturningApp::ERRORMSG>>("ERRORMSG");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::vector<std::string> messages;
};

// Today is Saturday, 15 June 2024, 12:00; the settings are the program's.
class DateTest : public testing::Test {
 protected:
  DateTest() : clock_({D(2024, 6, 15), 12, 0, 0, 0}), scope_(clock_) {}
  ~DateTest() override { rt::SetMyAppObject(nullptr); }

  std::shared_ptr<ReturningApp> InstallReturningApp() {
    auto app = std::make_shared<ReturningApp>();
    rt::SetMyAppObject(app);
    return app;
  }

  rt::ManualClock clock_;
  rt::ScopedClock scope_;
  rt::ScopedSettings settings_;
};

}  // namespace datetest
