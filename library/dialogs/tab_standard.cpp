/*
 * A tab control whose pages can be made on demand from the class named by each tab's symbol, whose
 * tabs can be disabled, and on which Home, End, Right and Left move the selection while skipping
 * disabled tabs. A tab appended without a page gets a placeholder of class WINDOW. SelectTab runs
 * CheckPage, which replaces that placeholder with a newly made page. The list disabled_ is the
 * state the methods share: Disable, Enable and the two delete methods keep it, IsEnabled and
 * SearchTab read it, Dispatch uses it to stop clicks, and Expose paints those tabs greyed after
 * the base painting. The free functions at the end read and write a tab's caption through a
 * TabItem.
 */
#include "library/dialogs/tab_standard.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "platform/gui/drawing.h"
#include "platform/gui/geometry_values.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

using platform::gui::TabControl;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::ClassTable;
using platform::runtime::Object;

// A tab's text is read into a buffer of 128 characters.
constexpr int kTextCapacity = 128;

// Stands in the page list for a page that is not made yet: a plain window
// of the class WINDOW that never gets a widget.
class PlaceholderPage : public Window {
 public:
  explicit PlaceholderPage(Object* owner) : Window(owner) {}
};

}  // namespace

tabStandard::tabStandard(Window& owner, int id) : TabControl(owner, id) { Init(); }

tabStandard::tabStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : TabControl(owner, id, origin, size, style) {
  Init();
}

void tabStandard::Init() {
  using platform::gui::VK_END;
  using platform::gui::VK_HOME;
  using platform::gui::VK_LEFT;
  using platform::gui::VK_RIGHT;
  // Each key maps to a SearchTab mode, and Dispatch looks the pressed key up in this table.
  keyTable_ = {{VK_HOME, kFirst}, {VK_END, kLast}, {VK_RIGHT, kNext}, {VK_LEFT, kPrevious}};
}

namespace {

// PAGES: a row {name, caption, page or nil, image} for every tab.
Value PageRows(tabStandard& t) {
  platform::runtime::Array rows;
  for (const auto& page : t.Pages())
    rows.push_back(Value(platform::runtime::Array{Value(page.name), Value(page.caption), Value(page.page),
                                                  Value(page.image)}));
  return Value(std::move(rows));
}

// CURRENTPAGE is assigned a window only.
void SetCurrentPageByName(tabStandard& t, const Value& v) {
  auto page = std::dynamic_pointer_cast<Window>(v.AsObject());
  if (!page) throw platform::runtime::RuntimeError("CurrentPage nimmt nur ein Fenster an");
  t.SetCurrentPage(page);
}

// Without a point {x, y} no tab is hit.
Symbol SymItemAt(tabStandard& t, std::optional<Point> point) {
  return point ? t.GetSymItemFromPos(*point) : Symbol();
}

// DISABLE and ENABLE by name take a tab.
void DisableTab(tabStandard& t, const Value& name) { t.Disable(name); }
void EnableTab(tabStandard& t, const Value& name) { t.Enable(name); }

// A tab is deleted by its symbol only.
bool DeleteTabByName(tabStandard& t, std::optional<Symbol> name) { return name && t.DeleteTab(*name); }

}  // namespace

ClassInfo& tabStandard::StaticClass() {
  using T = tabStandard;
  using platform::runtime::AnswersSelf;
  // Each entry binds a name by which the runtime calls the control to a member or to one of the
  // adapters above, on top of TabControl's class info.
  static ClassInfo info = ClassTable("TABSTANDARD", &TabControl::StaticClass())
                              .Def<&T::GetPageSym>("GETPAGESYM")
                              .Def<&T::CreatePage>("CREATEPAGE")
                              .Prop<&PageRows>("PAGES")
                              .Def<&T::GetPageNum>("GETPAGENUM")
                              .Def<AnswersSelf<&T::SelectTab>>("SELECTTAB")
                              .Prop<&T::CurrentTab, &T::SetCurrentTab>("CURRENTTAB")
                              .Assign<&SetCurrentPageByName>("CURRENTPAGE")
                              .Def<AnswersSelf<&T::AppendTab>>("APPENDTAB")
                              .Def<&T::CheckPage>("CHECKPAGE")
                              .Def<&T::ChangeTabText>("CHANGETABTEXT")
                              .Def<&DisableTab>("DISABLE")
                              .Def<&T::IsEnabled>("ISENABLED")
                              .Def<&EnableTab>("ENABLE")
                              .Def<&T::DeleteAllTabs>("DELETEALLTABS")
                              .Def<&DeleteTabByName>("DELETETAB")
                              .Def<&T::PadTabs>("PADTABS")
                              .Def<&T::UpdateTabBar_>("_UPDATETABBAR")
                              .Def<&SymItemAt>("GETSYMITEMFROMPOS")
                              .Def<&T::SearchTab>("SEARCHTAB", kFirst)
                              .Def<&T::GetTabText>("GETTABTEXT")
                              .Def<&T::DisableAllEx>("DISABLEALLEX")
                              .Def<&T::EnableAllEx>("ENABLEALLEX")
                              .Def<&T::DrawDisabledItems_>("_DRAWDISABLEDITEMS")
                              .Def<&T::RemoveDisable_>("_REMOVEDISABLE");
  return info;
}

std::shared_ptr<Window> tabStandard::GetPageSym(Symbol name) const {
  return GetPageFromIndex__(GetIndexFromSymbol__(name));
}

// Numbers count from 1, so GetPageNum(1) asks for index 0.
std::shared_ptr<Window> tabStandard::GetPageNum(int number) const { return GetPageFromIndex__(number - 1); }

// Does nothing for a name with no tab. Otherwise it makes an object of the class whose name is the
// tab's symbol, passing the owner (or nil) and 0. It throws when that class is unknown or is no
// window.
void tabStandard::CreatePage(Symbol name, Object* owner) {
  auto& pages = Pages();
  auto row = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.name == name; });
  if (row == pages.end()) return;
  // The owner is passed as a shared reference only when one can be taken from it; otherwise nil is
  // passed.
  auto shared = owner != nullptr ? owner->weak_from_this().lock() : nullptr;
  const Value args[] = {shared ? Value(shared) : Value(), Value(0)};
  std::shared_ptr<Object> made = platform::runtime::ClassRegistry::Create(name, args);
  if (!made) throw platform::runtime::RuntimeError("Die Klasse " + name.Name() + " der Registerseite ist unbekannt");
  auto page = std::dynamic_pointer_cast<Window>(made);
  if (!page) throw platform::runtime::RuntimeError("Die Klasse " + name.Name() + " ist keine Registerseite");
  // The new page may have moved the list (it is made by outside code).
  for (Page& p : Pages()) {
    if (p.name != name) continue;
    p.page = page;
    break;
  }
}

// A missing page, or a page of the plain class WINDOW (the placeholder from AppendTab), is made
// now. A page that is already real is left alone.
void tabStandard::CheckPage(Symbol name) {
  std::shared_ptr<Window> page = GetPageSym(name);
  if (!page || page->ClassName() == Symbol("WINDOW")) CreatePage(name, Owner());
}

bool tabStandard::AppendTab(Symbol name, const std::string& caption, std::shared_ptr<Window> page, int image) {
  std::shared_ptr<Window> placeholder;
  if (!page) {
    // The base control is given a window in any case. The placeholder's class WINDOW is what
    // CheckPage later recognises.
    placeholder = std::make_shared<PlaceholderPage>(Owner());
    page = placeholder;
  }
  const bool appended = TabControl::AppendTab(name, caption, std::move(page), image);
  if (placeholder) placeholder->Destroy();
  return appended;
}

bool tabStandard::SelectTab(Symbol name) {
  // The page must exist before the base control shows it.
  CheckPage(name);
  return TabControl::SelectTab(name);
}

bool tabStandard::DeleteTab(Symbol name) {
  const bool deleted = TabControl::DeleteTab(name);
  // A deleted tab's symbol leaves disabled_, so a later tab of the same name starts out enabled.
  if (deleted) RemoveDisable_(Value(name));
  return deleted;
}

bool tabStandard::DeleteAllTabs() {
  const bool deleted = TabControl::DeleteAllTabs();
  if (deleted) disabled_.clear();
  return deleted;
}

long tabStandard::Dispatch(Event& event) {
  auto keep = weak_from_this().lock();
  // Key moves happen only while some tab is selected. A key from the table is consumed here and
  // never reaches the base control.
  if (event.message == platform::gui::WM_KEYDOWN && GetIndexFromSymbol__(SelectedTab()) >= 0) {
    const auto pair = std::find_if(keyTable_.begin(), keyTable_.end(),
                                   [&](const auto& p) { return p.first == event.wParam; });
    if (pair != keyTable_.end()) {
      const Symbol found = SearchTab(Value(pair->second));
      // Selecting only on a change avoids re-running SelectTab when the search stays on the
      // current tab.
      if (found != SelectedTab()) SelectTab(found);
      SetFocus();
      return 1;
    }
  } else if (event.message == platform::gui::WM_LBUTTONDOWN) {
    // A press on a disabled tab is consumed, so the base control never selects it.
    if (!IsEnabled(Value(GetSymItemFromPos({event.MouseX(), event.MouseY()})))) return 1;
  }
  return TabControl::Dispatch(event);
}

void tabStandard::Expose(Event& event) {
  TabControl::Expose(event);
  // Disabled tabs are painted over the base painting, so this call must come after it.
  DrawDisabledItems_();
}

bool tabStandard::ChangeTabText(const Value& name, const Value& text) {
  // A non-symbol name, a non-text value or an empty text leaves the caption unchanged and answers
  // false.
  if (!name.IsSymbol() || !text.IsString() || text.AsString().empty()) return false;
  return SetTabCaption(name.AsSymbol(), text.AsString());
}

std::string tabStandard::GetTabText(Symbol name) const {
  if (GetIndexFromSymbol__(name) < 0) return {};
  std::string text = TabCaption(name);
  // A caption is capped at kTextCapacity - 1 characters: a caption of 200 characters comes back
  // with 127.
  if (text.size() > kTextCapacity - 1) text.resize(kTextCapacity - 1);
  return text;
}

// Does nothing unless both sizes are numbers. After padding, each tab's caption is written again
// from its own text, which cuts it to 127 characters. An empty caption is skipped, because
// ChangeTabText refuses empty text.
void tabStandard::PadTabs(const Value& width, const Value& height) {
  if (!width.IsNumeric() || !height.IsNumeric()) return;
  TabControl::PadTabs(static_cast<int>(width.AsInteger()), static_cast<int>(height.AsInteger()));
  for (int i = 1; i <= TabCount(); ++i) {
    const Symbol name = Pages()[static_cast<std::size_t>(i - 1)].name;
    ChangeTabText(Value(name), Value(GetTabText(name)));
  }
  // Selecting the current tab again also runs CheckPage for it.
  SelectTab(SelectedTab());
}

void tabStandard::Disable(const Value& name) {
  // A tab that is already disabled is skipped, so a symbol is in disabled_ at most once.
  if (!name.IsSymbol() || !IsEnabled(name)) return;
  const Symbol symbol = name.AsSymbol();
  disabled_.push_back(symbol);
  if (symbol == SelectedTab()) {
    // The symbol is already in disabled_, so the search skips it. When no tab is enabled,
    // SearchTab answers the selected tab and the selection stays.
    SelectTab(SearchTab(Value(kFirst)));
  } else {
    UpdateTabBar_(symbol);
  }
}

void tabStandard::Enable(const Value& name) {
  if (!name.IsSymbol()) return;
  // Enabling a tab that was never disabled only repaints it.
  RemoveDisable_(name);
  UpdateTabBar_(name.AsSymbol());
}

bool tabStandard::IsEnabled(const Value& name) const {
  if (!name.IsSymbol()) return false;
  return std::find(disabled_.begin(), disabled_.end(), name.AsSymbol()) == disabled_.end();
}

// The spared tab defaults to the selected one. The names are copied first because Disable can
// select another tab and so make a page, which may change the page list.
void tabStandard::DisableAllEx(std::optional<Symbol> spare) {
  const Symbol kept = spare.value_or(SelectedTab());
  std::vector<Symbol> names;
  for (const Page& page : Pages()) names.push_back(page.name);
  for (Symbol name : names)
    if (name != kept) Disable(Value(name));
}

void tabStandard::EnableAllEx(std::optional<Symbol> spare) {
  const Symbol kept = spare.value_or(SelectedTab());
  std::vector<Symbol> names;
  for (const Page& page : Pages()) names.push_back(page.name);
  for (Symbol name : names)
    if (name != kept) Enable(Value(name));
}

Symbol tabStandard::GetSymItemFromPos(Point point) const {
  const int index = HitTest(QPoint(point.x, point.y));
  return index >= 0 ? GetSymbolFromIndex__(index) : Symbol();
}

// Answers an empty symbol for a non-numeric mode. Positions are counted from 1; p is 0 when no tab
// is selected.
Symbol tabStandard::SearchTab(const Value& mode) const {
  if (!mode.IsNumeric()) return Symbol();
  const int n = TabCount();
  // No tab to look at: the selection stays as it is.
  if (n == 0) return SelectedTab();
  const int p = GetIndexFromSymbol__(SelectedTab()) + 1;
  auto enabledAt = [&](int position) { return IsEnabled(Value(Pages()[static_cast<std::size_t>(position - 1)].name)); };
  // Walks from start to end inclusive, up or down, and answers the first enabled tab. The
  // selection does not wrap around: with 4 tabs, the selection on tab 2 and tab 3 disabled, kNext
  // searches 3..4 and finds 4.
  auto search = [&](int start, int end) -> std::optional<Symbol> {
    const int step = end > start ? 1 : -1;
    for (int position = start;; position += step) {
      if (position >= 1 && position <= n && enabledAt(position))
        return Pages()[static_cast<std::size_t>(position - 1)].name;
      if (position == end) break;
    }
    return std::nullopt;
  };
  std::optional<Symbol> found;
  switch (mode.AsInteger()) {
    case kFirst: {
      const Symbol first = GetSymbolFromIndex__(0);
      found = IsEnabled(Value(first)) ? std::optional<Symbol>(first) : search(1, n);
      break;
    }
    case kLast: {
      const Symbol last = GetSymbolFromIndex__(n - 1);
      found = IsEnabled(Value(last)) ? std::optional<Symbol>(last) : search(n, 1);
      break;
    }
    // On the last tab the search starts at that tab itself, so kNext answers it again and Dispatch
    // changes nothing. kPrevious likewise stays on the first tab.
    case kNext: found = search(p + 1 > n ? n : p + 1, n); break;
    case kPrevious: found = search(p - 1 < 1 ? 1 : p - 1, 1); break;
    default: break;
  }
  // When the search finds no enabled tab, or the mode is unknown, the answer is the selected tab.
  return found.value_or(SelectedTab());
}

void tabStandard::UpdateTabBar_(Symbol name) { UpdateTab(GetIndexFromSymbol__(name)); }

void tabStandard::DrawDisabledItems_() {
  if (disabled_.empty()) return;
  // Only over the tabs' own painting.
  std::unique_ptr<QPainter> painter = BeginTabPaint();
  if (!painter) return;
  QFont font(platform::gui::MapFontFace("MS Sans Serif"));
  font.setPixelSize(8);
  font.setWeight(QFont::Medium);
  painter->setFont(font);
  painter->setBackgroundMode(Qt::TransparentMode);
  const QPalette palette = TabPalette();
  painter->setPen(palette.color(QPalette::Disabled, QPalette::WindowText));
  const QFontMetrics metrics(font);
  for (Symbol name : disabled_) {
    const int index = GetIndexFromSymbol__(name);
    // A disabled symbol without tab has nothing to paint.
    if (index < 0) continue;
    const QRect tab = TabRect(index);
    const int left = tab.x(), top = tab.y(), right = tab.x() + tab.width(), bottom = tab.y() + tab.height();
    const QString text = platform::gui::ToQString(GetTabText(name));
    // QRect's corner points are inclusive, so the inner rectangle is inset 2 pixels on every side.
    // Filling it with the button colour covers the caption that the base control drew.
    const QRect inner(QPoint(left + 2, top + 2), QPoint(right - 2 - 1, bottom - 2 - 1));
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    painter->fillRect(inner, palette.color(QPalette::Button));
    // The caption is centred across the tab; its line starts 3 pixels from
    // the control's top, not from the tab's.
    const int x = left + (right - left - textWidth) / 2;
    const int y = 3 + (bottom - top - textHeight) / 2;
    painter->drawText(x, y + metrics.ascent(), text);
  }
}

void tabStandard::RemoveDisable_(const Value& name) {
  if (!name.IsSymbol()) return;
  // Only the first match is erased; Disable never adds a second one.
  const auto at = std::find(disabled_.begin(), disabled_.end(), name.AsSymbol());
  if (at != disabled_.end()) disabled_.erase(at);
}

// Answers empty text for an unknown tab or a failed read. Trailing blanks are cut from the
// caption.
std::string GetTabCaption(TabControl& control, Symbol name) {
  const int index = control.GetIndexFromSymbol__(name);
  if (index < 0) return {};
  TabItem item;
  item.mask = TabItem::kText | TabItem::kImage;
  if (!TabCtrl_GetItem(control.Handle(), index, item)) return {};
  return platform::runtime::RTrim(item.text);
}

void SetTabCaption(TabControl& control, Symbol name, const std::string& caption) {
  if (control.GetIndexFromSymbol__(name) < 0) return;
  control.SetTabCaption(name, caption);
  // Setting the caption also sets the tab's image to 0.
  control.SetTabImage(name, 0);
}

// Answers false when the handle belongs to no TabControl, or when the index is outside
// 0..TabCount()-1.
bool TabCtrl_GetItem(const QWidget* handle, int index, TabItem& item) {
  auto* control = dynamic_cast<TabControl*>(Window::FromHandle(handle));
  if (control == nullptr) return false;
  const Symbol name = control->GetSymbolFromIndex__(index);
  if (index < 0 || index >= control->TabCount()) return false;
  if (item.mask & TabItem::kText) {
    std::string text = control->TabCaption(name);
    // The text keeps at most textMax - 1 characters, and never fewer than zero: with textMax 128,
    // a caption of 200 characters keeps 127, and with textMax 0 it keeps none.
    const int room = std::max(item.textMax - 1, 0);
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    item.text = std::move(text);
  }
  if (item.mask & TabItem::kImage) item.image = control->TabImage(name);
  return true;
}

}  // namespace tessaral
