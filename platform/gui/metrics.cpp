/*
 * Answers Windows-style system metric numbers from Qt: the primary screen's size, or a pixel
 * metric of the application's style. Any unknown number, and any query before a QApplication
 * exists, gives 0.
 */
#include "platform/gui/metrics.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>

namespace platform::gui {

int GetSystemMetrics(int index) {
  // Styles and screens belong to the QApplication, so nothing is measured without one.
  if (QApplication::instance() == nullptr) return 0;
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      const QScreen* screen = QGuiApplication::primaryScreen();
      if (screen == nullptr) return 0;
      return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    case SM_CYCAPTION: return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    case SM_CXFRAME:
    case SM_CYFRAME: return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    case SM_CYMENU: {
      // The height of a menu bar with one item, as the style draws it.
      QMenuBar bar;
      bar.addMenu(QStringLiteral("Datei"));
      return bar.sizeHint().height();
    }
    default: return 0;
  }
}

}  // namespace platform::gui
