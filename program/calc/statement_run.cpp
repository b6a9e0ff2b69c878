#include "program/calc/statement_run.h"

#include <limits>
#include <string>

#include "library/util/date_check.h"
#include "library/util/message_box.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "program/calc/allocation.h"
#include "program/calc/balance.h"
#include "program/calc/base_rate_area.h"
#include "program/calc/calc_progress.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/interest_rows.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// Pointer kinds of the progress box while the run lasts and after it.
constexpr int kPointerBusy = 5;
constexpr int kPointerDone = 6;

bool IsValid(Date date) { return tessaral::pdate(rt::Value(date)); }

void SetResult(const char* name, const rt::Value& value) { rt::GetMyAppObject()->set(name, value); }

bool IsPaymentRow(const BUCHG& row) { return row.ISZAHLUNG() || row.ISGUTS() || row.ISERLASS(); }
bool IsClaimItem(const BUCHG& row) { return row.ISHF() || row.ISKOSTEN(); }

BUCHG NewRow(std::string_view code, Date date) {
  BUCHG row;
  row.CBART_ = std::string(code);
  row.DBDATUM_ = date;
  row.CBTEXT_ = row.GETBTEXT(true);
  return row;
}

class Run {
 public:
  Run(bool details, std::uint8_t globalMethod, std::uint8_t globalOrder)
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
    const BalanceSums before = BalanceSums::Of(balance);
    const BalanceSums taken = BalanceSums::Of(allocation);
    BalanceSums left;
    left.principal = before.principal - taken.principal;
    left.principalInterest = before.principalInterest - taken.principalInterest;
    left.costInterest = before.costInterest - taken.costInterest;
    left.bearingCosts = before.bearingCosts - taken.bearingCosts;
    left.freeCosts = before.freeCosts - taken.freeCosts;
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
          allocated -= row.NUBETRAG_;
          row.NUBETRAG_ = 0.0;
        } else {
          row.NUBETRAG_ -= allocated;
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
  double total = 0.0;
  for (table.GoTop(); !table.Eof(); table.Skip(1)) {
    if (const BUCHG kind = RowKind(table); !IsClaimItem(kind) || !kind.VALIDZINS()) continue;
    const BUCHG row = TM_GETBG();
    // Items whose interest has ended before the day, or begins after it,
    // bear none on it.
    if (IsValid(row.DZBIS_) && row.DZBIS_ < day) continue;
    if (IsValid(row.DZVON_) && row.DZVON_ > day) continue;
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
