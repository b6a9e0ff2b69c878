// Builds the default system folder from its text sources:
//
//   make_system_data <source folder> <output folder>
//
// Sources (UTF-8) in the source folder, files written to the output folder:
//   bzins.txt  -> bzins.qvd + bzins.dbt  the base-rate table, one row per
//                                         change, ascending by valid-from date
//   (layout)   -> FGGEN.QVD              the empty claim-file template with
//                                         every field of the claim-file layout
//   (layout)   -> sy_dbf.qvd             the library's table dictionary,
//                                         empty: the program opens its tables
//                                         itself
//   akv.txt    -> akv.txt                closing text of every statement
//   AGB.TXT    -> AGB.TXT                terms of use shown at first start
// The two texts are written in Windows-1252 with CR LF line ends, the tables
// by the system's own table engine with their text in the OEM code page, as
// the program reads them.
//
// bzins.txt: one row per line, "DD.MM.YYYY;rate;note" with the rate in
// percent written with a decimal comma ("-0,13"); the note may be left out.
// Blank lines and lines beginning with "#" are skipped.
//
// The tables' last-update date is the newest valid-from date, so that the
// same sources always give the same bytes. Any fault in a source stops the
// tool with a message naming file and line and exit status 1; nothing is
// ever written with a character Windows-1252 cannot hold.

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/path.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/value.h"
#include "library/data/dictionary_layout.h"
#include "program/calc/claim_layout.h"

namespace fs = std::filesystem;
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// A fault in a source, reported with its place.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path.string() + ": cannot be read");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw SourceError(path.string() + ": cannot be read");
  // A byte-order mark is no part of the text.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return bytes;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

// UTF-8 source text as Windows-1252 bytes; refuses what the code page lacks.
std::string ToCp1252(std::string_view utf8, const std::string& where) {
  std::optional<std::string> text = rt::Utf8ToCp1252Strict(utf8);
  if (!text) throw SourceError(where + ": not valid UTF-8, or a character Windows-1252 cannot hold");
  return *text;
}

// The lines of a text without their line ends (LF or CR LF).
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int ToInt(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// "DD.MM.YYYY", a real day.
std::optional<rt::Date> ParseDate(std::string_view s) {
  if (s.size() != 10 || s[2] != '.' || s[5] != '.') return std::nullopt;
  std::string_view dd = s.substr(0, 2), mm = s.substr(3, 2), yyyy = s.substr(6, 4);
  if (!AllDigits(dd) || !AllDigits(mm) || !AllDigits(yyyy)) return std::nullopt;
  int day = ToInt(dd), month = ToInt(mm), year = ToInt(yyyy);
  if (!rt::Date::IsValidYmd(year, month, day)) return std::nullopt;
  return rt::Date::FromYmd(year, month, day);
}

// A rate in percent: optional "-", digits, optionally "," and one or two
// digits ("2,5", "-0,13", "4").
std::optional<double> ParseRate(std::string_view s) {
  bool negative = false;
  if (s.starts_with('-')) {
    negative = true;
    s.remove_prefix(1);
  }
  std::string_view whole = s, fraction;
  if (std::size_t comma = s.find(','); comma != std::string_view::npos) {
    whole = s.substr(0, comma);
    fraction = s.substr(comma + 1);
    if (!AllDigits(fraction) || fraction.size() > 2) return std::nullopt;
  }
  if (!AllDigits(whole) || whole.size() > 9) return std::nullopt;
  long long hundredths = ToInt(whole) * 100;
  if (fraction.size() == 1) hundredths += ToInt(fraction) * 10;
  if (fraction.size() == 2) hundredths += ToInt(fraction);
  double rate = static_cast<double>(hundredths) / 100.0;
  return negative ? -rate : rate;
}

struct BaseRateRow {
  rt::Date validFrom;
  double rate = 0.0;
  std::string note;  // Windows-1252
};

std::vector<BaseRateRow> ReadBaseRates(const fs::path& source) {
  const std::string text = ReadFile(source);
  const dbf::Structure structure = quorvell::BaseRateStructure();
  const auto rateIt =
      std::find_if(structure.begin(), structure.end(), [](const dbf::FieldDef& f) { return f.name == "BZSATZ"; });
  if (rateIt == structure.end()) throw std::logic_error("the base-rate layout has no field BZSATZ");
  const dbf::FieldDef& rateField = *rateIt;
  std::vector<BaseRateRow> rows;
  int lineNumber = 0;
  for (const std::string& raw : SplitLines(text)) {
    ++lineNumber;
    const std::string where = source.string() + ":" + std::to_string(lineNumber);
    std::string_view line = Trim(raw);
    if (line.empty() || line.starts_with('#')) continue;

    std::vector<std::string_view> columns;
    for (std::size_t start = 0;;) {
      std::size_t semicolon = line.find(';', start);
      columns.push_back(Trim(line.substr(start, semicolon - start)));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    if (columns.size() < 2 || columns.size() > 3)
      throw SourceError(where + ": expected \"DD.MM.YYYY;rate;note\"");

    BaseRateRow row;
    std::optional<rt::Date> date = ParseDate(columns[0]);
    if (!date) throw SourceError(where + ": no valid date DD.MM.YYYY: \"" + std::string(columns[0]) + "\"");
    row.validFrom = *date;
    std::optional<double> rate = ParseRate(columns[1]);
    if (!rate) throw SourceError(where + ": no valid rate such as 1,27 or -0,88: \"" + std::string(columns[1]) + "\"");
    row.rate = *rate;
    // Checked here, so that a rate the field cannot hold stops the tool
    // before any file is written.
    char formatted[64];
    const auto written =
        std::to_chars(formatted, formatted + sizeof formatted, row.rate, std::chars_format::fixed, rateField.decimals);
    if (written.ec != std::errc() || written.ptr - formatted > rateField.length)
      throw SourceError(where + ": rate too wide for the field " + rateField.name + " N " +
                        std::to_string(rateField.length) + "." + std::to_string(rateField.decimals));
    if (columns.size() == 3) row.note = ToCp1252(columns[2], where);

    if (!rows.empty() && row.validFrom <= rows.back().validFrom)
      throw SourceError(where + ": dates must ascend, each later than the line before");
    rows.push_back(std::move(row));
  }
  if (rows.empty()) throw SourceError(source.string() + ": holds no rate");
  return rows;
}

// A UTF-8 text source as Windows-1252 with CR LF line ends.
std::string ConvertText(const fs::path& source) {
  const std::string text = ReadFile(source);
  const std::vector<std::string> lines = SplitLines(text);
  std::string out;
  int lineNumber = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ++lineNumber;
    out += ToCp1252(lines[i], source.string() + ":" + std::to_string(lineNumber));
    // Every line keeps its end; a last line without one stays without.
    if (i + 1 < lines.size() || text.ends_with('\n')) out += "\r\n";
  }
  return out;
}

std::string WindowsPath(const fs::path& native) {
  os::Result<std::string> windows = os::WindowsPathOf(native.string());
  if (!windows) throw std::runtime_error(native.string() + ": " + rt::Cp1252ToUtf8(windows.status().message()));
  return windows.value();
}

void WriteClaimTemplate(const fs::path& outDir) {
  dbf::CreateTable(WindowsPath(outDir / "FGGEN.QVD"), quorvell::ClaimFileStructure());
}

void WriteTableDictionary(const fs::path& outDir) {
  dbf::CreateTable(WindowsPath(outDir / "sy_dbf.qvd"), tessaral::kDictionaryStructure);
}

void WriteBaseRates(const fs::path& outDir, const std::vector<BaseRateRow>& rows) {
  const std::string path = WindowsPath(outDir / "bzins.qvd");
  dbf::CreateTable(path, quorvell::BaseRateStructure());
  os::Result<dbf::TableFile> opened = dbf::TableFile::Open(path, {.readOnly = false, .exclusive = true});
  if (!opened) throw std::runtime_error(path + ": " + rt::Cp1252ToUtf8(opened.status().message()));
  dbf::TableFile table = std::move(opened).value();
  for (const BaseRateRow& row : rows) {
    table.AppendBlank();
    table.PutField("BZVON", rt::Value(row.validFrom));
    table.PutField("BZSATZ", rt::Value::Float(rt::Round(row.rate, 2), 2));
    if (!row.note.empty()) table.PutField("TFELD", rt::Value(row.note));
  }
  table.Close();
}

int Run(const fs::path& sourceDir, const fs::path& outDir) {
  const std::vector<BaseRateRow> rates = ReadBaseRates(sourceDir / "bzins.txt");
  const std::string closingText = ConvertText(sourceDir / "akv.txt");
  const std::string terms = ConvertText(sourceDir / "AGB.TXT");

  fs::create_directories(outDir);
  const fs::path out = fs::canonical(outDir);

  // The tables are stamped with the newest valid-from date, not today.
  rt::ManualClock clock(rt::LocalTime{rates.back().validFrom});
  rt::ScopedClock useClock(clock);
  // Table text in the OEM code page, as the program keeps it.
  rt::ProcessSettings().ansi = false;

  WriteClaimTemplate(out);
  WriteTableDictionary(out);
  WriteBaseRates(out, rates);
  WriteFile(out / "akv.txt", closingText);
  WriteFile(out / "AGB.TXT", terms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_system_data <source folder> <output folder>\n";
    return 2;
  }
  try {
    return Run(fs::absolute(argv[1]), fs::absolute(argv[2]));
  } catch (const SourceError& e) {
    std::cerr << "make_system_data: " << e.what() << "\n";
  } catch (const rt::RuntimeError& e) {
    // Engine messages are German, in Windows-1252.
    std::cerr << "make_system_data: " << rt::Cp1252ToUtf8(e.what()) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "make_system_data: " << e.what() << "\n";
  }
  return 1;
}
