#include "library/shell/shell_background.h"

#include <algorithm>

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>

#include "platform/gui/drawing.h"
#include "platform/gui/qt_text.h"

namespace tessaral {

using platform::gui::BITMAP;

namespace {

// The state's bitmap while it is there and has a size.
std::shared_ptr<BITMAP> UsableBitmap() {
  auto bitmap = ShellBackground().HBACKBITMAP_.lock();
  if (!bitmap || !bitmap->Loaded() || bitmap->Size().width <= 0 || bitmap->Size().height <= 0) return nullptr;
  return bitmap;
}

}  // namespace

ShellBackgroundState& ShellBackground() {
  static ShellBackgroundState state;
  return state;
}

bool MdiClientWinProc::ErasesStandard() const {
  switch (ShellBackground().NBACKMODE_) {
    case 1: return false;
    case 2: return UsableBitmap() == nullptr;
    default: return true;
  }
}

void MdiClientWinProc::Paint(QPainter& painter, const QRect& client) {
  const ShellBackgroundState& state = ShellBackground();
  switch (state.NBACKMODE_) {
    case 1:
      GradientFill(painter, client);
      PEDrawText(painter, client, state.PBACKTEXT_);
      break;
    case 2:
      if (auto bitmap = UsableBitmap()) DrawShellBitMap(painter, client, *bitmap);
      PEDrawText(painter, client, state.PBACKTEXT_);
      break;
    case 3:
      if (auto bitmap = UsableBitmap()) CentreBitMap(painter, client, *bitmap);
      break;
    default:
      break;
  }
}

std::shared_ptr<platform::gui::ClientBackground> SubClassWindow(
    platform::gui::ShellWindow& shell, std::shared_ptr<platform::gui::ClientBackground> painter) {
  return shell.SetClientBackground(std::move(painter));
}

void GradientFill(QPainter& dc, const QRect& client) {
  const int h = client.height();
  const int w = client.width();
  for (int i = 1; i <= h; ++i) {
    const int v = std::max(1, i * 255 / h);
    const int g = 255 - v;
    dc.fillRect(QRect(client.left(), client.top() + i - 1, w, 1), QColor(g, g, g));
  }
}

void DrawShellBitMap(QPainter& dc, const QRect& client, const BITMAP& bitmap) {
  const int bw = bitmap.Size().width;
  const int bh = bitmap.Size().height;
  if (bw <= 0 || bh <= 0) return;
  const int cols = (client.left() + client.width()) / bw;
  const int rows = (client.top() + client.height()) / bh;
  const QImage& image = bitmap.ToQImage();
  for (int i = 0; i <= cols; ++i)
    for (int j = 0; j <= rows; ++j) dc.drawImage(QPoint(i * bw, j * bh), image);
}

void CentreBitMap(QPainter& dc, const QRect& client, const BITMAP& bitmap) {
  const int bw = bitmap.Size().width;
  const int bh = bitmap.Size().height;
  if (bw <= 0 || bh <= 0) return;
  const int cw = client.width();
  const int ch = client.height();
  const int x = bw < cw ? (cw - bw) / 2 : 0;
  const int y = bh < ch ? (ch - bh) / 2 : 0;
  const QImage& image = bitmap.ToQImage();
  if (bw > cw || bh > ch) {
    // Width and height stretch each on its own.
    dc.drawImage(client, image);
  } else {
    dc.drawImage(QPoint(client.left() + x, client.top() + y), image);
  }
}

void PEDrawText(QPainter& dc, const QRect& client, const std::string& text) {
  if (text.empty()) return;
  const int dpi = dc.device() != nullptr ? dc.device()->logicalDpiY() : 96;
  QFont font(platform::gui::MapFontFace("Arial"));
  font.setPixelSize(std::max(1, dpi * 40 / 72));
  font.setBold(true);
  font.setItalic(true);
  const QFont previous = dc.font();
  const QPen previousPen = dc.pen();
  dc.setFont(font);
  dc.setBackgroundMode(Qt::TransparentMode);
  const QString line = platform::gui::ToQString(text);
  constexpr int kFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
  dc.setPen(QColor(0, 0, 0));
  dc.drawText(client.translated(6, 6), kFlags, line);
  dc.setPen(QColor(255, 255, 255));
  dc.drawText(client, kFlags, line);
  dc.setPen(previousPen);
  dc.setFont(previous);
}

}  // namespace tessaral
