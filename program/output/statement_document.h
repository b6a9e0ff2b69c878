#pragma once
// The statement of claim ("Forderungsaufstellung") as the three statement
// functions (HTML, PDF, RTF) write it: what they share. Each format drives
// its own writer section by section; the columns of the statement table,
// the fixed texts, the result lines and the document's name are the same
// for all of them and are kept here.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "program/output/statement_rows.h"

namespace quorvell {

// The eight arguments of a statement function, in their order.
struct StatementArguments {
  bool toFile = true;   // true: a file in the temporary folder, opened; false: the writer's memory
  bool details = false;  // accepted and not read
  int methodCode = 0;    // global day-count method; above 0: the method line is written
  std::string methodText;
  int orderCode = 0;     // global allocation order; above 0: the allocation line is written
  std::string orderText;
  std::string reference;  // internal file reference; not empty: the reference lines are written
  platform::runtime::Date date;  // calculation date
};

// One column of the statement table: its field, its header in HTML (lines
// broken by "<br>") and in PDF (lines broken by CR LF), its width in pixels
// (HTML, also given to the RTF writer) and in millimetres (PDF).
struct StatementColumn {
  std::string_view field;
  std::string_view htmlHeader;
  std::string_view pdfHeader;
  int htmlWidth;
  int pdfWidth;
};

inline constexpr std::array<StatementColumn, 11> kStatementColumns = {{
    {"BDATUM", "Datum", "\r\nDatum", 88, 20},
    {"BTEXT", "Buchungstext", "\r\nBuchungstext", 315, 60},
    {"HNR", "HF-<br>Nr.", "HF-\r\nNr.", 88, 10},
    {"BBETRAG", "Betrag<br>EUR", "\r\nBetrag\r\nEUR", 100, 25},
    {"TZSATZ", "Total-<br>Zinssatz<br>%", "Total-\r\nZins-\r\nsatz %", 44, 12},
    {"HBETRAG", "Hauptsache<br>EUR", "\r\nHauptsache\r\nEUR", 100, 25},
    {"HZINSEN", "Zinsen aus<br>Hauptsache<br>EUR", "Zinsen aus\r\nHauptsache\r\nEUR", 100, 25},
    {"KOSTENVZ", "Kosten/Ausl.<br>verzinsl.<br>EUR", "Kosten/Ausl.\r\nverzinsl.\r\nEUR", 100, 25},
    {"KZINSEN", "Zinsen aus<br>Kosten/Ausl.<br>EUR", "Zinsen aus\r\nKosten/Ausl.\r\nEUR", 100, 25},
    {"KOSTENUZ", "Kosten/Ausl.<br>zinslos<br>EUR", "Kosten/Ausl.\r\nzinslos\r\nEUR", 100, 25},
    {"GBETRAG", "Gesamt-<br>forderung<br>EUR", "Gesamt-\r\nforderung\r\nEUR", 100, 25},
}};

enum class StatementFormat { kHtml, kPdf, kRtf };

// The column list handed to the table printer: field and width (pixels for
// HTML and RTF, millimetres for PDF).
std::vector<TableColumn> StatementTableColumns(StatementFormat format);
// The header list: HTML as it stands, PDF with CR LF, RTF with "|" in place
// of each "<br>".
std::vector<std::string> StatementTableHeaders(StatementFormat format);

// The RTF writer's table layouts, in percent of the text width: one column,
// two halves, the eleven statement columns, four quarters.
std::vector<std::vector<int>> StatementRtfLayouts();

inline constexpr std::string_view kStatementAlias = "Tm_Fggen";
inline constexpr std::string_view kStatementTitle = "Forderungsaufstellung";
inline constexpr std::string_view kReferenceRequest = "Bitte im Schriftverkehr stets angeben:";
inline constexpr std::string_view kReferencePrefix = "Internes Az.: ";

// Whether the last calculation run reached its end (the application
// object's CALCCOMPLETE; an object without it counts as not). A run that
// was cancelled, or one that never set its results, leaves on the object
// the figures of an earlier run: they must not be printed.
bool LastRunComplete();

// The lines under the table, as plain text.
struct StatementResults {
  // In order: the total claim and one day's interest (only after a
  // completed run), the day-count method (code above 0), the allocation
  // order (code above 0).
  std::vector<std::string> lines;
  // The credit line after a completed run with an overpayment above 0;
  // empty otherwise.
  std::string credit;
};
StatementResults GetStatementResults(const StatementArguments& arguments);

// The document's name for the extension ("HTM", "PDF", "RTF"): the
// temporary folder, the tick count as an unsigned decimal number, "." and
// the extension; the empty text when the document is not to go to a file.
// nullopt when it is to go to a file but there is no usable temporary
// folder: it must then not be written anywhere else.
std::optional<std::string> StatementDocumentName(bool toFile, std::string_view extension);
// The message for that case, in the words of the writers' error 101.
std::string NoTempFolderMessage(std::string_view extension);

// Removes a document that could not be written whole; nothing for an
// empty name.
void DiscardDocument(const std::string& name);

// One run of a statement function with a writer of the type Writer: `make`
// creates the writer in the optional for the document's name (empty: the
// writer keeps the document in its memory); without a usable temporary
// folder the writer reports NoTempFolderMessage; `write` writes the
// statement; `output` (the writer's delivery) opens the named file ("E"),
// or, from memory, shows the document ("T"). A writer error is shown by the
// writer and ends the run. The writer is destroyed however the run ends,
// which closes its document file; a run that did not reach its delivery
// (a writer error, or an engine error on its way to the error handler)
// removes the partly written file, so that no broken document is left.
template <typename Writer, typename Make, typename Write>
void RunStatement(bool toFile, std::string_view extension, Make make, Write write,
                  std::string (Writer::*output)(std::string, std::string, bool)) {
  const std::optional<std::string> name = StatementDocumentName(toFile, extension);

  std::optional<Writer> writer;
  bool delivered = false;
  struct End {
    std::optional<Writer>& writer;
    const std::optional<std::string>& name;
    const bool& delivered;
    ~End() {
      if (!writer) return;  // no writer, no file of its own
      writer->DESTROY();
      writer.reset();
      if (!delivered && name) DiscardDocument(*name);
    }
  } end{writer, name, delivered};

  try {
    make(writer, name.value_or(std::string()));
    if (!name) writer->ERRORMSG(NoTempFolderMessage(extension));
    write(*writer);
    if (toFile) {
      ((*writer).*output)("E", *name, false);
    } else {
      ((*writer).*output)("T", {}, false);
    }
    delivered = true;
  } catch (const platform::runtime::Break&) {
    // The writer has shown its error; the document is abandoned.
  }
}

}  // namespace quorvell
