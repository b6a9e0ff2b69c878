// The parts of a calculation run on a statement table of their own: the
// interest rows of one claim item, the balance over the statement rows and
// the allocation of a payment, each through the program's own entry point.
// Every expected figure is worked by hand in the comment beside it.
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/balance_allocation.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/interest_rows.h"
#include "program/calc/record_io.h"
#include "tests/program/calc/reference_run.h"
#include "tests/program/calc/run_fixture.h"

namespace {

using namespace calctest;
namespace q = quorvell;
using calcref::BalanceSums;
using q::BUCHG;
using rt::Date;

BUCHG Item(const std::string& bart, const std::string& zart, double open, double rate, int zmeth = 0) {
  BUCHG b;
  b.CBART_ = bart;
  b.CZART_ = zart;
  b.NRBETRAG_ = open;
  b.NZSATZ_ = rate;
  b.NZMETH_ = zmeth;
  b.NHNR_ = 4;
  return b;
}

// The program's balance and allocation with their five sums in one record.
void Balance(bool details, std::uint8_t globalMethod, std::uint32_t lastRecno, const BUCHG& balance,
             BalanceSums& sums) {
  q::TM_RECOLSAL(details, globalMethod, lastRecno, balance, sums.principal, sums.principalInterest,
                 sums.costInterest, sums.bearingCosts, sums.freeCosts);
}
double Allocate(std::uint8_t order, BalanceSums& sums) {
  return q::TM_RECOLVER(order, sums.principal, sums.principalInterest, sums.costInterest, sums.bearingCosts,
                        sums.freeCosts);
}

class StatementParts : public RunTest {
 protected:
  StatementParts() {
    MakeBaseRates(sysWin("bzins.qvd"), {{D(1, 1, 2020), 2.0}, {D(1, 7, 2020), 3.0}});
    MakeClaimFile(dataWin("X.qvd"), {});
    app->file = "X.qvd";
    std::string name;
    EXPECT_TRUE(q::FOBE_OPEN(name));
  }

  dbf::WorkArea& Statement() { return q::CalcArea("Tm_Fggen"); }

  std::vector<BUCHG> Rows() {
    std::vector<BUCHG> rows;
    dbf::WorkArea& table = Statement();
    const std::uint32_t recno = table.RecNo();
    for (table.GoTop(); !table.Eof(); table.Skip(1)) rows.push_back(q::TM_GETBG());
    table.GoTo(recno);
    return rows;
  }
};

TEST_F(StatementParts, InterestOfABaseRateItemIsSplitAtThePeriods) {
  const BUCHG item = Item("HF", "BASIS", 1000.0, 5.0);
  double interest = 0.0;
  ASSERT_EQ(ErrorOf([&] { interest = q::TM_REZINSEN(item, D(1, 6, 2020), D(31, 7, 2020), 2, 2, true, true); }), "");
  // 1000*7*30/36000 = 5.8333 and 1000*8*31/36000 = 6.8889.
  EXPECT_DOUBLE_EQ(interest, 5.83 + 6.89);
  EXPECT_EQ(dbf::Areas().Alias(), "SY_FGGEN");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DBDATUM_, D(30, 6, 2020));
  EXPECT_EQ(rt::AllTrim(rows[0].CBART_), "ZINS");
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT_), "Zins für 30 Tag(e)"_a);
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT2_), "vom 01.06.2020 bis 30.06.2020");
  EXPECT_DOUBLE_EQ(rows[0].NTZSATZ_, 7.0);
  EXPECT_EQ(rows[0].NTAGE_, 30u);
  EXPECT_DOUBLE_EQ(rows[0].NKBETRAG_, 1000.0);
  EXPECT_EQ(rows[0].NHNR_, 4);
  EXPECT_EQ(rows[0].DHZVON_, D(1, 6, 2020));
  EXPECT_EQ(rows[0].DHZBIS_, D(30, 6, 2020));
  EXPECT_DOUBLE_EQ(rows[0].NHZSATZ_, 5.0);
  EXPECT_DOUBLE_EQ(rows[0].NHZINSEN_, 5.83);
  EXPECT_DOUBLE_EQ(rows[0].NKZINSEN_, 0.0);
  EXPECT_TRUE(rows[0].DKZVON_.IsEmpty());
  EXPECT_EQ(rows[1].DBDATUM_, D(31, 7, 2020));
  EXPECT_EQ(rt::AllTrim(rows[1].CBTEXT_), "Zins für 31 Tag(e)"_a);
  EXPECT_DOUBLE_EQ(rows[1].NTZSATZ_, 8.0);
  EXPECT_EQ(rows[1].NTAGE_, 31u);
  EXPECT_DOUBLE_EQ(rows[1].NHZINSEN_, 6.89);
}

TEST_F(StatementParts, InterestRowsByKindSpanAndMethod) {
  struct Case {
    const char* name;
    BUCHG item;
    Date first, last;
    std::uint8_t method, globalMethod;
    double interest;
    std::vector<double> rates;  // of the rows written, in order
    std::string text;           // of the first row
  };
  const Case cases[] = {
      // 1000*8*62/36000 = 13.7778
      {"after the last period's start", Item("HF", "BASIS", 1000, 5), D(1, 7, 2020), D(31, 8, 2020), 2, 2, 13.78,
       {8.0}, "Zins für 62 Tag(e)"_a},
      // before the first period at the margin alone: 1000*5*31/36000 = 4.3056;
      // then 1000*7*31/36000 = 6.0278
      {"starting before the first period", Item("HF", "BASIS", 1000, 5), D(1, 12, 2019), D(31, 1, 2020), 2, 2,
       4.31 + 6.03, {5.0, 7.0}, "Zins für 31 Tag(e)"_a},
      // 1000*5*30/36000 = 4.1667
      {"wholly before the first period", Item("HF", "BASIS", 1000, 5), D(1, 11, 2019), D(30, 11, 2019), 2, 2, 4.17,
       {5.0}, "Zins für 30 Tag(e)"_a},
      // 200*4*31/36500 = 0.6795; the global method 0 names the method
      {"a fixed rate with the method named", Item("KMB", "FEST", 200, 4, 3), D(1, 1, 2020), D(31, 1, 2020), 3, 0,
       0.68, {4.0}, "Zins für 31 Tag(e) [Echt/365]"_a},
      {"a fixed rate of 0", Item("HF", "FEST", 1000, 0), D(1, 1, 2020), D(31, 1, 2020), 2, 2, 0.0, {}, ""},
      {"nothing open", Item("HF", "BASIS", 0, 5), D(1, 1, 2020), D(31, 1, 2020), 2, 2, 0.0, {}, ""},
      {"no interest kind", Item("HF", "", 1000, 5), D(1, 1, 2020), D(31, 1, 2020), 2, 2, 0.0, {}, ""},
      {"the last day before the first", Item("HF", "FEST", 1000, 5), D(2, 1, 2020), D(1, 1, 2020), 2, 2, 0.0, {}, ""},
      {"an empty last day", Item("HF", "FEST", 1000, 5), D(2, 1, 2020), Date(), 2, 2, 0.0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    q::FOBE_CLOSE();
    std::string name;
    ASSERT_TRUE(q::FOBE_OPEN(name));
    double interest = -1.0;
    ASSERT_EQ(ErrorOf([&] { interest = q::TM_REZINSEN(c.item, c.first, c.last, c.method, c.globalMethod, true); }),
              "");
    EXPECT_DOUBLE_EQ(interest, c.interest);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), c.rates.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(rows[i].NTZSATZ_, c.rates[i]);
    if (!rows.empty()) {
      EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT_), c.text);
    }
    // Without rows the interest is the same and the table stays empty.
    EXPECT_DOUBLE_EQ(q::TM_REZINSEN(c.item, c.first, c.last, c.method, c.globalMethod, false), c.interest);
    EXPECT_EQ(Rows().size(), c.rates.size());
  }
}

TEST_F(StatementParts, AnInterestRowOfACostItemFillsTheCostColumns) {
  EXPECT_DOUBLE_EQ(q::TM_REZINSEN(Item("GK", "FEST", 200, 4), D(1, 1, 2021), D(31, 1, 2021), 2, 2, true, false),
                   0.69);
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);  // 200*4*31/36000 = 0.6889
  EXPECT_EQ(rows[0].DKZVON_, D(1, 1, 2021));
  EXPECT_EQ(rows[0].DKZBIS_, D(31, 1, 2021));
  EXPECT_DOUBLE_EQ(rows[0].NKZSATZ_, 4.0);
  EXPECT_DOUBLE_EQ(rows[0].NKZINSEN_, 0.69);
  EXPECT_DOUBLE_EQ(rows[0].NHZINSEN_, 0.0);
  EXPECT_TRUE(rows[0].DHZVON_.IsEmpty());
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT2_), "");  // no date line without details
}

TEST_F(StatementParts, InterestAboveTheLimitEndsTheRun) {
  EXPECT_EQ(ErrorOf([] { q::TM_REZINSEN(Item("HF", "FEST", 1e10, 10), D(1, 1, 2021), D(31, 12, 2021), 2, 2); }),
            "Fehlermeldung : Bereichsüberschreitung bei der Zinsberechnung! Maximalwert lautet: 999999999"_a);
}

TEST_F(StatementParts, ABalanceStartsAfterTheSettledBalanceAndEndsAtZbis) {
  // Rows: two principal items, a cost without interest, a fixed-rate cost,
  // an item whose interest starts after the balance date.
  BUCHG first = Item("HF", "FEST", 1000, 5, 2);
  first.DZVON_ = D(1, 1, 2020);
  first.DZBIS_ = D(15, 1, 2020);
  BUCHG second = Item("HF", "FEST", 1000, 5, 2);
  second.DZVON_ = D(1, 1, 2020);
  BUCHG freeCost = Item("KMB", "", 30, 0);
  BUCHG bearingCost = Item("GK", "FEST", 200, 4, 2);
  bearingCost.DZVON_ = D(1, 1, 2020);
  BUCHG later = Item("HF", "FEST", 500, 5, 2);
  later.DZVON_ = D(1, 2, 2020);
  // Every row has its posting date: once a balance is settled, a row
  // without one would end the run.
  for (BUCHG b : {first, second, freeCost, bearingCost, later}) {
    b.DBDATUM_ = D(1, 1, 2020);
    q::TM_APPBG(b);
  }

  BalanceSums sums;
  BUCHG balance;
  balance.DBDATUM_ = D(31, 1, 2020);
  ASSERT_EQ(ErrorOf([&] { Balance(false, 0, 5, balance, sums); }), "");
  // first: 1000*5*15/36000 = 2.0833; second: 1000*5*31/36000 = 4.3056;
  // cost: 200*4*31/36000 = 0.6889; later: nothing.
  EXPECT_DOUBLE_EQ(sums.principal, 2500.0);
  EXPECT_DOUBLE_EQ(sums.principalInterest, 2.08 + 4.31);
  EXPECT_DOUBLE_EQ(sums.costInterest, 0.69);
  EXPECT_DOUBLE_EQ(sums.bearingCosts, 200.0);
  EXPECT_DOUBLE_EQ(sums.freeCosts, 30.0);
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 8u);  // the five items and three interest rows
  EXPECT_EQ(rows[5].DHZBIS_, D(15, 1, 2020));
  EXPECT_EQ(rows[6].DHZBIS_, D(31, 1, 2020));
  EXPECT_EQ(rt::AllTrim(rows[5].CBTEXT_), "Zins für 15 Tag(e) [Echt/360]"_a);

  // A new balance after them (NEUS) settles the interest so far: the next
  // balance carries its open interest and starts the day after its date.
  BUCHG renewed;
  renewed.CBART_ = "NEUS";
  renewed.DBDATUM_ = D(31, 1, 2020);
  renewed.NHZINSEN_ = 1.0;
  renewed.NKZINSEN_ = 0.5;
  q::TM_APPBG(renewed);
  const std::uint32_t last = Statement().RecNo();
  balance.DBDATUM_ = D(29, 2, 2020);
  Balance(false, 2, last, balance, sums);
  // second: 1000*5*29/36000 = 4.0278; later from its own ZVON 01.02.:
  // 500*5*29/36000 = 2.0139; cost: 200*4*29/36000 = 0.6444; first ended.
  EXPECT_DOUBLE_EQ(sums.principalInterest, 1.0 + 4.03 + 2.01);
  EXPECT_DOUBLE_EQ(sums.costInterest, 0.5 + 0.64);
  const auto after = Rows();
  ASSERT_EQ(after.size(), 12u);
  EXPECT_EQ(after[9].DHZVON_, D(1, 2, 2020));
  EXPECT_EQ(rt::AllTrim(after[9].CBTEXT_), "Zins für 29 Tag(e)"_a);
}

TEST_F(StatementParts, ARowWithoutDateUnderASettledBalanceEndsTheBalance) {
  BUCHG item = Item("HF", "FEST", 1000, 5, 2);
  item.DZVON_ = D(1, 1, 2020);
  q::TM_APPBG(item);  // no posting date
  BUCHG renewed;
  renewed.CBART_ = "NEUS";
  renewed.DBDATUM_ = D(31, 1, 2020);
  q::TM_APPBG(renewed);
  BalanceSums sums;
  BUCHG balance;
  balance.DBDATUM_ = D(29, 2, 2020);
  EXPECT_EQ(ErrorOf([&] { Balance(false, 2, 2, balance, sums); }),
            "Fehler 1011: Ungültiges Datum: "_a + rt::DToC(Date()));
  EXPECT_EQ(Rows().size(), 2u) << "no interest row before the error";
  // Without the settled balance the same row bears its interest.
  Statement().GoTo(1);
  ASSERT_EQ(ErrorOf([&] { Balance(false, 2, 1, balance, sums); }), "");
  EXPECT_DOUBLE_EQ(sums.principalInterest, 8.33);  // 1000*5*60/36000 = 8.3333
}

TEST_F(StatementParts, ABalanceOverAnEmptyTableIsZero) {
  BalanceSums sums{1, 2, 3, 4, 5};
  BUCHG balance;
  balance.DBDATUM_ = D(31, 1, 2020);
  Balance(false, 2, 1, balance, sums);
  EXPECT_EQ(sums.Total(), 0.0);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(StatementParts, AllocationFollowsTheOrder) {
  struct Case {
    const char* name;
    std::uint8_t order;
    double payment;
    double rest;
    BalanceSums sums;  // principal, its interest, cost interest, bearing, free costs
    double principalOpen, costOpen, freeCostOpen;
    bool box;
  };
  // Open: principal 1000, a cost bearing interest 200, a cost without 30;
  // interest on principal 50, on costs 10.
  const Case cases[] = {
      {"367 BGB", 1, 100, 0, {0, 0, 0, 70, 30}, 1000, 130, 0, false},
      {"367 BGB reaching the principal", 1, 300, 0, {10, 50, 10, 200, 30}, 990, 0, 0, false},
      {"497 BGB", 2, 300, 0, {70, 0, 0, 200, 30}, 930, 0, 0, false},
      {"497 BGB reaching the interest", 2, 1285, 0, {1000, 50, 5, 200, 30}, 0, 0, 0, false},
      {"more than is open", 1, 2000, 710, {1000, 50, 10, 200, 30}, 0, 0, 0, false},
      {"nothing allocated", 3, 100, 100, {}, 1000, 200, 30, false},
      {"cost interest, then all costs", 100, 100, 0, {0, 0, 10, 90, 0}, 1000, 140, 0, false},
      {"an unknown order", 7, 100, 100, {}, 1000, 200, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    q::FOBE_CLOSE();
    std::string name;
    ASSERT_TRUE(q::FOBE_OPEN(name));
    boxes_.Clear();
    q::TM_APPBG(Item("KMB", "", 30, 0));
    q::TM_APPBG(Item("HF", "FEST", 1000, 5));
    q::TM_APPBG(Item("GK", "FEST", 200, 4));
    BUCHG balance;
    balance.CBART_ = "SALDO";
    balance.NHZINSEN_ = 50;
    balance.NKZINSEN_ = 10;
    q::TM_APPBG(balance);
    BUCHG payment = Item("ZS", "", 0, 0);
    payment.NBBETRAG_ = c.payment;
    q::TM_APPBG(payment);

    BalanceSums sums{9, 9, 9, 9, 9};
    double rest = -1;
    ASSERT_EQ(ErrorOf([&] { rest = Allocate(c.order, sums); }), "");
    EXPECT_DOUBLE_EQ(rest, c.rest);
    EXPECT_DOUBLE_EQ(sums.principal, c.sums.principal);
    EXPECT_DOUBLE_EQ(sums.principalInterest, c.sums.principalInterest);
    EXPECT_DOUBLE_EQ(sums.costInterest, c.sums.costInterest);
    EXPECT_DOUBLE_EQ(sums.bearingCosts, c.sums.bearingCosts);
    EXPECT_DOUBLE_EQ(sums.freeCosts, c.sums.freeCosts);
    const auto rows = Rows();
    EXPECT_DOUBLE_EQ(rows[0].NRBETRAG_, c.freeCostOpen);
    EXPECT_DOUBLE_EQ(rows[1].NRBETRAG_, c.principalOpen);
    EXPECT_DOUBLE_EQ(rows[2].NRBETRAG_, c.costOpen);
    if (c.box) {
      ASSERT_EQ(boxes_.Boxes().size(), 1u);
      EXPECT_EQ(boxes_.Boxes()[0].text, "Fehler: Unbekannte Verrechnungsart: 7");
    } else {
      EXPECT_TRUE(boxes_.Boxes().empty());
    }
  }
}

TEST_F(StatementParts, AllocationPaysTheOlderItemFirstAndTakesANegativeOne) {
  q::TM_APPBG(Item("HF", "", 100, 0));
  q::TM_APPBG(Item("HF", "", -20, 0));
  q::TM_APPBG(Item("HF", "", 100, 0));
  BUCHG balance;
  balance.CBART_ = "SALDO";
  q::TM_APPBG(balance);
  BUCHG payment = Item("ZS", "", 0, 0);
  payment.NBBETRAG_ = 150;
  q::TM_APPBG(payment);
  BalanceSums sums;
  // 150 - 100 = 50; the negative item adds 20 to the rest (70) and -20 to
  // the sum; the third item takes 70.
  EXPECT_DOUBLE_EQ(Allocate(1, sums), 0.0);
  EXPECT_DOUBLE_EQ(sums.principal, 100 - 20 + 70);
  const auto rows = Rows();
  EXPECT_DOUBLE_EQ(rows[0].NRBETRAG_, 0.0);
  EXPECT_DOUBLE_EQ(rows[1].NRBETRAG_, 0.0);
  EXPECT_DOUBLE_EQ(rows[2].NRBETRAG_, 30.0);
}

}  // namespace
