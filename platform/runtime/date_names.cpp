/*
 * Turns a date into its weekday or month name from fixed tables, and a count of seconds into
 * hours, minutes and seconds.
 */
#include "platform/runtime/date_names.h"

#include <array>

#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace platform::runtime {

std::string CDoW(Date date) {
  static const std::array<std::string, 7> kNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                    "Donnerstag", "Freitag", "Samstag"};
  if (date.IsEmpty()) return {};
  // DoW runs 1..7 from Sunday, so it indexes the table after subtracting one.
  return kNames[static_cast<std::size_t>(date.DoW() - 1)];
}

std::string CMonth(Date date) {
  static const std::array<std::string, 12> kNames = {
      "Januar", "Februar", "März"_a,    "April",   "Mai",      "Juni",
      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  if (date.IsEmpty()) return {};
  return kNames[static_cast<std::size_t>(date.Month() - 1)];
}

std::string TString(unsigned long long seconds) {
  auto two = [](unsigned long long n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
  };
  const char sep = ProcessSettings().timeSeparator;
  // Hours are not taken modulo 24: 90000 seconds give 25, 00 and 00 joined by the separator.
  return two(seconds / 3600) + sep + two(seconds / 60 % 60) + sep + two(seconds % 60);
}

}  // namespace platform::runtime
