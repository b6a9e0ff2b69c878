#pragma once
// QVRTF, the program's RTF document writer. One writer writes one document
// from start to end: the constructor writes the header (fonts, colours, the
// information group) and the page set-up, the row and paragraph methods
// write the body, RTFOUTPUT closes the document and delivers it.
//
// Two modes, fixed by the constructor: with a file name every piece goes
// straight into that file; without one the document collects in a memory
// buffer of at most 64000 bytes. Every piece goes through PUTOUT_, which
// drops a piece made only of blanks, tabs, carriage returns and line feeds.
//
// Texts given to the writer are RTF as they stand (a caller may embed
// control words); texts from outside the program pass through RtfDataText
// (rtf_cell.h) before they reach a cell.
//
// Tables are laid out by the table layouts given to the constructor: lists
// of column widths in percent of the text width, numbered from 1. For each
// layout the writer keeps a row definition per page set-up, the text
// "\trowd\trgaph72\trleft-72" followed by ";\cellx<edge>" per column (the
// ";" only separate the columns for TABLEROW).
//
// A failure is reported through ERRORMSG: a task-modal box "RTF-Fehler"
// with "Das Dokument konnte nicht geschrieben werden: " and the text, then
// platform::runtime::Break leaves the operation. The owner catches it and
// still calls DESTROY, which closes an output file that the broken-off run
// left open.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"
#include "platform/runtime/value.h"
#include "program/output/document_output.h"
#include "program/output/rtf_cell.h"
#include "program/output/statement_rows.h"
#include "program/output/table_rows.h"

namespace quorvell {

// Column widths in percent of the text width.
using RtfLayout = std::vector<int>;
// {paper width, paper height, left, right, top, bottom margin}, in twips as
// decimal texts.
using RtfPage = std::array<std::string, 6>;
// The same in millimetres, as a caller gives it.
using RtfPageMm = std::array<double, 6>;

// The columns' right edges in twips for a layout on a page: the text width
// (paper width less both margins) is cut into hundredths (whole twips, the
// rest dropped); each column ends its percentage further on, the last one
// at least at the full text width. The result holds one element: the edges.
std::vector<std::vector<long>> MKRTFTABLE(const RtfLayout& layout, const RtfPage& page);
// One row-definition text per list of edges.
std::vector<std::string> MKRTFLIST(const std::vector<std::vector<long>>& edgeLists);

// The rows of a table as the table writer reads them (one source serves
// every writer's table printer; RTFBROWSE reads a work area through
// WorkAreaRows, statement_rows.h).
using RtfRowSource = TableRowSource;

// The RTF writer's state: the target (file or buffer), the page and row
// layouts in use and the text width. The writer derives from it; its tests
// reach it through State().
struct RtfWriterState {
  bool LDIRECT_ = false;
  DocumentFile HFILE_;
  std::string CBUFFER_;
  bool LOPEN_ = false;
  std::vector<std::vector<std::string>> AROWDEFP_;
  std::vector<std::vector<std::string>> AROWDEFL_;
  std::string CORIENT_;
  RtfPage APAGEP_;
  RtfPage APAGEL_;
  std::vector<std::vector<std::string>> AROWDEF_;
  std::vector<std::vector<std::string>> AROWDEFPM_;
  std::vector<std::vector<std::string>> AROWDEFLM_;
  RtfPage APAGEPM_;
  RtfPage APAGELM_;
  bool LMIRROR_ = false;
  long NTEXTWIDTH_ = 0;
  std::string CTITLEPG_;
  // Bytes written to the output file so far (file mode).
  std::uint64_t NWRITTEN_ = 0;
};

class QVRTF : protected RtfWriterState {
 public:
  // File name empty: buffer mode. Layouts missing: "Fehler 10". Orientation
  // "P" (portrait) or anything else (landscape), A4 unless a page in mm is
  // given ({width, height, left, right, top, bottom} of the page as the
  // orientation names it). Font and size (half points) are the document's
  // default. Mirror margins exchange left and right margin on odd pages.
  // Title-page mode 1 gives the first page of the section a layout of its
  // own (\titlepg); other modes add nothing.
  explicit QVRTF(const std::string& fileName = {}, std::optional<std::vector<RtfLayout>> layouts = std::nullopt,
                 const std::string& orientation = "P", const std::string& font = "0",
                 const std::string& size = "20", std::optional<RtfPageMm> pageMm = std::nullopt, bool mirror = false,
                 int titlePageMode = 0);
  virtual ~QVRTF() = default;
  QVRTF(const QVRTF&) = delete;
  QVRTF& operator=(const QVRTF&) = delete;

  // --- error report, delivery, clean-up --------------------------------
  [[noreturn]] void ERRORMSG(const std::string& text = {});
  // ERRORMSG as the shared output functions (document_output.h) take it.
  WriterErrorReport Report_();
  bool ERROR() const { return LERROR_; }
  const std::string& ERRORSTRING() const { return CERROR_; }

  // Closes the document when still open and delivers it: "E" opens the
  // named file with the shell (the only target in file mode); in buffer
  // mode "F" writes the buffer to the named file, "T" shows it through a
  // temporary .RTF file, "S" returns it, "C" and "D" do nothing. A target
  // of two or more characters is the file name, with the target "F"; an
  // empty target is "T", an empty name "doc.rtf". The result is the
  // document for "S", empty otherwise.
  std::string RTFOUTPUT(std::string target = "T", std::string fileName = "doc.rtf", bool unused = false);
  // Writes the closing brace once; in file mode then closes the file.
  QVRTF& RTFCLOSE();
  // The memory buffer (empty in file mode).
  const std::string& GETCODE() const { return CBUFFER_; }
  // Closes an output file that a run broken off by an error left open; the
  // incomplete file stays on disk.
  QVRTF& DESTROY();

  // --- page set-up and paging ------------------------------------------
  // Writes the page set-up for the orientation ("P" exactly: portrait) and
  // puts the matching row definitions in force.
  QVRTF& SETORIENTATION(const std::string& orientation);
  // Rows per page; nullopt (no number) sets 38.
  QVRTF& PAGELEN(std::optional<int> rows);
  int MAXROW() const { return NMAXROW_; }
  int CURROW() const { return NCURROW_; }
  QVRTF& ADDPAGE();
  QVRTF& NEWPAGE();
  QVRTF& EMPTYROW();
  QVRTF& LNBREAK();
  QVRTF& SETLINESPACE(const std::string& spacing);

  // --- sections, columns, headers, footers and marks --------------------
  QVRTF& ADDSECTION();
  // Count "0" a plain section break, "1" a one-column section, any other a
  // section of that many columns; with "2" the type "A" (narrow first
  // column), "B" (narrow second) or "AB" sets the widths.
  QVRTF& SETCOLUMNS(const std::string& count = "1", const std::string& type = {});
  QVRTF& BRKCOL();
  // Open a header or footer group that CLOSETAG closes.
  QVRTF& OPENHEADER(const std::string& control = {}, const std::string& alignment = "l");
  QVRTF& OPENFOOTER(const std::string& control = {}, const std::string& alignment = "l");
  QVRTF& CLOSETAG();
  QVRTF& PAGEHEADER(const std::string& text);
  QVRTF& PAGEFOOTER(const std::string& text);
  QVRTF& FOOTNOTE(const std::string& text);
  QVRTF& BOOKMARK(const std::string& name, const std::string& text = {});
  QVRTF& HIDDENTEXT(const std::string& text);
  QVRTF& HYPERLINK(const std::string& address);
  // The shown text, underlined in blue, links to the bookmark.
  QVRTF& LINKPAGE(const std::string& shown, const std::string& bookmark, const std::string& tail = {});
  // Copies the file's bytes into the document (file mode only).
  QVRTF& READFILE(const std::string& fileName);
  // Copies the file's lines into the document, joined without separators.
  QVRTF& BITMAP(const std::string& fileName);

  // --- rows, paragraphs and text ---------------------------------------
  // One table row of the cells on the layout (from 1), counted as one row
  // of the page; layout 0 without cells is an empty paragraph, not counted.
  QVRTF& TABLEROW(int layout, const std::vector<RTFCELL>& cells);
  // The cell as one paragraph across the text width; not counted.
  QVRTF& WRITELINE(const RTFCELL& cell);
  QVRTF& WRITETEXT(const std::string& text);
  // A framed paragraph at a position on the page: columns of 108 twips,
  // rows, widths and heights of 194 twips, from 850 twips off the corner.
  QVRTF& WRITEROWCOL(double row, double column, double width, double height, const std::string& text);

  // Writes the rows as a paged table: on every page the line "Seite" with
  // the page number and the header row on layout 1 and 3, then one row per
  // record on layout 3 (amounts right-aligned, zero amounts blank by the
  // row kind in BART, the texts of BTEXT2 and BTEXT3 as further lines of
  // the second cell); "Seite n folgt ..." and a page break when the page is
  // full, "Ende der Forderungsaufstellung." after the last row. Field values
  // that are texts pass through RtfDataText. No headers: the field names
  // serve. No rows: nothing is written.
  QVRTF& BrowseRows(RtfRowSource& rows, const std::vector<std::string>& fieldNames,
                    const std::vector<std::string>& headers);

  // --- the statement table of a work area (rtf_browse.cpp) -------------
  // The values of the named fields in the current record of the selected
  // work area, in order; a name the work area lacks gives nil.
  std::vector<platform::runtime::Value> RTFDATA(const std::vector<std::string>& names) const;
  // The work area of the alias (trailing blanks and letter case do not
  // matter) as the paged table of BrowseRows, from its first record. The
  // columns name the fields (their widths are not used: the table takes
  // the writer's third layout); no columns: every field of the work area.
  // The selected work area and the table's record are the same afterwards
  // as before, also when an error broke the table off. An alias that is not
  // open writes nothing. The result is the empty text.
  std::string RTFBROWSE(std::string_view alias, const std::vector<TableColumn>& columns = {},
                        const std::vector<std::string>& headers = {});
  // RTFBROWSE, its result written through PUTOUT_. Title, total width and
  // the sixth argument have no effect.
  QVRTF& BROWSEVIEW(std::string_view alias, const std::vector<TableColumn>& columns = {},
                    const std::vector<std::string>& headers = {}, std::string_view title = {},
                    double totalWidth = 0, std::string_view unused = {});

  // --- output primitive ------------------------------------------------
  void PUTOUT_(std::string_view text);
  void BUFOUT_(std::string_view text);

  // The fields callers may read and write.
  bool LERROR_ = false;
  std::string CERROR_;
  int NPAGE_ = 1;
  std::string CLINESPACE_ = "0";
  int NMAXROW_ = 38;
  int NCURROW_ = 0;

 protected:
  // The line end written after pieces of the document.
  static constexpr const char* kLineEnd = "\r\n";
  // Writes bytes to the output file as they are (file mode).
  void WriteFile_(std::string_view bytes);
  // The cell's content part of a table row, appended to the row; the same
  // with a text in place of the cell's own; and a paragraph up to its text.
  void AppendCellContent_(std::string& row, const RTFCELL& cell) const;
  void AppendCellText_(std::string& row, const RTFCELL& cell, std::string_view text) const;
  // The parts of AppendCellText_ before and after the text. The opening
  // depends on the cell's format and whether its text is empty only.
  void AppendCellOpening_(std::string& row, const RTFCELL& cell, bool emptyText) const;
  void AppendCellClosing_(std::string& row, const RTFCELL& cell, bool emptyText) const;
  // The row definition of a table row of the cells on a layout (from 1):
  // the layout's, with each cell's vertical alignment, styles and borders;
  // "Fehler 11" for a layout that is not defined, "Fehler 12" for more
  // cells than it has columns.
  std::string RowDefinition_(int layout, const std::vector<RTFCELL>& cells);
  // A table row of TABLEROW (layout above 0) up to its end: the definition
  // and the cells' contents; "Fehler 13" for a content that is neither text
  // nor code block.
  std::string TableRowText_(int layout, const std::vector<RTFCELL>& cells);
  // Ends a table row begun with its definition and written on with its
  // cells' contents: writes it and counts it as a row of the page.
  void EndRow_(std::string& row);
  std::string ParagraphStart_(const RTFCELL& cell) const;
  // Opens a file the writer copies from; one that cannot be opened is
  // reported.
  platform::os::File OpenSource_(const std::string& fileName);
};

}  // namespace quorvell
