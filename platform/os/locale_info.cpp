/*
 * Answers Windows locale codes through an installed LocaleLookup that starts as GermanLocaleInfo.
 * ScopedLocaleLookup moves the current lookup aside, installs its own and moves the old one back
 * on destruction.
 */
#include "platform/os/locale_info.h"

#include <array>

namespace platform::os {
namespace {

LocaleLookup& InstalledLocaleLookup() {
  static LocaleLookup lookup = GermanLocaleInfo;
  return lookup;
}

}  // namespace

std::string GermanLocaleInfo(unsigned code) {
  static const std::array<const char*, 12> kAbbrevMonths = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                                            "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  if (code == LOCALE_SSHORTDATE) return "dd.MM.yyyy";
  // The twelve codes 68 to 79 index the table: code 70 gives index 2, "Mrz".
  if (code >= LOCALE_SABBREVMONTHNAME1 && code < LOCALE_SABBREVMONTHNAME1 + 12)
    return kAbbrevMonths[code - LOCALE_SABBREVMONTHNAME1];
  return {};
}

std::string GetLocaleInfo(unsigned code) {
  const LocaleLookup& lookup = InstalledLocaleLookup();
  // An empty function installed by a test answers the empty text for every code.
  return lookup ? lookup(code) : std::string();
}

ScopedLocaleLookup::ScopedLocaleLookup(LocaleLookup lookup) : previous_(std::move(InstalledLocaleLookup())) {
  InstalledLocaleLookup() = std::move(lookup);
}

ScopedLocaleLookup::~ScopedLocaleLookup() { InstalledLocaleLookup() = std::move(previous_); }

}  // namespace platform::os
