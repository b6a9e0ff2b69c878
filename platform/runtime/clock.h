#pragma once
// The clock and sleep seam: every read of the date, the time of day or the
// tick count, and every sleep, goes through the installed Clock, so that
// tests run on a clock of their own and never wait.

#include <cstdint>

#include "platform/runtime/date.h"

namespace platform::runtime {

struct LocalTime {
  Date date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  int SecondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  // Milliseconds since the system started, wrapping at 2^32 like Windows'.
  virtual std::uint32_t TickCount() const = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The installed clock: the system's unless a test put another in place.
Clock& GetClock();

LocalTime Now();
Date Today();
std::uint32_t TickCount();
void SleepMilliseconds(std::uint32_t milliseconds);

// Installs a clock for the lifetime of this object.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// A clock that stands still until told to move; Sleep advances it. For tests
// and for anything that must replay time.
class ManualClock : public Clock {
 public:
  explicit ManualClock(LocalTime start, std::uint32_t tick = 1000) : now_(start), tick_(tick) {}
  LocalTime Now() const override { return now_; }
  std::uint32_t TickCount() const override { return tick_; }
  void Sleep(std::uint32_t milliseconds) override;

  void Advance(std::uint32_t milliseconds);
  void Set(LocalTime now) { now_ = now; }
  std::uint64_t TotalSlept() const { return slept_; }

 private:
  LocalTime now_;
  std::uint32_t tick_;
  std::uint64_t slept_ = 0;
};

}  // namespace platform::runtime
