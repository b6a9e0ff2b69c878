#pragma once
// The library's own random numbers and the password generator.
//
// Random, Rand1 and RandomPi are three independent generators, each seeded
// from the seconds since midnight (through the clock seam) at its first
// call. They are fast and reproducible, not secret: passwords draw their
// characters from the system's random source instead.

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/clock.h"

namespace tessaral {

// A generator state. The library keeps one for Random (and RandomInt,
// Random2Int), one for Rand1 and one for RandomPi; others may be made for
// tests. All arithmetic is in double precision.
class LinearGenerator {
 public:
  // seed := (seed x 31415621 + 1) modulo 100000000; returns n x seed / 10^8.
  double Next(double n);
  bool seeded() const { return seeded_; }
  double seed() const { return seed_; }

 private:
  double seed_ = 0;
  bool seeded_ = false;
};

class PiGenerator {
 public:
  // seed := (seed x 3.141592654) modulo 10; returns seed / 10 x n.
  double Next(double n);
  double seed() const { return seed_; }

 private:
  double seed_ = 0;
  bool seeded_ = false;
};

// The seconds since midnight with their fraction, the seed of a generator.
double SeedFromClock();

// A number in [0, n).
double Random(double n = 1);
// A whole number from 1 to n: the whole part of Random(n), plus 1.
long RandomInt(double n);
// A whole number from 1 to n + 1: Random(n) rounded, plus 1 (the two ends
// come half as often as the others).
long Random2Int(double n);
double Rand1(double n);
double RandomPi(double n);

// One character drawn from the pool of digits (if digits), lower-case
// letters (if lower), upper-case letters (if upper), the extra characters
// and the 32 special characters (if special), in that order; the empty
// text for an empty pool.
std::string Rand1Char(bool digits, bool lower, bool upper, bool special, std::string_view extra = {});

// A password of the given length: the first character from the first four
// switches, the others from the second four; the empty text for a length
// not above 0.
std::string GenPW(bool firstDigits, bool firstLower, bool firstUpper, bool firstSpecial, bool digits, bool lower,
                  bool upper, bool special, long length, std::string_view extra = {});

// 15 characters of digits and letters. The number is accepted for the
// callers that pass one; it does not change the length.
std::string GenNewPw(std::optional<double> number = std::nullopt);

// A whole number from 0 to bound - 1 drawn evenly from the system's random
// source; 0 for a bound of 0.
unsigned long SystemRandomBelow(unsigned long bound);

}  // namespace tessaral
