#include "program/calc/interest.h"

#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "program/calc/base_rates.h"
#include "tests/program/calc/calc_fixture.h"

namespace {

using namespace calctest;
using quorvell::ADDR8;
using quorvell::ADDR8REF;
using quorvell::BaseRateList;
using quorvell::BETWEENRD;
using quorvell::DAYSDFROMTO;
using quorvell::DDTOD3N;
using quorvell::DDTOD8C;
using quorvell::DIFFDDAYS;
using quorvell::ZINSEN;
using quorvell::ZINSEN2;
using rt::Date;

class Interest : public CalcTest {};

// Day counts, both days included. Expectations counted by hand: 30/360 as
// (y2-y1)*360 + (m2-m1)*30 + (min(d2,30) - min(d1,30)) + 1, the others as
// calendar days + 1.
TEST_F(Interest, DayCountsOfTheFourMethods) {
  struct Case {
    Date first, last;
    unsigned m1, m2, m3, m4;
  };
  const Case cases[] = {
      {D(31, 1, 2021), D(28, 2, 2021), 29, 29, 29, 29},   // 30 x 1 + 28 - 30 + 1
      {D(1, 1, 2021), D(31, 12, 2021), 360, 365, 365, 365},
      {D(1, 12, 2023), D(15, 2, 2024), 75, 77, 77, 77},   // 360 - 300 + 14 + 1
      {D(1, 3, 2021), D(31, 3, 2021), 30, 31, 31, 31},    // the 31st counts as the 30th
      {D(28, 2, 2021), D(1, 3, 2021), 4, 2, 2, 2},        // the end of February is not moved
      {D(31, 5, 2021), D(1, 6, 2021), 2, 2, 2, 2},
      {D(1, 2, 2024), D(1, 3, 2024), 31, 30, 30, 30},     // leap February
      {D(1, 1, 2020), D(31, 12, 2024), 1800, 1827, 1827, 1827},
      {D(5, 5, 2024), D(5, 5, 2024), 1, 1, 1, 1},         // the same day
  };
  for (const Case& c : cases) {
    const std::string label = rt::DToC(c.first) + " - " + rt::DToC(c.last);
    EXPECT_EQ(DIFFDDAYS(c.first, c.last, 1), c.m1) << label;
    EXPECT_EQ(DIFFDDAYS(c.first, c.last, 2), c.m2) << label;
    EXPECT_EQ(DIFFDDAYS(c.first, c.last, 3), c.m3) << label;
    EXPECT_EQ(DIFFDDAYS(c.first, c.last, 4), c.m4) << label;
    EXPECT_EQ(DAYSDFROMTO(c.first, c.last, 1), c.m1) << label;
  }
  // Unknown methods count one day.
  EXPECT_EQ(DIFFDDAYS(D(1, 1, 2021), D(31, 12, 2021), 7), 1u);
  EXPECT_EQ(DIFFDDAYS(D(1, 1, 2021), D(31, 12, 2021), 0), 1u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Interest, DaysFromToIsZeroForReversedOrEmptyLastDate) {
  EXPECT_EQ(DAYSDFROMTO(D(2, 3, 2024), D(1, 3, 2024), 2), 0u);
  EXPECT_EQ(DAYSDFROMTO(D(2, 3, 2024), Date(), 4), 0u);
  EXPECT_TRUE(messages.empty());
  // An empty first date lies before every date and reaches the day count.
  EXPECT_EQ(ErrorOf([] { DAYSDFROMTO(Date(), D(1, 3, 2024), 4); }), "Fehler 1011: Ungültiges Datum:   .  .    "_a);
}

TEST_F(Interest, InvalidDatesEndTheRunWithTheirNumbers) {
  EXPECT_EQ(ErrorOf([] { DIFFDDAYS(Date(), D(1, 3, 2024), 1); }), "Fehler 1011: Ungültiges Datum:   .  .    "_a);
  EXPECT_EQ(ErrorOf([] { DIFFDDAYS(D(1, 3, 2024), Date(), 1); }), "Fehler 1012: Ungültiges Datum:   .  .    "_a);
  EXPECT_EQ(ErrorOf([] {
              int d, m, y;
              DDTOD3N(d, m, y, Date());
            }),
            "Fehler 1010: Ungültiges Datum:   .  .    "_a);
  // Interest splits the dates first, so an invalid date there is 1010.
  EXPECT_EQ(ErrorOf([] { ZINSEN2(Date(), D(1, 3, 2024), 100, 5, 2); }), "Fehler 1010: Ungültiges Datum:   .  .    "_a);
  EXPECT_EQ(captions.back(), "Quorvell: Fehlermeldung");
  EXPECT_EQ(app->errorString, "Fehler 1010: Ungültiges Datum:   .  .    "_a);
  // The same numbers for every day-count method, also those that count
  // actual days without the dates' parts.
  for (const std::uint8_t method : {1, 2, 3, 4, 0}) {
    EXPECT_EQ(ErrorOf([=] { DIFFDDAYS(Date(), D(1, 3, 2024), method); }), "Fehler 1011: Ungültiges Datum:   .  .    "_a)
        << int(method);
    EXPECT_EQ(ErrorOf([=] { DIFFDDAYS(D(1, 3, 2024), Date(), method); }), "Fehler 1012: Ungültiges Datum:   .  .    "_a)
        << int(method);
    EXPECT_EQ(ErrorOf([=] { ZINSEN2(D(1, 3, 2024), Date(), 100, 5, method); }),
              "Fehler 1010: Ungültiges Datum:   .  .    "_a)
        << int(method);
  }
}

TEST_F(Interest, ReversedDatesAreAConversionError) {
  // One day back counts 0 days (-1 + 1); further back the count is negative.
  EXPECT_EQ(DIFFDDAYS(D(2, 3, 2024), D(1, 3, 2024), 2), 0u);
  EXPECT_THROW(DIFFDDAYS(D(3, 3, 2024), D(1, 3, 2024), 2), rt::RuntimeError);
  EXPECT_THROW(DIFFDDAYS(D(31, 3, 2024), D(1, 3, 2024), 1), rt::RuntimeError);
  EXPECT_THROW(ZINSEN2(D(3, 3, 2024), D(1, 3, 2024), 100, 5, 4), rt::RuntimeError);
  EXPECT_TRUE(messages.empty());
}

// An application object whose ERRORMSG returns: the calculation still stops.
class ReturningApp : public rt::Object {
 public:
  void ERRORMSG(const std::string& text) { texts.push_back(text); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("RETAPP", &rt::AppClassInfo()).Def<rt::AnswersNil<&ReturningApp::ERRORMSG>>("ERRORMSG");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::vector<std::string> texts;
};

TEST_F(Interest, NoFunctionGoesOnAfterAnErrorReport) {
  auto returning = std::make_shared<ReturningApp>();
  rt::SetMyAppObject(returning);
  EXPECT_THROW(DIFFDDAYS(Date(), D(1, 1, 2024), 2), rt::Break);
  ASSERT_EQ(returning->texts.size(), 1u);
  EXPECT_EQ(returning->texts[0], "Fehler 1011: Ungültiges Datum:   .  .    "_a);
}

TEST_F(Interest, SplitOfADate) {
  struct Case {
    Date date;
    int day, month, year;
  };
  const Case cases[] = {
      {D(5, 3, 2024), 5, 3, 2024},
      {D(5, 3, 1949), 5, 3, 1949},  // four-digit years stay as they are
      {D(5, 3, 24), 5, 3, 2024},    // one or two digits: 00-49 are 2000-2049
      {D(5, 3, 49), 5, 3, 2049},
      {D(5, 3, 50), 5, 3, 1950},    // 50-99 are 1950-1999
      {D(5, 3, 99), 5, 3, 1999},
      {D(5, 3, 150), 5, 3, 150},    // three digits stay
  };
  for (const Case& c : cases) {
    int day = 0, month = 0, year = 0;
    EXPECT_TRUE(DDTOD3N(day, month, year, c.date));
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(year, c.year);
  }
  EXPECT_EQ(DDTOD8C(D(5, 3, 2024)), "05.03.2024");
  EXPECT_EQ(DDTOD8C(Date()), "  .  .    ");
}

// Interest amounts worked by hand; every amount rounded to 2 decimals, halves
// away from zero, taken as the decimal number it prints as.
TEST_F(Interest, InterestBetweenTwoDates) {
  struct Case {
    Date first, last;
    double amount, rate;
    std::uint8_t method;
    double expected;
    const char* working;
  };
  const Case cases[] = {
      {D(1, 1, 2020), D(31, 1, 2020), 1000, 5, 1, 4.17, "1000*5*30/36000 = 4.1667"},
      {D(1, 1, 2020), D(31, 1, 2020), 1000, 5, 2, 4.31, "1000*5*31/36000 = 4.3056"},
      {D(1, 1, 2020), D(31, 1, 2020), 1000, 5, 3, 4.25, "1000*5*31/36500 = 4.2466"},
      {D(1, 1, 2020), D(31, 1, 2020), 1000, 5, 4, 4.23, "1000*5*31/36600 = 4.23497 (leap year)"},
      {D(1, 12, 2023), D(15, 2, 2024), 60, 5, 1, 0.63, "60*5*75/36000 = 0.625, half up"},
      {D(1, 12, 2023), D(15, 2, 2024), -60, 5, 1, -0.63, "-0.625, half away from zero"},
      {D(1, 3, 2024), D(10, 3, 2024), 107, 9, 2, 0.27, "107*9*10/36000 = 0.2675, decimal half"},
      {D(1, 7, 2019), D(30, 6, 2020), 1000, 5, 4, 50.07,
       "184 days over 36500 = 25.2055 + 182 over 36600 = 24.8634 = 50.0689"},
      {D(1, 12, 2023), D(20, 1, 2024), 500, 8, 4, 5.58, "31 over 36500 = 3.3973 + 20 over 36600 = 2.1858"},
      {D(15, 11, 2023), D(10, 2, 2025), 10000, 4, 4, 496.44,
       "47 over 36500 = 51.5068 + 366 over 36600 = 400 + 41 over 36500 = 44.9315"},
      {D(1, 1, 2021), D(31, 12, 2021), 10000, 4, 4, 400.00, "a whole common year"},
      {D(1, 1, 2024), D(31, 12, 2024), 10000, 4, 4, 400.00, "a whole leap year"},
      {D(1, 1, 2024), D(31, 12, 2024), 10000, 4, 3, 401.10, "10000*4*366/36500 = 401.0959"},
      {D(1, 1, 2021), D(31, 12, 2021), 1000, 5, 7, 0.0, "unknown method"},
      {D(1, 1, 2021), D(31, 12, 2021), 1000, 0, 2, 0.0, "rate 0"},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ZINSEN2(c.first, c.last, c.amount, c.rate, c.method), c.expected) << c.working;
  EXPECT_TRUE(messages.empty());
}

// Amounts whose exact interest is a true half cent: formed exactly, they
// round away from zero, where a product in binary floating point falls just
// below the half.
TEST_F(Interest, TrueHalfCentsRoundAwayFromZero) {
  struct Case {
    Date first, last;
    double amount, rate;
    std::uint8_t method;
    double expected;
    const char* working;
  };
  const Case cases[] = {
      {D(1, 1, 2024), D(9, 4, 2024), 10.95, 12, 2, 0.37, "10.95*12*100/36000 = 0.365"},
      {D(1, 1, 2024), D(9, 4, 2024), 6354.45, 12, 2, 211.82, "6354.45*12*100/36000 = 211.815"},
      {D(1, 1, 2024), D(10, 4, 2024), 5.55, 12, 1, 0.19, "5.55*12*100/36000 = 0.185 (30/360: 100 days)"},
      {D(1, 11, 2023), D(31, 1, 2024), 5566.25, 12, 4, 168.21,
       "61 days over 36500 = 111.6371 + 31 over 36600 = 56.5729; exactly 168.205"},
      {D(1, 1, 2023), D(19, 10, 2023), 2310.45, 12.5, 3, 231.05, "2310.45*12.5*292/36500 = 231.045"},
      {D(1, 1, 2023), D(19, 10, 2023), -2310.45, 12.5, 3, -231.05, "-231.045, away from zero"},
      {D(1, 1, 2024), D(9, 4, 2024), -10.95, 12, 2, -0.37, "-0.365, away from zero"},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ZINSEN2(c.first, c.last, c.amount, c.rate, c.method), c.expected) << c.working;
  EXPECT_DOUBLE_EQ(ZINSEN(10.95, 12, 100, 2), 0.37);
  EXPECT_DOUBLE_EQ(ZINSEN(2310.45, 12.5, 292, 3), 231.05);
}

// The largest values the fields hold stay exact: 9.999.999.999,99 at
// 999,99 % over a century of days.
TEST_F(Interest, LargestValuesStayExact) {
  // 999999999999 cents * 99999 * 36525 days / 3600000 = 1014573187498985.43
  // cents: the product passes 64 bits.
  EXPECT_DOUBLE_EQ(ZINSEN2(D(1, 1, 2000), D(31, 12, 2099), 9999999999.99, 999.99, 2), 10145731874989.85);
  // 1000 at 1 % for 100 years, actual/actual: 1 % of 1000 a year, 1000 in all.
  EXPECT_DOUBLE_EQ(ZINSEN2(D(1, 1, 2000), D(31, 12, 2099), 1000, 1, 4), 1000.0);
}

TEST_F(Interest, InterestForANumberOfDays) {
  EXPECT_DOUBLE_EQ(ZINSEN(1000, 5, 30, 1), 4.17);
  EXPECT_DOUBLE_EQ(ZINSEN(1000, 5, 31, 2), 4.31);
  EXPECT_DOUBLE_EQ(ZINSEN(1000, 5, 31, 3), 4.25);
  EXPECT_DOUBLE_EQ(ZINSEN(60, 5, 75, 1), 0.63);
  EXPECT_DOUBLE_EQ(ZINSEN(1000, 5, 31, 4), 0.0);  // actual/actual needs the dates
  EXPECT_DOUBLE_EQ(ZINSEN(1000, 5, 31, 0), 0.0);
}

TEST_F(Interest, DateInTheCurrentBaseRatePeriod) {
  BaseRateList rates({{D(1, 1, 2020), 2.0}, {D(1, 7, 2020), 3.0}});
  rates.GoTop();
  struct Case {
    Date date;
    bool inside;
  };
  const Case firstPeriod[] = {
      {D(1, 1, 2020), true}, {D(30, 6, 2020), true}, {D(1, 7, 2020), false}, {D(31, 12, 2019), false}};
  for (const Case& c : firstPeriod) {
    EXPECT_EQ(BETWEENRD(c.date, rates), c.inside) << rt::DToC(c.date);
    EXPECT_EQ(rates.Position(), 0u) << "the table's position is kept";
  }
  // The last row never contains a date.
  rates.Skip(1);
  EXPECT_FALSE(BETWEENRD(D(1, 7, 2020), rates));
  EXPECT_FALSE(BETWEENRD(D(1, 8, 2030), rates));
  EXPECT_EQ(rates.Position(), 1u);
}

TEST_F(Interest, ABaseRateRowWithoutDateEndsTheRun) {
  BaseRateList rates({{Date(), 2.0}, {D(1, 7, 2020), 3.0}});
  rates.GoTop();
  EXPECT_EQ(ErrorOf([&] { BETWEENRD(D(1, 3, 2020), rates); }), "Fehler 1011: Ungültiges Datum:   .  .    "_a);
  // A next row without date lies before every date: nothing to count.
  BaseRateList openEnd({{D(1, 1, 2020), 2.0}, {Date(), 3.0}});
  openEnd.GoTop();
  const std::size_t boxes = messages.size();
  EXPECT_FALSE(BETWEENRD(D(1, 3, 2020), openEnd));
  EXPECT_EQ(messages.size(), boxes) << "no error box for a next row without date";
}

TEST_F(Interest, BoundedAddition) {
  double sum = 4294967294.0;
  ADDR8REF(sum, 1.0);
  EXPECT_DOUBLE_EQ(sum, 4294967295.0);  // the limit itself is allowed
  EXPECT_DOUBLE_EQ(ADDR8(1.5, 2.25), 3.75);
  EXPECT_TRUE(messages.empty());

  const std::string limitText = "Fehler 5001: Bereichsüberschreitung bei derAddierung! Maximalwert lautet: 4294967295"_a;
  EXPECT_EQ(ErrorOf([&] { ADDR8REF(sum, 0.01); }), limitText);
  EXPECT_DOUBLE_EQ(sum, 4294967295.01);  // the sum keeps the too-large value
  EXPECT_EQ(ErrorOf([] { ADDR8(4294967295.0, 1.0); }), limitText);

  // The sum is exact: these four reach the limit itself, however a binary
  // sum of them would round, and one cent more passes it.
  double exact = 0.0;
  for (double part : {1604878217.0, 2058682937.55, 99139635.78, 532266504.67}) ADDR8REF(exact, part);
  EXPECT_DOUBLE_EQ(exact, 4294967295.0);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(ErrorOf([&] { ADDR8REF(exact, 0.01); }), limitText);
  double tenths = 0.0;
  for (int i = 0; i < 10; ++i) ADDR8REF(tenths, 0.1);
  EXPECT_DOUBLE_EQ(tenths, 1.0);
  EXPECT_EQ(tenths, 1.0);
}

}  // namespace
