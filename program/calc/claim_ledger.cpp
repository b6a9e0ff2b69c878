#include "program/calc/claim_ledger.h"

#include "program/calc/claim_layout.h"
#include "program/calc/interest.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace {

constexpr unsigned Bit(Group group) { return 1u << static_cast<unsigned>(group); }

unsigned GroupsOf(const BUCHG& row) {
  unsigned groups = 0;
  if (row.ISHF()) groups |= Bit(Group::Principal);
  if (row.ISKOSTEN()) {
    groups |= Bit(Group::AllCosts);
    groups |= row.KEINEZINSEN() ? Bit(Group::FreeCosts) : Bit(Group::OtherCosts);
    if (row.VALIDZINS()) groups |= Bit(Group::BearingCosts);
  }
  return groups;
}

// Writes a row over its record of the statement table.
void Rewrite(std::uint32_t recno, const BUCHG& row) {
  CalcArea(kAliasStatement).GoTo(recno);
  TM_REPLBG(row);
}

// A walk that pays the rows of a sequence from an amount, in record order:
// an amount below 0 goes to the first row; afterwards each row whose
// figure is not 0 is met while the amount lasts, and with `all` also each
// negative one after the amount is gone (a row of 0, or a positive row
// met with nothing left, would not change). step(index) pays one row.
template <class Sequence, class StepFn>
void Walk(const Sequence& sequence, const Cents& amount, bool all, StepFn&& step) {
  std::size_t from = 0;
  if (amount < 0) {
    if (sequence.members.empty()) return;
    step(sequence.members.front());
    from = sequence.members.front() + 1;
  }
  for (;;) {
    const auto& candidates = amount == 0 ? sequence.negative : sequence.open;
    if (amount == 0 && !all) return;
    const auto next = candidates.lower_bound(from);
    if (next == candidates.end()) return;
    const std::size_t index = *next;
    step(index);
    from = index + 1;
  }
}

}  // namespace

void Columns::CopyTo(BUCHG& row, bool withTotal) const {
  row.NHBETRAG_ = FromCents(principal);
  row.NHZINSEN_ = FromCents(principalInterest);
  row.NKZINSEN_ = FromCents(costInterest);
  row.NKOSTENVZ_ = FromCents(bearingCosts);
  row.NKOSTENUZ_ = FromCents(freeCosts);
  if (withTotal) row.NGBETRAG_ = FromCents(Total());
}

Columns Columns::Minus(const Columns& taken) const {
  return {principal - taken.principal, principalInterest - taken.principalInterest,
          costInterest - taken.costInterest, bearingCosts - taken.bearingCosts, freeCosts - taken.freeCosts};
}

void ClaimLedger::Track(Sequence& sequence, std::size_t index, Cents before, Cents after) {
  sequence.total += after - before;
  if (after != 0)
    sequence.open.insert(index);
  else
    sequence.open.erase(index);
  if (after < 0)
    sequence.negative.insert(index);
  else
    sequence.negative.erase(index);
}

void ClaimLedger::AddEntry(std::uint32_t recno, const BUCHG& row) {
  const std::size_t index = entries_.size();
  entries_.push_back({recno, row, ToCents(row.NRBETRAG_), GroupsOf(row)});
  const Entry& entry = entries_.back();
  for (std::size_t g = 0; g < kGroups; ++g) {
    if (!(entry.groups & (1u << g))) continue;
    groups_[g].members.push_back(index);
    Track(groups_[g], index, 0, entry.open);
  }
  if (row.VALIDZINS() && (entry.open != 0 || !dropSettled_)) interest_.insert(index);
}

void ClaimLedger::AddPayment(std::uint32_t recno, const BUCHG& row) {
  paymentRests_.members.push_back(payments_.size());
  payments_.push_back({recno, row, 0});
}

void ClaimLedger::SetLastPaymentRest(Cents rest) { SetRest(payments_.size() - 1, rest); }

void ClaimLedger::SetOpen(std::size_t index, Cents open) {
  Entry& entry = entries_[index];
  const Cents before = entry.open;
  entry.open = open;
  for (std::size_t g = 0; g < kGroups; ++g)
    if (entry.groups & (1u << g)) Track(groups_[g], index, before, open);
  if (entry.row.VALIDZINS()) {
    if (open != 0)
      interest_.insert(index);
    else if (dropSettled_)
      interest_.erase(index);
  }
  entry.row.NRBETRAG_ = FromCents(open);
  Rewrite(entry.recno, entry.row);
}

void ClaimLedger::SetRest(std::size_t payment, Cents rest) {
  PaymentRow& row = payments_[payment];
  Track(paymentRests_, payment, row.rest, rest);
  row.rest = rest;
  row.row.NUBETRAG_ = FromCents(rest);
  Rewrite(row.recno, row.row);
}

ClaimLedger::OpenSum ClaimLedger::Open(Group group) const {
  const Sequence& sequence = groups_[static_cast<std::size_t>(group)];
  OpenSum sum{sequence.total, 0};
  // Without negative amounts the partial sums only grow: the total tells
  // whether one passes the limit.
  if (sequence.total <= kSumLimitCents && sequence.negative.empty()) return sum;
  Cents partial = 0;
  for (const std::size_t index : sequence.open) {
    partial += entries_[index].open;
    if (partial > kSumLimitCents) {
      sum.passesAt = entries_[index].recno;
      break;
    }
  }
  return sum;
}

Cents ClaimLedger::Pool() const {
  if (paymentRests_.total <= kSumLimitCents && paymentRests_.negative.empty()) return paymentRests_.total;
  Cents pool = 0;
  for (const std::size_t payment : paymentRests_.open) AddBounded(pool, payments_[payment].rest);
  return pool;
}

void ClaimLedger::Pay(Group group, Cents& rest, Cents& sum, bool all) {
  Walk(groups_[static_cast<std::size_t>(group)], rest, all, [&](std::size_t index) {
    const Cents open = entries_[index].open;
    if (rest < open) {
      AddBounded(sum, rest);
      SetOpen(index, open - rest);
      rest = 0;
    } else {
      AddBounded(sum, open);
      rest -= open;
      SetOpen(index, 0);
    }
  });
}

void ClaimLedger::TakeFromPayments(Cents allocated) {
  Walk(paymentRests_, allocated, true, [&](std::size_t payment) {
    const Cents rest = payments_[payment].rest;
    if (rest <= allocated) {
      allocated -= rest;
      SetRest(payment, 0);
    } else {
      SetRest(payment, rest - allocated);
      allocated = 0;
    }
  });
}

}  // namespace quorvell
