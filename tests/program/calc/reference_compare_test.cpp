// The program's calculation run against the plain reference run
// (reference_run.h) on generated claim files: every posting kind with and
// without interest, overpayments followed by new claims, every allocation
// order a posting may carry, the four day-count methods and each posting's
// own, details on and off, calculation dates before the last posting, empty
// interest dates, several base-rate periods, postings on the same date, and
// files that end in an error. Both must write the same statement table,
// row by row and field by field, show the same boxes and leave the same
// results; a file that ends in an error must end in the same error at the
// same posting.
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_progress.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/record_io.h"
#include "program/calc/statement_run.h"
#include "tests/program/calc/reference_run.h"
#include "tests/program/calc/run_fixture.h"

namespace {

using namespace calctest;
namespace q = quorvell;
using q::BUCHG;
using rt::Date;

// What one run left behind.
struct Outcome {
  std::vector<BUCHG> rows;
  std::vector<std::string> boxes;     // information boxes
  std::vector<std::string> messages;  // error boxes
  double total = 0, dayInterest = 0, overpayment = 0;
  bool complete = false;
};

// The kinds of files generated.
enum class Shape { Mixed, Overpaid, SumLimit, Undated, InterestLimit };

struct Parameters {
  bool details;
  std::uint8_t method;
  std::uint8_t order;
  Date calcDate;
};

class GeneratedFiles {
 public:
  explicit GeneratedFiles(unsigned seed) : random_(seed) {}

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  Date Day() { return Date::FromYmd(2019, 1, 1) + Pick(0, 6 * 365); }
  double Amount(int low, int high) { return Pick(low, high) + Pick(0, 99) / 100.0; }

  // A claim item of any kind, with or without interest.
  BUCHG Claim(Date date) {
    BUCHG b;
    b.DBDATUM_ = date;
    b.CBTEXT_ = "Forderung " + std::to_string(Pick(1, 999)) + "  ";
    b.CBART_ = Chance(50) ? std::string(q::kCodePrincipal) : std::string(q::kCostCodes[Pick(0, 19)]);
    b.NBBETRAG_ = Amount(5, 20000);
    b.NHNR_ = Pick(0, 40);
    const int interest = Pick(0, 9);
    if (interest < 4) {
      b.CZART_ = "FEST";
    } else if (interest < 8) {
      b.CZART_ = "BASIS";
    } else if (interest == 8 && b.CBART_ != "HF") {
      b.CZART_ = "XYZ";  // another kind: only order 100 pays it
      b.NRBETRAG_ = Amount(0, 300);
    }
    b.NZSATZ_ = Pick(0, 4) == 0 ? 0.0 : Pick(0, 1250) / 100.0;
    if (Chance(75)) b.DZVON_ = date + Pick(-40, 60);
    if (Chance(25)) b.DZBIS_ = date + Pick(0, 900);
    b.NZMETH_ = Pick(0, 4);
    return b;
  }

  // A payment, credit note or waiver, now and then with an interest kind
  // of its own.
  BUCHG Payment(Date date, double amount) {
    static const char* const kinds[] = {"ZS", "ZS", "ZDS", "GUTS", "ERLA"};
    BUCHG b;
    b.DBDATUM_ = date;
    b.CBART_ = kinds[Pick(0, 4)];
    b.CBTEXT_ = "Zahlung";
    b.NBBETRAG_ = amount;
    static const int orders[] = {0, 1, 2, 3, 100, 7, 0, 1, 2};
    b.NVART_ = orders[Pick(0, 8)];
    if (Chance(10)) {
      b.CZART_ = "FEST";
      b.NZSATZ_ = 5;
      b.DZVON_ = date;
    }
    return b;
  }

  std::vector<BUCHG> File(Shape shape) {
    std::vector<BUCHG> postings;
    const int count = Pick(4, 28);
    Date last = Day();
    for (int i = 0; i < count; ++i) {
      // Postings on the same date now and then.
      const Date date = Chance(20) ? last : Day();
      last = date;
      const int kind = Pick(0, 99);
      if (kind < 55) {
        postings.push_back(Claim(date));
      } else if (kind < 95) {
        const bool large = shape == Shape::Overpaid || Chance(20);
        postings.push_back(Payment(date, large ? Amount(5000, 60000) : Amount(1, 3000)));
      } else {
        BUCHG b = Claim(date);
        b.CBART_ = "ZHFT";  // not a posting the run knows
        postings.push_back(b);
      }
    }
    if (shape == Shape::Overpaid) {
      // An overpayment, then new claims that use it.
      postings.push_back(Payment(last, Amount(80000, 90000)));
      for (int i = 0; i < 3; ++i) postings.push_back(Claim(last + Pick(1, 400)));
    }
    if (shape == Shape::SumLimit) {
      BUCHG big = Claim(Day());
      big.CBART_ = "HF";
      big.NBBETRAG_ = 2500000000.00;
      postings.push_back(big);
      big.DBDATUM_ = Day();
      postings.push_back(big);
    }
    if (shape == Shape::Undated) {
      BUCHG undated = Claim(Date());
      postings.push_back(undated);
    }
    if (shape == Shape::InterestLimit) {
      BUCHG big = Claim(Date::FromYmd(2014, 1, 1));
      big.CBART_ = "HF";
      big.NBBETRAG_ = 999999999.00;
      big.CZART_ = "FEST";
      big.NZSATZ_ = 100;
      big.DZVON_ = Date::FromYmd(2014, 1, 1);
      big.DZBIS_ = Date();
      postings.push_back(big);
    }
    for (std::size_t i = 0; i < postings.size(); ++i) postings[i].NBNR_ = static_cast<std::uint32_t>(i + 1);
    return postings;
  }

  Parameters Choose(const std::vector<BUCHG>& postings) {
    Date latest = Date::FromYmd(2019, 1, 1);
    for (const BUCHG& b : postings)
      if (b.DBDATUM_ > latest) latest = b.DBDATUM_;
    // Now and then a calculation date before the last posting.
    const Date date = Chance(20) ? latest - Pick(1, 500) : latest + Pick(0, 400);
    return {Chance(50), static_cast<std::uint8_t>(Pick(0, 4)), static_cast<std::uint8_t>(Pick(0, 2)), date};
  }

 private:
  std::mt19937 random_;
};

class ReferenceComparison : public RunTest {
 protected:
  ReferenceComparison()
      : useProgress_(q::SilentProgress) {
    // Several base-rate periods, some of them negative, and a file that
    // starts before the first.
    MakeBaseRates(sysWin("bzins.qvd"), {{D(1, 1, 2019), -0.88},
                                        {D(1, 7, 2019), -0.88},
                                        {D(1, 1, 2023), 1.62},
                                        {D(1, 7, 2023), 3.12},
                                        {D(1, 1, 2024), 3.62},
                                        {D(1, 7, 2024), 3.37},
                                        {D(1, 1, 2025), 2.27}});
  }

  template <class RunFn>
  Outcome Calculate(const std::vector<BUCHG>& postings, const Parameters& p, RunFn&& run) {
    // The indexes of an earlier claim file of that name, single or compound.
    fs::remove(dataNative("X.ntx"));
    fs::remove(dataNative("X.cdx"));
    MakeClaimFile(dataWin("X.qvd"), postings);
    app->file = "X.qvd";
    app->error = false;
    messages.clear();
    const std::size_t boxesBefore = boxes_.Boxes().size();
    std::string name;
    EXPECT_TRUE(q::FOBE_OPEN(name)) << app->errorString;
    run(p.details, p.method, p.order, p.calcDate);
    Outcome outcome;
    dbf::WorkArea& table = q::CalcArea("Tm_Fggen");
    for (table.GoTop(); !table.Eof(); table.Skip(1)) outcome.rows.push_back(q::TM_GETBG());
    for (std::size_t i = boxesBefore; i < boxes_.Boxes().size(); ++i) outcome.boxes.push_back(boxes_.Boxes()[i].text);
    outcome.messages = messages;
    outcome.total = app->gBetrag;
    outcome.dayInterest = app->tZinsen;
    outcome.overpayment = app->uBetrag;
    outcome.complete = app->calcComplete;
    q::FOBE_CLOSE();
    return outcome;
  }

  // The copied postings of a statement: where a run got to.
  static std::vector<std::uint32_t> Postings(const std::vector<BUCHG>& rows) {
    std::vector<std::uint32_t> numbers;
    for (const BUCHG& r : rows)
      if (r.ISHF() || r.ISKOSTEN() || r.ISZAHLUNG() || r.ISGUTS() || r.ISERLASS()) numbers.push_back(r.NBNR_);
    return numbers;
  }

  // Runs both on the file and compares; returns the error text (empty when
  // the runs reached their end).
  std::string Compare(const std::vector<BUCHG>& postings, const Parameters& p, const std::string& label) {
    const Outcome program = Calculate(postings, p, q::TM_REBGDA);
    const Outcome reference = Calculate(postings, p, calcref::TM_REBGDA);
    EXPECT_EQ(program.messages, reference.messages) << label;
    EXPECT_EQ(program.boxes, reference.boxes) << label;
    EXPECT_EQ(program.complete, reference.complete) << label;
    if (!reference.messages.empty()) {
      EXPECT_EQ(Postings(program.rows), Postings(reference.rows)) << label << ": the error came at another posting";
      return reference.messages.front();
    }
    EXPECT_EQ(program.total, reference.total) << label;
    EXPECT_EQ(program.dayInterest, reference.dayInterest) << label;
    EXPECT_EQ(program.overpayment, reference.overpayment) << label;
    EXPECT_EQ(program.rows.size(), reference.rows.size()) << label;
    for (std::size_t i = 0; i < std::min(program.rows.size(), reference.rows.size()); ++i) {
      if (program.rows[i] == reference.rows[i]) continue;
      ADD_FAILURE() << label << ": row " << i + 1 << " differs";
      const auto a = program.rows[i].ToMap();
      const auto b = reference.rows[i].ToMap();
      for (const auto& [field, value] : a)
        if (value.AsString() != b.at(field).AsString())
          ADD_FAILURE() << "  " << field << ": " << value.AsString() << " vs " << b.at(field).AsString();
      break;
    }
    return {};
  }

  q::ScopedCalcProgressFactory useProgress_;
};

TEST_F(ReferenceComparison, GeneratedFilesGiveTheSameStatement) {
  int completed = 0, credits = 0;
  std::vector<int> methods(5), orders(3);
  for (unsigned seed = 1; seed <= 60; ++seed) {
    GeneratedFiles files(seed);
    const auto postings = files.File(seed % 3 == 0 ? Shape::Overpaid : Shape::Mixed);
    const Parameters p = files.Choose(postings);
    const std::string label = "seed " + std::to_string(seed);
    if (Compare(postings, p, label).empty()) ++completed;
    ++methods[p.method];
    ++orders[p.order];
    for (const BUCHG& row : Calculate(postings, p, q::TM_REBGDA).rows) credits += row.ISSYGUTHA();
    if (HasFailure()) break;
  }
  // The files reached what they are made for.
  EXPECT_GE(completed, 50);
  EXPECT_GE(credits, 10);
  for (int n : methods) EXPECT_GT(n, 0);
  for (int n : orders) EXPECT_GT(n, 0);
}

TEST_F(ReferenceComparison, FilesEndingInAnErrorEndAlikeAtTheSamePosting) {
  const std::string sumLimit = "Fehler 5001: Bereichsüberschreitung bei derAddierung! Maximalwert lautet: 4294967295"_a;
  const std::string undated = "Fehler 1011: Ungültiges Datum:   .  .    "_a;
  const std::string interestLimit =
      "Fehlermeldung : Bereichsüberschreitung bei der Zinsberechnung! Maximalwert lautet: 999999999"_a;
  struct Case {
    Shape shape;
    std::string error;
  };
  const Case cases[] = {{Shape::SumLimit, sumLimit}, {Shape::Undated, undated}, {Shape::InterestLimit, interestLimit}};
  for (const Case& c : cases) {
    int reached = 0;
    for (unsigned seed = 100; seed < 115; ++seed) {
      GeneratedFiles files(seed);
      const auto postings = files.File(c.shape);
      Parameters p = files.Choose(postings);
      if (Compare(postings, p, "seed " + std::to_string(seed)) == c.error) ++reached;
      if (HasFailure()) return;
    }
    EXPECT_GE(reached, 5) << c.error;
  }
}

}  // namespace

// The default driver DBFCDX keeps the claim file's posting-date index and the
// base rates' index as compound files: the statements are the same.
TEST_F(ReferenceComparison, CompoundIndexFilesGiveTheSameStatementAsSingleIndexFiles) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    GeneratedFiles files(seed);
    const auto postings = files.File(seed % 4 == 0 ? Shape::Overpaid : Shape::Mixed);
    const Parameters p = files.Choose(postings);
    dbf::SetDefaultDriver("DBFNTX");
    const Outcome single = Calculate(postings, p, q::TM_REBGDA);
    dbf::SetDefaultDriver("DBFCDX");
    const Outcome compound = Calculate(postings, p, q::TM_REBGDA);
    EXPECT_TRUE(fs::exists(dataNative("X.cdx")));
    EXPECT_FALSE(fs::exists(dataNative("X.ntx")));
    EXPECT_EQ(compound.messages, single.messages);
    EXPECT_EQ(compound.boxes, single.boxes);
    EXPECT_EQ(compound.complete, single.complete);
    EXPECT_EQ(compound.total, single.total);
    EXPECT_EQ(compound.dayInterest, single.dayInterest);
    EXPECT_EQ(compound.overpayment, single.overpayment);
    ASSERT_EQ(compound.rows.size(), single.rows.size());
    EXPECT_GT(single.rows.size(), 3u);
    for (std::size_t i = 0; i < single.rows.size(); ++i) EXPECT_TRUE(compound.rows[i] == single.rows[i]) << "row " << i + 1;
    if (HasFailure()) break;
  }
}
