/*
 * Builds what the HTML, PDF and RTF statement writers share: the column and header lists taken
 * from kStatementColumns for each format, the RTF table layouts, the result lines below the table
 * and the document's temporary file name. RunStatement first asks StatementDocumentName for a
 * name. When that gives nullopt, it reports NoTempFolderMessage through the writer. It calls
 * DiscardDocument when a run ends without delivery. GetStatementResults uses the calculation
 * figures only when LastRunComplete confirms that the last run finished, so a cancelled run never
 * prints an earlier run's totals.
 */
#include "program/output/statement_document.h"

#include "library/util/folders.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/statement_values.h"
#include "program/output/document_output.h"

namespace quorvell {

namespace rt = platform::runtime;

// Only kPdf takes the millimetre widths; HTML and RTF both get the pixel widths, converted to
// double for TableColumn.
std::vector<TableColumn> StatementTableColumns(StatementFormat format) {
  std::vector<TableColumn> columns;
  for (const StatementColumn& column : kStatementColumns)
    columns.push_back({std::string(column.field),
                       static_cast<double>(format == StatementFormat::kPdf ? column.pdfWidth : column.htmlWidth)});
  return columns;
}

std::vector<std::string> StatementTableHeaders(StatementFormat format) {
  std::vector<std::string> headers;
  for (const StatementColumn& column : kStatementColumns) {
    switch (format) {
      case StatementFormat::kHtml: headers.emplace_back(column.htmlHeader); break;
      case StatementFormat::kPdf: headers.emplace_back(column.pdfHeader); break;
      // A header such as "HF-<br>Nr." becomes "HF-|Nr.", with "|" marking the line breaks in the
      // RTF table header.
      case StatementFormat::kRtf: headers.push_back(rt::StrTran(column.htmlHeader, "<br>", "|")); break;
    }
  }
  return headers;
}

// Layouts are numbered from 1 in the writer. The third layout sums to exactly 100
// (6+24+4+9+5+9+8+9+8+9+9) and has one column per entry of kStatementColumns, in their order.
std::vector<std::vector<int>> StatementRtfLayouts() {
  return {{100}, {50, 50}, {6, 24, 4, 9, 5, 9, 8, 9, 8, 9, 9}, {25, 25, 25, 25}};
}

bool LastRunComplete() {
  const auto complete = rt::AppGet("CALCCOMPLETE");
  // A missing value, or one that is not logical, counts as an incomplete run.
  return complete && complete->IsLogical() && complete->AsLogical();
}

StatementResults GetStatementResults(const StatementArguments& arguments) {
  StatementResults results;
  const bool complete = LastRunComplete();
  // The total and daily-interest lines read figures from the last run, so they are written only
  // when that run completed.
  if (complete) {
    results.lines.push_back("Der Gesamtforderungsbetrag per " + rt::DToC(arguments.date) + " lautet: " + GETCGESFOR() +
                            " EUR");
    // Daily interest runs from the day after the calculation date, hence date + 1.
    results.lines.push_back("Hinzu kommen Zinsen pro Tag ab " + rt::DToC(arguments.date + 1) + " in Höhe von: "_a +
                            GETCTAGZIN() + " EUR");
  }
  if (arguments.methodCode > 0)
    results.lines.push_back("Die Zinstageberechnung erfolgte insgesamt nach folgender Methode: " +
                            arguments.methodText);
  if (arguments.orderCode > 0)
    results.lines.push_back("Die insgesamt verwendete Verrechnungsart lautet: " + arguments.orderText);
  // The credit line needs both a completed run and an overpayment above 0; otherwise
  // results.credit stays empty.
  if (complete && GETUEBZAH() > 0) results.credit = "Der Guthabenbetrag lautet: " + GETCUEBZAH() + " EUR";
  return results;
}

std::optional<std::string> StatementDocumentName(bool toFile, std::string_view extension) {
  // An empty name means memory mode, while nullopt means a file was wanted but no folder exists;
  // callers tell the two apart.
  if (!toFile) return std::string();
  const std::string folder = tessaral::GetTempDirectory();
  if (folder.empty()) return std::nullopt;
  // The tick count makes the name, so two calls in the same tick give the same file name.
  return folder + std::to_string(rt::TickCount()) + "." + std::string(extension);
}

void DiscardDocument(const std::string& name) {
  // The erase result is ignored, so a file that cannot be removed stays on disk without a report.
  if (!name.empty()) (void)platform::os::EraseFile(name);
}

std::string NoTempFolderMessage(std::string_view extension) {
  // The message takes a fresh tick count, so the name it shows is not one that was ever created.
  return FileNotCreatedText(std::to_string(rt::TickCount()) + "." + std::string(extension)) +
         " (kein temporärer Ordner verfügbar)"_a;
}

}  // namespace quorvell
