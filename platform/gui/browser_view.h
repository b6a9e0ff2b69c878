#pragma once
// The Qt parts behind a data browser (data_browser.h): the table view, the
// model that shows the browser's rows and columns, and the delegate that
// asks a column for the editor of a cell. Only the browser uses them.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace platform::gui {

class DATABROWSER;

class BrowserModel : public QAbstractTableModel {
 public:
  BrowserModel(DATABROWSER* browser, QObject* parent) : QAbstractTableModel(parent), browser_(browser) {}

  // The browser is gone: the model shows nothing more.
  void Detach() { browser_ = nullptr; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The browser changes its rows and columns between these.
  void BeginRemoveRows(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
  void EndRemoveRows() { endRemoveRows(); }
  void BeginInsertRows(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
  void EndInsertRows() { endInsertRows(); }
  void BeginInsertColumns(int first, int last) { beginInsertColumns(QModelIndex(), first, last); }
  void EndInsertColumns() { endInsertColumns(); }
  void RowChanged(int row);
  void AllRowsChanged();
  void CaptionChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

 private:
  DATABROWSER* browser_;
};

class BrowserDelegate : public QStyledItemDelegate {
 public:
  BrowserDelegate(DATABROWSER* browser, QObject* parent) : QStyledItemDelegate(parent), browser_(browser) {}

  void Detach() { browser_ = nullptr; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The editor shows what its column gave it; the browser writes the value
  // itself (DATABROWSER::CommitEdit).
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

  // Closes the editor as the view's own closing does.
  void Close(QWidget* editor, EndEditHint hint = NoHint) { emit closeEditor(editor, hint); }

 protected:
  // Enter and Tab write and close, Esc closes without writing, leaving the
  // editor writes and closes; a write that fails keeps the editor open.
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  DATABROWSER* browser_;
};

class BrowserView : public QTableView {
  Q_OBJECT

 public:
  explicit BrowserView(QWidget* parent) : QTableView(parent) {}

  DATABROWSER* browser = nullptr;

 protected:
  // A character key is reported to the browser; it never searches the rows
  // (which would move the server).
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString&) override {}
  // The right mouse button on a cell is reported once the row is current.
  void mousePressEvent(QMouseEvent* event) override;
  // A double click on a cell that opened no editor is reported.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace platform::gui
