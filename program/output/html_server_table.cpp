// Any table as an HTML table, read through a data server of its own.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/data/db_server.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "program/output/html_escape.h"
#include "program/output/html_writer.h"

namespace quorvell {

namespace data = platform::data;
namespace rt = platform::runtime;

namespace {

struct Column {
  int field;           // position in the table
  std::string header;  // escaped
  double width;
};

std::string ColumnWidthText(double width) { return std::to_string(std::lround(width)); }

}  // namespace

QVHTM& QVHTM::BROWSEVIEW2(std::string_view table, std::string_view index, const std::vector<std::string>& fields,
                          std::string_view caption, double totalWidth, std::string_view filter) {
  // The server is the writer's own and is closed after the last line. An empty index or filter
  // leaves the server without one.
  data::DBSERVER server(rt::Value(std::string(table)), rt::Value(true));
  if (!index.empty()) server.SetIndex(rt::Value(std::string(index)));
  if (!filter.empty()) server.SetFilter(rt::Value(std::string(filter)));

  std::vector<Column> columns;
  double sum = 0;
  for (int field = 1; field <= server.FCount(); ++field) {
    const data::DataFieldRef described = server.DataFieldAt(rt::Value(static_cast<std::int64_t>(field)));
    const std::string header = rt::AllTrim(described->GetHyperLabel()->Caption());
    // The upper-cased, trimmed header is compared exactly with the selected names, so a name must
    // be given in upper case to match.
    const bool shown = fields.empty() || std::find(fields.begin(), fields.end(), rt::Upper(header)) != fields.end();
    if (!shown) continue;
    // For example, a field of length 10 with header "NAME" measures 11. Add a second column of 5,
    // so the sum is 16, and take a total width of 100. The loop below then gives (11+1)*100/16 =
    // 75 and (5+1)*100/16 = 37.5, which lround writes as 38.
    const double width = std::max<double>(described->FieldSpec()->Length(), static_cast<double>(header.size())) + 1;
    sum += width;
    columns.push_back({field, EscapeHtmlText(header), width});
  }
  // The widths in proportion, scaled to the total width (a step of one
  // more unit each, as the columns have always been measured).
  for (Column& column : columns) column.width = (column.width + 1) * totalWidth / sum;

  PUTOUT_("<P>");
  PUTOUT_("<TABLE  BORDER=\"1\">");
  PUTOUT_("<TR>");
  for (const Column& column : columns)
    PUTOUT_("<TH WIDTH=" + ColumnWidthText(column.width) + "><CENTER><B><FONT FACE=\"Arial\">" + column.header +
            "</FONT></B></CENTER></TH>");
  PUTOUT_("</TR>");
  // One row is written per record, from the top until end of file, in the order and under the
  // filter set above. Each value is escaped after it is turned into text.
  for (server.GoTop(); !server.EoF(); server.Skip()) {
    PUTOUT_("<TR>");
    for (const Column& column : columns)
      PUTOUT_("<TD WIDTH=" + ColumnWidthText(column.width) + "><FONT FACE=\"Arial\">" +
              EscapeHtmlText(rt::AsText(server.FieldGet(rt::Value(static_cast<std::int64_t>(column.field))))) +
              "</FONT></TD>");
    PUTOUT_("</TR>");
  }
  PUTOUT_("<CAPTION ALIGN=\"BOTTOM\"><FONT SIZE=1 FACE=\"Arial\">" + std::string(caption) + "</FONT>");
  PUTOUT_("</CAPTION>");
  PUTOUT_("</TABLE>");
  PUTOUT_("<P>");
  server.Close();
  return *this;
}

}  // namespace quorvell
