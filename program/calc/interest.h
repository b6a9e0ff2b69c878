#pragma once
// Interest formulas and day counts of the claims calculation.
//
// Day-count methods (a byte): 1 "30/360", 2 "Echt/360", 3 "Echt/365",
// 4 "Echt/Echt"; any other code counts one day and bears no interest. Every
// count includes the first and the last day. Rates are percent per year;
// every interest amount is formed exactly (program/calc/money.h) and rounded
// to 2 decimals, halves away from zero.
//
// These are the calculation's own rules, apart from the library's date
// family of similar names (tessaral::DiffDDays and its kin), which clamps
// reversed spans and treats four-digit years differently.
//
// Errors go through CalcError: the application object's ERRORMSG shows them
// and the run ends at its recovery point; no function here returns after an
// error.

#include <cstdint>
#include <string>

#include "platform/runtime/date.h"
#include "program/calc/base_rates.h"

namespace quorvell {

using platform::runtime::Date;

// The largest value a sum of the calculation may reach (an unsigned 32-bit
// number), in cents.
inline constexpr std::int64_t kSumLimitCents = 429496729500;

// Days from first to last, both included, by the method. The first date
// must be valid ("Fehler 1011"), and so must the last ("Fehler 1012"). Dates
// in the wrong order are a run-time conversion error (RuntimeError): callers
// that cannot rule them out use DAYSDFROMTO.
std::uint32_t DIFFDDAYS(Date first, Date last, std::uint8_t method);

// 0 when the first date lies after the last (the empty date lies before
// every real date), else DIFFDDAYS.
std::uint32_t DAYSDFROMTO(Date first, Date last, std::uint8_t method);

// Interest on the amount at the rate from the first to the last day, formed
// exactly in cents and hundredths of a percent and rounded once to 2
// decimals, halves away from zero. Methods 1 and 2 divide by 36000, method 3 by 36500;
// method 4 charges each calendar year's days over 36500, or 36600 in a leap
// year, sums the parts and rounds once; any other method gives 0.
double ZINSEN2(Date first, Date last, double amount, double rate, std::uint8_t method);

// Interest for a number of days: methods 1 and 2 over 36000, method 3 over
// 36500, any other method (4 included) 0; rounded to 2 decimals.
double ZINSEN(double amount, double rate, std::uint32_t days, std::uint8_t method);

// Splits a date into day, month and year ("Fehler 1010" for an invalid
// date). A year of one or two digits is placed in 1950..2049. False when the
// month or the day is out of range.
bool DDTOD3N(int& day, int& month, int& year, Date date);

// The date in the process date format.
std::string DDTOD8C(Date date);

// True when the date lies in the period of the base-rate table's current
// row: on or after its BZVON and before the next row's BZVON. The last row
// never contains a date. The table's position is the same afterwards.
bool BETWEENRD(Date date, BaseRateTable& baseRates);

// Adds the value to the sum, exactly in cents; a sum above 4294967295 is
// "Fehler 5001" (the sum keeps the too-large value).
void ADDR8REF(double& sum, double value);
// The same on cents.
void AddBounded(std::int64_t& sum, std::int64_t value);
double ADDR8(double a, double b);

}  // namespace quorvell
