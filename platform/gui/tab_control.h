#pragma once
// Tab controls: a row of tabs, each named by a symbol, with a caption, a
// picture from the control's image list (by number from 1; 0 none) and a
// page, a window that shows in the control's page area while its tab is
// selected. Pages are placed into the control; a tab may have no page.
//
// The page list (Pages) is the control's own record of its tabs, in tab
// order; the window system's calls (GetIndexFromSymbol__ and its kin,
// TabRect, HitTest) count tabs from 0. A tab the user clicks is selected
// through SelectTab, so that a class that overrides it sees every
// selection; when it declines, the old tab stays selected. After a tab the
// user chose is selected, the owner hears of it (TabSelect).

#include <memory>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QPainter>
#include <QPalette>
#include <QRect>

#include "platform/gui/control.h"

class QTabBar;

namespace platform::gui {

class ImageList;
class TabArea;

class TabControl : public Control {
 public:
  struct Page {
    runtime::Symbol name;
    std::string caption;
    std::shared_ptr<Window> page;
    int image = 0;
  };

  TabControl(Window& owner, int id);
  TabControl(Window& owner, int id, Point origin, Dimension size, StyleBits style = WS_TABSTOP);
  ~TabControl() override;

  static runtime::ClassInfo& StaticClass();  // "TABCONTROL"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Appends a tab; false for a name the control has already.
  virtual bool AppendTab(runtime::Symbol name, const std::string& caption, std::shared_ptr<Window> page = nullptr,
                         int image = 0);
  // Selects the tab and shows its page (hiding the page shown before);
  // false when there is no such tab.
  virtual bool SelectTab(runtime::Symbol name);
  // Selects the tab as the user's choice of it does: through SelectTab, and
  // then, unless the selection was declined, the owner hears of it
  // (TabSelect). Nothing for a name the control lacks.
  void ChooseTab(runtime::Symbol name);
  // Removes a tab (its page is hidden and let go); false when there is
  // none. Removing the selected tab selects the first one left.
  virtual bool DeleteTab(runtime::Symbol name);
  virtual bool DeleteAllTabs();

  // The selected tab; the empty symbol when none.
  runtime::Symbol SelectedTab() const { return selected_; }
  int TabCount() const { return static_cast<int>(pages_.size()); }
  // The page shown now. Assigning stores it only: nothing is shown or
  // selected.
  std::shared_ptr<Window> CurrentPage() const { return currentPage_; }
  void SetCurrentPage(std::shared_ptr<Window> page) { currentPage_ = std::move(page); }

  // The tab list, in tab order. Code that changes it directly keeps the
  // names and captions as they are; pages it stores show at their next
  // selection.
  std::vector<Page>& Pages() { return pages_; }
  const std::vector<Page>& Pages() const { return pages_; }

  std::string TabCaption(runtime::Symbol name) const;
  bool SetTabCaption(runtime::Symbol name, const std::string& caption);
  int TabImage(runtime::Symbol name) const;
  bool SetTabImage(runtime::Symbol name, int image);
  // The tip shown while the mouse rests on the tab; false when there is no
  // such tab.
  bool AddTipText(runtime::Symbol name, const std::string& text);
  std::string TipText(runtime::Symbol name) const;
  std::shared_ptr<ImageList> GetImageList() const { return images_; }
  void SetImageList(std::shared_ptr<ImageList> images);
  // Room in pixels around each tab's picture and caption.
  void PadTabs(int width, int height);

  // Tabs counted from 0: -1 for a name the control lacks, the empty symbol
  // and null beyond the tabs.
  int GetIndexFromSymbol__(runtime::Symbol name) const;
  runtime::Symbol GetSymbolFromIndex__(int index) const;
  std::shared_ptr<Window> GetPageFromIndex__(int index) const;

  // A tab's rectangle and the tab at a point, in the control's pixels from
  // its upper-left corner; an empty rectangle and -1 when there is none.
  QRect TabRect(int index) const;
  int HitTest(QPoint point) const;
  // Where the pages show, in the control's pixels from its upper-left
  // corner.
  QRect DisplayRect() const;

  // Has the tab painted again soon.
  void UpdateTab(int index);
  // A painter on the tabs in the control's pixels, for drawing over them
  // after they painted themselves (Expose: the control reports WM_PAINT);
  // null outside that.
  std::unique_ptr<QPainter> BeginTabPaint();
  // The palette the tabs are painted with.
  QPalette TabPalette() const;

 private:
  void Init();
  void PlacePage();
  void UserSelected(int index);
  void SetBarIndex(int index);

  TabArea* area_ = nullptr;
  QTabBar* bar_ = nullptr;
  std::vector<QMetaObject::Connection> connections_;
  std::vector<Page> pages_;
  runtime::Symbol selected_;
  std::shared_ptr<Window> currentPage_;
  std::shared_ptr<ImageList> images_;
  bool settingBar_ = false;
};

}  // namespace platform::gui
