// A claim from the first posting to the statement, as a user goes: the
// program started in a data folder of its own, "Neu", three postings typed
// into the bookings window and coded with its pickers, "&Forderung
// berechnen" with the parameters, the statement as PDF, HTML and RTF with
// the figures worked out by hand, the save question on closing, the file
// opened again, and an edit dropped when the program is closed meanwhile;
// and a claim of 2,000 postings as a statement of hundreds of pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "bookings_fixture.h"
#include "program/app/app_menus.h"
#include "program/app/code_pickers.h"
#include "program/app/parameter_dialog.h"
#include "program/calc/buchg.h"
#include "platform/os/path.h"
#include "platform/runtime/strings.h"
#include "tests/program/output/pdf_test_util.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;
using pdftest::Quoted;
using pdftest::RunTool;
using quorvell::DLGFORDGPARAM;
using rt::Symbol;
using rt::Value;

// The posting text that is wider than its column in the PDF statement:
// 50 characters with umlauts, "§" and "€" (Windows-1252).
const std::string kLongText = "Geb\xFChr \xA7 13 RVG: Inkasso \xFC" "ber 120,00 \x80 f\xFCr S\xE4umnis";

class EndToEndTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    quorvell::RegisterShellWindow();
    quorvell::RegisterCalcTableServers();
    std::filesystem::create_directory(NativePath("runtime"));
    chmod(NativePath("runtime").c_str(), 0700);
    runtime_ = std::make_unique<qvtest::ScopedEnv>("XDG_RUNTIME_DIR", NativePath("runtime"));
    cache_ = std::make_unique<qvtest::ScopedEnv>("XDG_CACHE_HOME", NativePath("cache"));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/data/system"))
      std::filesystem::copy_file(entry.path(), NativePath(entry.path().filename()));
    WriteFile("App.ini", "[System]\r\nAgsb=1\r\n");
  }

  // What the user types, key by key, into a control.
  static void TypeKeys(gui::Window& control, const std::string& text) {
    QWidget* widget = control.Handle();
    widget->setFocus();
    // What was there is selected first, so that the typing replaces it.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(widget, &selectAll);
    for (char c : text) {
      const QChar typed = static_cast<unsigned char>(c) == 0x80 ? QChar(0x20AC) : QChar(static_cast<unsigned char>(c));
      const int key = typed.toUpper().unicode() < 0x100 ? typed.toUpper().unicode() : int(Qt::Key_unknown);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(typed));
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(typed));
      QApplication::sendEvent(widget, &release);
    }
  }
  static void Choose(gui::ComboBox& list, const std::string& text) {
    list.SetCurrentItemNo(list.FindItem(text));
    EXPECT_EQ(list.CurrentItem(), text);
  }

  // One posting through the window: "&Neu", the pickers, the typed fields,
  // "S&peichern".
  struct Posting {
    const char* type;  // the picker's text
    const char* date;  // as typed: digits
    const char* amount;
    std::string text;
    const char* interest = nullptr;  // the interest kind's text
    const char* rate = nullptr;
    const char* from = nullptr;
    const char* method = nullptr;
  };
  void Enter(DTATABAUTOR& window, const Posting& posting) {
    quorvell::TABAUTORFORM& form = *window.oTABAUTORFORM;
    window.oCCPSHADD->Click();
    ASSERT_FALSE(window.ReadOnly());
    NextPick(posting.type);
    form.oCCPSHBUCHGART->Click();
    TypeKeys(*form.oDCBDATUM, posting.date);
    TypeKeys(*form.oDCBBETRAG, posting.amount);
    form.oDCBTEXT->SetTextValue("");
    TypeKeys(*form.oDCBTEXT, posting.text);
    if (posting.interest != nullptr) {
      NextPick(posting.interest);
      form.oCCPSHZINSART->Click();
      TypeKeys(*form.oDCZSATZ, posting.rate);
      TypeKeys(*form.oDCZVON, posting.from);
      NextPick(posting.method);
      form.oCCPSHZINSMETH->Click();
    }
    modal.part = nullptr;
    window.oCCPSHEDIT->Click();
    ASSERT_TRUE(window.ReadOnly()) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().text);
  }

  // "&Forderung berechnen" with the calculation date, § 367 BGB, Echt/365
  // and the medium; the path of the document handed to the desktop.
  std::string Calculate(DTATABAUTOR& window, const char* medium, bool details) {
    modal.part = [medium, details](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<DLGFORDGPARAM&>(dialog);
      parameters.oDCSLEBERDATUM->SetTextValue("");
      TypeKeys(*parameters.oDCSLEBERDATUM, "31.03.2024");
      Choose(*parameters.oDCCMBVERREART, "\xA7 367 BGB");
      Choose(*parameters.oDCCMBZINSMETH, "Echt/365");
      Choose(*parameters.oDCCMBAUSGABE, medium);
      parameters.oDCCHECKBOXDETAILS->SetChecked(details);
      parameters.oCCPSHWEITER->Click();
      EXPECT_TRUE(parameters.LOK_);
    };
    launcher.opened.clear();
    window.oCCPSHBERECHNEN->Click();
    modal.part = nullptr;
    EXPECT_EQ(launcher.opened.size(), 1u) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().text);
    if (launcher.opened.empty()) return {};
    EXPECT_EQ(launcher.opened[0].verb, "open");
    const auto resolved = os::ResolvePath(launcher.opened[0].target);
    EXPECT_TRUE(resolved.ok());
    return resolved.ok() ? resolved.value().native : std::string();
  }

  void Command(gui::Window& shell, int id) {
    gui::Event event{gui::WM_COMMAND, static_cast<std::uintptr_t>(id)};
    event.menu = shell.Menu().get();
    shell.MenuCommand(event);
  }
  static std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  gui::ScriptedFileDialogPresenter files;
  gui::ScopedFileDialogPresenter scopedFiles_{files};
  std::unique_ptr<qvtest::ScopedEnv> runtime_;
  std::unique_ptr<qvtest::ScopedEnv> cache_;
};

// The figures, worked by hand (Echt/365: actual days over 365, the day
// interest starts and the day of a balance both counted, the next period
// from the day after; § 367 BGB: a payment covers costs, then interest,
// then the principal):
//   HF 1.000,00 at 5 % from 15.01.2024; costs 50,00 on 01.02.2024;
//   payment 300,00 on 01.03.2024; calculation date 31.03.2024.
//   Interest 15.01.–01.03.2024, 47 days: 1.000,00 × 5 % × 47 / 365 = 6,438 → 6,44
//   The payment: costs 50,00, interest 6,44, principal 243,56 → 756,44 left.
//   Interest 02.03.–31.03.2024, 30 days: 756,44 × 5 % × 30 / 365 = 3,109 → 3,11
//   Final balance: principal 756,44 + interest 3,11 = 759,55.
//   One day's interest after it: 756,44 × 5 % / 365 = 0,104 → 0,10.
TEST_F(EndToEndTest, FromPostingsToTheStatementAndBack) {
  bool ran = false;
  loop.part = [&](quorvell::MYAPP& running) {
    ran = true;
    auto* shell = dynamic_cast<WINSHELL*>(running.Shell().get());
    ASSERT_NE(shell, nullptr);
    Command(*shell, quorvell::IDM_MENDATA_WD_DATEI_NEU_ID);
    auto* window = dynamic_cast<DTATABAUTOR*>(shell->FirstChild(Symbol("DTATABAUTOR")));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(Enter(*window, {"Hauptforderung", "15012024", "1000,00", "Rechnung 4711", "Festzins",
                                            "5,00", "15012024", "Echt/365"}));
    ASSERT_NO_FATAL_FAILURE(Enter(*window, {"Inkassokosten", "01022024", "50,00", kLongText}));
    ASSERT_NO_FATAL_FAILURE(Enter(*window, {"Zahlung Schuldner", "01032024", "300,00", "Teilzahlung"}));
    EXPECT_EQ(window->Server()->RecCount(), 3u);

    // The PDF statement.
    const std::string pdf = Calculate(*window, "PDF-Ausgabe", true);
    ASSERT_FALSE(pdf.empty());
    const std::string text = RunTool("pdftotext -layout -enc UTF-8 " + Quoted(pdf) + " -").output;
    for (const char* expected :
         {"Forderungsaufstellung", "Rechnung 4711", "zzgl. 5,00 % Festzins", "Zahlung Schuldner", "1000,00", "50,00",
          "300,00", "Zins f\xC3\xBCr 47 Tag(e)", "vom 15.01.2024 bis 01.03.2024", "6,44", "243,56", "756,44",
          "Zins f\xC3\xBCr 30 Tag(e)", "3,11", "Endsaldo", "759,55",
          "Der Gesamtforderungsbetrag per 31.03.2024 lautet: 759,55 EUR",
          "ab 01.04.2024 in H\xC3\xB6he von: 0,10 EUR"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The long text stays inside its column: no word of the text row
    // reaches past the line at 90 mm to the claim number's column.
    const std::string words = RunTool("pdftotext -bbox -enc UTF-8 -f 1 -l 1 " + Quoted(pdf) + " -").output;
    const double columnLine = 90 * 72 / 25.4;
    int longTextWords = 0;
    for (const char* word : {"Geb\xC3\xBChr", "Inkasso", "\xC3\xBC" "ber", "\xE2\x82\xAC", "f\xC3\xBCr",
                             "S\xC3\xA4umnis"}) {
      const std::size_t at = words.find(std::string(">") + word + "</word>");
      ASSERT_NE(at, std::string::npos) << word;
      const std::size_t start = words.rfind("<word ", at);
      double xMin = 0, yMin = 0, xMax = 0;
      ASSERT_EQ(std::sscanf(words.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &xMin, &yMin, &xMax),
                3);
      EXPECT_LE(xMax, columnLine) << word;
      ++longTextWords;
    }
    EXPECT_EQ(longTextWords, 6);

    // The same claim file as HTML and RTF gives the same figures.
    for (const char* medium : {"HTML-Ausgabe", "RTF-Ausgabe"}) {
      const std::string document = Calculate(*window, medium, true);
      ASSERT_FALSE(document.empty());
      const std::string written = ReadNative(document);
      for (const char* expected : {"Rechnung 4711", "1000,00", "6,44", "243,56", "756,44", "3,11", "759,55", "0,10"})
        EXPECT_NE(written.find(expected), std::string::npos) << medium << ": " << expected;
    }

    // Closing asks to save the new claim file; saved under a new name and
    // opened again, the postings are there.
    boxes.Answer(BoxReply::Yes);
    files.Answer({Folder() + "\\KUNDE.DBF", false});
    window->oCCPSHCLOSE->Click();
    Pump();
    ASSERT_EQ(shell->FirstChild(Symbol("DTATABAUTOR")), nullptr);
    files.Answer({Folder() + "\\KUNDE.DBF", false});
    Command(*shell, quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
    window = dynamic_cast<DTATABAUTOR*>(shell->FirstChild(Symbol("DTATABAUTOR")));
    ASSERT_NE(window, nullptr);
    // The copy the save wrote, as it is spelled on disk.
    EXPECT_EQ(window->Caption(), "Forderungsdatei: " + NativePath("KUNDE.dbf"));
    EXPECT_EQ(window->Server()->RecCount(), 3u);

    // A posting being edited when the program is closed by the main
    // window's close box ("Ja") is back as it was.
    window->Server()->GoTop();
    window->oCCPSHEDIT->Click();
    ASSERT_FALSE(window->ReadOnly());
    window->oTABAUTORFORM->oDCBTEXT->SetTextValue("");
    TypeKeys(*window->oTABAUTORFORM->oDCBTEXT, "nicht gespeichert");
    boxes.Answer(BoxReply::Yes);  // "Möchten Sie das Programm wirklich beenden?"
    shell->Handle()->close();
    Pump();
  };
  app->START();
  EXPECT_TRUE(ran);

  quorvell::DBDATABLANC reopened(Value(Folder() + "\\KUNDE.DBF"));
  ASSERT_EQ(reopened.RecCount(), 3u);
  std::vector<std::string> texts;
  for (std::uint32_t recno = 1; recno <= 3; ++recno) {
    reopened.GoTo(recno);
    EXPECT_FALSE(reopened.Deleted());
    texts.push_back(rt::RTrim(reopened.FieldGet(Value(Symbol("BTEXT"))).AsString()));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Rechnung 4711", kLongText, "Teilzahlung"}));
  reopened.Close();
}

// A claim file of 2,000 postings made in code, in 400 blocks of five from
// 2005 to 2022: a main claim at 5 points over the base rate, court costs at
// 4 % and dunning costs without interest, and two payments of 800,00 that
// leave part of the claims open, so that the balances carry interest rows
// for the claims still open.
void MakeLargeClaimFile(const std::string& windowsPath) {
  quorvell::DBDATABLANC server{Value(windowsPath)};
  const rt::Date start = rt::Date::FromYmd(2005, 1, 3);
  std::uint32_t number = 0;
  auto post = [&](quorvell::BUCHG& posting) {
    posting.NBNR_ = ++number;
    ASSERT_TRUE(server.Append());
    posting.WriteFields([&server](std::string_view name, const Value& v) { server.FieldPut(Value(Symbol(name)), v); });
    ASSERT_TRUE(server.Commit());
  };
  for (int block = 0; block < 400; ++block) {
    const rt::Date date = start + 16 * block;
    quorvell::BUCHG claim;
    claim.DBDATUM_ = date;
    claim.CBART_ = "HF";
    claim.NHNR_ = block + 1;
    claim.CBTEXT_ = "Rechnung " + std::to_string(block + 1);
    claim.NBBETRAG_ = 1000.0 + 10.0 * (block % 50);
    claim.CZART_ = "BASIS";
    claim.NZSATZ_ = 5.0;
    claim.DZVON_ = date;
    claim.NZMETH_ = 1 + block % 4;
    post(claim);
    for (const char* kind : {"GK", "MK"}) {
      quorvell::BUCHG cost;
      cost.DBDATUM_ = date + 2;
      cost.CBART_ = kind;
      cost.NHNR_ = block + 1;
      cost.CBTEXT_ = std::string(kind) + " zu Rechnung " + std::to_string(block + 1);
      cost.NBBETRAG_ = 40.0 + block % 60;
      if (cost.CBART_ == "GK") {
        cost.CZART_ = "FEST";
        cost.NZSATZ_ = 4.0;
        cost.DZVON_ = cost.DBDATUM_;
        cost.NZMETH_ = 2;
      }
      post(cost);
    }
    for (int payment = 0; payment < 2; ++payment) {
      quorvell::BUCHG paid;
      paid.DBDATUM_ = date + 9 + 6 * payment;
      paid.CBART_ = "ZS";
      paid.CBTEXT_ = "Zahlung";
      paid.NBBETRAG_ = 800.0;
      post(paid);
    }
  }
  server.Close();
}

// The claim of 2,000 postings, opened and calculated through the window,
// gives its statement whole as PDF (hundreds of pages, checked by qpdf), as
// HTML and as RTF, without a box.
TEST_F(EndToEndTest, TwoThousandPostingsGiveTheirStatementInEveryMedium) {
  std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("GROSS.DBF"));
  ASSERT_NO_FATAL_FAILURE(MakeLargeClaimFile(Folder() + "\\GROSS.DBF"));
  bool ran = false;
  loop.part = [&](quorvell::MYAPP& running) {
    ran = true;
    auto* shell = dynamic_cast<WINSHELL*>(running.Shell().get());
    ASSERT_NE(shell, nullptr);
    files.Answer({Folder() + "\\GROSS.DBF", false});
    Command(*shell, quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
    auto* window = dynamic_cast<DTATABAUTOR*>(shell->FirstChild(Symbol("DTATABAUTOR")));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Server()->RecCount(), 2000u);

    const std::string total = "Der Gesamtforderungsbetrag per 31.03.2024 lautet: ";
    const std::string pdf = Calculate(*window, "PDF-Ausgabe", true);
    ASSERT_FALSE(pdf.empty());
    EXPECT_TRUE(pdftest::QpdfChecks(pdf));
    const int pages = std::stoi(RunTool("qpdf --show-npages " + Quoted(pdf)).output);
    EXPECT_GT(pages, 400) << pages;
    const std::string last = RunTool("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) +
                                     " -enc UTF-8 " + Quoted(pdf) + " -")
                                 .output;
    EXPECT_NE(last.find(total), std::string::npos) << last;
    EXPECT_NE(last.find("Seite " + std::to_string(pages)), std::string::npos) << last;

    const std::string html = ReadNative(Calculate(*window, "HTML-Ausgabe", true));
    EXPECT_NE(html.find(total), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);
    const std::string rtf = ReadNative(Calculate(*window, "RTF-Ausgabe", true));
    EXPECT_NE(rtf.find(total), std::string::npos);
    ASSERT_FALSE(rtf.empty());
    EXPECT_EQ(rtf[rtf.find_last_not_of("\r\n")], '}');
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().back().text;

    boxes.Answer(BoxReply::Yes);  // "Möchten Sie das Programm wirklich beenden?"
    shell->Handle()->close();
    Pump();
  };
  app->START();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace qvtest_app
