/*
 * Implements livStandard's sorting, item updates and console dump, and exposes them to the runtime
 * by name. SetSortColumn flips the direction, enables the comparator method named by the up or
 * down method symbol and sorts. The control then calls that comparator, which funnels into Compare
 * over sortColumn_. Comparators and updates called by name pass through adapters that unwrap
 * runtime values to list items.
 */
#include "library/dialogs/list_view_standard.h"

#include <cstdint>
#include <functional>
#include <string>

#include <QString>

#include "library/dialogs/console_output.h"
#include "library/dialogs/view_keys.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::ClassInfo;
using rt::Value;

constexpr const char* kUpMarker = " / ";
constexpr const char* kDownMarker = " \\ ";

// Texts in the collation in force: the classic one orders by bytes, the
// Windows one by the locale.
bool TextLess(const std::string& a, const std::string& b) {
  // The collation is read from the process settings on every call, so a changed setting takes
  // effect at the next comparison.
  if (rt::ProcessSettings().collation == rt::Collation::Locale)
    return QString::localeAwareCompare(gui::ToQString(a), gui::ToQString(b)) < 0;
  return a < b;  // compares the bytes as unsigned characters
}

[[noreturn]] void TypeFail(const Value& a, const Value& b) {
  throw rt::RuntimeError("Typfehler beim Vergleich (" + rt::ValType(a) + ", " + rt::ValType(b) + ")");
}

bool ValuesEqual(const Value& a, const Value& b) {
  // Numbers compare by value, so numbers of different numeric kinds that hold the same value are
  // equal; any other pair must be identical.
  if (a.IsNumeric() && b.IsNumeric()) return a.AsNumber() == b.AsNumber();
  return a.Identical(b);
}

// The run time's order of two values of one kind; values of different
// kinds have none.
bool ValueLess(const Value& a, const Value& b) {
  if (a.IsString() && b.IsString()) return TextLess(a.AsString(), b.AsString());
  if (a.IsNumeric() && b.IsNumeric()) return a.AsNumber() < b.AsNumber();
  if (a.IsDate() && b.IsDate()) return a.AsDate() < b.AsDate();
  // false orders before true, and two equal logicals are not less either way.
  if (a.IsLogical() && b.IsLogical()) return !a.AsLogical() && b.AsLogical();
  // Reached for two different kinds, such as a text against a number, or for a kind without an
  // order; the comparison then ends in a RuntimeError.
  TypeFail(a, b);
}

// A number read from a column text with every "." removed.
double NumberOfText(const std::string& text) { return rt::Val(rt::StrTran(text, ".", "")).AsNumber(); }

// The caption without the markers, removed in the order given.
std::string Without(const std::string& caption, const char* first, const char* second) {
  // Each StrTran removes every occurrence, so a marker string inside the caption text goes too: "A
  // / B" becomes "AB".
  return rt::StrTran(rt::StrTran(caption, first, ""), second, "");
}

// The comparators and updates by name take list items; anything else is an
// error. The item lives on in the call's arguments.
const ListViewItem& ItemOf(const Value& v) {
  // An object of another class casts to null here and so ends in the error below.
  auto* item = dynamic_cast<ListViewItem*>(v.AsObject().get());
  if (item == nullptr) throw rt::RuntimeError("Vergleich ohne Listeneintrag");
  return *item;
}

// Adapts a comparator member to the registry's call shape; the member is fixed at compile time,
// with one instantiation for each registered name.
template <int (livStandard::*Fn)(const ListViewItem&, const ListViewItem&) const>
int CompareByName(livStandard& l, const Value& a, const Value& b) {
  return (l.*Fn)(ItemOf(a), ItemOf(b));
}

template <void (livStandard::*Fn)(const ListViewItem&)>
Value ItemUpdateByName(livStandard& l, const Value& item) {
  (l.*Fn)(ItemOf(item));
  return {};
}

// Style bits by name must fit 32 bits.
unsigned StyleBitsOf(std::int64_t bits) {
  // The range is 0 to 0xFFFFFFFF; -1 or 0x100000000 end in a RuntimeError instead of wrapping.
  if (bits < 0 || bits > 0xFFFFFFFF) throw rt::RuntimeError("Konvertierungsfehler: Stilbits " + std::to_string(bits));
  return static_cast<unsigned>(bits);
}
void AddStyleByName(livStandard& l, std::int64_t bits) { l.AddExStyle(StyleBitsOf(bits)); }
void RemoveStyleByName(livStandard& l, std::int64_t bits) { l.RemoveExStyle(StyleBitsOf(bits)); }

}  // namespace

livStandard::livStandard(Window& owner, int id) : ListView(owner, id) {}

livStandard::livStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : ListView(owner, id, origin, size, style) {}

ClassInfo& livStandard::StaticClass() {
  using L = livStandard;
  // Built once, on first use. SORTCOLUMN as a property only stores the column, while SETSORTCOLUMN
  // also sorts. SORTINGUP and SORTINGDOWN are the names the two method symbols hold by default.
  static ClassInfo info = rt::ClassTable("LIVSTANDARD", &ListView::StaticClass())
                              .Def<&AddStyleByName>("ADDEXSTYLE")
                              .Def<&RemoveStyleByName>("REMOVEEXSTYLE")
                              .Prop<&L::SortColumn, &L::AssignSortColumn>("SORTCOLUMN")
                              .Prop<&L::SortUp, &L::SetSortUp>("SORTUP")
                              .Prop<&L::SortingUpMethod, &L::SetSortingUpMethod>("SORTINGUPMETHOD")
                              .Prop<&L::SortingDownMethod, &L::SetSortingDownMethod>("SORTINGDOWNMETHOD")
                              .Def<&L::IsChecked>("ISCHECKED")
                              .Def<&L::AutoSize>("AUTOSIZE")
                              .Def<&ItemUpdateByName<&L::UpdateText>>("UPDATETEXT")
                              .Def<&ItemUpdateByName<&L::UpdateStateImage>>("UPDATESTATEIMAGE")
                              .Def<&ItemUpdateByName<&L::UpdateImage>>("UPDATEIMAGE")
                              .Def<&ItemUpdateByName<&L::UpdateSelected>>("UPDATESELECTED")
                              .Def<&ItemUpdateByName<&L::UpdateFocused>>("UPDATEFOCUSED")
                              .Def<&ItemUpdateByName<&L::UpdateOverlayImage>>("UPDATEOVERLAYIMAGE")
                              .Def<&L::SetSortColumn>("SETSORTCOLUMN")
                              .Def<&CompareByName<&L::SortingUp>>("SORTINGUP")
                              .Def<&CompareByName<&L::SortingDown>>("SORTINGDOWN")
                              .Def<&CompareByName<&L::SortingUpValue>>("SORTINGUPVALUE")
                              .Def<&CompareByName<&L::SortingDownValue>>("SORTINGDOWNVALUE")
                              .Def<&CompareByName<&L::SortingUpText>>("SORTINGUPTEXT")
                              .Def<&CompareByName<&L::SortingDownText>>("SORTINGDOWNTEXT")
                              .Def<&CompareByName<&L::SortingUpTextUpper>>("SORTINGUPTEXTUPPER")
                              .Def<&CompareByName<&L::SortingDownTextUpper>>("SORTINGDOWNTEXTUPPER")
                              .Def<&CompareByName<&L::SortingUpVal>>("SORTINGUPVAL")
                              .Def<&CompareByName<&L::SortingDownVal>>("SORTINGDOWNVAL")
                              .Def<&CompareByName<&L::SortingUpImage>>("SORTINGUPIMAGE")
                              .Def<&CompareByName<&L::SortingDownImage>>("SORTINGDOWNIMAGE")
                              .Def<&CompareByName<&L::SortingUpSum>>("SORTINGUPSUM")
                              .Def<&CompareByName<&L::SortingDownSum>>("SORTINGDOWNSUM")
                              .Def<&CompareByName<&L::SortingUpValSum>>("SORTINGUPVALSUM")
                              .Def<&CompareByName<&L::SortingDownValSum>>("SORTINGDOWNVALSUM")
                              .Def<&CompareByName<&L::SortingUpTextUpperSum>>("SORTINGUPTEXTUPPERSUM")
                              .Def<&CompareByName<&L::SortingDownTextUpperSum>>("SORTINGDOWNTEXTUPPERSUM")
                              .Def<&L::OutputListView__>("__OUTPUTLISTVIEW");
  return info;
}

void livStandard::AddExStyle(unsigned bits) { SetExtendedStyle(ExtendedStyle() | bits); }

void livStandard::RemoveExStyle(unsigned bits) { SetExtendedStyle(ExtendedStyle() & bits); }

void livStandard::SetSortColumn(Symbol column) {
  // Stored before the column check. For a missing column the error comes after this assignment and
  // after the previous column loses its marker, but before the direction flips.
  sortColumn_ = column;
  // Only an earlier, different column loses its marker here; when the same column is sorted again,
  // its marker is replaced below.
  if (!lastSortColumn_.IsEmpty() && lastSortColumn_ != sortColumn_) {
    if (auto last = GetColumn(lastSortColumn_)) last->SetCaption(Without(last->Caption(), kUpMarker, kDownMarker));
  }
  auto sorted = GetColumn(sortColumn_);
  if (!sorted) throw rt::RuntimeError("Die Liste hat keine Spalte " + sortColumn_.Name());
  // sortUp_ starts false, so the first call sorts ascending; SetSortUp(true) makes the next call
  // descending.
  sortUp_ = !sortUp_;
  // The comparator is enabled by name, so a subclass that points a method symbol at its own
  // comparator changes the order SortItems uses.
  EnableSort(sortUp_ ? sortingUpMethod_ : sortingDownMethod_);
  sorted->SetCaption((sortUp_ ? kUpMarker : kDownMarker) + Without(sorted->Caption(), kDownMarker, kUpMarker));
  SortItems();
  lastSortColumn_ = sortColumn_;
}

bool livStandard::IsChecked(int item) const {
  // The state picture number sits in bits 12 to 15, and shifting by 13 keeps its upper bits. So
  // picture 2 (0x2000) and picture 3 (0x3000) give 1, and picture 1 (0x1000) gives 0.
  return (ItemState(item, platform::gui::LVIS_STATEIMAGEMASK) >> 13) == 1;
}

void livStandard::AutoSize() {
  // Columns are counted from 1 for ColumnCount, but the width is set on the 0-based control
  // column.
  for (int column = 1; column <= ColumnCount(); ++column)
    SetColumnWidth(column - 1, platform::gui::LVSCW_AUTOSIZE_USEHEADER);
}

void livStandard::UpdateText(const ListViewItem& item) { SetItemAttributes(item); }

void livStandard::UpdateStateImage(const ListViewItem& item) {
  // The state picture number moves to bits 12 to 15, so 2 gives 0x2000. The mask keeps the item's
  // other state bits untouched.
  const unsigned state = (static_cast<unsigned>(item.StateImageIndex()) << 12) & 0xFFFF;
  // ITEMINDEX counts from 1 and the control counts from 0, hence the minus one in this update and
  // the ones that follow.
  SetItemState(item.ItemIndex() - 1, state, platform::gui::LVIS_STATEIMAGEMASK);
}

void livStandard::UpdateImage(const ListViewItem& item) { SetItemImage(item.ItemIndex() - 1, item.ImageIndex() - 1); }

void livStandard::UpdateSelected(const ListViewItem& item) {
  // The mask limits the change to the selected bit, so focus and pictures stay as they are.
  SetItemState(item.ItemIndex() - 1, item.Selected() ? platform::gui::LVIS_SELECTED : 0, platform::gui::LVIS_SELECTED);
}

void livStandard::UpdateFocused(const ListViewItem& item) {
  SetItemState(item.ItemIndex() - 1, item.Focused() ? platform::gui::LVIS_FOCUSED : 0, platform::gui::LVIS_FOCUSED);
}

void livStandard::UpdateOverlayImage(const ListViewItem& item) {
  // The overlay number moves up by 8 bits, so 1 gives 0x100, and only the overlay mask's bits are
  // written.
  const unsigned state = (static_cast<unsigned>(item.OverlayImageIndex()) << 8) & 0xFFFF;
  SetItemState(item.ItemIndex() - 1, state, platform::gui::LVIS_OVERLAYMASK);
}

int livStandard::Compare(const ListViewItem& a, const ListViewItem& b, Compared compared, bool ascending,
                         bool lastEqualToAll) const {
  if (sortColumn_.IsEmpty()) return 0;
  // The quantities compared, the first item's first; the order test runs
  // only when it is needed.
  bool equal = false;
  // Because this test is deferred, a Values pair that includes the totals row never reaches
  // TypeFail under a Sum kind.
  std::function<bool()> less;
  switch (compared) {
    case Compared::Values: {
      Value x = a.GetValue(sortColumn_), y = b.GetValue(sortColumn_);
      // Two values of different non-numeric kinds are unequal here and then reach ValueLess, which
      // raises the type error.
      equal = ValuesEqual(x, y);
      less = [x, y] { return ValueLess(x, y); };
      break;
    }
    case Compared::Texts:
    case Compared::UpperTexts: {
      std::string x = a.GetText(sortColumn_), y = b.GetText(sortColumn_);
      if (compared == Compared::UpperTexts) {
        x = rt::Upper(x);
        y = rt::Upper(y);
      }
      equal = x == y;
      less = [x, y] { return TextLess(x, y); };
      break;
    }
    case Compared::Numbers: {
      // "1.234" and "987" give 1234 and 987, so the first item ranks after the second when
      // ascending; "3.5" likewise reads as 35.
      const double x = NumberOfText(a.GetText(sortColumn_)), y = NumberOfText(b.GetText(sortColumn_));
      equal = x == y;
      less = [x, y] { return x < y; };
      break;
    }
    case Compared::Images: {
      // Picture numbers compare as unsigned, so a negative number ranks after every non-negative
      // one.
      const auto x = static_cast<std::uint32_t>(a.ImageIndex()), y = static_cast<std::uint32_t>(b.ImageIndex());
      equal = x == y;
      less = [x, y] { return x < y; };
      break;
    }
  }
  if (equal) return 0;
  // The totals row in the last place ranks with every other item.
  if (lastEqualToAll && (a.ItemIndex() == ItemCount() || b.ItemIndex() == ItemCount())) return 0;
  // Ascending gives -1 when a's quantity is less and 1 otherwise; descending swaps the signs. The
  // texts "a" and "b" give -1 up and 1 down.
  if (less()) return ascending ? -1 : 1;
  return ascending ? 1 : -1;
}

// Each comparator is one call to Compare. SortingUp and SortingUpValue (and their Down forms)
// share the Values comparison, and the plain Sum kind compares texts.
#define QV_COMPARATOR(Name, Kind, Ascending, Sum)                                     \
  int livStandard::Name(const ListViewItem& a, const ListViewItem& b) const {          \
    return Compare(a, b, Compared::Kind, Ascending, Sum);                              \
  }

QV_COMPARATOR(SortingUp, Values, true, false)
QV_COMPARATOR(SortingDown, Values, false, false)
QV_COMPARATOR(SortingUpValue, Values, true, false)
QV_COMPARATOR(SortingDownValue, Values, false, false)
QV_COMPARATOR(SortingUpText, Texts, true, false)
QV_COMPARATOR(SortingDownText, Texts, false, false)
QV_COMPARATOR(SortingUpTextUpper, UpperTexts, true, false)
QV_COMPARATOR(SortingDownTextUpper, UpperTexts, false, false)
QV_COMPARATOR(SortingUpVal, Numbers, true, false)
QV_COMPARATOR(SortingDownVal, Numbers, false, false)
QV_COMPARATOR(SortingUpImage, Images, true, false)
QV_COMPARATOR(SortingDownImage, Images, false, false)
QV_COMPARATOR(SortingUpSum, Texts, true, true)
QV_COMPARATOR(SortingDownSum, Texts, false, true)
QV_COMPARATOR(SortingUpValSum, Values, true, true)
QV_COMPARATOR(SortingDownValSum, Values, false, true)
QV_COMPARATOR(SortingUpTextUpperSum, UpperTexts, true, true)
QV_COMPARATOR(SortingDownTextUpperSum, UpperTexts, false, true)

#undef QV_COMPARATOR

long livStandard::Dispatch(Event& event) {
  // A key that ViewKeyUp handles is answered with 1 and never reaches the platform's list view.
  if (ViewKeyUp(*this, event)) return 1;
  return ListView::Dispatch(event);
}

void livStandard::OutputListView__() const {
  ConsoleLine({Value(std::to_string(ItemCount()) + " Elemente mit " + std::to_string(ColumnCount()) + " Spalten:")});
  // Items count from 1, and an item whose attributes cannot be read is skipped without a line.
  for (int number = 1; number <= ItemCount(); ++number) {
    const auto item = GetItemAttributes(number);
    if (!item) continue;
    for (int column = 1; column <= ColumnCount(); ++column)
      ConsoleInline({Value(item->GetText(GetColumn(column)->NameSym()) + " ")});
    ConsoleLine();
  }
}

}  // namespace tessaral
