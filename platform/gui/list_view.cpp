/*
 * Shows a flat list of items in a Qt tree widget, under named columns, and reports the user's
 * actions to the owner. Each Row keeps its cells by column symbol and its image indices. WriteRow
 * copies a ListViewItem into a Row and redraws it through ShowRow; ReadRow builds a new
 * ListViewItem from a Row, so changing a returned item reaches the list only through
 * SetItemAttributes or SetItemState. A column points back to its list (list_) while it is
 * attached; AddColumn sets that pointer, and DeleteColumn and the destructor clear it, so caption
 * and width changes reach the header only while attached. Item positions count from 1, except in
 * ItemState, SetItemState and SetItemImage, which count from 0.
 */
#include "platform/gui/list_view.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeWidget>

#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"

namespace platform::gui {
namespace {

// Only the low two bits of the format count; any value other than the right or centre format is
// shown left-aligned.
Qt::Alignment AlignmentOf(unsigned format) {
  switch (format & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// One item of the list as the widget keeps it.
class ListView::Row : public QTreeWidgetItem {
 public:
  Row() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}
  // Cells keyed by a symbol that no column has are kept but never shown; they show again when a
  // column of that name is added.
  std::map<runtime::Symbol, ListViewItem::Cell> cells;
  // Stored as SetItemImage writes it: the image number plus 1, with 0 for none; ShowRow hands it
  // to the small image list unchanged.
  int image = 0;
  // With LVS_EX_CHECKBOXES, 2 shows a checked box and any other value an unchecked one.
  int stateImage = 0;
  int overlay = 0;
};

// ------------------------------------------------------------ ListViewColumn

ListViewColumn::ListViewColumn(runtime::Symbol name, std::string caption, int width, unsigned alignment)
    : name_(name), caption_(std::move(caption)), width_(width), alignment_(alignment) {}

runtime::ClassInfo& ListViewColumn::StaticClass() {
  using C = ListViewColumn;
  // NAMESYM is read-only for the runtime; CAPTION can be read and set.
  static runtime::ClassInfo info = runtime::ClassTable("LISTVIEWCOLUMN", &Object::StaticClass())
                                       .Prop<&C::NameSym>("NAMESYM")
                                       .Prop<&C::Caption, &C::SetCaption>("CAPTION");
  return info;
}

// While attached, every header label is rebuilt, not only this one.
void ListViewColumn::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (list_ != nullptr) list_->ShowHeader();
}

// While attached this gives the live section width, which includes the user's resizing; width_ is
// not updated by such resizing.
int ListViewColumn::Width() const {
  if (list_ == nullptr) return width_;
  const int index = list_->ColumnIndex(name_);
  return index < 0 ? width_ : list_->view_->header()->sectionSize(index);
}

void ListViewColumn::SetWidth(int width) {
  // Keeps the value as given, so an LVSCW_ auto-size value is stored as is while SetColumnWidth
  // applies it to the header.
  width_ = width;
  if (list_ != nullptr) list_->SetColumnWidth(list_->ColumnIndex(name_), width);
}

// -------------------------------------------------------------- ListViewItem

runtime::ClassInfo& ListViewItem::StaticClass() {
  using I = ListViewItem;
  static runtime::ClassInfo info = runtime::ClassTable("LISTVIEWITEM", &Object::StaticClass())
                                       .Def<&I::GetText>("GETTEXT")
                                       .Def<&I::GetValue>("GETVALUE")
                                       .Prop<&I::ItemIndex>("ITEMINDEX")
                                       .Prop<&I::ImageIndex>("IMAGEINDEX")
                                       .Prop<&I::StateImageIndex>("STATEIMAGEINDEX")
                                       .Prop<&I::OverlayImageIndex>("OVERLAYIMAGEINDEX")
                                       .Prop<&I::Selected>("SELECTED")
                                       .Prop<&I::Focused>("FOCUSED");
  return info;
}

// Text wins over value: a value that is a string is returned as it is, any other value is
// converted by runtime::AsText; the result is empty when there is no cell or the cell has neither.
std::string ListViewItem::GetText(runtime::Symbol column) const {
  auto it = cells_.find(column);
  if (it == cells_.end()) return {};
  if (it->second.text) return *it->second.text;
  if (it->second.value) return it->second.value->IsString() ? it->second.value->AsString() : runtime::AsText(*it->second.value);
  return {};
}

// Leaves the cell's value alone, so a cell can hold both a text and a value.
void ListViewItem::SetText(runtime::Symbol column, std::string text) { cells_[column].text = std::move(text); }

// The mirror of GetText: the value wins, a text alone comes back as a string value, and nil when
// there is neither.
runtime::Value ListViewItem::GetValue(runtime::Symbol column) const {
  auto it = cells_.find(column);
  if (it == cells_.end()) return {};
  if (it->second.value) return *it->second.value;
  if (it->second.text) return runtime::Value(*it->second.text);
  return {};
}

void ListViewItem::SetValue(runtime::Symbol column, runtime::Value value) { cells_[column].value = std::move(value); }

// ------------------------------------------------------------------ ListView

ListView::ListView(Window& owner, int id) : Control(owner, id) { Init(); }

ListView::ListView(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, "SysListView32", std::string(), style) {
  Init();
}

// The connected lambdas capture this, so they are disconnected first; columns are detached because
// they are shared and can outlive the view.
ListView::~ListView() {
  for (const auto& connection : connections_) QObject::disconnect(connection);
  for (const auto& column : columns_) column->list_ = nullptr;
}

void ListView::Init() {
  view_ = WidgetAs<QTreeWidget>("Listenansicht");
  // A new view has no columns until AddColumn is called.
  view_->setColumnCount(0);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->header()->setSectionsClickable(!HasStyle(LVS_NOSORTHEADER));
  view_->header()->setSectionsMovable(false);
  view_->header()->setStretchLastSection(false);
  // Mouse events on the items reach the view's Dispatch.
  Watch(view_->viewport());
  // While SortItems reorders the rows, selection changes are not reported. Changes made by code at
  // other times, as in WriteRow, do reach the owner.
  connections_.push_back(QObject::connect(view_, &QTreeWidget::itemSelectionChanged, view_, [this] {
    if (!sorting_) NotifyOwnerWindow(WM_NOTIFY, MakeWParam(static_cast<unsigned>(ControlID()), 0), LVN_ITEMCHANGED);
  }));
  // The section is sent plus 1 in the high word, so the owner gets a column number from 1, as
  // GetColumn(int) takes it.
  connections_.push_back(QObject::connect(view_->header(), &QHeaderView::sectionClicked, view_, [this](int section) {
    NotifyOwnerWindow(WM_NOTIFY, MakeWParam(static_cast<unsigned>(ControlID()), static_cast<unsigned>(section + 1)),
                      LVN_COLUMNCLICK);
  }));
  connections_.push_back(QObject::connect(view_, &QTreeWidget::itemDoubleClicked, view_, [this] {
    NotifyOwnerWindow(WM_NOTIFY, MakeWParam(static_cast<unsigned>(ControlID()), 0), NM_DBLCLK);
  }));
}

namespace {

// GETCOLUMN takes a column's number or its name.
std::shared_ptr<ListViewColumn> ListColumnByKey(ListView& l, const runtime::Value& key) {
  // A number picks by position from 1; anything else is taken as a column name.
  return key.IsNumeric() ? l.GetColumn(static_cast<int>(key.AsInteger())) : l.GetColumn(key.AsSymbol());
}

}  // namespace

runtime::ClassInfo& ListView::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("LISTVIEW", &Control::StaticClass())
                                       .Prop<&ListView::ItemCount>("ITEMCOUNT")
                                       .Prop<&ListView::ColumnCount>("COLUMNCOUNT")
                                       .Def<&ListView::GetItemAttributes>("GETITEMATTRIBUTES")
                                       .Def<&ListColumnByKey>("GETCOLUMN");
  return info;
}

// Counts from 0; -1 when no column has the name.
int ListView::ColumnIndex(runtime::Symbol name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i]->NameSym() == name) return static_cast<int>(i);
  return -1;
}

void ListView::ShowHeader() {
  QStringList captions;
  for (const auto& column : columns_) captions << ToQString(column->Caption());
  view_->setHeaderLabels(captions);
  for (std::size_t i = 0; i < columns_.size(); ++i)
    view_->headerItem()->setTextAlignment(static_cast<int>(i), AlignmentOf(columns_[i]->Alignment()));
}

bool ListView::AddColumn(std::shared_ptr<ListViewColumn> column) {
  // Refuses a null column, a second column with the same name, or a column already attached to any
  // list, this one included.
  if (!column || ColumnIndex(column->NameSym()) >= 0 || column->list_ != nullptr) return false;
  columns_.push_back(column);
  column->list_ = this;
  // The column count grows before the labels are set, and the new last section takes the column's
  // stored width.
  view_->setColumnCount(ColumnCount());
  ShowHeader();
  view_->header()->resizeSection(ColumnCount() - 1, column->width_);
  for (int i = 0; i < view_->topLevelItemCount(); ++i) ShowRow(*static_cast<Row*>(view_->topLevelItem(i)));
  return true;
}

bool ListView::DeleteColumn(runtime::Symbol name) {
  const int index = ColumnIndex(name);
  if (index < 0) return false;
  // Widths of the columns that stay.
  std::vector<int> widths;
  // setColumnCount drops the last section, not the deleted one, so the widths of the others are
  // saved first. Example: widths A 50, B 80, C 120; deleting B gives sections 50 and 120, not 50
  // and 80.
  for (int i = 0; i < ColumnCount(); ++i)
    if (i != index) widths.push_back(view_->header()->sectionSize(i));
  columns_[static_cast<std::size_t>(index)]->list_ = nullptr;
  columns_.erase(columns_.begin() + index);
  view_->setColumnCount(ColumnCount());
  ShowHeader();
  for (std::size_t i = 0; i < widths.size(); ++i) view_->header()->resizeSection(static_cast<int>(i), widths[i]);
  // Rows keep the deleted column's cells in their maps; they are only no longer shown.
  for (int i = 0; i < view_->topLevelItemCount(); ++i) ShowRow(*static_cast<Row*>(view_->topLevelItem(i)));
  return true;
}

std::shared_ptr<ListViewColumn> ListView::GetColumn(runtime::Symbol name) const {
  const int index = ColumnIndex(name);
  return index < 0 ? nullptr : columns_[static_cast<std::size_t>(index)];
}

std::shared_ptr<ListViewColumn> ListView::GetColumn(int number) const {
  // Counts from 1; null outside 1..ColumnCount().
  if (number < 1 || number > ColumnCount()) return nullptr;
  return columns_[static_cast<std::size_t>(number - 1)];
}

bool ListView::SetColumnWidth(int column, int width) {
  // Counts from 0. The LVSCW_ values are tested before the clamp to 0, so they are not lost to it.
  // LVSCW_AUTOSIZE fits the cells, and LVSCW_AUTOSIZE_USEHEADER the wider of the cells and the
  // caption.
  if (column < 0 || column >= ColumnCount()) return false;
  QHeaderView* header = view_->header();
  if (width == LVSCW_AUTOSIZE) {
    header->resizeSection(column, static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(column));
  } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
    header->resizeSection(column, std::max(static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(column),
                                           header->sectionSizeHint(column)));
  } else {
    header->resizeSection(column, std::max(width, 0));
  }
  return true;
}

ListView::Row* ListView::RowAt(int position) const {
  if (position < 1 || position > ItemCount()) return nullptr;
  return static_cast<Row*>(view_->topLevelItem(position - 1));
}

int ListView::ItemCount() const { return view_->topLevelItemCount(); }

void ListView::ShowRow(Row& row) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int c = static_cast<int>(i);
    // Only this column's cell is copied into a scratch item, so GetText's rule for choosing text
    // or value decides what is shown.
    ListViewItem probe;
    if (auto it = row.cells.find(columns_[i]->NameSym()); it != row.cells.end())
      probe.cells_[columns_[i]->NameSym()] = it->second;
    row.setText(c, ToQString(probe.GetText(columns_[i]->NameSym())));
    row.setTextAlignment(c, AlignmentOf(columns_[i]->Alignment()));
  }
  // The icon goes in the first column only.
  if (!columns_.empty()) row.setIcon(0, smallImages_ ? smallImages_->Image(row.image) : QIcon());
  if (exStyle_ & LVS_EX_CHECKBOXES) {
    row.setFlags(row.flags() | Qt::ItemIsUserCheckable);
    row.setCheckState(0, row.stateImage == 2 ? Qt::Checked : Qt::Unchecked);
  } else {
    // Clearing the check-state data removes the box when check boxes are off.
    row.setData(0, Qt::CheckStateRole, QVariant());
  }
}

// The row must already be in the view, which is why InsertItem inserts it before writing. Focus
// moves the current item without changing the selection; an unfocused item that was current leaves
// the list with no current item.
void ListView::WriteRow(Row& row, const ListViewItem& item) {
  row.cells = item.cells_;
  row.image = item.ImageIndex();
  row.stateImage = item.StateImageIndex();
  row.overlay = item.OverlayImageIndex();
  ShowRow(row);
  row.setSelected(item.Selected());
  if (item.Focused()) {
    view_->setCurrentItem(&row, 0, QItemSelectionModel::NoUpdate);
  } else if (view_->currentItem() == &row) {
    view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

std::shared_ptr<ListViewItem> ListView::ReadRow(const Row& row, int position) const {
  auto item = std::make_shared<ListViewItem>();
  item->cells_ = row.cells;
  item->itemIndex_ = position;
  item->imageIndex_ = row.image;
  item->stateImageIndex_ =
      (exStyle_ & LVS_EX_CHECKBOXES) ? (row.checkState(0) == Qt::Checked ? 2 : 1) : row.stateImage;
  item->overlayImageIndex_ = row.overlay;
  item->selected_ = row.isSelected();
  item->focused_ = view_->currentItem() == &row;
  return item;
}

int ListView::AddItem(const ListViewItem& item) { return InsertItem(item, ItemCount() + 1); }

int ListView::InsertItem(const ListViewItem& item, int position) {
  // Positions of 0 or less insert first, and positions past the end append. Example: with 5 items,
  // position 9 becomes row 5 and returns 6.
  const int row = std::clamp(position, 1, ItemCount() + 1) - 1;
  auto* added = new Row();
  view_->insertTopLevelItem(row, added);
  WriteRow(*added, item);
  return row + 1;
}

bool ListView::SetItemAttributes(const ListViewItem& item) {
  // The position comes from the item itself, as set by GetItemAttributes.
  Row* row = RowAt(item.ItemIndex());
  if (row == nullptr) return false;
  WriteRow(*row, item);
  return true;
}

std::shared_ptr<ListViewItem> ListView::GetItemAttributes(int position) const {
  const Row* row = RowAt(position);
  return row == nullptr ? nullptr : ReadRow(*row, position);
}

bool ListView::DeleteItem(int position) {
  if (RowAt(position) == nullptr) return false;
  // takeTopLevelItem hands the row over, so it has to be deleted here.
  delete view_->takeTopLevelItem(position - 1);
  return true;
}

// Removes the items only; the columns and their headers stay.
void ListView::DeleteAll() { view_->clear(); }

std::vector<int> ListView::SelectedItems() const {
  std::vector<int> positions;
  for (int i = 0; i < ItemCount(); ++i)
    if (view_->topLevelItem(i)->isSelected()) positions.push_back(i + 1);
  return positions;
}

// The first selected item in list order, which need not be the focused one.
std::shared_ptr<ListViewItem> ListView::GetSelectedItem() const {
  const std::vector<int> selected = SelectedItems();
  return selected.empty() ? nullptr : GetItemAttributes(selected.front());
}

void ListView::EnsureVisible(int position) {
  if (Row* row = RowAt(position)) view_->scrollToItem(row);
}

void ListView::EnableSort(runtime::Symbol method) {
  // The two ways of sorting exclude each other: setting one clears the other.
  sortMethod_ = method;
  comparator_ = nullptr;
}

void ListView::EnableSort(Comparator comparator) {
  comparator_ = std::move(comparator);
  sortMethod_.reset();
}

void ListView::DisableSort() {
  comparator_ = nullptr;
  sortMethod_.reset();
}

// False when no sort is set. Each entry holds the Row itself, so cells and images travel with it,
// together with a snapshot that is handed to the comparator.
bool ListView::SortItems() {
  if (!comparator_ && !sortMethod_) return false;
  struct Entry {
    QTreeWidgetItem* row;
    std::shared_ptr<ListViewItem> item;
    bool selected;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < ItemCount(); ++i) {
    auto* row = static_cast<Row*>(view_->topLevelItem(i));
    entries.push_back({row, ReadRow(*row, i + 1), row->isSelected()});
  }
  auto compare = [this](const Entry& a, const Entry& b) -> int {
    if (comparator_) return comparator_(*a.item, *b.item);
    // The method is sent to this view with the two items; its integer result counts only by its
    // sign, and below 0 puts the first item first.
    return static_cast<int>(send(*sortMethod_, {runtime::Value(a.item), runtime::Value(b.item)}).AsInteger());
  };
  // The order is worked out before the list changes: a failing comparator
  // leaves the list as it was. Items that compare equal keep their order.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
  // Taking the rows out loses the current item and the selection, so the current item is saved
  // here; the selection was saved in the entries.
  QTreeWidgetItem* current = view_->currentItem();
  sorting_ = true;
  while (view_->topLevelItemCount() > 0) view_->takeTopLevelItem(0);
  for (const Entry& entry : entries) view_->addTopLevelItem(entry.row);
  for (const Entry& entry : entries) entry.row->setSelected(entry.selected);
  if (current != nullptr) view_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  sorting_ = false;
  return true;
}

void ListView::SetSmallImageList(std::shared_ptr<ImageList> images) {
  smallImages_ = std::move(images);
  // A null list leaves the icon size as it was; the rows are redrawn either way, so icons
  // disappear then.
  if (smallImages_) {
    const Dimension size = smallImages_->ImageSize();
    view_->setIconSize(QSize(size.width, size.height));
  }
  for (int i = 0; i < ItemCount(); ++i) ShowRow(*static_cast<Row*>(view_->topLevelItem(i)));
}

void ListView::SetStateImageList(std::shared_ptr<ImageList> images) { stateImages_ = std::move(images); }

void ListView::SetExtendedStyle(unsigned style) {
  // The check boxes keep their state across the change.
  std::vector<int> states;
  // ReadRow depends on exStyle_, so the states are read under the old style. A checked box
  // therefore keeps 2 after check boxes are turned off, and a stored 2 shows checked once they are
  // turned on.
  for (int i = 0; i < ItemCount(); ++i) states.push_back(ReadRow(*static_cast<Row*>(view_->topLevelItem(i)), i + 1)->StateImageIndex());
  exStyle_ = style;
  // No tree indentation, since the items are a flat list.
  view_->setRootIsDecorated(false);
  view_->header()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
  for (int i = 0; i < ItemCount(); ++i) {
    auto* row = static_cast<Row*>(view_->topLevelItem(i));
    row->stateImage = states[static_cast<std::size_t>(i)];
    ShowRow(*row);
  }
}

// The item counts from 0. Overlay goes in bits 8 to 11 and state image in bits 12 to 15, each cut
// to 4 bits, so 17 is read as 1. Example: overlay 1 and state image 2 give 0x2100 plus the focus
// and selection bits, and then the mask applies.
unsigned ListView::ItemState(int item, unsigned mask) const {
  const Row* row = RowAt(item + 1);
  if (row == nullptr) return 0;
  const std::shared_ptr<ListViewItem> read = ReadRow(*row, item + 1);
  unsigned state = 0;
  if (read->Focused()) state |= LVIS_FOCUSED;
  if (read->Selected()) state |= LVIS_SELECTED;
  state |= (static_cast<unsigned>(read->OverlayImageIndex()) & 0xF) << 8;
  state |= (static_cast<unsigned>(read->StateImageIndex()) & 0xF) << 12;
  return state & mask;
}

// Only the parts named in the mask change; the rest are read back from the row first and written
// again unchanged. Example: state 0x2000 with LVIS_STATEIMAGEMASK sets state image 2, a checked
// box when check boxes are on.
bool ListView::SetItemState(int item, unsigned state, unsigned mask) {
  Row* row = RowAt(item + 1);
  if (row == nullptr) return false;
  std::shared_ptr<ListViewItem> read = ReadRow(*row, item + 1);
  if (mask & LVIS_FOCUSED) read->SetFocused((state & LVIS_FOCUSED) != 0);
  if (mask & LVIS_SELECTED) read->SetSelected((state & LVIS_SELECTED) != 0);
  if (mask & LVIS_OVERLAYMASK) read->SetOverlayImageIndex(static_cast<int>((state & LVIS_OVERLAYMASK) >> 8));
  if (mask & LVIS_STATEIMAGEMASK) read->SetStateImageIndex(static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12));
  WriteRow(*row, *read);
  return true;
}

bool ListView::SetItemImage(int item, int image) {
  Row* row = RowAt(item + 1);
  if (row == nullptr) return false;
  // The item counts from 0; a negative image is stored as 0 (none). Example: image 0 is stored as
  // 1.
  row->image = image < 0 ? 0 : image + 1;
  ShowRow(*row);
  return true;
}

}  // namespace platform::gui
