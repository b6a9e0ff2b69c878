#pragma once
// The data browser: a table of the records of a data server, one row per
// record in the server's order, one column per DATACOLUMN (data_column.h).
//
// Server. Use attaches the browser to a server as one of its clients: the
// browser reads the rows (moving the server with its notifications
// suspended and putting it back on its record), links the columns to the
// fields of their names and from then on follows the server's
// notifications (NOTIFY by name):
//   3, 4, 5 (moves)       the row of the server's record becomes current
//                          (the rows are read again when the record is not
//                          among them);
//   -1, 1 (field change,  the current row is read again;
//   commit)
//   6, 7, 10 (delete,     the rows are read again;
//   append, file change)
//   2 (intent to move)    an open cell editor is written first; when that
//                          fails the move is refused;
//   0 (close)             the browser lets go of the server and shows no
//                          rows.
// When the user makes another row current, the browser moves the server to
// its record (GoTo, with the notifications, so that every client hears of
// it); a refused move puts the current row back.
//
// Editing in place. With the standard style GBSEDIT (a new browser's) a
// double click or F2 on a cell of a column linked to a field opens the
// column's editor (DATACOLUMN::GetEditObject) on the cell. Enter, Tab or
// leaving the editor writes the value into the field of the current record
// (FieldPut); a value the field's description refuses, text that cannot be
// read as the field's type, or a write the server refuses keeps the editor
// open with what the user typed, after a beep. Esc closes the editor
// without writing. GBSREADONLY, the style SetStandardStyle(0) gives, edits
// nothing: a double click is only reported.
//
// What the browser reports to its own Dispatch (so that a subclass can
// answer it before passing the event on):
//   WM_COMMAND, wParam id | BRN_CELLDBLCLK << 16   a double click in a cell
//                                                  that opened no editor
//   WM_COMMAND, wParam id | BRN_CHAR << 16,        a character key; lParam
//     lParam the character (Windows-1252)          and LastChar tell which
//   WM_COMMAND, wParam id | BRN_RBUTTONDOWN << 16  the right mouse button on
//                                                  a cell (its row is made
//                                                  current first)
//   WM_NOTIFY, wParam id | column number << 16,    the user dragged the
//     lParam HDN_ENDTRACK                          column's border: ColumnResize
//   WM_NOTIFY, wParam id | column number << 16,    the user dragged the
//     lParam HDN_ENDDRAG                           column to another place:
//                                                  ColumnMoved
// The browser's own handling of these is ColumnResize and ColumnMoved
// (which do nothing here); it neither opens its context menu nor acts on a
// double click by itself: a browser that wants either does so in its
// Dispatch. Changes of widths and places made by code are not reported.

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/data/data_server.h"
#include "platform/gui/control.h"
#include "platform/gui/data_column.h"

class QTableView;

namespace platform::gui {

class BrowserModel;
class BrowserDelegate;
class BrowserView;
class Edit;
class FONT;

// Notification codes of the browser (high word of WM_COMMAND's wParam).
inline constexpr unsigned BRN_CELLDBLCLK = 516;
inline constexpr unsigned BRN_CHAR = 523;
inline constexpr unsigned BRN_RBUTTONDOWN = 612;
// Column notifications (lParam of WM_NOTIFY).
inline constexpr int HDN_ENDTRACK = -306;
inline constexpr int HDN_ENDDRAG = -311;

// Standard styles (SetStandardStyle).
inline constexpr int GBSREADONLY = 0;  // cells are not edited in place
inline constexpr int GBSEDIT = 1;      // cells of field columns are edited in place

// A change of a column by the user.
struct ColumnEvent {
  Event event;
  std::shared_ptr<DATACOLUMN> column;
};

class DATABROWSER : public Control {
 public:
  // Covers the owner's canvas.
  explicit DATABROWSER(Window& owner, int id = 0);
  // At an origin (lower-left, y upwards) with a size in pixels; shown only
  // with WS_VISIBLE.
  DATABROWSER(Window& owner, int id, Point origin, Dimension size,
              StyleBits style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER);
  ~DATABROWSER() override;

  static runtime::ClassInfo& StaticClass();  // "DATABROWSER"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // --- server ---

  // Attaches the browser to the server (and lets go of the one before);
  // nullptr only lets go. False when the browser is destroyed.
  bool Use(std::shared_ptr<data::DATASERVER> server);
  const std::shared_ptr<data::DATASERVER>& Server() const { return server_; }
  // The server's notifications (see the top of this file); the answer of
  // code 2 allows or refuses the move.
  virtual runtime::Value Notify(int code, const runtime::Value& description = {});
  // Reads every row again and makes the server's record current.
  void Refresh();

  // --- columns ---

  // Adds a column at the right; false for a column that belongs to a
  // browser already. A column without a block or a linked field is linked
  // to the server's field of its name.
  virtual bool AddColumn(std::shared_ptr<DATACOLUMN> column);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // By number from 1 in the order the columns were added; null outside.
  std::shared_ptr<DATACOLUMN> GetColumn(int number) const;
  std::shared_ptr<DATACOLUMN> GetColumn(runtime::Symbol name) const;
  // The column's number (from 1); 0 for a column of another browser.
  int ColumnNumber(const DATACOLUMN& column) const;

  // --- rows ---

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The record number of a row (from 1); 0 outside.
  std::uint32_t RowRecNo(int row) const;
  // The current row (from 1); 0 when none is (an empty browser, or a server
  // beyond its last record).
  int CurrentRow() const;
  // The text a cell shows (row and column from 1, the column by number).
  std::string CellText(int row, int column) const;

  // --- look and behaviour ---

  // GBSREADONLY or GBSEDIT (any other value counts as GBSREADONLY).
  void SetStandardStyle(int style);
  int StandardStyle() const { return standardStyle_; }
  bool ReadOnly() const { return standardStyle_ != GBSEDIT; }
  void SetReadOnly(bool readOnly) { SetStandardStyle(readOnly ? GBSREADONLY : GBSEDIT); }
  // The font of the cell editors; the browser's own when none is set.
  std::shared_ptr<FONT> EditFont() const;
  void SetEditFont(std::shared_ptr<FONT> font) { editFont_ = std::move(font); }
  // The character of the last BRN_CHAR (Windows-1252); empty before.
  const std::string& LastChar() const { return lastChar_; }

  // --- editing in place ---

  // Opens the editor on the current row's cell of the column (by number;
  // 0: the column that has the keyboard's focus). False when the browser
  // is read-only, the column shows no field or there is no current row.
  bool BeginEdit(int column = 0);
  // The open editor; null when none is open.
  Edit* Editor() const { return editor_.get(); }
  // Writes the open editor's value (see the top of this file); true when
  // it was written or there was nothing to write.
  bool CommitEdit();
  // Closes the open editor: written first with `write` (false when that
  // failed: the editor stays open), else dropped.
  bool EndEdit(bool write = true);

  // --- events ---

  long Dispatch(Event& event) override;
  // The user dragged a column's border, or moved a column. The view has
  // already redrawn the columns; a subclass that keeps the widths or the
  // order overrides these.
  virtual void ColumnResize(ColumnEvent& event) {}
  virtual void ColumnMoved(ColumnEvent& event) {}

  // The view behind the browser (for tests and the window classes).
  QTableView* View() const;

 protected:
  void BeforeDestroy() override;

 private:
  friend class BrowserModel;
  friend class BrowserDelegate;
  friend class BrowserView;
  friend class DATACOLUMN;

  struct Row {
    std::uint32_t recno = 0;
    std::vector<std::string> texts;  // per column, in the order they were added
  };

  void Init();
  void LinkColumn(DATACOLUMN& column);
  void ReadRows();
  void ReadRow(Row& row);
  void ReadCurrentRow();
  // Makes the row of the server's record current without moving the server;
  // false when the record is not among the rows.
  bool ShowServerRecord();
  void SelectRow(int row);  // from 0; -1: none
  // The user made a row current (from 0).
  void UserSelectedRow(int row);
  void Report(unsigned code, std::intptr_t lParam = 0);
  void ReportColumn(int logical, int code);
  int VisualPosOf(const DATACOLUMN& column) const;
  int CharWidth() const;
  // The editor the delegate asks for, on the cell of a row and column
  // (from 0) at a rectangle of the viewport.
  QWidget* OpenEditor(int row, int column, const QRect& cell);
  void EditorClosed();
  void Beep();

  // Qt deletes them with the widget.
  QPointer<BrowserView> view_;
  QPointer<BrowserModel> model_;
  QPointer<BrowserDelegate> delegate_;
  std::shared_ptr<data::DATASERVER> server_;
  std::vector<std::shared_ptr<DATACOLUMN>> columns_;
  std::vector<Row> rows_;
  int standardStyle_ = GBSEDIT;
  std::shared_ptr<FONT> editFont_;
  std::string lastChar_;
  std::shared_ptr<Edit> editor_;
  int editRow_ = -1;     // from 0
  int editColumn_ = -1;  // from 0
  bool syncing_ = false;  // the browser itself moves its current row or the server
  bool headerPressed_ = false;
  std::vector<int> resized_;  // sections the user resized since the press
};

}  // namespace platform::gui
