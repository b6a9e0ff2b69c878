/*
 * Backs the clock seam: one SystemClock reads the real time, a pointer slot holds the installed
 * clock, and every free function goes through that slot. ScopedClock swaps the slot and restores
 * the previous pointer when destroyed, so scopes must end in the reverse order of their creation.
 * ManualClock keeps its own time, and that time moves only through Advance, Set or Sleep.
 */
#include "platform/runtime/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform::runtime {
namespace {

class SystemClock : public Clock {
 public:
  LocalTime Now() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm parts{};
    // localtime_r writes the local wall-clock parts into a tm the caller owns, rather than into
    // the shared buffer that localtime uses.
    localtime_r(&ts.tv_sec, &parts);
    LocalTime now;
    // tm_year counts from 1900 and tm_mon counts from 0, hence the two offsets.
    now.date = Date::FromYmd(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    now.hour = parts.tm_hour;
    now.minute = parts.tm_min;
    now.second = parts.tm_sec;
    now.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return now;
  }

  std::uint32_t TickCount() const override {
    timespec ts{};
    // Uses time since boot rather than wall time, so the tick count does not jump when the system
    // clock is set.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
    // Keeping only the low 32 bits gives the wrap at 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(ms);
  }

  void Sleep(std::uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

Clock*& InstalledClock() {
  static Clock* clock = &TheSystemClock();
  return clock;
}

}  // namespace

Clock& GetClock() { return *InstalledClock(); }
LocalTime Now() { return GetClock().Now(); }
Date Today() { return GetClock().Now().date; }
std::uint32_t TickCount() { return GetClock().TickCount(); }
void SleepMilliseconds(std::uint32_t milliseconds) { GetClock().Sleep(milliseconds); }

// The current pointer is saved before the new one is installed, so nested scopes unwind back to
// the clock each of them replaced.
ScopedClock::ScopedClock(Clock& clock) : previous_(InstalledClock()) { InstalledClock() = &clock; }
ScopedClock::~ScopedClock() { InstalledClock() = previous_; }

void ManualClock::Sleep(std::uint32_t milliseconds) {
  // Returns at once; the requested time is added to TotalSlept and the clock is moved forward
  // instead.
  slept_ += milliseconds;
  Advance(milliseconds);
}

void ManualClock::Advance(std::uint32_t milliseconds) {
  tick_ += milliseconds;
  // For example, at 23:59:59.900, advancing by 250 gives ms 1150 and millisecond 150. Seconds
  // become 86399 + 1 = 86400, so the date moves on one day and the time becomes 00:00:00.150.
  std::uint64_t ms = static_cast<std::uint64_t>(now_.millisecond) + milliseconds;
  now_.millisecond = static_cast<int>(ms % 1000);
  std::uint64_t seconds = static_cast<std::uint64_t>(now_.SecondsSinceMidnight()) + ms / 1000;
  now_.date = now_.date + static_cast<std::int32_t>(seconds / 86400);
  seconds %= 86400;
  now_.hour = static_cast<int>(seconds / 3600);
  now_.minute = static_cast<int>(seconds / 60 % 60);
  now_.second = static_cast<int>(seconds % 60);
}

}  // namespace platform::runtime
