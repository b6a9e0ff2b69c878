/*
 * Checks the clock-seeded number generators, the range helpers built on them and the password
 * helpers. A manual clock set to a chosen time of day fixes each seed, so the expected values are
 * worked out with the same formulas. The linear generator steps its seed by a multiply-add modulo
 * 100000000 and scales the result by its argument. The pi generator multiplies its seed by pi
 * modulo 10. The password tests check character pools and lengths, and check that making passwords
 * leaves the linear sequence untouched.
 */
#include "library/util/random_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/runtime/clock.h"

namespace rt = platform::runtime;
namespace tl = tessaral;

namespace {

// The date is fixed; only the time of day feeds the seeds.
rt::LocalTime ClockAt(int hour, int minute, int second, int millisecond = 0) {
  rt::LocalTime time;
  time.date = rt::Date::FromYmd(2024, 3, 1);
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.millisecond = millisecond;
  return time;
}

TEST(RandomTest, LinearGeneratorSeedsFromTheClockAndSteps) {
  // 3*3600 + 25*60 + 45 = 12345.
  rt::ManualClock clock(ClockAt(3, 25, 45));  // 12345 seconds after midnight
  rt::ScopedClock scoped(clock);
  tl::LinearGenerator generator;
  const double first = std::fmod(12345.0 * 31415621.0 + 1.0, 100000000.0);
  // Next(n) steps the seed first and then returns n * seed / 100000000.
  EXPECT_DOUBLE_EQ(generator.Next(1), first / 100000000.0);
  const double second = std::fmod(first * 31415621.0 + 1.0, 100000000.0);
  EXPECT_DOUBLE_EQ(generator.Next(10), 10 * second / 100000000.0);
  // seed() reports the stepped value, not the scaled result.
  EXPECT_DOUBLE_EQ(generator.seed(), second);

  // The fraction of the second counts.
  rt::ManualClock precise(ClockAt(0, 0, 1, 500));
  // The inner ScopedClock takes over while it lives: 1 s plus 500 ms seeds 1.5.
  rt::ScopedClock again(precise);
  EXPECT_DOUBLE_EQ(tl::SeedFromClock(), 1.5);
}

TEST(RandomTest, PiGeneratorMultipliesByPi) {
  // 100 * 3.141592654 = 314.1592654, and modulo 10 that is 4.1592654; Next(1) returns the seed
  // divided by 10, so 0.41592654.
  rt::ManualClock clock(ClockAt(0, 1, 40));  // 100 seconds
  rt::ScopedClock scoped(clock);
  tl::PiGenerator generator;
  EXPECT_NEAR(generator.Next(1), 0.41592654, 1e-9);
  EXPECT_NEAR(generator.seed(), 4.1592654, 1e-8);
  const double before = generator.seed();
  EXPECT_DOUBLE_EQ(generator.Next(2), std::fmod(before * 3.141592654, 10.0) / 10.0 * 2);
}

TEST(RandomTest, WholeNumbersStayInTheirRanges) {
  std::set<long> ints, ints2;
  // With 3000 draws, every value of the small ranges is practically sure to appear.
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(tl::RandomInt(1), 1);
    ints.insert(tl::RandomInt(10));
    ints2.insert(tl::Random2Int(10));
    const double r = tl::Random();
    EXPECT_TRUE(r >= 0 && r < 1);
    const double p = tl::RandomPi(5);
    EXPECT_TRUE(p >= 0 && p < 5);
    const double q = tl::Rand1(3);
    EXPECT_TRUE(q >= 0 && q < 3);
  }
  EXPECT_EQ(ints, (std::set<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Random2Int(10) reaches 11, one above the range of RandomInt.
  EXPECT_EQ(ints2, (std::set<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(PasswordTest, CharactersComeFromTheChosenPools) {
  const std::string digits = "0123456789";
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string special = "~!@#$%^&*()-_=+[{]}\\|;:,<.>/? ";
  std::set<char> seen;
  for (int i = 0; i < 2000; ++i) {
    // With only the fourth flag set, each character comes from the special pool; 2000 draws are
    // expected to hit every one of them.
    const std::string c = tl::Rand1Char(false, false, false, true);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(special.find(c[0]), std::string::npos) << c;
    seen.insert(c[0]);
  }
  EXPECT_EQ(seen.size(), special.size());  // every one of them comes up
  EXPECT_EQ(tl::Rand1Char(false, false, false, false), "");
  // When no pool is chosen, the fifth argument is returned.
  EXPECT_EQ(tl::Rand1Char(false, false, false, false, "x"), "x");

  EXPECT_EQ(tl::GenPW(true, true, true, true, true, true, true, true, 0), "");
  for (int i = 0; i < 50; ++i) {
    // With the first and sixth flags set, the first character is a digit and all later ones are
    // lower-case letters.
    const std::string one = tl::GenPW(true, false, false, false, false, true, false, false, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NE(digits.find(one[0]), std::string::npos);
    const std::string pw = tl::GenPW(true, false, false, false, false, true, false, false, 6);
    ASSERT_EQ(pw.size(), 6u);
    EXPECT_NE(digits.find(pw[0]), std::string::npos) << pw;
    EXPECT_EQ(pw.find_first_not_of(lower, 1), std::string::npos) << pw;
  }

  const std::string pw = tl::GenNewPw();
  EXPECT_EQ(pw.size(), 15u);
  EXPECT_EQ(pw.find_first_not_of(digits + lower + "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  // The argument does not change the length, which stays 15.
  EXPECT_EQ(tl::GenNewPw(7).size(), 15u);
  EXPECT_NE(tl::GenNewPw(), tl::GenNewPw());
}

// Passwords take nothing from the clock-seeded generator: its sequence goes
// on undisturbed while passwords are made.
TEST(PasswordTest, PasswordsDoNotFollowTheClock) {
  // Rand1(1) returns the stepped seed divided by 100000000, so multiplying by it recovers the
  // seed, and one more step predicts the next draw.
  const double seed = tl::Rand1(1) * 100000000.0;
  const double expected = std::fmod(seed * 31415621.0 + 1.0, 100000000.0) / 100000000.0;
  for (int i = 0; i < 10; ++i) tl::GenPW(true, true, true, true, true, true, true, true, 20, "xyz");
  EXPECT_NEAR(tl::Rand1(1), expected, 1e-6);
}

TEST(PasswordTest, SystemRandomIsEven) {
  // Both 0 and 1 give 0.
  EXPECT_EQ(tl::SystemRandomBelow(0), 0u);
  EXPECT_EQ(tl::SystemRandomBelow(1), 0u);
  int counts[3] = {};
  for (int i = 0; i < 3000; ++i) ++counts[tl::SystemRandomBelow(3)];
  // Each bucket expects about 1000 of the 3000 draws; 800 leaves room for chance.
  for (int count : counts) EXPECT_GT(count, 800);
}

}  // namespace
