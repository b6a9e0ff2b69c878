#pragma once
// Test data: fills open tables with random records.

#include <cstdint>
#include <string>

#include "library/data/list_setup.h"
#include "platform/runtime/text.h"
#include "platform/runtime/value.h"

namespace tessaral {

// The report before each record: "%" becomes the number of records per
// table, then " " and the table's file path follow.
inline const std::string kRandomRecordReport = "% Testdatensätze für"_a;
// A memo field with a value list gets 1 to this many of its entries.
inline constexpr int kRandomMemoEntries = 5;
// A memo field without a value list gets a whole number of up to this many
// digits.
inline constexpr int kRandomMemoDigits = 10;

// Appends `records` random records to the table of every row of the table
// list (each open under its alias; closed afterwards). Per field of the
// row's structure:
//   C, M  a random entry of the value list named by the structure row's
//         fifth element (value lists: rows {name, {values}}, names compared
//         in upper case); a memo field takes 1 to kRandomMemoEntries entries,
//         each followed by a blank. Without such a list a character field
//         gets a whole number from 1 to the largest its width holds, as text
//         without blanks, a memo field one of up to kRandomMemoDigits digits;
//   N     a number from 0 up to, not including, the largest whole number
//         with as many digits as the field has before the decimal point;
//   D     today - dayRange + a random day count from 1 to dayRange;
//   L     true or false with equal chance.
// Random numbers come from the library's Random. One step per record.
void RandomDatabase(const platform::runtime::Value& tables, std::int64_t records,
                    const platform::runtime::Value& valueLists, std::int64_t dayRange,
                    SetupProgress* progress = nullptr);

}  // namespace tessaral
