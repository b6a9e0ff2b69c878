#include "tests/program/calc/reference_run.h"

#include <functional>
#include <optional>
#include <string>

#include "library/util/date_check.h"
#include "library/util/message_box.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "program/calc/base_rate_area.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/interest_rows.h"
#include "program/calc/money.h"
#include "program/calc/record_io.h"
#include "program/calc/statement_run.h"

namespace calcref {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using namespace quorvell;

namespace {

bool IsValid(Date date) { return tessaral::pdate(rt::Value(date)); }

bool IsPaymentRow(const BUCHG& row) { return row.ISZAHLUNG() || row.ISGUTS() || row.ISERLASS(); }

BUCHG NewRow(std::string_view code, Date date) {
  BUCHG row;
  row.CBART_ = std::string(code);
  row.DBDATUM_ = date;
  row.CBTEXT_ = row.GETBTEXT(true);
  return row;
}

}  // namespace

void BalanceSums::CopyTo(BUCHG& row) const {
  row.NHBETRAG_ = principal;
  row.NHZINSEN_ = principalInterest;
  row.NKZINSEN_ = costInterest;
  row.NKOSTENVZ_ = bearingCosts;
  row.NKOSTENUZ_ = freeCosts;
}

BalanceSums BalanceSums::Of(const BUCHG& row) {
  return {row.NHBETRAG_, row.NHZINSEN_, row.NKZINSEN_, row.NKOSTENVZ_, row.NKOSTENUZ_};
}

double BalanceSums::Total() const {
  return FromCents(ToCents(principal) + ToCents(principalInterest) + ToCents(costInterest) + ToCents(bearingCosts) +
                   ToCents(freeCosts));
}

BalanceSums BalanceSums::Minus(const BalanceSums& taken) const {
  return {SubtractMoney(principal, taken.principal), SubtractMoney(principalInterest, taken.principalInterest),
          SubtractMoney(costInterest, taken.costInterest), SubtractMoney(bearingCosts, taken.bearingCosts),
          SubtractMoney(freeCosts, taken.freeCosts)};
}

void TM_RECOLSAL(bool details, std::uint8_t globalMethod, std::uint32_t lastRecno, const BUCHG& balanceRow,
                 BalanceSums& sums) {
  dbf::WorkArea& table = CalcArea(kAliasStatement);

  // The settled balance: the latest NEUS row at or before the current row.
  std::optional<BUCHG> settled;
  std::uint32_t settledRecno = 0;
  for (;;) {
    if (RowKind(table).ISSYNEUS()) {
      settled = TM_GETBG();
      settledRecno = table.RecNo();
      break;
    }
    // A move back from the first row stays on it and says so.
    if (table.Bof()) break;
    table.Skip(-1);
  }

  sums = BalanceSums();
  if (settled) {
    sums.principalInterest = settled->NHZINSEN_;
    sums.costInterest = settled->NKZINSEN_;
  }

  const Date balanceDate = balanceRow.DBDATUM_;
  table.GoTop();
  while (!table.Eof() && table.RecNo() <= lastRecno) {
    const std::uint32_t recno = table.RecNo();
    // Every walked row's date is compared with the settled balance's: a row
    // without a date ends the run there ("Fehler 1011").
    if (settled) DAYSDFROMTO(table.FieldGet("BDATUM").AsDate(), settled->DBDATUM_, 4);
    // Only claim items add to the sums, and only rows with an interest kind
    // bear interest: the others are passed over without being read whole.
    if (const BUCHG kind = RowKind(table); !kind.ISHF() && !kind.ISKOSTEN() && !kind.VALIDZINS()) {
      table.Skip(1);
      continue;
    }
    const BUCHG row = TM_GETBG();

    // Rows before the settled balance were part of it: their interest up
    // to its date is in its columns.
    const Date start =
        InterestStart(row, settled && recno < settledRecno ? std::optional(settled->DBDATUM_) : std::nullopt);
    Date end = balanceDate;
    if (IsValid(start) && IsValid(balanceDate) && IsValid(row.DZBIS_) && row.DZBIS_ < balanceDate) end = row.DZBIS_;

    double interest = 0.0;
    if (row.VALIDZINS() && IsValid(start) && IsValid(end)) {
      const std::uint8_t method = globalMethod > 0 ? globalMethod : row.GETZINSMETH();
      if (DAYSDFROMTO(start, end, method) > 0) {
        interest = TM_REZINSEN(row, start, end, method, globalMethod, true, details);
        table.GoTo(recno);
      }
    }

    if (row.ISHF()) {
      ADDR8REF(sums.principal, row.NRBETRAG_);
      ADDR8REF(sums.principalInterest, interest);
    } else if (row.ISKOSTEN()) {
      ADDR8REF(row.KEINEZINSEN() ? sums.freeCosts : sums.bearingCosts, row.NRBETRAG_);
      ADDR8REF(sums.costInterest, interest);
    }
    table.Skip(1);
  }
}

double TM_RECOLVER(std::uint8_t order, BalanceSums& sums) {
  dbf::WorkArea& table = CalcArea(kAliasStatement);
  const double amount = TM_GETBG().NBBETRAG_;
  const BUCHG balance = TM_GETPBG();
  const std::uint32_t balanceRecno = TM_GETPBGR();

  double rest = amount;
  sums = BalanceSums();

  auto interestStep = [&rest](double open, double& sum) {
    if (rest < open) {
      sum = rest;
      rest = 0.0;
    } else {
      rest = SubtractMoney(rest, open);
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
      if (ofKind(RowKind(table))) {
        BUCHG row = TM_GETBG();
        if (rest < row.NRBETRAG_) {
          ADDR8REF(sum, rest);
          row.NRBETRAG_ = SubtractMoney(row.NRBETRAG_, rest);
          rest = 0.0;
        } else {
          ADDR8REF(sum, row.NRBETRAG_);
          rest = SubtractMoney(rest, row.NRBETRAG_);
          row.NRBETRAG_ = 0.0;
        }
        TM_REPLBG(row);
      }
      table.Skip(1);
    }
  };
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
      itemStep(allCosts, sums.bearingCosts);
      break;
    default:
      tessaral::Info__("Fehler: Unbekannte Verrechnungsart: " + std::to_string(order));
  }
  return rest;
}


namespace {

class ReferenceRun {
 public:
  ReferenceRun(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder)
      : details_(details), globalMethod_(globalMethod), globalOrder_(globalOrder),
        table_(CalcArea(kAliasStatement)) {}

  void Posting(BUCHG posting) {
    if (IsPaymentRow(posting)) {
      Payment(std::move(posting));
    } else if (IsClaimItem(posting)) {
      Claim(std::move(posting));
    } else {
      tessaral::Info__("Die Buchung " + posting.CBTEXT_ + "vom " + rt::DToC(posting.DBDATUM_) +
                       " konnte nicht zugeordnet werden. " + "Sie wird daher ignoriert.");
    }
  }

  // The final balance on the calculation date.
  void Final(Date calcDate) { Balance(kRowFinalBalance, calcDate); }

 private:
  // A balance row (SALDO, ENDS) over every row written so far, appended
  // after the interest rows of its balance.
  BUCHG Balance(std::string_view code, Date date) {
    BUCHG row = NewRow(code, date);
    const std::uint32_t last = table_.RecNo();  // the last row written, or 1 when there is none
    TM_RECOLSAL(details_, globalMethod_, last, row, sums_);
    table_.GoTo(last);
    sums_.CopyTo(row);
    row.NGBETRAG_ = sums_.Total();
    TM_APPBG(row);
    return row;
  }

  // The allocation row and the new balance after it.
  void AllocationRows(const BUCHG& balance, Date date, const std::string& text) {
    BUCHG allocation = NewRow(kRowAllocation, date);
    allocation.CBTEXT_ = text;
    sums_.CopyTo(allocation);
    TM_APPBG(allocation);

    BUCHG renewed = NewRow(kRowNewBalance, date);
    const BalanceSums left = BalanceSums::Of(balance).Minus(BalanceSums::Of(allocation));
    left.CopyTo(renewed);
    renewed.NGBETRAG_ = left.Total();
    TM_APPBG(renewed);
  }

  // Appends a row, allocates its BBETRAG and rewrites it with the rest.
  void AppendAndAllocate(BUCHG& row, std::uint8_t order) {
    TM_APPBG(row);
    const std::uint32_t recno = table_.RecNo();
    row.NUBETRAG_ = TM_RECOLVER(order, sums_);
    table_.GoTo(recno);
    TM_REPLBG(row);
  }

  void Payment(BUCHG payment) {
    const Date date = payment.DBDATUM_;
    const BUCHG balance = Balance(kRowBalance, date);
    payment.CBTEXT_ = payment.GETBTEXT(true);
    if (payment.ISZAHLUNG()) payment.NZBETRAG_ = payment.NBBETRAG_;
    const std::uint8_t order = globalOrder_ > 0 ? globalOrder_ : payment.GETVERREART();
    AppendAndAllocate(payment, order);
    lastOrder_ = order;
    std::string text = NewRow(kRowAllocation, date).CBTEXT_;
    if (globalOrder_ == 0) text += " [" + BUCHG::GETVATEXT(order) + "]";
    AllocationRows(balance, date, text);
  }

  void Claim(BUCHG item) {
    const Date date = item.DBDATUM_;
    item.CBTEXT_ = details_ ? item.GETBTEXTZID() : item.GETBTEXTZI();
    if (item.ISHF()) {
      item.NRBETRAG_ = item.NHBETRAG_ = item.NBBETRAG_;
    } else if (item.KEINEZINSEN()) {
      item.NRBETRAG_ = item.NKOSTENUZ_ = item.NBBETRAG_;
    } else if (item.VALIDZINS()) {
      item.NRBETRAG_ = item.NKOSTENVZ_ = item.NBBETRAG_;
    }
    TM_APPBG(item);
    const std::uint32_t itemRecno = table_.RecNo();

    // Rests of earlier payments pay the new item.
    double pool = 0.0;
    table_.GoTop();
    while (!table_.Eof() && table_.RecNo() < itemRecno) {
      if (IsPaymentRow(RowKind(table_))) ADDR8REF(pool, TM_GETBG().NUBETRAG_);
      table_.Skip(1);
    }
    if (!(pool > 0.0)) return;

    const BUCHG balance = Balance(kRowBalance, date);
    BUCHG credit = NewRow(kRowCredit, date);
    credit.NBBETRAG_ = pool;
    AppendAndAllocate(credit, lastOrder_);
    AllocationRows(balance, date, NewRow(kRowAllocation, date).CBTEXT_);
    const std::uint32_t renewedRecno = table_.RecNo();

    // What the credit paid leaves the payment rows, oldest first.
    double allocated = 0.0;
    ADDR8REF(allocated, sums_.principal);
    ADDR8REF(allocated, sums_.principalInterest);
    ADDR8REF(allocated, sums_.costInterest);
    ADDR8REF(allocated, sums_.bearingCosts);
    ADDR8REF(allocated, sums_.freeCosts);
    table_.GoTop();
    while (!table_.Eof() && table_.RecNo() < itemRecno) {
      if (IsPaymentRow(RowKind(table_))) {
        BUCHG row = TM_GETBG();
        if (row.NUBETRAG_ <= allocated) {
          allocated = SubtractMoney(allocated, row.NUBETRAG_);
          row.NUBETRAG_ = 0.0;
        } else {
          row.NUBETRAG_ = SubtractMoney(row.NUBETRAG_, allocated);
          allocated = 0.0;
        }
        TM_REPLBG(row);
      }
      table_.Skip(1);
    }
    table_.GoTo(renewedRecno);
  }

  bool details_;
  std::uint8_t globalMethod_;
  std::uint8_t globalOrder_;
  dbf::WorkArea& table_;
  BalanceSums sums_;
  std::uint8_t lastOrder_ = 0;  // the allocation order of the payment processed last
};


}  // namespace

void TM_REBGDA(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder, Date calcDate) {
  auto set = [](const char* name, const rt::Value& value) { rt::GetMyAppObject()->set(name, value); };
  set("GBETRAG", rt::Value(0.0));
  set("TZINSEN", rt::Value(0.0));
  set("UBETRAG", rt::Value(0.0));
  set("CALCCOMPLETE", rt::Value(false));
  dbf::WorkArea& claims = CalcArea(kAliasClaimFile);
  dbf::Areas().Select(claims.Number());
  claims.GoTop();
  if (claims.LastRec() == 0) return;
  try {
    const ScopedBaseRateSnapshot baseRates;
    ReferenceRun run(details, globalMethod, globalOrder);
    for (; !claims.Eof(); claims.Skip(1)) run.Posting(GETBG());
    run.Final(calcDate);
    TM_RETAGZINS(globalMethod, calcDate);
    TM_REGESFOR();
    TM_REUBETRAG();
    set("CALCCOMPLETE", rt::Value(true));
  } catch (const rt::Break&) {
  }
}

}  // namespace calcref
