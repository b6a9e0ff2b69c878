#pragma once
// The base-rate table as the interest functions walk it: rows in the order
// of their valid-from date, one of them current. Each row's rate applies
// from its BZVON up to the day before the next row's BZVON; the last row's
// rate applies without end.
//
// A calculation run reaches the table through this interface: its adapter
// moves the work area "Sy_Bzins" (in its BZVON order); BaseRateList holds
// the rows in memory.

#include <cstddef>
#include <vector>

#include "platform/runtime/date.h"

namespace quorvell {

class BaseRateTable {
 public:
  virtual ~BaseRateTable() = default;

  // To the first row (to the end of the table when there is none).
  virtual void GoTop() = 0;
  // Moves by rows. Backwards the move stops at the first row; forwards past
  // the last row it stands at the end of the table, from where one row back
  // is the last row again.
  virtual void Skip(long rows) = 0;
  // True at the end of the table (past the last row, or no rows at all).
  virtual bool Eof() const = 0;
  // The current row's valid-from date and rate; the empty date and 0 at the
  // end of the table.
  virtual platform::runtime::Date BZVON() const = 0;
  virtual double BZSATZ() const = 0;
};

struct BaseRate {
  platform::runtime::Date validFrom;
  double rate = 0.0;  // percent per year
};

// Base-rate rows held in memory, in the order given.
class BaseRateList : public BaseRateTable {
 public:
  BaseRateList() = default;
  explicit BaseRateList(std::vector<BaseRate> rows) : rows_(std::move(rows)) {}

  void GoTop() override { pos_ = 0; }
  void Skip(long rows) override;
  bool Eof() const override { return pos_ >= rows_.size(); }
  platform::runtime::Date BZVON() const override { return Eof() ? platform::runtime::Date() : rows_[pos_].validFrom; }
  double BZSATZ() const override { return Eof() ? 0.0 : rows_[pos_].rate; }

  // The current position: 0 for the first row, the number of rows at the end.
  std::size_t Position() const { return pos_; }

 private:
  std::vector<BaseRate> rows_;
  std::size_t pos_ = 0;
};

}  // namespace quorvell
