#pragma once
// Exact money of the calculation. Amounts are whole cents and rates whole
// hundredths of a percent, as the table fields hold them (two decimals);
// sums and differences are formed on these integers, and a quotient such as
// an interest amount is formed exactly on 128-bit integers and rounded once,
// halves away from zero. The largest values the fields hold
// (9.999.999.999,99, rates to 999,99 %, a century of days) stay exact.
//
// Table fields and the posting record keep amounts as floating-point
// numbers; ToCents takes such a number at its two decimals and FromCents
// gives back the number nearest to the decimal amount.

#include <cmath>
#include <cstdint>

namespace quorvell {

// Whole cents (or hundredths of a percent, for rates).
using Cents = std::int64_t;
// Products of amounts, rates and days.
__extension__ typedef __int128 Wide;

// A number of two decimals as whole hundredths.
inline Cents ToCents(double amount) { return std::llround(amount * 100.0); }
inline double FromCents(Cents cents) { return static_cast<double>(cents) / 100.0; }

// numerator / denominator rounded to a whole number, halves away from zero.
// The denominator is above 0.
inline Wide RoundedQuotient(Wide numerator, Wide denominator) {
  const bool negative = numerator < 0;
  const Wide size = negative ? -numerator : numerator;
  const Wide rounded = (2 * size + denominator) / (2 * denominator);
  return negative ? -rounded : rounded;
}

// Exact sum and difference of two amounts of two decimals.
inline double AddMoney(double a, double b) { return FromCents(ToCents(a) + ToCents(b)); }
inline double SubtractMoney(double a, double b) { return FromCents(ToCents(a) - ToCents(b)); }

}  // namespace quorvell
