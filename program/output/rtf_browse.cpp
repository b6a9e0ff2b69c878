// The statement table as a paged RTF table: page line, header row, one row
// per statement line, next-page and closing lines.

#include <algorithm>

#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "program/output/rtf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The table's layouts: one full-width column for the page, next-page and
// closing lines, the eleven statement columns for the header and the rows.
constexpr int kLineLayout = 1;
constexpr int kTableLayout = 3;
constexpr std::size_t kColumns = 11;

// Rows of these kinds keep "0,00" in their amount columns: they show
// balances, where zero is a value.
bool IsBalanceKind(const std::string& kind) {
  return kind == "SALDO" || kind == "VERRE" || kind == "NEUS" || kind == "ENDS";
}

bool IsCountColumn(const std::string& field) {
  const std::string name = rt::Upper(rt::AllTrim(field));
  return name == "HNR" || name == "BBETRAG" || name == "TZSATZ";
}

// A text field's value made fit for a cell, without surrounding blanks.
std::string TextField(const rt::Value& value) {
  return value.IsString() ? rt::AllTrim(value.AsString()) : std::string();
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

  while (!rows.AtEnd()) {
    TABLEROW(kLineLayout, {MKRTFCELL("Seite ", "16", "r", std::nullopt, std::nullopt, std::nullopt, "p")});
    TABLEROW(kTableLayout, headerCells);
    while (!rows.AtEnd()) {
      const std::string kind = TextField(rows.Field("BART"));
      for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        const rt::Value value = rows.Field(fieldNames[i]);
        std::string text;
        std::string alignment = "l";
        if (value.IsNumeric()) {
          text = rt::FormatNumber(value.AsNumber(), value.Decimals());
          alignment = "r";
        } else if (value.IsDate()) {
          text = rt::DToC(value.AsDate());
        } else if (value.IsString()) {
          text = RtfDataText(rt::RTrim(value.AsString()));
        }
        if ((text == "0,00" || text == "0") && (!IsBalanceKind(kind) || IsCountColumn(fieldNames[i]))) text.clear();
        cells[i].TXT = text;
        cells[i].ALIGNMENT = alignment;
      }
      // Second and third line of the posting text, in the text column.
      const std::string second = TextField(rows.Field("BTEXT2"));
      const std::string third = TextField(rows.Field("BTEXT3"));
      if (!third.empty()) {
        cells[1].TXT = cells[1].TXT.AsString() + "|" + RtfDataText(second) + "|" + RtfDataText(third);
        NCURROW_ += 2;
      } else if (!second.empty()) {
        cells[1].TXT = cells[1].TXT.AsString() + "|" + RtfDataText(second);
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

}  // namespace quorvell
