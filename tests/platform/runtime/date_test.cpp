/*
 * Tests Date and its texts. A date is built from year, month and day or from a day number, and any
 * impossible input, or arithmetic leaving 1 January 1 to 31 December 9999, gives the empty date.
 * CToD and DToC move between dates and text, with two-digit years placed by the epoch setting.
 * DToS, SToD and WriteDToS handle the eight-digit sortable form. A ManualClock put in place by
 * ScopedClock drives Today, Now, sleeping and the tick count.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/runtime/clock.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"

namespace rt = platform::runtime;
using rt::Date;

TEST(Date, PartsAndArithmetic) {
  Date d = Date::FromYmd(2024, 2, 29);
  ASSERT_FALSE(d.IsEmpty());
  EXPECT_EQ(d.Year(), 2024);
  EXPECT_EQ(d.Month(), 2);
  EXPECT_EQ(d.Day(), 29);
  EXPECT_EQ(d.DoW(), 5);  // Thursday, counted from Sunday 1
  EXPECT_EQ((d + 1).Month(), 3);
  EXPECT_EQ(Date::FromYmd(2025, 1, 1) - Date::FromYmd(2024, 1, 1), 366);
  EXPECT_EQ(Date::FromYmd(2024, 12, 15).DoW(), 1);  // Sunday
  // Impossible dates (29 February 2023, month 13, year 0) give the empty date instead of rolling
  // over.
  EXPECT_TRUE(Date::FromYmd(2023, 2, 29).IsEmpty());
  EXPECT_TRUE(Date::FromYmd(2024, 13, 1).IsEmpty());
  EXPECT_TRUE(Date::FromYmd(0, 1, 1).IsEmpty());
  // The empty date has year 0 and weekday 0, and adding days to it leaves it empty.
  EXPECT_EQ(Date().Year(), 0);
  EXPECT_EQ(Date().DoW(), 0);
  EXPECT_TRUE((Date() + 5).IsEmpty());
}

TEST(Date, ArithmeticStaysInsideTheCalendar) {
  const Date last = Date::FromYmd(9999, 12, 31);
  EXPECT_EQ(last.DayNumber(), Date::kLastDayNumber);
  EXPECT_TRUE((last + 1).IsEmpty());
  EXPECT_EQ(last - 365, Date::FromYmd(9998, 12, 31));
  // Offsets at the 32-bit and 64-bit limits, added or subtracted, must give the empty date rather
  // than wrap around into a valid day.
  for (std::int64_t days : {std::int64_t{2147483647}, std::int64_t{-2147483647} - 1, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(days);
    EXPECT_TRUE((last + days).IsEmpty());
    EXPECT_TRUE((last - days).IsEmpty());
  }
  // A day number past kLastDayNumber also builds the empty date.
  EXPECT_TRUE(Date(2000000000).IsEmpty());
  EXPECT_EQ(Date(2000000000).Year(), 0);
}

TEST(Date, EmptyDateSortsFirst) {
  EXPECT_LT(Date(), Date::FromYmd(1, 1, 1));
  EXPECT_LT(Date::FromYmd(1999, 12, 31), Date::FromYmd(2000, 1, 1));
}

TEST(Date, Texts) {
  struct Case {
    const char* text;
    int y, m, d;  // 0: empty date
  };
  // With the default settings 49 reads as 2049 and 50 as 1950. Day and month may have one digit.
  // 31 February and a missing part both give the empty date.
  const Case cases[] = {
      {"24.12.2024", 2024, 12, 24}, {"01.01.49", 2049, 1, 1}, {"01.01.50", 1950, 1, 1},
      {"31.12.99", 1999, 12, 31},   {"1.2.2003", 2003, 2, 1}, {"  .  .    ", 0, 0, 0},
      {"", 0, 0, 0},                {"31.02.2024", 0, 0, 0},  {"12.2024", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A year of 0 in a case stands for the empty date.
    Date expected = c.y ? Date::FromYmd(c.y, c.m, c.d) : Date();
    EXPECT_EQ(rt::CToD(c.text), expected) << c.text;
  }
  EXPECT_EQ(rt::DToC(Date::FromYmd(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(rt::DToC(Date()), "  .  .    ");
  EXPECT_EQ(rt::DToC(Date::FromYmd(2024, 3, 5), "DD.MM.YY"), "05.03.24");
  // Years below 1000 are padded with zeros to four digits.
  EXPECT_EQ(rt::DToC(Date::FromYmd(987, 3, 5), "YYYY-MM-DD"), "0987-03-05");
}

// Every format letter in either case, runs shorter and longer than the
// number, other characters kept as they stand, years before 1000 and
// before the year 1, and the empty date.
TEST(Date, DateTextsOfEveryFormat) {
  struct Case {
    const char* format;
    std::int32_t dayNumber;  // 0: the empty date
    const char* text;
  };
  // Day number 2460375 is 5 March 2024 and day number 1 is 25 November 4713 BC, shown as year
  // -4713. D, M and Y are format letters in either case. A longer run pads with zeros ("0-4713"
  // for six Y), and a shorter run keeps the rightmost digits ("yy" of 0987 gives "87"). Lone
  // letters count too, so the "D" and "m" in "Datum" become the last digit of the day and of the
  // month. The empty date blanks every run, and every other byte is copied.
  const Case cases[] = {
      {"DD.MM.YYYY", 2460375, "05.03.2024"},
      {"DD.MM.YYYY", 2081865, "07.11.0987"},
      {"DD.MM.YYYY", 1, "25.11.4713"},
      {"DD.MM.YYYY", 0, "  .  .    "},
      {"dd.mm.yy", 2460375, "05.03.24"},
      {"dd.mm.yy", 2081865, "07.11.87"},
      {"dd.mm.yy", 1, "25.11.13"},
      {"dd.mm.yy", 0, "  .  .  "},
      {"YYYYMMDD", 2460375, "20240305"},
      {"YYYYMMDD", 2081865, "09871107"},
      {"YYYYMMDD", 1, "47131125"},
      {"YYYYMMDD", 0, "        "},
      {"dDd mMmMm yYyYyY", 2460375, "005 00003 002024"},
      {"dDd mMmMm yYyYyY", 2081865, "007 00011 000987"},
      {"dDd mMmMm yYyYyY", 1, "025 00011 0-4713"},
      {"dDd mMmMm yYyYyY", 0, "                "},
      {"Datum: dd, Jahr yyyy!", 2460375, "5atu3: 05, Jahr 2024!"},
      {"Datum: dd, Jahr yyyy!", 2081865, "7atu1: 07, Jahr 0987!"},
      {"Datum: dd, Jahr yyyy!", 1, "5atu1: 25, Jahr 4713!"},
      {"Datum: dd, Jahr yyyy!", 0, " atu :   , Jahr     !"},
      {"", 2460375, ""},
      {"\xE4" "\xFF" " dd", 2460375, "\xE4" "\xFF" " 05"},
      {"\xE4" "\xFF" " dd", 2081865, "\xE4" "\xFF" " 07"},
      {"\xE4" "\xFF" " dd", 1, "\xE4" "\xFF" " 25"},
      {"\xE4" "\xFF" " dd", 0, "\xE4" "\xFF" "   "},
  };
  for (const Case& c : cases) {
    // DToC and AppendDToC must give the same text; the leading "x" shows that the append keeps
    // what was already there.
    EXPECT_EQ(rt::DToC(Date(c.dayNumber), c.format), c.text) << c.format << " " << c.dayNumber;
    std::string appended = "x";
    rt::AppendDToC(appended, Date(c.dayNumber), c.format);
    EXPECT_EQ(appended, std::string("x") + c.text) << c.format << " " << c.dayNumber;
  }
}

TEST(Date, EpochSetting) {
  rt::ScopedSettings keep;
  // Epoch 1980 moves the window to 1980–2079: 79 reads as 2079 and 80 as 1980.
  rt::ProcessSettings().epoch = 1980;
  EXPECT_EQ(rt::CToD("01.01.79").Year(), 2079);
  EXPECT_EQ(rt::CToD("01.01.80").Year(), 1980);
}

TEST(Date, SortableTexts) {
  EXPECT_EQ(rt::DToS(Date::FromYmd(2024, 3, 5)), "20240305");
  EXPECT_EQ(rt::DToS(Date()), "        ");
  EXPECT_EQ(rt::SToD("20240305"), Date::FromYmd(2024, 3, 5));
  // SToD needs exactly eight digits forming a valid date; a short text, month 13, an inner blank
  // or all blanks give the empty date.
  EXPECT_TRUE(rt::SToD("2024035").IsEmpty());
  EXPECT_TRUE(rt::SToD("20241305").IsEmpty());
  EXPECT_TRUE(rt::SToD("2024 305").IsEmpty());
  EXPECT_TRUE(rt::SToD("        ").IsEmpty());
}

// Every day of the two centuries around today and a sweep over all years
// against the calendar of the standard library; before the year 1 the text
// is the one DToC gives.
TEST(Date, SortableTextsOfEveryYear) {
  using namespace std::chrono;
  // Subtracting this day number turns a Date day number into days since 1970, which std::chrono's
  // sys_days counts.
  constexpr std::int64_t kUnixDayNumber = 2440588;  // 1 January 1970
  auto expected = [](std::int64_t dayNumber) {
    // The std::chrono conversion follows the proleptic Gregorian calendar and serves as the
    // independent reference.
    const year_month_day ymd{sys_days{days{dayNumber - kUnixDayNumber}}};
    char text[16];
    // The year is zero-padded to four digits, the same width DToS uses.
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return std::string(text);
  };
  auto check = [&](std::int64_t dayNumber) {
    char out[8];
    // WriteDToS writes eight characters with no terminator, hence the length-8 string.
    rt::WriteDToS(Date(dayNumber), out);
    ASSERT_EQ(std::string(out, 8), expected(dayNumber)) << dayNumber;
  };
  const std::int64_t firstOfYearOne = Date::FromYmd(1, 1, 1).DayNumber();
  const std::int64_t from1890 = Date::FromYmd(1890, 1, 1).DayNumber();
  const std::int64_t to2110 = Date::FromYmd(2110, 12, 31).DayNumber();
  // Every day from 1890 to 2110, about 80,000 checks.
  for (std::int64_t d = from1890; d <= to2110; ++d) check(d);
  // Steps of 89 days sample every year from 1 to 9999 at least four times, at shifting days of the
  // year.
  for (std::int64_t d = firstOfYearOne; d <= Date::kLastDayNumber; d += 89) check(d);
  for (std::int64_t d : {firstOfYearOne, firstOfYearOne + 1, std::int64_t{Date::kLastDayNumber} - 1,
                         std::int64_t{Date::kLastDayNumber}})
    check(d);
  EXPECT_EQ(rt::DToS(Date(Date::kLastDayNumber)), "99991231");
  EXPECT_EQ(rt::DToS(Date::FromYmd(1, 1, 1)), "00010101");
  // Before the year 1 the reference formatting does not apply, so DToS is compared with DToC's
  // "YYYYMMDD" text instead.
  for (std::int64_t d : {std::int64_t{1}, firstOfYearOne - 1}) {
    EXPECT_EQ(rt::DToS(Date(d)), rt::DToC(Date(d), "YYYYMMDD")) << d;
  }
  char out[8];
  // The empty date writes eight blanks.
  rt::WriteDToS(Date(), out);
  EXPECT_EQ(std::string(out, 8), "        ");
}

TEST(Clock, ManualClockReplacesTheSystemClock) {
  // The clock starts at 23:59:59.500 on the last day of 2024, with a tick count 296 below 2^32.
  rt::ManualClock manual({Date::FromYmd(2024, 12, 31), 23, 59, 59, 500}, 4294967000u);
  // While the scope lives, Today, Now, SleepMilliseconds and TickCount use the manual clock.
  rt::ScopedClock scope(manual);
  EXPECT_EQ(rt::Today(), Date::FromYmd(2024, 12, 31));
  rt::SleepMilliseconds(1000);  // returns at once, time moves on
  // 500 ms plus 1000 ms carries past midnight: the day becomes 1 January 2025, the second 0 and
  // the millisecond stays 500.
  EXPECT_EQ(rt::Today(), Date::FromYmd(2025, 1, 1));
  EXPECT_EQ(rt::Now().second, 0);
  EXPECT_EQ(rt::Now().millisecond, 500);
  EXPECT_EQ(rt::TickCount(), 4294967000u + 1000u);  // wraps like a 32-bit tick count
  // TotalSlept adds up the sleeps that were asked for.
  EXPECT_EQ(manual.TotalSlept(), 1000u);
}
