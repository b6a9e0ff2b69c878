/*
 * Writes the statement of claim as an RTF document through QVRTF. It follows the same order as the
 * HTML and PDF writers: the title, the optional reference lines, the work area's table, the result
 * lines and credit, the closing notice, and the closing text. Every line is a left-aligned
 * paragraph made by Paragraph, with its size in half points. Texts from outside pass through
 * RtfDataText.
 */
#include "program/output/statement_rtf.h"

#include <optional>

#include "program/calc/statement_values.h"
#include "program/output/output_settings.h"
#include "program/output/rtf_writer.h"
#include "program/output/statement_document.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// A left-aligned paragraph of the size (half points) with the attribute
// letters ("b" bold, "i" italic).
RTFCELL Paragraph(const std::string& text, const std::string& size, const std::string& attributes = {}) {
  // Only the text, the size, the left alignment and the attributes vary; every other MKRTFCELL
  // argument stays empty or zero for all paragraphs.
  return MKRTFCELL(text, size, "l", "", attributes, 0, "", "", "");
}

void WriteRtfStatement(QVRTF& writer, const StatementArguments& arguments) {
  writer.WRITELINE(Paragraph(std::string(kStatementTitle), "40"));
  // After the title, NCURROW_ is raised by two besides the paragraph itself, and the same happens
  // after the reference block.
  writer.NCURROW_ += 2;

  if (!arguments.reference.empty()) {
    writer.WRITELINE(Paragraph(std::string(kReferenceRequest), "20", "bi"));
    writer.WRITELINE(Paragraph(std::string(kReferencePrefix) + RtfDataText(arguments.reference), "20", "bi"));
    writer.NCURROW_ += 2;
  }

  writer.BROWSEVIEW(kStatementAlias, StatementTableColumns(StatementFormat::kRtf),
                    StatementTableHeaders(StatementFormat::kRtf));
  writer.LNBREAK();

  const StatementResults results = GetStatementResults(arguments);
  // Size "16" half points is 8 points for the result lines, the same size as the PDF body.
  for (const std::string& line : results.lines) writer.WRITELINE(Paragraph(RtfDataText(line), "16"));
  if (!results.credit.empty()) {
    writer.LNBREAK();
    writer.WRITELINE(Paragraph(RtfDataText(results.credit), "16", "bi"));
    writer.LNBREAK();
  }

  const std::string& notice = GetOutputSettings().ClosingNotice;
  // The notice is written in italics and only when it is set.
  if (!notice.empty()) writer.WRITELINE(Paragraph(RtfDataText(notice), "16", "i"));

  writer.LNBREAK();
  writer.WRITELINE(Paragraph(RtfDataText(GETAKV()), "14"));
}

}  // namespace

void GETAUSGRTF(bool toFile, bool details, int methodCode, const std::string& methodText, int orderCode,
                const std::string& orderText, const std::string& reference, rt::Date date) {
  const StatementArguments arguments{toFile, details, methodCode, methodText, orderCode, orderText, reference, date};
  RunStatement<QVRTF>(
      toFile, "RTF",
      [](std::optional<QVRTF>& writer, const std::string& name) { writer.emplace(name, StatementRtfLayouts(), "L"); },
      [&](QVRTF& writer) {
        // The page length is set before the first line is written.
        writer.PAGELEN(35);
        WriteRtfStatement(writer, arguments);
      },
      &QVRTF::RTFOUTPUT);
}

}  // namespace quorvell
