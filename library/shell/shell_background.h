#pragma once
// The painted backgrounds of the shell's MDI client (the area behind the
// child windows), in three modes:
//   1 a vertical grey gradient from near white at the top to black at the
//     bottom, with a caption in large letters over it;
//   2 a bitmap tiled over the area, with the same kind of caption;
//   3 a bitmap drawn once, centred on the standard background, or stretched
//     over the whole area when it is larger than the area in either
//     direction.
// The shell switches a mode on with ShellWithGradient,
// ShellWithTexturedBitmap or ShellWithCentredBitMap (win_shell_abstract.h):
// they put MdiClientWinProc in place as the painter of its MDI client
// (SubClassWindow) and set the painting state. Until then the client keeps
// the standard background.
//
// The painting state is one for the whole process: a second shell that
// switches a mode changes the first one's background at its next painting.
// The bitmap belongs to the shell that loaded it; the state only refers to
// it, and a mode whose bitmap is gone or empty paints the standard
// background (and, in mode 2, the caption over it).

#include <memory>
#include <string>

#include "platform/gui/picture.h"
#include "platform/gui/shell_window.h"

class QPainter;
class QRect;

namespace tessaral {

struct ShellBackgroundState {
  int NBACKMODE_ = 0;     // 0 none, 1 gradient, 2 tiled bitmap, 3 centred bitmap
  std::string PBACKTEXT_;  // the caption of modes 1 and 2; empty: none
  std::weak_ptr<platform::gui::BITMAP> HBACKBITMAP_;  // the bitmap of modes 2 and 3
};

// The process's painting state.
ShellBackgroundState& ShellBackground();

// The painter of a subclassed MDI client: paints by the painting state.
class MdiClientWinProc : public platform::gui::ClientBackground {
 public:
  bool ErasesStandard() const override;
  void Paint(QPainter& painter, const QRect& client) override;
};

// Puts the painter in place on the shell's MDI client; answers the one
// that was there (null: the standard background).
std::shared_ptr<platform::gui::ClientBackground> SubClassWindow(
    platform::gui::ShellWindow& shell, std::shared_ptr<platform::gui::ClientBackground> painter);

// Painting over the client rectangle. Rows of the gradient: row i of h
// (counted from 1) has the grey 255 - max(1, i * 255 / h), so that the first
// row is 254 for h >= 128 and the last is black.
void GradientFill(QPainter& dc, const QRect& client);
// Tiles from the top-left corner; a bitmap without width or height paints
// nothing.
void DrawShellBitMap(QPainter& dc, const QRect& client, const platform::gui::BITMAP& bitmap);
// At its own size in the middle (offsets halved, rounded down), or stretched
// over the whole rectangle when it is wider or higher than it.
void CentreBitMap(QPainter& dc, const QRect& client, const platform::gui::BITMAP& bitmap);
// The text as one line in the middle, bold italic Arial of 40 points: a
// black shadow 6 pixels right and down, the text in white over it. An empty
// text draws nothing.
void PEDrawText(QPainter& dc, const QRect& client, const std::string& text);

}  // namespace tessaral
