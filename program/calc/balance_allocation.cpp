/*
 * Does the balance and the allocation in cents over a ClaimLedger. TM_RECOLSAL and TM_RECOLVER
 * load the needed rows of "Tm_Fggen" into a ledger and pass them to BalanceColumns or
 * AllocateAmount. AssignColumns then turns the cent results back into the five doubles.
 * BalanceColumns does not walk the table, yet it keeps the error order of a walk: errors found
 * apart from the interest are held in a Pending and raised once the interest loop reaches their
 * row and phase. Rows whose interest has ended are collected during the loop and dropped from the
 * ledger only afterwards.
 */
#include "program/calc/balance_allocation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/util/date_check.h"
#include "library/util/message_box.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_error.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/interest_rows.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using rt::Date;

namespace {

// An error the walk of a balance would meet at a row: before the row's
// interest (phase 0) or after it (phase 1).
struct Pending {
  std::uint32_t recno = 0;
  int phase = 0;
  std::string text;
  // Recno 0 means no error is pending. For a pending error at row 5, phase 1: Before(5,0) is
  // false, Before(5,1) is true, Before(6,0) is true.
  bool Before(std::uint32_t row, int rowPhase) const {
    return recno != 0 && (recno < row || (recno == row && phase <= rowPhase));
  }
};

// The columns, from cents, into the five amounts of the balance.
void AssignColumns(const Columns& columns, double& principal, double& principalInterest, double& costInterest,
            double& bearingCosts, double& freeCosts) {
  principal = FromCents(columns.principal);
  principalInterest = FromCents(columns.principalInterest);
  costInterest = FromCents(columns.costInterest);
  bearingCosts = FromCents(columns.bearingCosts);
  freeCosts = FromCents(columns.freeCosts);
}

}  // namespace

Columns BalanceColumns(ClaimLedger& ledger, const BalanceBasis& basis, Date date) {
  const std::optional<SettledBalance>& settled = basis.settled;
  Columns sums;
  if (settled) {
    sums.principalInterest = settled->principalInterest;
    sums.costInterest = settled->costInterest;
  }
  const ClaimLedger::OpenSum principal = ledger.Open(Group::Principal);
  const ClaimLedger::OpenSum bearing = ledger.Open(Group::OtherCosts);
  const ClaimLedger::OpenSum freeCosts = ledger.Open(Group::FreeCosts);

  // The first error a walk over the rows would meet outside the interest:
  // a row without date once a balance is settled, an open sum passing the
  // limit.
  Pending pending;
  // Keeps only the earliest error and ignores recno 0. With {7,1} pending, consider(7,0,…)
  // replaces it, while consider(7,1,…) does not, because the comparison is strict.
  auto consider = [&pending](std::uint32_t recno, int phase, const std::string& text) {
    const bool earlier =
        pending.recno == 0 || recno < pending.recno || (recno == pending.recno && phase < pending.phase);
    if (recno != 0 && earlier) pending = {recno, phase, text};
  };
  // A row without a date is an error only once a settled balance exists; phase 0 raises it before
  // that row's interest.
  if (settled) consider(basis.firstUndated, 0, "Fehler 1011: Ungültiges Datum: "_a + rt::DToC(Date()));
  const std::string limitText =
      "Fehler 5001: Bereichsüberschreitung bei derAddierung! Maximalwert lautet: 4294967295"_a;
  // A sum passing the limit is raised in phase 1, after the interest rows of the row where it
  // passes.
  for (const auto* sum : {&principal, &bearing, &freeCosts}) consider(sum->passesAt, 1, limitText);

  std::vector<std::size_t> ended;
  for (const std::size_t index : ledger.InterestRows()) {
    const ClaimLedger::Entry& entry = ledger.At(index);
    // This check runs before the interest, so an earlier error wins over the errors TM_REZINSEN
    // itself would raise for this row.
    if (pending.Before(entry.recno, 0)) CalcError(pending.text);
    const BUCHG& row = entry.row;
    const bool beforeSettled = settled && entry.recno < settled->recno;
    const Date start = InterestStart(row, beforeSettled ? std::optional(settled->date) : std::nullopt);
    Date end = date;
    // The end moves to ZBIS only when start, balance date and ZBIS are all valid dates and ZBIS is
    // earlier.
    if (tessaral::pdate(start) && tessaral::pdate(date) && tessaral::pdate(row.DZBIS_) && row.DZBIS_ < date) end = row.DZBIS_;
    Cents interest = 0;
    if (tessaral::pdate(start) && tessaral::pdate(end)) {
      const std::uint8_t method = basis.globalMethod > 0 ? basis.globalMethod : row.GETZINSMETH();
      if (DAYSDFROMTO(start, end, method) > 0)
        interest = ToCents(TM_REZINSEN(row, start, end, method, basis.globalMethod, true, basis.details));
    }
    // Interest that ended before the day after the settled balance does
    // not start again: later settled balances lie later still.
    if (beforeSettled && tessaral::pdate(row.DZBIS_) && tessaral::pdate(start) && row.DZBIS_ < start) ended.push_back(index);
    // This check runs after the interest, so a limit error at this row comes after the interest
    // rows that this row appended.
    if (pending.Before(entry.recno, 1)) CalcError(pending.text);
    // A row with an interest kind that is neither principal nor cost still appends its interest
    // rows, but its interest is added to no column.
    if (row.ISHF())
      AddBounded(sums.principalInterest, interest);
    else if (row.ISKOSTEN())
      AddBounded(sums.costInterest, interest);
  }
  // A pending error at a row after the last interest row still ends the run here.
  if (pending.recno != 0) CalcError(pending.text);
  // The ledger is changed only after the loop over its interest rows is done.
  for (const std::size_t index : ended) ledger.DropInterestRow(index);

  sums.principal = principal.total;
  sums.bearingCosts = bearing.total;
  sums.freeCosts = freeCosts.total;
  return sums;
}

// This is the cent form of the allocation: the interest steps assign min(rest, open), exactly as
// in the double form, and ledger.Pay consumes rest for the claim items.
Cents AllocateAmount(ClaimLedger& ledger, std::uint8_t order, Cents amount, const Columns& balance, Columns& taken) {
  Cents rest = amount;
  taken = Columns();
  auto interestStep = [&rest](Cents open, Cents& sum) {
    if (rest < open) {
      sum = rest;
      rest = 0;
    } else {
      rest -= open;
      sum = open;
    }
  };
  switch (order) {
    case 1:
      ledger.Pay(Group::FreeCosts, rest, taken.freeCosts, true);
      ledger.Pay(Group::BearingCosts, rest, taken.bearingCosts, true);
      interestStep(balance.costInterest, taken.costInterest);
      interestStep(balance.principalInterest, taken.principalInterest);
      ledger.Pay(Group::Principal, rest, taken.principal, true);
      break;
    case 2:
      ledger.Pay(Group::FreeCosts, rest, taken.freeCosts, true);
      ledger.Pay(Group::BearingCosts, rest, taken.bearingCosts, true);
      ledger.Pay(Group::Principal, rest, taken.principal, true);
      interestStep(balance.principalInterest, taken.principalInterest);
      interestStep(balance.costInterest, taken.costInterest);
      break;
    case 3:
      break;
    case 100:
      interestStep(balance.costInterest, taken.costInterest);
      // Order 100 books every cost it pays in the bearingCosts column.
      ledger.Pay(Group::AllCosts, rest, taken.bearingCosts, false);
      break;
    default:
      // Nothing has been taken yet, so the whole amount comes back as the rest.
      tessaral::Info__("Fehler: Unbekannte Verrechnungsart: " + std::to_string(order));
  }
  return rest;
}

void TM_RECOLSAL(bool details, std::uint8_t globalMethod, std::uint32_t lastRecno, const BUCHG& balanceRow,
                 double& principal, double& principalInterest, double& costInterest, double& bearingCosts,
                 double& freeCosts) {
  dbf::WorkArea& table = CalcArea(kAliasStatement);
  const std::uint32_t count = table.LastRec();
  // The settled balance lies at or before the current row; the balance
  // covers the rows up to lastRecno.
  const std::uint32_t current = std::min(table.RecNo(), count);
  const std::uint32_t covered = std::min(lastRecno, count);

  // Every row with an interest kind is met, also one with nothing open
  // (whose interest is 0), as a walk over the rows meets it.
  ClaimLedger ledger;
  ledger.SetDropSettledRows(false);
  std::optional<SettledBalance> settled;
  std::uint32_t firstUndated = 0;
  // One pass covers both ranges. With current 12 and covered 8, rows 1–12 are searched for NEUS (a
  // later NEUS overwrites an earlier one), but only rows 1–8 are loaded and checked for a date.
  for (std::uint32_t recno = 1; recno <= std::max(current, covered); ++recno) {
    table.GoTo(recno);
    const BUCHG kind = RowKind(table);
    if (recno <= current && kind.ISSYNEUS()) {
      const BUCHG row = TM_GETBG();
      settled = SettledBalance{recno, row.DBDATUM_, ToCents(row.NHZINSEN_), ToCents(row.NKZINSEN_)};
    }
    if (recno > covered) continue;
    // BDATUM is read from the field itself, so rows that never enter the ledger are checked as
    // well.
    if (firstUndated == 0 && !tessaral::pdate(table.FieldGet("BDATUM").AsDate())) firstUndated = recno;
    if (IsClaimItem(kind) || kind.VALIDZINS()) ledger.AddEntry(recno, TM_GETBG());
  }
  const Columns sums = BalanceColumns(ledger, {settled, firstUndated, details, globalMethod}, balanceRow.DBDATUM_);
  AssignColumns(sums, principal, principalInterest, costInterest, bearingCosts, freeCosts);
}

double TM_RECOLVER(std::uint8_t order, double& principal, double& principalInterest, double& costInterest,
                   double& bearingCosts, double& freeCosts) {
  dbf::WorkArea& table = CalcArea(kAliasStatement);
  // The amount is read before the loop below moves the table off the payment row.
  const Cents amount = ToCents(TM_GETBG().NBBETRAG_);
  const BUCHG balanceRow = TM_GETPBG();
  const std::uint32_t balanceRecno = TM_GETPBGR();

  // The claim items are the rows before the balance row.
  ClaimLedger ledger;
  // Only rows before the balance row are loaded; afterwards the table stands on the last row
  // visited, and it does not move at all when the balance row is record 1.
  for (std::uint32_t recno = 1; recno < balanceRecno; ++recno) {
    table.GoTo(recno);
    if (IsClaimItem(RowKind(table))) ledger.AddEntry(recno, TM_GETBG());
  }
  Columns balance;
  // Only the interest columns of the balance row are filled, because AllocateAmount reads nothing
  // else from it.
  balance.principalInterest = ToCents(balanceRow.NHZINSEN_);
  balance.costInterest = ToCents(balanceRow.NKZINSEN_);
  Columns taken;
  const Cents rest = AllocateAmount(ledger, order, amount, balance, taken);
  AssignColumns(taken, principal, principalInterest, costInterest, bearingCosts, freeCosts);
  return FromCents(rest);
}

}  // namespace quorvell
