#include "program/calc/statement_values.h"

#include <fstream>

#include "tests/program/calc/calc_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calctest;
using namespace quorvell;

std::string Win(std::string native) {
  for (char& c : native)
    if (c == '/') c = '\\';
  return "Z:" + native;
}

class StatementValues : public CalcTest {
 protected:
  qvtest::TempDir dir;
};

TEST_F(StatementValues, ResultsAsNumberTexts) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {{0.0, "0,00"}, {1234.5, "1234,50"}, {1234567.891, "1234567,89"}, {-0.004, "0,00"},
                        {-12.345, "-12,35"}};
  for (const Case& c : cases) {
    app->gBetrag = c.value;
    app->tZinsen = c.value;
    app->uBetrag = c.value;
    EXPECT_EQ(GETCGESFOR(), c.text);
    EXPECT_EQ(GETCTAGZIN(), c.text);
    EXPECT_EQ(GETCUEBZAH(), c.text);
    EXPECT_EQ(GETUEBZAH(), c.value) << "the number itself";
  }
  EXPECT_EQ(GETTZSATZ(), 0);
}

TEST_F(StatementValues, ClosingTextIsReadWhole) {
  app->pathSys = Win(dir.path()) + "\\";
  EXPECT_EQ(GETAKV(), "") << "a missing file gives the empty text";
  EXPECT_TRUE(messages.empty());
  const std::string content = "Zeile eins\r\nZeile zwei\r\n";
  std::ofstream(dir.path() + "/akv.txt", std::ios::binary) << content;
  EXPECT_EQ(GETAKV(), content);
  EXPECT_EQ(GETFRM(Win(dir.path() + "/akv.txt")), content);
  EXPECT_EQ(GETFRM(Win(dir.path() + "/fehlt.txt")), "");
}

TEST_F(StatementValues, PrincipalOfTheFinalBalance) {
  BUCHG last;
  last.CBART_ = "ENDS";
  last.NHBETRAG_ = 950;
  EXPECT_EQ(FinalBalancePrincipalText(last), "950,00");
  last.CBART_ = "ZINS";  // a run that ended early
  EXPECT_EQ(FinalBalancePrincipalText(last), "");
  EXPECT_EQ(FinalBalancePrincipalText(std::nullopt), "");
}

}  // namespace
