#include "program/calc/statement_run.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "library/util/date_check.h"
#include "library/util/message_box.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "program/calc/balance_allocation.h"
#include "program/calc/base_rate_area.h"
#include "program/calc/calc_progress.h"
#include "program/calc/claim_ledger.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/interest_rows.h"
#include "program/calc/money.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// Pointer kinds of the progress box while the run lasts and after it.
constexpr int kPointerBusy = 5;
constexpr int kPointerDone = 6;

void SetResult(const char* name, const rt::Value& value) { rt::GetMyAppObject()->set(name, value); }

bool IsPaymentRow(const BUCHG& row) { return row.ISZAHLUNG() || row.ISGUTS() || row.ISERLASS(); }
BUCHG NewRow(std::string_view code, Date date) {
  BUCHG row;
  row.CBART_ = std::string(code);
  row.DBDATUM_ = date;
  row.CBTEXT_ = row.GETBTEXT(true);
  return row;
}

// Whether the base-rate table in force holds a row without a start date,
// which ends the run whenever the periods are searched.
bool BaseRatesComplete() {
  BaseRateList* rates = BaseRateSnapshotInForce();
  if (!rates) return false;
  bool complete = true;
  for (rates->GoTop(); !rates->Eof(); rates->Skip(1))
    if (!tessaral::pdate(rates->BZVON())) complete = false;
  rates->GoTop();
  return complete;
}

// The run over the statement table. It keeps the claim items and payment
// rows with their figures (ClaimLedger), so a balance visits only the
// items that may bear interest and sums the open amounts from running
// totals, an allocation meets only the items it pays, and the credit pool
// is a running total of the payments' rests. The rows it writes, and the
// errors it ends with, are those of a run that walks the table from its
// first row at every balance, allocation and credit. Its balances and
// allocations are the steps TM_RECOLSAL and TM_RECOLVER take over the
// table's rows (balance_allocation.h), here over the items it keeps.
class Run {
 public:
  Run(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder)
      : details_(details), globalMethod_(globalMethod), globalOrder_(globalOrder),
        table_(CalcArea(kAliasStatement)) {
    ledger_.SetDropSettledRows(BaseRatesComplete());
  }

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
  std::uint32_t Append(const BUCHG& row) {
    TM_APPBG(row);
    const std::uint32_t recno = table_.RecNo();
    if (!tessaral::pdate(row.DBDATUM_) && firstUndated_ == 0) firstUndated_ = recno;
    if (IsClaimItem(row) || row.VALIDZINS()) ledger_.AddEntry(recno, row);
    return recno;
  }

  // The balance on a date over every row written so far: the interest rows
  // of what accrued since the settled balance, then the balance row (SALDO,
  // ENDS) with the five columns and their total.
  Columns Balance(std::string_view code, Date date) {
    const Columns sums = BalanceColumns(ledger_, {settled_, firstUndated_, details_, globalMethod_}, date);
    BUCHG row = NewRow(code, date);
    sums.CopyTo(row, true);
    Append(row);
    return sums;
  }

  // The allocation row and the new balance after it.
  void AllocationRows(const Columns& balance, const Columns& taken, Date date, const std::string& text) {
    BUCHG allocation = NewRow(kRowAllocation, date);
    allocation.CBTEXT_ = text;
    taken.CopyTo(allocation, false);
    Append(allocation);

    BUCHG renewed = NewRow(kRowNewBalance, date);
    const Columns left = balance.Minus(taken);
    left.CopyTo(renewed, true);
    settled_ = SettledBalance{Append(renewed), date, left.principalInterest, left.costInterest};
  }

  void Payment(BUCHG payment) {
    const Date date = payment.DBDATUM_;
    const Columns balance = Balance(kRowBalance, date);
    payment.CBTEXT_ = payment.GETBTEXT(true);
    if (payment.ISZAHLUNG()) payment.NZBETRAG_ = payment.NBBETRAG_;
    const std::uint8_t order = globalOrder_ > 0 ? globalOrder_ : payment.GETVERREART();
    ledger_.AddPayment(Append(payment), payment);
    Columns taken;
    ledger_.SetLastPaymentRest(AllocateAmount(ledger_, order, ToCents(payment.NBBETRAG_), balance, taken));
    lastOrder_ = order;
    std::string text = NewRow(kRowAllocation, date).CBTEXT_;
    if (globalOrder_ == 0) text += " [" + BUCHG::GETVATEXT(order) + "]";
    AllocationRows(balance, taken, date, text);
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
    Append(item);

    // Rests of earlier payments pay the new item.
    const Cents pool = ledger_.Pool();
    if (!(pool > 0)) return;

    const Columns balance = Balance(kRowBalance, date);
    BUCHG credit = NewRow(kRowCredit, date);
    credit.NBBETRAG_ = FromCents(pool);
    const std::uint32_t creditRecno = Append(credit);
    Columns taken;
    credit.NUBETRAG_ = FromCents(AllocateAmount(ledger_, lastOrder_, pool, balance, taken));
    table_.GoTo(creditRecno);
    TM_REPLBG(credit);
    AllocationRows(balance, taken, date, NewRow(kRowAllocation, date).CBTEXT_);

    // What the credit paid leaves the payment rows, oldest first.
    Cents allocated = 0;
    for (const Cents part :
         {taken.principal, taken.principalInterest, taken.costInterest, taken.bearingCosts, taken.freeCosts})
      AddBounded(allocated, part);
    ledger_.TakeFromPayments(allocated);
  }

  bool details_;
  std::uint8_t globalMethod_;
  std::uint8_t globalOrder_;
  dbf::WorkArea& table_;
  ClaimLedger ledger_;
  std::optional<SettledBalance> settled_;
  std::uint32_t firstUndated_ = 0;  // the first row written without a date
  std::uint8_t lastOrder_ = 0;      // the allocation order of the payment processed last
};

// Closes the progress box however the run ends.
class CloseProgress {
 public:
  explicit CloseProgress(CalcProgress& progress) : progress_(progress) {}
  ~CloseProgress() {
    progress_.SetPointer(kPointerDone);
    progress_.EndDialog();
  }
  CloseProgress(const CloseProgress&) = delete;
  CloseProgress& operator=(const CloseProgress&) = delete;

 private:
  CalcProgress& progress_;
};

}  // namespace

void TM_REBGDA(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder, Date calcDate) {
  SetResult("GBETRAG", rt::Value(0.0));
  SetResult("TZINSEN", rt::Value(0.0));
  SetResult("UBETRAG", rt::Value(0.0));
  SetResult("CALCCOMPLETE", rt::Value(false));

  dbf::WorkArea& claims = CalcArea(kAliasClaimFile);
  dbf::Areas().Select(claims.Number());
  claims.GoTop();
  const std::uint32_t count = claims.LastRec();
  if (count == 0) return;

  std::unique_ptr<CalcProgress> progress = MakeCalcProgress();
  progress->SetIcon(rt::AppGet("ICOAPP").value_or(rt::Value()));
  progress->SetCaption("Bitte warten ...");
  progress->SetCount(count);
  progress->EnableCancel(true);
  progress->SetPointer(kPointerBusy);
  progress->Show();
  CloseProgress close(*progress);

  try {
    const ScopedBaseRateSnapshot baseRates;
    Run run(details, globalMethod, globalOrder);
    std::uint32_t step = 0;
    for (; !claims.Eof(); claims.Skip(1)) {
      if (step == std::numeric_limits<std::uint32_t>::max())
        throw rt::RuntimeError("Numerischer Überlauf: mehr als 4294967295 Buchungen"_a);
      ++step;
      if (progress->Update(step, "Aktuelle Datensatz-Nr. " + std::to_string(step))) return;
      run.Posting(GETBG());
    }
    run.Final(calcDate);
    TM_RETAGZINS(globalMethod, calcDate);
    TM_REGESFOR();
    TM_REUBETRAG();
    SetResult("CALCCOMPLETE", rt::Value(true));
  } catch (const rt::Break&) {
    // The error box was shown; the rows written so far stay.
  }
}

void TM_RETAGZINS(std::uint8_t globalMethod, Date calcDate) {
  SetResult("TZINSEN", rt::Value(0.0));
  dbf::WorkArea& table = CalcArea(kAliasStatement);
  if (table.LastRec() == 0 || !TM_GETLBG().ISSYENDS()) return;
  const Date day = calcDate + 1;
  // The settled balance the final balance started from: the last NEUS row.
  std::optional<Date> settledDate;
  std::uint32_t settledRecno = 0;
  for (table.GoTop(); !table.Eof(); table.Skip(1))
    if (RowKind(table).ISSYNEUS()) {
      settledDate = table.FieldGet("BDATUM").AsDate();
      settledRecno = table.RecNo();
    }
  double total = 0.0;
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    if (const BUCHG kind = RowKind(table); !IsClaimItem(kind) || !kind.VALIDZINS()) continue;
    const BUCHG row = TM_GETBG();
    // Exactly the items the final balance charges bear the day's interest:
    // from the start it gave them, until their ZBIS.
    const Date start = InterestStart(row, table.RecNo() < settledRecno ? settledDate : std::nullopt);
    if (!tessaral::pdate(start) || start > day) continue;
    if (tessaral::pdate(row.DZBIS_) && row.DZBIS_ < day) continue;
    const std::uint8_t method = globalMethod > 0 ? globalMethod : row.GETZINSMETH();
    ADDR8REF(total, TM_REZINSEN(row, day, day, method, globalMethod, false, false));
  }
  SetResult("TZINSEN", rt::Value(total));
}

void TM_REGESFOR() {
  SetResult("GBETRAG", rt::Value(0.0));
  if (CalcArea(kAliasStatement).LastRec() == 0) return;
  const BUCHG last = TM_GETLBG();
  if (!last.ISSYENDS()) return;
  double total = 0.0;
  ADDR8REF(total, last.NHBETRAG_);
  ADDR8REF(total, last.NHZINSEN_);
  ADDR8REF(total, last.NKZINSEN_);
  ADDR8REF(total, last.NKOSTENVZ_);
  ADDR8REF(total, last.NKOSTENUZ_);
  SetResult("GBETRAG", rt::Value(total));
}

void TM_REUBETRAG() {
  SetResult("UBETRAG", rt::Value(0.0));
  dbf::WorkArea& table = CalcArea(kAliasStatement);
  if (table.LastRec() == 0) return;
  double total = 0.0;
  for (table.GoTop(); !table.Eof(); table.Skip(1))
    if (IsPaymentRow(RowKind(table))) ADDR8REF(total, TM_GETBG().NUBETRAG_);
  SetResult("UBETRAG", rt::Value(total));
}

}  // namespace quorvell
