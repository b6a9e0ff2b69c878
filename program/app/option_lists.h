#pragma once
// The application's option lists: arrays of {text, code} rows that the
// parameter dialog, the code pickers and the bookings window show. Each
// call builds a new array, so a caller may change what it got.
//   FILLZINSMETH  day-count methods, codes 0 to 4
//   FILLVERREART  allocation orders of payments, codes 0 to 2
//   FILLZINSART   interest kinds, text codes ("" for none)
//   FILLBUCHGART  posting types, text codes ("" for none), 26 rows
//   FILLAUSGABE   output media, codes 1 to 3

#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace quorvell {

platform::runtime::ArrayRef FILLZINSMETH();
platform::runtime::ArrayRef FILLVERREART();
platform::runtime::ArrayRef FILLZINSART();
platform::runtime::ArrayRef FILLBUCHGART();
platform::runtime::ArrayRef FILLAUSGABE();

// How lists show the option lists (shown unsorted, so item n is row n):
// A fresh option list from the application object's method of that name;
// an empty list when it has none.
platform::runtime::ArrayRef FreshOptionList(const std::string& method);
// The code of row `position` (from 1); a position outside the list is taken
// as 1. Nil for an empty list.
platform::runtime::Value OptionCodeAt(const platform::runtime::ArrayRef& options, std::uint32_t position);
// The first row whose code equals the code exactly (texts in length and
// characters, numbers by value); 0 when none does.
int OptionRowOfCode(const platform::runtime::ArrayRef& options, const platform::runtime::Value& code);
// The code of the first row whose text equals the shown text; the first
// row's for an empty text; nullopt when no row has the text.
std::optional<platform::runtime::Value> OptionCodeOfText(const platform::runtime::ArrayRef& options,
                                                         const std::string& shown);

}  // namespace quorvell
