/*
 * Implements list controls over Qt widgets. BaseListBox holds the item logic: positions from 1,
 * sorted insertion, a value behind each item and search. It reaches the widget only through the
 * row hooks InsertRow, RemoveRow, ClearRows, RowText, RowKey and Sorted, which ListBox fills with
 * a QListWidget and ComboBox with a QComboBox. Each row stores an integer key in its item data,
 * and values_ maps that key to the runtime value, so values follow their rows however rows shift.
 * ComboBox also converts between its own origin, measured up from the parent's bottom, and Qt's
 * top-left geometry, and keeps a list height apart from the widget's height.
 */
#include "platform/gui/list_box.h"

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "platform/gui/drawing.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/widget_properties.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"

namespace platform::gui {
namespace {

constexpr char kListHeightProperty[] = "qv_listHeight";

// Numbers compare by value whatever their kind, so 1 and 1.0 match; every other pair must be
// Identical.
bool SameValue(const runtime::Value& a, const runtime::Value& b) {
  if (a.IsNumeric() && b.IsNumeric()) return a.AsNumber() == b.AsNumber();
  return a.Identical(b);
}

}  // namespace

// --------------------------------------------------------------- BaseListBox

namespace {

// FILLUSING by name takes the items as one value and answers nil.
runtime::Value FillByName(BaseListBox& b, const runtime::Value& items) {
  b.FillUsing(items);
  return {};
}

}  // namespace

runtime::ClassInfo& BaseListBox::StaticClass() {
  using B = BaseListBox;
  static runtime::ClassInfo info = runtime::ClassTable("BASELISTBOX", &TextControl::StaticClass())
                                       .Def<&FillByName>("FILLUSING")
                                       .Prop<&B::CurrentItemNo, &B::SetCurrentItemNo>("CURRENTITEMNO")
                                       .Prop<&B::CurrentItem>("CURRENTITEM")
                                       .Prop<&B::ItemCount>("ITEMCOUNT")
                                       .Prop<&B::Value, &B::SetValue>("VALUE");
  return info;
}

// The widget carries kSettingSelectionProperty while the change runs, and the flag's earlier value
// is restored afterwards. A nested call, such as SetTextValue calling SetCurrentItemNo, therefore
// leaves the flag set until the outer call ends. Without a widget the change does not run at all.
void BaseListBox::Quietly(const std::function<void()>& change) {
  QWidget* widget = Handle();
  if (widget == nullptr) return;
  const bool was = widget->property(kSettingSelectionProperty).toBool();
  widget->setProperty(kSettingSelectionProperty, true);
  change();
  widget->setProperty(kSettingSelectionProperty, was);
}

// Keys only grow, so the key of a deleted item never comes back for a new value.
int BaseListBox::NewKey(runtime::Value value) {
  const int key = nextKey_++;
  values_[key] = std::move(value);
  return key;
}

int BaseListBox::AddItem(const std::string& text, int position, runtime::Value value) {
  if (value.IsNil()) value = runtime::Value(text);
  const QString shown = ToQString(text);
  const int count = ItemCount();
  int row = 0;
  if (Sorted()) {
    while (row < count && RowText(row).compare(shown, Qt::CaseInsensitive) <= 0) ++row;
  } else {
    // Positions count from 1: position 2 inserts before the present second item, and 0, a negative
    // position or one past the end appends.
    row = (position <= 0 || position > count) ? count : position - 1;
  }
  const int key = NewKey(std::move(value));
  Quietly([&] { InsertRow(row, shown, key); });
  return row + 1;
}

bool BaseListBox::DeleteItem(int position) {
  if (position < 1 || position > ItemCount()) return false;
  // The value is erased before the row, because RowKey reads the key from that row.
  values_.erase(RowKey(position - 1));
  Quietly([&] { RemoveRow(position - 1); });
  return true;
}

void BaseListBox::Clear() {
  Quietly([&] { ClearRows(); });
  values_.clear();
}

// An element that is itself an array gives its text first and its value second; the value defaults
// to the text. Empty sub-arrays are skipped, and non-string texts pass through runtime::AsText. A
// non-array argument only clears the box.
void BaseListBox::FillUsing(const runtime::Value& items) {
  Clear();
  const runtime::ArrayRef array = items.AsArray();
  if (!array) return;
  for (const runtime::Value& element : *array) {
    if (const runtime::ArrayRef pair = element.AsArray()) {
      if (pair->empty()) continue;
      const runtime::Value& text = (*pair)[0];
      AddItem(text.IsString() ? text.AsString() : runtime::AsText(text), 0, pair->size() > 1 ? (*pair)[1] : text);
    } else {
      AddItem(element.IsString() ? element.AsString() : runtime::AsText(element), 0, element);
    }
  }
}

void BaseListBox::FillUsing(const std::vector<std::pair<std::string, runtime::Value>>& items) {
  Clear();
  for (const auto& [text, value] : items) AddItem(text, 0, value.IsNil() ? runtime::Value(text) : value);
}

std::string BaseListBox::GetItem(int position) const {
  if (position < 1 || position > ItemCount()) return {};
  return FromQString(RowText(position - 1));
}

runtime::Value BaseListBox::GetItemValue(int position) const {
  if (position < 1 || position > ItemCount()) return {};
  auto it = values_.find(RowKey(position - 1));
  return it == values_.end() ? runtime::Value() : it->second;
}

// start counts rows from 0, so start 1 skips the first item, while the result counts positions
// from 1. exact compares whole texts and otherwise matches a prefix, both without regard to case;
// 0 means no item matched.
int BaseListBox::FindItem(const std::string& text, bool exact, int start) const {
  const QString wanted = ToQString(text);
  const int count = ItemCount();
  for (int row = std::max(start, 0); row < count; ++row) {
    const QString item = RowText(row);
    if (exact ? item.compare(wanted, Qt::CaseInsensitive) == 0 : item.startsWith(wanted, Qt::CaseInsensitive))
      return row + 1;
  }
  return 0;
}

// Returns the position of the first row whose value matches under SameValue, or 0 when none does.
int BaseListBox::FindItemValue(const runtime::Value& value) const {
  const int count = ItemCount();
  for (int row = 0; row < count; ++row) {
    auto it = values_.find(RowKey(row));
    if (it != values_.end() && SameValue(it->second, value)) return row + 1;
  }
  return 0;
}

// ------------------------------------------------------------------- ListBox

ListBox::ListBox(Window& owner, int id) : BaseListBox(owner, id), list_(WidgetAs<QListWidget>("Listenfeld")) {
  // The box sorts itself, without regard to case as the window system does.
  list_->setSortingEnabled(false);
}

ListBox::ListBox(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : BaseListBox(owner, id, origin, size, "LISTBOX", std::string(), style),
      list_(WidgetAs<QListWidget>("Listenfeld")) {
  list_->setSortingEnabled(false);
}

runtime::ClassInfo& ListBox::StaticClass() {
  static runtime::ClassInfo info("LISTBOX", &BaseListBox::StaticClass());
  return info;
}

int ListBox::ItemCount() const { return static_cast<int>(list_->count()); }

// Returns the first selected position, or 0 when nothing is selected.
int ListBox::CurrentItemNo() const {
  const std::vector<int> selected = SelectedItems();
  return selected.empty() ? 0 : selected.front();
}

void ListBox::SetCurrentItemNo(int position) {
  Quietly([&] {
    list_->clearSelection();
    if (position >= 1 && position <= ItemCount()) {
      // ClearAndSelect makes this item the only selected one. An out-of-range position leaves no
      // current item and nothing selected.
      list_->setCurrentRow(position - 1, QItemSelectionModel::ClearAndSelect);
    } else {
      list_->setCurrentRow(-1);
    }
  });
}

std::vector<int> ListBox::SelectedItems() const {
  std::vector<int> rows;
  for (int row = 0; row < list_->count(); ++row)
    if (list_->item(row)->isSelected()) rows.push_back(row + 1);
  return rows;
}

void ListBox::InsertRow(int row, const QString& text, int key) {
  auto* item = new QListWidgetItem(text);
  item->setData(Qt::UserRole, key);
  list_->insertItem(row, item);
}

void ListBox::RemoveRow(int row) {
  // The window system selects nothing in place of a removed item; Qt would
  // select the item that becomes current.
  std::vector<QListWidgetItem*> selected;
  for (int i = 0; i < list_->count(); ++i)
    if (i != row && list_->item(i)->isSelected()) selected.push_back(list_->item(i));
  // takeItem only detaches the item, so the delete frees it.
  delete list_->takeItem(row);
  list_->clearSelection();
  for (QListWidgetItem* item : selected) item->setSelected(true);
}
void ListBox::ClearRows() { list_->clear(); }
QString ListBox::RowText(int row) const { return list_->item(row)->text(); }
int ListBox::RowKey(int row) const { return list_->item(row)->data(Qt::UserRole).toInt(); }
bool ListBox::Sorted() const { return HasStyle(LBS_SORT); }

// ------------------------------------------------------------------ ComboBox

ComboBox::ComboBox(Window& owner, int id) : BaseListBox(owner, id), combo_(WidgetAs<QComboBox>("Kombinationsfeld")) {
  UpdateVisibleItems();
}

ComboBox::ComboBox(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : BaseListBox(owner, id, origin, size, "COMBOBOX", std::string(), style),
      combo_(WidgetAs<QComboBox>("Kombinationsfeld")) {
  // The base placed the widget as high as the whole area; the selection
  // field keeps its own height.
  combo_->setMinimumHeight(0);
  // Place makes the vertical flip and sets the list height the constructor's base left aside.
  Place(origin, size);
}

runtime::ClassInfo& ComboBox::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("COMBOBOX", &BaseListBox::StaticClass())
                                       .Prop<&ComboBox::EditHeight, &ComboBox::SetEditHeight>("EDITHEIGHT")
                                       .Prop<&ComboBox::TextValue, &ComboBox::SetTextValue>("TEXTVALUE");
  return info;
}

// Returns the height stored by Place or SetSize, or the widget's own height when none is stored.
int ComboBox::ListHeight() const {
  const int height = combo_->property(kListHeightProperty).toInt();
  return height > 0 ? height : combo_->height();
}

void ComboBox::Place(Point origin, Dimension size) {
  combo_->setProperty(kListHeightProperty, size.height);
  const int parentHeight = combo_->parentWidget() ? combo_->parentWidget()->height() : 0;
  // With a parent 300 high, origin y 20 and size height 100, the top comes to 300 - 20 - 100 =
  // 180. The widget itself is only as high as its size hint.
  combo_->setGeometry(origin.x, parentHeight - origin.y - size.height, size.width, combo_->sizeHint().height());
  UpdateVisibleItems();
}

void ComboBox::UpdateVisibleItems() {
  // As many items as the open list has room for below the selection field.
  const int rowHeight = std::max(1, combo_->fontMetrics().height() + 2);
  // For example, a list height of 120, a field 24 high and a font 14 high give rows of 16 and (120
  // - 24) / 16 = 6 visible items. At least one is always shown.
  combo_->setMaxVisibleItems(std::max(1, (ListHeight() - combo_->height()) / rowHeight));
}

int ComboBox::ItemCount() const { return combo_->count(); }

// Qt's -1 for no current item becomes 0.
int ComboBox::CurrentItemNo() const { return combo_->currentIndex() + 1; }

void ComboBox::SetCurrentItemNo(int position) {
  Quietly([&] { combo_->setCurrentIndex(position >= 1 && position <= ItemCount() ? position - 1 : -1); });
}

std::string ComboBox::TextValue() const { return FromQString(combo_->currentText()); }

void ComboBox::SetTextValue(const std::string& text) {
  if (combo_->isEditable()) {
    Quietly([&] { combo_->setEditText(ToQString(text)); });
  } else {
    // A non-editable box selects the item FindItem finds; a result of 0 leaves no item current.
    SetCurrentItemNo(FindItem(text));
  }
}

int ComboBox::EditHeight() const { return combo_->height(); }

void ComboBox::SetEditHeight(int height) {
  combo_->setMinimumHeight(0);
  // Negative heights become 0. The minimum height is cleared first so that it cannot hold the
  // resize back.
  combo_->resize(combo_->width(), std::max(height, 0));
  UpdateVisibleItems();
}

// The height reported is the list height, not the height of the selection field.
Dimension ComboBox::Size() const { return {combo_->width(), ListHeight()}; }

void ComboBox::SetSize(Dimension size) {
  // The upper-left corner stays, as with every window.
  combo_->setProperty(kListHeightProperty, std::max(size.height, 0));
  combo_->resize(std::max(size.width, 0), combo_->height());
  UpdateVisibleItems();
}

Point ComboBox::Origin() const {
  const int parentHeight = combo_->parentWidget() ? combo_->parentWidget()->height() : 0;
  // This is the inverse of Place: a widget at y 180 with list height 100 in a parent 300 high
  // gives y 20.
  return {combo_->x(), parentHeight - (combo_->y() + ListHeight())};
}

void ComboBox::SetOrigin(Point origin) {
  const int parentHeight = combo_->parentWidget() ? combo_->parentWidget()->height() : 0;
  combo_->move(origin.x, parentHeight - origin.y - ListHeight());
}

void ComboBox::SetBackground(std::shared_ptr<BRUSH> brush) {
  Window::SetBackground(brush);
  combo_->setAutoFillBackground(false);
  // A null or hollow brush leaves the palette as it was. Otherwise the field, button and window
  // roles all take the brush, and so does the editable line.
  if (!brush || brush->GetKind() == BRUSH::Kind::Hollow) return;
  QPalette palette = combo_->palette();
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
    palette.setBrush(role, brush->ToQBrush());
  combo_->setPalette(palette);
  if (QLineEdit* edit = combo_->lineEdit()) edit->setPalette(palette);
}

void ComboBox::InsertRow(int row, const QString& text, int key) {
  // The window system selects nothing when items come or go.
  const int current = combo_->currentIndex();
  combo_->insertItem(row, text, key);
  // The current item is kept. Inserting at or before it moves it down one, so current 2 with an
  // insert at row 1 becomes 3, and no current item stays none.
  combo_->setCurrentIndex(current < 0 ? -1 : current >= row ? current + 1 : current);
}

void ComboBox::RemoveRow(int row) {
  const int current = combo_->currentIndex();
  combo_->removeItem(row);
  // Removing the current item leaves none current, and items after it move up one.
  combo_->setCurrentIndex(current == row ? -1 : current > row ? current - 1 : current);
}

void ComboBox::ClearRows() { combo_->clear(); }
QString ComboBox::RowText(int row) const { return combo_->itemText(row); }
int ComboBox::RowKey(int row) const { return combo_->itemData(row).toInt(); }
bool ComboBox::Sorted() const { return HasStyle(CBS_SORT); }

}  // namespace platform::gui
