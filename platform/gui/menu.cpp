#include "platform/gui/menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

#include "platform/gui/geometry_values.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/window.h"
#include "platform/runtime/binding.h"

namespace platform::gui {
namespace {

// The item id of an action lives in its data.
constexpr char kMenuIdProperty[] = "qv_menuId";

PopupMenuPresenter*& InstalledPresenter() {
  static PopupMenuPresenter* presenter = nullptr;
  return presenter;
}

// A window that may go while a pop-up waits: windows shared through
// shared_ptr are followed by a weak reference, others by their widget.
class WindowGuard {
 public:
  explicit WindowGuard(Window* window) : window_(window) {
    if (window != nullptr) weak_ = window->weak_from_this();
    shared_ = window != nullptr && !weak_.expired();
  }
  Window* Get() const {
    if (window_ == nullptr) return nullptr;
    if (shared_ && weak_.expired()) return nullptr;
    return window_->IsDestroyed() ? nullptr : window_;
  }

 private:
  Window* window_;
  std::weak_ptr<runtime::Object> weak_;
  bool shared_ = false;
};

QAction* FindAction(const QMenu& menu, int id) {
  for (QAction* action : menu.actions()) {
    if (MENU::IdOf(action) == id && !action->isSeparator() && action->menu() == nullptr) return action;
    if (QMenu* sub = action->menu())
      if (QAction* found = FindAction(*sub, id)) return found;
  }
  return nullptr;
}

}  // namespace

MENU::MENU() : menu_(new QMenu()) {}

MENU::~MENU() {
  for (const auto& sub : subMenus_)
    if (sub->parent_ == this) sub->parent_ = nullptr;
  // Without an application (at the very end of the program) Qt's objects
  // are past use.
  if (QCoreApplication::instance() != nullptr) delete menu_;
}

runtime::ClassInfo& MENU::StaticClass() {
  using runtime::AnswersSelf;
  static runtime::ClassInfo info = runtime::ClassTable("MENU", &Object::StaticClass())
                                       .Def<AnswersSelf<&MENU::EnableItem>>("ENABLEITEM")
                                       .Def<AnswersSelf<&MENU::DisableItem>>("DISABLEITEM")
                                       .Def<AnswersSelf<&MENU::CheckItem>>("CHECKITEM")
                                       .Def<AnswersSelf<&MENU::UncheckItem>>("UNCHECKITEM")
                                       .Def<&MENU::ShowAsPopup>("SHOWASPOPUP");
  return info;
}

int MENU::IdOf(const QAction* action) {
  if (action == nullptr) return 0;
  const QVariant v = action->property(kMenuIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

void MENU::AppendItem(int id, const std::string& caption) {
  QAction* action = menu_->addAction(ToQString(caption));
  action->setProperty(kMenuIdProperty, id);
}

void MENU::AppendItem(int id, const data::HyperLabel& label) {
  AppendItem(id, label.Caption());
  // The description is the item's help in a status bar.
  if (!label.Description().empty()) menu_->actions().back()->setStatusTip(ToQString(label.Description()));
  RegisterItem(id, label);
}

void MENU::AppendSeparator() { menu_->addSeparator(); }

void MENU::AppendSubMenu(std::shared_ptr<MENU> menu, const std::string& caption) {
  if (!menu) return;
  // A menu cannot stand inside itself.
  for (MENU* m = this; m != nullptr; m = m->parent_)
    if (m == menu.get()) return;
  menu->menu_->setTitle(ToQString(caption));
  menu_->addMenu(menu->menu_);
  menu->parent_ = this;
  for (MENU* m = this; m != nullptr; m = m->parent_)
    m->items_.insert(m->items_.end(), menu->items_.begin(), menu->items_.end());
  subMenus_.push_back(std::move(menu));
}

bool MENU::DeleteItem(int id) {
  bool found = false;
  for (QAction* action : menu_->actions()) {
    if (action->menu() == nullptr && !action->isSeparator() && IdOf(action) == id) {
      menu_->removeAction(action);
      delete action;
      found = true;
    }
  }
  for (const auto& sub : subMenus_) found = sub->DeleteItem(id) || found;
  return found;
}

int MENU::ItemCount() const { return static_cast<int>(menu_->actions().size()); }

void MENU::RegisterItem(int id, data::HyperLabel label) {
  for (MENU* m = this; m != nullptr; m = m->parent_) m->items_.push_back({id, label});
  labels_[id] = std::move(label);
}

const data::HyperLabel* MENU::GetHyperLabel(int id) const {
  if (auto it = labels_.find(id); it != labels_.end()) return &it->second;
  for (const auto& sub : subMenus_)
    if (const data::HyperLabel* label = sub->GetHyperLabel(id)) return label;
  return nullptr;
}

void MENU::ForEachItem(int id, const std::function<void(QAction*)>& fn) const {
  for (QAction* action : menu_->actions())
    if (action->menu() == nullptr && !action->isSeparator() && IdOf(action) == id) fn(action);
  for (const auto& sub : subMenus_) sub->ForEachItem(id, fn);
}

QAction* MENU::FirstItem(int id) const { return FindAction(*menu_, id); }

bool MENU::HasItem(int id) const { return FirstItem(id) != nullptr; }

bool MENU::EnableItem(int id) {
  bool found = false;
  ForEachItem(id, [&](QAction* a) { a->setEnabled(true); found = true; });
  if (toolBar_) toolBar_->EnableItem(id);
  return found;
}

bool MENU::DisableItem(int id) {
  bool found = false;
  ForEachItem(id, [&](QAction* a) { a->setEnabled(false); found = true; });
  if (toolBar_) toolBar_->DisableItem(id);
  return found;
}

bool MENU::CheckItem(int id) {
  bool found = false;
  ForEachItem(id, [&](QAction* a) {
    a->setCheckable(true);
    a->setChecked(true);
    found = true;
  });
  return found;
}

bool MENU::UncheckItem(int id) {
  bool found = false;
  ForEachItem(id, [&](QAction* a) {
    a->setChecked(false);
    found = true;
  });
  return found;
}

bool MENU::IsItemEnabled(int id) const {
  QAction* action = FirstItem(id);
  return action != nullptr && action->isEnabled();
}

bool MENU::IsItemChecked(int id) const {
  QAction* action = FirstItem(id);
  return action != nullptr && action->isChecked();
}

std::string MENU::ItemCaption(int id) const {
  QAction* action = FirstItem(id);
  return action != nullptr ? FromQString(action->text()) : std::string();
}

bool MENU::SetItemCaption(int id, const std::string& caption) {
  bool found = false;
  ForEachItem(id, [&](QAction* a) {
    a->setText(ToQString(caption));
    found = true;
  });
  return found;
}

int MENU::ShowAsPopup(Window* owner, std::optional<Point> at) {
  QPoint global = QCursor::pos();
  if (owner != nullptr && at) {
    if (QWidget* canvas = owner->Canvas()) global = canvas->mapToGlobal(QPoint(at->x, canvas->height() - at->y));
  }
  return ShowAsPopupAt(owner, global);
}

int MENU::ShowAsPopupAt(Window* owner, QPoint global) {
  // The menu may be released by a handler while it is open.
  auto keep = weak_from_this().lock();
  WindowGuard guard(owner);
  if (owner != nullptr) {
    Event init{WM_INITMENU};
    init.menu = this;
    Window::Deliver(owner, init);
    if (guard.Get() == nullptr) return 0;
  }
  const int id = IdOf(GetPopupMenuPresenter().Run(*menu_, global));
  if (id == 0) return 0;
  if (Window* target = guard.Get()) SendCommand(target, id);
  return id;
}

void MENU::SendCommand(Window* owner, int id, unsigned high) {
  if (owner == nullptr) return;
  Event event{WM_COMMAND, MakeWParam(static_cast<unsigned>(id), high), 0};
  event.menu = this;
  Window::Deliver(owner, event);
}

PopupMenuPresenter& GetPopupMenuPresenter() {
  static QtPopupMenuPresenter qt;
  PopupMenuPresenter* installed = InstalledPresenter();
  return installed != nullptr ? *installed : qt;
}

ScopedPopupMenuPresenter::ScopedPopupMenuPresenter(PopupMenuPresenter& presenter)
    : previous_(InstalledPresenter()) {
  InstalledPresenter() = &presenter;
}

ScopedPopupMenuPresenter::~ScopedPopupMenuPresenter() { InstalledPresenter() = previous_; }

QAction* QtPopupMenuPresenter::Run(QMenu& menu, QPoint global) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  return menu.exec(global);
}

QAction* ScriptedPopupMenuPresenter::Run(QMenu& menu, QPoint global) {
  Shown shown{global, {}};
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    shown.captions.push_back(FromQString(action->menu() ? action->menu()->title() : action->text()));
  }
  shown_.push_back(std::move(shown));
  if (script_.empty()) return nullptr;
  const int id = script_.front();
  script_.pop_front();
  if (id == 0) return nullptr;
  QAction* action = FindAction(menu, id);
  return action != nullptr && action->isEnabled() ? action : nullptr;
}

}  // namespace platform::gui
