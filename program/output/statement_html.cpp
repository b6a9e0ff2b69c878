/*
 * Builds the statement of claim as an HTML document. GETAUSGHTM packs its arguments into
 * StatementArguments and hands RunStatement three things: a factory that emplaces a QVHTM on the
 * file name, a body that writes the statement, and QVHTM::HTMOUTPUT. WriteHtmlStatement writes in
 * a fixed order: the head and title, the optional reference block, the work area's table between
 * two bars, the result lines and credit, the closing notice, and the closing text. Every text from
 * outside passes through TextMarkup, except the closing text, which keeps its own markup.
 */
#include "program/output/statement_html.h"

#include <optional>

#include "platform/runtime/strings.h"
#include "program/calc/statement_values.h"
#include "program/output/html_escape.h"
#include "program/output/html_writer.h"
#include "program/output/output_settings.h"
#include "program/output/statement_document.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The closing text as markup: its line ends become line breaks (Ansi2Html
// would drop them and run the lines together), its 8-bit characters
// entities. Markup the text holds stays markup.
std::string ClosingTextMarkup(const std::string& text) {
  // The pair "\r\n" is replaced first, so a CRLF ending becomes one <br> rather than two; the lone
  // "\r" and "\n" passes then catch the remaining line ends.
  std::string lines = rt::StrTran(text, "\r\n", "<br>");
  lines = rt::StrTran(lines, "\r", "<br>");
  lines = rt::StrTran(lines, "\n", "<br>");
  return EntityMarkup(lines);
}

void WriteHtmlStatement(QVHTM& writer, const StatementArguments& arguments) {
  const OutputSettings& settings = GetOutputSettings();

  writer.HEADCGI("Quorvell &middot; " + TextMarkup(settings.AuthorLine));
  writer.BODY(true);
  writer.HEADING(1, kStatementTitle);

  // The two reference lines are written only for a reference that is not empty, in bold italic,
  // with the reference itself escaped.
  if (!arguments.reference.empty()) {
    writer.BOLD(true);
    writer.ITALIC(true);
    writer.WRITELINE(kReferenceRequest);
    writer.LNBREAK();
    writer.WRITELINE(std::string(kReferencePrefix) + TextMarkup(arguments.reference));
    writer.ITALIC(false);
    writer.BOLD(false);
    writer.LNBREAK();
  }

  writer.BAR();
  // The columns and headers are asked for in their HTML form; the PDF and RTF writers print the
  // same alias with their own forms.
  writer.BROWSEVIEW(kStatementAlias, StatementTableColumns(StatementFormat::kHtml),
                    StatementTableHeaders(StatementFormat::kHtml));
  writer.BAR();

  // The results are fetched only after the table has been written; each line is escaped and
  // followed by its own break.
  const StatementResults results = GetStatementResults(arguments);
  for (const std::string& line : results.lines) {
    writer.WRITELINE(TextMarkup(line));
    writer.LNBREAK();
  }
  if (!results.credit.empty()) {
    writer.LNBREAK();
    writer.BOLD(true);
    writer.ITALIC(true);
    writer.WRITELINE(TextMarkup(results.credit));
    writer.LNBREAK();
    writer.BOLD(false);
    writer.ITALIC(false);
    writer.LNBREAK();
  }

  // The closing notice is wrapped in an ADDRESS block and is left out entirely when the settings
  // hold none.
  if (!settings.ClosingNotice.empty()) {
    writer.ADDRESS(true);
    writer.WRITELINE(TextMarkup(settings.ClosingNotice));
    writer.ADDRESS(false);
  }

  writer.LNBREAK();
  // The closing text comes last, after one break, and is converted by ClosingTextMarkup rather
  // than by TextMarkup.
  writer.WRITELINE(ClosingTextMarkup(GETAKV()));
}

}  // namespace

void GETAUSGHTM(bool toFile, bool details, int methodCode, const std::string& methodText, int orderCode,
                const std::string& orderText, const std::string& reference, rt::Date date) {
  const StatementArguments arguments{toFile, details, methodCode, methodText, orderCode, orderText, reference, date};
  RunStatement<QVHTM>(
      toFile, "HTM", [](std::optional<QVHTM>& writer, const std::string& name) { writer.emplace(name); },
      [&](QVHTM& writer) { WriteHtmlStatement(writer, arguments); }, &QVHTM::HTMOUTPUT);
}

}  // namespace quorvell
