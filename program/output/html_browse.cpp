// The rows of a work area as an HTML table: the statement table of the
// statement of claim, or any other work area with the fields it names.

#include <cmath>
#include <string>
#include <utility>

#include "platform/runtime/strings.h"
#include "program/output/html_escape.h"
#include "program/output/html_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string WidthText(double width) { return std::to_string(std::lround(width)); }

bool IsTextColumn(std::string_view field) { return rt::Upper(rt::AllTrim(field)) == "BTEXT"; }

}  // namespace

std::vector<rt::Value> QVHTM::HTMDATA(const std::vector<std::string>& names) const {
  return CurrentRecordValues(names, MissingField::kRaise);
}

std::string QVHTM::HTMBROWSE(std::string_view alias, std::vector<TableColumn> columns,
                             std::vector<std::string> headers, std::string_view title, double totalWidth,
                             std::string_view /*unused*/) {
  WorkAreaRows rows(alias);
  if (!rows.IsOpen()) return {};
  if (columns.empty()) columns = rows.AllColumns();
  if (headers.empty())
    for (const TableColumn& column : columns) headers.push_back(column.field);
  columns = FitColumnWidths(std::move(columns), totalWidth);

  std::vector<std::string> fieldNames;
  for (const TableColumn& column : columns) fieldNames.push_back(column.field);

  std::string html;
  if (!title.empty()) {
    html += kCrLf;
    html += "<P ALIGN=\"CENTER\"><FONT SIZE=\"6\">" + EntityMarkup(title) + "</FONT></P>";
    html += kCrLf;
  }
  html += kCrLf;
  html += "<TABLE BORDER=\"1\">";
  html += kCrLf;

  html += "\t<TR>\r\n";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string header = i < headers.size() ? headers[i] : std::string();
    html += "\t<TH WIDTH=\"" + WidthText(columns[i].width) + "\" nowrap><B><FONT FACE=\"Arial\">" +
            EntityMarkup(header) + "</FONT></B></TH>\r\n";
  }
  html += "\t</TR>\r\n";

  for (; !rows.AtEnd(); rows.Skip()) {
    const std::vector<rt::Value> values = HTMDATA(fieldNames);
    const std::string kind = TrimmedText(rows.Field("BART"));
    html += "\t<TR>\r\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TableCell cell = StatementCellText(values[i], kind, columns[i].field);
      std::string text = values[i].IsString() ? DataMarkup(cell.text) : cell.text;
      if (IsTextColumn(columns[i].field)) {
        const std::string second = EscapeHtmlText(TrimmedText(rows.Field("BTEXT2")));
        const std::string third = EscapeHtmlText(TrimmedText(rows.Field("BTEXT3")));
        if (!third.empty()) {
          text += "<br>" + second + "<br>" + third;
        } else if (!second.empty()) {
          text += "<br>" + second;
        }
      }
      html += "\t<TD WIDTH=\"" + WidthText(columns[i].width) + "\" nowrap " +
              (cell.number ? "align=\"RIGHT\"" : "align=\"LEFT\"") + "><FONT FACE=\"Arial\">" +
              EntityMarkup(text) + "</FONT></TD>\r\n";
    }
    html += "\t</TR>\r\n";
  }
  html += "</TABLE>\r\n\r\n";
  rows.Restore();
  return html;
}

QVHTM& QVHTM::BROWSEVIEW(std::string_view alias, std::vector<TableColumn> columns, std::vector<std::string> headers,
                         std::string_view title, double totalWidth, std::string_view unused) {
  PUTOUT_(HTMBROWSE(alias, std::move(columns), std::move(headers), title, totalWidth, unused));
  return *this;
}

}  // namespace quorvell
