#include "program/calc/interest.h"

#include <algorithm>

#include "library/util/date_check.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_error.h"
#include "program/calc/money.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

[[noreturn]] void InvalidDate(const char* number, Date date) {
  CalcError("Fehler "_a + number + ": Ungültiges Datum: "_a + rt::DToC(date));
}

// The interest in cents of amount x rate x days / (100 x yearDays), with
// the amount in cents and the rate in hundredths of a percent, rounded once.
double Interest(double amount, double rate, std::uint32_t days, std::uint32_t yearDays) {
  const Wide numerator = Wide(ToCents(amount)) * ToCents(rate) * days;
  return FromCents(static_cast<Cents>(RoundedQuotient(numerator, Wide(10000) * yearDays)));
}

}  // namespace

bool DDTOD3N(int& day, int& month, int& year, Date date) {
  if (!tessaral::pdate(date)) InvalidDate("1010", date);
  // One conversion of the day number gives all three parts.
  const rt::Ymd parts = date.Parts();
  day = parts.day;
  month = parts.month;
  year = parts.year;
  if (month == 0 || month > 12 || day == 0 || day > 31) return false;
  if (year < 100) {
    year += 1900;
    if (year >= 1900 && year <= 1949) year += 100;
  }
  return true;
}

std::uint32_t DIFFDDAYS(Date first, Date last, std::uint8_t method) {
  if (!tessaral::pdate(first)) InvalidDate("1011", first);
  if (!tessaral::pdate(last)) InvalidDate("1012", last);
  std::int64_t count = 0;
  switch (method) {
    case 1: {
      // Only a 31st counts as the 30th; the end of February stays as it is.
      // The actual-day methods need no parts of the dates.
      int d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
      DDTOD3N(d1, m1, y1, first);
      DDTOD3N(d2, m2, y2, last);
      count = static_cast<std::int64_t>(y2 - y1) * 360 + (m2 - m1) * 30 + (std::min(d2, 30) - std::min(d1, 30));
      break;
    }
    case 2:
    case 3:
    case 4:
      count = last - first;
      break;
    default:
      count = 0;
  }
  count += 1;
  if (count < 0)
    throw rt::RuntimeError("Konvertierungsfehler: negative Anzahl von Tagen vom "_a + rt::DToC(first) + " bis " +
                           rt::DToC(last));
  return static_cast<std::uint32_t>(count);
}

std::uint32_t DAYSDFROMTO(Date first, Date last, std::uint8_t method) {
  if (first > last) return 0;
  return DIFFDDAYS(first, last, method);
}

double ZINSEN2(Date first, Date last, double amount, double rate, std::uint8_t method) {
  // Both dates are checked first, as splitting them would; only the
  // actual/actual method needs their years.
  if (!tessaral::pdate(first)) InvalidDate("1010", first);
  if (!tessaral::pdate(last)) InvalidDate("1010", last);
  const std::uint32_t days = DIFFDDAYS(first, last, method);
  switch (method) {
    case 1:
    case 2:
      return Interest(amount, rate, days, 360);
    case 3:
      return Interest(amount, rate, days, 365);
    case 4: {
      int d = 0, m = 0, y1 = 0, y2 = 0;
      DDTOD3N(d, m, y1, first);
      DDTOD3N(d, m, y2, last);
      // Each calendar year's days over that year's length: the days of
      // common and of leap years are gathered, and the two parts summed
      // exactly over their common divisor before the one rounding.
      std::uint64_t commonDays = 0, leapDays = 0;
      for (int year = y1; year <= y2; ++year) {
        const Date newYear = Date::FromYmd(year, 1, 1);
        const Date yearEnd = Date::FromYmd(year, 12, 31);
        std::uint32_t part = 0;
        if (y1 == y2)
          part = DIFFDDAYS(first, last, 4);
        else if (year == y1)
          part = DIFFDDAYS(first, yearEnd, 4);
        else if (year == y2)
          part = DIFFDDAYS(newYear, last, 4);
        else
          part = DIFFDDAYS(newYear, yearEnd, 4);
        (tessaral::isleap(static_cast<unsigned>(year)) ? leapDays : commonDays) += part;
      }
      const Wide numerator = Wide(ToCents(amount)) * ToCents(rate) * Wide(commonDays * 366 + leapDays * 365);
      return FromCents(static_cast<Cents>(RoundedQuotient(numerator, Wide(10000) * 365 * 366)));
    }
    default:
      return 0.0;
  }
}

double ZINSEN(double amount, double rate, std::uint32_t days, std::uint8_t method) {
  if (method == 1 || method == 2) return Interest(amount, rate, days, 360);
  if (method == 3) return Interest(amount, rate, days, 365);
  return 0.0;
}

std::string DDTOD8C(Date date) { return rt::DToC(date); }

bool BETWEENRD(Date date, BaseRateTable& baseRates) {
  // An actual-day count from a day to another is above 0 exactly when the
  // first lies on or before the second; counting checks both dates then.
  auto onOrBefore = [](Date first, Date last) {
    if (first > last) return false;
    if (!tessaral::pdate(first)) InvalidDate("1011", first);
    if (!tessaral::pdate(last)) InvalidDate("1012", last);
    return true;
  };
  const bool begun = onOrBefore(baseRates.BZVON(), date);
  baseRates.Skip(1);
  bool beforeNext = false;
  if (!baseRates.Eof()) beforeNext = onOrBefore(date, baseRates.BZVON() - 1);
  baseRates.Skip(-1);
  return begun && beforeNext;
}

void AddBounded(Cents& sum, Cents value) {
  sum += value;
  if (sum > kSumLimitCents)
    CalcError("Fehler 5001: Bereichsüberschreitung bei derAddierung! Maximalwert lautet: 4294967295"_a);
}

void ADDR8REF(double& sum, double value) {
  Cents exact = ToCents(sum);
  // The sum keeps the too-large value when the addition fails.
  struct Store {
    double& sum;
    Cents& exact;
    ~Store() { sum = FromCents(exact); }
  } store{sum, exact};
  AddBounded(exact, ToCents(value));
}

double ADDR8(double a, double b) {
  ADDR8REF(a, b);
  return a;
}

}  // namespace quorvell
