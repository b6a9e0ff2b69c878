// The statement table as a paged RTF table: page line, header row, one row
// per statement line, next-page and closing lines.

#include <algorithm>

#include "program/output/rtf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The table's layouts: one full-width column for the page, next-page and
// closing lines, the eleven statement columns for the header and the rows.
constexpr int kLineLayout = 1;
constexpr int kTableLayout = 3;
constexpr std::size_t kColumns = 11;

// A text field's value, trimmed, made fit for a cell.
std::string TextField(const rt::Value& value) { return RtfDataText(TrimmedText(value)); }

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

  while (!rows.AtEnd()) {
    TABLEROW(kLineLayout, {MKRTFCELL("Seite ", "16", "r", std::nullopt, std::nullopt, std::nullopt, "p")});
    TABLEROW(kTableLayout, headerCells);
    while (!rows.AtEnd()) {
      const std::string kind = TrimmedText(rows.Field("BART"));
      for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        const rt::Value value = rows.Field(fieldNames[i]);
        const TableCell cell = StatementCellText(value, kind, fieldNames[i]);
        cells[i].TXT = value.IsString() ? RtfDataText(cell.text) : cell.text;
        cells[i].ALIGNMENT = cell.number ? "r" : "l";
      }
      // Second and third line of the posting text, in the text column.
      const std::string second = TextField(rows.Field("BTEXT2"));
      const std::string third = TextField(rows.Field("BTEXT3"));
      if (!third.empty()) {
        cells[1].TXT = cells[1].TXT.AsString() + "|" + second + "|" + third;
        NCURROW_ += 2;
      } else if (!second.empty()) {
        cells[1].TXT = cells[1].TXT.AsString() + "|" + second;
        NCURROW_ += 1;
      }
      TABLEROW(kTableLayout, cells);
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
