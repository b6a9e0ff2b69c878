#pragma once
// The calculation run as plainly as its rules read, kept beside the tests
// to check the program's run against: every balance walks the statement
// table from its first row, every allocation step walks it for the items
// it pays, every credit walks it for the payments' rests, each row read
// whole. Money is exact and the decided mends are built in: settlement by
// record position, a row without date under a settled balance ending the
// run, one day's interest over exactly the items the final balance charges,
// the span before the first base-rate period at the margin alone, and the
// interest limit checked before an item's interest rows are written.
//
// It writes into the same work areas as the program's run (the statement
// table "Tm_Fggen" from the claim file "Sy_Fggen") and sets the same three
// results; it shows no progress box.

#include <cstdint>

#include "platform/runtime/date.h"
#include "program/calc/buchg.h"

namespace calcref {

using quorvell::BUCHG;
using platform::runtime::Date;

// The five balance columns of a statement row.
struct BalanceSums {
  double principal = 0.0;          // HBETRAG
  double principalInterest = 0.0;  // HZINSEN
  double costInterest = 0.0;       // KZINSEN
  double bearingCosts = 0.0;       // KOSTENVZ: costs that bear interest
  double freeCosts = 0.0;          // KOSTENUZ: costs without interest

  void CopyTo(BUCHG& row) const;
  static BalanceSums Of(const BUCHG& row);
  // Their exact sum, and the columns less what was taken of them.
  double Total() const;
  BalanceSums Minus(const BalanceSums& taken) const;
};

// The balance on the balance row's BDATUM over the rows of "Tm_Fggen" up to
// and including record lastRecno: walks from the first row, appends the
// interest rows, and leaves the table after the last row walked.
void TM_RECOLSAL(bool details, std::uint8_t globalMethod, std::uint32_t lastRecno, const BUCHG& balanceRow,
                 BalanceSums& sums);

// Allocates the BBETRAG of the current row of "Tm_Fggen", whose row before
// is its SALDO row; returns the rest.
double TM_RECOLVER(std::uint8_t order, BalanceSums& sums);

// The whole run (as TM_REBGDA, without progress box).
void TM_REBGDA(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder, Date calcDate);

}  // namespace calcref
