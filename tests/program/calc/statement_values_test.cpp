/*
 * Checks the text and number getters for a run's results: the three totals print with a decimal
 * comma and two places, the closing text comes back byte for byte from a file, and the
 * final-balance principal prints only when the statement's last row is the final balance.
 */
#include "program/calc/statement_values.h"

#include <fstream>

#include "tests/program/calc/calc_fixture.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calctest;
using qvtest::Win;
namespace q = quorvell;

class StatementValues : public CalcTest {
 protected:
  // A fresh directory per test, so the closing-text file exists only once a test writes it.
  qvtest::TempDir dir;
};

TEST_F(StatementValues, ResultsAsNumberTexts) {
  struct Case {
    double value;
    std::string text;
  };
  // A tiny negative prints as 0,00 without a minus sign.
  const Case cases[] = {{0.0, "0,00"}, {1234.5, "1234,50"}, {1234567.891, "1234567,89"}, {-0.004, "0,00"},
                        {-12.345, "-12,35"}};
  for (const Case& c : cases) {
    app->gBetrag = c.value;
    app->tZinsen = c.value;
    app->uBetrag = c.value;
    EXPECT_EQ(q::GETCGESFOR(), c.text);
    EXPECT_EQ(q::GETCTAGZIN(), c.text);
    EXPECT_EQ(q::GETCUEBZAH(), c.text);
    EXPECT_EQ(q::GETUEBZAH(), c.value) << "the number itself";
  }
  EXPECT_EQ(q::GETTZSATZ(), 0);
}

TEST_F(StatementValues, ClosingTextIsReadWhole) {
  // The trailing backslash matters: the closing text's file name is joined straight onto this
  // path.
  app->pathSys = Win(dir.path()) + "\\";
  EXPECT_EQ(q::GETAKV(), "") << "a missing file gives the empty text";
  EXPECT_TRUE(messages.empty());
  const std::string content = "Zeile eins\r\nZeile zwei\r\n";
  // Written in binary so the CRLF endings reach the file unchanged and the reader must return them
  // as they are.
  std::ofstream(dir.path() + "/akv.txt", std::ios::binary) << content;
  EXPECT_EQ(q::GETAKV(), content);
  EXPECT_EQ(q::GETFRM(Win(dir.path() + "/akv.txt")), content);
  EXPECT_EQ(q::GETFRM(Win(dir.path() + "/fehlt.txt")), "");
}

TEST_F(StatementValues, PrincipalOfTheFinalBalance) {
  q::BUCHG last;
  last.CBART_ = "ENDS";
  last.NHBETRAG_ = 950;
  EXPECT_EQ(q::FinalBalancePrincipalText(last), "950,00");
  last.CBART_ = "ZINS";  // a run that ended early
  EXPECT_EQ(q::FinalBalancePrincipalText(last), "");
  // No last row at all, as in an empty statement, also gives the empty text.
  EXPECT_EQ(q::FinalBalancePrincipalText(std::nullopt), "");
}

}  // namespace
