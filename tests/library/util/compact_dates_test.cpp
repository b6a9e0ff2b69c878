/*
 * Checks the two compact date texts: a six-character form of two-digit year, month and day, and an
 * eight-character day.month.year form with dots. The builders take numbers or texts and pad each
 * part to two digits. The splitters read the parts back, report whether day and month are in
 * range, and add a century with 50 as the turning point. The part accessors return single fields
 * of the six-character form. The last test fixes today with a manual clock and holds the settings
 * in a scoped object, so today's text is known.
 */
#include "library/util/compact_dates.h"

#include <gtest/gtest.h>

#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"

namespace rt = platform::runtime;
namespace tl = tessaral;

namespace {

// Only the last two digits of the year are written, so 2024 becomes "24" and 1999 becomes "99",
// while day and month are padded on the left to two digits.
TEST(CompactDatesTest, BuildersWriteTwoDigitPairs) {
  struct Case {
    unsigned day, month, year;
    const char* six;
    const char* eight;
  };
  const Case cases[] = {
      {5, 3, 2024, "240305", "05.03.24"},
      {31, 12, 1999, "991231", "31.12.99"},
      {1, 1, 2000, "000101", "01.01.00"},
      {100, 3, 2024, "2403100", "100.03.24"},  // no validation: three digits make it longer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tl::d3ntod6c(c.day, c.month, c.year), c.six);
    EXPECT_EQ(tl::d3ntod8c(c.day, c.month, c.year), c.eight);
  }
  // The text builder trims blanks, so " 5" and "03 " give "05" and "03", and it answers empty text
  // when any part is empty or all blanks.
  EXPECT_EQ(tl::d3ctod6c("5", "3", "2024"), "240305");
  EXPECT_EQ(tl::d3ctod6c(" 5", "03 ", "99"), "990305");
  EXPECT_EQ(tl::d3ctod6c("5", "  ", "2024"), "");
  EXPECT_EQ(tl::d3ctod6c("", "3", "2024"), "");
  EXPECT_EQ(tl::d6ctod8c("240305"), "05.03.24");
}

// A row that fails the range check still shows what was written, with the year left as two digits
// (24, not 2024). Only a wrong length or a wrong separator leaves all three outputs untouched.
TEST(CompactDatesTest, SplittingValidatesAndAddsTheCentury) {
  enum Form { kSix, kEight };
  struct Case {
    Form form;
    const char* text;
    bool ok;
    unsigned day, month, year;  // 99 99 99: nothing written
  };
  // The century turns between 49 and 50: "49" reads as 2049 and "50" as 1950.
  const Case cases[] = {
      {kSix, "240305", true, 5, 3, 2024},  {kSix, "490101", true, 1, 1, 2049},
      {kSix, "500101", true, 1, 1, 1950},  {kSix, "991231", true, 31, 12, 1999},
      {kSix, "241305", false, 5, 13, 24},  {kSix, "240005", false, 5, 0, 24},
      {kSix, "240332", false, 32, 3, 24},  {kSix, "240300", false, 0, 3, 24},
      {kSix, "240231", true, 31, 2, 2024},  // the month's length is not checked
      {kSix, "24035", false, 99, 99, 99},  {kSix, "2403055", false, 99, 99, 99},
      {kSix, "xx0305", true, 5, 3, 2000},  // a pair that is no number reads as 0
      {kEight, "05.03.24", true, 5, 3, 2024}, {kEight, "05-03-24", false, 99, 99, 99},
      {kEight, "00.03.24", false, 0, 3, 24},  {kEight, "05.03.2024", false, 99, 99, 99},
      {kEight, "31.12.50", true, 31, 12, 1950},
  };
  for (const Case& c : cases) {
    // The outputs start at 99 so that a row can tell whether the call wrote anything at all.
    unsigned d = 99, m = 99, y = 99;
    const bool ok = c.form == kSix ? tl::d6ctodn(d, m, y, c.text) : tl::d8ctodn(d, m, y, c.text);
    // Streaming the input text names the row that fails.
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(y, c.year) << c.text;
  }
}

// Get6cYearN adds the century only when the text passes validation. "241305" has month 13, so it
// gives the bare 24, and a seven-character text gives 0.
TEST(CompactDatesTest, PartsOfTheSixCharacterForm) {
  EXPECT_EQ(tl::Get6cYearN("991231"), 1999u);
  EXPECT_EQ(tl::Get6cYearN("241305"), 24u);  // fails validation: the year as read
  EXPECT_EQ(tl::Get6cYearN("2403051"), 0u);
  EXPECT_EQ(tl::Get6cMonthN("240305"), 3u);
  EXPECT_EQ(tl::Get6cDayN("240305"), 5u);
  EXPECT_EQ(tl::Get6cDayC("240305"), "05");
  EXPECT_EQ(tl::Get6cMonthC("240305"), "03");
  // Blank or empty input gives empty part texts, not "00".
  EXPECT_EQ(tl::Get6cDayC("      "), "");
  EXPECT_EQ(tl::Get6cMonthC(""), "");
  // The year text always carries the century, following the same turning point as the splitters.
  EXPECT_EQ(tl::Get6cYearC("240305"), "2024");
  EXPECT_EQ(tl::Get6cYearC("991231"), "1999");
  EXPECT_EQ(tl::Get6cYearC("500101"), "1950");
  EXPECT_EQ(tl::Get6cYearC(" "), "");
}

// The clock is fixed at 5 March 2024, 10:00, for the test's lifetime, so both today builders
// produce known texts.
TEST(CompactDatesTest, TodayAndTheDateFormat) {
  rt::ScopedSettings settings;
  rt::ManualClock clock({rt::Date::FromYmd(2024, 3, 5), 10, 0, 0, 0});
  rt::ScopedClock use(clock);
  EXPECT_EQ(tl::Todaytod6c(), "240305");
  EXPECT_EQ(tl::Todaytod8c(), "05.03.24");
  // ddtod8c writes a four-digit year, unlike Todaytod8c. An empty date gives the blank dotted
  // mask.
  EXPECT_EQ(tl::ddtod8c(rt::Date::FromYmd(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(tl::ddtod8c(rt::Date()), "  .  .    ");
}

}  // namespace
