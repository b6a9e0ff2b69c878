#include "library/dialogs/list_view_standard.h"

#include <cstdint>
#include <functional>
#include <string>

#include <QString>

#include "library/dialogs/console_output.h"
#include "library/dialogs/view_keys.h"
#include "platform/gui/qt_text.h"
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
  if (rt::Upper(rt::ProcessSettings().collation) == "WINDOWS")
    return QString::localeAwareCompare(gui::ToQString(a), gui::ToQString(b)) < 0;
  return a < b;  // compares the bytes as unsigned characters
}

[[noreturn]] void TypeFail(const Value& a, const Value& b) {
  throw rt::RuntimeError("Typfehler beim Vergleich (" + rt::ValType(a) + ", " + rt::ValType(b) + ")");
}

bool ValuesEqual(const Value& a, const Value& b) {
  if (a.IsNumeric() && b.IsNumeric()) return a.AsNumber() == b.AsNumber();
  return a.Identical(b);
}

// The run time's order of two values of one kind; values of different
// kinds have none.
bool ValueLess(const Value& a, const Value& b) {
  if (a.IsString() && b.IsString()) return TextLess(a.AsString(), b.AsString());
  if (a.IsNumeric() && b.IsNumeric()) return a.AsNumber() < b.AsNumber();
  if (a.IsDate() && b.IsDate()) return a.AsDate() < b.AsDate();
  if (a.IsLogical() && b.IsLogical()) return !a.AsLogical() && b.AsLogical();
  TypeFail(a, b);
}

// A number read from a column text with every "." removed.
double NumberOfText(const std::string& text) { return rt::Val(rt::StrTran(text, ".", "")).AsNumber(); }

// The caption without the markers, removed in the order given.
std::string Without(const std::string& caption, const char* first, const char* second) {
  return rt::StrTran(rt::StrTran(caption, first, ""), second, "");
}

const ListViewItem& ItemArg(Args a, std::size_t i) {
  auto item = std::dynamic_pointer_cast<ListViewItem>(rt::Arg(a, i).AsObject());
  if (!item) throw rt::RuntimeError("Vergleich ohne Listeneintrag");
  return *item;
}

unsigned StyleArg(Args a) {
  const std::int64_t bits = rt::Arg(a, 0).AsInteger();
  if (bits < 0 || bits > 0xFFFFFFFF) throw rt::RuntimeError("Konvertierungsfehler: Stilbits " + std::to_string(bits));
  return static_cast<unsigned>(bits);
}

}  // namespace

livStandard::livStandard(Window& owner, int id) : ListView(owner, id) {}

livStandard::livStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : ListView(owner, id, origin, size, style) {}

ClassInfo& livStandard::StaticClass() {
  using L = livStandard;
  using Comparator = int (L::*)(const ListViewItem&, const ListViewItem&) const;
  auto comparator = [](Comparator fn) {
    return [fn](L& l, Args a) { return Value((l.*fn)(ItemArg(a, 0), ItemArg(a, 1))); };
  };
  auto update = [](void (L::*fn)(const ListViewItem&)) {
    return [fn](L& l, Args a) {
      (l.*fn)(ItemArg(a, 0));
      return Value();
    };
  };
  static ClassInfo info =
      ClassInfo("LIVSTANDARD", &ListView::StaticClass())
          .Def<L>("ADDEXSTYLE",
                  [](L& l, Args a) {
                    l.AddExStyle(StyleArg(a));
                    return l.Self();
                  })
          .Def<L>("REMOVEEXSTYLE",
                  [](L& l, Args a) {
                    l.RemoveExStyle(StyleArg(a));
                    return l.Self();
                  })
          .Prop<L>("SORTCOLUMN", [](L& l) { return Value(l.SortColumn()); },
                   [](L& l, const Value& v) { l.AssignSortColumn(v.AsSymbol()); })
          .Prop<L>("SORTUP", [](L& l) { return Value(l.SortUp()); },
                   [](L& l, const Value& v) { l.SetSortUp(v.AsLogical()); })
          .Prop<L>("SORTINGUPMETHOD", [](L& l) { return Value(l.SortingUpMethod()); },
                   [](L& l, const Value& v) { l.SetSortingUpMethod(v.AsSymbol()); })
          .Prop<L>("SORTINGDOWNMETHOD", [](L& l) { return Value(l.SortingDownMethod()); },
                   [](L& l, const Value& v) { l.SetSortingDownMethod(v.AsSymbol()); })
          .Def<L>("ISCHECKED", [](L& l, Args a) { return Value(l.IsChecked(static_cast<int>(rt::Arg(a, 0).AsInteger()))); })
          .Def<L>("AUTOSIZE",
                  [](L& l, Args) {
                    l.AutoSize();
                    return l.Self();
                  })
          .Def<L>("UPDATETEXT", update(&L::UpdateText))
          .Def<L>("UPDATESTATEIMAGE", update(&L::UpdateStateImage))
          .Def<L>("UPDATEIMAGE", update(&L::UpdateImage))
          .Def<L>("UPDATESELECTED", update(&L::UpdateSelected))
          .Def<L>("UPDATEFOCUSED", update(&L::UpdateFocused))
          .Def<L>("UPDATEOVERLAYIMAGE", update(&L::UpdateOverlayImage))
          .Def<L>("SETSORTCOLUMN",
                  [](L& l, Args a) {
                    l.SetSortColumn(rt::Arg(a, 0).AsSymbol());
                    return l.Self();
                  })
          .Def<L>("SORTINGUP", comparator(&L::SortingUp))
          .Def<L>("SORTINGDOWN", comparator(&L::SortingDown))
          .Def<L>("SORTINGUPVALUE", comparator(&L::SortingUpValue))
          .Def<L>("SORTINGDOWNVALUE", comparator(&L::SortingDownValue))
          .Def<L>("SORTINGUPTEXT", comparator(&L::SortingUpText))
          .Def<L>("SORTINGDOWNTEXT", comparator(&L::SortingDownText))
          .Def<L>("SORTINGUPTEXTUPPER", comparator(&L::SortingUpTextUpper))
          .Def<L>("SORTINGDOWNTEXTUPPER", comparator(&L::SortingDownTextUpper))
          .Def<L>("SORTINGUPVAL", comparator(&L::SortingUpVal))
          .Def<L>("SORTINGDOWNVAL", comparator(&L::SortingDownVal))
          .Def<L>("SORTINGUPIMAGE", comparator(&L::SortingUpImage))
          .Def<L>("SORTINGDOWNIMAGE", comparator(&L::SortingDownImage))
          .Def<L>("SORTINGUPSUM", comparator(&L::SortingUpSum))
          .Def<L>("SORTINGDOWNSUM", comparator(&L::SortingDownSum))
          .Def<L>("SORTINGUPVALSUM", comparator(&L::SortingUpValSum))
          .Def<L>("SORTINGDOWNVALSUM", comparator(&L::SortingDownValSum))
          .Def<L>("SORTINGUPTEXTUPPERSUM", comparator(&L::SortingUpTextUpperSum))
          .Def<L>("SORTINGDOWNTEXTUPPERSUM", comparator(&L::SortingDownTextUpperSum))
          .Def<L>("__OUTPUTLISTVIEW", [](L& l, Args) {
            l.OutputListView__();
            return l.Self();
          });
  return info;
}

void livStandard::AddExStyle(unsigned bits) { SetExtendedStyle(ExtendedStyle() | bits); }

void livStandard::RemoveExStyle(unsigned bits) { SetExtendedStyle(ExtendedStyle() & bits); }

void livStandard::SetSortColumn(Symbol column) {
  sortColumn_ = column;
  if (!lastSortColumn_.IsEmpty() && lastSortColumn_ != sortColumn_) {
    if (auto last = GetColumn(lastSortColumn_)) last->SetCaption(Without(last->Caption(), kUpMarker, kDownMarker));
  }
  auto sorted = GetColumn(sortColumn_);
  if (!sorted) throw rt::RuntimeError("Die Liste hat keine Spalte " + sortColumn_.Name());
  sortUp_ = !sortUp_;
  EnableSort(sortUp_ ? sortingUpMethod_ : sortingDownMethod_);
  sorted->SetCaption((sortUp_ ? kUpMarker : kDownMarker) + Without(sorted->Caption(), kDownMarker, kUpMarker));
  SortItems();
  lastSortColumn_ = sortColumn_;
}

bool livStandard::IsChecked(int item) const {
  return (ItemState(item, platform::gui::LVIS_STATEIMAGEMASK) >> 13) == 1;
}

void livStandard::AutoSize() {
  for (int column = 1; column <= ColumnCount(); ++column)
    SetColumnWidth(column - 1, platform::gui::LVSCW_AUTOSIZE_USEHEADER);
}

void livStandard::UpdateText(const ListViewItem& item) { SetItemAttributes(item); }

void livStandard::UpdateStateImage(const ListViewItem& item) {
  const unsigned state = (static_cast<unsigned>(item.StateImageIndex()) << 12) & 0xFFFF;
  SetItemState(item.ItemIndex() - 1, state, platform::gui::LVIS_STATEIMAGEMASK);
}

void livStandard::UpdateImage(const ListViewItem& item) { SetItemImage(item.ItemIndex() - 1, item.ImageIndex() - 1); }

void livStandard::UpdateSelected(const ListViewItem& item) {
  SetItemState(item.ItemIndex() - 1, item.Selected() ? platform::gui::LVIS_SELECTED : 0, platform::gui::LVIS_SELECTED);
}

void livStandard::UpdateFocused(const ListViewItem& item) {
  SetItemState(item.ItemIndex() - 1, item.Focused() ? platform::gui::LVIS_FOCUSED : 0, platform::gui::LVIS_FOCUSED);
}

void livStandard::UpdateOverlayImage(const ListViewItem& item) {
  const unsigned state = (static_cast<unsigned>(item.OverlayImageIndex()) << 8) & 0xFFFF;
  SetItemState(item.ItemIndex() - 1, state, platform::gui::LVIS_OVERLAYMASK);
}

int livStandard::Compare(const ListViewItem& a, const ListViewItem& b, Compared compared, bool ascending,
                         bool lastEqualToAll) const {
  if (sortColumn_.IsEmpty()) return 0;
  // The quantities compared, the first item's first; the order test runs
  // only when it is needed.
  bool equal = false;
  std::function<bool()> less;
  switch (compared) {
    case Compared::Values: {
      Value x = a.GetValue(sortColumn_), y = b.GetValue(sortColumn_);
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
      const double x = NumberOfText(a.GetText(sortColumn_)), y = NumberOfText(b.GetText(sortColumn_));
      equal = x == y;
      less = [x, y] { return x < y; };
      break;
    }
    case Compared::Images: {
      const auto x = static_cast<std::uint32_t>(a.ImageIndex()), y = static_cast<std::uint32_t>(b.ImageIndex());
      equal = x == y;
      less = [x, y] { return x < y; };
      break;
    }
  }
  if (equal) return 0;
  // The totals row in the last place ranks with every other item.
  if (lastEqualToAll && (a.ItemIndex() == ItemCount() || b.ItemIndex() == ItemCount())) return 0;
  if (less()) return ascending ? -1 : 1;
  return ascending ? 1 : -1;
}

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
  if (ViewKeyUp(*this, event)) return 1;
  return ListView::Dispatch(event);
}

void livStandard::OutputListView__() const {
  ConsoleLine({Value(std::to_string(ItemCount()) + " Elemente mit " + std::to_string(ColumnCount()) + " Spalten:")});
  for (int number = 1; number <= ItemCount(); ++number) {
    const auto item = GetItemAttributes(number);
    if (!item) continue;
    for (int column = 1; column <= ColumnCount(); ++column)
      ConsoleInline({Value(item->GetText(GetColumn(column)->NameSym()) + " ")});
    ConsoleLine();
  }
}

}  // namespace tessaral
