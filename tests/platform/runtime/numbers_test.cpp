#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"

namespace rt = platform::runtime;

TEST(Round, HalfAwayFromZeroOnTheDecimalValue) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  const Case cases[] = {
      {2.675, 2, 2.68},     {0.625, 2, 0.63},       {-1.005, 2, -1.01},  {1.005, 2, 1.01},
      {0.125, 2, 0.13},     {-0.125, 2, -0.13},     {2.5, 0, 3.0},       {-2.5, 0, -3.0},
      {1.4999999, 0, 1.0},  {0.0049, 2, 0.0},       {0.00004, 2, 0.0},   {9.995, 2, 10.0},
      {999.995, 2, 1000.0}, {1234.5678, 3, 1234.568}, {1250.0, -2, 1300.0}, {1249.0, -2, 1200.0},
      {8.325, 2, 8.33},     {1.0 / 3.0, 2, 0.33},   {12.0, 2, 12.0},     {0.5, 0, 1.0},
      {-0.004, 2, 0.0},     {1e-300, 2, 0.0},
  };
  for (const Case& c : cases) {
    double r = rt::Round(c.value, c.decimals);
    EXPECT_EQ(r, c.expected) << c.value << " at " << c.decimals;
    EXPECT_FALSE(std::signbit(r) && r == 0.0) << "negative zero from " << c.value;
  }
}

TEST(NumberText, SeparatorsAndSign) {
  struct Case {
    double value;
    int decimals;
    bool thousands;
    const char* expected;
  };
  const Case cases[] = {
      {1234.5, 2, false, "1234,50"}, {0.0, 2, false, "0,00"},       {-0.001, 2, false, "0,00"},
      {-0.0, 2, false, "0,00"},      {-12.345, 2, false, "-12,35"}, {1234567.891, 2, true, "1.234.567,89"},
      {-1234.0, 0, true, "-1.234"},  {999.0, 2, true, "999,00"},    {5.0, 0, false, "5"},
      {0.1, 1, false, "0,1"},        {1e9, 2, true, "1.000.000.000,00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::FormatNumber(c.value, c.decimals, c.thousands), c.expected) << c.value;
  EXPECT_EQ(rt::NumberText(1234.5), "1234,50");
}

TEST(NumberText, DoesNotDependOnTheCLocale) {
  rt::ScopedSettings keep;
  rt::ProcessSettings().decimalSeparator = '.';
  rt::ProcessSettings().thousandsSeparator = ',';
  EXPECT_EQ(rt::FormatNumber(1234.5, 2, true), "1,234.50");
  EXPECT_EQ(rt::FormatFixed(1234.5, 2, ',', '.'), "1.234,50");
}

TEST(ParseNumber, AcceptsBothSeparators) {
  EXPECT_EQ(rt::ParseNumber(" 1234,50 "), 1234.5);
  EXPECT_EQ(rt::ParseNumber("-3.25"), -3.25);
  EXPECT_EQ(rt::ParseNumber("12a"), std::nullopt);
  EXPECT_EQ(rt::ParseNumber(""), std::nullopt);
}
