#pragma once
// Weekday and month names of the run time's language setting (German), and
// the time of day as text.

#include <string>

#include "platform/runtime/date.h"

namespace platform::runtime {

// "Sonntag" .. "Samstag"; the empty text for the empty date.
std::string CDoW(Date date);
// "Januar" .. "Dezember"; the empty text for the empty date.
std::string CMonth(Date date);

// Hours, minutes and seconds of a count of seconds, two digits each, joined
// by the process time separator (3725 gives "01:02:05"). Whole days are not
// taken off: 100 hours or more show all their digits ("100:00:00").
std::string TString(unsigned long long seconds);

}  // namespace platform::runtime
