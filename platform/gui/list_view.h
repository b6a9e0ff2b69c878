#pragma once
// List views in report style: named columns with captions, and items that
// hold a text and a value per column, a picture, a state picture (the check
// box of a list with LVS_EX_CHECKBOXES: 1 empty, 2 ticked), an overlay
// picture, and their selection and focus. Items and columns are numbered
// from 1 in list order (columns in the order they were added); the window
// system's own calls (ItemState, SetItemState, SetItemImage,
// SetColumnWidth) count from 0, as the code written against them does.
//
// A ListViewItem is a carrier: AddItem and SetItemAttributes copy it into
// the list, GetItemAttributes makes a new one from the list. Pictures come
// from the list's image lists by their number (0: none).
//
// The owner window hears of the user's actions through WM_NOTIFY (event.h):
// ListViewItemChanged when the selection changes, ListViewColumnClick with
// the column's number, ListViewMouseButtonDoubleClick.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMetaObject>

#include "platform/gui/control.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace platform::gui {

class ImageList;
class ListView;

// Column alignment.
inline constexpr unsigned LVCFMT_LEFT = 0;
inline constexpr unsigned LVCFMT_RIGHT = 1;
inline constexpr unsigned LVCFMT_CENTER = 2;
// Item states.
inline constexpr unsigned LVIS_FOCUSED = 0x0001;
inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr unsigned LVIS_OVERLAYMASK = 0x0F00;
inline constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
// Extended list-view styles.
inline constexpr unsigned LVS_EX_GRIDLINES = 0x0001;
inline constexpr unsigned LVS_EX_CHECKBOXES = 0x0004;
inline constexpr unsigned LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x0020;
// Column widths that size a column to its contents, or to its contents and
// its caption.
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

class ListViewColumn : public runtime::Object {
 public:
  ListViewColumn(runtime::Symbol name, std::string caption, int width = 100, unsigned alignment = LVCFMT_LEFT);

  static runtime::ClassInfo& StaticClass();  // "LISTVIEWCOLUMN"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  runtime::Symbol NameSym() const { return name_; }
  const std::string& Caption() const { return caption_; }
  // Shown at once when the column belongs to a list.
  void SetCaption(std::string caption);
  // Pixels; the list's own width once the column belongs to one.
  int Width() const;
  void SetWidth(int width);
  unsigned Alignment() const { return alignment_; }
  // The list the column was added to; null before and after.
  ListView* Owner() const { return list_; }

 private:
  friend class ListView;
  runtime::Symbol name_;
  std::string caption_;
  int width_;
  unsigned alignment_;
  ListView* list_ = nullptr;
};

class ListViewItem : public runtime::Object {
 public:
  ListViewItem() = default;

  static runtime::ClassInfo& StaticClass();  // "LISTVIEWITEM"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The text of a column: the text set, else the value as a text.
  std::string GetText(runtime::Symbol column) const;
  void SetText(runtime::Symbol column, std::string text);
  // The value of a column: the value set, else the text (nil without both).
  runtime::Value GetValue(runtime::Symbol column) const;
  void SetValue(runtime::Symbol column, runtime::Value value);

  // The item's position in its list, from 1; 0 for an item not from a list.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index) { itemIndex_ = index; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index) { imageIndex_ = index; }
  int StateImageIndex() const { return stateImageIndex_; }
  void SetStateImageIndex(int index) { stateImageIndex_ = index; }
  int OverlayImageIndex() const { return overlayImageIndex_; }
  void SetOverlayImageIndex(int index) { overlayImageIndex_ = index; }
  bool Selected() const { return selected_; }
  void SetSelected(bool selected) { selected_ = selected; }
  bool Focused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }

  struct Cell {
    std::optional<std::string> text;
    std::optional<runtime::Value> value;
  };
  const std::map<runtime::Symbol, Cell>& Cells() const { return cells_; }

 private:
  friend class ListView;
  std::map<runtime::Symbol, Cell> cells_;
  int itemIndex_ = 0;
  int imageIndex_ = 0;
  int stateImageIndex_ = 0;
  int overlayImageIndex_ = 0;
  bool selected_ = false;
  bool focused_ = false;
};

class ListView : public Control {
 public:
  ListView(Window& owner, int id);
  ListView(Window& owner, int id, Point origin, Dimension size,
           StyleBits style = WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS);
  ~ListView() override;

  static runtime::ClassInfo& StaticClass();  // "LISTVIEW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Columns. A column of a name the list has already is refused.
  bool AddColumn(std::shared_ptr<ListViewColumn> column);
  bool DeleteColumn(runtime::Symbol name);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  std::shared_ptr<ListViewColumn> GetColumn(runtime::Symbol name) const;
  std::shared_ptr<ListViewColumn> GetColumn(int number) const;
  // A width in pixels, or LVSCW_AUTOSIZE / LVSCW_AUTOSIZE_USEHEADER; the
  // column counted from 0. False for a column the list lacks.
  bool SetColumnWidth(int column, int width);

  // Items. AddItem appends; InsertItem puts the item before a position (at
  // the end for one past the items). Both answer the new position.
  int AddItem(const ListViewItem& item);
  int InsertItem(const ListViewItem& item, int position);
  // Writes the item to the position its ItemIndex names; false when there
  // is no such item.
  bool SetItemAttributes(const ListViewItem& item);
  // A new item made from the list; null beyond the items.
  std::shared_ptr<ListViewItem> GetItemAttributes(int position) const;
  bool DeleteItem(int position);
  void DeleteAll();
  int ItemCount() const;
  // The selected items' positions, in list order.
  std::vector<int> SelectedItems() const;
  int SelectedCount() const { return static_cast<int>(SelectedItems().size()); }
  // The first selected item; null when none.
  std::shared_ptr<ListViewItem> GetSelectedItem() const;
  void EnsureVisible(int position);

  // Sorting. A comparator answers -1 when its first item goes before the
  // second, 1 when after, 0 for equals (which keep their order). By name,
  // it is a method of the list view that takes the two items.
  using Comparator = std::function<int(const ListViewItem&, const ListViewItem&)>;
  void EnableSort(runtime::Symbol method);
  void EnableSort(Comparator comparator);
  void DisableSort();
  // Sorts with the enabled comparator; false when none is enabled.
  bool SortItems();

  std::shared_ptr<ImageList> SmallImageList() const { return smallImages_; }
  void SetSmallImageList(std::shared_ptr<ImageList> images);
  std::shared_ptr<ImageList> StateImageList() const { return stateImages_; }
  void SetStateImageList(std::shared_ptr<ImageList> images);

  // LVS_EX_ bits.
  unsigned ExtendedStyle() const { return exStyle_; }
  void SetExtendedStyle(unsigned style);

  // The window system's item states, the item counted from 0: LVIS_FOCUSED,
  // LVIS_SELECTED, the overlay picture in bits 8 to 11 and the state
  // picture in bits 12 to 15, masked.
  unsigned ItemState(int item, unsigned mask) const;
  bool SetItemState(int item, unsigned state, unsigned mask);
  // The picture of an item counted from 0, the picture counted from 0
  // (-1: none).
  bool SetItemImage(int item, int image);

 private:
  friend class ListViewColumn;
  class Row;
  void Init();
  Row* RowAt(int position) const;  // from 1
  void WriteRow(Row& row, const ListViewItem& item);
  std::shared_ptr<ListViewItem> ReadRow(const Row& row, int position) const;
  void ShowRow(Row& row) const;
  void ShowHeader();
  int ColumnIndex(runtime::Symbol name) const;

  QTreeWidget* view_;
  std::vector<QMetaObject::Connection> connections_;
  bool sorting_ = false;
  std::vector<std::shared_ptr<ListViewColumn>> columns_;
  std::shared_ptr<ImageList> smallImages_;
  std::shared_ptr<ImageList> stateImages_;
  std::optional<runtime::Symbol> sortMethod_;
  Comparator comparator_;
  unsigned exStyle_ = 0;
};

}  // namespace platform::gui
