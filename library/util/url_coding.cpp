/*
 * Turns text into URL and form-data escapes and back, and writes an open work area as an HTML
 * table file. HTMLBrowFile opens a WorkAreaRows reader on the alias and picks the columns, either
 * from the argument or from the work area's structure. FitColumnWidths sizes them, TableDocument
 * renders every record, the reader restores the record and selection, and the document goes to a
 * tick-count-named file in the temporary folder, which may then be opened. The Author META line
 * comes from one process-wide text that SetHtmlAuthorLine changes and every later table file uses.
 */
#include "library/util/url_coding.h"

#include <cmath>
#include <vector>

#include "library/util/folders.h"
#include "library/util/message_box.h"
#include "library/util/text_conversion.h"
#include "library/util/work_area_rows.h"
#include "platform/os/debug.h"
#include "platform/os/file.h"
#include "platform/os/shell.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace os = platform::os;
namespace rt = platform::runtime;
using rt::Value;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Escape tests each character with find, so the commas between the listed characters are escaped
// as well, and the header's list includes the comma.
constexpr std::string_view kEscaped = " ,+,=,/,~,%,?";
constexpr std::string_view kHtmlLineEnd = "\r\n";

// A function-local static holds the author text. It is shared by HtmlAuthorLine, SetHtmlAuthorLine
// and TableDocument, and it is empty until first set.
std::string& AuthorLine() {
  static std::string author;
  return author;
}

// The rows of a column list as columns: element 1 the field name, element 3
// the base width; a row without them gives an empty name or width.
std::vector<TableColumn> ColumnRows(const Value& columns) {
  std::vector<TableColumn> result;
  // A columns argument that is not an array gives no columns, and HTMLBrowFile then falls back to
  // the work area's structure.
  if (!columns.IsArray()) return result;
  for (const Value& row : *columns.AsArray()) {
    TableColumn column;
    if (row.IsArray()) {
      const rt::Array& elements = *row.AsArray();
      if (!elements.empty() && elements[0].IsString()) column.field = elements[0].AsString();
      if (elements.size() >= 3 && elements[2].IsNumeric()) column.width = elements[2].AsNumber();
    }
    result.push_back(std::move(column));
  }
  return result;
}

std::vector<std::string> FieldNames(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  for (const TableColumn& column : columns) names.push_back(column.field);
  return names;
}

// Numbers keep their own decimal count. Strings lose trailing blanks before DataMarkup. Logicals
// and every other type go through their text form and EscapeHtmlText. Nil gives an empty cell.
std::string CellText(const Value& value) {
  switch (value.type()) {
    case rt::Type::Integer:
    case rt::Type::Float:
      return rt::FormatNumber(value.AsNumber(), value.Decimals());
    case rt::Type::Date:
      return rt::DToC(value.AsDate());
    case rt::Type::String:
      return DataMarkup(rt::RTrim(value.AsString()));
    case rt::Type::Nil:
      return {};
    default:
      return EscapeHtmlText(rt::AsText(value));
  }
}

// Rounds half away from zero, so a width of 12.5 becomes "13" and 12.4 becomes "12".
std::string WidthText(double width) { return std::to_string(std::lround(width)); }

// Expects the reader on the first record and leaves it at the end. Every line, including the blank
// ones, ends in CR LF.
std::string TableDocument(WorkAreaRows& rows, const std::vector<TableColumn>& columns, const std::string& title) {
  const std::vector<std::string> names = FieldNames(columns);

  std::string html;
  auto line = [&html](std::string_view text) {
    html += text;
    html += kHtmlLineEnd;
  };
  line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">");
  line("<HTML>");
  line("");
  line("<HEAD>");
  line("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;CHARSET=iso-8859-1\">");
  line("<META NAME=\"GENERATOR\" Content=\"" + Ansi2Html("QV-Dalmerin") + "\">");
  line("<META NAME=\"Author\" Content=\"" + EscapeHtmlAttribute(AuthorLine()) + "\">");
  line("<TITLE>" + Ansi2Html(title) + "</TITLE>");
  line("</HEAD>");
  line("");
  line("<BODY>");
  line("<P ALIGN=\"CENTER\"><FONT SIZE=\"6\">" + Ansi2Html(title) + "</FONT></P>");
  line("<TABLE BORDER=\"1\">");
  line("\t<TR>");
  for (const TableColumn& column : columns)
    line("\t<TD WIDTH=\"" + WidthText(column.width) + "\"><B><FONT FACE=\"Arial\">" +
         Ansi2Html(EscapeHtmlText(column.field)) + "</FONT></B></TD>");
  line("\t</TR>");
  // CurrentRecordValues reads the current work area, which the reader selected. values[i] matches
  // columns[i] because names was built from the same columns in the same order.
  for (; !rows.AtEnd(); rows.Skip()) {
    const std::vector<Value> values = CurrentRecordValues(names, MissingField::kRaise);
    line("\t<TR>");
    for (std::size_t i = 0; i < columns.size(); ++i)
      line("\t<TD WIDTH=\"" + WidthText(columns[i].width) + "\"><FONT FACE=\"Arial\">" +
           Ansi2Html(CellText(values[i])) + "</FONT></TD>");
    line("\t</TR>");
  }
  line("</TABLE>");
  line("");
  line("</BODY>");
  line("</HTML>");
  return html;
}

// Answers false when the file cannot be created as well as when the write fails.
bool WriteFile(const std::string& name, std::string_view content) {
  auto file = os::File::Create(name, os::Creation::kAlways);
  return file && file->WriteAt(0, content);
}

}  // namespace

int ToDigit_(std::string_view character) {
  if (character.empty()) return 0;
  const char c = character[0];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The unsigned code keeps bytes of 128 and above from going negative, both for the test and
    // for the table index. For example, byte 0xC4 gives "%C4" and "?" (63) gives "%3F".
    const auto code = static_cast<unsigned char>(c);
    if (c == ' ') {
      out += '+';
    } else if (code >= 128 || kEscaped.find(c) != std::string_view::npos) {
      out += '%';
      out += kHexDigits[code >> 4];
      out += kHexDigits[code & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnEscape(std::string_view text) {
  // The pluses become blanks before any "%" is decoded. Because of that order, "a%2Bb+c" ends as
  // "a+b c" and not "a b c".
  const std::string plain = rt::StrTran(text, "+", " ");
  std::string out;
  out.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] != '%') {
      out += plain[i];
      continue;
    }
    // Missing digits at the end count as 0, so a trailing "%4" gives 4*16+0 = 64. Skipping two
    // characters past the end simply ends the loop.
    const std::string_view rest = std::string_view(plain).substr(i + 1);
    const int high = ToDigit_(rest.substr(0, 1));
    const int low = rest.size() > 1 ? ToDigit_(rest.substr(1, 1)) : 0;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

const std::string& HtmlAuthorLine() { return AuthorLine(); }
void SetHtmlAuthorLine(std::string author) { AuthorLine() = std::move(author); }

bool HTMLBrowFile(const Value& alias, const Value& columns, const Value& title, const Value& scale,
                  const Value& /*reserved*/, const Value& show) {
  if (!alias.IsString()) return false;
  WorkAreaRows rows(alias.AsString());
  if (!rows.IsOpen()) {
    // A developer's aid: the console tells which call went wrong.
    os::DebugOutput("FEHLER\r\n");
    return false;
  }
  // A scale that is not a number, or is 0, leaves the fitted widths unscaled.
  const double totalWidth = scale.IsNumeric() ? scale.AsNumber() : 0;
  std::vector<TableColumn> given = ColumnRows(columns);
  if (given.empty()) given = rows.AllColumns();
  const std::vector<TableColumn> widths = FitColumnWidths(std::move(given), totalWidth);
  const std::string document = TableDocument(rows, widths, title.IsString() ? title.AsString() : std::string());
  // Puts the record and selection back before the file is written. If TableDocument throws, the
  // reader's destructor does the same.
  rows.Restore();

  // Without a temporary folder nothing is written in its place.
  const std::string folder = GetTempDirectory();
  // The file name is the tick count, so two calls in the same tick write the same file.
  const std::string name = folder + std::to_string(rt::TickCount()) + ".HTM";
  if (folder.empty() || !WriteFile(name, document)) {
    Info__("couldn´t create file "_a + name + "!");
    return false;
  }
  // Only a logical false suppresses opening; a missing or non-logical show opens the file.
  if (!show.IsLogical() || show.AsLogical()) os::ShellOpen("open", name, os::kShowNormal);
  return true;
}

Value HTMLDataFile(const Value& columns) {
  rt::Array values;
  // Reads the current record of whatever work area is currently selected, with no alias involved.
  // A name that is no field raises the engine's error.
  for (Value& value : CurrentRecordValues(FieldNames(ColumnRows(columns)), MissingField::kRaise))
    values.push_back(std::move(value));
  return Value(std::move(values));
}

}  // namespace tessaral
