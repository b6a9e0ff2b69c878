#include "program/calc/balance.h"

#include <optional>

#include "library/util/date_check.h"
#include "platform/runtime/strings.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/interest_rows.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

bool IsValid(Date date) { return tessaral::pdate(rt::Value(date)); }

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
    // Only claim items add to the sums, and only rows with an interest kind
    // bear interest: the others are passed over without being read whole.
    if (const BUCHG kind = RowKind(table); !kind.ISHF() && !kind.ISKOSTEN() && !kind.VALIDZINS()) {
      table.Skip(1);
      continue;
    }
    const BUCHG row = TM_GETBG();

    // Rows before the settled balance were part of it: their interest up
    // to its date is in its columns.
    Date start = row.DZVON_;
    if (settled && recno < settledRecno) {
      const Date settledDate = settled->DBDATUM_;
      if (!(IsValid(row.DZVON_) && DAYSDFROMTO(settledDate, row.DZVON_, 4) > 1)) start = settledDate + 1;
    }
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

}  // namespace quorvell
