#include "program/calc/interest_rows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/util/date_check.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/text.h"
#include "program/calc/base_rate_area.h"
#include "program/calc/calc_error.h"
#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/money.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The interest row of one computed amount.
BUCHG InterestRow(const BUCHG& item, Date first, Date last, double rate, std::uint32_t days, double amount,
                  std::uint8_t method, std::uint8_t globalMethod, bool details) {
  BUCHG row;
  row.DBDATUM_ = last;
  row.CBART_ = std::string(kRowInterest);
  row.CBTEXT_ = row.GETBTEXT(false) + " für "_a + std::to_string(days) + " Tag(e)";
  if (globalMethod == 0) row.CBTEXT_ += " [" + BUCHG::GETZMTEXT(method) + "]";
  if (details) row.CBTEXT2_ = " vom " + rt::DToC(first) + " bis " + rt::DToC(last);
  row.NKBETRAG_ = item.NRBETRAG_;
  row.NTZSATZ_ = rate;
  row.NTAGE_ = days;
  row.NHNR_ = item.NHNR_;
  if (item.ISHF()) {
    row.DHZVON_ = first;
    row.DHZBIS_ = last;
    row.NHZSATZ_ = item.NZSATZ_;
    row.NHZINSEN_ = amount;
  }
  if (item.ISKOSTEN()) {
    row.DKZVON_ = first;
    row.DKZBIS_ = last;
    row.NKZSATZ_ = item.NZSATZ_;
    row.NKZINSEN_ = amount;
  }
  return row;
}

}  // namespace

Date InterestStart(const BUCHG& item, const std::optional<Date>& settledDate) {
  if (!settledDate) return item.DZVON_;
  if (tessaral::pdate(item.DZVON_) && DAYSDFROMTO(*settledDate, item.DZVON_, 4) > 1) return item.DZVON_;
  return *settledDate + 1;
}

double TM_REZINSEN(const BUCHG& item, Date first, Date last, std::uint8_t method, std::uint8_t globalMethod,
                   bool writeRows, bool details, BaseRateTable& baseRates) {
  if (item.KEINEZINSEN() || !tessaral::pdate(first) || !tessaral::pdate(last)) return 0.0;
  const double base = item.NRBETRAG_;
  const double margin = item.NZSATZ_;
  const std::uint32_t days = DAYSDFROMTO(first, last, method);
  if (days == 0) return 0.0;

  // The computed amounts; their rows are written once the whole interest is
  // known to lie within the limit.
  struct Piece {
    Date first, last;
    double rate;
    std::uint32_t days;
    double amount;
  };
  std::vector<Piece> pieces;
  Cents interest = 0;
  // One computed amount from s to t at a rate.
  auto piece = [&](Date s, Date t, double rate) {
    const std::uint32_t pieceDays = DAYSDFROMTO(s, t, method);
    if (pieceDays == 0) return;
    const double amount = ZINSEN2(s, t, base, rate, method);
    interest += ToCents(amount);
    pieces.push_back({s, t, rate, pieceDays, amount});
  };
  // From s to the last day through the periods, starting at the current
  // row of the base-rate table, whose period holds s.
  auto throughPeriods = [&](Date s) {
    for (;;) {
      const double rate = baseRates.BZSATZ();
      baseRates.Skip(1);
      const bool lastPeriod = baseRates.Eof();
      const Date t = lastPeriod || baseRates.BZVON() > last ? last : baseRates.BZVON() - 1;
      piece(s, t, AddMoney(margin, rate));
      s = t + 1;
      if (s > last || lastPeriod) break;
    }
  };

  if (item.FESTZINS()) {
    piece(first, last, margin);
  } else {
    baseRates.GoTop();
    if (baseRates.Eof()) {
      piece(first, last, margin);
    } else if (const Date firstPeriod = baseRates.BZVON(); !firstPeriod.IsEmpty() && first < firstPeriod) {
      // Before the first period only the margin is known; the days from
      // the first period on bear their periods' rates.
      const Date beforeEnd = std::min(last, firstPeriod - 1);
      piece(first, beforeEnd, margin);
      if (beforeEnd < last) throughPeriods(firstPeriod);
    } else {
      bool found = false;
      while (!baseRates.Eof() && !(found = BETWEENRD(first, baseRates))) baseRates.Skip(1);
      if (found) {
        throughPeriods(first);
      } else {
        // On or after the start of the last period: its rate throughout.
        baseRates.Skip(-1);
        piece(first, last, first >= baseRates.BZVON() ? AddMoney(margin, baseRates.BZSATZ()) : margin);
      }
    }
  }

  // An amount beyond the limit would not fit the rows' interest fields
  // either: the limit is checked before any row of the item is written.
  if (interest > kInterestLimitCents)
    CalcError("Fehlermeldung : Bereichsüberschreitung bei der Zinsberechnung! Maximalwert lautet: 999999999"_a);
  if (writeRows)
    for (const Piece& p : pieces)
      if (p.amount != 0.0)
        TM_APPBG(InterestRow(item, p.first, p.last, p.rate, p.days, p.amount, method, globalMethod, details));
  platform::dbf::Areas().Select(kAliasClaimFile);
  return FromCents(interest);
}

double TM_REZINSEN(const BUCHG& item, Date first, Date last, std::uint8_t method, std::uint8_t globalMethod,
                   bool writeRows, bool details) {
  if (item.FESTZINS() || item.KEINEZINSEN()) {
    BaseRateList none;
    return TM_REZINSEN(item, first, last, method, globalMethod, writeRows, details, none);
  }
  if (BaseRateList* snapshot = BaseRateSnapshotInForce())
    return TM_REZINSEN(item, first, last, method, globalMethod, writeRows, details, *snapshot);
  BaseRateArea baseRates;
  platform::dbf::Areas().Select(baseRates.Area().Number());
  return TM_REZINSEN(item, first, last, method, globalMethod, writeRows, details, baseRates);
}

}  // namespace quorvell
