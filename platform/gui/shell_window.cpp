#include "platform/gui/shell_window.h"

#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/gui/protect.h"

namespace platform::gui {

// The MDI client: Qt's MDI area, whose background the shell's
// ClientBackground paints when it has one.
class MdiClientArea : public QMdiArea {
 public:
  MdiClientArea(ShellWindow* shell, QWidget* parent) : QMdiArea(parent), shell_(shell) {
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    std::shared_ptr<ClientBackground> background = Background();
    if (!background) {
      QMdiArea::paintEvent(event);
      return;
    }
    bool erase = true;
    Protect([&] { erase = background->ErasesStandard(); });
    if (erase) QMdiArea::paintEvent(event);
    QPainter painter(viewport());
    Protect([&] { background->Paint(painter, viewport()->rect()); });
  }

  void resizeEvent(QResizeEvent* event) override {
    QMdiArea::resizeEvent(event);
    // The background depends on the size of the whole area.
    if (Background()) viewport()->update();
  }

 private:
  std::shared_ptr<ClientBackground> Background() const {
    auto* shell = dynamic_cast<ShellWindow*>(shell_.Get());
    return shell != nullptr ? shell->GetClientBackground() : nullptr;
  }

  WindowRef shell_;
};

ShellWindow::ShellWindow(runtime::Object* owner) : Window(owner) {
  auto* main = new QMainWindow();
  area_ = new MdiClientArea(this, main);
  main->setCentralWidget(area_);
  Attach(main, area_);
  SetSize({640, 480});
  // The children hear of their activation and deactivation.
  WindowRef self(this);
  ConnectProtected(area_, &QMdiArea::subWindowActivated, area_, [self](QMdiSubWindow* sub) {
    auto* shell = dynamic_cast<ShellWindow*>(self.Get());
    if (shell == nullptr || shell->IsDestroyed()) return;
    Window* now = sub != nullptr ? Window::FromHandle(sub) : nullptr;
    if (now == shell) now = nullptr;  // a sub-window that no child window wraps
    // The area reports no active window while the shell itself is inactive;
    // its children keep their state until another child becomes active.
    if (now == nullptr && !shell->Handle()->isActiveWindow() && shell->activeChild_.Get() != nullptr &&
        !shell->activeChild_.Get()->IsDestroyed())
      return;
    Window* before = shell->activeChild_.Get();
    if (now == before) return;
    shell->activeChild_ = WindowRef(now);
    if (before != nullptr) {
      Event off{WM_ACTIVATE, WA_INACTIVE};
      Deliver(before, off);
    }
    if (now != nullptr) {
      Event on{WM_ACTIVATE, WA_ACTIVE};
      Deliver(now, on);
    }
  });
}

void ShellWindow::SetSize(Dimension size) {
  Window::SetSize(size);
  // A hidden window gets no resize event that would lay it out.
  if (QWidget* widget = Handle(); widget != nullptr && widget->layout() != nullptr)
    widget->layout()->setGeometry(widget->rect());
}

QWidget* ShellWindow::MdiClient() const { return Handle() != nullptr ? Canvas() : nullptr; }

std::shared_ptr<ClientBackground> ShellWindow::SetClientBackground(std::shared_ptr<ClientBackground> background) {
  std::shared_ptr<ClientBackground> previous = std::move(background_);
  background_ = std::move(background);
  InvalidateClient();
  return previous;
}

void ShellWindow::InvalidateClient() {
  if (Handle() != nullptr && area_ != nullptr) area_->viewport()->update();
}

QMdiArea* ShellWindow::Area() const { return Handle() != nullptr ? area_ : nullptr; }

Window* ShellWindow::ActiveMdiChild() const { return activeChild_.Get(); }

runtime::ClassInfo& ShellWindow::StaticClass() {
  static runtime::ClassInfo info("SHELLWINDOW", &Window::StaticClass());
  return info;
}

}  // namespace platform::gui
