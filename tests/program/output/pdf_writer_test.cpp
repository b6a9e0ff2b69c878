// Construction of the PDF writer, its delivery targets and its clean-up.

#include <algorithm>
#include <filesystem>

#include "platform/os/error.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using ostest::NativeExists;
using ostest::ReadNative;
using pdftest::PdfFixture;
using pdftest::QpdfChecks;
using pdftest::TestPdf;

// Writes a small document of one page into the writer.
void Fill(TestPdf& pdf) {
  // PDFOPEN and PDFADDPAGE come first so the rectangle lands on page one; the output tests rely on
  // this to have a page with content to close.
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  pdf.RECT(10, 10, 50, 20, "");
}

TEST_F(PdfFixture, WithoutArgumentsAPortraitMillimetrePageInMemory) {
  TestPdf pdf;
  // Without a file name the writer builds the document in memory (LDIRECT_ false) and starts open,
  // with no error and an empty error text.
  EXPECT_FALSE(pdf.State().LDIRECT_);
  EXPECT_TRUE(pdf.State().LOPEN_);
  EXPECT_FALSE(pdf.ERROR());
  EXPECT_EQ(pdf.ERRORSTRING(), "");
  // NK_ is points per unit: 72 points per inch over 25.4 mm per inch gives about 2.835 for
  // millimetres.
  EXPECT_DOUBLE_EQ(pdf.State().NK_, 72 / 25.4);
  EXPECT_DOUBLE_EQ(pdf.State().NWPT_, 595.3);
  EXPECT_DOUBLE_EQ(pdf.State().NHPT_, 841.9);
  // The page in units is the point size divided by NK_, kept to two decimals: 595.3 / 2.835 is
  // 210.0086, held as 210.01, and 841.9 gives 297.0.
  EXPECT_DOUBLE_EQ(pdf.State().NW_, 210.01);
  EXPECT_DOUBLE_EQ(pdf.State().NH_, 297.0);
  EXPECT_DOUBLE_EQ(pdf.State().NLMARGIN_, 10.0);
  EXPECT_DOUBLE_EQ(pdf.State().NTMARGIN_, 10.0);
  EXPECT_DOUBLE_EQ(pdf.State().NCMARGIN_, 1.0);
  EXPECT_DOUBLE_EQ(pdf.State().NLINEWIDTH_, 0.2);
  EXPECT_TRUE(pdf.State().LAUTOPAGEBREAK_);
  // The page-break trigger is the height less twice the 10 mm margin: 297 - 2 × 10 = 277.
  EXPECT_DOUBLE_EQ(pdf.State().NPAGEBREAKTRIGGER_, 277.0);
  // Nothing has been written yet: one object counted, an offset list of a single zero, no current
  // page and no length.
  EXPECT_EQ(pdf.State().NOBJ_, 1);
  EXPECT_EQ(pdf.State().AOFFSETS_, std::vector<std::uint64_t>{0});
  EXPECT_EQ(pdf.State().NCURPAGE_, 0);
  EXPECT_EQ(pdf.State().NLENGTH_, 0u);
  // Colour operators start at grey level 0, upper-case G for stroking and lower-case g for fill
  // and text.
  EXPECT_EQ(pdf.State().CZOOMMODE_, "fullwidth");
  EXPECT_EQ(pdf.State().CDRAWCOLOR_, "0 G");
  EXPECT_EQ(pdf.State().CFILLCOLOR_, "0 g");
  EXPECT_EQ(pdf.State().CTEXTCOLOR_, "0 g");
  EXPECT_FALSE(pdf.State().LCOLORFLAG_);
  EXPECT_EQ(pdf.State().CFONTFAMILY_, "");
  EXPECT_TRUE(pdf.State().AFONTS_.empty());
  EXPECT_TRUE(pdf.State().AIMAGES_.empty());
  const std::vector<std::pair<std::string, std::string>> fonts = {
      {"COURIER", "Courier"},         {"COURIERB", "Courier-Bold"},
      {"COURIERI", "Courier-Oblique"}, {"COURIERBI", "Courier-BoldOblique"},
      {"HELVETICA", "Helvetica"},     {"HELVETICAB", "Helvetica-Bold"},
      {"HELVETICAI", "Helvetica-Oblique"}, {"HELVETICABI", "Helvetica-BoldOblique"},
      {"TIMES", "Times-Roman"},       {"TIMESB", "Times-Bold"},
      {"TIMESI", "Times-Italic"},     {"TIMESBI", "Times-BoldItalic"},
      {"SYMBOL", "Symbol"},           {"ZAPFDINGBATS", "ZapfDingbats"},
  };
  ASSERT_EQ(pdf.State().ACOREFONTS_.size(), fonts.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(pdf.State().ACOREFONTS_[i].key, fonts[i].first);
    EXPECT_EQ(pdf.State().ACOREFONTS_[i].name, fonts[i].second);
  }
  // Building in memory creates no file in the test folder and raises no message box.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PdfFixture, UnitsAndOrientationsGiveTheirPages) {
  struct Case {
    const char* orientation;
    const char* unit;
    double k, w, h, margin, cellMargin, lineWidth, trigger;
  };
  // Landscape swaps width and height, so its trigger is 210.01 - 20 = 190.01; for points it is
  // 841.9 - 2 × 28.35 = 785.2, for inches 11.69 - 2 × 0.39 = 10.91, for centimetres 29.7 - 2 =
  // 27.7.
  const Case cases[] = {
      {"L", "mm", 72 / 25.4, 297.0, 210.01, 10.0, 1.0, 0.2, 190.01},
      {"Landscape", "mm", 72 / 25.4, 297.0, 210.01, 10.0, 1.0, 0.2, 190.01},
      {"portrait", "pt", 1, 595.3, 841.9, 28.35, 2.835, 0.567, 785.2},
      {"p", "in", 72, 8.27, 11.69, 0.39, 0.039, 0.008, 10.91},
      {"P", "cm", 72 / 2.54, 21.0, 29.7, 1.0, 0.1, 0.02, 27.7},
  };
  for (const Case& c : cases) {
    // Orientation is accepted in any case and in short or long form; the units here are all lower
    // case.
    TestPdf pdf("", c.orientation, c.unit);
    SCOPED_TRACE(std::string(c.orientation) + " " + c.unit);
    EXPECT_DOUBLE_EQ(pdf.State().NK_, c.k);
    EXPECT_DOUBLE_EQ(pdf.State().NW_, c.w);
    EXPECT_DOUBLE_EQ(pdf.State().NH_, c.h);
    EXPECT_DOUBLE_EQ(pdf.State().NLMARGIN_, c.margin);
    EXPECT_DOUBLE_EQ(pdf.State().NCMARGIN_, c.cellMargin);
    EXPECT_DOUBLE_EQ(pdf.State().NLINEWIDTH_, c.lineWidth);
    // EXPECT_NEAR, because the trigger is a difference of rounded values and may differ from the
    // literal in its last bits.
    EXPECT_NEAR(pdf.State().NPAGEBREAKTRIGGER_, c.trigger, 1e-9);
  }
}

TEST_F(PdfFixture, UnknownOrientationOrUnitIsRefused) {
  struct Case {
    const char* orientation;
    const char* unit;
    const char* message;
  };
  // The orientation is echoed lower-cased ("Quer" becomes "quer"), but the unit is echoed as given
  // and "MM" is refused, so units are case-sensitive; an empty unit is refused as well.
  const Case cases[] = {
      {"Quer", "mm", "Das Dokument konnte nicht geschrieben werden: Incorrect orientation: quer"},
      {"P", "MM", "Das Dokument konnte nicht geschrieben werden: Incorrect unit: MM"},
      {"P", "", "Das Dokument konnte nicht geschrieben werden: Incorrect unit: "},
  };
  for (const Case& c : cases) {
    // Boxes are cleared each round so every case checks exactly its own single message.
    boxes.Clear();
    // The constructor is wrapped in Breaks because a refused argument ends construction through
    // the error path instead of returning.
    EXPECT_TRUE(Breaks([&] { TestPdf pdf("", c.orientation, c.unit); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    // Each writer error carries the caption PDF-Fehler and the common "Das Dokument konnte nicht
    // geschrieben werden: " prefix.
    EXPECT_EQ(boxes.Boxes()[0].caption, "PDF-Fehler");
  }
}

TEST_F(PdfFixture, AFailedConstructionLeavesItsFileEmptyAndClosed) {
  // The file is created before the orientation is checked; the refusal must leave it behind empty
  // and no longer held open.
  EXPECT_TRUE(Breaks([&] { TestPdf pdf(Windows("out.pdf"), "X"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Incorrect orientation: x");
  ASSERT_TRUE(NativeExists(Native("out.pdf")));
  EXPECT_EQ(ReadNative(Native("out.pdf")), "");
  EXPECT_FALSE(HeldOpen(Native("out.pdf")));
}

TEST_F(PdfFixture, AFileThatCannotBeCreatedIsReported) {
  // The folder "missing" is never created, so creating the file fails with path-not-found.
  const std::string name = Windows("missing\\out.pdf");
  EXPECT_TRUE(Breaks([&] { TestPdf pdf(name); }));
  // Error 101 names the file in display form and appends the operating system's text for the error
  // after a blank line (CR LF CR LF).
  EXPECT_EQ(LastBoxText(),
            "Das Dokument konnte nicht geschrieben werden: Fehler 101: Folgende Datei konnte nicht erstellt werden: " +
                platform::os::DisplayPath(name) + "\r\n\r\n" +
                platform::os::ErrorText(platform::os::ErrorCode::kPathNotFound));
}

TEST_F(PdfFixture, BufferModeDeliversToEveryTarget) {
  struct Case {
    std::string target;
    std::string name;
    std::string opened;   // what the shell was asked to open
    std::string written;  // the file that then holds the document
    bool returns;
  };
  // C and D deliver nothing and open nothing; E asks the shell to open the given name; F and a
  // bare file name write the document there; T and the empty target write 4711.PDF under
  // quorvell\tmp in the test folder and open it; only S returns the document.
  const Case cases[] = {
      {"C", "", "", "", false},
      {"D", "x.pdf", "", "", false},
      {"E", Windows("shown.pdf"), Windows("shown.pdf"), "", false},
      {"F", Windows("saved.pdf"), "", Native("saved.pdf"), false},
      {Windows("named.pdf"), "", "", Native("named.pdf"), false},
      {"T", "", ostest::Win(dir.path()) + "\\quorvell\\tmp\\4711.PDF", TempNative("4711.PDF"), false},
      {"", "", ostest::Win(dir.path()) + "\\quorvell\\tmp\\4711.PDF", TempNative("4711.PDF"), false},
      {"S", "", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The launcher's record is reset each round so ExpectOpenedOnce sees only this target's call.
    launcher.opened.clear();
    TestPdf pdf;
    Fill(pdf);
    // PDFOUTPUT closes the document first, so LOPEN_ is false and the in-memory code ends with the
    // %%EOF trailer whatever the target.
    const std::string result = pdf.PDFOUTPUT(c.target, c.name);
    EXPECT_FALSE(pdf.State().LOPEN_);
    const std::string document = pdf.GETCODE();
    EXPECT_EQ(document.substr(document.size() - 6), "%%EOF\n");
    // Every target other than S returns an empty string.
    EXPECT_EQ(result, c.returns ? document : "");
    if (c.opened.empty()) {
      EXPECT_TRUE(launcher.opened.empty());
    } else {
      ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(c.opened));
    }
    if (!c.written.empty()) {
      // A written file holds exactly the in-memory code and must pass qpdf's check.
      EXPECT_EQ(ReadNative(c.written), document);
      EXPECT_TRUE(QpdfChecks(c.written));
    }
    // No target leaves a target-file handle behind in the state.
    EXPECT_FALSE(pdf.State().HTARGETFILE_.has_value());
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PdfFixture, BufferModeRefusesOtherTargets) {
  TestPdf pdf;
  Fill(pdf);
  // An unknown single letter is refused with error 501, after the document has already been
  // closed.
  EXPECT_TRUE(Breaks([&] { pdf.PDFOUTPUT("X"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 501: Falsches Outputziel: X");
  EXPECT_FALSE(pdf.State().LOPEN_);  // closed before the target was looked at

  TestPdf other;
  Fill(other);
  const std::string name = Windows("missing\\x.pdf");
  // F into a missing folder fails with its own text, not file mode's error 101: "Unable to create
  // output file" and the display path.
  EXPECT_TRUE(Breaks([&] { other.PDFOUTPUT("F", name); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Unable to create output file: " + platform::os::DisplayPath(name));
}

TEST_F(PdfFixture, TargetSTwiceGivesTheSameDocument) {
  TestPdf pdf;
  Fill(pdf);
  const std::string first = pdf.PDFOUTPUT("S");
  // The second call finds the document already closed and returns the same bytes, with no second
  // trailer appended.
  const std::string second = pdf.PDFOUTPUT("S");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::count(first.begin(), first.end(), '%'), 3);  // %PDF-1.3 and %%EOF, once each
}

TEST_F(PdfFixture, FileModeOpensTheFileWithTheShell) {
  const std::string name = Windows("direct.pdf");
  // With a file name the writer writes straight into that file and holds it open while the
  // document grows.
  TestPdf pdf(name);
  Fill(pdf);
  EXPECT_TRUE(HeldOpen(Native("direct.pdf")));
  // Target E closes the file, then asks the shell to open it, and returns nothing.
  EXPECT_EQ(pdf.PDFOUTPUT("E", name), "");
  EXPECT_FALSE(HeldOpen(Native("direct.pdf")));
  EXPECT_TRUE(QpdfChecks(Native("direct.pdf")));
  ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(name));
  // In file mode the bytes went to the file, so no code is held in memory.
  EXPECT_EQ(pdf.GETCODE(), "");
  // DESTROY after a completed output leaves the file intact and valid.
  pdf.DESTROY();
  EXPECT_TRUE(QpdfChecks(Native("direct.pdf")));
}

TEST_F(PdfFixture, FileModeKnowsOnlyTargetE) {
  const std::string name = Windows("direct.pdf");
  TestPdf pdf(name);
  Fill(pdf);
  // Without arguments the target is T, which file mode refuses with error 502, where buffer mode
  // refuses with 501.
  EXPECT_TRUE(Breaks([&] { pdf.PDFOUTPUT(); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 502: Falsches Outputziel: T");
  // The document was closed before the target was refused.
  EXPECT_FALSE(HeldOpen(Native("direct.pdf")));
  // Because closing came before the refusal, the file is complete and valid although nothing was
  // delivered and the shell was not asked.
  EXPECT_TRUE(QpdfChecks(Native("direct.pdf")));
  EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(PdfFixture, DestroyAfterAnErrorClosesTheOutputFile) {
  TestPdf pdf(Windows("broken.pdf"));
  Fill(pdf);
  // SETDISPLAYMODE refuses "Fullpage" and breaks off, leaving the file open with a partial
  // document.
  EXPECT_TRUE(Breaks([&] { pdf.SETDISPLAYMODE("Fullpage"); }));
  EXPECT_TRUE(HeldOpen(Native("broken.pdf")));
  // DESTROY must close the output file even after an error.
  pdf.DESTROY();
  EXPECT_FALSE(HeldOpen(Native("broken.pdf")));
  EXPECT_FALSE(pdf.State().LOPEN_);
  const std::string partial = ReadNative(Native("broken.pdf"));
  // The file keeps the header written at the start but has no trailer.
  EXPECT_EQ(partial.substr(0, 9), "%PDF-1.3\n");
  EXPECT_EQ(partial.find("%%EOF"), std::string::npos);
  // DESTROY also empties the offset list and resets the length counter.
  EXPECT_TRUE(pdf.State().AOFFSETS_.empty());
  EXPECT_EQ(pdf.State().NLENGTH_, 0u);
}

TEST_F(PdfFixture, DestroyReleasesWidthsAndTheScratchFile) {
  TestPdf pdf;
  Fill(pdf);
  bool added = false;
  // FONTINDEX_ puts Helvetica into AFONTS_ so there is a widths slot for DESTROY to release.
  pdf.FONTINDEX_("Helvetica", added);
  pdf.State().AFONTS_[0].widths.emplace();
  auto scratch = platform::os::File::Create(Windows("scratch.bin"));
  ASSERT_TRUE(scratch);
  // A real created file is placed in HTARGETFILE_ so that DESTROY's closing of it can be seen as
  // the file no longer held open.
  pdf.State().HTARGETFILE_.emplace(quorvell::PdfScratchFile{std::move(*scratch), 0});
  EXPECT_TRUE(HeldOpen(Native("scratch.bin")));
  pdf.DESTROY();
  EXPECT_FALSE(HeldOpen(Native("scratch.bin")));
  // DESTROY drops the widths, and GETCODE is empty afterwards.
  EXPECT_FALSE(pdf.State().AFONTS_[0].widths.has_value());
  EXPECT_EQ(pdf.GETCODE(), "");
}

TEST_F(PdfFixture, FontIndexAndStringWidthWithoutAFont) {
  TestPdf pdf;
  // With no current font family GETSTRINGWIDTH measures 0.
  EXPECT_EQ(pdf.GETSTRINGWIDTH("Hallo"), 0);
  bool added = false;
  // FONTINDEX_ returns the 1-based position in AFONTS_ and reports through added whether it
  // appended; names match in any case, so "helvetica" finds entry 1 without adding.
  EXPECT_EQ(pdf.FONTINDEX_("Helvetica", added), 1);
  EXPECT_TRUE(added);
  EXPECT_EQ(pdf.FONTINDEX_("helvetica", added), 1);
  EXPECT_FALSE(added);
  EXPECT_EQ(pdf.FONTINDEX_("Times-Roman", added), 2);
  EXPECT_TRUE(added);
  // FINDFONT_ looks up ACOREFONTS_ by key in any case and returns the 1-based position; an unknown
  // key such as HELVETICAU gives 0.
  EXPECT_EQ(pdf.FINDFONT_("helveticaB"), 6);
  EXPECT_EQ(pdf.FINDFONT_("helveticaU"), 0);
  // ADDFONT_ with a key already present, matched in any case, replaces that entry's name in place,
  // so the list stays at 14 and COURIER keeps position 1.
  pdf.ADDFONT_("courier", "Courier-Other");
  EXPECT_EQ(pdf.State().ACOREFONTS_.size(), 14u);
  EXPECT_EQ(pdf.State().ACOREFONTS_[0].name, "Courier-Other");
}

TEST_F(PdfFixture, StringWidthsComeFromTheCurrentFontsWidths) {
  TestPdf pdf;
  // Family and style set directly combine to the core key HELVETICAB, whose name Helvetica-Bold
  // becomes the used font.
  pdf.State().CFONTFAMILY_ = "helvetica";
  pdf.State().CFONTSTYLE_ = "B";
  pdf.State().NFONTSIZE_ = 2.82;
  // The current font enters the used-font list; without widths it measures 0.
  EXPECT_EQ(pdf.GETSTRINGWIDTH("AB"), 0);
  ASSERT_EQ(pdf.State().AFONTS_.size(), 1u);
  EXPECT_EQ(pdf.State().AFONTS_[0].name, "Helvetica-Bold");
  quorvell::PdfCharWidths widths{};
  widths['A'] = 722;
  widths['B'] = 667;
  widths[static_cast<unsigned char>('\xE4')] = 556;
  pdf.State().AFONTS_[0].widths = widths;
  // Widths are thousandths of the font size: (722 + 667 + 556) × 2.82 / 1000 = 5.4849; the byte
  // \xE4 indexes as an unsigned char, so characters above 127 count too.
  EXPECT_DOUBLE_EQ(pdf.GETSTRINGWIDTH("AB\xE4"), (722 + 667 + 556) * 2.82 / 1000);
  // An empty string measures 0 and does not add the font a second time.
  EXPECT_EQ(pdf.GETSTRINGWIDTH(""), 0);
  EXPECT_EQ(pdf.State().AFONTS_.size(), 1u);
  pdf.State().CFONTSTYLE_ = "U";  // no such standard font
  EXPECT_EQ(pdf.GETSTRINGWIDTH("AB"), 0);

  // A standard font renamed after it was measured is measured under its
  // new name: the current font is looked up again.
  pdf.State().CFONTSTYLE_ = "B";
  EXPECT_DOUBLE_EQ(pdf.GETSTRINGWIDTH("A"), 722 * 2.82 / 1000);
  // After HELVETICAB is renamed to Times-Bold the next measurement looks up the new name, which
  // enters as a second used font with no widths.
  pdf.ADDFONT_("helveticaB", "Times-Bold");
  EXPECT_EQ(pdf.GETSTRINGWIDTH("A"), 0);  // a used font of its own, without widths yet
  ASSERT_EQ(pdf.State().AFONTS_.size(), 2u);
  EXPECT_EQ(pdf.State().AFONTS_[1].name, "Times-Bold");
}

}  // namespace
