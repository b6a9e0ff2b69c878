// Whole calculation runs over claim files worked by hand: the statement
// rows in order with their figures, the three results, the progress box and
// its cancel, the recovery point, and the cases the run must get right
// whichever way the postings were entered; a run cancelled through the
// program's own painted progress dialog.
#include "program/calc/statement_run.h"

#include <algorithm>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_progress.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/record_io.h"
#include "program/calc/statement_values.h"
#include "tests/program/calc/run_fixture.h"
#include "tests/support/user_input.h"

namespace {

using namespace calctest;
namespace q = quorvell;
using q::BUCHG;
using rt::Date;

// A posting as the bookings window stores it.
BUCHG P(const std::string& bart, Date date, double amount, const std::string& zart = "", double zsatz = 0,
        Date zvon = Date(), int zmeth = 0, int vart = 0) {
  BUCHG b;
  b.CBART_ = bart;
  b.DBDATUM_ = date;
  b.NBBETRAG_ = amount;
  b.CZART_ = zart;
  b.NZSATZ_ = zsatz;
  b.DZVON_ = zvon;
  b.NZMETH_ = zmeth;
  b.NVART_ = vart;
  b.CBTEXT_ = "  Rechnung 17";
  return b;
}

// What the run did with its progress box.
struct ProgressLog {
  int made = 0;
  std::string caption;
  std::uint32_t count = 0;
  bool cancelEnabled = false;
  bool shown = false;
  std::vector<int> pointers;
  std::vector<std::string> updates;
  int ended = 0;
  std::uint32_t cancelAt = 0;  // the step whose update reports the cancel (0: none)
};

class RecordingProgress : public q::CalcProgress {
 public:
  explicit RecordingProgress(ProgressLog& log) : log_(log) {}
  void SetIcon(const rt::Value&) override {}
  void SetCaption(const std::string& caption) override { log_.caption = caption; }
  void SetCount(std::uint32_t count) override { log_.count = count; }
  void SetPointer(int kind) override { log_.pointers.push_back(kind); }
  void EnableCancel(bool enable) override { log_.cancelEnabled = enable; }
  void Show() override { log_.shown = true; }
  bool Update(std::uint32_t step, const std::string& text) override {
    log_.updates.push_back(text);
    return log_.cancelAt != 0 && step >= log_.cancelAt;
  }
  void EndDialog() override { ++log_.ended; }

 private:
  ProgressLog& log_;
};

class StatementRun : public RunTest {
 protected:
  StatementRun()
      : useProgress_([this] {
          ++progress_.made;
          return std::make_unique<RecordingProgress>(progress_);
        }) {}

  // Writes the claim file, opens the run's areas and calculates.
  std::vector<BUCHG> Calculate(const std::vector<BUCHG>& postings, Date date, std::uint8_t globalMethod = 0,
                               std::uint8_t globalOrder = 0, bool details = false) {
    fs::remove(dataNative("X.ntx"));  // an index of an earlier claim file of that name
    MakeClaimFile(dataWin("X.qvd"), postings);
    app->file = "X.qvd";
    std::string name;
    EXPECT_TRUE(q::FOBE_OPEN(name));
    q::TM_REBGDA(details, globalMethod, globalOrder, date);
    return Rows();
  }

  std::vector<BUCHG> Rows() {
    std::vector<BUCHG> rows;
    dbf::WorkArea& table = q::CalcArea("Tm_Fggen");
    for (table.GoTop(); !table.Eof(); table.Skip(1)) rows.push_back(q::TM_GETBG());
    return rows;
  }

  static std::vector<std::string> Codes(const std::vector<BUCHG>& rows) {
    std::vector<std::string> codes;
    for (const BUCHG& r : rows) codes.push_back(rt::AllTrim(r.CBART_));
    return codes;
  }

  static void ExpectColumns(const BUCHG& row, double h, double hz, double kz, double vz, double uz, double g) {
    EXPECT_DOUBLE_EQ(row.NHBETRAG_, h);
    EXPECT_DOUBLE_EQ(row.NHZINSEN_, hz);
    EXPECT_DOUBLE_EQ(row.NKZINSEN_, kz);
    EXPECT_DOUBLE_EQ(row.NKOSTENVZ_, vz);
    EXPECT_DOUBLE_EQ(row.NKOSTENUZ_, uz);
    EXPECT_DOUBLE_EQ(row.NGBETRAG_, g);
  }

  void ExpectResults(double total, double dayInterest, double overpayment, bool complete) {
    EXPECT_NEAR(app->gBetrag, total, 1e-9);
    EXPECT_NEAR(app->tZinsen, dayInterest, 1e-9);
    EXPECT_NEAR(app->uBetrag, overpayment, 1e-9);
    EXPECT_EQ(app->calcComplete, complete);
  }

  ProgressLog progress_;
  q::ScopedCalcProgressFactory useProgress_;
};

// Principal 1000 at 5 % fixed (actual/360) from 01.01.2024, dunning costs
// 50 without interest, a payment of 200 on 31.01.2024 under § 367 BGB.
TEST_F(StatementRun, APartialPaymentUnderSection367) {
  const auto rows = Calculate({P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2), P("KMB", D(1, 1, 2024), 50),
                               P("ZS", D(31, 1, 2024), 200)},
                              D(29, 2, 2024));
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "KMB", "ZINS", "SALDO", "ZS", "VERRE", "NEUS", "ZINS", "ENDS"}));
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT_), "HF zzgl. 5,00 % FZ ab 01.01.2024");
  EXPECT_DOUBLE_EQ(rows[0].NHBETRAG_, 1000);
  EXPECT_DOUBLE_EQ(rows[0].NRBETRAG_, 854.31);  // what the payment left of it
  EXPECT_EQ(rt::AllTrim(rows[1].CBTEXT_), "Mahnbescheidskosten");
  EXPECT_DOUBLE_EQ(rows[1].NKOSTENUZ_, 50);
  EXPECT_DOUBLE_EQ(rows[1].NRBETRAG_, 0);
  // 1000*5*31/36000 = 4.3056
  EXPECT_EQ(rt::AllTrim(rows[2].CBTEXT_), "Zins für 31 Tag(e) [Echt/360]"_a);
  EXPECT_EQ(rows[2].DBDATUM_, D(31, 1, 2024));
  EXPECT_DOUBLE_EQ(rows[2].NHZINSEN_, 4.31);
  EXPECT_EQ(rt::AllTrim(rows[3].CBTEXT_), "Saldo");
  ExpectColumns(rows[3], 1000, 4.31, 0, 0, 50, 1054.31);
  EXPECT_EQ(rt::AllTrim(rows[4].CBTEXT_), "Zahlung Schuldner");
  EXPECT_DOUBLE_EQ(rows[4].NZBETRAG_, 200);
  EXPECT_DOUBLE_EQ(rows[4].NUBETRAG_, 0);
  // Costs 50, interest 4.31, principal 145.69.
  EXPECT_EQ(rt::AllTrim(rows[5].CBTEXT_), "Verrechnung [§ 367 BGB]"_a);
  ExpectColumns(rows[5], 145.69, 4.31, 0, 0, 50, 0);
  EXPECT_EQ(rt::AllTrim(rows[6].CBTEXT_), "neuer Saldo");
  ExpectColumns(rows[6], 854.31, 0, 0, 0, 0, 854.31);
  // From 01.02. to 29.02.: 854.31*5*29/36000 = 3.4410
  EXPECT_EQ(rt::AllTrim(rows[7].CBTEXT_), "Zins für 29 Tag(e) [Echt/360]"_a);
  EXPECT_EQ(rows[7].DHZVON_, D(1, 2, 2024));
  EXPECT_DOUBLE_EQ(rows[7].NHZINSEN_, 3.44);
  EXPECT_EQ(rt::AllTrim(rows[8].CBTEXT_), "Endsaldo");
  EXPECT_EQ(rows[8].DBDATUM_, D(29, 2, 2024));
  ExpectColumns(rows[8], 854.31, 3.44, 0, 0, 0, 857.75);
  // One day: 854.31*5/36000 = 0.1187
  ExpectResults(857.75, 0.12, 0, true);
  EXPECT_FALSE(app->error);

  EXPECT_EQ(progress_.made, 1);
  EXPECT_EQ(progress_.caption, "Bitte warten ...");
  EXPECT_EQ(progress_.count, 3u);
  EXPECT_TRUE(progress_.cancelEnabled);
  EXPECT_TRUE(progress_.shown);
  EXPECT_EQ(progress_.updates,
            (std::vector<std::string>{"Aktuelle Datensatz-Nr. 1", "Aktuelle Datensatz-Nr. 2", "Aktuelle Datensatz-Nr. 3"}));
  EXPECT_EQ(progress_.pointers, (std::vector<int>{5, 6}));
  EXPECT_EQ(progress_.ended, 1);
}

TEST_F(StatementRun, ThePaymentsOwnOrderSection497) {
  const auto rows = Calculate({P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2), P("KMB", D(1, 1, 2024), 50),
                               P("ZS", D(31, 1, 2024), 200, "", 0, Date(), 0, 2)},
                              D(29, 2, 2024));
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "KMB", "ZINS", "SALDO", "ZS", "VERRE", "NEUS", "ZINS", "ENDS"}));
  // Costs 50, then principal 150; the interest stays open.
  EXPECT_EQ(rt::AllTrim(rows[5].CBTEXT_), "Verrechnung [§ 497 BGB]"_a);
  ExpectColumns(rows[5], 150, 0, 0, 0, 50, 0);
  ExpectColumns(rows[6], 850, 4.31, 0, 0, 0, 854.31);
  // 850*5*29/36000 = 3.4236; the open 4.31 carried on.
  EXPECT_DOUBLE_EQ(rows[7].NHZINSEN_, 3.42);
  ExpectColumns(rows[8], 850, 7.73, 0, 0, 0, 857.73);
  ExpectResults(857.73, 0.12, 0, true);  // 850*5/36000 = 0.1181
}

TEST_F(StatementRun, AGlobalOrderOverridesThePaymentsOwnAndNamesNone) {
  const auto rows = Calculate({P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2), P("KMB", D(1, 1, 2024), 50),
                               P("ZS", D(31, 1, 2024), 200, "", 0, Date(), 0, 2)},
                              D(29, 2, 2024), 2, 1, true);
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "KMB", "ZINS", "SALDO", "ZS", "VERRE", "NEUS", "ZINS", "ENDS"}));
  // With details: the posting's own text and the two lines of its interest.
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT_), "Rechnung 17");
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT2_), "zzgl. 5,00 % Festzins");
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT3_), "ab 01.01.2024");
  EXPECT_EQ(rt::AllTrim(rows[1].CBTEXT_), "Rechnung 17");
  EXPECT_EQ(rt::AllTrim(rows[2].CBTEXT_), "Zins für 31 Tag(e)"_a);
  EXPECT_EQ(rt::RTrim(rows[2].CBTEXT2_), " vom 01.01.2024 bis 31.01.2024");
  EXPECT_EQ(rt::AllTrim(rows[5].CBTEXT_), "Verrechnung");
  ExpectColumns(rows[5], 145.69, 4.31, 0, 0, 50, 0);  // the global § 367 BGB
}

// Principal 1000 and enforcement costs 100, both 5 points over the base
// rate from 01.06.2023, the principal actual/360, the costs 30/360.
TEST_F(StatementRun, InterestOverSeveralBaseRatePeriodsWithEachPostingsOwnMethod) {
  MakeBaseRates(sysWin("bzins.qvd"), {{D(1, 1, 2023), 1.62}, {D(1, 7, 2023), 3.12}, {D(1, 1, 2024), 3.62}});
  const auto rows = Calculate({P("HF", D(1, 6, 2023), 1000, "BASIS", 5, D(1, 6, 2023), 2),
                               P("KVB", D(1, 6, 2023), 100, "BASIS", 5, D(1, 6, 2023), 1)},
                              D(31, 1, 2024));
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "KVB", "ZINS", "ZINS", "ZINS", "ZINS", "ZINS", "ZINS", "ENDS"}));
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT_), "HF zzgl. 5,00 % über BAZ ab 01.06.2023"_a);
  struct Row {
    double rate;
    std::uint32_t days;
    double interest;
    std::string text;
  };
  const Row expected[] = {
      {6.62, 30, 5.52, "Zins für 30 Tag(e) [Echt/360]"_a},   // 1000*6.62*30/36000 = 5.5167
      {8.12, 184, 41.50, "Zins für 184 Tag(e) [Echt/360]"_a},  // 1000*8.12*184/36000 = 41.5022
      {8.62, 31, 7.42, "Zins für 31 Tag(e) [Echt/360]"_a},   // 1000*8.62*31/36000 = 7.4228
      {6.62, 30, 0.55, "Zins für 30 Tag(e) [30/360]"_a},     // 100*6.62*30/36000 = 0.5517
      {8.12, 180, 4.06, "Zins für 180 Tag(e) [30/360]"_a},   // 100*8.12*180/36000 = 4.06
      {8.62, 30, 0.72, "Zins für 30 Tag(e) [30/360]"_a},     // 100*8.62*30/36000 = 0.7183
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const BUCHG& row = rows[2 + i];
    EXPECT_DOUBLE_EQ(row.NTZSATZ_, expected[i].rate);
    EXPECT_EQ(row.NTAGE_, expected[i].days);
    EXPECT_DOUBLE_EQ(i < 3 ? row.NHZINSEN_ : row.NKZINSEN_, expected[i].interest);
    EXPECT_EQ(rt::AllTrim(row.CBTEXT_), expected[i].text);
  }
  EXPECT_EQ(rows[4].DBDATUM_, D(31, 1, 2024));
  ExpectColumns(rows[8], 1000, 54.44, 5.33, 100, 0, 1159.77);
  // One day at 8.62 %: 1000*8.62/36000 = 0.2394 and 100*8.62/36000 = 0.0239.
  ExpectResults(1159.77, 0.26, 0, true);
}

// A payment larger than the claim leaves a rest that pays a later cost.
TEST_F(StatementRun, ACreditPaysALaterCost) {
  const auto rows = Calculate({P("HF", D(1, 1, 2024), 100), P("ZS", D(15, 1, 2024), 150), P("KMB", D(1, 2, 2024), 30)},
                              D(29, 2, 2024));
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "SALDO", "ZS", "VERRE", "NEUS", "KMB", "SALDO", "GUTHA",
                                                   "VERRE", "NEUS", "ENDS"}));
  EXPECT_EQ(rt::AllTrim(rows[0].CBTEXT_), "Hauptforderung");
  ExpectColumns(rows[3], 100, 0, 0, 0, 0, 0);
  ExpectColumns(rows[4], 0, 0, 0, 0, 0, 0);
  // The payment's rest of 50, less the 30 the cost took.
  EXPECT_DOUBLE_EQ(rows[2].NUBETRAG_, 20);
  ExpectColumns(rows[6], 0, 0, 0, 0, 30, 30);
  EXPECT_EQ(rows[7].DBDATUM_, D(1, 2, 2024));
  EXPECT_EQ(rt::AllTrim(rows[7].CBTEXT_), "Guthaben");
  EXPECT_DOUBLE_EQ(rows[7].NBBETRAG_, 50);
  EXPECT_DOUBLE_EQ(rows[7].NUBETRAG_, 20);
  EXPECT_EQ(rt::AllTrim(rows[8].CBTEXT_), "Verrechnung");
  ExpectColumns(rows[8], 0, 0, 0, 0, 30, 0);
  ExpectColumns(rows[9], 0, 0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(rows[5].NRBETRAG_, 0);
  ExpectColumns(rows[10], 0, 0, 0, 0, 0, 0);
  ExpectResults(0, 0, 20, true);
}

// An item entered after a payment of the same date, and before it: the
// same interest either way.
TEST_F(StatementRun, TheOrderOfEntryOnOneDateDoesNotChangeTheInterest) {
  const BUCHG claim = P("HF", D(31, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2);
  const BUCHG payment = P("ZS", D(31, 1, 2024), 100);
  std::vector<BUCHG> finals;
  std::vector<double> dayInterest;
  for (const auto& postings : {std::vector<BUCHG>{claim, payment}, std::vector<BUCHG>{payment, claim}}) {
    q::FOBE_CLOSE();
    const auto rows = Calculate(postings, D(29, 2, 2024));
    ASSERT_FALSE(rows.empty());
    finals.push_back(rows.back());
    dayInterest.push_back(app->tZinsen);
  }
  // Interest 01.01.-31.01.: 4.31, paid first; 904.31 left, then
  // 904.31*5*29/36000 = 3.6424.
  ExpectColumns(finals[0], 904.31, 3.64, 0, 0, 0, 907.95);
  ExpectColumns(finals[1], 904.31, 3.64, 0, 0, 0, 907.95);
  EXPECT_DOUBLE_EQ(dayInterest[0], dayInterest[1]);
}

TEST_F(StatementRun, OneDaysInterestCountsOnlyItemsBearingInterestThatDay) {
  BUCHG ended = P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2);
  ended.DZBIS_ = D(15, 1, 2024);
  const BUCHG notYet = P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 4, 2024), 2);
  const BUCHG running = P("HF", D(1, 1, 2024), 360, "FEST", 10, D(1, 1, 2024), 2);
  const BUCHG lastDay = [] {
    BUCHG b = P("GK", D(1, 1, 2024), 720, "FEST", 10, D(1, 1, 2024), 2);
    b.DZBIS_ = D(1, 3, 2024);  // ends on the day itself
    return b;
  }();
  Calculate({ended, notYet, running, lastDay}, D(29, 2, 2024));
  // 360*10/36000 = 0.10 and 720*10/36000 = 0.20 on 01.03.2024.
  EXPECT_NEAR(app->tZinsen, 0.30, 1e-9);
}

// An item without interest start bears no interest in the final balance
// and none on the day after it; once a balance has taken it in, it bears
// interest from the day after that balance, on that day too.
TEST_F(StatementRun, OneDaysInterestCountsExactlyTheItemsTheFinalBalanceCharges) {
  const BUCHG noStart = P("HF", D(1, 1, 2024), 1000, "FEST", 5, Date(), 2);
  auto rows = Calculate({noStart}, D(31, 3, 2024));
  EXPECT_EQ(Codes(rows), (std::vector<std::string>{"HF", "ENDS"}));
  ExpectResults(1000, 0, 0, true);

  q::FOBE_CLOSE();
  rows = Calculate({noStart, P("ZS", D(31, 1, 2024), 100)}, D(31, 3, 2024));
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "SALDO", "ZS", "VERRE", "NEUS", "ZINS", "ENDS"}));
  EXPECT_EQ(rows[5].DHZVON_, D(1, 2, 2024));
  EXPECT_DOUBLE_EQ(rows[5].NHZINSEN_, 7.50);  // 900*5*60/36000
  // 900*5/36000 = 0.125, a true half cent.
  ExpectResults(907.50, 0.13, 0, true);
}

// Amounts whose interest is a true half cent print rounded up, in the rows
// and in the balances.
TEST_F(StatementRun, HalfCentsOfInterestRoundUpInTheStatement) {
  const auto rows = Calculate({P("HF", D(1, 1, 2024), 10.95, "FEST", 12, D(1, 1, 2024), 2),
                               P("HF", D(1, 1, 2024), 6354.45, "FEST", 12, D(1, 1, 2024), 2)},
                              D(9, 4, 2024));
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"HF", "HF", "ZINS", "ZINS", "ENDS"}));
  EXPECT_DOUBLE_EQ(rows[2].NHZINSEN_, 0.37);
  EXPECT_DOUBLE_EQ(rows[3].NHZINSEN_, 211.82);
  ExpectColumns(rows[4], 6365.40, 212.19, 0, 0, 0, 6577.59);
}

// With a settled balance every row the balance walks needs a date: a
// principal claim without one ends the run at the second payment.
TEST_F(StatementRun, APostingWithoutDateEndsTheRunOnceABalanceIsSettled) {
  const auto rows = Calculate({P("HF", Date(), 1000, "FEST", 5, D(1, 1, 2024), 2), P("ZS", D(31, 1, 2024), 100),
                               P("ZS", D(29, 2, 2024), 100)},
                              D(31, 3, 2024));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Fehler 1011: Ungültiges Datum:   .  .    "_a);
  EXPECT_TRUE(app->error);
  const auto codes = Codes(rows);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "ENDS"), 0);
  ExpectResults(0, 0, 0, false);
}

// Interest beyond the limit ends the run with the limit's own message,
// before a row too wide for its fields is written.
TEST_F(StatementRun, InterestBeyondTheLimitEndsTheRunWithItsMessage) {
  const auto rows = Calculate({P("HF", D(1, 1, 2014), 999999999.00, "FEST", 100, D(1, 1, 2014), 2)}, D(31, 12, 2024));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "Fehlermeldung : Bereichsüberschreitung bei der Zinsberechnung! Maximalwert lautet: 999999999"_a);
  EXPECT_EQ(Codes(rows), (std::vector<std::string>{"HF"}));
  ExpectResults(0, 0, 0, false);
}

TEST_F(StatementRun, ACancelledRunKeepsItsRowsAndLeavesNoResults) {
  app->gBetrag = 99;
  app->tZinsen = 1;
  app->uBetrag = 5;
  app->calcComplete = true;
  progress_.cancelAt = 2;
  const auto rows = Calculate({P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2), P("ZS", D(31, 1, 2024), 200),
                               P("KMB", D(1, 2, 2024), 50)},
                              D(29, 2, 2024));
  EXPECT_EQ(Codes(rows), (std::vector<std::string>{"HF"}));
  EXPECT_EQ(progress_.updates.size(), 2u);
  EXPECT_EQ(progress_.pointers.back(), 6);
  EXPECT_EQ(progress_.ended, 1);
  EXPECT_FALSE(app->error);
  EXPECT_TRUE(messages.empty());
  ExpectResults(0, 0, 0, false);
}

// What the user did with the real dialog, and what its updates answered.
struct ClickLog {
  bool clickCancel = false;
  bool shown = false;
  bool clicked = false;
  std::vector<bool> answers;
  int ended = 0;
};

// The library's painted dialog as the run gets it while the window system
// runs, which clicks its own cancel button as soon as it shows.
class ClickingProgress : public q::CalcProgress {
 public:
  explicit ClickingProgress(ClickLog& log) : log_(log), dialog_(q::FeedbackDrawProgress()) {}
  void SetIcon(const rt::Value& icon) override { dialog_->SetIcon(icon); }
  void SetCaption(const std::string& caption) override {
    caption_ = caption;
    dialog_->SetCaption(caption);
  }
  void SetCount(std::uint32_t count) override { dialog_->SetCount(count); }
  void SetPointer(int kind) override { dialog_->SetPointer(kind); }
  void EnableCancel(bool enable) override { dialog_->EnableCancel(enable); }
  void Show() override {
    dialog_->Show();
    QWidget* window = qvtest::ShownWindow(QString::fromStdString(caption_));
    log_.shown = window != nullptr;
    if (window == nullptr || !log_.clickCancel) return;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() != "&Abbruch" || !button->isVisible() || !button->isEnabled()) continue;
      qvtest::PostClick(button);
      log_.clicked = true;
    }
  }
  bool Update(std::uint32_t step, const std::string& text) override {
    const bool cancelled = dialog_->Update(step, text);
    log_.answers.push_back(cancelled);
    return cancelled;
  }
  void EndDialog() override {
    ++log_.ended;
    dialog_->EndDialog();
  }

 private:
  ClickLog& log_;
  std::unique_ptr<q::CalcProgress> dialog_;
  std::string caption_;
};

TEST_F(StatementRun, TheCancelButtonOfTheRealDialogStopsTheRunBeforeItsEnd) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_program_calc";
  static char* argv[] = {name, nullptr};
  QApplication qapp(argc, argv);

  const std::vector<BUCHG> postings{P("HF", D(1, 1, 2024), 1000, "FEST", 5, D(1, 1, 2024), 2),
                                    P("KMB", D(1, 1, 2024), 50),
                                    P("ZS", D(31, 1, 2024), 200),
                                    P("KMB", D(1, 2, 2024), 30),
                                    P("ZS", D(15, 2, 2024), 100)};
  // Without the click the same run goes to its end: the case below would
  // pass just the same if the button did nothing.
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "cancel clicked" : "not clicked");
    q::FOBE_CLOSE();
    ClickLog log;
    log.clickCancel = click;
    q::ScopedCalcProgressFactory useDialog([&log] { return std::make_unique<ClickingProgress>(log); });
    app->gBetrag = 99;
    app->tZinsen = 1;
    app->uBetrag = 5;
    app->calcComplete = !click;

    const auto rows = Calculate(postings, D(29, 2, 2024));

    EXPECT_TRUE(log.shown);
    EXPECT_EQ(log.clicked, click);
    EXPECT_EQ(log.ended, 1);
    EXPECT_EQ(qvtest::ShownWindow("Bitte warten ..."), nullptr) << "the dialog ended";
    EXPECT_FALSE(app->error);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(boxes_.Boxes().empty());
    if (click) {
      // The click is handled inside the first update: cancelled before the
      // first posting.
      EXPECT_EQ(log.answers, (std::vector<bool>{true}));
      const std::vector<std::string> codes = Codes(rows);
      EXPECT_TRUE(codes.empty());
      EXPECT_EQ(std::count(codes.begin(), codes.end(), "ENDS"), 0);
      ExpectResults(0, 0, 0, false);
    } else {
      EXPECT_EQ(log.answers, std::vector<bool>(postings.size(), false));
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rt::AllTrim(rows.back().CBART_), "ENDS");
      EXPECT_GT(app->gBetrag, 0);
      EXPECT_TRUE(app->calcComplete);
    }
  }
}

TEST_F(StatementRun, AnErrorEndsTheRunAtItsRecoveryPoint) {
  MakeClaimFile(dataWin("X.qvd"), {P("HF", D(1, 1, 2024), 1000), P("ZS", D(31, 1, 2024), 200)});
  {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(dataWin("X.qvd")));
    areas.CurrentArea().GoTo(2);
    ASSERT_TRUE(areas.CurrentArea().RLock());
    areas.CurrentArea().FieldPut("BNR", -1);
    areas.CloseAll();
  }
  app->file = "X.qvd";
  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  app->calcComplete = true;
  q::TM_REBGDA(false, 0, 0, D(29, 2, 2024));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Feld BNR"), std::string::npos) << messages[0];
  EXPECT_TRUE(app->error);
  EXPECT_EQ(Codes(Rows()), (std::vector<std::string>{"HF"}));
  EXPECT_EQ(progress_.ended, 1);
  ExpectResults(0, 0, 0, false);
}

TEST_F(StatementRun, AnUnknownPostingTypeIsNamedAndLeftOut) {
  BUCHG unknown = P("ZHFT", D(1, 1, 2024), 10);
  unknown.CBTEXT_ = "Falsch";
  const auto rows = Calculate({unknown, P("HF", D(2, 1, 2024), 100)}, D(31, 1, 2024));
  EXPECT_EQ(Codes(rows), (std::vector<std::string>{"HF", "ENDS"}));
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Information");
  EXPECT_EQ(boxes_.Boxes()[0].text, "Die Buchung " + rt::PadR("Falsch", 50) +
                                        "vom 01.01.2024 konnte nicht zugeordnet werden. Sie wird daher ignoriert.");
  ExpectResults(100, 0, 0, true);
}

TEST_F(StatementRun, AnEmptyClaimFileShowsNoBoxAndLeavesNoResults) {
  app->gBetrag = 99;
  app->calcComplete = true;
  EXPECT_TRUE(Calculate({}, D(31, 1, 2024)).empty());
  EXPECT_EQ(progress_.made, 0);
  ExpectResults(0, 0, 0, false);
}

TEST_F(StatementRun, AClaimFileOfDeletedPostingsGivesAFinalBalanceOfNothing) {
  MakeClaimFile(dataWin("X.qvd"), {P("HF", D(1, 1, 2024), 1000), P("KMB", D(1, 1, 2024), 50)});
  {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(dataWin("X.qvd")));
    dbf::WorkArea& area = areas.CurrentArea();
    for (std::uint32_t recno : {1u, 2u}) {
      area.GoTo(recno);
      ASSERT_TRUE(area.RLock());
      ASSERT_TRUE(area.Delete());
    }
    areas.CloseAll();
  }
  app->file = "X.qvd";
  std::string name;
  ASSERT_TRUE(q::FOBE_OPEN(name));
  q::TM_REBGDA(false, 0, 0, D(31, 1, 2024));
  const auto rows = Rows();
  ASSERT_EQ(Codes(rows), (std::vector<std::string>{"ENDS"}));
  ExpectColumns(rows[0], 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(progress_.made, 1);
  EXPECT_TRUE(progress_.updates.empty());
  ExpectResults(0, 0, 0, true);
}

TEST_F(StatementRun, TheGettersOverTheRunsTables) {
  // Entered out of date order: the last posting entered is not the latest.
  Calculate({P("HF", D(1, 3, 2024), 1000), P("ZS", D(15, 1, 2024), 100), P("KMB", D(1, 2, 2024), 50)},
            D(31, 3, 2024));
  dbf::WorkArea& claims = q::CalcArea("Sy_Fggen");
  claims.GoTo(2);
  EXPECT_EQ(q::GETLABDATE(), D(1, 3, 2024));
  EXPECT_EQ(q::GETFIBDATE(), D(15, 1, 2024));
  EXPECT_EQ(q::GETCLABDATE(), "01.03.2024");
  EXPECT_EQ(q::GETCFIBDATE(), "15.01.2024");
  EXPECT_EQ(claims.RecNo(), 2u);
  // The final balance: the payment came first and waited as a credit; the
  // costs took 50 of it, the principal the other 50.
  EXPECT_EQ(q::GETCHFSAL(), "950,00");
  EXPECT_EQ(q::CalcArea("Tm_Fggen").RecNo(), 1u);

  // A run cancelled before its end has no final balance.
  q::FOBE_CLOSE();
  progress_.cancelAt = 2;
  Calculate({P("HF", D(1, 3, 2024), 1000), P("ZS", D(15, 3, 2024), 100)}, D(31, 3, 2024));
  EXPECT_EQ(q::GETCHFSAL(), "");

  // An empty claim file: empty dates and no final balance.
  q::FOBE_CLOSE();
  Calculate({}, D(31, 3, 2024));
  EXPECT_TRUE(q::GETLABDATE().IsEmpty());
  EXPECT_TRUE(q::GETFIBDATE().IsEmpty());
  EXPECT_EQ(q::GETCHFSAL(), "");
}

// Under DBFCDX the statement table's index is its structural bag, which
// opens with the table: the final balance is read all the same, and the
// table stays open as the run left it.
TEST_F(StatementRun, TheFinalBalanceUnderTheCompoundDriver) {
  rt::ScopedSettings settings;
  dbf::SetDefaultDriver("DBFCDX");
  Calculate({P("HF", D(1, 3, 2024), 1000), P("ZS", D(15, 1, 2024), 100), P("KMB", D(1, 2, 2024), 50)},
            D(31, 3, 2024));
  ASSERT_GT(q::CalcArea("Tm_Fggen").OrderCount(), 0u);  // its bag is open with it
  EXPECT_EQ(q::GETCHFSAL(), "950,00");
  dbf::WorkArea& statement = q::CalcArea("Tm_Fggen");
  EXPECT_EQ(statement.RecNo(), 1u);
  EXPECT_EQ(&dbf::Areas().CurrentArea(), &statement);  // selected, not closed
}

}  // namespace
