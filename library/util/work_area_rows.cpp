/*
 * Walks an open work area's records for table output. It also sizes columns and reads the current
 * record's fields. WorkAreaRows selects the area found by alias, remembers the previous selection
 * and the record, and goes to the top. Callers read with Field, FieldAt or StoredAt and move on
 * with Skip until AtEnd. Restore, or else the destructor, goes back to the remembered record and
 * selection, clearing area_ so that this happens once.
 */
#include "library/util/work_area_rows.h"

#include <algorithm>
#include <numeric>

#include "platform/dbf/work_areas.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

rt::Value FieldOf(dbf::WorkArea& area, std::string_view name, MissingField missing) {
  // With kRaise the lookup goes straight to FieldGet, so a wrong name raises the engine's error
  // there.
  if (missing == MissingField::kNil && area.FieldPos(name) == 0) return {};
  return area.FieldGet(name);
}

}  // namespace

std::vector<TableColumn> FitColumnWidths(std::vector<TableColumn> columns, double totalWidth) {
  for (TableColumn& column : columns)
    column.width = std::max(column.width, static_cast<double>(column.field.size()));
  const double sum = std::accumulate(columns.begin(), columns.end(), 0.0,
                                     [](double s, const TableColumn& c) { return s + c.width; });
  if (totalWidth > 0 && sum > 0)
    for (TableColumn& column : columns) column.width = column.width * totalWidth / sum;
  return columns;
}

std::vector<rt::Value> CurrentRecordValues(const std::vector<std::string>& names, MissingField missing) {
  // Uses whatever work area is selected at the time of the call, which during a WorkAreaRows read
  // is the reader's area.
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  std::vector<rt::Value> values;
  values.reserve(names.size());
  for (const std::string& name : names) values.push_back(FieldOf(area, name, missing));
  return values;
}

WorkAreaRows::WorkAreaRows(std::string_view alias) {
  dbf::WorkAreas& areas = dbf::Areas();
  const int number = areas.AreaOf(rt::Upper(rt::RTrim(alias)));
  if (number == 0) return;
  // The previous selection is remembered before Select changes it, so Restore and the destructor
  // can go back.
  previousArea_ = areas.Current();
  areas.Select(number);
  area_ = &areas.Area(number);
  record_ = area_->RecNo();
  try {
    area_->GoTop();
  } catch (...) {
    area_ = nullptr;
    areas.Select(previousArea_);
    throw;
  }
}

WorkAreaRows::~WorkAreaRows() {
  try {
    Restore();
  } catch (...) {
    // The error that is leaving the reader is the one to report; the
    // selection is put back all the same where it can be.
    try {
      // previousArea_ is still set only when Restore threw after clearing area_. 0 means there is
      // nothing left to put back.
      if (previousArea_ != 0) dbf::Areas().Select(previousArea_);
    } catch (...) {
    }
  }
}

bool WorkAreaRows::AtEnd() const { return area_ == nullptr || area_->Eof(); }

rt::Value WorkAreaRows::Field(std::string_view name) const {
  if (area_ == nullptr) return {};
  return FieldOf(*area_, name, MissingField::kNil);
}

int WorkAreaRows::FieldPosition(std::string_view name) const { return area_ == nullptr ? 0 : area_->FieldPos(name); }

rt::Value WorkAreaRows::FieldAt(int position) const {
  if (area_ == nullptr) return {};
  return area_->FieldGet(position);
}

std::optional<StoredField> WorkAreaRows::StoredAt(int position) const {
  if (area_ == nullptr) return std::nullopt;
  const dbf::FieldDef& field = area_->Field(position);
  if (field.type != 'N' && field.type != 'D') return std::nullopt;
  return StoredField{field.type, field.decimals, area_->FieldBytes(position)};
}

void WorkAreaRows::Skip() {
  if (area_ != nullptr) area_->Skip(1);
}

std::vector<TableColumn> WorkAreaRows::AllColumns() const {
  std::vector<TableColumn> columns;
  if (area_ == nullptr) return columns;
  for (int pos = 1; pos <= area_->FCount(); ++pos)
    columns.push_back({area_->FieldName(pos), static_cast<double>(area_->Field(pos).length)});
  return columns;
}

void WorkAreaRows::Restore() {
  if (area_ == nullptr) return;
  // Clearing area_ first makes a second Restore, or the destructor, do nothing, even if GoTo
  // throws.
  dbf::WorkArea* area = area_;
  area_ = nullptr;
  area->GoTo(record_);
  dbf::Areas().Select(previousArea_);
  previousArea_ = 0;
}

}  // namespace tessaral
