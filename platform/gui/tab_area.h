#pragma once
// The widget of a tab control: a tab bar along the top (or the bottom, with
// TCS_BOTTOM) and a framed area in which the selected tab's page shows, as
// the window system's tab control is one window for both.

#include <functional>

#include <QTabBar>
#include <QWidget>

namespace platform::gui {

class TabArea : public QWidget {
  Q_OBJECT

 public:
  TabArea(bool bottom, QWidget* parent);

  QTabBar* Bar() const { return bar_; }
  // The rectangle in which pages show, in the widget's coordinates.
  QRect DisplayRect() const;
  // Runs after every change of the widget's size (the tab control places
  // its page again).
  void SetResizeHandler(std::function<void()> handler) { onResize_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Layout();

  QTabBar* bar_;
  bool bottom_;
  std::function<void()> onResize_;
};

}  // namespace platform::gui
