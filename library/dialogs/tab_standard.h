#pragma once
// The library's tab control tabStandard: the platform's tab control with
// - pages made at their tab's first selection: a tab appended without a
//   page gets one when it is first selected, an instance of the class named
//   by the tab's symbol, made through the class registry with the tab
//   control's owner and 0; every later selection shows the same page;
// - disabled tabs: a disabled symbol's tab is painted grey and can be
//   reached neither by a click nor by the keyboard (a symbol may be disabled
//   before its tab exists);
// - Home, End, Left and Right moving to the first, last, next or previous
//   enabled tab, never around the end; the key is used up and the focus
//   goes to the tab control;
// - reading and rewriting tab texts (at most 127 characters are read).
// GetTabCaption, SetTabCaption and TabCtrl_GetItem read and write the tab
// texts of any platform tab control.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/tab_control.h"

namespace tessaral {

using platform::gui::Dimension;
using platform::gui::Event;
using platform::gui::Point;
using platform::gui::StyleBits;
using platform::gui::Window;
using platform::runtime::Symbol;
using platform::runtime::Value;

class tabStandard : public platform::gui::TabControl {
 public:
  // Search modes of SearchTab: the first, the next after the selected one,
  // the previous before it, the last enabled tab.
  static constexpr int kFirst = 1;
  static constexpr int kNext = 2;
  static constexpr int kPrevious = 3;
  static constexpr int kLast = 4;

  tabStandard(Window& owner, int id);
  tabStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style = platform::gui::WS_TABSTOP);

  static platform::runtime::ClassInfo& StaticClass();  // "TABSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The page stored for the tab (a page not made yet is the placeholder, a
  // window of the class WINDOW).
  std::shared_ptr<Window> GetPageSym(Symbol name) const;
  // The page of the tab numbered from 1.
  std::shared_ptr<Window> GetPageNum(int number) const;
  // Makes the page of the first tab with the symbol: an instance of the
  // class of that name with the owner and 0. A class the registry does not
  // know, or one that is no window, is a RuntimeError.
  void CreatePage(Symbol name, platform::runtime::Object* owner);
  // Makes the tab's page when it is still missing.
  void CheckPage(Symbol name);

  // A tab without a page stands with a placeholder until it is selected.
  bool AppendTab(Symbol name, const std::string& caption, std::shared_ptr<Window> page = nullptr,
                 int image = 0) override;
  // Makes the page first (CheckPage), then selects.
  bool SelectTab(Symbol name) override;
  // Marks removed tabs enabled again.
  bool DeleteTab(Symbol name) override;
  bool DeleteAllTabs() override;

  // A plain property nothing else uses.
  Symbol CurrentTab() const { return currentTab_; }
  void SetCurrentTab(Symbol tab) { currentTab_ = tab; }

  // Home, End, Left, Right and clicks on disabled tabs (see above).
  long Dispatch(Event& event) override;
  // Paints the disabled tabs over the control's own painting.
  void Expose(Event& event) override;

  // The text alone of an existing tab, when the text is a non-empty text.
  bool ChangeTabText(const Value& name, const Value& text);
  // The tab's text as the control holds it (at most 127 characters), not
  // trimmed; empty for a symbol without tab.
  std::string GetTabText(Symbol name) const;
  // Room around the tabs' pictures and captions; both must be numbers.
  void PadTabs(const Value& width, const Value& height);

  // Symbols only; anything else is ignored.
  using Window::Disable;
  using Window::Enable;
  void Disable(const Value& name);
  void Enable(const Value& name);
  // True for a symbol that is not disabled (the empty symbol too).
  bool IsEnabled(const Value& name) const;
  // Disables (enables) every tab but the spared one (the selected tab by
  // default).
  void DisableAllEx(std::optional<Symbol> spare = std::nullopt);
  void EnableAllEx(std::optional<Symbol> spare = std::nullopt);
  const std::vector<Symbol>& DisabledTabs() const { return disabled_; }

  // The tab at a point of the control (its pixels from the upper-left
  // corner); the empty symbol beside the tabs.
  Symbol GetSymItemFromPos(Point point) const;
  // The tab a search mode finds; the selected tab when none is found, the
  // empty symbol for a mode that is no number.
  Symbol SearchTab(const Value& mode = Value(kFirst)) const;

  // The keys and the search modes they run: Home 1, End 4, Right 2, Left 3.
  const std::vector<std::pair<unsigned, int>>& KeyTable() const { return keyTable_; }

  // Has the tab painted again.
  void UpdateTabBar_(Symbol name);
  // Paints the disabled tabs' captions grey on the button face, 2 pixels
  // inside their rectangles; only while the tabs are being painted.
  void DrawDisabledItems_();
  void RemoveDisable_(const Value& name);

 private:
  void Init();

  std::vector<std::pair<unsigned, int>> keyTable_;
  std::vector<Symbol> disabled_;
  Symbol currentTab_;
};

// The record of one tab as the window system hands it out.
struct TabItem {
  static constexpr unsigned kText = 1;
  static constexpr unsigned kImage = 2;
  unsigned mask = 0;
  std::string text;
  int textMax = 128;  // a text read has at most textMax - 1 characters
  int image = 0;
};

// The tab's text with trailing blanks removed; empty for a symbol without
// tab.
std::string GetTabCaption(platform::gui::TabControl& control, Symbol name);
// Writes the caption and image 0 to the tab; nothing for a symbol without
// tab.
void SetTabCaption(platform::gui::TabControl& control, Symbol name, const std::string& caption);
// Reads the parts of the tab (counted from 0) that the mask names; false
// when the handle is no tab control or has no such tab.
bool TabCtrl_GetItem(const QWidget* handle, int index, TabItem& item);

}  // namespace tessaral
