#pragma once
// Interest of one claim item over a span of days, with one interest row
// ("ZINS") in the statement table per amount computed.
//
// A fixed-rate item ("FEST") bears its own rate over the whole span. A
// base-rate item ("BASIS") bears its margin plus the base rate: its span is
// cut at the starts of the base-rate periods ("Sy_Bzins", in BZVON order),
// so that each period's part bears that period's rate. The part of a span
// that lies before the first period bears the margin alone; the rest of the
// span still goes through the periods. A span starting on or after the last
// period's start bears the last rate throughout.

#include <cstdint>
#include <optional>

#include "platform/runtime/date.h"
#include "program/calc/base_rates.h"
#include "program/calc/buchg.h"

namespace quorvell {

// The largest interest of one call (999999999, in cents); more is
// "Fehlermeldung : Bereichsüberschreitung bei der Zinsberechnung! ..." and
// ends the run before any of the item's interest rows is written (they
// would not fit their amount fields).
inline constexpr std::int64_t kInterestLimitCents = 99999999900;

// The first day of a claim item's interest in a balance: without a settled
// balance (or for an item written after it) its own ZVON, which may be
// empty; for an item the settled balance took in, the day after that
// balance's date, or ZVON when that lies later.
platform::runtime::Date InterestStart(const BUCHG& item, const std::optional<platform::runtime::Date>& settledDate);

// The interest of the item's RBETRAG from the first to the last day (both
// included) by the day-count method, each amount formed exactly and
// rounded to 2 decimals before it is summed. 0 for an item without interest kind, for invalid
// dates, and when the last day lies before the first. With writeRows every
// amount that is not 0 is appended as a ZINS row (TM_APPBG); its text ends
// in the method's text when the global method is 0, and with details its
// second line gives the first and the last day. Afterwards "Sy_Fggen" is
// the current work area.
double TM_REZINSEN(const BUCHG& item, platform::runtime::Date first, platform::runtime::Date last,
                   std::uint8_t method, std::uint8_t globalMethod, bool writeRows = false, bool details = true);

// The same over a base-rate table given by the caller; rows are appended to
// "Tm_Fggen" as above.
double TM_REZINSEN(const BUCHG& item, platform::runtime::Date first, platform::runtime::Date last,
                   std::uint8_t method, std::uint8_t globalMethod, bool writeRows, bool details,
                   BaseRateTable& baseRates);

}  // namespace quorvell
