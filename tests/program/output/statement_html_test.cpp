// The statement of claim as an HTML document: the whole file against a
// golden file, the lines each argument adds or leaves out, opening, and the
// errors that end the document while the function still returns.

#include "program/output/statement_html.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "tests/program/output/statement_test_util.h"

namespace {

using quorvell::GETAUSGHTM;
using stmttest::D;
using stmttest::FileSizeLimit;
using stmttest::StatementRow;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// GETAUSGHTM writes the statement table as an HTML file in the temporary folder and opens it. The
// tests first compare the whole output with a golden file, then check each argument's lines by
// their position around the title and the table's closing rule. Another test checks that
// Windows-1252 characters from 128 to 159 become numeric references. The failure tests cover a
// missing temporary folder, a file that cannot be created, a write error at some block or at the
// close, and the writer's 64000-byte memory limit. Each failure shows one "HTM-Fehler" box and
// opens nothing. Write() runs the function through WriteDocument with fixed defaults and returns
// the text of 4711.HTM.
const std::string kGolden = std::string(QV_SOURCE_DIR) + "/tests/program/output/golden/statement.htm";

class StatementHtmlTest : public stmttest::StatementTest {
 protected:
  // The statement of the sample table with the usual arguments, its file
  // read back (empty when none was written).
  std::string Write(const std::string& reference = "M\xFCller ./. Schmidt <2024> & Co", int method = 3,
                    int order = 1, rt::Date date = D(15, 3, 2024)) {
    return WriteDocument(GETAUSGHTM, "4711.HTM", reference, method, order, date);
  }
};

TEST_F(StatementHtmlTest, TheDocumentEqualsTheGoldenFileAndOpensThroughTheShell) {
  app->uBetrag = 12.5;
  quorvell::ScopedOutputSettings notice{{"Kanzlei Hahn & Partner", "Quorvell", "Zinsen, Inkasso",
                                         "Forderungen \"richtig\" berechnen", "Erstellt mit Quorvell <Demo>"}};
  MakeStatementTable(stmttest::SampleStatement());
  const std::string html = Write();

  // With QV_UPDATE_GOLDEN set, the golden file is first rewritten from this output, so the
  // comparison below then passes.
  if (std::getenv("QV_UPDATE_GOLDEN")) ostest::WriteNative(kGolden, html);
  const std::string golden = ostest::ReadNative(kGolden);
  // A missing or empty golden file fails here instead of being compared with an empty text.
  ASSERT_FALSE(golden.empty()) << kGolden;
  EXPECT_EQ(html, golden);

  ASSERT_NO_FATAL_FAILURE(ExpectOpenedThroughTheShell("4711.HTM"));
}

TEST_F(StatementHtmlTest, EachArgumentAddsOrLeavesOutItsLines) {
  // The reference is escaped, with "&" → "&amp;", "<" → "&lt;" and ">" → "&gt;", inside bold and
  // italic tags.
  const std::string kReference = "<B>\r\n<I>\r\nBitte im Schriftverkehr stets angeben:\r\n<BR>\r\n"
                                 "Internes Az.: Akte 7/24 &amp; &lt;X&gt;\r\n</I>\r\n</B>\r\n<BR>\r\n";
  // Amounts use a comma as the decimal mark, e.g. 5234,56.
  const std::string kTotal = "Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR\r\n<BR>\r\n";
  const std::string kDaily = "Hinzu kommen Zinsen pro Tag ab 16.03.2024 in H\xF6" "he von: 0,87 EUR\r\n<BR>\r\n";
  const std::string kMethod = "Die Zinstageberechnung erfolgte insgesamt nach folgender Methode: Echt/365\r\n<BR>\r\n";
  const std::string kOrder = "Die insgesamt verwendete Verrechnungsart lautet: \xA7 367 BGB\r\n<BR>\r\n";
  // The credit block appears only for a positive overpayment: 12.34 shows it, while 0 and −5 leave
  // it out.
  const std::string kCredit = "<BR>\r\n<B>\r\n<I>\r\nDer Guthabenbetrag lautet: 12,34 EUR\r\n<BR>\r\n</B>\r\n</I>\r\n<BR>\r\n";
  const std::string kNotice = "<ADDRESS>\r\nGepr\xFC" "ft &amp; erstellt\r\n</ADDRESS>\r\n";

  struct Case {
    std::string name;
    std::string reference;
    int method;
    int order;
    double overpayment;
    std::string notice;
    bool complete;
    std::string resultLines;  // what follows the closing rule of the table
  };
  // Method 0 and order 0 drop their lines, and an empty notice drops ADDRESS. A run marked
  // incomplete loses the total, the daily interest and the credit but keeps the method and order
  // lines.
  const Case cases[] = {
      {"everything", "Akte 7/24 & <X>", 3, 1, 12.34, "Gepr\xFC" "ft & erstellt", true,
       kTotal + kDaily + kMethod + kOrder + kCredit + kNotice},
      {"no reference, method or order", "", 0, 0, 12.34, "", true, kTotal + kDaily + kCredit},
      {"no overpayment", "Akte 7/24 & <X>", 3, 0, 0, "", true, kTotal + kDaily + kMethod},
      {"negative overpayment", "", 0, 2, -5, "", true, kTotal + kDaily + kOrder},
      // A cancelled run: no figures of an earlier run.
      {"cancelled run", "Akte 7/24 & <X>", 3, 1, 12.34, "", false, kMethod + kOrder},
  };
  MakeStatementTable(stmttest::SampleStatement());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->uBetrag = c.overpayment;
    app->calcComplete = c.complete;
    quorvell::ScopedOutputSettings settings{{"Kanzlei", "Quorvell", "", "", c.notice}};
    const std::string html = Write(c.reference, c.method, c.order);

    EXPECT_EQ(html.find("<BR>\r\nInternes Az.:") != std::string::npos, !c.reference.empty());
    const std::string title = "<H1>Forderungsaufstellung</H1>\r\n";
    const std::size_t afterTitle = html.find(title) + title.size();
    // Without a reference the rule follows the title directly.
    EXPECT_EQ(html.substr(afterTitle, 12), c.reference.empty() ? "<hr size=8>\r" : kReference.substr(0, 12));
    if (!c.reference.empty()) {
      EXPECT_EQ(html.substr(afterTitle, kReference.size()), kReference);
    }

    const std::string tableEnd = "</TABLE>\r\n\r\n\r\n<hr size=8>\r\n";
    const std::size_t results = html.find(tableEnd);
    ASSERT_NE(results, std::string::npos);
    // The result lines lie between the table's closing rule and the closing text that begins
    // "Zinsen laufen".
    const std::size_t closing = html.find("<BR>\r\nZinsen laufen", results);
    ASSERT_NE(closing, std::string::npos);
    const std::size_t from = results + tableEnd.size();
    EXPECT_EQ(html.substr(from, closing - from), c.resultLines);
  }
  // Every case writes and opens one document, so there are five opens.
  EXPECT_EQ(launcher.opened.size(), std::size(cases));
}

TEST_F(StatementHtmlTest, TheDailyInterestBeginsTheDayAfterTheCalculationDate) {
  MakeStatementTable({});
  // A calculation date of 31.12.2024 makes the daily interest start on 01.01.2025, across the year
  // end.
  const std::string html = Write("", 0, 0, D(31, 12, 2024));
  EXPECT_NE(html.find("Der Gesamtforderungsbetrag per 31.12.2024 lautet: 5234,56 EUR\r\n"), std::string::npos);
  EXPECT_NE(html.find("Hinzu kommen Zinsen pro Tag ab 01.01.2025 in H\xF6" "he von: 0,87 EUR\r\n"), std::string::npos);
}

TEST_F(StatementHtmlTest, TheClosingTextKeepsItsLineBreaks) {
  MakeStatementTable({});
  const std::string html = Write();
  // The closing text arrives with its line breaks as <br>, and the body closes straight after it.
  EXPECT_NE(html.find("<BR>\r\nZinsen laufen bis zur Zahlung weiter.<br>Bitte das Aktenzeichen angeben: "
                      "M&uuml;ller & Co.<br>\r\n</body>\r\n"),
            std::string::npos)
      << html;
}

TEST_F(StatementHtmlTest, TheCharactersOfWindows1252From128To159AreWrittenAsReferences) {
  // The document declares ISO-8859-1, which has no "€", "„", "“" or "–":
  // every text of the statement writes them as numeric references, the
  // five codes Windows-1252 leaves undefined are dropped.
  quorvell::ScopedOutputSettings settings{{"Kanzlei „Hahn“ – Partner"_a, "Quorvell", "Zinsen – Inkasso"_a,
                                           "Forderungen „richtig“ berechnen"_a, "Geprüft – 100 €"_a}};
  // This file's CRLF becomes <br>, and its "€" and quotes become references, as the last expected
  // line shows.
  ostest::WriteNative(dir.path() + "/sys/akv.txt", "Zahlung 100 € bis „heute“.\r\nEnde"_a);
  MakeStatementTable({
      StatementRow(D(1, 3, 2024), "ZAHL", "Zahlung 100 €"_a,
                   {{"BBETRAG", 100.0}, {"BTEXT2", "„Teilzahlung“ – Rest"_a}}),
      StatementRow(D(2, 3, 2024), "HF", "a\x81" "b\x8D" "c\x8F" "d\x90" "e\x9D" "f", {{"HNR", 1}}),
  });
  GETAUSGHTM(true, true, 3, "Echt/365 – taggenau"_a, 1, "§ 367 BGB – Kosten zuerst"_a, "Akte „7“ – €"_a,
             D(15, 3, 2024));
  const std::string html = ostest::ReadNative(TempNative("4711.HTM"));
  ASSERT_FALSE(html.empty());

  // No byte from 0x80 to 0x9F may remain anywhere in the file.
  for (std::size_t i = 0; i < html.size(); ++i) {
    const auto c = static_cast<unsigned char>(html[i]);
    EXPECT_FALSE(c >= 0x80 && c < 0xA0) << "code " << int(c) << " at " << i << " in:\n" << html;
  }
  // „ → &#8222;, “ → &#8220; and – → &#8211;. "€" becomes &#8364;, while "§" and "ü" stay single
  // bytes.
  const std::string kAuthor = "Kanzlei &#8222;Hahn&#8220; &#8211; Partner";
  for (const std::string& expected : std::initializer_list<std::string>{
           "<META NAME=\"author\" CONTENT=\"" + kAuthor + "\">",
           "<META NAME=\"keywords\" CONTENT=\"Zinsen &#8211; Inkasso\">",
           "<META NAME=\"description\" CONTENT=\"Forderungen &#8222;richtig&#8220; berechnen\">",
           "<title>Quorvell &middot; " + kAuthor + "</title>",
           std::string("Internes Az.: Akte &#8222;7&#8220; &#8211; &#8364;\r\n"),
           std::string("<FONT FACE=\"Arial\">Zahlung 100 &#8364;<br>&#8222;Teilzahlung&#8220; &#8211; Rest</FONT>"),
           std::string("<FONT FACE=\"Arial\">abcdef</FONT>"),
           std::string("Methode: Echt/365 &#8211; taggenau\r\n"),
           std::string("lautet: \xA7 367 BGB &#8211; Kosten zuerst\r\n"),
           std::string("<ADDRESS>\r\nGepr\xFC" "ft &#8211; 100 &#8364;\r\n</ADDRESS>"),
           std::string("Zahlung 100 &#8364; bis &#8222;heute&#8220;.<br>Ende\r\n"),
       }) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected << "\nin:\n" << html;
  }
}

TEST_F(StatementHtmlTest, WithoutAUsableTemporaryFolderNothingIsWrittenOrOpened) {
  // The folder's path runs through a regular file: no folder can be made
  // there, whoever runs the test.
  ostest::WriteNative(dir.path() + "/blocker", "x");
  // XDG_CACHE_HOME points at a regular file, so the temporary folder cannot be created.
  qvtest::ScopedEnv noFolder{"XDG_CACHE_HOME", dir.path() + "/blocker"};
  MakeStatementTable(stmttest::SampleStatement());
  // The working folder is kept so the test can show that no file was written there either.
  const auto before = std::filesystem::current_path();

  Run(GETAUSGHTM);

  ASSERT_NO_FATAL_FAILURE(ExpectOneBox(
      "HTM-Fehler",
      "Das Dokument konnte nicht geschrieben werden: Fehler 101: Folgende Datei konnte nicht erstellt werden: "
      "4711.HTM (kein tempor\xE4rer Ordner verf\xFC"
      "gbar)"));
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(std::filesystem::exists(before / "4711.HTM"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/4711.HTM"));
  // The statement table is as it was.
  EXPECT_EQ(dbf::Areas().CurrentArea().Alias(), "TM_FGGEN");
  // The run leaves the work area and its record pointer as they were.
  EXPECT_EQ(dbf::Areas().CurrentArea().RecNo(), 1u);
}

TEST_F(StatementHtmlTest, AFileThatCannotBeCreatedIsReportedAndNothingOpens) {
  std::filesystem::create_directories(TempNative("4711.HTM"));
  MakeStatementTable(stmttest::SampleStatement());
  Run(GETAUSGHTM);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox(
      "HTM-Fehler", "Das Dokument konnte nicht geschrieben werden: Fehler 101: Folgende Datei konnte nicht erstellt werden: " +
                                platform::os::DisplayPath(TempWindows("4711.HTM")) + "\r\n\r\n" +
                                platform::os::ErrorText(platform::os::ErrorCode::kAccessDenied)));
  EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(StatementHtmlTest, AWriteErrorInTheMiddleEndsTheDocumentAndRemovesItsFile) {
  dbf::WorkArea& statement = MakeStatementTable(stmttest::RepeatedSample(20));
  // The run starts at record 9, and the check at the end shows it is restored.
  statement.GoTo(9);
  const std::string witness = WitnessOf("4711.HTM");
  {
    // The head block fits, the table does not.
    FileSizeLimit limit(3000);
    Run(GETAUSGHTM);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox("HTM-Fehler", DiskFullText(TempNative("4711.HTM"))));
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(HeldOpen(witness));
  EXPECT_FALSE(std::filesystem::exists(TempNative("4711.HTM")));
  // The witness keeps what was written: the title is there, but </html> never is.
  const std::string written = ostest::ReadNative(witness);
  EXPECT_NE(written.find("<H1>Forderungsaufstellung</H1>"), std::string::npos);
  EXPECT_EQ(written.find("</html>"), std::string::npos);
  EXPECT_EQ(statement.RecNo(), 9u);
}

TEST_F(StatementHtmlTest, AnErrorOfTheMemoryDocumentIsShownAndNothingOpens) {
  // Without a file the document stays in the writer's memory, which holds
  // 64000 bytes: a long statement does not fit.
  MakeStatementTable(stmttest::RepeatedSample(80));
  // The second argument false keeps the document in memory. 80 repeats exceed 64000 bytes, giving
  // error 100.
  Run(GETAUSGHTM, false);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox("HTM-Fehler",
                                       "Das Dokument konnte nicht geschrieben werden: Fehler 100: Interner Speicher\xFC"
                                       "berlauf!"));
  EXPECT_TRUE(launcher.opened.empty());

  // A short one is shown through a temporary file.
  boxes.Clear();
  // The boxes and work areas are reset so that the short table under another file name runs on its
  // own.
  dbf::Areas().CloseAll();
  MakeTable("Tm_Fggen", stmttest::SampleStatement(), "kurz.qvd");
  Run(GETAUSGHTM, false);
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].target, TempWindows("4711.HTM"));
  EXPECT_NE(ostest::ReadNative(TempNative("4711.HTM")).find("Endsaldo"), std::string::npos);
}

TEST_F(StatementHtmlTest, AWriteErrorAtAnyBlockOrAtTheCloseIsReportedAndLeavesNoDocument) {
  MakeStatementTable(stmttest::RepeatedSample(600));
  // 600 repeats give a long document, so the write errors the helper checks can fall at many
  // blocks as well as at the close.
  ExpectEveryWriteErrorReported(GETAUSGHTM, "4711.HTM", "HTM-Fehler");
}

}  // namespace
