/*
 * Wraps the open base-rate work area as a BaseRateTable. For the lifetime of a
 * ScopedBaseRateSnapshot, it publishes an in-memory copy of the rows through one process-wide
 * pointer. Each snapshot saves the pointer it replaces and restores it when it ends, so snapshots
 * must end in reverse order of creation.
 */
#include "program/calc/base_rate_area.h"

#include <vector>

#include "program/calc/claim_layout.h"
#include "program/calc/record_io.h"

namespace quorvell {

BaseRateArea::BaseRateArea() : area_(CalcArea(kAliasBaseRates)) {}

platform::runtime::Date BaseRateArea::BZVON() const {
  return Eof() ? platform::runtime::Date() : area_.FieldGet("BZVON").AsDate();
}

double BaseRateArea::BZSATZ() const { return Eof() ? 0.0 : area_.FieldGet("BZSATZ").AsNumber(); }

namespace {

BaseRateList*& InForce() {
  static BaseRateList* snapshot = nullptr;
  return snapshot;
}

std::vector<BaseRate> ReadRows() {
  BaseRateArea area;
  std::vector<BaseRate> rows;
  // Reading moves the shared work area itself, which is left at its end.
  for (area.GoTop(); !area.Eof(); area.Skip(1)) rows.push_back({area.BZVON(), area.BZSATZ()});
  return rows;
}

}  // namespace

// rows_ is declared before previous_, so the table is read before the snapshot in force is saved
// and replaced.
ScopedBaseRateSnapshot::ScopedBaseRateSnapshot() : rows_(ReadRows()), previous_(InForce()) { InForce() = &rows_; }

ScopedBaseRateSnapshot::~ScopedBaseRateSnapshot() { InForce() = previous_; }

BaseRateList* BaseRateSnapshotInForce() { return InForce(); }

}  // namespace quorvell
