/*
 * Checks the date helpers: the validity tests, building dates from loose values, splitting and
 * joining, day counts by several methods, and moving dates by months and years. Every test uses
 * the DateTest fixture, whose clock fixes today at 15 June 2024, so results that fall back to
 * today are known. Invalid dates are reported through the installed application object's ERRORMSG,
 * with a different error number for each argument. A returning app collects the reports, while a
 * breaking app stops at the first one by throwing rt::Break. Arguments arrive as rt::Value, so
 * many rows check how text, NIL or fractional numbers are read.
 */
#include "library/util/date_check.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "tests/library/util/date_fixture.h"

namespace {

using namespace datetest;
using rt::Date;
using rt::Value;
namespace ts = tessaral;

// The empty subclass gives these tests a suite name of their own while they share the fixture's
// clock and settings.
class DateCheck : public DateTest {};

// Only a non-empty Date value passes. Date-like text, NIL and an eight-digit number all fail, and
// year 1 passes.
TEST_F(DateCheck, PdateAcceptsOnlyRealDates) {
  EXPECT_FALSE(ts::pdate(Date()));
  EXPECT_FALSE(ts::pdate(Value("05.03.2024")));
  EXPECT_FALSE(ts::pdate(Value()));
  EXPECT_FALSE(ts::pdate(Value(20240305)));
  EXPECT_TRUE(ts::pdate(D(2024, 3, 5)));
  EXPECT_TRUE(ts::pdate(D(1, 1, 1)));
}

// Year 0 counts as a leap year because 0 is divisible by 400.
TEST_F(DateCheck, IsleapFollowsTheGregorianRule) {
  const std::pair<unsigned, bool> cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true},
                                             {2100, false}, {2400, true}, {0, true}};
  for (auto [year, leap] : cases) EXPECT_EQ(ts::isleap(year), leap) << year;
}

TEST_F(DateCheck, MakedateBuildsRealDaysOnly) {
  struct Case {
    Value y, m, d;
    Date expected;
  };
  // Impossible combinations give the empty Date. Two-digit years take a century (24 to 2024, 50 to
  // 1950), while three-digit years are kept. A NIL or text part is taken from today, so month "x"
  // becomes June. Fractions are cut off: 2024.9 gives 2024 and 3.2 gives 3.
  const Case cases[] = {
      {2024, 2, 29, D(2024, 2, 29)},
      {2023, 2, 29, Date()},
      {2024, 4, 31, Date()},
      {2024, 13, 1, Date()},
      {2024, 1, 0, Date()},
      {2024, -1, 5, Date()},  // a minus sign names no month
      {-2024, 1, 5, Date()},
      {24, 3, 5, D(2024, 3, 5)},    // short years follow the century rule
      {50, 3, 5, D(1950, 3, 5)},
      {987, 3, 5, D(987, 3, 5)},
      {Value(), Value(), Value(), D(2024, 6, 15)},  // nothing: today
      {2020, Value("x"), Value(), D(2020, 6, 15)},
      {Value(2024.9), 3.2, 5, D(2024, 3, 5)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ts::makedate(c.y, c.m, c.d), c.expected) << rt::AsText(c.y) << " " << rt::AsText(c.m);
  EXPECT_EQ(ts::makedate(), D(2024, 6, 15));
}

TEST_F(DateCheck, MakedateKeepsTheDateFormat) {
  // The process date format is set to a month-first form. Afterwards both makedate and EoM must
  // leave the setting exactly as it was.
  rt::ProcessSettings().dateFormat = "MM/DD/YYYY";
  EXPECT_EQ(ts::makedate(2024, 3, 5), D(2024, 3, 5));
  EXPECT_EQ(rt::ProcessSettings().dateFormat, "MM/DD/YYYY");
  EXPECT_EQ(ts::EoM(D(2024, 2, 10)), D(2024, 2, 29));
  EXPECT_EQ(rt::ProcessSettings().dateFormat, "MM/DD/YYYY");
}

// makedategs writes day.month.year without leading zeros, and a value that is not a date gives
// today's text. makedateg turns that text back into a Date.
TEST_F(DateCheck, MakedategRebuildsFromTheGermanText) {
  EXPECT_EQ(ts::makedategs(D(2024, 3, 5)), "5.3.2024");
  EXPECT_EQ(ts::makedategs(D(1999, 12, 31)), "31.12.1999");
  EXPECT_EQ(ts::makedategs(Value("x")), "15.6.2024");
  EXPECT_EQ(ts::makedateg(D(2024, 3, 5)), D(2024, 3, 5));
  EXPECT_EQ(ts::makedateg(), D(2024, 6, 15));
}

// Only text of exactly eight digits, in year-month-day order, that names a real day gives a date.
// Seven characters, dashes, 29 February 2023, a number or NIL all give the empty Date.
TEST_F(DateCheck, SToDReadsEightDigits) {
  EXPECT_EQ(ts::SToD(Value("20240229")), D(2024, 2, 29));
  EXPECT_EQ(ts::SToD(Value("2024022")), Date());
  EXPECT_EQ(ts::SToD(Value("20230229")), Date());
  EXPECT_EQ(ts::SToD(Value("2024-2-1")), Date());
  EXPECT_EQ(ts::SToD(Value(20240229)), Date());
  EXPECT_EQ(ts::SToD(Value()), Date());
}

// The result is true only when the stored year is below 100. The century is then added with the
// turning point at 50: 24 gives 2024, 49 gives 2049 and 50 gives 1950. Years of 100 and above are
// passed through and answer false.
TEST_F(DateCheck, Ddtod3nSplitsAndAnswersFalseForFourDigitYears) {
  struct Case {
    Date date;
    unsigned day, month, year;
    bool result;
  };
  const Case cases[] = {
      {D(2024, 3, 5), 5, 3, 2024, false},
      {D(1999, 12, 31), 31, 12, 1999, false},
      {D(100, 1, 1), 1, 1, 100, false},
      {D(24, 3, 5), 5, 3, 2024, true},  // a year without century
      {D(49, 1, 1), 1, 1, 2049, true},
      {D(50, 1, 1), 1, 1, 1950, true},
      {D(99, 12, 31), 31, 12, 1999, true},
  };
  for (const Case& c : cases) {
    // The outputs start at 99 so that each row proves all three were overwritten.
    unsigned day = 99, month = 99, year = 99;
    EXPECT_EQ(ts::ddtod3n(day, month, year, c.date), c.result) << rt::DToS(c.date);
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(year, c.year);
  }
}

// The empty date produces one report, error 1010 with the blank mask. All three outputs are set to
// zero, so their sum is 0.
TEST_F(DateCheck, Ddtod3nReportsTheEmptyDate) {
  auto app = InstallReturningApp();
  unsigned day = 9, month = 9, year = 9;
  EXPECT_FALSE(ts::ddtod3n(day, month, year, Date()));
  EXPECT_EQ(app->messages, std::vector<std::string>{"Fehler 1010: Ungültiges Datum:   .  .    "_a});
  EXPECT_EQ(day + month + year, 0u);
}

TEST_F(DateCheck, DiffDDaysCountsBothEnds) {
  struct Case {
    Date start, end;
    int method;
    unsigned expected;
  };
  // Every count includes both ends. With method 1, 31 January to 1 March counts the 31st as the
  // 30th: 2 months × 30 + (1 − 30) + 1 = 32. With the actual-day methods 2 to 4, the same span is
  // 30 days + 1 = 31. Methods 0 and 5 give only the 1 for the ends, and an end before the start
  // also gives 1.
  const Case cases[] = {
      // 30/360: the start's 31st counts as the 30th, February has no rule.
      {D(2024, 1, 31), D(2024, 3, 1), 1, 32},
      {D(2024, 2, 28), D(2024, 3, 1), 1, 4},
      {D(2023, 2, 28), D(2023, 3, 1), 1, 4},
      {D(2024, 1, 30), D(2024, 1, 31), 1, 1},  // 31 -> 30: no day between
      {D(2024, 3, 31), D(2024, 4, 30), 1, 31},
      {D(2024, 1, 1), D(2024, 12, 31), 1, 360},
      {D(2023, 12, 15), D(2024, 1, 15), 1, 31},
      // Actual days.
      {D(2024, 1, 31), D(2024, 3, 1), 2, 31},
      {D(2024, 1, 31), D(2024, 3, 1), 3, 31},
      {D(2024, 1, 31), D(2024, 3, 1), 4, 31},
      {D(2024, 2, 28), D(2024, 3, 1), 2, 3},
      {D(2024, 1, 1), D(2024, 12, 31), 4, 366},
      // No method counts nothing.
      {D(2024, 1, 1), D(2024, 12, 31), 0, 1},
      {D(2024, 1, 1), D(2024, 12, 31), 5, 1},
      // An end before the start counts 0 days.
      {D(2024, 3, 1), D(2024, 1, 31), 1, 1},
      {D(2024, 3, 1), D(2024, 1, 31), 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ts::DiffDDays(c.start, c.end, static_cast<std::uint8_t>(c.method)), c.expected)
        << rt::DToS(c.start) << "-" << rt::DToS(c.end) << " method " << c.method;
  // The same start and end day gives 1 under every method from 0 to 5.
  for (int method = 0; method <= 5; ++method)
    EXPECT_EQ(ts::DiffDDays(D(2024, 5, 31), D(2024, 5, 31), static_cast<std::uint8_t>(method)), 1u) << method;
}

TEST_F(DateCheck, DaysFromToVariants) {
  auto app = InstallReturningApp();
  // Unlike DiffDDays, daysDFromTo gives 0 when the end lies before the start. It gives 0 for an
  // empty end too, without reporting anything.
  EXPECT_EQ(ts::daysDFromTo(D(2024, 3, 1), D(2024, 1, 31), 2), 0u);
  EXPECT_EQ(ts::daysDFromTo(D(2024, 3, 1), Date(), 2), 0u);  // the empty date lies before every day
  EXPECT_EQ(ts::daysDFromTo(D(2024, 1, 31), D(2024, 3, 1), 1), 32u);
  EXPECT_TRUE(app->messages.empty());
  // daysCFromTo reads day.month.year texts and counts like DiffDDays.
  EXPECT_EQ(ts::daysCFromTo("31.01.2024", "01.03.2024", 1), 32u);
  EXPECT_EQ(ts::daysCFromTo("31.01.2024", "01.03.2024", 4), 31u);
  EXPECT_TRUE(app->messages.empty());
  // The impossible 31 February is read as the empty date, so it is reported as error 1011 with the
  // blank mask, not with the text given.
  ts::daysCFromTo("31.02.2024", "01.03.2024", 4);
  ASSERT_FALSE(app->messages.empty());
  EXPECT_EQ(app->messages[0], "Fehler 1011: Ungültiges Datum:   .  .    "_a);

  EXPECT_EQ(ts::DiffDDays02(D(2024, 1, 1), D(2024, 1, 1)), 1u);
  // From 1 January to 1 March 2024 is 31 + 29 days, plus 1 for the ends, giving 61. An end before
  // the start gives 0.
  EXPECT_EQ(ts::DiffDDays02(D(2024, 1, 1), D(2024, 3, 1)), 61u);
  EXPECT_EQ(ts::DiffDDays02(D(2024, 1, 2), D(2024, 1, 1)), 0u);
  EXPECT_EQ(ts::DiffDDays02(D(2024, 3, 1), D(2024, 1, 1)), 0u);
}

TEST_F(DateCheck, InvalidDatesReportedInOrderToAReturningApp) {
  auto app = InstallReturningApp();
  const std::string blank = "  .  .    ";
  // The argument's own report comes first (1011 for the start, 1012 for the end), followed by
  // 1010. With both dates empty, four reports arrive.
  ts::DiffDDays(Date(), D(2024, 3, 1), 1);
  EXPECT_EQ(app->messages, (std::vector<std::string>{"Fehler 1011: Ungültiges Datum: "_a + blank,
                                                     "Fehler 1010: Ungültiges Datum: "_a + blank}));
  app->messages.clear();
  ts::DiffDDays(D(2024, 3, 1), Date(), 2);
  EXPECT_EQ(app->messages, (std::vector<std::string>{"Fehler 1012: Ungültiges Datum: "_a + blank,
                                                     "Fehler 1010: Ungültiges Datum: "_a + blank}));
  app->messages.clear();
  ts::DiffDDays(Date(), Date(), 3);
  EXPECT_EQ(app->messages.size(), 4u);
  app->messages.clear();
  // addyear returns the empty Date and reports 1010 once.
  EXPECT_EQ(ts::addyear(Date(), 1), Date());
  EXPECT_EQ(app->messages, std::vector<std::string>{"Fehler 1010: Ungültiges Datum: "_a + blank});
}

TEST_F(DateCheck, ABreakingAppStopsAtTheFirstReport) {
  auto app = std::make_shared<rt::MinimalAppObject>();
  std::vector<std::string> shown;
  // This app object is not a ReturningApp. Each message is recorded as "caption|text", and the
  // first report ends the call by throwing rt::Break.
  app->messageSink = [&](const std::string& caption, const std::string& text) { shown.push_back(caption + "|" + text); };
  rt::SetMyAppObject(app);
  bool after = false;
  EXPECT_THROW(
      {
        ts::DiffDDays(Date(), D(2024, 3, 1), 1);
        after = true;
      },
      rt::Break);
  // The throw happens inside DiffDDays, so the line after the call never runs and only one report
  // is shown.
  EXPECT_FALSE(after);
  EXPECT_EQ(shown, std::vector<std::string>{"Quorvell: Fehlermeldung|Fehler 1011: Ungültiges Datum:   .  .    "_a});
  EXPECT_TRUE(app->error);
}

TEST_F(DateCheck, AddyearKeepsTheDayOrFallsBackTo28February) {
  struct Case {
    Date date;
    int years;
    Date expected;
  };
  // 29 February moves to 28 February in a target year that is not a leap year; 2100 is such a year
  // because it is divisible by 100 but not by 400. Subtracting 2024 years reaches year 0 and gives
  // the empty Date.
  const Case cases[] = {
      {D(2024, 2, 29), 1, D(2025, 2, 28)},  {D(2024, 2, 29), 4, D(2028, 2, 29)},
      {D(2024, 2, 29), -4, D(2020, 2, 29)}, {D(2024, 2, 29), 76, D(2100, 2, 28)},
      {D(2023, 3, 31), -1, D(2022, 3, 31)}, {D(2023, 2, 28), 1, D(2024, 2, 28)},
      {D(2024, 6, 15), 0, D(2024, 6, 15)},  {D(2024, 6, 15), -2024, Date()},
  };
  for (const Case& c : cases) EXPECT_EQ(ts::addyear(c.date, c.years), c.expected) << rt::DToS(c.date) << c.years;
}

TEST_F(DateCheck, AddmonthStaysInTheTargetMonth) {
  struct Case {
    Value date, months, flag;
    Date expected;
  };
  // The day is clamped to the target month's length. With the flag true, a start on its month's
  // last day lands on the target month's last day, so 30 April gives 31 May and 30 November plus
  // 14 gives 31 January 2026. The text "3" counts as 0 months. A NIL date starts from today,
  // giving 15 July, and the empty Date stays empty.
  const Case cases[] = {
      {D(2024, 1, 31), 1, Value(), D(2024, 2, 29)},
      {D(2023, 1, 31), 1, Value(), D(2023, 2, 28)},
      {D(2024, 4, 30), 1, true, D(2024, 5, 31)},
      {D(2024, 4, 30), 1, false, D(2024, 5, 30)},
      {D(2024, 4, 29), 1, true, D(2024, 5, 29)},  // the flag holds only on a month's last day
      {D(2024, 2, 29), 12, true, D(2025, 2, 28)},
      {D(2024, 3, 15), -3, Value(), D(2023, 12, 15)},
      {D(2024, 1, 15), 0, Value(), D(2024, 1, 15)},
      {D(2024, 11, 30), 14, true, D(2026, 1, 31)},
      {D(2024, 1, 15), -25, Value(), D(2021, 12, 15)},
      {D(2024, 1, 15), Value("3"), Value(), D(2024, 1, 15)},  // months not a number: 0
      {Value(), 1, Value(), D(2024, 7, 15)},                  // not a date: today
      {Date(), 1, Value(), Date()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ts::addmonth(c.date, c.months, c.flag), c.expected) << rt::AsText(c.date) << " " << rt::AsText(c.months);
}

TEST_F(DateCheck, Addmonth02StepsMonthByMonth) {
  struct Case {
    Value date, months;
    Date expected;
  };
  // The start day is kept and clamped only in the final month: 31 January plus 2 gives 31 March,
  // not 28 March. A NIL month count means 1 month, and a NIL date starts from today.
  const Case cases[] = {
      {D(2023, 1, 31), 1, D(2023, 2, 28)},   {D(2023, 1, 31), 2, D(2023, 3, 31)},
      {D(2024, 2, 29), 12, D(2025, 2, 28)},  {D(2024, 2, 29), 24, D(2026, 2, 28)},
      {D(2024, 2, 29), 48, D(2028, 2, 29)},  {D(2024, 1, 15), -1, D(2023, 12, 15)},
      {D(2024, 3, 31), -1, D(2024, 2, 29)},  {D(2024, 3, 31), -13, D(2023, 2, 28)},
      {D(2024, 5, 31), -2, D(2024, 3, 31)},  {D(2023, 12, 31), 14, D(2025, 2, 28)},
      {D(2024, 1, 31), Value(), D(2024, 2, 29)},  // months not a number: 1
      {Value(), Value(), D(2024, 7, 15)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ts::addmonth02(c.date, c.months), c.expected) << rt::AsText(c.date) << " " << rt::AsText(c.months);
}

TEST_F(DateCheck, MonthAndYearBoundaries) {
  // The month and year boundaries follow the leap rule. An empty Date stays empty, while a value
  // that is not a date (as in bom) falls back to today's month.
  EXPECT_EQ(ts::EoM(D(2024, 2, 1)), D(2024, 2, 29));
  EXPECT_EQ(ts::EoM(D(2023, 2, 28)), D(2023, 2, 28));
  EXPECT_EQ(ts::EoM(D(2024, 12, 5)), D(2024, 12, 31));
  EXPECT_EQ(ts::EoM(Date()), Date());
  EXPECT_EQ(ts::EoM(), D(2024, 6, 30));
  EXPECT_EQ(ts::LastDayofMonth(D(2024, 4, 3)), D(2024, 4, 30));
  EXPECT_EQ(ts::LastDayofMonth(Date()), Date());
  EXPECT_EQ(ts::bom(D(2024, 2, 29)), D(2024, 2, 1));
  EXPECT_EQ(ts::boy(D(2024, 2, 29)), D(2024, 1, 1));
  EXPECT_EQ(ts::eoy(D(2024, 2, 29)), D(2024, 12, 31));
  EXPECT_EQ(ts::bom(Value("x")), D(2024, 6, 1));
  EXPECT_EQ(ts::boy(Date()), Date());
  EXPECT_EQ(ts::eoy(Date()), Date());

  EXPECT_EQ(ts::DaysOfMonth(D(2024, 12, 1)), 31u);
  EXPECT_EQ(ts::DaysOfMonth(D(2023, 2, 1)), 28u);
  EXPECT_EQ(ts::DaysOfMonth(Date()), 0u);
  // 1 March 2024 is day 31 + 29 + 1 = 61 of its year.
  EXPECT_EQ(ts::DayOfYear(D(2024, 12, 31)), 366u);
  EXPECT_EQ(ts::DayOfYear(D(2023, 12, 31)), 365u);
  EXPECT_EQ(ts::DayOfYear(D(2024, 1, 1)), 1u);
  EXPECT_EQ(ts::DayOfYear(D(2024, 3, 1)), 61u);
}

TEST_F(DateCheck, LenomonTakesNothingAMonthOrADate) {
  // With no argument, lenomon gives today's month length. A number is a month of today's year, so
  // 2 gives 29 in 2024. Numbers outside 1–12 give 0, a date gives its own month's length, and the
  // text "2" gives 0.
  EXPECT_EQ(ts::lenomon(), 30);  // June
  EXPECT_EQ(ts::lenomon(2), 29);
  EXPECT_EQ(ts::lenomon(12), 31);
  EXPECT_EQ(ts::lenomon(13), 0);
  EXPECT_EQ(ts::lenomon(0), 0);
  EXPECT_EQ(ts::lenomon(D(2023, 2, 10)), 28);
  EXPECT_EQ(ts::lenomon(Date()), 0);
  EXPECT_EQ(ts::lenomon(Value("2")), 0);
  // Moving today into 2023 makes month 2 of the current year a non-leap February.
  clock_.Set({D(2023, 1, 1), 0, 0, 0, 0});
  EXPECT_EQ(ts::lenomon(2), 28);
}

}  // namespace
