#pragma once
// Allocation of a payment (a credit note, a waiver, or an earlier
// overpayment applied to a new claim) to the open parts of the claim, in
// the sequence of the allocation order:
//    1 "§ 367 BGB": interest-free costs, interest-bearing costs, interest on
//                   costs, interest on principal, principal
//    2 "§ 497 BGB": interest-free costs, interest-bearing costs, principal,
//                   interest on principal, interest on costs
//    3              nothing is allocated
//  100              interest on costs, then all costs (as interest-bearing)
// Any other code is reported in an information box and nothing is
// allocated.

#include <cstdint>

#include "program/calc/balance.h"

namespace quorvell {

// Allocates the BBETRAG of the current row of "Tm_Fggen" (the row directly
// before it is its SALDO row, whose HZINSEN and KZINSEN are the open
// interest). Claim items are paid oldest first within each step: their
// RBETRAG goes down and they are rewritten. The sums receive what went to
// each balance column; the result is the rest. Afterwards the table stands
// on the last row walked.
double TM_RECOLVER(std::uint8_t order, BalanceSums& sums);

}  // namespace quorvell
