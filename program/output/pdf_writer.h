#pragma once
// QVPDF, the program's PDF writer. It writes a PDF 1.3 document by itself:
// pages of one size, the fourteen standard Type 1 fonts, lines, rectangles,
// text, grey and RGB colours, JPEG and PNG images. One writer serves one
// document: created with an output file name (every line goes straight into
// that file) or without one (the document collects in a memory buffer of at
// most 64000 bytes), opened, filled page by page, closed, delivered and
// destroyed within one output run.
//
// Every object is written the moment it is created and its byte offset
// recorded; only the page tree, object 1, is written last. Each page takes
// three consecutive objects: page dictionary, content stream, length object.
// Coordinates are user units from the top-left corner; every content stream
// starts with a line that scales by the unit and moves the origin to the top
// edge, so ordinates are written negated.
//
// A failure is reported through ERRORMSG: a task-modal box "PDF-Fehler"
// with "Das Dokument konnte nicht geschrieben werden: " and the text, then
// platform::runtime::Break leaves the operation. The owner catches it and
// still calls DESTROY.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"
#include "platform/runtime/value.h"
#include "program/output/document_output.h"
#include "program/output/pdf_objects.h"
#include "program/output/statement_rows.h"

namespace quorvell {

// A file the writer reads besides its output (a font-width table or an
// image while it is read), with its read position.
struct PdfScratchFile {
  platform::os::File file;
  std::uint64_t position = 0;
};

// A row of the standard-font list: key (family in lower case plus style
// letters, stored upper case) and the base font name.
struct PdfCoreFont {
  std::string key;
  std::string name;
};

// Advance widths of the 256 character codes, in thousandths of the font
// size.
using PdfCharWidths = std::array<std::int16_t, 256>;

// A row of the used-font list; its position (from 1) is the font number
// (/F1, /F2 ...).
struct PdfUsedFont {
  std::string name;
  int number = 0;
  std::optional<PdfCharWidths> widths;
};

// The frame of a text cell: the number 1 frames the whole cell; a text of
// the letters "L", "T", "R" and "B" draws those edges (left, top, right,
// bottom); anything else draws no frame. A wrapped cell knows only numbers:
// any number above 0 frames the block, a text counts as 0.
class PdfBorder {
 public:
  PdfBorder(int frame = 0) : frame_(frame) {}                                     // NOLINT
  PdfBorder(const char* edges) : PdfBorder(std::string(edges ? edges : "")) {}     // NOLINT
  PdfBorder(std::string edges) : edges_(std::move(edges)), isText_(true) {        // NOLINT
    for (char c : edges_) edgeLetters_ |= EdgeBit(c);
  }
  bool isText() const { return isText_; }
  int frame() const { return isText_ ? 0 : frame_; }
  const std::string& edges() const { return edges_; }
  // Whether the text names the edge of the letter ("L", "T", "R" or "B").
  bool hasEdge(char letter) const { return (edgeLetters_ & EdgeBit(letter)) != 0; }

 private:
  static unsigned EdgeBit(char letter) {
    switch (letter) {
      case 'L': return 1;
      case 'T': return 2;
      case 'R': return 4;
      case 'B': return 8;
      default: return 0;
    }
  }

  int frame_ = 0;
  std::string edges_;
  bool isText_ = false;
  unsigned edgeLetters_ = 0;  // the EdgeBit of each letter of the text
};

// An image placed in the document; its position in the image list (from 1)
// is its number (/I1, /I2 ...).
struct PdfImage {
  std::string key;  // the file name with its folder, upper case
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string colorSpace;  // DeviceRGB, DeviceGray, DeviceCMYK or Indexed
  int bitsPerComponent = 0;
  std::string filter;  // DCTDecode or FlateDecode
  std::string data;    // the stream as stored
  int number = 0;
  std::string decodeParms;  // a complete /DecodeParms entry, or empty
  std::string palette;      // RGB triples of an indexed-colour image
  std::string mask;         // the values of the /Mask array, or empty
};

// The PDF writer's state: the error flag and text, the target file and its
// objects, the page size, margins and position (in user units, NK_ points
// each), the fonts, images and colours in use and the document's info.
// A type letter leads each name (L flag, C text, N number, A list, H file).
// The writer derives from it; its tests reach it through State().
struct PdfWriterState {
  bool LERROR_ = false;
  std::string CERROR_;
  bool LDIRECT_ = false;
  DocumentFile HFILE_;
  std::optional<PdfScratchFile> HTARGETFILE_;
  bool LOPEN_ = false;
  int NCURPAGE_ = 0;
  int NOBJ_ = 1;
  std::uint64_t NSTREAMSTART_ = 0;
  // Element i - 1 is the byte offset of object i.
  std::vector<std::uint64_t> AOFFSETS_{0};
  std::string CBUFFER_;
  std::uint64_t NLENGTH_ = 0;
  std::string CFONTPATH_;
  std::string CIMAGEPATH_;
  double NWPT_ = 0;
  double NHPT_ = 0;
  double NW_ = 0;
  double NH_ = 0;
  double NLMARGIN_ = 0;
  double NTMARGIN_ = 0;
  double NCMARGIN_ = 0;
  double NX_ = 0;
  double NY_ = 0;
  double NLASTH_ = 0;
  double NK_ = 1;
  double NLINEWIDTH_ = 0;
  std::vector<PdfCoreFont> ACOREFONTS_;
  std::vector<PdfUsedFont> AFONTS_;
  std::vector<PdfImage> AIMAGES_;
  std::string CFONTFAMILY_;
  std::string CFONTSTYLE_;
  double NFONTSIZEPT_ = 12;
  double NFONTSIZE_ = 0;
  std::string CDRAWCOLOR_ = "0 G";
  std::string CFILLCOLOR_ = "0 g";
  std::string CTEXTCOLOR_ = "0 g";
  bool LCOLORFLAG_ = false;
  double NWS_ = 0;
  bool LAUTOPAGEBREAK_ = true;
  double NPAGEBREAKTRIGGER_ = 0;
  bool LINFOOTER_ = false;
  std::string CZOOMMODE_ = "fullwidth";
  std::string CTITLE_;
  std::string CSUBJECT_;
  std::string CAUTHOR_;
  std::string CKEYWORDS_;
  std::string CCREATOR_;
};

class QVPDF : protected PdfWriterState {
 public:
  // File name empty: buffer mode. Orientation "P"/"portrait" or
  // "L"/"landscape" in any case; unit "pt", "mm", "cm" or "in" exactly.
  // Breaks out (after the error box) on a file that cannot be created, an
  // unknown orientation or unit; a file already created is then closed and
  // stays on disk, empty.
  explicit QVPDF(const std::string& fileName = {}, std::string_view orientation = "P",
                 std::string_view unit = "mm", const std::string& fontFolder = {},
                 const std::string& imageFolder = {});
  virtual ~QVPDF() = default;
  QVPDF(const QVPDF&) = delete;
  QVPDF& operator=(const QVPDF&) = delete;

  // --- error report, delivery, clean-up --------------------------------
  [[noreturn]] void ERRORMSG(const std::string& text);
  // ERRORMSG as the shared output functions (document_output.h) take it;
  // made once, as every piece of output hands it on.
  const WriterErrorReport& Report_() const { return report_; }
  bool ERROR() const { return LERROR_; }
  const std::string& ERRORSTRING() const { return CERROR_; }

  // Closes the document when still open and delivers it: "E" opens the
  // named file with the shell (the only target in file mode); in buffer
  // mode "F" writes the buffer to the named file, "T" shows it through a
  // temporary .PDF file, "S" returns it, "C" and "D" do nothing. A target
  // of two or more characters is the file name, with the target "F". The
  // result is the document for "S", empty otherwise.
  std::string PDFOUTPUT(std::string target = "T", std::string fileName = "doc.pdf", bool unused = false);
  // The memory buffer: the document in buffer mode after PDFCLOSE.
  const std::string& GETCODE() const { return CBUFFER_; }
  QVPDF& DESTROY();
  void CLEANUP_();

  // --- document, pages and output --------------------------------------
  QVPDF& PDFOPEN();
  void BEGINDOC_();
  QVPDF& PDFADDPAGE();
  QVPDF& PDFBEGINPAGE();
  QVPDF& ENDPAGE_();
  QVPDF& NEWOBJ_();
  // Writes one line and a line feed; a text of nothing but blanks, tabs,
  // carriage returns and line feeds writes nothing.
  void PUTOUT_(std::string_view text);
  void BUFOUT_(std::string_view text);
  // The text escaped for a PDF literal string.
  std::string ESCAPE_(std::string_view text) const;

  // --- page geometry and graphics --------------------------------------
  double SETX(double x);
  double SETY(double y);
  void SETXY(double x, double y);
  double GETX() const { return NX_; }
  double GETY() const { return NY_; }
  void SETMARGINS(double left, double top);
  void SETAUTOPAGEBREAK(bool on = true, double margin = 0);
  int PAGENO() const { return NCURPAGE_; }
  // Page hooks: the footer runs before a page ends, the header after one
  // begins. The writer's own do nothing.
  virtual void HEADER() {}
  virtual void FOOTER() {}
  QVPDF& DISPBOX() { return *this; }
  // Colour components 0..255; g missing (-1) or all three 0: a grey level.
  QVPDF& SETTEXTCOLOR(double r = 0, double g = -1, double b = -1);
  QVPDF& SETFILLCOLOR(double r = 0, double g = -1, double b = -1);
  QVPDF& SETDRAWCOLOR(double r = 0, double g = -1, double b = -1);
  QVPDF& SETLINEWIDTH(double width = 0);
  void LINE(double x1, double y1, double x2, double y2);
  // Style "F" fills, "FD" or "DF" fills and frames, anything else frames.
  void RECT(double x = 0, double y = 0, double w = 0, double h = 0, std::string_view style = {});
  void DRAWTEXT(double x, double y, std::string_view text);

  // --- document closing ------------------------------------------------
  QVPDF& PDFCLOSE();
  QVPDF& ENDDOC_();
  void SETTITLE(const std::string& text) { CTITLE_ = text; }
  void SETSUBJECT(const std::string& text) { CSUBJECT_ = text; }
  void SETAUTHOR(const std::string& text) { CAUTHOR_ = text; }
  void SETKEYWORDS(const std::string& text) { CKEYWORDS_ = text; }
  void SETCREATOR(const std::string& text) { CCREATOR_ = text; }
  // "fullpage", "fullwidth", "real", "default", or "zoom" with a zoom in
  // whole percent.
  QVPDF& SETDISPLAYMODE(std::string_view mode = "fullwidth", double zoom = 100);

  // --- fonts ----------------------------------------------------------------
  // Selects the current font: family ("Arial" is Helvetica; empty keeps the
  // current one), style "", "B", "I" or "BI" ("IB" too; Symbol and
  // ZapfDingbats have none), size in points (0 keeps the current one). A
  // font used for the first time has its width table read from the font
  // folder. On an open page the font-change line is written. Breaks out on
  // a family and style that name no standard font, or on a width table that
  // is missing, unreadable, larger than 32000 bytes or malformed.
  void PDFFONT(std::string family = {}, std::string style = {}, double size = 0);
  // Style switches of the current font: on selects the style, off the plain
  // style (so switching any of them off ends the other two as well).
  // ADDRESS is ITALIC.
  QVPDF& BOLD(bool on);
  QVPDF& ITALIC(bool on);
  QVPDF& BOLDITALIC(bool on);
  QVPDF& ADDRESS(bool on);
  // Reads the width table of the family and style (font folder + family
  // [+ style for courier, helvetica, times] + ".ftb") into the used font of
  // that number.
  void LOADFONTTABLE_(int fontNumber, std::string_view family, std::string_view style);

  // --- text cells, wrapped text and table rows ------------------------------
  // One cell at the current position: w wide (0: up to the right margin), h
  // high, framed by `border`, filled with the fill colour when fill is 1,
  // its text aligned "R", "C" or left (anything else). Line feed 1 moves to
  // the start of the next line, otherwise to the right of the cell. A cell
  // that would pass the page break trigger starts a new page first (with
  // automatic page breaks on, never inside the footer).
  QVPDF& PDFCELL(double w = 0, double h = 0, std::string_view text = {}, const PdfBorder& border = {}, int ln = 0,
                 std::string_view align = {}, int fill = 0);
  // The text broken into lines of height h that fit w (0: up to the right
  // margin), at blanks where possible; a carriage return breaks the line,
  // line feeds are dropped. Alignment "J" justifies every line but the last
  // by word spacing. Prints nothing without a current font or its widths.
  QVPDF& MULTICELL(double w = 0, double h = 0, std::string_view text = {}, const PdfBorder& border = {},
                   std::string_view align = "J", int fill = 0);
  void PDFMULTICELL_(double w, double h, std::string_view text, int border, std::string_view align, int fill,
                     int fontNumber);
  // The number of lines MULTICELL prints for the text in that width with the
  // current font (the empty text has one); 0 without a current font or its
  // widths, which print nothing.
  int NBLINES(double w = 0, std::string_view text = {});
  // One table row: each text in a cell of its width, all framed to the
  // height of the tallest (5 units per line), the lines centred; a new page
  // first when the row does not fit. The widths are taken as whole units.
  // Columns beyond the shorter of the two lists are not printed.
  QVPDF& TABLEROW(const std::vector<double>& widths, const std::vector<std::string>& cells);
  // To the left margin and down by h, or by the last cell's height.
  QVPDF& LN(std::optional<double> h = std::nullopt);
  QVPDF& LNBREAK() { return LN(); }
  // A new page when h more would pass the page break trigger, also with
  // automatic page breaks off.
  QVPDF& CHECKPAGEBREAK(double h = 0);
  // A line of text from x to the right margin, 5 high; x ends there.
  QVPDF& PDFOUT(std::string_view text);
  // A framed bar from x to the right margin, then below it.
  QVPDF& BAR(double h = 0.5);

  // --- table printing (pdf_browse.cpp) -----------------------------------------
  // The values of the named fields of the current record of the current
  // work area, in order. A name that is no field of it raises the engine's
  // error, as any field access by a wrong name.
  std::vector<platform::runtime::Value> PDFDATA(const std::vector<std::string>& names) const;
  // Prints the work area of the alias (trailing blanks and letter case do
  // not matter) as a table from its first record, at the current position
  // and on the pages it adds (BrowseRows), the values of each record read
  // through PDFDATA. No columns: every field of the work area, as wide as
  // its field; no headers: the field names. The title and the sixth
  // argument are not used. The selected work area and the table's record
  // are the same afterwards as before, also when an error broke the table
  // off. The result is the writer after a table; nullptr, with nothing
  // printed, when the alias is not a text or no work area holds it.
  QVPDF* PDFBROWSE(const platform::runtime::Value& alias, std::vector<TableColumn> columns = {},
                   std::vector<std::string> headers = {}, std::string_view title = {}, double totalWidth = 0,
                   std::string_view unused = {});
  // PDFBROWSE, and its result.
  QVPDF* BROWSEVIEW(const platform::runtime::Value& alias, std::vector<TableColumn> columns = {},
                    std::vector<std::string> headers = {}, std::string_view title = {}, double totalWidth = 0,
                    std::string_view unused = {});
  // Prints the rows as a table at the current position and on the pages it
  // adds: the header row once (the field names when there are no headers),
  // then per row one line of cells and a continuation line for each of
  // BTEXT2 and BTEXT3 that is not empty, then the closing line. Columns are
  // widened to their natural widths, or scaled to a total width above 0
  // (FitColumnWidths); the rows are read by StatementRowReader, whose cell
  // texts are those of StatementCellText. When the rows lack a column's
  // field, `lacking` (when given) is called before each row is read:
  // PDFBROWSE raises the engine's error there.
  QVPDF& BrowseRows(TableRowSource& rows, std::vector<TableColumn> columns, std::vector<std::string> headers,
                    double totalWidth = 0, const std::function<void()>& lacking = {});

  // --- font lists ------------------------------------------------------------
  // Width of the text in the current font, in user units; 0 without a font
  // or without its character widths.
  double GETSTRINGWIDTH(std::string_view text);
  // The font's number in the used-font list (case-insensitive), appending
  // it when missing; `added` tells which.
  int FONTINDEX_(std::string_view name, bool& added);
  void ADDFONT_(std::string_view key, std::string_view name);
  int FINDFONT_(std::string_view key) const;
  double PDFSTRINGWIDTH_(std::string_view text, int fontNumber) const;

  // --- images ----------------------------------------------------------
  // Places the image file with its top-left corner at (x, y), w wide and h
  // high (0: keeps the aspect ratio). A name without "\" is looked for in
  // the image folder; the type ("jpg", "jpeg", "png") comes from the name
  // when not given. Each file is read once per document.
  QVPDF& IMAGE(std::string fileName, double x, double y, double w, double h = 0, std::string type = {});
  int FINDIMAGE_(std::string_view fileName) const;
  // Four bytes of the file as a big-endian number; bytes past the end
  // count as 0.
  std::uint32_t FREADINT_(PdfScratchFile& file);
  void PARSEJPG_(const std::string& fileName, int n);
  void PARSEPNG_(const std::string& fileName, int n);

 protected:
  // Writes bytes that belong to a stream (image data, palette) exactly as
  // they are, with the closing line feed, whatever they hold.
  void PutStreamData_(std::string_view bytes);
  // Writes the colour or line-width operator when a page is open.
  void PutIfPageOpen_(std::string_view line);
  std::string ColorOperator_(double r, double g, double b, bool stroke) const;
  // Table printing: PDFBROWSE walks the work area and prints with these.
  // The header row once: TABLEROW of the header texts (CR LF breaks a line).
  void PrintBrowseHeader_(const std::vector<TableColumn>& columns, const std::vector<std::string>& headers);
  // One record: a line of cells (StatementCellText gives text and
  // alignment), then a continuation line for each of the non-empty texts
  // text2 and text3 (trimmed), printed left in the column BTEXT with all
  // other cells empty; then the next line.
  void PrintBrowseRecord_(const std::vector<TableColumn>& columns, const std::vector<platform::runtime::Value>& values,
                          std::string_view rowKind, std::string_view text2, std::string_view text3);
  // The same for a record's cell texts and alignments ("L", "R") and its
  // trimmed continuation texts, which go into the columns marked in
  // textColumns; texts and aligns are used up.
  void PrintBrowseRow_(const std::vector<TableColumn>& columns, const std::vector<bool>& textColumns,
                       std::vector<std::string_view>& texts, std::vector<std::string_view>& aligns,
                       std::string_view second, std::string_view third);
  // One line of a record: a cell 6 high per column with its left and right
  // edges, so that the column lines run down the page. A text wider than its
  // column is broken within its cell as MULTICELL breaks it, over further
  // lines of 6 (as many as NBLINES counts), and the row grows with it: no
  // text runs across a column line into its neighbour. x ends at the right
  // of the last cell, y on the row's last line.
  void PrintBrowseLine_(const std::vector<TableColumn>& columns, const std::vector<std::string_view>& texts,
                        const std::vector<std::string_view>& aligns);
  // The line that closes the table at the bottom.
  void CloseBrowseTable_(const std::vector<TableColumn>& columns);

  // The used-font number of the current font with its widths loaded, or 0.
  int CurrentFontNumber_();
  // The character widths of the current font, or nullptr (CurrentFontNumber_
  // 0).
  const PdfCharWidths* CurrentWidths_();
  // The lines MULTICELL prints and NBLINES counts: the text (line feeds
  // already dropped) broken for the usable width wmax, in thousandths of the
  // font size.
  enum class LineEnd { kReturn, kWrapAtChar, kWrapAtBlank, kLast };
  struct WrappedLine {
    std::size_t start = 0;
    std::size_t length = 0;
    LineEnd end = LineEnd::kLast;
    long long widthToBlank = 0;  // up to the blank the line broke at
    int blanks = 0;              // blanks up to and with that blank
  };
  static std::vector<WrappedLine> WrapLines_(std::string_view text, double wmax, const PdfCharWidths& widths);
  // The texts of the lines MULTICELL prints the text in, in a cell of the
  // width (0: up to the right margin) with the current font; none without a
  // font or its widths.
  std::vector<std::string> CellLines_(double w, std::string_view text);
  // Whether CellLines_ gives at most one line for the text: the same
  // measure without breaking the text up. `widths` are the current font's
  // (CurrentWidths_), looked up once for a line of cells.
  bool FitsOneLine_(const PdfCharWidths* widths, double w, std::string_view text) const;
  // The frame lines of one printed line of a wrapped block (see MULTICELL).
  void MultiCellFrame_(double x0, double w, double h, bool first, bool explicitBreak);
  // Reads exactly `count` bytes of the scratch file at its position.
  std::string ReadScratch_(PdfScratchFile& file, std::uint64_t count);

 private:
  // What a page start carries over from the page before and restores after
  // the header.
  struct PageState {
    std::string fontFamily;
    std::string fontStyle;
    double fontSizePt = 0;
    double lineWidth = 0;
    std::string drawColor;
    std::string fillColor;
    std::string textColor;
    bool colorFlag = false;
  };
  PageState SavePageState_() const;
  // The used-font number the current family and style came to when last
  // looked up. A text cell asks for it several times, so it is kept while
  // the family, the style and the standard-font list stay as they were.
  struct FontLookup {
    std::string family;
    std::string style;
    unsigned coreFontsVersion = 0;
    int number = -1;  // -1: not looked up yet
  };
  const WriterErrorReport report_ = [this](const std::string& text) { ERRORMSG(text); };
  FontLookup fontLookup_;
  PdfLine cellLine_;  // the content-stream line PDFCELL builds
  unsigned coreFontsVersion_ = 0;  // counts the changes of ACOREFONTS_
  void RestoreAfterHeader_(const PageState& saved);
  void WriteOutput_(std::string_view bytes);
  // PUTOUT_ of a built line: its line feed goes into the line, so that the
  // line reaches the output in one piece.
  void PutLine_(PdfLine& line);
};

}  // namespace quorvell
