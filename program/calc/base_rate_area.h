#pragma once
// The base-rate table of a calculation run: the work area "Sy_Bzins", moved
// in the order of its index on BZVON, as the interest functions walk it.

#include "platform/dbf/work_area.h"
#include "program/calc/base_rates.h"

namespace quorvell {

class BaseRateArea : public BaseRateTable {
 public:
  // The area open under "Sy_Bzins" (an engine error when it is not open).
  BaseRateArea();
  explicit BaseRateArea(platform::dbf::WorkArea& area) : area_(area) {}

  void GoTop() override { area_.GoTop(); }
  void Skip(long rows) override { area_.Skip(rows); }
  bool Eof() const override { return area_.Eof(); }
  platform::runtime::Date BZVON() const override;
  double BZSATZ() const override;

  platform::dbf::WorkArea& Area() { return area_; }

 private:
  platform::dbf::WorkArea& area_;
};

// The rows of "Sy_Bzins" read once, in BZVON order, for the length of a
// calculation run: the interest of every claim item walks the periods from
// the first one, and nothing in a run changes the table. While an object
// of this class lives, TM_REZINSEN reads the rows from it.
class ScopedBaseRateSnapshot {
 public:
  ScopedBaseRateSnapshot();
  ~ScopedBaseRateSnapshot();
  ScopedBaseRateSnapshot(const ScopedBaseRateSnapshot&) = delete;
  ScopedBaseRateSnapshot& operator=(const ScopedBaseRateSnapshot&) = delete;

 private:
  BaseRateList rows_;
  BaseRateList* previous_;
};

// The snapshot in force, or nullptr.
BaseRateList* BaseRateSnapshotInForce();

}  // namespace quorvell
