#pragma once
// What a calculation run keeps of the statement table while it writes it:
// the claim items with their open amounts (RBETRAG), the payment rows with
// their rests (UBETRAG), and running totals over both, so that a balance,
// an allocation or the use of a credit touches only the rows whose figures
// it changes or that bear interest, never the whole table again.
//
// Every amount is whole cents. A change of an open amount or a rest is
// written to its statement row at once (TM_REPLBG), so the table holds the
// same figures at every step as a run that walks it.

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "program/calc/buchg.h"
#include "program/calc/money.h"

namespace quorvell {

// The five balance columns, in cents.
struct Columns {
  Cents principal = 0;          // HBETRAG
  Cents principalInterest = 0;  // HZINSEN
  Cents costInterest = 0;       // KZINSEN
  Cents bearingCosts = 0;       // KOSTENVZ: costs that bear interest
  Cents freeCosts = 0;          // KOSTENUZ: costs without interest

  // Into a row's balance columns, and GBETRAG := their total.
  void CopyTo(BUCHG& row, bool withTotal) const;
  Cents Total() const { return principal + principalInterest + costInterest + bearingCosts + freeCosts; }
  Columns Minus(const Columns& taken) const;
};

// Groups of rows the run sums or pays in record order.
enum class Group {
  FreeCosts,     // costs without interest kind: allocation and balance
  BearingCosts,  // costs with interest kind BASIS or FEST: allocation
  AllCosts,      // every cost: allocation order 100
  Principal,     // HF: allocation and balance
  OtherCosts,    // costs with an interest kind: the balance's KOSTENVZ
};

class ClaimLedger {
 public:
  struct Entry {
    std::uint32_t recno;
    BUCHG row;   // as written; its RBETRAG follows the open amount
    Cents open;  // RBETRAG
    unsigned groups;  // bits of Group
  };

  // A row just appended as record recno that is a claim item or carries an
  // interest kind BASIS or FEST.
  void AddEntry(std::uint32_t recno, const BUCHG& row);
  // A payment row just appended; its rest once allocated.
  void AddPayment(std::uint32_t recno, const BUCHG& row);
  void SetLastPaymentRest(Cents rest);

  const Entry& At(std::size_t index) const { return entries_[index]; }
  std::size_t Size() const { return entries_.size(); }

  // The sum of the open amounts of a group and the record number of the
  // row at which the sum in record order first passes the sum limit (0:
  // never).
  struct OpenSum {
    Cents total = 0;
    std::uint32_t passesAt = 0;
  };
  OpenSum Open(Group group) const;

  // The credit pool: the rests of all payment rows, summed in row order with
  // the bounded addition ("Fehler 5001" when a partial sum passes the limit).
  Cents Pool() const;

  // One allocation step: pays the rows of a group in record order (oldest
  // first) from the rest, adding what each took to the sum (bounded) and
  // writing every changed row. A rest below 0 goes to the group's first
  // row. All: every row is met (a row with a negative open amount also when
  // the rest is gone); otherwise the step ends as soon as the rest is 0.
  void Pay(Group group, Cents& rest, Cents& sum, bool all);
  // What a credit paid leaves the payment rows, oldest first, by the same
  // rule.
  void TakeFromPayments(Cents allocated);

  // The rows that may bear interest in a balance, in record order: rows
  // with interest kind BASIS or FEST, less those that can bear none any
  // more.
  const std::set<std::size_t>& InterestRows() const { return interest_; }
  void DropInterestRow(std::size_t index) { interest_.erase(index); }
  // Whether a row with nothing open leaves the interest rows (its interest
  // is 0; false while the base-rate table holds a row that ends the run
  // when the periods are searched).
  void SetDropSettledRows(bool drop) { dropSettled_ = drop; }

 private:
  static constexpr std::size_t kGroups = 5;
  // Rows in record order, of which some change their amount.
  struct Sequence {
    std::vector<std::size_t> members;   // every row of the group
    std::set<std::size_t> open;         // amount not 0
    std::set<std::size_t> negative;     // amount below 0
    Cents total = 0;
  };
  // One step of a payment walk on a row: the amount clears it when it is
  // at least the row's, else the row is reduced by the amount.
  template <class Amount, class Set>
  void Step(std::size_t index, Cents& amount, Amount&& amountOf, Set&& set);

  void SetOpen(std::size_t index, Cents open);
  void SetRest(std::size_t payment, Cents rest);
  static void Track(Sequence& sequence, std::size_t index, Cents before, Cents after);

  std::vector<Entry> entries_;
  std::array<Sequence, kGroups> groups_;
  std::set<std::size_t> interest_;
  bool dropSettled_ = true;

  struct PaymentRow {
    std::uint32_t recno;
    BUCHG row;  // as written; its UBETRAG follows the rest
    Cents rest;
  };
  std::vector<PaymentRow> payments_;
  Sequence paymentRests_;
};

}  // namespace quorvell
