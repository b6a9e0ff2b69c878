#pragma once
// The application's option lists: arrays of {text, code} rows that the
// parameter dialog, the code pickers and the bookings window show. Each
// call builds a new array, so a caller may change what it got.
//   FILLZINSMETH  day-count methods, codes 0 to 4
//   FILLVERREART  allocation orders of payments, codes 0 to 2
//   FILLZINSART   interest kinds, text codes ("" for none)
//   FILLBUCHGART  posting types, text codes ("" for none), 26 rows
//   FILLAUSGABE   output media, codes 1 to 3

#include "platform/runtime/value.h"

namespace quorvell {

platform::runtime::ArrayRef FILLZINSMETH();
platform::runtime::ArrayRef FILLVERREART();
platform::runtime::ArrayRef FILLZINSART();
platform::runtime::ArrayRef FILLBUCHGART();
platform::runtime::ArrayRef FILLAUSGABE();

}  // namespace quorvell
