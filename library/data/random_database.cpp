/*
 * Fills each table of a table list with random records. The table's alias is selected and its
 * structure rows are turned into a per-field plan, with the type in upper case and a value list
 * for character and memo fields. Records are then appended and each field given a random value,
 * and the area is closed before the next table.
 */
#include "library/data/random_database.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "library/util/random_numbers.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

using list_setup::ListRows;
using list_setup::ReadTableRow;
using list_setup::TableListRow;

// How one field is filled.
struct FieldPlan {
  dbf::FieldDef field;
  // Points into the caller's value lists, which outlive the plan since both live only within one
  // RandomDatabase call.
  const rt::Array* values = nullptr;  // its value list, when it has one
};

// A non-string name yields an empty one, which FindValueList takes as no list.
std::string NameOf(const rt::Value& value) { return value.IsString() ? rt::Upper(rt::AllTrim(value.AsString())) : ""; }

// The value list of that name, or nullptr; an empty list counts as none.
const rt::Array* FindValueList(const rt::Value& valueLists, const std::string& name) {
  if (name.empty() || valueLists.IsNil()) return nullptr;
  for (const rt::Value& list : ListRows(valueLists, "Werteliste")) {
    const rt::Array& row = ListRows(list, "Werteliste");
    // Rows are checked in order, so a row shorter than two elements throws even when a later row
    // carries the wanted name.
    if (row.size() < 2) dbf::ThrowEngineError("Werteliste: Zeile ohne Name und Werte");
    if (NameOf(row[0]) != name) continue;
    const rt::Array& values = ListRows(row[1], "Werteliste");
    return values.empty() ? nullptr : &values;
  }
  return nullptr;
}

std::vector<FieldPlan> PlanFields(const rt::Value& structure, const rt::Value& valueLists) {
  const dbf::Structure fields = dbf::StructureFromRows(structure);
  const rt::Array& rows = *structure.AsArray();
  std::vector<FieldPlan> plan;
  // Structure field i is paired with structure row i; the row's fifth element names the value
  // list.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    FieldPlan field{fields[i]};
    field.field.type = rt::UpperChar(field.field.type);
    const rt::Array& row = *rows[i].AsArray();
    if ((field.field.type == 'C' || field.field.type == 'M') && row.size() > 4)
      field.values = FindValueList(valueLists, NameOf(row[4]));
    plan.push_back(std::move(field));
  }
  return plan;
}

const rt::Value& RandomEntry(const rt::Array& values) {
  // The draw is clamped to 1..size and shifted to a zero-based index: with three values a draw of
  // 3 picks values[2].
  const auto n = static_cast<std::size_t>(std::max(1L, RandomInt(static_cast<double>(values.size()))));
  return values[std::min(n, values.size()) - 1];
}

// A value of the plan as the text a memo entry takes.
std::string EntryText(const rt::Value& value) { return value.IsString() ? value.AsString() : rt::AsText(value); }

// A whole number from 1 to the largest of `digits` digits, as text.
std::string WholeNumberText(int digits) {
  const double largest = std::pow(10.0, std::max(1, digits)) - 1;
  const double number = std::floor(Random(largest)) + 1;
  // Fixed format with precision 0 writes the digits without point or exponent; 400 characters hold
  // any double written so.
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, 0);
  return std::string(text, written.ptr);
}

rt::Value RandomValue(const FieldPlan& plan, rt::Date base, std::int64_t dayRange) {
  const dbf::FieldDef& field = plan.field;
  switch (field.type) {
    case 'C':
      return plan.values != nullptr ? RandomEntry(*plan.values) : rt::Value(WholeNumberText(field.length));
    case 'M': {
      if (plan.values == nullptr) return rt::Value(WholeNumberText(kRandomMemoDigits));
      std::string text;
      for (long n = RandomInt(kRandomMemoEntries); n > 0; --n) text += EntryText(RandomEntry(*plan.values)) + " ";
      return rt::Value(text);
    }
    case 'N': {
      // Digits before the decimal point: for N 8,2 that is 8 - 2 - 1 = 5, so the value lies below
      // 99999.
      const int digits = field.decimals > 0 ? field.length - field.decimals - 1 : field.length;
      return rt::Value(Random(std::pow(10.0, std::max(0, digits)) - 1));
    }
    case 'D':
      return rt::Value(base + static_cast<std::int32_t>(RandomInt(static_cast<double>(dayRange))));
    case 'L':
      return rt::Value(Random(1) > 0.5);
    default:
      // Other types give nil, which the caller skips, so the field keeps what the append gave it.
      return {};
  }
}

}  // namespace

void RandomDatabase(const rt::Value& tables, std::int64_t records, const rt::Value& valueLists, std::int64_t dayRange,
                    SetupProgress* progress) {
  dbf::WorkAreas& areas = dbf::Areas();
  const rt::Array& rows = ListRows(tables, "Tabellenliste");
  // One bar step per record of every table: 3 tables of 50 records give 150.
  if (progress != nullptr) progress->BarInit(static_cast<std::int64_t>(rows.size()) * records);
  // Dates start dayRange days before today, so a D field lands between that base and today.
  const rt::Date base = rt::Today() - static_cast<std::int32_t>(dayRange);
  const std::string report = rt::StrTran(kRandomRecordReport, "%", std::to_string(records));
  for (const rt::Value& row : rows) {
    const TableListRow table = ReadTableRow(row);
    areas.Select(table.alias);
    dbf::WorkArea& area = areas.CurrentArea();
    const std::vector<FieldPlan> plan = PlanFields(table.structure, valueLists);
    for (std::int64_t n = 0; n < records; ++n) {
      (void)area.Append(true);
      if (progress != nullptr) progress->BarShow(report + " " + table.file);
      for (const FieldPlan& field : plan) {
        rt::Value value = RandomValue(field, base, dayRange);
        if (!value.IsNil()) area.FieldPut(field.field.name, value);
      }
    }
    areas.Close();
  }
  if (progress != nullptr) progress->BarKill();
}

}  // namespace tessaral
