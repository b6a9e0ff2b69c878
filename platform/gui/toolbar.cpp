#include "platform/gui/toolbar.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QPainter>
#include <QPolygon>
#include <QToolBar>

#include "platform/gui/protect.h"
#include "platform/gui/qt_text.h"

namespace platform::gui {
namespace {

constexpr char kToolbarIdProperty[] = "qv_toolbarId";

// The record arrows: a triangle pointing left or right, with a bar before
// the first or after the last record.
void DrawArrow(QPainter& p, bool back, bool bar) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 128));
  if (back) {
    p.drawPolygon(QPolygon({QPoint(12, 3), QPoint(12, 12), QPoint(5, 7)}));
    if (bar) p.drawRect(2, 3, 2, 10);
  } else {
    p.drawPolygon(QPolygon({QPoint(4, 3), QPoint(4, 12), QPoint(11, 7)}));
    if (bar) p.drawRect(12, 3, 2, 10);
  }
}

void DrawTable(QPainter& p) {
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(1, 2, 13, 11);
  p.fillRect(2, 3, 12, 2, QColor(0, 0, 128));
  for (int y = 7; y < 13; y += 3) p.drawLine(1, y, 14, y);
  p.drawLine(6, 2, 6, 13);
  p.drawLine(10, 2, 10, 13);
}

void DrawForm(QPainter& p) {
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(2, 1, 11, 13);
  p.setPen(QColor(0, 0, 128));
  for (int y = 4; y <= 11; y += 3) {
    p.drawLine(4, y, 6, y);
    p.drawRect(8, y - 1, 3, 2);
  }
}

}  // namespace

QPixmap ToolbarImage(int number) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  switch (number) {
    case 127: DrawArrow(p, true, false); break;
    case 128: DrawArrow(p, false, false); break;
    case 129: DrawArrow(p, true, true); break;
    case 130: DrawArrow(p, false, true); break;
    case 131: DrawTable(p); break;
    case 132: DrawForm(p); break;
    default: break;
  }
  return pixmap;
}

TOOLBAR::~TOOLBAR() {
  QObject::disconnect(connection_);
  // A tool bar that no window took in is ours to delete; without an
  // application Qt's objects are past use.
  if (bar_ && bar_->parent() == nullptr && QCoreApplication::instance() != nullptr) delete bar_.data();
}

runtime::ClassInfo& TOOLBAR::StaticClass() {
  static runtime::ClassInfo info("TOOLBAR", &Object::StaticClass());
  return info;
}

void TOOLBAR::AppendItem(int image, int id, const std::string& tip) {
  if (id == 0) return;
  items_.push_back({image, id, tip});
  if (!bar_) return;
  QAction* action = bar_->addAction(QIcon(ToolbarImage(image)), QString());
  action->setToolTip(ToQString(tip));
  action->setProperty(kToolbarIdProperty, id);
}

void TOOLBAR::AppendSeparator() {
  items_.push_back({});
  if (bar_) bar_->addSeparator();
}

bool TOOLBAR::EnableItem(int id) {
  if (std::none_of(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; })) return false;
  disabled_.erase(std::remove(disabled_.begin(), disabled_.end(), id), disabled_.end());
  if (bar_)
    for (QAction* action : bar_->actions())
      if (action->property(kToolbarIdProperty).toInt() == id) action->setEnabled(true);
  return true;
}

bool TOOLBAR::DisableItem(int id) {
  if (std::none_of(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; })) return false;
  if (std::find(disabled_.begin(), disabled_.end(), id) == disabled_.end()) disabled_.push_back(id);
  if (bar_)
    for (QAction* action : bar_->actions())
      if (action->property(kToolbarIdProperty).toInt() == id) action->setEnabled(false);
  return true;
}

bool TOOLBAR::IsItemEnabled(int id) const {
  if (std::none_of(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; })) return false;
  return std::find(disabled_.begin(), disabled_.end(), id) == disabled_.end();
}

bool TOOLBAR::Click(int id) {
  if (!IsItemEnabled(id)) return false;
  QToolBar* bar = ToQToolBar();
  for (QAction* action : bar->actions()) {
    if (action->property(kToolbarIdProperty).toInt() == id && action->isEnabled()) {
      action->trigger();
      return true;
    }
  }
  return false;
}

QToolBar* TOOLBAR::ToQToolBar() {
  if (bar_) return bar_;
  bar_ = new QToolBar();
  bar_->setMovable(false);
  bar_->setFloatable(false);
  bar_->setIconSize(QSize(16, 16));
  bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const Item& item : items_) {
    if (item.Separator()) {
      bar_->addSeparator();
      continue;
    }
    QAction* action = bar_->addAction(QIcon(ToolbarImage(item.image)), QString());
    action->setToolTip(ToQString(item.tip));
    action->setProperty(kToolbarIdProperty, item.id);
    action->setEnabled(std::find(disabled_.begin(), disabled_.end(), item.id) == disabled_.end());
  }
  connection_ = ConnectProtected(bar_.data(), &QToolBar::actionTriggered, bar_.data(), [this](QAction* action) {
    const int id = action->property(kToolbarIdProperty).toInt();
    if (id == 0 || !handler_) return;
    // The handler may let the tool bar go.
    auto keep = weak_from_this().lock();
    auto handler = handler_;
    handler(id);
  });
  return bar_;
}

}  // namespace platform::gui
