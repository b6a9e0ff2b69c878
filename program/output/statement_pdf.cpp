// The statement of claim as a PDF document.

#include "program/output/statement_pdf.h"

#include <optional>

#include "platform/runtime/app_object.h"
#include "program/calc/statement_values.h"
#include "program/output/output_settings.h"
#include "program/output/statement_document.h"

namespace quorvell {

namespace rt = platform::runtime;

// HEADER reads CTITLE_ when it runs, and WritePdfStatement calls SETTITLE before PDFADDPAGE.
void FOPDF_::HEADER() {
  PDFFONT("Arial", "B", 20);
  PDFCELL(30, 5, CTITLE_, 0, 0, "");
  LNBREAK();
  LNBREAK();
}

void FOPDF_::FOOTER() {
  // With the millimetre unit chosen in GETAUSGPDF, the footer's 15 units are 15 mm.
  SETY(-15);
  PDFFONT("Arial", "I", 8);
  // A width of 0 with alignment "C" centres the page text across the line, and PAGENO gives the
  // number of the current page.
  PDFCELL(0, 10, "Seite " + std::to_string(PAGENO()), 0, 0, "C");
}

namespace {

void WritePdfStatement(FOPDF_& pdf, const StatementArguments& arguments) {
  const OutputSettings& settings = GetOutputSettings();

  // The document is opened, the title and author are set, and the base font Arial 8 is chosen, all
  // before the first page is added.
  pdf.PDFOPEN();
  pdf.SETTITLE(std::string(kStatementTitle));
  pdf.SETAUTHOR(settings.AuthorLine);
  pdf.PDFFONT("Arial", "", 8);
  pdf.PDFADDPAGE();

  // The reference lines appear only for a reference that is not empty, and are printed in bold
  // italic.
  if (!arguments.reference.empty()) {
    pdf.BOLDITALIC(true);
    pdf.PDFOUT(kReferenceRequest);
    pdf.LNBREAK();
    pdf.PDFOUT(std::string(kReferencePrefix) + arguments.reference);
    pdf.BOLDITALIC(false);
    pdf.LNBREAK();
  }

  pdf.BAR();
  pdf.LNBREAK();
  // A bar and a line break sit on each side of the table, so it stands apart from the reference
  // above it and from the results below.
  pdf.BROWSEVIEW(kStatementAlias, StatementTableColumns(StatementFormat::kPdf),
                 StatementTableHeaders(StatementFormat::kPdf));
  pdf.LNBREAK();
  pdf.BAR();

  const StatementResults results = GetStatementResults(arguments);
  for (const std::string& line : results.lines) {
    pdf.PDFOUT(line);
    pdf.LNBREAK();
  }
  // The credit line is set off by a break before and after it, in bold italic.
  if (!results.credit.empty()) {
    pdf.LNBREAK();
    pdf.BOLDITALIC(true);
    pdf.PDFOUT(results.credit);
    pdf.LNBREAK();
    pdf.BOLDITALIC(false);
    pdf.LNBREAK();
  }

  if (!settings.ClosingNotice.empty()) {
    pdf.ADDRESS(true);
    pdf.PDFOUT(settings.ClosingNotice);
    pdf.ADDRESS(false);
  }

  pdf.LNBREAK();
  pdf.LNBREAK();
  // The closing text in small print, across the text width; the family
  // stays Arial.
  pdf.PDFFONT("", "", 6);
  pdf.MULTICELL(0, 3, GETAKV(), 0, "");
  // The base font from before the first page is restored after the small print.
  pdf.PDFFONT("Arial", "", 8);
}

}  // namespace

void GETAUSGPDF(bool toFile, bool details, int methodCode, const std::string& methodText, int orderCode,
                const std::string& orderText, const std::string& reference, rt::Date date) {
  const StatementArguments arguments{toFile, details, methodCode, methodText, orderCode, orderText, reference, date};
  // The writer is built inside RunStatement's optional: landscape, in millimetres, with the system
  // folder as the place to look for the font tables.
  RunStatement<FOPDF_>(
      toFile, "PDF",
      [](std::optional<FOPDF_>& writer, const std::string& name) {
        // The font-width tables lie in the system folder.
        writer.emplace(name, "L", "mm", rt::AppText("PATHSYS"));
      },
      [&](FOPDF_& writer) { WritePdfStatement(writer, arguments); }, &FOPDF_::PDFOUTPUT);
}

}  // namespace quorvell
