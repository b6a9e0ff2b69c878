/*
 * Checks the application-wide helpers: the installed application object, the two calls that pump
 * waiting Qt events, SET2 reading and changing run-time settings by number, and RunApp starting a
 * split command line through the launcher. Set2Test's ScopedSettings member saves the process
 * settings before each test and puts them back after, so changed settings don't leak into later
 * tests. The other tests undo what they install, such as the app object, the driver hook and the
 * launcher.
 */
#include "library/util/app_access.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/os/launcher.h"
#include "platform/runtime/driver_info.h"
#include "platform/runtime/settings.h"

namespace tl = tessaral;
namespace os = platform::os;
namespace rt = platform::runtime;
using rt::Value;

namespace {

TEST(GetMyAppObject, IsTheInstalledApplicationObject) {
  auto app = std::make_shared<rt::MinimalAppObject>();
  rt::SetMyAppObject(app);
  EXPECT_EQ(tl::GetMyAppObject(), app);
  rt::SetMyAppObject(nullptr);
}

TEST(MessagePump, HandlesWaitingEventsAndReturns) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  // The unary + turns each captureless lambda into a plain function pointer, so both share one
  // type in the list.
  for (auto pump : {+[] { tl::YieldMessageLoop(); }, +[] { tl::Memory_(); }}) {
    int handled = 0;
    // Two zero-delay timers queue two events, and a single pump call must handle both before it
    // returns.
    QTimer::singleShot(0, QCoreApplication::instance(), [&handled] { ++handled; });
    QTimer::singleShot(0, QCoreApplication::instance(), [&handled] { ++handled; });
    pump();
    EXPECT_EQ(handled, 2);
    pump();  // nothing waits: returns at once
    EXPECT_EQ(handled, 2);
  }
}

class Set2Test : public ::testing::Test {
 protected:
  rt::ScopedSettings saved;
  rt::Settings& settings = rt::ProcessSettings();
};

TEST_F(Set2Test, ReadsAndChangesSettingsOfTheirKind) {
  struct Case {
    int number;
    Value before;  // the default of the program
    Value newValue;
    Value wrongKind;
  };
  // Each case holds the setting number, the program's default, a new value of the same kind and a
  // value of another kind. For case 3, SET2(3, true) leaves 2, SET2(3, 4) answers the old 2, and
  // the next read gives 4.
  const Case cases[] = {
      {1, false, true, 1},          {2, false, true, "ja"},       {3, 2, 4, true},
      {4, "DD.MM.YYYY", "YYYY-MM-DD", 5}, {5, 1950, 1980, "1980"}, {6, "", "Z:\\A;Z:\\B", false},
      {7, "", "Z:\\DATA", 7},       {8, false, true, 1},          {9, false, true, 0},
      {10, false, true, "T"},       {11, true, false, 0},         {39, 10, 12, "12"},
      {41, false, true, 1},         {44, false, true, 1},         {46, 0, 5, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // No new value reads the setting and leaves it.
    EXPECT_TRUE(tl::SET2(c.number).Identical(c.before));
    EXPECT_TRUE(tl::SET2(c.number).Identical(c.before));
    // A value of another kind changes nothing.
    EXPECT_TRUE(tl::SET2(c.number, c.wrongKind).Identical(c.before));
    // Setting answers the value before the change, so the following read is the one that shows the
    // new value.
    EXPECT_TRUE(tl::SET2(c.number, c.newValue).Identical(c.before));
    EXPECT_TRUE(tl::SET2(c.number).Identical(c.newValue));
  }
  // The run time's settings object holds the new values.
  EXPECT_TRUE(settings.exact);
  EXPECT_EQ(settings.decimals, 4);
  EXPECT_EQ(settings.dateFormat, "YYYY-MM-DD");
  EXPECT_EQ(settings.epoch, 1980);
  EXPECT_TRUE(settings.exclusive);
  EXPECT_FALSE(settings.deletedHidden);
  EXPECT_EQ(settings.lockRetries, 5);
}

TEST_F(Set2Test, CollationNationalFormatsAndTheOddNumbers) {
  // Setting 98 takes only true or false and always answers nil; true selects Locale collation and
  // false ClassicBytes.
  EXPECT_TRUE(tl::SET2(98, true).IsNil());
  EXPECT_EQ(settings.collation, rt::Collation::Locale);
  EXPECT_TRUE(tl::SET2(98, 1).IsNil());  // neither true nor false: no change
  EXPECT_EQ(settings.collation, rt::Collation::Locale);
  EXPECT_TRUE(tl::SET2(98, false).IsNil());
  EXPECT_EQ(settings.collation, rt::Collation::ClassicBytes);
  EXPECT_TRUE(tl::SET2(99, true).IsNil());
  EXPECT_TRUE(settings.windowsFormats);
  EXPECT_TRUE(tl::SET2(99, false).IsNil());
  EXPECT_FALSE(settings.windowsFormats);

  EXPECT_TRUE(tl::SET2(13).Identical(Value(true)));
  EXPECT_TRUE(tl::SET2(13, false).Identical(Value(true)));
  // Numbers that name no setting, and non-numbers, answer nil.
  for (const Value& nothing : {Value(12), Value(0), Value(-1), Value(100), Value("1"), Value()}) {
    EXPECT_TRUE(tl::SET2(nothing, true).IsNil());
  }
  EXPECT_TRUE(tl::SET2(1.0).Identical(Value(false)));  // a float number counts
}

TEST_F(Set2Test, NumbersAbove100GoToTheTableDriver) {
  // Numbers above 100 go to the installed driver hook, which receives the number and the new value
  // and answers the old one. With no hook the answer is nil, and the hook is removed again so
  // later tests start without one.
  EXPECT_TRUE(tl::SET2(101).IsNil());  // no table engine installed
  std::vector<std::pair<std::int64_t, Value>> calls;
  rt::SetDriverInfo([&calls](std::int64_t setting, const Value& newValue) {
    calls.emplace_back(setting, newValue);
    return Value("alt");
  });
  EXPECT_TRUE(tl::SET2(205, 3).Identical(Value("alt")));
  rt::SetDriverInfo(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, 205);
  EXPECT_TRUE(calls[0].second.Identical(Value(3)));
}

TEST(RunApp, StartsTheSplitCommandLineAndWaits) {
  os::RecordingLauncher launcher;
  os::ScopedLauncher scoped(launcher);
  // The raw string keeps the backslashes and quotes. The quoted path with a space stays one
  // argument, and RunApp waits until the program ends.
  EXPECT_TRUE(tl::RunApp(R"(Z:\PROGS\viewer.exe "Z:\DATA\mein fall.txt" /p)"));
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].argv,
            (std::vector<std::string>{"Z:\\PROGS\\viewer.exe", "Z:\\DATA\\mein fall.txt", "/p"}));
  EXPECT_EQ(launcher.started[0].wait, os::Wait::kUntilEnd);
  EXPECT_TRUE(launcher.opened.empty());

  // From here on every start fails, so RunApp answers false.
  launcher.startResult = os::Status(os::ErrorCode::kFileNotFound, "fehlt");
  EXPECT_FALSE(tl::RunApp("fehlt.exe"));
  EXPECT_FALSE(tl::RunApp("   "));
  // The count is 2 (the viewer and "fehlt.exe"), because the blank line was never handed to the
  // launcher.
  EXPECT_EQ(launcher.started.size(), 2u);  // a blank command line starts nothing
}

}  // namespace
