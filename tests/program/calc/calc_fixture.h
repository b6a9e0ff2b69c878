#pragma once
// Shared pieces of the calculation's tests: an application object whose
// error box is recorded, the program's process settings, short dates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/app_object.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"

namespace calctest {

namespace rt = platform::runtime;

inline rt::Date D(int day, int month, int year) { return rt::Date::FromYmd(year, month, day); }

class CalcTest : public testing::Test {
 protected:
  CalcTest() : app(std::make_shared<rt::MinimalAppObject>()) {
    app->messageSink = [this](const std::string& caption, const std::string& text) {
      captions.push_back(caption);
      messages.push_back(text);
    };
    rt::SetMyAppObject(app);
  }
  ~CalcTest() override { rt::SetMyAppObject(nullptr); }

  // Runs the body as a calculation step would; returns the text of the error
  // box when it broke out to the recovery point, the empty text when it ran
  // to its end.
  template <class F>
  std::string ErrorOf(F&& body) {
    const std::size_t before = messages.size();
    try {
      body();
    } catch (const rt::Break&) {
      EXPECT_EQ(messages.size(), before + 1) << "a break without exactly one error box";
      EXPECT_TRUE(app->error);
      return messages.empty() ? std::string("(no box)") : messages.back();
    }
    EXPECT_EQ(messages.size(), before) << "an error box without a break";
    return {};
  }

  rt::ScopedSettings settings;
  std::shared_ptr<rt::MinimalAppObject> app;
  std::vector<std::string> captions;
  std::vector<std::string> messages;
};

}  // namespace calctest
