#pragma once
// A time of day held as text ("08:15:30") with shifted times and its parts,
// and two ways of waiting.

#include <string>
#include <string_view>

namespace tessaral {

class TimeClass {
 public:
  explicit TimeClass(std::string time) : CTIME(std::move(time)) {}

  // The time text of CTIME shifted by a number of seconds, joined by the
  // process time separator; a shift across midnight wraps around the clock
  // (23:59:30 + 60 gives 00:00:30).
  std::string add(double seconds) const;
  std::string Sub(double seconds) const;
  // The number before the first ":", between the first and the last, after
  // the last; a part that is not there reads as 0.
  long ExtractHours() const;
  long ExtractMinutes() const;
  long ExtractSeconds() const;

  std::string CTIME;
};

// Blocks the calling thread for seconds x 1000 milliseconds through the
// sleep seam; no window events are processed meanwhile. At most 4294967
// seconds.
void Sy_Delay(unsigned seconds);
// Polls the tick counter, without yielding, until n seconds have passed
// (n x 10000 ticks of 0.1 ms); the elapsed time is the difference from the
// start, so a counter that wraps around meanwhile does not upset it. At most
// 24 days. Returns false.
bool Sy_Delay_Alt(double n);

}  // namespace tessaral
