// The statement table as a paged RTF table: page line, header row, one row
// per statement line, next-page and closing lines.

#include <algorithm>
#include <array>

#include "program/output/rtf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The table's layouts: one full-width column for the page, next-page and
// closing lines, the eleven statement columns for the header and the rows.
constexpr int kLineLayout = 1;
constexpr int kTableLayout = 3;
constexpr std::size_t kColumns = 11;

// A continuation line of the text cell: "|" (a new line in the cell) and
// the line made fit for a cell.
void AppendContinuation(std::string& text, std::string_view line) {
  text += '|';
  AppendRtfDataText(text, line);
}

}  // namespace

QVRTF& QVRTF::BrowseRows(RtfRowSource& rows, const std::vector<std::string>& fieldNames,
                         const std::vector<std::string>& headers) {
  const std::vector<std::string>& headerTexts = headers.empty() ? fieldNames : headers;

  // The row template: cell 1 vertically centred, the others at the bottom.
  std::vector<RTFCELL> cells;
  cells.push_back(MKRTFCELL(std::string(), "16", "lm"));
  while (cells.size() < std::max(kColumns, fieldNames.size())) cells.push_back(MKRTFCELL(std::string(), "16", "l"));

  std::vector<RTFCELL> headerCells;
  for (std::size_t i = 0; i < kColumns; ++i)
    headerCells.push_back(MKRTFCELL(i < headerTexts.size() ? headerTexts[i] : std::string(), "16", "cw",
                                    i + 1 < kColumns ? "LTB" : "LTBR"));
  // The header row is the same on every page: made once.
  std::string headerRow;

  // Every record's row has the same definition, made with the first one,
  // and the same cell openings but for the alignment and whether the text
  // is empty: made once.
  StatementRowReader reader(rows, fieldNames);
  std::string definition;
  std::vector<std::array<std::string, 4>> openings(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    RTFCELL cell = cells[i];
    for (int k = 0; k < 4; ++k) {
      cell.ALIGNMENT = k < 2 ? "l" : "r";
      AppendCellOpening_(openings[i][k], cell, k % 2 == 1);
    }
  }
  // The cells' texts of a row, and those made fit for a cell.
  std::vector<std::string_view> texts(cells.size());
  std::vector<std::string> fitted(cells.size());
  std::string row;

  while (!rows.AtEnd()) {
    TABLEROW(kLineLayout, {MKRTFCELL("Seite ", "16", "r", std::nullopt, std::nullopt, std::nullopt, "p")});
    if (headerRow.empty()) headerRow = TableRowText_(kTableLayout, headerCells);
    row = headerRow;
    EndRow_(row);
    while (!rows.AtEnd()) {
      reader.Read();
      // Each cell's text: a number's or date's as it stands, a field's text
      // made fit for a cell.
      for (std::size_t i = 0; i < cells.size(); ++i) {
        texts[i] = i < reader.Columns() ? reader.Text(i) : std::string_view();
        if (i < reader.Columns() && reader.IsText(i)) {
          fitted[i].clear();
          AppendRtfDataText(fitted[i], texts[i]);
          texts[i] = fitted[i];
        }
      }
      // Second and third line of the posting text, in the text column.
      const int lines = !reader.Third().empty() ? 2 : !reader.Second().empty() ? 1 : 0;
      if (lines > 0) {
        if (texts[1].data() != fitted[1].data()) fitted[1].assign(texts[1]);
        AppendContinuation(fitted[1], reader.Second());
        if (lines == 2) AppendContinuation(fitted[1], reader.Third());
        texts[1] = fitted[1];
        NCURROW_ += lines;
      }
      if (definition.empty()) definition = RowDefinition_(kTableLayout, cells);
      row = definition;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool empty = texts[i].empty();
        const bool right = i < reader.Columns() && reader.IsNumber(i);
        row += openings[i][(right ? 2 : 0) + (empty ? 1 : 0)];
        AppendRtfLines(row, texts[i]);
        AppendCellClosing_(row, cells[i], empty);
      }
      EndRow_(row);
      rows.Skip();
      if (CURROW() >= MAXROW() - 1) break;
    }
    if (rows.AtEnd()) {
      TABLEROW(kLineLayout, {MKRTFCELL("Ende der Forderungsaufstellung.", "16", "l", "T")});
    } else {
      TABLEROW(kLineLayout, {MKRTFCELL("Seite " + std::to_string(NPAGE_ + 1) + " folgt ...", "16", "l", "T")});
      ADDPAGE();
    }
  }
  return *this;
}

std::vector<rt::Value> QVRTF::RTFDATA(const std::vector<std::string>& names) const {
  return CurrentRecordValues(names, MissingField::kNil);
}

std::string QVRTF::RTFBROWSE(std::string_view alias, const std::vector<TableColumn>& columns,
                             const std::vector<std::string>& headers) {
  WorkAreaRows rows(alias);
  if (!rows.IsOpen()) return {};
  std::vector<std::string> fieldNames;
  for (const TableColumn& column : columns.empty() ? rows.AllColumns() : columns) fieldNames.push_back(column.field);
  BrowseRows(rows, fieldNames, headers);
  rows.Restore();
  return {};
}

QVRTF& QVRTF::BROWSEVIEW(std::string_view alias, const std::vector<TableColumn>& columns,
                         const std::vector<std::string>& headers, std::string_view /*title*/, double /*totalWidth*/,
                         std::string_view /*unused*/) {
  PUTOUT_(RTFBROWSE(alias, columns, headers));
  return *this;
}

}  // namespace quorvell
