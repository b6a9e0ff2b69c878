/*
 * Connects a DATABROWSER to Qt's table view. BrowserModel turns Qt's 0-based cells into the
 * browser's 1-based rows and columns for text, alignment, headers and edit flags. BrowserDelegate
 * asks the browser for a cell's editor, and its event filter on the editor commits or discards the
 * edit. BrowserView reports printable keys, right clicks and double clicks back through Report.
 * Every call into the browser runs inside Protect, and the browser pointers are checked against
 * null so that a detached browser is never called.
 */
#include "platform/gui/browser_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/controls.h"
#include "platform/gui/data_browser.h"
#include "platform/gui/protect.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/strings.h"

namespace platform::gui {

// ------------------------------------------------------------- BrowserModel

int BrowserModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent has no rows, and a detached model has none either.
  return parent.isValid() || browser_ == nullptr ? 0 : browser_->RowCount();
}

int BrowserModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || browser_ == nullptr ? 0 : browser_->ColumnCount();
}

QVariant BrowserModel::data(const QModelIndex& index, int role) const {
  if (browser_ == nullptr || !index.isValid()) return {};
  // View column 0 is browser column 1.
  const auto column = browser_->GetColumn(index.column() + 1);
  if (!column) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const std::string text = browser_->CellText(index.row() + 1, index.column() + 1);
      // Numeric cells drop blanks on both sides so that right alignment lines them up; other cells
      // drop only trailing blanks. For example, "  12 " shows as "12" and " ab " as " ab".
      return ToQString(column->IsNumeric() ? runtime::AllTrim(text) : runtime::RTrim(text));
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment((column->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default: return {};
  }
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only column captions are given; the vertical header gets no text.
  if (browser_ == nullptr || orientation != Qt::Horizontal) return {};
  const auto column = browser_->GetColumn(section + 1);
  if (!column) return {};
  if (role == Qt::DisplayRole) return ToQString(column->Caption());
  return {};
}

Qt::ItemFlags BrowserModel::flags(const QModelIndex& index) const {
  if (browser_ == nullptr || !index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const auto column = browser_->GetColumn(index.column() + 1);
  // A cell is editable only when the browser is not read-only and its column allows editing.
  if (!browser_->ReadOnly() && column && column->IsEditable()) flags |= Qt::ItemIsEditable;
  return flags;
}

void BrowserModel::RowChanged(int row) {
  // Marks every column of the row changed; with no columns there is no valid index, so nothing is
  // emitted.
  if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void BrowserModel::AllRowsChanged() {
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ----------------------------------------------------------- BrowserDelegate

QWidget* BrowserDelegate::createEditor(QWidget*, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (browser_ == nullptr) return nullptr;
  QWidget* editor = nullptr;
  DATABROWSER* browser = browser_;
  // Unlike data(), this passes the 0-based row and column; if OpenEditor does not assign, the null
  // editor is returned.
  Protect([&] { editor = browser->OpenEditor(index.row(), index.column(), option.rect); });
  return editor;
}

void BrowserDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

void BrowserDelegate::destroyEditor(QWidget* editor, const QModelIndex&) const {
  // Only the editor the browser currently holds is handed back to it through EditorClosed; any
  // other widget is deleted with deleteLater once control returns to the event loop.
  if (browser_ != nullptr && browser_->Editor() != nullptr && browser_->Editor()->Handle() == editor) {
    DATABROWSER* browser = browser_;
    Protect([&] { browser->EditorClosed(); });
    return;
  }
  editor->deleteLater();
}

bool BrowserDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor == nullptr || browser_ == nullptr) return false;
  DATABROWSER* browser = browser_;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      // Closes the editor without committing, with the revert hint for the model.
      Close(editor, RevertModelCache);
      return true;
    }
    // These keys are consumed even when the write fails, so the view neither moves to another cell
    // nor closes the editor.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      bool written = false;
      Protect([&] { written = browser->CommitEdit(); });
      if (written) Close(editor, NoHint);
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::FocusOut) {
    // A pop-up of the editor, or the focus moving inside it, ends nothing.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    QWidget* focus = QApplication::focusWidget();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        (focus != nullptr && editor->isAncestorOf(focus)))
      return false;
    bool written = false;
    Protect([&] { written = browser->CommitEdit(); });
    if (written) Close(editor, NoHint);
    // Returns false so that the focus change still reaches the editor.
    return false;
  }
  return false;
}

// --------------------------------------------------------------- BrowserView

void BrowserView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
  // Only a single printable character without Ctrl or Alt is reported; shortcuts and other keys go
  // straight to the table.
  if (browser != nullptr && !command && text.size() == 1 && text.at(0).isPrint()) {
    DATABROWSER* b = browser;
    Protect([&] {
      b->lastChar_ = FromQString(text);
      // The first byte is read as unsigned so that characters above 127 are not reported as
      // negative numbers.
      const unsigned char c = b->lastChar_.empty() ? 0 : static_cast<unsigned char>(b->lastChar_[0]);
      b->Report(BRN_CHAR, c);
    });
    // The pointer is read again: if the report left it null, the key gets no default handling.
    if (browser == nullptr) return;
  }
  QTableView::keyPressEvent(event);
}

void BrowserView::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  if (browser == nullptr || event->button() != Qt::RightButton) return;
  // A right click on the empty area outside the cells reports nothing.
  if (!indexAt(event->position().toPoint()).isValid()) return;
  DATABROWSER* b = browser;
  Protect([&] { b->Report(BRN_RBUTTONDOWN); });
}

void BrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Taken before the default handling, because the double click itself may open an editor.
  const bool editing = browser != nullptr && browser->Editor() != nullptr;
  QTableView::mouseDoubleClickEvent(event);
  if (browser == nullptr || event->button() != Qt::LeftButton) return;
  if (!indexAt(event->position().toPoint()).isValid()) return;
  // A double click that just opened an editor is not reported; one made while an editor was
  // already open still is.
  if (!editing && browser->Editor() != nullptr) return;
  DATABROWSER* b = browser;
  Protect([&] { b->Report(BRN_CELLDBLCLK); });
}

}  // namespace platform::gui
