/*
 * Checks the date and time helpers against fixed dates, brute-force counts and a reference Easter
 * formula. The DateTest fixture supplies the D date builder and a settable clock_, so functions
 * that fall back to today see a date in June 2024. Process settings such as the date format or the
 * time separator are changed in place to show whether a result depends on them. Weekdays follow
 * the DoW numbering of the Date type: 1 is Sunday and 2 to 6 are Monday to Friday.
 */
#include "library/util/time_functions.h"

#include "library/util/ft_time.h"
#include "platform/runtime/convert.h"
#include "tests/library/util/date_fixture.h"

namespace {

using namespace datetest;
using rt::Date;
using rt::Value;
namespace ts = tessaral;

class TimeFunctions : public DateTest {};

// Easter after the anonymous Gregorian algorithm (Meeus, Jones, Butcher).
Date MeeusEaster(int y) {
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // Worked for 2024: a=10, b=20, c=24, d=5, e=0, f=1, g=6, h=4, i=6, k=0, l=5 and m=0. That gives
  // h+l-7m+114=123, so the month is 123/31=3 and the day is 123%31+1=31, which is 31 March.
  const int month = (h + l - 7 * m + 114) / 31;
  const int day = (h + l - 7 * m + 114) % 31 + 1;
  return D(y, month, day);
}

TEST_F(TimeFunctions, EasterByTheComputus) {
  struct Case {
    Value year;
    Date expected;
  };
  // Years before 1583, year 0, a logical value and an empty date give an empty date. A digit text
  // is read as a year, a date stands for its own year, and nil takes the year of the fixture's
  // today.
  const Case cases[] = {
      {2024, D(2024, 3, 31)},        {2025, D(2025, 4, 20)}, {2019, D(2019, 4, 21)},
      {1583, D(1583, 4, 10)},        {1582, Date()},         {0, Date()},
      {Value("2024"), D(2024, 3, 31)}, {D(2025, 12, 31), D(2025, 4, 20)},
      {Value(), D(2024, 3, 31)},     {Value(true), Date()},  {Date(), Date()},
  };
  for (const Case& c : cases) EXPECT_EQ(ts::FT_Easter(c.year), c.expected) << rt::AsText(c.year);

  // A different date format must not change the result, because the year comes in as a number.
  rt::ProcessSettings().dateFormat = "MM/DD/YYYY";
  EXPECT_EQ(ts::FT_Easter(2019), D(2019, 4, 21));
  // ASSERT stops at the first year that disagrees, so one error cannot flood the output with
  // thousands of failures.
  for (int year = 1583; year <= 9999; ++year) ASSERT_EQ(ts::FT_Easter(year), MeeusEaster(year)) << year;
}

TEST_F(TimeFunctions, DayAndWeekOfTheYear) {
  // 2024 is a leap year, so 31 December is day 366. 1 March 2023 is 31+28+1=60.
  EXPECT_EQ(ts::FT_DOY(D(2024, 12, 31)).AsInteger(), 366);
  EXPECT_EQ(ts::FT_DOY(D(2023, 3, 1)).AsInteger(), 60);
  // Only date values count; a date text or a number gives nil.
  EXPECT_TRUE(ts::FT_DOY(Value("31.12.2024")).IsNil());
  EXPECT_TRUE(ts::FT_WOY(Value(5)).IsNil());

  // Week 1 runs from 1 January to the first Saturday; each Sunday begins the next.
  for (int year = 2000; year <= 2030; ++year) {
    EXPECT_EQ(ts::FT_WOY(D(year, 1, 1)).AsInteger(), 1) << year;
    std::int64_t previous = 1;
    // The week stays the same from day to day and goes up by one only on a Sunday (DoW 1). The
    // count starts at 2 January, so 1 January stays in week 1 even when it is a Sunday.
    for (Date day = D(year, 1, 2); day.Year() == year; day = day + 1) {
      const std::int64_t week = ts::FT_WOY(day).AsInteger();
      ASSERT_EQ(week, previous + (day.DoW() == 1 ? 1 : 0)) << rt::DToS(day);
      previous = week;
    }
  }
  EXPECT_EQ(ts::FT_WOY(D(2023, 1, 8)).AsInteger(), 2);  // 1 January 2023 was a Sunday
  EXPECT_EQ(ts::FT_WOY(D(2023, 1, 7)).AsInteger(), 1);
  EXPECT_EQ(ts::FT_WOY(D(2024, 1, 7)).AsInteger(), 2);  // first Sunday after a Monday

  const struct {
    Value first, month, day;
    long expected;
  } jdoy[] = {
      {2024, 3, 1, 61},  {2023, 3, 1, 60},    {1900, 3, 1, 61},  {2100, 3, 1, 61},
      {2024, 2, 29, 60}, {D(2024, 12, 31), Value(), Value(), 366},
      {Value("20240301"), Value(), Value(), 61}, {Value("01.03.2023"), Value(), Value(), 60},
      {Value("kein Datum"), Value(), Value(), 167}, {Value(), Value(), Value(), 167},
  };
  // JDOY takes year, month and day, or one date or date text in the first value; both 20240301 and
  // 01.03.2023 parse. In these cases 1900 and 2100 give 61 like 2024, and unreadable input gives
  // 167.
  for (const auto& c : jdoy) EXPECT_EQ(ts::JDOY(c.first, c.month, c.day), c.expected) << rt::AsText(c.first);
}

TEST_F(TimeFunctions, FirstAndLastDayOfTheMonth) {
  EXPECT_EQ(ts::FT_FDay(D(2024, 2, 17)), D(2024, 2, 1));
  EXPECT_EQ(ts::FT_LDay(D(2024, 2, 17)), D(2024, 2, 29));
  EXPECT_EQ(ts::FT_LDay(D(2024, 1, 31)), D(2024, 1, 31));
  EXPECT_EQ(ts::FT_LDay(D(2024, 12, 1)), D(2024, 12, 31));
  EXPECT_EQ(ts::FT_LDay(D(2023, 2, 1)), D(2023, 2, 28));
  EXPECT_EQ(ts::FT_FDay(), D(2024, 6, 1));
  EXPECT_EQ(ts::FT_LDay(), D(2024, 6, 30));
}

TEST_F(TimeFunctions, WorkingDays) {
  // Both end days count when they are weekdays, and the order of the two dates does not matter.
  EXPECT_EQ(ts::FT_WorkDays(D(2024, 3, 1), D(2024, 3, 4)), 2);   // Friday to Monday
  EXPECT_EQ(ts::FT_WorkDays(D(2024, 3, 4), D(2024, 3, 1)), 2);
  EXPECT_EQ(ts::FT_WorkDays(D(2024, 3, 2), D(2024, 3, 3)), 0);   // Saturday to Sunday
  EXPECT_EQ(ts::FT_WorkDays(D(2024, 3, 2), D(2024, 3, 2)), 0);
  EXPECT_EQ(ts::FT_WorkDays(D(2024, 3, 4), D(2024, 3, 4)), 1);
  // A nil date gives 0.
  EXPECT_EQ(ts::FT_WorkDays(Value(), D(2024, 3, 4)), 0);
  // For each start from 1 to 14 March and each end up to 49 days later, the weekdays are counted
  // by hand and compared in both directions.
  for (Date start = D(2024, 3, 1); start < D(2024, 3, 15); start = start + 1) {
    long count = 0;
    for (Date end = start; end < start + 50; end = end + 1) {
      if (end.DoW() >= 2 && end.DoW() <= 6) ++count;
      ASSERT_EQ(ts::FT_WorkDays(start, end), count) << rt::DToS(start) << "-" << rt::DToS(end);
      ASSERT_EQ(ts::FT_WorkDays(end, start), count);
    }
  }

  // FT_AddWorkDays returns the number of calendar days to add, not a date. Five weekdays after
  // Monday 4 March is Monday 11 March, 7 days on.
  EXPECT_EQ(ts::FT_AddWorkDays(D(2024, 3, 4), 5), 7);  // Monday
  EXPECT_EQ(ts::FT_AddWorkDays(D(2024, 3, 1), 1), 3);  // Friday
  // From Sunday or Saturday, one weekday ahead is the next Monday, 1 or 2 days on.
  EXPECT_EQ(ts::FT_AddWorkDays(D(2024, 3, 3), 1), 1);  // Sunday
  EXPECT_EQ(ts::FT_AddWorkDays(D(2024, 3, 2), 1), 2);  // Saturday
  for (Date start = D(2024, 3, 1); start < D(2024, 3, 8); start = start + 1) {
    for (long n = 1; n <= 30; ++n) {
      const Date target = start + static_cast<std::int32_t>(ts::FT_AddWorkDays(start, n));
      long counted = 0;
      // The weekdays in (start, target] must equal n, and the target must itself be a weekday.
      // Together this makes the target exactly the n-th weekday after start.
      for (Date day = start + 1; day <= target; day = day + 1) counted += (day.DoW() >= 2 && day.DoW() <= 6);
      ASSERT_EQ(counted, n) << rt::DToS(start) << " + " << n;
      ASSERT_TRUE(target.DoW() >= 2 && target.DoW() <= 6);
    }
  }
}

TEST_F(TimeFunctions, ElapsedInFourUnits) {
  // Each of the four rows holds the whole part for days, hours, minutes and seconds, then the full
  // span in that unit. For 9 h 30 min 15 s, which is 34215 s, the hours row is 9 and 34215/3600.
  auto rows = ts::FT_Elapsed(rt::Today(), rt::Today(), Value("08:00:00"), Value("17:30:15"));
  const double t = 9 * 3600 + 30 * 60 + 15;
  const std::int64_t whole[] = {0, 9, 30, 15};
  const double unit[] = {86400, 3600, 60, 1};
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    auto row = rows[i].AsArray();
    ASSERT_EQ(row->size(), 2u);
    EXPECT_EQ((*row)[0].AsInteger(), whole[i]) << i;
    EXPECT_DOUBLE_EQ((*row)[1].AsNumber(), t / unit[i]) << i;
  }
  // Time texts alone mean today; a missing time is midnight.
  rows = ts::FT_Elapsed(Value("08:00:00"), Value("17:30:15"));
  EXPECT_EQ((*rows[1].AsArray())[0].AsInteger(), 9);
  // From 14 June 23:00 to midnight starting 16 June is 25 hours: one whole day, one hour left
  // over, and 90000 seconds in all.
  rows = ts::FT_Elapsed(D(2024, 6, 14), D(2024, 6, 16), Value("23:00"), Value());
  EXPECT_EQ((*rows[0].AsArray())[0].AsInteger(), 1);
  EXPECT_EQ((*rows[1].AsArray())[0].AsInteger(), 1);
  EXPECT_DOUBLE_EQ((*rows[3].AsArray())[1].AsNumber(), 90000);
}

TEST_F(TimeFunctions, TimeTexts) {
  // FT_ElTime gives the distance without sign: 23:59:59 minus 01:00:00 is 22:59:59, with no wrap
  // past midnight.
  EXPECT_EQ(ts::FT_ElTime("10:00:00", "09:59:30"), "00:00:30");
  EXPECT_EQ(ts::FT_ElTime("01:00:00", "23:59:59"), "22:59:59");
  // FT_ElapMin is the second time minus the first, with sign, and reads HHMM and HH:MM alike.
  EXPECT_EQ(ts::FT_ElapMin("0930", "10:15"), 45);
  EXPECT_EQ(ts::FT_ElapMin("10:15", "0930"), -45);

  // 1500 minutes is 1440 + 60: one day, one hour and no minutes, each part as text.
  auto dhm = ts::FT_Min2DHM(1500);
  ASSERT_EQ(dhm.size(), 3u);
  EXPECT_EQ(dhm[0].AsString(), "1");
  EXPECT_EQ(dhm[1].AsString(), "1");
  EXPECT_EQ(dhm[2].AsString(), "0");
  dhm = ts::FT_Min2DHM(59);
  EXPECT_EQ(dhm[0].AsString() + dhm[1].AsString() + dhm[2].AsString(), "0059");

  // The suffixes n and m are accepted only with 12:00 exactly, for noon and midnight. 12 am
  // becomes hour 00, and anything unreadable gives four blanks.
  const std::pair<const char*, const char*> civ2mil[] = {
      {"9:30 am", "0930"},  {"12:30 am", "0030"}, {"12:30 pm", "1230"}, {"1:05 pm", "1305"},
      {"12:00 n", "1200"},  {"12:00 m", "0000"},  {"11:00 n", "    "},  {"12:30 m", "    "},
      {"  9:30 AM", "0930"}, {"9:30 xm", "    "}, {"930", "    "},      {"", "    "},
  };
  for (auto [text, expected] : civ2mil) EXPECT_EQ(ts::FT_Civ2Mil(text), expected) << text;

  // Hours below 10 are padded with a blank, and both 0000 and 2400 read as midnight.
  const std::pair<const char*, const char*> mil2civ[] = {
      {"0000", "12:00 m"}, {"2400", "12:00 m"},  {"1200", "12:00 n"},  {"1215", "12:15 pm"},
      {"0930", " 9:30 am"}, {"1345", " 1:45 pm"}, {"0030", "12:30 am"}, {"2359", "11:59 pm"},
  };
  for (auto [text, expected] : mil2civ) EXPECT_EQ(ts::FT_Mil2Civ(text), expected) << text;

  // Minutes are taken modulo one day, so 1500 becomes 60 and -60 becomes 1380.
  EXPECT_EQ(ts::FT_Min2Mil(1500), "0100");
  EXPECT_EQ(ts::FT_Min2Mil(0), "0000");
  EXPECT_EQ(ts::FT_Min2Mil(1439), "2359");
  EXPECT_EQ(ts::FT_Min2Mil(-60), "2300");
  EXPECT_EQ(ts::FT_Mil2Min("1345"), 825);
  // FT_Sys2Mil reads the clock and drops the seconds without rounding, so 09:05:59 gives 0905.
  clock_.Set({D(2024, 6, 15), 9, 5, 59, 0});
  EXPECT_EQ(ts::FT_Sys2Mil(), "0905");
}

TEST_F(TimeFunctions, WholeYearsUpToToday) {
  // Whole years count once the birthday is reached. On 31 January 2024, someone born 1 February
  // 2000 is 23 and someone born 31 January 2000 is 24.
  clock_.Set({D(2024, 1, 31), 0, 0, 0, 0});
  EXPECT_EQ(ts::CheckYears(D(2000, 2, 1)), 23);
  EXPECT_EQ(ts::CheckYears(D(2000, 1, 31)), 24);
  clock_.Set({D(2024, 2, 1), 0, 0, 0, 0});
  EXPECT_EQ(ts::CheckYears(D(2000, 2, 1)), 24);
  EXPECT_EQ(ts::CheckYears(D(2000, 3, 1)), 23);
  EXPECT_EQ(ts::CheckYears(D(2025, 1, 1)), 0);  // after today
  EXPECT_EQ(ts::CheckYears(Date()), 0);
}

TEST_F(TimeFunctions, SystemTimeAndSeconds) {
  ts::SYSTEMTIME st;
  st.wYear = 2024;
  st.wMonth = 2;
  st.wDay = 29;
  st.wDayOfWeek = 4;
  st.wHour = 7;
  st.wMinute = 5;
  st.wSecond = 9;
  EXPECT_EQ(ts::SystemTimeToDate(&st), D(2024, 2, 29));
  EXPECT_EQ(ts::SystemTimeToTimeString(&st), "07:05:09");
  // 30 February does not exist, so the date comes back empty.
  st.wDay = 30;
  EXPECT_EQ(ts::SystemTimeToDate(&st), Date());
  EXPECT_EQ(ts::SystemTimeToDate(nullptr), Date());
  EXPECT_EQ(ts::SystemTimeToTimeString(nullptr), "");

  EXPECT_EQ(ts::SecondsToTimeString(3725), "01:02:05");
  EXPECT_EQ(ts::SecondsToTimeString(0), "00:00:00");
  // Hours are not wrapped at a day, so 360000 s is 100 hours.
  EXPECT_EQ(ts::SecondsToTimeString(360000), "100:00:00");
  // The separator from the process settings replaces the colon in both functions.
  rt::ProcessSettings().timeSeparator = '.';
  EXPECT_EQ(ts::SecondsToTimeString(3725), "01.02.05");
  EXPECT_EQ(ts::SystemTimeToTimeString(&st), "07.05.09");
}

TEST_F(TimeFunctions, DifferencesOfTimeTexts) {
  struct Case {
    const char *first, *second;
    unsigned secs, mins, hrs;
  };
  // DiffSecs is the absolute difference in seconds. DiffMins compares hour*60+minute and ignores
  // seconds, and DiffHrs compares hours alone. So 10:00:59 to 10:01:00 is one second but also one
  // minute apart, and 09:59:59 to 10:00:00 differs by one in every unit. An unreadable text counts
  // as midnight.
  const Case cases[] = {
      {"10:00:00", "09:59:30", 30, 1, 1},
      {"09:59:30", "10:00:00", 30, 1, 1},
      {"10:00:59", "10:01:00", 1, 1, 0},
      {"09:59:59", "10:00:00", 1, 1, 1},
      {"00:00:00", "23:59:59", 86399, 1439, 23},
      {"kein", "00:01:00", 60, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ts::DiffSecs(c.first, c.second), c.secs) << c.first << " " << c.second;
    EXPECT_EQ(ts::DiffMins(c.first, c.second), c.mins) << c.first << " " << c.second;
    EXPECT_EQ(ts::DiffHrs(c.first, c.second), c.hrs) << c.first << " " << c.second;
  }
}

}  // namespace
