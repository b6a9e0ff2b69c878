#include "platform/gui/tab_control.h"

#include <QTabBar>

#include "platform/gui/image_list.h"
#include "platform/gui/protect.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/tab_area.h"
#include "platform/runtime/binding.h"

namespace platform::gui {

TabControl::TabControl(Window& owner, int id) : Control(owner, id) { Init(); }

TabControl::TabControl(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, "SysTabControl32", std::string(), style) {
  Init();
}

TabControl::~TabControl() {
  for (const auto& connection : connections_) QObject::disconnect(connection);
  if (area_ != nullptr && Handle() != nullptr) area_->SetResizeHandler(nullptr);
}

void TabControl::Init() {
  area_ = WidgetAs<TabArea>("Registerfeld");
  bar_ = area_->Bar();
  Watch(bar_);
  area_->SetResizeHandler([this] { PlacePage(); });
  ReportExpose();
  connections_.push_back(QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int index) {
    if (!settingBar_) UserSelected(index);
  }));
}

runtime::ClassInfo& TabControl::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("TABCONTROL", &Control::StaticClass())
                                       .Prop<&TabControl::SelectedTab>("SELECTEDTAB")
                                       .Prop<&TabControl::TabCount>("TABCOUNT")
                                       .Def<&TabControl::SelectTab>("SELECTTAB");
  return info;
}

void TabControl::SetBarIndex(int index) {
  const bool was = settingBar_;
  settingBar_ = true;
  bar_->setCurrentIndex(index);
  settingBar_ = was;
}

void TabControl::UserSelected(int index) {
  if (index < 0 || index >= TabCount()) return;
  ChooseTab(pages_[static_cast<std::size_t>(index)].name);
}

void TabControl::ChooseTab(runtime::Symbol name) {
  if (GetIndexFromSymbol__(name) < 0) return;
  auto keep = weak_from_this().lock();
  Protect([&] { SelectTab(name); });
  if (IsDestroyed()) return;
  // A selection that was declined leaves the old tab selected.
  const int shown = GetIndexFromSymbol__(selected_);
  if (shown != bar_->currentIndex()) SetBarIndex(shown);
  if (selected_ == name) NotifyOwnerWindow(WM_NOTIFY, MakeWParam(static_cast<unsigned>(ControlID()), 0), TCN_SELCHANGE);
}

bool TabControl::AppendTab(runtime::Symbol name, const std::string& caption, std::shared_ptr<Window> page, int image) {
  if (GetIndexFromSymbol__(name) >= 0) return false;
  if (page && page->Handle() != nullptr) page->Handle()->hide();
  pages_.push_back({name, caption, std::move(page), image});
  const bool was = settingBar_;
  settingBar_ = true;
  const int index = bar_->addTab(ToQString(caption));
  if (images_) bar_->setTabIcon(index, images_->Image(image));
  settingBar_ = was;
  // The first tab is selected as it comes, as the window system does.
  if (TabCount() == 1) {
    selected_ = name;
    currentPage_ = pages_.front().page;
    PlacePage();
  }
  return true;
}

bool TabControl::SelectTab(runtime::Symbol name) {
  const int index = GetIndexFromSymbol__(name);
  if (index < 0) return false;
  std::shared_ptr<Window> page = pages_[static_cast<std::size_t>(index)].page;
  if (currentPage_ && currentPage_ != page && currentPage_->Handle() != nullptr) currentPage_->Handle()->hide();
  selected_ = name;
  currentPage_ = std::move(page);
  SetBarIndex(index);
  PlacePage();
  return true;
}

void TabControl::PlacePage() {
  if (!currentPage_ || currentPage_->IsDestroyed() || area_ == nullptr) return;
  QWidget* widget = currentPage_->Handle();
  if (widget == nullptr) return;
  if (widget->parentWidget() != area_ || widget->isWindow()) widget->setParent(area_, Qt::Widget);
  widget->setGeometry(area_->DisplayRect());
  widget->show();
  widget->raise();
}

bool TabControl::DeleteTab(runtime::Symbol name) {
  const int index = GetIndexFromSymbol__(name);
  if (index < 0) return false;
  const bool wasSelected = selected_ == name;
  std::shared_ptr<Window> page = pages_[static_cast<std::size_t>(index)].page;
  if (page && page->Handle() != nullptr) page->Handle()->hide();
  pages_.erase(pages_.begin() + index);
  const bool was = settingBar_;
  settingBar_ = true;
  bar_->removeTab(index);
  settingBar_ = was;
  if (wasSelected) {
    selected_ = runtime::Symbol();
    currentPage_ = nullptr;
    if (!pages_.empty()) {
      selected_ = pages_.front().name;
      currentPage_ = pages_.front().page;
      SetBarIndex(0);
      PlacePage();
    }
  } else {
    SetBarIndex(GetIndexFromSymbol__(selected_));
  }
  return true;
}

bool TabControl::DeleteAllTabs() {
  for (const Page& page : pages_)
    if (page.page && page.page->Handle() != nullptr) page.page->Handle()->hide();
  const bool was = settingBar_;
  settingBar_ = true;
  while (bar_->count() > 0) bar_->removeTab(0);
  settingBar_ = was;
  pages_.clear();
  selected_ = runtime::Symbol();
  currentPage_ = nullptr;
  return true;
}

std::string TabControl::TabCaption(runtime::Symbol name) const {
  const int index = GetIndexFromSymbol__(name);
  return index < 0 ? std::string() : FromQString(bar_->tabText(index));
}

bool TabControl::SetTabCaption(runtime::Symbol name, const std::string& caption) {
  const int index = GetIndexFromSymbol__(name);
  if (index < 0) return false;
  pages_[static_cast<std::size_t>(index)].caption = caption;
  bar_->setTabText(index, ToQString(caption));
  return true;
}

int TabControl::TabImage(runtime::Symbol name) const {
  const int index = GetIndexFromSymbol__(name);
  return index < 0 ? 0 : pages_[static_cast<std::size_t>(index)].image;
}

bool TabControl::SetTabImage(runtime::Symbol name, int image) {
  const int index = GetIndexFromSymbol__(name);
  if (index < 0) return false;
  pages_[static_cast<std::size_t>(index)].image = image;
  bar_->setTabIcon(index, images_ ? images_->Image(image) : QIcon());
  return true;
}

bool TabControl::AddTipText(runtime::Symbol name, const std::string& text) {
  const int index = GetIndexFromSymbol__(name);
  if (index < 0) return false;
  bar_->setTabToolTip(index, ToQString(text));
  return true;
}

std::string TabControl::TipText(runtime::Symbol name) const {
  const int index = GetIndexFromSymbol__(name);
  return index < 0 ? std::string() : FromQString(bar_->tabToolTip(index));
}

void TabControl::SetImageList(std::shared_ptr<ImageList> images) {
  images_ = std::move(images);
  if (images_) bar_->setIconSize(QSize(images_->ImageSize().width, images_->ImageSize().height));
  for (int i = 0; i < TabCount(); ++i)
    bar_->setTabIcon(i, images_ ? images_->Image(pages_[static_cast<std::size_t>(i)].image) : QIcon());
}

void TabControl::PadTabs(int width, int height) {
  bar_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: %1px %2px; }").arg(std::max(height, 0)).arg(std::max(width, 0)));
  PlacePage();
}

int TabControl::GetIndexFromSymbol__(runtime::Symbol name) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].name == name) return static_cast<int>(i);
  return -1;
}

runtime::Symbol TabControl::GetSymbolFromIndex__(int index) const {
  if (index < 0 || index >= TabCount()) return {};
  return pages_[static_cast<std::size_t>(index)].name;
}

std::shared_ptr<Window> TabControl::GetPageFromIndex__(int index) const {
  if (index < 0 || index >= TabCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)].page;
}

QRect TabControl::TabRect(int index) const {
  if (index < 0 || index >= bar_->count()) return {};
  return bar_->tabRect(index).translated(bar_->pos());
}

int TabControl::HitTest(QPoint point) const { return bar_->tabAt(point - bar_->pos()); }

QRect TabControl::DisplayRect() const { return area_->DisplayRect(); }

void TabControl::UpdateTab(int index) {
  if (index >= 0 && index < bar_->count()) bar_->update(bar_->tabRect(index));
}

std::unique_ptr<QPainter> TabControl::BeginTabPaint() {
  if (bar_ == nullptr || !bar_->testAttribute(Qt::WA_WState_InPaintEvent)) return nullptr;
  auto painter = std::make_unique<QPainter>(bar_);
  painter->translate(-bar_->pos());
  return painter;
}

QPalette TabControl::TabPalette() const { return bar_->palette(); }

}  // namespace platform::gui
