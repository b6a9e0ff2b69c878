/*
 * Shows the records of a data server as rows of a Qt table view and keeps the view's current row
 * and the server's record in step. ReadRows walks the server from its top with notifications
 * suspended, keeps each record number with one text per column, and puts the server back where it
 * was. Notify then rereads either every row or only the current one, depending on the server's
 * notification. The syncing_ flag marks selection changes made by code, so that only the user's
 * own move the server. A cell editor is an Edit control on the view's viewport, opened by
 * OpenEditor and written back by CommitEdit; drags on the caption row are reported as column
 * notifications once the mouse is released.
 */
#include "platform/gui/data_browser.h"

#include <algorithm>
#include <set>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "platform/data/notification.h"
#include "platform/gui/box.h"
#include "platform/gui/browser_view.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawing.h"
#include "platform/gui/menu.h"
#include "platform/gui/protect.h"
#include "platform/runtime/binding.h"

namespace platform::gui {
namespace {

using runtime::Args;
using runtime::Value;

constexpr char kClassName[] = "DataBrowser";
// The control id of a cell editor.
constexpr int kEditorId = 1;

// The class name of the browser's widget, whose factory is registered the
// first time a browser is made (also for templates that place one).
std::string_view BrowserClass() {
  // A function-local static is initialised on the first call only, so the factory is registered
  // once however many browsers or templates ask for the class.
  static const bool registered = [] {
    RegisterControlFactory(kClassName, [](const ControlTemplate& c, Module, QWidget* parent) -> QWidget* {
      auto* view = new BrowserView(parent);
      // Either WS_BORDER or WS_EX_CLIENTEDGE keeps the view's default frame; a view with neither
      // bit gets no frame at all.
      if (!(c.style & WS_BORDER) && !(c.exStyle & WS_EX_CLIENTEDGE)) view->setFrameShape(QFrame::NoFrame);
      return view;
    });
    return true;
  }();
  (void)registered;
  return kClassName;
}

// Sets a flag for the lifetime of the guard and puts its old value back.
class FlagGuard {
 public:
  // The flag is true while the guard lives. A nested guard puts back the true of the outer one, so
  // the flag only drops when the outermost guard ends.
  explicit FlagGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = was_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// Takes back a suspension of the server's notifications at the end of a
// scope, also when an engine error leaves it.
class Suspension {
 public:
  // The destructor resets the notifications on every way out of the scope, an exception included,
  // so a suspension is never left in force.
  explicit Suspension(data::DATASERVER& server) : server_(server) { server_.SuspendNotification(); }
  ~Suspension() { server_.ResetNotification(); }
  Suspension(const Suspension&) = delete;
  Suspension& operator=(const Suspension&) = delete;

 private:
  data::DATASERVER& server_;
};

// GETCOLUMN takes a column's number or its name (a symbol or a text).
std::shared_ptr<DATACOLUMN> BrowserColumnByKey(DATABROWSER& b, const Value& key) {
  // A number is a 1-based column number (null outside 1..ColumnCount); a text is turned into a
  // symbol; anything else is read as a symbol.
  if (key.IsNumeric()) return b.GetColumn(static_cast<int>(key.AsInteger()));
  return b.GetColumn(key.IsString() ? runtime::Symbol(key.AsString()) : key.AsSymbol());
}

// Sees the presses and releases on the caption row, so that the browser
// reports a border drag once the mouse lets go.
class HeaderWatch : public QObject {
 public:
  HeaderWatch(std::function<void(bool)> pressed, QObject* parent) : QObject(parent), pressed_(std::move(pressed)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // Only the left button counts, and a double click counts as a press as well, since it can
        // start a drag of its own.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_(true);
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_(false);
        break;
      default: break;
    }
    // Returning false lets the caption row handle every event itself; the watch only looks on.
    return false;
  }

 private:
  std::function<void(bool)> pressed_;
};

// Takes the window system's context-menu requests (the right button, the
// menu key) off the view: the browser only reports the right button
// (BRN_RBUTTONDOWN), and the request Qt sends after the press, once a
// pop-up opened on that report has closed, would otherwise open the
// browser's context menu as a whole second time.
class ContextMenuRequestFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true swallows the request. The filter sits on both the view and its viewport, since
  // either can receive it.
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ContextMenu; }
};

}  // namespace

// Without a position of its own, the browser covers the owner's whole canvas area from (0, 0).
DATABROWSER::DATABROWSER(Window& owner, int id) : DATABROWSER(owner, id, Point{0, 0}, owner.CanvasArea()) {}

DATABROWSER::DATABROWSER(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, BrowserClass(), std::string(), style) {
  Init();
}

// The model and delegate are children of the view, and the columns are shared, so any of them can
// outlive the browser; each one's pointer back to it is dropped here.
DATABROWSER::~DATABROWSER() {
  if (model_) model_->Detach();
  if (delegate_) delegate_->Detach();
  if (view_) view_->browser = nullptr;
  for (const auto& column : columns_) column->browser_ = nullptr;
}

void DATABROWSER::Init() {
  view_ = WidgetAs<BrowserView>("Datenbrowser");
  view_->browser = this;
  model_ = new BrowserModel(this, view_);
  delegate_ = new BrowserDelegate(this, view_);
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  // Cell editors are controls of the browser on the view's viewport.
  SetCanvas(view_->viewport());
  // One whole row is selected at a time, which matches the single current record of the server.
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* requests = new ContextMenuRequestFilter(view_);
  view_->installEventFilter(requests);
  view_->viewport()->installEventFilter(requests);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  // Rows are the font's height plus 4 pixels: a font 16 pixels high gives rows of 20.
  view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(view_->font()).height() + 4);
  QHeaderView* header = view_->horizontalHeader();
  header->setSectionsMovable(true);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // A minimum of 0 lets the user drag a column down to no width at all.
  header->setMinimumSectionSize(0);
  // Applies the stored style so that the edit triggers match it from the start.
  SetStandardStyle(standardStyle_);

  // UserSelectedRow returns at once while syncing_ is set, so rows selected by code never move the
  // server from here.
  ConnectProtected(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, view_,
                   [this](const QModelIndex& current, const QModelIndex&) { UserSelectedRow(current.row()); });
  // The width is stored in the column whatever resized it. It is queued for an HDN_ENDTRACK report
  // only during a user's drag, and each column only once per drag.
  ConnectProtected(header, &QHeaderView::sectionResized, view_, [this](int logical, int, int size) {
    if (logical >= 0 && logical < ColumnCount()) columns_[static_cast<std::size_t>(logical)]->pixelWidth_ = size;
    if (headerPressed_ && std::find(resized_.begin(), resized_.end(), logical) == resized_.end())
      resized_.push_back(logical);
  });
  // A move shifts the visual places of other columns too, so every column's position is read
  // again; only a move the user drags is reported.
  ConnectProtected(header, &QHeaderView::sectionMoved, view_, [this](int logical, int, int) {
    for (const auto& column : columns_) column->visualPos_ = VisualPosOf(*column);
    if (headerPressed_) ReportColumn(logical, HDN_ENDDRAG);
  });
  // A drag on the caption row is the user's from the press to the release;
  // the release is handled by the caption row after this watch has seen it,
  // so the drag ends once that is through.
  WindowRef ref(this);
  header->viewport()->installEventFilter(new HeaderWatch(
      [this, ref, header](bool pressed) {
        if (pressed) {
          headerPressed_ = true;
          resized_.clear();
          return;
        }
        // Queued, so that it runs after the caption row has handled the release, including the
        // last resize of the drag.
        QMetaObject::invokeMethod(
            header,
            [ref] {
              Protect([&] {
                auto* browser = static_cast<DATABROWSER*>(ref.Get());
                if (browser == nullptr || browser->IsDestroyed()) return;
                browser->headerPressed_ = false;
                // The list is taken out and cleared before reporting, so a handler that changes
                // resized_ cannot disturb the loop; the clear also gives the moved-from vector a
                // known state.
                const std::vector<int> resized = std::move(browser->resized_);
                browser->resized_.clear();
                for (int logical : resized) browser->ReportColumn(logical, HDN_ENDTRACK);
              });
            },
            Qt::QueuedConnection);
      },
      header));
}

runtime::ClassInfo& DATABROWSER::StaticClass() {
  using B = DATABROWSER;
  // Names the methods and properties the runtime can reach. COLUMNCOUNT is both a method and a
  // property, and GETCOLUMN goes through BrowserColumnByKey so that it also takes names.
  static runtime::ClassInfo info = runtime::ClassTable("DATABROWSER", &Control::StaticClass())
                                       .Def<&B::Notify>("NOTIFY")
                                       .Def<&B::Use>("USE")
                                       .Def<&B::Refresh>("REFRESH")
                                       .Def<&B::AddColumn>("ADDCOLUMN")
                                       .Def<&BrowserColumnByKey>("GETCOLUMN")
                                       .Def<&B::ColumnCount>("COLUMNCOUNT")
                                       .Def<&B::SetStandardStyle>("SETSTANDARDSTYLE")
                                       .Prop<&B::ColumnCount>("COLUMNCOUNT")
                                       .Prop<&B::Server>("SERVER")
                                       .Prop<&B::ReadOnly, &B::SetReadOnly>("READONLY")
                                       .Prop<&B::EditFont, &B::SetEditFont>("EDITFONT")
                                       .Prop<&B::ContextMenu, &B::SetContextMenu>("CONTEXTMENU")
                                       .Prop<&B::LastChar>("LASTCHAR");
  return info;
}

QTableView* DATABROWSER::View() const { return view_.data(); }

int DATABROWSER::CharWidth() const {
  // Falls back on the application font once the view is gone, and never goes below 1. A column of
  // 10 characters at an average of 7 pixels gets 70 pixels.
  const int width = QFontMetrics(view_ ? view_->font() : QApplication::font()).averageCharWidth();
  return width > 0 ? width : 1;
}

// --------------------------------------------------------------- server

bool DATABROWSER::Use(std::shared_ptr<data::DATASERVER> server) {
  if (IsDestroyed()) return false;
  // An open editor is closed without writing, since its record belongs to the old server.
  EndEdit(false);
  // Without an owning shared_ptr, self is null and the browser is neither unregistered from nor
  // registered with any server.
  auto self = std::static_pointer_cast<runtime::Object>(weak_from_this().lock());
  if (server_ && self) server_->UnregisterClient(self, false);
  server_ = std::move(server);
  if (server_) {
    if (self) server_->RegisterClient(self);
    for (const auto& column : columns_) LinkColumn(*column);
  }
  ReadRows();
  return true;
}

void DATABROWSER::LinkColumn(DATACOLUMN& column) {
  // Columns computed by a code block, and columns without a name, are never linked to a field.
  if (!server_ || column.Block().IsCodeBlock() || column.NameSym().IsEmpty()) return;
  // A column linked to this server keeps its field; one of another server
  // (or none) takes the field of its name.
  if (column.Server() == server_ && column.FieldPos() > 0) return;
  column.LinkDF(server_, Value(column.NameSym()));
}

void DATABROWSER::Refresh() {
  if (!IsDestroyed()) ReadRows();
}

Value DATABROWSER::Notify(int code, const Value&) {
  if (IsDestroyed()) return Value(true);
  switch (code) {
    case data::kNotifyIntentToMove:
      // Only here can the answer be false: an open editor whose value cannot be written.
      return Value(editor_ ? CommitEdit() : true);
    case data::kNotifyRecordChange:
    case data::kNotifyGoTop:
    case data::kNotifyGoBottom:
      // ShowServerRecord is true when the server's record is shown or the server is at its end.
      // Then at most the current row is read again; a record missing from the rows makes every row
      // be read.
      if (ShowServerRecord()) {
        ReadCurrentRow();
      } else {
        ReadRows();
      }
      break;
    case data::kNotifyFieldChange:
    case data::kNotifyCompletion:
      ReadCurrentRow();
      break;
    case data::kNotifyDelete:
    case data::kNotifyAppend:
    case data::kNotifyFileChange:
      ReadRows();
      break;
    case data::kNotifyClose: {
      EndEdit(false);
      auto self = std::static_pointer_cast<runtime::Object>(weak_from_this().lock());
      // The server is taken off first so that ReadRows finds none and empties the view; it is
      // unregistered only after that.
      auto server = std::move(server_);
      server_.reset();
      ReadRows();
      if (server && self) server->UnregisterClient(self, false);
      break;
    }
    default:
      break;
  }
  return Value(true);
}

void DATABROWSER::ReadRow(Row& row) {
  row.texts.clear();
  // Texts are kept in column order, one per column, so CellText can index them by column number.
  for (const auto& column : columns_) row.texts.push_back(column->TextValue());
}

void DATABROWSER::ReadRows() {
  std::vector<Row> rows;
  if (server_) {
    data::DATASERVER& server = *server_;
    // The position is saved so the walk can restore it; a server at its end is put back past its
    // last record instead.
    const std::uint32_t saved = server.RecNo();
    const bool atEnd = server.EoF();
    {
      Suspension quiet(server);
      std::set<std::uint32_t> seen;
      if (server.GoTop()) {
        while (!server.EoF()) {
          Row row;
          row.recno = server.RecNo();
          // A record number seen before means Skip left the server in place, and the walk stops
          // rather than looping.
          if (!seen.insert(row.recno).second) break;  // a server that does not move on
          ReadRow(row);
          rows.push_back(std::move(row));
          if (!server.Skip(1)) break;
        }
      }
      if (atEnd) {
        server.GoBottom();
        server.Skip(1);
      } else {
        // With records 5, 7 and 9 and the server on 7, the rows hold 5, 7 and 9, the server goes
        // back to 7, and ShowServerRecord selects the second row.
        server.GoTo(saved);
      }
    }
  }
  // The rows are swapped under syncing_ so that selection changes the view makes while rows go and
  // come cannot move the server.
  FlagGuard sync(syncing_);
  if (model_) {
    // Every old row is removed and the new ones inserted, so the model never reports a count that
    // differs from rows_.
    if (!rows_.empty()) {
      model_->BeginRemoveRows(0, RowCount() - 1);
      rows_.clear();
      model_->EndRemoveRows();
    }
    if (!rows.empty()) {
      model_->BeginInsertRows(0, static_cast<int>(rows.size()) - 1);
      rows_ = std::move(rows);
      model_->EndInsertRows();
    }
  } else {
    rows_ = std::move(rows);
  }
  ShowServerRecord();
}

void DATABROWSER::ReadCurrentRow() {
  // The row is found by its record number; a record that is not among the rows leaves them all as
  // they are.
  if (!server_ || server_->EoF()) return;
  const std::uint32_t recno = server_->RecNo();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].recno != recno) continue;
    ReadRow(rows_[i]);
    if (model_) model_->RowChanged(static_cast<int>(i));
    return;
  }
}

bool DATABROWSER::ShowServerRecord() {
  // At the end of the server nothing is selected. That still counts as shown when a server is
  // there; with no server it does not.
  if (!server_ || server_->EoF()) {
    SelectRow(-1);
    return server_ != nullptr;
  }
  const std::uint32_t recno = server_->RecNo();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].recno == recno) {
      SelectRow(static_cast<int>(i));
      return true;
    }
  }
  // The record is not among the rows, for example one added since they were last read.
  SelectRow(-1);
  return false;
}

void DATABROWSER::SelectRow(int row) {
  if (!view_ || !model_) return;
  FlagGuard sync(syncing_);
  QItemSelectionModel* selection = view_->selectionModel();
  // -1 clears the selection.
  if (row < 0) {
    selection->clear();
    return;
  }
  // Selecting the current row again is skipped, so the column stays and the view does not scroll.
  if (view_->currentIndex().isValid() && view_->currentIndex().row() == row) return;
  int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
  // With no current cell, the column shown first (the logical index at visual place 0) is used; 0
  // when there are no columns.
  if (column < 0) column = ColumnCount() > 0 ? view_->horizontalHeader()->logicalIndex(0) : 0;
  const QModelIndex index = model_->index(row, column);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(index);
}

void DATABROWSER::UserSelectedRow(int row) {
  if (syncing_ || !server_ || row < 0 || row >= RowCount()) return;
  const std::uint32_t recno = rows_[static_cast<std::size_t>(row)].recno;
  // The server is already on that record, so there is nothing to move.
  if (!server_->EoF() && server_->RecNo() == recno) return;
  bool moved = false;
  {
    // syncing_ is set during the move, so that notifications it sets off, which select rows again,
    // do not come back here.
    FlagGuard sync(syncing_);
    moved = server_->GoTo(recno);
  }
  if (moved) return;
  // A refused move: the server's record becomes current again once the
  // view has finished with the change it is making.
  WindowRef ref(this);
  // The server's row is selected again only after the view has finished its own change, since
  // selecting inside the currentRowChanged handler would conflict with it.
  QMetaObject::invokeMethod(
      view_,
      [ref] {
        Protect([&] {
          if (auto* browser = static_cast<DATABROWSER*>(ref.Get()); browser != nullptr && !browser->IsDestroyed())
            browser->ShowServerRecord();
        });
      },
      Qt::QueuedConnection);
}

std::uint32_t DATABROWSER::RowRecNo(int row) const {
  // Row numbers here are 1-based; 0 stands for no such row.
  return row >= 1 && row <= RowCount() ? rows_[static_cast<std::size_t>(row - 1)].recno : 0;
}

int DATABROWSER::CurrentRow() const {
  if (!view_ || !view_->selectionModel()->currentIndex().isValid()) return 0;
  // The view's 0-based row becomes 1-based; 0 means no current row.
  return view_->selectionModel()->currentIndex().row() + 1;
}

std::string DATABROWSER::CellText(int row, int column) const {
  if (row < 1 || row > RowCount() || column < 1 || column > ColumnCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(row - 1)];
  // A row holding fewer texts than there are columns gives an empty text for the missing ones.
  return static_cast<std::size_t>(column - 1) < r.texts.size() ? r.texts[static_cast<std::size_t>(column - 1)]
                                                                 : std::string();
}

// --------------------------------------------------------------- columns

bool DATABROWSER::AddColumn(std::shared_ptr<DATACOLUMN> column) {
  // A column that is already in a browser (this one included) is refused, since the column keeps
  // only one browser.
  if (!column || column->browser_ != nullptr || IsDestroyed()) return false;
  const int chars = column->Width();
  const int number = ColumnCount();
  if (model_) model_->BeginInsertColumns(number, number);
  columns_.push_back(column);
  column->browser_ = this;
  // Each row gets an empty text for the new column, so texts stay aligned with columns until the
  // rows are read again.
  for (Row& row : rows_) row.texts.emplace_back();
  if (model_) model_->EndInsertColumns();
  // The width is set after EndInsertColumns, once the caption row has a section for the new
  // column.
  column->SetPixelWidth(chars * CharWidth());
  column->visualPos_ = VisualPosOf(*column);
  LinkColumn(*column);
  if (server_) ReadRows();
  return true;
}

std::shared_ptr<DATACOLUMN> DATABROWSER::GetColumn(int number) const {
  return number >= 1 && number <= ColumnCount() ? columns_[static_cast<std::size_t>(number - 1)] : nullptr;
}

std::shared_ptr<DATACOLUMN> DATABROWSER::GetColumn(runtime::Symbol name) const {
  for (const auto& column : columns_)
    if (column->NameSym() == name) return column;
  return nullptr;
}

int DATABROWSER::ColumnNumber(const DATACOLUMN& column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].get() == &column) return static_cast<int>(i + 1);
  return 0;
}

int DATABROWSER::VisualPosOf(const DATACOLUMN& column) const {
  const int number = ColumnNumber(column);
  if (number == 0) return 0;
  // Without a view, the position stored while the view still existed is used.
  if (!view_) return column.visualPos_;
  return view_->horizontalHeader()->visualIndex(number - 1) + 1;
}

// --------------------------------------------------------------- look

void DATABROWSER::SetStandardStyle(int style) {
  // Any value other than GBSEDIT becomes GBSREADONLY, and leaving the edit style closes an open
  // editor without writing it.
  standardStyle_ = style == GBSEDIT ? GBSEDIT : GBSREADONLY;
  if (standardStyle_ != GBSEDIT) EndEdit(false);
  if (view_)
    view_->setEditTriggers(standardStyle_ == GBSEDIT
                               ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               : QAbstractItemView::NoEditTriggers);
}

std::shared_ptr<FONT> DATABROWSER::EditFont() const { return editFont_ ? editFont_ : Font(); }

// --------------------------------------------------------------- events

void DATABROWSER::Report(unsigned code, std::intptr_t lParam) {
  if (IsDestroyed()) return;
  // The control id goes in the low word of wParam, the notification code in the high word.
  Event event{WM_COMMAND, MakeWParam(static_cast<unsigned>(ControlID()), code), lParam};
  event.control = this;
  Deliver(this, event);
}

void DATABROWSER::ReportColumn(int logical, int code) {
  if (IsDestroyed() || logical < 0 || logical >= ColumnCount()) return;
  // The high word carries the 1-based column number: logical column 2 is reported as column 3;
  // lParam carries the code.
  Event event{WM_NOTIFY, MakeWParam(static_cast<unsigned>(ControlID()), static_cast<unsigned>(logical + 1)), code};
  event.control = this;
  Deliver(this, event);
}

long DATABROWSER::Dispatch(Event& event) {
  // The base handling runs first and its result is returned; the browser's own column reports are
  // then turned into ColumnResize or ColumnMoved.
  const long result = Control::Dispatch(event);
  if (event.message == WM_NOTIFY && event.control == this &&
      (event.NotifyCodeOf() == HDN_ENDTRACK || event.NotifyCodeOf() == HDN_ENDDRAG)) {
    ColumnEvent columnEvent{event, GetColumn(static_cast<int>(HiWord(event.wParam)))};
    if (columnEvent.column) {
      if (event.NotifyCodeOf() == HDN_ENDTRACK) {
        ColumnResize(columnEvent);
      } else {
        ColumnMoved(columnEvent);
      }
    }
  }
  return result;
}

void DATABROWSER::BeforeDestroy() {
  EndEdit(false);
  for (const auto& column : columns_) {
    // Widths and visual places are saved while the view still exists, so the columns keep them
    // once it has gone.
    column->pixelWidth_ = column->PixelWidth();
    column->visualPos_ = VisualPosOf(*column);
  }
  auto self = std::static_pointer_cast<runtime::Object>(weak_from_this().lock());
  if (server_ && self) server_->UnregisterClient(self, false);
  Control::BeforeDestroy();
}

void DATABROWSER::Beep() { GetBoxPresenter().Beep(kSoundDefault); }

// --------------------------------------------------------------- editing

bool DATABROWSER::BeginEdit(int column) {
  if (ReadOnly() || !view_ || !model_ || editor_ || IsDestroyed()) return false;
  const int row = CurrentRow() - 1;
  if (row < 0) return false;
  // A column of 0 means the current cell's column; any other value is 1-based.
  int logical = column - 1;
  if (column == 0) logical = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
  if (logical < 0 || logical >= ColumnCount() || !columns_[static_cast<std::size_t>(logical)]->IsEditable())
    return false;
  const QModelIndex index = model_->index(row, logical);
  {
    // The current cell is set under syncing_, so that setting it cannot move the server from here.
    FlagGuard sync(syncing_);
    view_->setCurrentIndex(index);
  }
  view_->edit(index);
  // True only when the view's edit call ended with an editor opened and stored in editor_.
  return editor_ != nullptr;
}

QWidget* DATABROWSER::OpenEditor(int row, int column, const QRect& cell) {
  if (ReadOnly() || editor_ || !server_ || row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    return nullptr;
  const std::shared_ptr<DATACOLUMN> col = columns_[static_cast<std::size_t>(column)];
  if (!col->IsEditable()) return nullptr;
  // The cell's record must be the server's current one.
  UserSelectedRow(row);
  if (server_->EoF() || server_->RecNo() != rows_[static_cast<std::size_t>(row)].recno) return nullptr;
  QWidget* canvas = Canvas();
  // Qt counts y downwards from the top, controls upwards from the lower left. With a canvas 200
  // high, a cell at y 40 that is 20 high gets origin y 140.
  const Point origin{cell.x(), canvas->height() - (cell.y() + cell.height())};
  std::shared_ptr<Edit> editor = col->GetEditObject(*this, kEditorId, origin, {cell.width(), cell.height()});
  if (!editor || editor->Handle() == nullptr) return nullptr;
  editor_ = std::move(editor);
  editRow_ = row;
  editColumn_ = column;
  return editor_->Handle();
}

void DATABROWSER::EditorClosed() {
  // editor_ is cleared before Destroy, so anything Destroy sets off finds no editor open.
  std::shared_ptr<Edit> editor = std::move(editor_);
  editor_.reset();
  editRow_ = editColumn_ = -1;
  if (editor) editor->Destroy();
}

bool DATABROWSER::CommitEdit() {
  if (!editor_ || editColumn_ < 0 || editColumn_ >= ColumnCount()) return true;
  const std::shared_ptr<Edit> editor = editor_;
  const std::shared_ptr<DATACOLUMN> column = columns_[static_cast<std::size_t>(editColumn_)];
  // GetValue first brings the value up to date with what the user typed.
  const Value value = editor->GetValue();
  // Text that cannot be read as the field's type (a date that names no
  // day among it) stays for the user to mend.
  if (editor->Modified() || editor->HoldsInvalidDate()) {
    Beep();
    return false;
  }
  // An unchanged value, a missing server or a column that cannot be edited means nothing to write;
  // that counts as success.
  if (!editor->ValueChanged() || !server_ || !column->IsEditable()) return true;
  // The value belongs to the record the editor was opened on.
  if (server_->EoF() || editRow_ < 0 || editRow_ >= RowCount() ||
      server_->RecNo() != rows_[static_cast<std::size_t>(editRow_)].recno) {
    Beep();
    return false;
  }
  // The server checks the value for the field first, and only then is it written; a failure beeps
  // and leaves the editor open.
  if (!server_->FieldValidate(Value(column->FieldPos()), value) || !column->SetValue(value)) {
    Beep();
    return false;
  }
  // Cleared so that a second commit does not write the same value again.
  editor->SetValueChanged(false);
  return true;
}

bool DATABROWSER::EndEdit(bool write) {
  if (!editor_) return true;
  // With write set, a refused commit returns false and leaves the editor open; without it, the
  // value is dropped.
  if (write && !CommitEdit()) return false;
  QWidget* widget = editor_->Handle();
  if (delegate_ && widget != nullptr) {
    delegate_->Close(widget, QAbstractItemDelegate::RevertModelCache);
  }
  // The view closed it (EditorClosed), or it had no view left to close it.
  if (editor_) EditorClosed();
  return true;
}

}  // namespace platform::gui
