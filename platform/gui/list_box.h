#pragma once
// List and combo boxes: lists of items, each a text shown and a value the
// code works with. Positions count from 1; 0 means "none" (no selection, not
// found, or "at the end" where an item is added). Each binds the control of
// its owner's template by id, or is created in code at an origin
// (lower-left, y upwards) with a size in pixels; one created in code is
// visible only with WS_VISIBLE in its style.
//
// The user's choice reaches the owner as WM_COMMAND LBN_SELCHANGE /
// CBN_SELCHANGE (ListBoxSelect) and typing in a combo box's edit as
// CBN_EDITCHANGE (EditChange); changes made in code report nothing.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/controls.h"

class QComboBox;
class QListWidget;

namespace platform::gui {

class BaseListBox : public TextControl {
 public:
  static runtime::ClassInfo& StaticClass();  // "BASELISTBOX"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  virtual int ItemCount() const = 0;
  // Adds an item before the position, or at the end (0, or a position past
  // the end); with a sorting style the item goes to its sorted place. The
  // value defaults to the text. Returns the item's position.
  int AddItem(const std::string& text, int position = 0, runtime::Value value = {});
  // False when there is no item at the position.
  bool DeleteItem(int position);
  void Clear();

  // Replaces the items by the elements of an array: a pair {text, value}
  // (further elements ignored) or a plain value, which is text and value at
  // once. Anything but an array leaves the box empty.
  void FillUsing(const runtime::Value& items);
  void FillUsing(const std::vector<std::pair<std::string, runtime::Value>>& items);

  // The text and value of an item; the empty text and nil beyond the items.
  std::string GetItem(int position) const;
  runtime::Value GetItemValue(int position) const;
  // The first item after position `start` whose text equals the text
  // without regard to case (exact), or begins with it (not exact); 0 when
  // none.
  int FindItem(const std::string& text, bool exact = true, int start = 0) const;
  // The first item whose value equals the value: numbers by their amount,
  // other values of the same type by their contents; 0 when none.
  int FindItemValue(const runtime::Value& value) const;

  // The selected item (the first one of a box with several), 0 for none.
  virtual int CurrentItemNo() const = 0;
  // Selects the item; 0 or a position beyond the items clears the selection.
  virtual void SetCurrentItemNo(int position) = 0;
  // The text of the selected item; the empty text when none.
  std::string CurrentItem() const { return GetItem(CurrentItemNo()); }
  // The value of the selected item, nil when none.
  runtime::Value Value() const { return GetItemValue(CurrentItemNo()); }
  // Selects the first item with the value; none: clears the selection.
  void SetValue(const runtime::Value& value) { SetCurrentItemNo(FindItemValue(value)); }

 protected:
  using TextControl::TextControl;

  // The items as the widget keeps them: text and the key of the value.
  virtual void InsertRow(int row, const QString& text, int key) = 0;  // row from 0
  virtual void RemoveRow(int row) = 0;
  virtual void ClearRows() = 0;
  virtual QString RowText(int row) const = 0;
  virtual int RowKey(int row) const = 0;
  virtual bool Sorted() const = 0;
  // Runs a change made by code without reporting it to the owner.
  void Quietly(const std::function<void()>& change);

 private:
  int NewKey(runtime::Value value);
  std::map<int, runtime::Value> values_;
  int nextKey_ = 1;
};

// A list box (LBS_ styles; LBS_MULTIPLESEL, LBS_EXTENDEDSEL choose several
// items).
class ListBox : public BaseListBox {
 public:
  ListBox(Window& owner, int id);
  ListBox(Window& owner, int id, Point origin, Dimension size,
          StyleBits style = WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY);

  static runtime::ClassInfo& StaticClass();  // "LISTBOX"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  int ItemCount() const override;
  int CurrentItemNo() const override;
  void SetCurrentItemNo(int position) override;
  // The selected items of a box with several, in list order.
  std::vector<int> SelectedItems() const;

 protected:
  void InsertRow(int row, const QString& text, int key) override;
  void RemoveRow(int row) override;
  void ClearRows() override;
  QString RowText(int row) const override;
  int RowKey(int row) const override;
  bool Sorted() const override;

 private:
  QListWidget* list_;
};

// A combo box (CBS_DROPDOWNLIST: choose only; CBS_DROPDOWN, CBS_SIMPLE: an
// edit to type in). Its size is that of the open box: the selection field
// and the list below it; its origin is the lower-left corner of that whole
// area, as the window system places a combo box. The selection field keeps
// its own height (EditHeight).
class ComboBox : public BaseListBox {
 public:
  ComboBox(Window& owner, int id);
  ComboBox(Window& owner, int id, Point origin, Dimension size,
           StyleBits style = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);

  static runtime::ClassInfo& StaticClass();  // "COMBOBOX"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  int ItemCount() const override;
  int CurrentItemNo() const override;
  void SetCurrentItemNo(int position) override;

  // The text of the selection field (what the user typed, in a combo box
  // with an edit).
  std::string TextValue() const;
  void SetTextValue(const std::string& text);
  std::string Caption() const override { return TextValue(); }
  void SetCaption(const std::string& caption) override { SetTextValue(caption); }

  // The height of the selection field in pixels.
  int EditHeight() const;
  void SetEditHeight(int height);

  Dimension Size() const override;
  void SetSize(Dimension size) override;
  Point Origin() const override;
  void SetOrigin(Point origin) override;

  // The selection field takes the brush.
  void SetBackground(std::shared_ptr<BRUSH> brush) override;

 protected:
  void InsertRow(int row, const QString& text, int key) override;
  void RemoveRow(int row) override;
  void ClearRows() override;
  QString RowText(int row) const override;
  int RowKey(int row) const override;
  bool Sorted() const override;

 private:
  void Place(Point origin, Dimension size);
  int ListHeight() const;
  void UpdateVisibleItems();

  QComboBox* combo_;
};

}  // namespace platform::gui
