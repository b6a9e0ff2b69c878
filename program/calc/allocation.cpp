/*
 * Allocates the payment on the current row of "Tm_Fggen" in place. The open interest comes from
 * the balance row just before it, and the claim items come from walking the table in record order.
 * Two local steps, one for interest and one for items, are chained in the order's sequence. Each
 * step takes what it can from the shared rest, so a step late in the sequence only gets what the
 * earlier ones left.
 */
#include "program/calc/allocation.h"

#include <functional>
#include <string>

#include "library/util/message_box.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace dbf = platform::dbf;

double TM_RECOLVER(std::uint8_t order, BalanceSums& sums) {
  dbf::WorkArea& table = CalcArea(kAliasStatement);
  const double amount = TM_GETBG().NBBETRAG_;
  const BUCHG balance = TM_GETPBG();
  const std::uint32_t balanceRecno = TM_GETPBGR();

  double rest = amount;
  // Reset first, so the columns that an order never touches (all of them for order 3) come back as
  // 0.
  sums = BalanceSums();

  // Takes the smaller of rest and open and assigns it rather than adding it: rest 50 and open 80
  // give sum 50 and rest 0, while rest 100 and open 80 give sum 80 and rest 20.
  auto interestStep = [&rest](double open, double& sum) {
    if (rest < open) {
      sum = rest;
      rest = 0.0;
    } else {
      rest -= open;
      sum = open;
    }
  };
  // Pays the items of a kind in record order. Only rows before the balance
  // row are claim items; orders 1 and 2 stop there once nothing is left,
  // order 100 there or as soon as nothing is left.
  auto itemStep = [&](const std::function<bool(const BUCHG&)>& ofKind, double& sum) {
    table.GoTop();
    while (!table.Eof()) {
      const std::uint32_t recno = table.RecNo();
      if (order == 100 ? (recno == balanceRecno || rest == 0.0) : (recno == balanceRecno && rest == 0.0)) break;
      // Only the kind is read first; a row is read whole and rewritten only when it belongs to the
      // step.
      if (ofKind(RowKind(table))) {
        BUCHG row = TM_GETBG();
        // Partial payment: rest 30 against an RBETRAG of 100 leaves the item at 70 and the rest at
        // 0.
        if (rest < row.NRBETRAG_) {
          ADDR8REF(sum, rest);
          row.NRBETRAG_ -= rest;
          rest = 0.0;
        } else {
          ADDR8REF(sum, row.NRBETRAG_);
          rest -= row.NRBETRAG_;
          row.NRBETRAG_ = 0.0;
        }
        TM_REPLBG(row);
      }
      table.Skip(1);
    }
  };
  // A cost row that is neither KEINEZINSEN nor VALIDZINS matches neither of the cost steps of
  // orders 1 and 2; only order 100's allCosts pays it.
  auto freeCosts = [](const BUCHG& r) { return r.ISKOSTEN() && r.KEINEZINSEN(); };
  auto bearingCosts = [](const BUCHG& r) { return r.ISKOSTEN() && r.VALIDZINS(); };
  auto allCosts = [](const BUCHG& r) { return r.ISKOSTEN(); };
  auto principal = [](const BUCHG& r) { return r.ISHF(); };

  switch (order) {
    case 1:
      itemStep(freeCosts, sums.freeCosts);
      itemStep(bearingCosts, sums.bearingCosts);
      interestStep(balance.NKZINSEN_, sums.costInterest);
      interestStep(balance.NHZINSEN_, sums.principalInterest);
      itemStep(principal, sums.principal);
      break;
    case 2:
      itemStep(freeCosts, sums.freeCosts);
      itemStep(bearingCosts, sums.bearingCosts);
      itemStep(principal, sums.principal);
      interestStep(balance.NHZINSEN_, sums.principalInterest);
      interestStep(balance.NKZINSEN_, sums.costInterest);
      break;
    case 3:
      break;
    case 100:
      interestStep(balance.NKZINSEN_, sums.costInterest);
      // Order 100 books every cost it pays in the bearingCosts column, the freeCosts column stays
      // 0.
      itemStep(allCosts, sums.bearingCosts);
      break;
    default:
      // Nothing has been taken yet, so the whole amount comes back as the rest.
      tessaral::Info__("Fehler: Unbekannte Verrechnungsart: " + std::to_string(order));
  }
  return rest;
}

}  // namespace quorvell
