#pragma once
// The two steps the statement construction repeats: the balance of the
// claim items on a date, which appends the interest rows of what accrued
// since the settled balance, and the allocation of an amount to the open
// parts of the claim. The run (statement_run.cpp) takes them over the
// claim items it keeps as it writes; TM_RECOLSAL and TM_RECOLVER take them
// over the statement table's rows as they stand, for one balance or one
// payment, and write the same rows and figures.

#include <cstdint>
#include <optional>

#include "platform/runtime/date.h"
#include "program/calc/buchg.h"
#include "program/calc/claim_ledger.h"
#include "program/calc/money.h"

namespace quorvell {

// The latest new balance (NEUS): the claim items before it earn interest
// only after its date, and its open interest starts the next balance.
struct SettledBalance {
  std::uint32_t recno;
  platform::runtime::Date date;
  Cents principalInterest;
  Cents costInterest;
};

// What a balance reads besides the claim items.
struct BalanceBasis {
  const std::optional<SettledBalance>& settled;
  std::uint32_t firstUndated;  // the first row without a date that the balance covers (0: none)
  bool details;                // detail texts in the interest rows
  std::uint8_t globalMethod;   // 0: each item's own day-count method
};

// The five columns of a balance on a date: the open amounts of the claim
// items, and the settled balance's open interest plus the interest of each
// item that bears interest, whose rows are appended to the statement table.
// Ends the run ("Fehler 1011", "Fehler 5001", the interest's errors) where
// a walk over the rows in record order would meet the error.
Columns BalanceColumns(ClaimLedger& ledger, const BalanceBasis& basis, platform::runtime::Date date);

// Allocates an amount to the open parts in the sequence of the allocation
// order (1 "§ 367 BGB", 2 "§ 497 BGB", 3 nothing, 100 interest on costs and
// then all costs; another code shows its information box and allocates
// nothing): the open interest is the balance's, the claim items are paid
// oldest first and rewritten. What each column took goes to `taken`; the
// rest is returned.
Cents AllocateAmount(ClaimLedger& ledger, std::uint8_t order, Cents amount, const Columns& balance, Columns& taken);

// The balance on the balance row's BDATUM over the rows of "Tm_Fggen" up to
// and including record lastRecno, settled by the latest NEUS row at or
// before the current row: appends the interest rows and gives the five
// sums (principal, interest on principal, interest on costs, costs bearing
// interest, costs without). Nothing else of the balance row is read.
void TM_RECOLSAL(bool details, std::uint8_t globalMethod, std::uint32_t lastRecno, const BUCHG& balanceRow,
                 double& principal, double& principalInterest, double& costInterest, double& bearingCosts,
                 double& freeCosts);

// Allocates the BBETRAG of the current row of "Tm_Fggen", whose row before
// is its SALDO row (the open interest), to the claim items before that
// row; gives what each of the five columns took and returns the rest.
double TM_RECOLVER(std::uint8_t order, double& principal, double& principalInterest, double& costInterest,
                   double& bearingCosts, double& freeCosts);

}  // namespace quorvell
