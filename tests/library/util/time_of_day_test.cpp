/*
 * Checks the time-of-day text class and the two delay routines, each against a fake clock
 * installed for the scope of the test. TimeClass keeps its text in CTIME and returns shifted times
 * as new texts. Sy_Delay sleeps through the clock's Sleep, while Sy_Delay_Alt polls the tick
 * counter, which SteppingClock moves on at each read.
 */
#include "library/util/time_of_day.h"

#include <gtest/gtest.h>

#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"

namespace rt = platform::runtime;
namespace tl = tessaral;

namespace {

TEST(TimeClassTest, ShiftsAndPartsLeaveTheTimeAlone) {
  // The object is const, so add and Sub hand back new texts and CTIME keeps the text it was built
  // from.
  const tl::TimeClass time("08:15:30");
  EXPECT_EQ(time.add(90), "08:17:00");
  EXPECT_EQ(time.Sub(31), "08:14:59");
  EXPECT_EQ(time.add(0), "08:15:30");
  EXPECT_EQ(time.CTIME, "08:15:30");

  struct Case {
    const char* text;
    long hours, minutes, seconds;
  };
  const Case cases[] = {{"08:15:30", 8, 15, 30}, {"7:05:09", 7, 5, 9}, {"23:59:59", 23, 59, 59}};
  for (const Case& c : cases) {
    const tl::TimeClass t(c.text);
    EXPECT_EQ(t.ExtractHours(), c.hours) << c.text;
    EXPECT_EQ(t.ExtractMinutes(), c.minutes) << c.text;
    EXPECT_EQ(t.ExtractSeconds(), c.seconds) << c.text;
  }
  // A one-digit hour is read and written back with two digits.
  EXPECT_EQ(tl::TimeClass("7:05:09").add(1), "07:05:10");
}

TEST(TimeClassTest, ShiftsAcrossMidnightWrapAroundTheClock) {
  // Shifts wrap modulo 86400 seconds, so two whole days bring back the same time.
  EXPECT_EQ(tl::TimeClass("23:59:30").add(60), "00:00:30");
  EXPECT_EQ(tl::TimeClass("00:00:10").Sub(20), "23:59:50");
  EXPECT_EQ(tl::TimeClass("12:00:00").add(86400 * 2), "12:00:00");
}

TEST(TimeClassTest, ShiftedTimesUseTheProcessTimeSeparator) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().timeSeparator = '.';
  EXPECT_EQ(tl::TimeClass("08:15:30").add(90), "08.17.00");
}

TEST(TimeClassTest, MissingPartsReadAsZero) {
  // Text without separators gives zero for every part. With only two parts, the minutes read 0,
  // not 20.
  const tl::TimeClass t("0815");
  EXPECT_EQ(t.ExtractHours(), 0);
  EXPECT_EQ(t.ExtractMinutes(), 0);
  EXPECT_EQ(t.ExtractSeconds(), 0);
  EXPECT_EQ(tl::TimeClass("10:20").ExtractMinutes(), 0);
}

TEST(DelayTest, SleepsThroughTheClockSeam) {
  rt::ManualClock clock({rt::Date::FromYmd(2024, 3, 5), 10, 0, 0, 0});
  rt::ScopedClock use(clock);
  // Seconds become milliseconds for the clock's Sleep: 2 s sleeps 2000 ms and moves the manual
  // clock on by 2 seconds.
  tl::Sy_Delay(0);
  EXPECT_EQ(clock.TotalSlept(), 0u);
  tl::Sy_Delay(2);
  EXPECT_EQ(clock.TotalSlept(), 2000u);
  EXPECT_EQ(clock.Now().second, 2);
  tl::Sy_Delay(4294967);  // the longest wait whose milliseconds fit 32 bits
  // 4294967000 lies below the 32-bit limit of 4294967295; one more second would not fit.
  EXPECT_EQ(clock.TotalSlept(), std::uint64_t{2000} + 4294967000u);
  tl::Sy_Delay(5000000);  // longer waits are cut to it
  EXPECT_EQ(clock.TotalSlept(), std::uint64_t{2000} + 2 * std::uint64_t{4294967000u});
}

// A tick counter that moves on by a fixed step at every read.
class SteppingClock : public rt::Clock {
 public:
  SteppingClock(std::uint32_t start, std::uint32_t step) : tick_(start), step_(step) {}
  rt::LocalTime Now() const override { return {}; }
  // Each read moves the tick on before returning it, so the first read already returns start +
  // step. The fields are mutable so that a const override can count reads and advance.
  std::uint32_t TickCount() const override {
    ++reads;
    return tick_ += step_;
  }
  void Sleep(std::uint32_t) override { ADD_FAILURE() << "the polling wait must not sleep"; }
  mutable std::uint32_t tick_;
  std::uint32_t step_;
  mutable int reads = 0;
};

TEST(DelayTest, PollingWaitRunsUntilTheTicksHavePassedAlsoAcrossTheWrap) {
  struct Case {
    double n;
    std::uint32_t start;
    int reads;  // the start read and the reads until 1000 x n ms have passed in steps of 100
  };
  // For n=1, the start read returns 100 and ten more reads of 100 ms reach 1000 ms, 11 reads in
  // all. Starting near the top of 32 bits, the tick wraps during the wait and the unsigned
  // difference still gives 21 reads for 2000 ms. Zero and negative waits read no tick at all.
  const Case cases[] = {{1, 0, 11}, {2, 0xFFFFFF00u, 21}, {0.5, 5, 6}, {0, 0, 0}, {-3, 0, 0}};
  for (const Case& c : cases) {
    SteppingClock clock(c.start, 100);
    rt::ScopedClock use(clock);
    EXPECT_FALSE(tl::Sy_Delay_Alt(c.n));
    EXPECT_EQ(clock.reads, c.reads) << c.n;
  }
}

}  // namespace
