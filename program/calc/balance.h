#pragma once
// The balance of a claim on a balance date: principal and costs still open,
// interest on principal and on costs (what the last new balance left open
// plus what accrued since), with the interest rows of the new interest
// appended to the statement table.

#include <cstdint>

#include "program/calc/buchg.h"

namespace quorvell {

// The five balance columns of a statement row, as the balance and the
// allocation compute them.
struct BalanceSums {
  double principal = 0.0;          // HBETRAG
  double principalInterest = 0.0;  // HZINSEN
  double costInterest = 0.0;       // KZINSEN
  double bearingCosts = 0.0;       // KOSTENVZ: costs that bear interest
  double freeCosts = 0.0;          // KOSTENUZ: costs without interest

  // Into a row's balance columns, and their sum.
  void CopyTo(BUCHG& row) const;
  static BalanceSums Of(const BUCHG& row);
  double Total() const { return principal + principalInterest + costInterest + bearingCosts + freeCosts; }
};

// The balance on the balance row's BDATUM over the rows of "Tm_Fggen" up to
// and including record lastRecno, into sums. The settled balance is the
// latest NEUS row at or before the current row: its open interest is the
// start of the interest sums, and the claim items before it earn interest
// only after its date (from their ZVON when that is later). Claim items
// after it earn interest from their own ZVON. Interest ends on the balance
// date, or on ZBIS when that is earlier. The interest rows go to the end of
// the table (TM_REZINSEN); afterwards the table stands after the last row
// walked, and the caller goes back to the row it wants.
void TM_RECOLSAL(bool details, std::uint8_t globalMethod, std::uint32_t lastRecno, const BUCHG& balanceRow,
                 BalanceSums& sums);

}  // namespace quorvell
