/*
 * Tests the German day and month names that CDoW and CMonth give, and TString's time text, which
 * follows the process time separator.
 */
#include <gtest/gtest.h>

#include "platform/runtime/date_names.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace rt = platform::runtime;
using rt::Date;

TEST(DateNames, GermanWeekdaysAndMonths) {
  const char* days[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  // 15 December 2024 is a Sunday, so adding i days steps through the names in order. The empty
  // date gives an empty name.
  const Date sunday = Date::FromYmd(2024, 12, 15);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(rt::CDoW(sunday + i), days[i]);
  EXPECT_EQ(rt::CMonth(Date::FromYmd(2024, 3, 31)), "März"_a);
  EXPECT_EQ(rt::CMonth(Date::FromYmd(2024, 12, 1)), "Dezember");
  EXPECT_EQ(rt::CDoW(Date()), "");
  EXPECT_EQ(rt::CMonth(Date()), "");
}

TEST(DateNames, TimeTextUsesTheTimeSeparator) {
  // The guard restores the settings changed below when the test ends.
  rt::ScopedSettings keep;
  EXPECT_EQ(rt::TString(0), "00:00:00");
  EXPECT_EQ(rt::TString(86399), "23:59:59");
  rt::ProcessSettings().timeSeparator = '.';
  EXPECT_EQ(rt::TString(3725), "01.02.05");
}
