#include "library/util/time_of_day.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "library/util/date_args.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date_names.h"
#include "platform/runtime/strings.h"

namespace tessaral {

using detail::NumberOf;

namespace {

namespace rt = platform::runtime;

constexpr long kSecondsPerDay = 86400;
// The parts of CTIME are read between colons.
constexpr char kTimeSeparator = ':';

// Seconds since midnight as the run time's time text, wrapped onto one day.
std::string TimeText(double seconds) {
  long s = static_cast<long>(std::fmod(std::floor(seconds), static_cast<double>(kSecondsPerDay)));
  if (s < 0) s += kSecondsPerDay;
  return rt::TString(static_cast<unsigned long long>(s));
}

}  // namespace

std::string TimeClass::add(double seconds) const {
  return TimeText(ExtractHours() * 3600.0 + ExtractMinutes() * 60.0 + ExtractSeconds() + seconds);
}

std::string TimeClass::Sub(double seconds) const {
  return TimeText(ExtractHours() * 3600.0 + ExtractMinutes() * 60.0 + ExtractSeconds() - seconds);
}

long TimeClass::ExtractHours() const {
  const std::size_t first = rt::At(std::string(1, kTimeSeparator), CTIME);
  return first == 0 ? 0 : NumberOf(std::string_view(CTIME).substr(0, first - 1));
}

long TimeClass::ExtractMinutes() const {
  const std::string sep(1, kTimeSeparator);
  const std::size_t first = rt::At(sep, CTIME);
  const std::size_t last = rt::RAt(sep, CTIME);
  if (first == 0 || last <= first) return 0;
  return NumberOf(std::string_view(CTIME).substr(first, last - first - 1));
}

long TimeClass::ExtractSeconds() const {
  const std::size_t last = rt::RAt(std::string(1, kTimeSeparator), CTIME);
  return last == 0 ? 0 : NumberOf(std::string_view(CTIME).substr(last));
}

void Sy_Delay(unsigned seconds) {
  // The milliseconds must fit 32 bits.
  const unsigned capped = std::min(seconds, 4294967u);
  rt::SleepMilliseconds(capped * 1000u);
}

bool Sy_Delay_Alt(double n) {
  if (!(n > 0)) return false;
  // n x 10000 ticks of 0.1 ms are n x 1000 milliseconds of the tick count;
  // half the counter's range keeps the end of the wait measurable.
  const double wanted = std::min(n * 1000.0, 2147483647.0);
  const auto target = static_cast<std::uint32_t>(wanted);
  const std::uint32_t start = rt::TickCount();
  while (static_cast<std::uint32_t>(rt::TickCount() - start) < target) {
  }
  return false;
}

}  // namespace tessaral
