#pragma once
// The resizable dialog dlgSizeable and the methods the library adds to the
// platform's control class.
//
// dlgSizeable never becomes smaller than it was made (the window manager
// is told the minimum; a WM_SIZING proposal is clamped as well) and moves
// and stretches the controls registered with an anchor by the change of its
// size. The anchors:
//   X, Y             moved by the change of width, height (keeps its
//                    distance to the right, bottom edge)
//   WIDTH, HEIGHT    stretched by the change of width, height
//   X2, Y2, WIDTH2,  the same by half the change (halved towards minus
//   HEIGHT2          infinity: a change of -5 gives -3)
// and the combinations X_AND_Y, X_AND_HEIGHT, Y_AND_WIDTH, WIDTH_AND_HEIGHT,
// X2_AND_Y, X_AND_Y2, X2_AND_WIDTH2, X_AND_WIDTH2, Y_AND_HEIGHT2,
// WIDTH2_AND_HEIGHT, X2_AND_WIDTH2_AND_HEIGHT, Y_AND_WIDTH_AND_HEIGHT2,
// which DynAlignment registers as their single anchors in this order.
//
// The reference for each resize is the last size, kept 5 pixels short of
// the client width: the first resize after the dialog was made moves and
// stretches horizontally anchored controls by 5 pixels less than the change
// of the client width (2 or 3 less for the half anchors), later ones by the
// change itself. A minimised dialog (or one whose owner is minimised) moves
// nothing and keeps its reference.
//
// Added to CONTROL (registered into its class table by
// RegisterControlMethods at start-up; C++ callers call the free functions):
//   DynAlignment     registers the control with its owner's
//                    RegisterDynControl under the anchors of the symbol
//   SetDynXPos ...   move or stretch the control by a number of pixels
//   Windows_XP_Look  gives the control the application object's
//                    BRUSHWINDOWSXP as background, where it has one

#include <memory>
#include <utility>
#include <vector>

#include "library/dialogs/dlg_window.h"
#include "platform/gui/control.h"

namespace tessaral {

using platform::gui::Dimension;
using platform::runtime::Symbol;

// Registers the control under the anchors of the symbol when its owner has
// RegisterDynControl; any other symbol or owner registers nothing. Answers
// the anchor.
Value DynAlignment(Control& control, const Value& anchor);
// Moves the control right (left for negative d) or down (up), or makes it
// wider or higher, by d pixels; the rest of its geometry stays.
void SetDynXPos(Control& control, int d);
void SetDynYPos(Control& control, int d);
void SetDynWidth(Control& control, int d);
void SetDynHeight(Control& control, int d);
// True: the application object's BRUSHWINDOWSXP, when it has that property
// and it holds a brush, becomes the control's background. Answers the
// logical.
bool Windows_XP_Look(Control& control, bool on);

// Adds the methods above to the platform's control class.
void RegisterControlMethods();

class dlgSizeable : public dlgWindow {
 public:
  using Anchor = std::pair<std::shared_ptr<platform::runtime::Object>, Symbol>;

  dlgSizeable(platform::runtime::Object* owner, const ResourceId& resource, bool modal = true);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGSIZEABLE"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Appends {control, anchor}; any symbol is accepted, one that is no
  // single anchor is skipped when the dialog is resized.
  void RegisterDynControl(std::shared_ptr<platform::runtime::Object> control, Symbol anchor);
  const std::vector<Anchor>& Anchors() const { return anchors_; }

  Dimension LastSize() const { return lastSize_; }
  // The outer size the dialog was made with; 0 x 0 once cleared.
  Dimension MinimumSize() const;
  // Forgets the minimum size: the dialog may then become smaller than it
  // was made, and WM_SIZING goes on to dlgWindow unclamped.
  void ClearMinimumSize();
  bool HasMinimumSize() const { return hasMinimum_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Destroys each registered control once (a control under several anchors
  // too), forgets the anchors and closes the dialog.
  void Close(Event& event) override;
  void Resize(Event& event) override;
  // WM_SIZING: the proposed rectangle is clamped to the minimum size and
  // the message answered with 1 (while the dialog has its minimum size);
  // everything else goes to dlgWindow.
  long Dispatch(Event& event) override;

 private:
  std::vector<Anchor> anchors_;
  Dimension lastSize_;
  Dimension minimumCanvas_;
  bool hasMinimum_ = true;
  bool readOnly_ = false;
};

}  // namespace tessaral
