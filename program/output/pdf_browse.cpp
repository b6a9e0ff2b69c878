// The rows of a work area, or of any row source, as a PDF table: header
// row once, one line of cells per record with the statement table's zero
// blanking, continuation lines for the second and third posting text, and
// a closing line under the table.

#include <algorithm>
#include <utility>

#include "platform/runtime/strings.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// For each column whether it is the text column BTEXT, which takes the
// continuation lines.
std::vector<bool> TextColumns(const std::vector<TableColumn>& columns) {
  std::vector<bool> text;
  text.reserve(columns.size());
  // Names are trimmed and upper-cased before comparing, so " btext " also counts as the text
  // column.
  for (const TableColumn& column : columns) text.push_back(rt::Upper(rt::AllTrim(column.field)) == "BTEXT");
  return text;
}

}  // namespace

// Reads the named fields of the current record with MissingField::kRaise. PDFBROWSE calls it only
// so that a missing field raises; the values are discarded.
std::vector<rt::Value> QVPDF::PDFDATA(const std::vector<std::string>& names) const {
  return CurrentRecordValues(names, MissingField::kRaise);
}

QVPDF* QVPDF::PDFBROWSE(const rt::Value& alias, std::vector<TableColumn> columns, std::vector<std::string> headers,
                        std::string_view /*title*/, double totalWidth, std::string_view /*unused*/) {
  // A non-string alias, or a work area that is not open, prints nothing and returns nullptr
  // instead of the writer.
  if (!alias.IsString()) return nullptr;
  WorkAreaRows rows(alias.AsString());
  if (!rows.IsOpen()) return nullptr;
  // With no columns given, every column of the work area is printed.
  if (columns.empty()) columns = rows.AllColumns();
  // A field the work area lacks is the engine's error, raised as the first
  // row is read.
  std::vector<std::string> names;
  for (const TableColumn& column : columns) names.push_back(column.field);
  // The lambda is the `lacking` callback. BrowseRows calls it before each row only when some
  // column's field was not found.
  BrowseRows(rows, std::move(columns), std::move(headers), totalWidth, [this, &names] { (void)PDFDATA(names); });
  rows.Restore();
  return this;
}

// Same as PDFBROWSE with the same arguments passed through unchanged.
QVPDF* QVPDF::BROWSEVIEW(const rt::Value& alias, std::vector<TableColumn> columns, std::vector<std::string> headers,
                         std::string_view title, double totalWidth, std::string_view unused) {
  return PDFBROWSE(alias, std::move(columns), std::move(headers), title, totalWidth, unused);
}

// The header goes through TABLEROW, which wraps each header to its column width and makes the row
// as high as its tallest header.
void QVPDF::PrintBrowseHeader_(const std::vector<TableColumn>& columns, const std::vector<std::string>& headers) {
  std::vector<double> widths;
  widths.reserve(columns.size());
  for (const TableColumn& column : columns) widths.push_back(column.width);
  TABLEROW(widths, headers);
}

void QVPDF::PrintBrowseRecord_(const std::vector<TableColumn>& columns, const std::vector<rt::Value>& values,
                               std::string_view rowKind, std::string_view text2, std::string_view text3) {
  // Stands in for any column beyond the end of values, so a short values vector still yields one
  // cell per column.
  static const rt::Value kNil;
  // cells is sized before the loop so that the string_views in texts, which point into it, are
  // never invalidated by reallocation.
  std::vector<std::string> cells(columns.size());
  std::vector<std::string_view> texts(columns.size());
  std::vector<std::string_view> aligns(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    TableCell cell = StatementCellText(i < values.size() ? values[i] : kNil, rowKind, columns[i].field);
    cells[i] = std::move(cell.text);
    texts[i] = cells[i];
    aligns[i] = cell.number ? "R" : "L";
  }
  const std::string second = rt::AllTrim(text2);
  const std::string third = rt::AllTrim(text3);
  PrintBrowseRow_(columns, TextColumns(columns), texts, aligns, second, third);
}

void QVPDF::PrintBrowseRow_(const std::vector<TableColumn>& columns, const std::vector<bool>& textColumns,
                            std::vector<std::string_view>& texts, std::vector<std::string_view>& aligns,
                            std::string_view second, std::string_view third) {
  // Prints the record's own line first. Then each non-empty continuation prints on a new line,
  // with its text only in BTEXT columns. For example, second "A" and third "" give two lines. This
  // overwrites the caller's texts and aligns.
  PrintBrowseLine_(columns, texts, aligns);
  for (std::string_view continuation : {second, third}) {
    if (continuation.empty()) continue;
    LN();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      texts[i] = textColumns[i] ? continuation : std::string_view();
      aligns[i] = "L";
    }
    PrintBrowseLine_(columns, texts, aligns);
  }
  // Moves below the record's last line, using the height of the last printed cell.
  LN();
}

void QVPDF::PrintBrowseLine_(const std::vector<TableColumn>& columns, const std::vector<std::string_view>& texts,
                             const std::vector<std::string_view>& aligns) {
  constexpr double kLineHeight = 6;
  // Only the left and right edges are drawn, so columns stay separated; the header row and
  // CloseBrowseTable_ supply the horizontal rules.
  static const PdfBorder kColumnEdges("LR");
  // The lines NBLINES counts, kept only for a text that takes more than
  // one; a text that fits is printed as it stands.
  std::vector<std::vector<std::string>> wrapped;
  // count is the most lines any cell needs. Cells of 1, 3 and 2 lines give three passes.
  std::size_t count = 1;
  const PdfCharWidths* const widths = CurrentWidths_();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (FitsOneLine_(widths, columns[i].width, texts[i])) continue;
    std::vector<std::string> lines = CellLines_(columns[i].width, texts[i]);
    if (lines.size() <= 1) continue;
    // wrapped stays empty while every text fits, so a one-line row allocates nothing.
    if (wrapped.empty()) wrapped.resize(columns.size());
    count = std::max(count, lines.size());
    wrapped[i] = std::move(lines);
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) LN();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string_view text;
      // A wrapped cell prints its k-th line, and nothing once its lines run out. An unwrapped cell
      // prints its text on the first pass only. Every pass still draws each cell so the side edges
      // continue.
      if (!wrapped.empty() && !wrapped[i].empty()) {
        if (k < wrapped[i].size()) text = wrapped[i][k];
      } else if (k == 0) {
        text = texts[i];
      }
      PDFCELL(columns[i].width, kLineHeight, text, kColumnEdges, 0, aligns[i]);
    }
  }
}

QVPDF& QVPDF::BrowseRows(TableRowSource& rows, std::vector<TableColumn> columns, std::vector<std::string> headers,
                         double totalWidth, const std::function<void()>& lacking) {
  // Widths are fitted to totalWidth before anything prints, so the header and every row share
  // them.
  columns = FitColumnWidths(std::move(columns), totalWidth);
  // Without headers, each column's field name is its header.
  if (headers.empty())
    for (const TableColumn& column : columns) headers.push_back(column.field);
  PrintBrowseHeader_(columns, headers);

  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const TableColumn& column : columns) names.push_back(column.field);
  StatementRowReader reader(rows, names);
  bool lacksField = false;
  // lacksField is true if the reader found any of the columns missing.
  for (std::size_t i = 0; i < reader.Columns(); ++i) lacksField = lacksField || !reader.Found(i);

  const std::vector<bool> textColumns = TextColumns(columns);
  std::vector<std::string_view> texts(columns.size());
  std::vector<std::string_view> aligns(columns.size());
  // Walks from the current row to the end, skipping after each printed record.
  for (; !rows.AtEnd(); rows.Skip()) {
    if (lacksField && lacking) lacking();
    reader.Read();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      texts[i] = reader.Text(i);
      aligns[i] = reader.IsNumber(i) ? "R" : "L";
    }
    PrintBrowseRow_(columns, textColumns, texts, aligns, reader.Second(), reader.Third());
  }
  // Draws the rule under the table once all rows are printed.
  CloseBrowseTable_(columns);
  return *this;
}

void QVPDF::CloseBrowseTable_(const std::vector<TableColumn>& columns) {
  double width = 0;
  for (const TableColumn& column : columns) width += column.width;
  // A zero-height cell as wide as all the columns together, with only its top edge, draws a line
  // at the current y without adding height.
  PDFCELL(width, 0, {}, "T");
}

}  // namespace quorvell
