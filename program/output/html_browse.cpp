// The rows of a work area as an HTML table: the statement table of the
// statement of claim, or any other work area with the fields it names.

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/strings.h"
#include "program/output/html_escape.h"
#include "program/output/html_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

constexpr std::string_view kHtmlLineEnd = "\r\n";

std::string WidthText(double width) { return std::to_string(std::lround(width)); }

bool IsTextColumn(std::string_view field) { return rt::Upper(rt::AllTrim(field)) == "BTEXT"; }

}  // namespace

std::vector<rt::Value> QVHTM::HTMDATA(const std::vector<std::string>& names) const {
  return CurrentRecordValues(names, MissingField::kRaise);
}

void QVHTM::BrowseTable_(std::string_view alias, std::vector<TableColumn> columns, std::vector<std::string> headers,
                         std::string_view title, double totalWidth, const TablePieces& put) const {
  WorkAreaRows rows(alias);
  if (!rows.IsOpen()) return;
  if (columns.empty()) columns = rows.AllColumns();
  if (headers.empty())
    for (const TableColumn& column : columns) headers.push_back(column.field);
  columns = FitColumnWidths(std::move(columns), totalWidth);

  std::vector<std::string> fieldNames;
  std::vector<bool> textColumn;
  for (const TableColumn& column : columns) {
    fieldNames.push_back(column.field);
    textColumn.push_back(IsTextColumn(column.field));
  }
  // Each field is found once; one the work area lacks is the engine's
  // error, raised as the first row is read.
  StatementRowReader reader(rows, fieldNames);
  bool lacksField = false;
  for (std::size_t i = 0; i < reader.Columns(); ++i) lacksField = lacksField || !reader.Found(i);

  // The piece handed on: the table's head, then one row at a time.
  std::string html;
  if (!title.empty()) {
    html += kHtmlLineEnd;
    html += "<P ALIGN=\"CENTER\"><FONT SIZE=\"6\">" + EntityMarkup(title) + "</FONT></P>";
    html += kHtmlLineEnd;
  }
  html += kHtmlLineEnd;
  html += "<TABLE BORDER=\"1\">";
  html += kHtmlLineEnd;

  html += "\t<TR>\r\n";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string header = i < headers.size() ? headers[i] : std::string();
    html += "\t<TH WIDTH=\"" + WidthText(columns[i].width) + "\" nowrap><B><FONT FACE=\"Arial\">" +
            EntityMarkup(header) + "</FONT></B></TH>\r\n";
  }
  html += "\t</TR>\r\n";
  put(html);

  // Each column's cell openings, aligned left and right.
  std::vector<std::string> openLeft;
  std::vector<std::string> openRight;
  for (const TableColumn& column : columns) {
    const std::string open = "\t<TD WIDTH=\"" + WidthText(column.width) + "\" nowrap ";
    openLeft.push_back(open + "align=\"LEFT\"><FONT FACE=\"Arial\">");
    openRight.push_back(open + "align=\"RIGHT\"><FONT FACE=\"Arial\">");
  }

  for (; !rows.AtEnd(); rows.Skip()) {
    if (lacksField) (void)HTMDATA(fieldNames);
    reader.Read();
    html.clear();
    html += "\t<TR>\r\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string_view text = reader.Text(i);
      const bool isString = reader.IsText(i);
      html += reader.IsNumber(i) ? openRight[i] : openLeft[i];
      // Texts of the table as data; numbers and dates as they stand.
      if (isString) {
        AppendDataEntities(html, text);
      } else {
        AppendEntityMarkup(html, text);
      }
      if (textColumn[i]) {
        // The continuation lines, as plain text.
        if (!reader.Third().empty()) {
          html += "<br>";
          AppendTextEntities(html, reader.Second());
          html += "<br>";
          AppendTextEntities(html, reader.Third());
        } else if (!reader.Second().empty()) {
          html += "<br>";
          AppendTextEntities(html, reader.Second());
        }
      }
      html += "</FONT></TD>\r\n";
    }
    html += "\t</TR>\r\n";
    put(html);
  }
  put("</TABLE>\r\n\r\n");
  rows.Restore();
}

std::string QVHTM::HTMBROWSE(std::string_view alias, std::vector<TableColumn> columns,
                             std::vector<std::string> headers, std::string_view title, double totalWidth,
                             std::string_view /*unused*/) {
  std::string html;
  BrowseTable_(alias, std::move(columns), std::move(headers), title, totalWidth,
               [&html](std::string_view piece) { html.append(piece); });
  return html;
}

QVHTM& QVHTM::BROWSEVIEW(std::string_view alias, std::vector<TableColumn> columns, std::vector<std::string> headers,
                         std::string_view title, double totalWidth, std::string_view unused) {
  if (!LDIRECT_) {
    // The buffer takes the table whole or not at all.
    PUTOUT_(HTMBROWSE(alias, std::move(columns), std::move(headers), title, totalWidth, unused));
    return *this;
  }
  // The file takes the table a row at a time, and the line end PUTOUT_
  // puts after it; a table that was not written gets none.
  bool written = false;
  const WriterErrorReport report = Report_();
  BrowseTable_(alias, std::move(columns), std::move(headers), title, totalWidth,
               [&](std::string_view piece) {
                 WriteDocumentBytes(NHANDLE_, NOFFSET_, piece, report);
                 written = true;
               });
  if (written) WriteDocumentBytes(NHANDLE_, NOFFSET_, kHtmlLineEnd, report);
  return *this;
}

}  // namespace quorvell
