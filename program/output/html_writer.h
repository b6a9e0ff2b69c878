#pragma once
// QVHTM, the program's HTML writer. It writes one HTML document line by line,
// either straight into a file named at creation (direct mode) or into a
// memory buffer of at most 64000 bytes (buffer mode), and at the end hands
// the document on: to the shell's "open" verb, to a file, to a temporary
// file that is shown at once, or back to the caller as text.
//
// The writer escapes nothing: every text a caller passes to a line writer or
// an emitter reaches the document byte for byte, markup included. Callers
// that hold plain text convert it first (html_escape.h). Only the product
// settings that the head block inserts on its own are escaped there. Text is
// Windows-1252, under the charset the head block declares.
//
// A failure is reported through ERRORMSG: a task-modal box "HTM-Fehler" with
// "Das Dokument konnte nicht geschrieben werden: " and the text, then
// platform::runtime::Break leaves the operation.
// The caller catches it at its recovery point and still calls DESTROY, which
// closes a document file left open; the destructor does the same.
//
// The emitters of the head block live in html_head.cpp, the other markup
// emitters in html_markup.cpp. A table printer writes the table text it
// builds through PUTOUT_, as every emitter does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/file.h"
#include "platform/runtime/value.h"
#include "program/output/document_output.h"
#include "program/output/statement_rows.h"

namespace quorvell {

class QVHTM {
 public:
  // The memory buffer holds at most this many bytes (inclusive).
  static constexpr std::size_t kBufferLimit = kDocumentBufferLimit;

  // A non-empty file name (used as it is given) selects direct mode: the file
  // is created, or emptied when it exists; when that fails the error 101 is
  // reported and the construction breaks out. The empty name selects buffer
  // mode. Either way the prologue "<!DOCTYPE html>" and "<html>" is written.
  explicit QVHTM(const std::string& fileName = {});
  ~QVHTM() = default;
  QVHTM(const QVHTM&) = delete;
  QVHTM& operator=(const QVHTM&) = delete;

  // --- line writer and buffer ------------------------------------------
  // Writes the text and CR LF; a text that is empty or holds nothing but
  // blanks, tabs, carriage returns and line feeds writes nothing at all.
  // Direct mode: a short write, or a write after the file was closed, is
  // the error 310. Buffer mode: the line goes through BUFOUT_.
  void PUTOUT_(std::string_view text);
  // Appends the text to the buffer unchanged; the error 100 when the buffer
  // would pass kBufferLimit, the buffer then keeps what it held.
  void BUFOUT_(std::string_view text);
  QVHTM& CLEARBUFOUT();
  // The document so far in buffer mode; empty in direct mode.
  const std::string& GETCODE() const { return CBUFFER_; }

  // --- closing, delivery, end ------------------------------------------
  QVHTM& BODYEND();
  QVHTM& HTMLEND();
  // Writes "</body>" and "</html>" once, and in direct mode closes the file.
  QVHTM& HTMCLOSE();
  // Finishes the document (HTMCLOSE while still open) and delivers it. A
  // target of two or more characters is the file name, with the target "F";
  // an empty target means "T", an empty file name "doc.htm". Targets are
  // compared exactly. Direct mode knows only "E" (open the named file with
  // the shell; error 502 otherwise). Buffer mode: "T" shows the buffer
  // through a temporary .HTM file, "F" writes it to the named file, "E"
  // opens the named file, "S" returns the buffer, "C" and "D" do nothing;
  // error 501 otherwise. The result is the document for "S", empty for the
  // others. The third argument is accepted and not used.
  std::string HTMOUTPUT(std::string target = {}, std::string fileName = {}, bool unused = false);
  // Ends the writer's use: a document file still open (a run broken off by
  // an error) is closed, without closing tags.
  QVHTM& DESTROY();

  // --- error report ----------------------------------------------------
  // Stores the message (a value that is not a text counts as empty), shows
  // it after kDocumentNotWritten in a task-modal box "HTM-Fehler" without
  // owner window, OK only, no icon, and breaks out.
  [[noreturn]] void ERRORMSG(const platform::runtime::Value& message = {});
  // ERRORMSG as the shared output functions (document_output.h) take it.
  WriterErrorReport Report_();
  bool ERROR() const { return LERROR_; }
  const std::string& ERRORSTRING() const { return CERROR_; }

  bool IsDirect() const { return LDIRECT_; }
  // True until the closing tags are written.
  bool IsOpen() const { return LOPEN_; }

  // --- head block and page frame (html_head.cpp) -----------------------
  // The head block as one text, every line ending in CR LF. A title that is
  // not a text is replaced by the site name, " &middot; " and the author
  // line; prefixes that are not texts are empty. The settings are escaped
  // for their place (attribute value or title text); a given title is
  // markup and inserted as it is.
  std::string HTTPTITLE(const platform::runtime::Value& title = {},
                        const platform::runtime::Value& unused = {},
                        const platform::runtime::Value& iconPrefix = {},
                        const platform::runtime::Value& stylesheetPrefix = {}) const;
  // Writes the head block for the title as one line.
  QVHTM& HEADCGI(std::string_view title = {});
  // The header of a CGI response; writes nothing.
  static std::string HTTPHEADER();
  QVHTM& HEAD(bool open, std::string_view title = {});
  QVHTM& HEAD1(std::string_view title = {});
  QVHTM& BODY(bool open, std::string_view attributes = {});
  QVHTM& BODY_BG(std::string_view image);

  // --- text and structure (html_markup.cpp) ----------------------------
  QVHTM& HEADING(int level = 8, std::string_view text = {});
  // A text: the text between the tags; true: the opening tag; false: the
  // closing tag; any other value: nothing.
  QVHTM& BOLD(const platform::runtime::Value& value);
  QVHTM& ITALIC(const platform::runtime::Value& value);
  QVHTM& UNDERLINE(const platform::runtime::Value& value);
  QVHTM& EM(std::string_view text = {});
  QVHTM& PRE(bool open);
  QVHTM& ADDRESS(bool open);
  QVHTM& WRITELINE(std::string_view text = {});
  QVHTM& LINE(std::string_view text = {});
  QVHTM& LNBREAK();
  QVHTM& BAR(int size = 8);
  QVHTM& HRULE();
  QVHTM& IMAGE(std::string_view source = {}, std::string_view alignment = "center");
  QVHTM& SOUND(std::string_view source = {}, int loop = 1);
  // Text and image count as empty when they are blank; both empty writes
  // nothing.
  QVHTM& ANCHOR(std::string_view address, std::string_view text = {}, std::string_view image = {});
  // Without a text the address is the link text.
  QVHTM& LINKHTM(std::string_view address = {}, std::optional<std::string_view> text = std::nullopt);
  // Items in the run time's text form.
  QVHTM& LSTORDERED(const platform::runtime::Array& items = {});
  QVHTM& LSTUNORDERED(const platform::runtime::Array& items = {});
  QVHTM& LSTDEFINITION(const std::vector<std::pair<std::string, std::string>>& pairs = {});
  // One table row per element of rows, one cell per element of a row (in
  // the run time's text form); rows may differ in length.
  QVHTM& TABLE(int border = 1, const std::vector<platform::runtime::Array>& rows = {},
               std::string_view caption = {});
  // A status-bar scroller script; the page starts it itself.
  QVHTM& JAVA_SCROLLER(std::string_view message = {});

  // --- the table of a work area (html_browse.cpp) ----------------------
  // The values of the named fields of the current record of the current
  // work area, in order. A name that is no field of it raises the engine's
  // error, as any field access by a wrong name.
  std::vector<platform::runtime::Value> HTMDATA(const std::vector<std::string>& names) const;
  // The work area of the alias (trailing blanks and letter case do not
  // matter) as one HTML table text: a centred title when one is given, a
  // header row, one row per record from the first. No columns: every field
  // of the work area, as wide as its field; no headers: the field names.
  // A column is at least as wide as its field name is long; with a total
  // width above 0 the widths are scaled to fill it. Cell texts follow
  // StatementCellText (statement_rows.h); texts from the work area are
  // escaped, a carriage return becomes "<BR>", a line feed goes; in the
  // column BTEXT the continuation texts BTEXT2 and BTEXT3 follow as further
  // lines. Title, headers and cells then pass through EntityMarkup
  // (html_escape.h), so the "<br>" of the headers stays markup and their
  // 8-bit characters become entities. The selected work area and the
  // table's record are the same afterwards as before, also after an error.
  // An alias that no work area holds gives the empty text.
  std::string HTMBROWSE(std::string_view alias, std::vector<TableColumn> columns = {},
                        std::vector<std::string> headers = {}, std::string_view title = {}, double totalWidth = 0,
                        std::string_view unused = {});
  // Writes the table of HTMBROWSE as PUTOUT_ writes a line: a direct file
  // takes it a row at a time, the buffer takes it whole.
  QVHTM& BROWSEVIEW(std::string_view alias, std::vector<TableColumn> columns = {},
                    std::vector<std::string> headers = {}, std::string_view title = {}, double totalWidth = 0,
                    std::string_view unused = {});

  // --- any table through a data server (html_server_table.cpp) ---------
  // Writes the table file as an HTML table: opened shared through a data
  // server of its own, with the index (empty: none) and the filter (empty:
  // none); one column per field whose header (the field's caption, else its
  // name, trimmed) in upper case is one of the selected names, every field
  // when none are selected; column widths in proportion to the larger of
  // field length and header length, scaled to the total width; the caption
  // under the table. Headers and values are escaped for HTML; the caption
  // is markup and inserted as it is. Errors of the data server (a missing
  // table, index or a bad filter) are the engine's.
  QVHTM& BROWSEVIEW2(std::string_view table, std::string_view index, const std::vector<std::string>& fields,
                     std::string_view caption, double totalWidth, std::string_view filter = {});

 private:
  // Receives the table text of BrowseTable_ piece by piece.
  using TablePieces = std::function<void(std::string_view piece)>;
  // The table of HTMBROWSE, handed to `put` in pieces (its head, then a row
  // at a time); nothing for an alias that no work area holds.
  void BrowseTable_(std::string_view alias, std::vector<TableColumn> columns, std::vector<std::string> headers,
                    std::string_view title, double totalWidth, const TablePieces& put) const;
  QVHTM& Tagged(const platform::runtime::Value& value, std::string_view open, std::string_view close);
  QVHTM& List(const platform::runtime::Array& items, std::string_view open, std::string_view close);

  bool LERROR_ = false;
  std::string CERROR_;
  bool LDIRECT_ = false;
  DocumentFile NHANDLE_;
  std::uint64_t NOFFSET_ = 0;  // where the next line of the direct file goes
  std::string CBUFFER_;
  bool LOPEN_ = false;
};

}  // namespace quorvell
