/*
 * Runs three clock-seeded generator states, each a function-local static reached only through its
 * public function. Password characters come from SystemRandomBelow instead, which draws 64-bit
 * values from getrandom and rejects draws that would bias the remainder. GenPW asks Rand1Char for
 * one character per position.
 */
#include "library/util/random_numbers.h"

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tessaral {

namespace rt = platform::runtime;

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// 32 characters: three backslashes, the last one a blank.
constexpr std::string_view kSpecial = "~!@#$%^&*()-_=+[{]}\\\\|;:\\,<.>/? ";
// The pool sizes that Rand1Char draws from count on exactly 32 special characters.
static_assert(kSpecial.size() == 32);

// The remainder with the sign of the divisor; a divisor of 0 leaves the
// value as it is.
double FloorMod(double value, double divisor) {
  // For example, FloorMod(-3, 10): fmod gives -3, whose sign differs from the divisor's, so 10 is
  // added and the result is 7.
  if (divisor == 0) return value;
  double r = std::fmod(value, divisor);
  if (r != 0 && ((r < 0) != (divisor < 0))) r += divisor;
  return r;
}

LinearGenerator& RandomState() {
  static LinearGenerator state;
  return state;
}

LinearGenerator& Rand1State() {
  static LinearGenerator state;
  return state;
}

PiGenerator& PiState() {
  static PiGenerator state;
  return state;
}

std::uint64_t SystemRandom64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t done = 0;
  // The loop covers short reads, and a read of 0 bytes or one interrupted by EINTR simply tries
  // again.
  while (done < sizeof value) {
    const ssize_t n = ::getrandom(bytes + done, sizeof value - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No getrandom: the standard library's device reads the same source.
      std::random_device device;
      // The first draw is shifted into the high 32 bits and XORed with the second.
      return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
  }
  return value;
}

}  // namespace

double SeedFromClock() {
  const rt::LocalTime now = rt::Now();
  return now.SecondsSinceMidnight() + now.millisecond / 1000.0;
}

double LinearGenerator::Next(double n) {
  // Seeding waits for the first call, so two generators first used in the same millisecond start
  // from the same seed.
  if (!seeded_) {
    seed_ = SeedFromClock();
    seeded_ = true;
  }
  // With seed 1, the new seed is 31415622 and Next(10) returns 3.1415622.
  seed_ = FloorMod(seed_ * 31415621.0 + 1.0, 100000000.0);
  return n * seed_ / 100000000.0;
}

double PiGenerator::Next(double n) {
  if (!seeded_) {
    seed_ = SeedFromClock();
    seeded_ = true;
  }
  // With seed 1, the new seed is 3.141592654 and Next(n) returns 0.3141592654 × n. A seed of 0
  // stays 0, so every result is then 0.
  seed_ = std::fmod(seed_ * 3.141592654, 10.0);
  return seed_ / 10.0 * n;
}

double Random(double n) { return RandomState().Next(n); }

// RandomInt(10): Random gives a value in [0, 10), its floor is 0 to 9, and adding 1 gives 1 to 10.
long RandomInt(double n) { return static_cast<long>(std::floor(Random(n))) + 1; }

// Random2Int(10): rounding gives 0 to 10, and adding 1 gives 1 to 11.
long Random2Int(double n) { return static_cast<long>(std::floor(Random(n) + 0.5)) + 1; }

double Rand1(double n) { return Rand1State().Next(n); }

double RandomPi(double n) { return PiState().Next(n); }

unsigned long SystemRandomBelow(unsigned long bound) {
  // Values at or above limit would make small results more likely. The values below limit fill a
  // whole number of cycles of bound, so each remainder is equally likely.
  if (bound == 0) return 0;
  // Values at or above the last whole multiple of the bound would favour
  // the small results: draw again.
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                              std::numeric_limits<std::uint64_t>::max() % bound;
  for (;;) {
    const std::uint64_t value = SystemRandom64();
    if (value < limit) return static_cast<unsigned long>(value % bound);
  }
}

std::string Rand1Char(bool digits, bool lower, bool upper, bool special, std::string_view extra) {
  std::string pool;
  if (digits) pool += kDigits;
  if (lower) pool += kLower;
  if (upper) pool += kUpper;
  // Extra characters already in the pool appear twice and are drawn twice as often.
  pool += extra;
  if (special) pool += kSpecial;
  if (pool.empty()) return {};
  return std::string(1, pool[SystemRandomBelow(pool.size())]);
}

std::string GenPW(bool firstDigits, bool firstLower, bool firstUpper, bool firstSpecial, bool digits, bool lower,
                  bool upper, bool special, long length, std::string_view extra) {
  if (length <= 0) return {};
  // When the first four switches are false and extra is empty, the first character is the empty
  // text, so the password comes out one character short.
  std::string password = Rand1Char(firstDigits, firstLower, firstUpper, firstSpecial, extra);
  for (long i = 1; i < length; ++i) password += Rand1Char(digits, lower, upper, special, extra);
  return password;
}

// The number is ignored; the result is always 15 characters drawn from digits and letters.
std::string GenNewPw(std::optional<double>) { return GenPW(true, true, true, false, true, true, true, false, 15); }

}  // namespace tessaral
