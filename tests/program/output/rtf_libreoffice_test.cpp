// An independent reader opens what the RTF writer writes: LibreOffice
// converts a statement of 40 rows to PDF, and poppler reads the pages back.
// Slow (LibreOffice starts for each conversion): the suite's name ends in
// "Slow", which runs it as a test of its own labelled "slow".

#include "platform/runtime/codepage.h"
#include "platform/runtime/date.h"
#include "platform/runtime/text.h"
#include "tests/program/output/pdf_test_util.h"
#include "tests/program/output/rtf_test_util.h"

namespace {

namespace rt = platform::runtime;

using pdftest::Quoted;
using pdftest::RunCommand;
using quorvell::MKRTFCELL;
using quorvell::RtfDataText;
using rtftest::Count;
using rtftest::MemoryRows;
using rtftest::StatementFields;
using rtftest::StatementHeaders;
using rtftest::StatementLayouts;
using rtftest::TestRtf;

class RtfLibreOfficeSlow : public rtftest::RtfFixture {
 protected:
  // Converts the RTF file to PDF beside it, with a LibreOffice profile of
  // the test's own; the PDF's native path.
  std::string ConvertToPdf(const std::string& rtfName) {
    const std::string profile = "file://" + dir.path() + "/lo-profile";
    const pdftest::CommandResult r =
        RunCommand("libreoffice --headless --norestore -env:UserInstallation=" + Quoted(profile) +
                   " --convert-to pdf --outdir " + Quoted(dir.path()) + " " + Quoted(Native(rtfName)));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return Native(rtfName.substr(0, rtfName.rfind('.')) + ".pdf");
  }
  // The text of the pages (all when `page` is 0), in UTF-8.
  static std::string PdfText(const std::string& pdf, int page = 0) {
    const std::string pages = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return RunCommand("pdftotext -enc UTF-8" + pages + " " + Quoted(pdf) + " -").output;
  }
};

MemoryRows::Row Posting(int i) {
  return {{"BDATUM", rt::Date::FromYmd(2024, 1, i % 28 + 1)},
          {"BART", std::string(i % 5 == 0 ? "SALDO" : "HF")},
          {"BTEXT", "Zahlung {Teil " + std::to_string(i) + "} a\\b"},
          {"BTEXT2", std::string(i == 3 ? "Gr\xFC\xDF" "e \xC4rger \xD6l" : "")},
          {"BTEXT3", std::string()},
          {"HNR", rt::Value::Float(i, 0)},
          {"BBETRAG", rt::Value::Float(100.0 * i + 0.5, 2)},
          {"TZSATZ", rt::Value::Float(5.12, 2)},
          {"HBETRAG", rt::Value::Float(100.0 * i, 2)},
          {"HZINSEN", rt::Value::Float(0, 2)},
          {"KOSTENVZ", rt::Value::Float(0, 2)},
          {"KZINSEN", rt::Value::Float(0, 2)},
          {"KOSTENUZ", rt::Value::Float(0, 2)},
          {"GBETRAG", rt::Value::Float(1000.0 + i, 2)}};
}

TEST_F(RtfLibreOfficeSlow, AStatementOfFortyRowsOnTwoLandscapePages) {
  const std::string name = Windows("statement.rtf");
  {
    TestRtf rtf(name, StatementLayouts(), "L");
    rtf.PAGELEN(35);
    rtf.WRITELINE(MKRTFCELL("Forderungsaufstellung", "40", "l", "", "", 0, "", "", ""));
    rtf.NCURROW_ += 2;
    rtf.WRITELINE(MKRTFCELL("Bitte im Schriftverkehr stets angeben:", "20", "l", "", "bi", 0, "", "", ""));
    rtf.WRITELINE(MKRTFCELL("Internes Az.: " + RtfDataText("M\xFCller {2024}\\17"), "20", "l", "", "bi", 0, "", "",
                            ""));
    rtf.NCURROW_ += 2;
    std::vector<MemoryRows::Row> fixture;
    for (int i = 1; i <= 40; ++i) fixture.push_back(Posting(i));
    MemoryRows rows(fixture);
    rtf.BrowseRows(rows, StatementFields(), StatementHeaders());
    rtf.LNBREAK();
    rtf.WRITELINE(MKRTFCELL("Der Gesamtforderungsbetrag per 15.03.2024 lautet: 1040,00 EUR", "16", "l", "", "", 0, "",
                            "", ""));
    rtf.WRITELINE(MKRTFCELL("Die insgesamt verwendete Verrechnungsart lautet: § 367 BGB"_a, "16", "l", "", "", 0, "",
                            "", ""));
    rtf.LNBREAK();
    rtf.WRITELINE(MKRTFCELL(RtfDataText("Hinweis {AKV}: Zahlungen an\r\ndie Kanzlei \\ Treuhandkonto"), "14", "l", "",
                            "", 0, "", "", ""));
    rtf.RTFOUTPUT("E", name);
    rtf.DESTROY();
  }
  ASSERT_EQ(launcher.opened.size(), 1u);

  const std::string pdf = ConvertToPdf("statement.rtf");
  const std::string info = RunCommand("pdfinfo " + Quoted(pdf)).output;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       841.89 x 595.3"), std::string::npos) << info;

  // pdftotext speaks UTF-8.
  const auto utf8 = [](const std::string& cp1252) { return rt::Cp1252ToUtf8(cp1252); };
  const std::string page1 = PdfText(pdf, 1);
  const std::string page2 = PdfText(pdf, 2);
  const std::string all = page1 + page2;
  EXPECT_NE(page1.find("Forderungsaufstellung"), std::string::npos) << page1;
  EXPECT_NE(page1.find(utf8("Internes Az.: Müller {2024}\\17"_a)), std::string::npos) << page1;
  EXPECT_NE(page1.find("Seite 2 folgt ..."), std::string::npos) << page1;
  EXPECT_NE(page1.find(utf8("Grüße Ärger Öl"_a)), std::string::npos) << page1;
  EXPECT_NE(page2.find("Buchungstext"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Ende der Forderungsaufstellung."), std::string::npos) << page2;
  EXPECT_NE(page2.find(utf8("Verrechnungsart lautet: § 367 BGB"_a)), std::string::npos) << page2;
  EXPECT_NE(page2.find("Hinweis {AKV}: Zahlungen an\ndie Kanzlei \\ Treuhandkonto"), std::string::npos) << page2;
  EXPECT_EQ(Count(all, "Buchungstext"), 2);
  EXPECT_EQ(Count(all, "Ende der Forderungsaufstellung."), 1);
  EXPECT_EQ(Count(all, "Seite 2 folgt"), 1);
  // Every posting text arrives with its braces and backslash.
  for (int i = 1; i <= 40; ++i)
    EXPECT_NE(all.find("Zahlung {Teil " + std::to_string(i) + "} a\\b"), std::string::npos) << i;
}

}  // namespace
