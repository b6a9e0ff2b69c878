#pragma once
// The structure of a table: one field definition per column, as the
// structure array {name, type, length, decimals} describes it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace platform::dbf {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C character, N numeric, D date, L logical, M memo
  int length = 0;
  int decimals = 0;

  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

using Structure = std::vector<FieldDef>;

// Longest field name a dBASE III header holds.
inline constexpr std::size_t kMaxFieldNameLength = 10;

// A structure ready to be written into a new table: names upper-cased and
// checked (a letter, then letters, digits and "_"; no name twice), types
// upper-cased, the fixed widths of D (8), L (1) and M (10) set whatever was
// given, character widths 1..254, numeric widths 1..19 with decimals that
// leave room for a digit and the point. Raises an engine error naming the
// first field that does not fit.
Structure NormalizeStructure(const Structure& structure);

// Reads a structure array: rows {name, type, length[, decimals]}. Raises an
// engine error for a row of the wrong shape; the definitions themselves are
// checked by NormalizeStructure.
Structure StructureFromRows(const runtime::Value& rows);

// The structure array of a table: rows {name, type, length, decimals} with
// the type as a one-letter text and the numbers as integers.
runtime::Value StructureToRows(const Structure& structure);

// Width of a record: the deletion flag and every field.
std::size_t RecordLength(const Structure& structure);

}  // namespace platform::dbf
