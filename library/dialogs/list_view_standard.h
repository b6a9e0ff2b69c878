#pragma once
// livStandard, the library's list view: the platform's report-style list
// view with
// - sorting by a column (SetSortColumn): the direction flips on every call
//   (the first call on a new list sorts ascending) and the sorted column's
//   caption carries a marker in front, " / " ascending, " \ " descending;
//   the marker of the column sorted before is removed (every " / " and
//   " \ " in its caption goes, also one that was part of the text);
// - ready-made comparators, each ascending and descending, over the sort
//   column: column values, column texts, upper-cased texts, numbers read
//   from the texts (every "." removed first, thousands points and decimal
//   points alike, then read under the number settings in force) and the
//   items' picture numbers; the Sum kinds rank the last item (a totals
//   row) equal to every other. While no sort column is set every
//   comparator answers 0. Texts compare whole (a text that begins with
//   another is not equal to it) in the collation in force;
// - single item properties written to the control (state picture, picture,
//   selection, focus, overlay picture), the check-box test IsChecked,
//   column auto-sizing and changes of the extended list-view style;
// - the keys of view_keys.h;
// - a debug dump of the whole list to the console (console_output.h).
//
// The comparators and the sort state are also reached by name (SORTINGUP,
// SETSORTCOLUMN, SORTCOLUMN ...): SetSortColumn enables the comparator
// method named by SortingUpMethod or SortingDownMethod, which a subclass may
// point at a method of its own.

#include "platform/gui/list_view.h"

namespace tessaral {

using platform::gui::Dimension;
using platform::gui::Event;
using platform::gui::ListViewItem;
using platform::gui::Point;
using platform::gui::StyleBits;
using platform::gui::Window;
using platform::runtime::Symbol;

class livStandard : public platform::gui::ListView {
 public:
  livStandard(Window& owner, int id);
  livStandard(Window& owner, int id, Point origin, Dimension size,
              StyleBits style = platform::gui::WS_TABSTOP | platform::gui::WS_BORDER | platform::gui::LVS_REPORT |
                                platform::gui::LVS_SHOWSELALWAYS);

  static platform::runtime::ClassInfo& StaticClass();  // "LIVSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The extended style ORed with the bits; ANDed with them: RemoveExStyle
  // keeps exactly the bits passed that were set.
  void AddExStyle(unsigned bits);
  void RemoveExStyle(unsigned bits);

  Symbol SortColumn() const { return sortColumn_; }
  // Stores the column the comparators read; sorts nothing (the assign of
  // SORTCOLUMN by name).
  void AssignSortColumn(Symbol column) { sortColumn_ = column; }
  bool SortUp() const { return sortUp_; }
  // The next SetSortColumn takes the opposite direction.
  void SetSortUp(bool up) { sortUp_ = up; }
  Symbol LastSortColumn() const { return lastSortColumn_; }
  Symbol SortingUpMethod() const { return sortingUpMethod_; }
  void SetSortingUpMethod(Symbol method) { sortingUpMethod_ = method; }
  Symbol SortingDownMethod() const { return sortingDownMethod_; }
  void SetSortingDownMethod(Symbol method) { sortingDownMethod_ = method; }

  // Sorts the list by the column in the flipped direction and sets the
  // caption markers. A column the list lacks is a RuntimeError.
  void SetSortColumn(Symbol column);

  // The item (counted from 0) shows state picture 2 or 3 (a ticked box).
  bool IsChecked(int item) const;
  // Every column sized to fit its caption and its contents.
  void AutoSize();

  // Write one property of the item (by its ITEMINDEX) to the control.
  void UpdateText(const ListViewItem& item);
  void UpdateStateImage(const ListViewItem& item);
  void UpdateImage(const ListViewItem& item);
  void UpdateSelected(const ListViewItem& item);
  void UpdateFocused(const ListViewItem& item);
  void UpdateOverlayImage(const ListViewItem& item);

  // The comparators: -1 when a goes before b, 1 after, 0 equal.
  int SortingUp(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDown(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpValue(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownValue(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpText(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownText(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpTextUpper(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownTextUpper(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpVal(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownVal(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpImage(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownImage(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpSum(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownSum(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpValSum(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownValSum(const ListViewItem& a, const ListViewItem& b) const;
  int SortingUpTextUpperSum(const ListViewItem& a, const ListViewItem& b) const;
  int SortingDownTextUpperSum(const ListViewItem& a, const ListViewItem& b) const;

  // The keys of view_keys.h, then the platform's handling.
  long Dispatch(Event& event) override;

  // "<items> Elemente mit <columns> Spalten:", then one line per item with
  // its column texts, each followed by a blank.
  void OutputListView__() const;

  // The comparisons behind the comparators.
  enum class Compared { Values, Texts, UpperTexts, Numbers, Images };
  int Compare(const ListViewItem& a, const ListViewItem& b, Compared compared, bool ascending,
              bool lastEqualToAll) const;

 private:
  Symbol sortColumn_;
  bool sortUp_ = false;
  Symbol lastSortColumn_;
  Symbol sortingUpMethod_{"SORTINGUP"};
  Symbol sortingDownMethod_{"SORTINGDOWN"};
};

}  // namespace tessaral
