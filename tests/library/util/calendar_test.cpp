/*
 * Checks the calendar helpers against fixed cases and against the standard <chrono> calendar for
 * every day from 1900 to 2299. The helpers covered are the weekday number, the ISO week and two
 * variants, the week of a month, the quarter, the last given weekday of a month, workday counts,
 * German day and month names, date pictures, a descending date-time key and feast dates. DateTest
 * supplies D() for building dates. Where a helper reads a missing date as today, the cases take
 * today to be Saturday, 15 June 2024.
 */
#include "library/util/calendar.h"

#include <chrono>

#include "library/util/ft_time.h"
#include "platform/os/locale_info.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/text.h"
#include "tests/library/util/date_fixture.h"

namespace {

using namespace datetest;
using rt::Date;
using rt::Value;
namespace ts = tessaral;
namespace chr = std::chrono;

class Calendar : public DateTest {};

// The month and day of <chrono> convert only explicitly to unsigned, hence the casts through
// unsigned before int.
Date FromChrono(chr::year_month_day ymd) {
  return D(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
           static_cast<int>(static_cast<unsigned>(ymd.day())));
}

// ISO 8601 week by the Thursday rule: a week belongs to the year that holds
// its Thursday.
unsigned IsoWeek(chr::sys_days day) {
  // Steps back or forward to the Thursday of the same Monday-based week. That Thursday's year is
  // the ISO year, and whole weeks since its 1 January give the number. Example: 1 January 2021 is
  // a Friday (5), its Thursday is 31 December 2020, which is 365 days after 1 January 2020, and
  // 365 / 7 + 1 gives 53.
  const unsigned isoDow = chr::weekday(day).iso_encoding();  // Monday 1 .. Sunday 7
  const chr::sys_days thursday = day + chr::days(4 - static_cast<int>(isoDow));
  const chr::year isoYear = chr::year_month_day(thursday).year();
  const chr::sys_days jan1 = chr::sys_days(isoYear / chr::January / 1);
  return static_cast<unsigned>((thursday - jan1).count() / 7 + 1);
}

// Every day from 1900 to 2299, with the day as the standard library sees it.
template <class F>
void ForEachDay(F f) {
  // Both ends are inclusive, some 146,000 days. f gets each day both as a chrono date and as a
  // Date, so both sides can be compared.
  const chr::sys_days last = chr::sys_days(chr::year(2299) / chr::December / 31);
  for (chr::sys_days day = chr::sys_days(chr::year(1900) / chr::January / 1); day <= last; day += chr::days(1))
    f(day, FromChrono(chr::year_month_day(day)));
}

TEST_F(Calendar, DoWCountsFromMonday) {
  // DoW_ numbers Monday 1 to Sunday 7, while Date::DoW, used further down, numbers Sunday as 1.
  EXPECT_EQ(ts::DoW_(D(2024, 12, 15)), 7u);  // Sunday
  EXPECT_EQ(ts::DoW_(D(2024, 12, 16)), 1u);
  EXPECT_EQ(ts::DoW_(D(2024, 12, 21)), 6u);
  EXPECT_EQ(ts::DoW_(Date()), 6u);  // today, a Saturday
}

TEST_F(Calendar, WeekEdgeCases) {
  const std::pair<Date, unsigned> cases[] = {
      {D(2021, 1, 1), 53}, {D(2024, 12, 31), 1}, {D(2026, 12, 28), 53}, {D(2021, 1, 4), 1},
      {D(2024, 1, 1), 1},  {D(2024, 1, 7), 1},   {D(2024, 1, 8), 2},    {D(2016, 1, 3), 53},
      {D(2027, 1, 1), 53}, {D(2022, 1, 1), 52},  {D(2020, 12, 31), 53}, {D(2019, 12, 30), 1},
  };
  for (auto [date, week] : cases) EXPECT_EQ(ts::Week(date), week) << rt::DToS(date);
  // An empty date answers week 0, not today's week.
  EXPECT_EQ(ts::Week(Date()), 0u);
}

TEST_F(Calendar, WeekIsTheIsoWeekFrom1900To2299) {
  // Every mismatch is counted, but only the first five are reported, so a broken rule can't flood
  // the output.
  int mismatches = 0;
  ForEachDay([&](chr::sys_days day, Date date) {
    const unsigned iso = IsoWeek(day);
    if (ts::Week(date) != iso || ts::Week2(date) != iso) {
      if (++mismatches <= 5) ADD_FAILURE() << rt::DToS(date) << ": " << ts::Week(date) << " != " << iso;
    }
  });
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Calendar, Week3CountsOnAtTheEndOfDecember) {
  // Week3 keeps counting into 53 where the ISO week has already moved to 1. Example: Monday 29
  // December 2025 belongs to the week of Thursday 1 January 2026, so it is ISO week 1, yet Week3
  // gives 53.
  EXPECT_EQ(ts::Week3(D(2025, 12, 29)), 53);
  EXPECT_EQ(ts::Week3(D(2024, 12, 30)), 53);
  EXPECT_EQ(ts::Week3(D(2021, 1, 1)), 53);
  EXPECT_EQ(ts::Week3(D(2025, 1, 1)), 1);
  EXPECT_EQ(ts::Week3(), 24);  // today, 15 June 2024
  int differences = 0;
  ForEachDay([&](chr::sys_days, Date date) {
    const int week3 = ts::Week3(date);
    const int week = ts::Week(date);
    if (week3 == week) return;
    ++differences;
    // This is the only kind of difference allowed: 29 to 31 December, with ISO week 1 against
    // Week3's 53.
    EXPECT_TRUE(date.Month() == 12 && date.Day() >= 29 && week == 1 && week3 == 53) << rt::DToS(date);
  });
  EXPECT_GT(differences, 0);
}

TEST_F(Calendar, WeekOfMonthAndQuarter) {
  const std::pair<Date, int> weeks[] = {
      {D(2024, 3, 1), 1}, {D(2024, 3, 3), 1}, {D(2024, 3, 4), 2},   {D(2024, 3, 31), 5},
      {D(2024, 4, 1), 1}, {D(2024, 4, 7), 1}, {D(2024, 4, 8), 2},   {D(2024, 4, 30), 5},
  };
  // Weeks of a month begin on Monday. Friday 1 March 2024 opens week 1, Monday 4 March starts week
  // 2, and Sunday 31 March falls in week 5.
  for (auto [date, week] : weeks) EXPECT_EQ(ts::wom(date), week) << rt::DToS(date);
  EXPECT_EQ(ts::wom(), 3);  // Saturday, 15 June 2024
  const std::pair<int, int> quarters[] = {{1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 4}, {12, 4}};
  for (auto [month, quarter] : quarters) EXPECT_EQ(ts::noq(D(2024, month, 10)), quarter) << month;
  // A non-date argument gives 2, the same as a June date.
  EXPECT_EQ(ts::noq(Value("x")), 2);
}

TEST_F(Calendar, GetLastDow) {
  // The weekday number counts Sunday as 1. Friday (6) gives 29 March 2024 and Sunday (1) gives 31
  // March; numbers outside 1 to 7 give an empty date.
  EXPECT_EQ(ts::GetLastDow(6, D(2024, 3, 5)), D(2024, 3, 29));
  EXPECT_EQ(ts::GetLastDow(1, D(2024, 3, 5)), D(2024, 3, 31));
  EXPECT_EQ(ts::GetLastDow(5, D(2024, 2, 1)), D(2024, 2, 29));
  EXPECT_EQ(ts::GetLastDow(9, D(2024, 3, 5)), Date());
  EXPECT_EQ(ts::GetLastDow(0, D(2024, 3, 5)), Date());
}

TEST_F(Calendar, WorkdaysCountMondayToFriday) {
  // Both ends count. Friday 1 March to Monday 4 March holds two workdays.
  EXPECT_EQ(ts::Workdays(D(2024, 3, 1), D(2024, 3, 4)), 2u);   // Friday to Monday
  EXPECT_EQ(ts::Workdays(D(2024, 3, 2), D(2024, 3, 10)), 5u);  // Saturday to the next Sunday
  EXPECT_EQ(ts::Workdays(D(2024, 3, 4), D(2024, 3, 8)), 5u);   // Monday to Friday
  EXPECT_EQ(ts::Workdays(D(2024, 3, 2), D(2024, 3, 3)), 0u);   // one weekend
  EXPECT_EQ(ts::Workdays(D(2024, 3, 8), D(2024, 3, 4)), 0u);   // end before start
  // Against counting day by day.
  for (Date start = D(2024, 3, 1); start < D(2024, 3, 29); start = start + 1) {
    unsigned count = 0;
    for (Date end = start; end < start + 60; end = end + 1) {
      if (end.DoW() >= 2 && end.DoW() <= 6) ++count;
      ASSERT_EQ(ts::Workdays(start, end), count) << rt::DToS(start) << "-" << rt::DToS(end);
    }
  }
}

TEST_F(Calendar, NamesInBothDirections) {
  // Matching ignores case and counts Sunday as 1, so "mo" is 2. An empty string gives 1, an
  // unknown or overlong name gives 8, and a non-string gives 0.
  EXPECT_EQ(ts::c2dow(Value("mo")), 2);
  EXPECT_EQ(ts::c2dow(Value("MO")), 2);
  EXPECT_EQ(ts::c2dow(Value("Sa")), 7);
  EXPECT_EQ(ts::c2dow(Value("Donnerstag")), 5);
  EXPECT_EQ(ts::c2dow(Value("")), 1);
  EXPECT_EQ(ts::c2dow(Value("xy")), 8);
  EXPECT_EQ(ts::c2dow(Value("Montage")), 8);
  EXPECT_EQ(ts::c2dow(Value(2)), 0);
  EXPECT_EQ(ts::c2mon(Value("dez")), 12);
  EXPECT_EQ(ts::c2mon(Value("mär"_a)), 3);
  EXPECT_EQ(ts::c2mon(Value("MÄRZ"_a)), 3);
  // "Ju" fits two months and answers 6, the first; an unknown month gives 13 and nil gives 0.
  EXPECT_EQ(ts::c2mon(Value("Ju")), 6);
  EXPECT_EQ(ts::c2mon(Value("Jul")), 7);
  EXPECT_EQ(ts::c2mon(Value("Mrz")), 13);
  EXPECT_EQ(ts::c2mon(Value()), 0);

  EXPECT_EQ(ts::n2cdow(1), "Sonntag");
  EXPECT_EQ(ts::n2cdow(7), "Samstag");
  // The fraction is dropped, so 2.9 reads as 2; numbers out of range and strings give "".
  EXPECT_EQ(ts::n2cdow(Value(2.9)), "Montag");
  EXPECT_EQ(ts::n2cdow(0), "");
  EXPECT_EQ(ts::n2cdow(8), "");
  EXPECT_EQ(ts::n2cdow(Value("1")), "");
  EXPECT_EQ(ts::n2cmon(12), "Dezember");
  EXPECT_EQ(ts::n2cmon(3), "März"_a);
  EXPECT_EQ(ts::n2cmon(13), "");
}

TEST_F(Calendar, FullDateAndPictures) {
  EXPECT_EQ(ts::FullDate(D(2024, 3, 5)), "05 März 2024"_a);
  // The output shows @D as a two-digit day, @m as a month padded with a blank to width two and @Y
  // as the four-digit year.
  EXPECT_EQ(ts::sDate(D(2024, 3, 5), Value("@D.@m.@Y")), "05. 3.2024");
  EXPECT_EQ(ts::sDate(D(2024, 3, 5), Value("@d/@Y")), "5/2024");
  EXPECT_EQ(ts::sDate(D(2024, 3, 5)), "Dienstag März 05, 2024"_a);
  EXPECT_EQ(ts::sDate(D(2024, 3, 5), Value("@w|@y|@W@W")), " 3|24|DienstagDienstag");
  EXPECT_EQ(ts::sDate(D(2005, 11, 20), Value("@y @m @M")), "05 11 November");
  EXPECT_EQ(ts::sDate(Value(), Value(7)), "Samstag Juni 15, 2024");
}

TEST_F(Calendar, Date2WinFollowsTheLocaleShortDate) {
  EXPECT_EQ(ts::Date2Win(D(2024, 3, 5)), "05.03.2024");  // the German default
  // An empty date gives ten blanks, the width of the default picture.
  EXPECT_EQ(ts::Date2Win(Date()), std::string(10, ' '));

  std::string shortDate;
  // Lookups of the short-date picture answer from shortDate and all other codes from the German
  // defaults. The capture is by reference, so each case sets the picture just before its call.
  platform::os::ScopedLocaleLookup locale([&](unsigned code) {
    return code == platform::os::LOCALE_SSHORTDATE ? shortDate : platform::os::GermanLocaleInfo(code);
  });
  struct Case {
    const char* picture;
    Date date;
    const char* expected;
  };
  // Today is in 2024: two-digit years show for 1944 to 2043.
  const Case cases[] = {
      {"d.M.yy", D(1900, 3, 5), "5.3.1900"},     {"d.M.yy", D(2024, 3, 5), "5.3.24"},
      {"d.M.yy", D(1944, 3, 5), "5.3.44"},       {"d.M.yy", D(1943, 3, 5), "5.3.1943"},
      {"d.M.yy", D(2043, 3, 5), "5.3.43"},       {"d.M.yy", D(2044, 3, 5), "5.3.2044"},
      {"dd-MMM-yyyy", D(2024, 3, 5), "05-Mrz-2024"}, {"MM/dd/yyyy", D(2024, 12, 1), "12/01/2024"},
      {"yyyy-MM-dd", D(2024, 7, 9), "2024-07-09"},  {"ddd d.M.y", D(2024, 7, 9), "DDD D.7.Y"},
      {"d.M.yy", Date(), "      "},
  };
  for (const Case& c : cases) {
    shortDate = c.picture;
    EXPECT_EQ(ts::Date2Win(c.date), c.expected) << c.picture << " " << rt::DToS(c.date);
  }
  shortDate = "dd.MM.yyyy";
  // MkDate takes a YYYYMMDD string or a Date. A seven-character string gives blanks, and a number
  // gives "".
  EXPECT_EQ(ts::MkDate(Value("20240305")), "05.03.2024");
  EXPECT_EQ(ts::MkDate(D(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(ts::MkDate(Value("2024035")), std::string(10, ' '));
  EXPECT_EQ(ts::MkDate(Value(20240305)), "");
}

TEST_F(Calendar, DateTimeDescendSortsLaterFirst) {
  const std::string key = ts::DATETimeDescend(Value("2024013123:59:59"));
  EXPECT_EQ(key, "79759868764040");  // 99999999999999 - 20240131235959
  const std::string later = ts::DATETimeDescend(Value("20240201000000"));
  EXPECT_LT(later, key);
  EXPECT_EQ(ts::DATETimeDescend(Value("99999999999999")), "00000000000000");
  // A value with more than 14 digits gives all zeros.
  EXPECT_EQ(ts::DATETimeDescend(Value("123456789012345678")), "00000000000000");
  // Only the leading digits count here: 20240131 subtracted from 99999999999999 gives
  // 99999979759868.
  EXPECT_EQ(ts::DATETimeDescend(Value("20240131 x")), "99999979759868");
  // Nil counts as zero, so the key is fourteen nines and sorts after every real date.
  EXPECT_EQ(ts::DATETimeDescend(Value()), "99999999999999");
}

TEST_F(Calendar, CelebrateFeasts) {
  struct Case {
    Value year, feast;
    Date expected;
  };
  // Feast 1 is Easter (31 March 2024), and the others sit at fixed distances from it. Feast 2
  // falls 2 days before, 3 falls 48 days before, 4 falls 39 days after, 5 falls 49 days after and
  // 6 falls 60 days after. Feasts 7 and 8 fall on fixed weekdays. Feast 9 and years outside 1700
  // to 2199 give an empty date, while 0, negative or non-number feasts give Easter, and a nil year
  // reads as 2024.
  const Case cases[] = {
      {2024, 1, D(2024, 3, 31)},  {2024, 2, D(2024, 3, 29)}, {2024, 3, D(2024, 2, 12)},
      {2024, 4, D(2024, 5, 9)},   {2024, 5, D(2024, 5, 19)}, {2024, 6, D(2024, 5, 30)},
      {2024, 7, D(2024, 5, 12)},  {2024, 8, D(2024, 11, 20)}, {2024, 9, Date()},
      {2024, 0, D(2024, 3, 31)},  {2024, -3, D(2024, 3, 31)}, {2019, 1, D(2019, 4, 21)},
      {1981, 1, D(1981, 4, 19)},  {1954, 1, D(1954, 4, 18)}, {2200, 1, Date()},
      {1699, 1, Date()},          {1700, 1, D(1700, 4, 11)}, {2199, 1, D(2199, 4, 14)},
      {Value(), Value(), D(2024, 3, 31)}, {2025, Value("x"), D(2025, 4, 20)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ts::celebrate(c.year, c.feast), c.expected) << rt::AsText(c.year) << "/" << rt::AsText(c.feast);
}

TEST_F(Calendar, CelebrateAgreesWithTheComputusAndTheWeekdayRules) {
  for (int year = 1700; year <= 2199; ++year) {
    // Feast 1 must equal FT_Easter for each year. Feast 7 must be the Sunday (DoW 1) between 8 and
    // 14 May, and feast 8 the Wednesday (DoW 4) between 16 and 22 November.
    ASSERT_EQ(ts::celebrate(year, 1), ts::FT_Easter(year)) << year;
    const Date mothersDay = ts::celebrate(year, 7);
    EXPECT_TRUE(mothersDay.Month() == 5 && mothersDay.DoW() == 1 && mothersDay.Day() >= 8 && mothersDay.Day() <= 14)
        << year;
    const Date repentance = ts::celebrate(year, 8);
    EXPECT_TRUE(repentance.Month() == 11 && repentance.DoW() == 4 && repentance.Day() >= 16 && repentance.Day() <= 22)
        << year;
  }
}

}  // namespace
