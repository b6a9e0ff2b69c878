// An independent reader opens what the RTF statement writes: LibreOffice
// converts a statement of 40 rows, written by GETAUSGRTF from a statement
// table, to PDF, and poppler reads the pages back. Slow (LibreOffice starts
// for each conversion): the suite's name ends in "Slow", which runs it as a
// test of its own labelled "slow".

#include "platform/runtime/codepage.h"
#include "platform/runtime/text.h"
#include "program/output/statement_rtf.h"
#include "tests/program/output/pdf_test_util.h"
#include "tests/program/output/rtf_test_util.h"
#include "tests/program/output/statement_test_util.h"

namespace {

namespace rt = platform::runtime;

using pdftest::Quoted;
using pdftest::RunTool;
using rtftest::Count;
using stmttest::D;
using stmttest::Row;

class RtfLibreOfficeSlow : public stmttest::StatementTest {
 protected:
  // Converts the document to PDF beside it, with a LibreOffice profile of
  // the test's own; the PDF's native path.
  std::string ConvertToPdf(const std::string& native) {
    const std::string folder = native.substr(0, native.rfind('/'));
    const std::string profile = "file://" + dir.path() + "/lo-profile";
    const pdftest::CommandResult r =
        RunTool("libreoffice --headless --norestore -env:UserInstallation=" + Quoted(profile) +
                   " --convert-to pdf --outdir " + Quoted(folder) + " " + Quoted(native));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return native.substr(0, native.rfind('.')) + ".pdf";
  }
  // The text of the pages (all when `page` is 0), in UTF-8.
  static std::string PdfText(const std::string& pdf, int page = 0) {
    const std::string pages = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return RunTool("pdftotext -enc UTF-8" + pages + " " + Quoted(pdf) + " -").output;
  }
};

// Posting texts with braces and a backslash; every fifth row a balance.
Row BracedPosting(int i) {
  Row row = stmttest::StatementRow(D(i % 28 + 1, 1, 2024), i % 5 == 0 ? "SALDO" : "HF",
                                   "Zahlung {Teil " + std::to_string(i) + "} a\\b",
                                   {{"HNR", i},
                                    {"BBETRAG", 100.0 * i + 0.5},
                                    {"TZSATZ", 5.12},
                                    {"HBETRAG", 100.0 * i},
                                    {"GBETRAG", 1000.0 + i}});
  if (i == 3) row.push_back({"BTEXT2", std::string("Gr\xFC\xDF" "e \xC4rger \xD6l")});
  return row;
}

TEST_F(RtfLibreOfficeSlow, AStatementOfFortyRowsOnTwoLandscapePages) {
  std::vector<Row> rows;
  for (int i = 1; i <= 40; ++i) rows.push_back(BracedPosting(i));
  MakeStatementTable(rows);
  ostest::WriteNative(dir.path() + "/sys/akv.txt", "Hinweis {AKV}: Zahlungen an\r\ndie Kanzlei \\ Treuhandkonto\r\n");

  quorvell::GETAUSGRTF(true, true, 3, "Echt/365", 1, "\xA7 367 BGB", "M\xFCller {2024}\\17", D(15, 3, 2024));
  ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text;
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].target, TempWindows("4711.RTF"));

  const std::string pdf = ConvertToPdf(TempNative("4711.RTF"));
  const std::string info = RunTool("pdfinfo " + Quoted(pdf)).output;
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
  // The header row again on the second page.
  EXPECT_NE(page2.find("Buchungstext"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Ende der Forderungsaufstellung."), std::string::npos) << page2;
  EXPECT_NE(page2.find("Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR"), std::string::npos) << page2;
  EXPECT_NE(page2.find(utf8("in Höhe von: 0,87 EUR"_a)), std::string::npos) << page2;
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
