/*
 * Implements the anchor registry that lets controls follow a resizable dialog, and the control
 * methods that feed it. DynAlignment expands a symbol through kSingles and kCombined and sends
 * each single anchor to the owner's REGISTERDYNCONTROL, which dlgSizeable's class table maps to
 * RegisterDynControl. Resize later looks each pair up in kSingles and calls the matching SetDyn
 * function with the change of width or height. The minimum size is kept both by the QWidget
 * minimum set at construction and by clamping WM_SIZING in Dispatch, and ClearMinimumSize drops
 * both. Close destroys the anchored controls before the dialog closes.
 */
#include "library/dialogs/resizable_dialog.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include <QWidget>

#include "library/util/app_access.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/binding.h"

namespace tessaral {
namespace {

using platform::gui::BRUSH;
using platform::gui::Point;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Object;

// Which part of the geometry a single anchor changes; Resize switches on it to pick the SetDyn
// function.
enum class Move { XPos, YPos, Width, Height };

struct SingleAnchor {
  std::string_view name;
  Move move;
  bool half;  // by half the change
  bool width;  // follows the change of width (else of height)
};

// Only these eight names act in Resize; a combined name registered directly is skipped there.
constexpr std::array<SingleAnchor, 8> kSingles = {{
    {"X", Move::XPos, false, true},
    {"Y", Move::YPos, false, false},
    {"WIDTH", Move::Width, false, true},
    {"HEIGHT", Move::Height, false, false},
    {"X2", Move::XPos, true, true},
    {"Y2", Move::YPos, true, false},
    {"WIDTH2", Move::Width, true, true},
    {"HEIGHT2", Move::Height, true, false},
}};

struct Combined {
  std::string_view name;
  std::initializer_list<std::string_view> singles;
};

// Each combined anchor expands to its singles in the listed order, so X_AND_Y registers X, then Y,
// and makes two entries in anchors_.
const Combined kCombined[] = {
    {"X_AND_Y", {"X", "Y"}},
    {"X_AND_HEIGHT", {"X", "HEIGHT"}},
    {"Y_AND_WIDTH", {"Y", "WIDTH"}},
    {"WIDTH_AND_HEIGHT", {"WIDTH", "HEIGHT"}},
    {"X2_AND_Y", {"X2", "Y"}},
    {"X_AND_Y2", {"X", "Y2"}},
    {"X2_AND_WIDTH2", {"X2", "WIDTH2"}},
    {"X_AND_WIDTH2", {"X", "WIDTH2"}},
    {"Y_AND_HEIGHT2", {"Y", "HEIGHT2"}},
    {"WIDTH2_AND_HEIGHT", {"WIDTH2", "HEIGHT"}},
    {"X2_AND_WIDTH2_AND_HEIGHT", {"X2", "WIDTH2", "HEIGHT"}},
    {"Y_AND_WIDTH_AND_HEIGHT2", {"Y", "WIDTH", "HEIGHT2"}},
};

// Searches the eight singles one by one, comparing as Symbols; answers nullptr for combined or
// unknown names, which is how Resize skips them.
const SingleAnchor* FindSingle(Symbol anchor) {
  for (const SingleAnchor& single : kSingles)
    if (anchor == Symbol(single.name)) return &single;
  return nullptr;
}

// The single anchors a symbol stands for, in registration order.
std::vector<Symbol> SinglesOf(Symbol anchor) {
  // A single name expands to itself; an unknown symbol gives an empty vector, so DynAlignment then
  // sends nothing.
  if (FindSingle(anchor) != nullptr) return {anchor};
  for (const Combined& combined : kCombined) {
    if (anchor != Symbol(combined.name)) continue;
    std::vector<Symbol> singles;
    for (std::string_view single : combined.singles) singles.emplace_back(single);
    return singles;
  }
  return {};
}

// The first argument as an integer, narrowed to int; it is the pixel delta of the SETDYN methods.
int IntArg(Args args) { return static_cast<int>(platform::runtime::Arg(args, 0).AsInteger()); }

}  // namespace

Value DynAlignment(Control& control, const Value& anchor) {
  // A value that is not a symbol is answered unchanged and registers nothing.
  if (!anchor.IsSymbol()) return anchor;
  Object* owner = control.Owner();
  // Only owners that answer REGISTERDYNCONTROL take anchors, dlgSizeable among them; on any other
  // owner the assignment has no effect.
  if (owner == nullptr || !owner->hasMethod("REGISTERDYNCONTROL")) return anchor;
  const Value self = control.Self();
  // One send per single anchor: WIDTH2_AND_HEIGHT sends WIDTH2, then HEIGHT, each paired with the
  // control's Self().
  for (Symbol single : SinglesOf(anchor.AsSymbol())) owner->send("REGISTERDYNCONTROL", {self, Value(single)});
  return anchor;
}

// The window system moves by the upper-left corner; the platform's origin
// counts from the lower-left one. Keeping the origin's y keeps the top
// where it is, so a move right changes only x and a move down takes d from
// the origin's y.
void SetDynXPos(Control& control, int d) {
  const Point origin = control.Origin();
  control.SetOrigin({origin.x + d, origin.y});
}

void SetDynYPos(Control& control, int d) {
  const Point origin = control.Origin();
  control.SetOrigin({origin.x, origin.y - d});
}

void SetDynWidth(Control& control, int d) {
  const Dimension size = control.Size();
  // Shrinking stops at zero: a width of 10 with d = -15 gives 0, not -5.
  control.SetSize({std::max(size.width + d, 0), size.height});
}

void SetDynHeight(Control& control, int d) {
  const Dimension size = control.Size();
  control.SetSize({size.width, std::max(size.height + d, 0)});
}

bool Windows_XP_Look(Control& control, bool on) {
  // False changes nothing, so turning the look off does not restore an earlier background; the
  // logical is answered as given in every case.
  if (!on) return on;
  const auto brush = platform::runtime::AppGet("BRUSHWINDOWSXP");
  if (!brush) return on;
  if (auto b = std::dynamic_pointer_cast<BRUSH>(brush->AsObject())) control.SetBackground(b);
  return on;
}

void RegisterControlMethods() {
  ClassInfo& control = Control::StaticClass();
  // The static_casts below take the receiver as a Control because these methods are registered on
  // the Control class; each SETDYN method answers the control's Self().
  auto self = [](Control& c) { return c.Self(); };
  control.AddAssign("DYNALIGNMENT", [](Object& c, const Value& v) { DynAlignment(static_cast<Control&>(c), v); });
  control.AddMethod("SETDYNXPOS", [self](Object& c, Args a) {
    SetDynXPos(static_cast<Control&>(c), IntArg(a));
    return self(static_cast<Control&>(c));
  });
  control.AddMethod("SETDYNYPOS", [self](Object& c, Args a) {
    SetDynYPos(static_cast<Control&>(c), IntArg(a));
    return self(static_cast<Control&>(c));
  });
  control.AddMethod("SETDYNWIDTH", [self](Object& c, Args a) {
    SetDynWidth(static_cast<Control&>(c), IntArg(a));
    return self(static_cast<Control&>(c));
  });
  control.AddMethod("SETDYNHEIGHT", [self](Object& c, Args a) {
    SetDynHeight(static_cast<Control&>(c), IntArg(a));
    return self(static_cast<Control&>(c));
  });
  control.AddAssign("WINDOWS_XP_LOOK",
                    [](Object& c, const Value& v) { Windows_XP_Look(static_cast<Control&>(c), v.AsLogical()); });
}

// ----------------------------------------------------------------- dlgSizeable

dlgSizeable::dlgSizeable(Object* owner, const ResourceId& resource, bool modal)
    : dlgWindow(owner, resource, modal), lastSize_(CanvasArea()), minimumCanvas_(CanvasArea()) {
  // The window manager keeps the dialog from becoming smaller than it was
  // made (Qt counts the client area).
  if (QWidget* widget = Handle()) widget->setMinimumSize(widget->size());
}

// Clears both guards: the QWidget minimum, and hasMinimum_, which Dispatch checks before clamping.
void dlgSizeable::ClearMinimumSize() {
  hasMinimum_ = false;
  if (QWidget* widget = Handle()) widget->setMinimumSize(0, 0);
}

Dimension dlgSizeable::MinimumSize() const {
  if (!hasMinimum_) return {0, 0};
  // The frame of a window is known only once it is shown: the outer size
  // the dialog was made with is its first client size and the frame.
  const Dimension outer = Size();
  const Dimension canvas = CanvasArea();
  // Example: made with a 300 x 200 client, now outer 416 x 339 with a 400 x 300 client; the frame
  // is 16 x 39, so the minimum is 316 x 239.
  return {minimumCanvas_.width + outer.width - canvas.width, minimumCanvas_.height + outer.height - canvas.height};
}

ClassInfo& dlgSizeable::StaticClass() {
  // REGISTERDYNCONTROL is the method DynAlignment checks for, so this entry is what makes a
  // dlgSizeable accept anchors.
  static ClassInfo info = platform::runtime::ClassTable("DLGSIZEABLE", &dlgWindow::StaticClass())
                              .Def<&dlgSizeable::RegisterDynControl>("REGISTERDYNCONTROL")
                              .Prop<&dlgSizeable::ReadOnly, &dlgSizeable::SetReadOnly>("READONLY");
  return info;
}

void dlgSizeable::RegisterDynControl(std::shared_ptr<Object> control, Symbol anchor) {
  // There is no duplicate check: a pair registered twice is moved twice on each resize.
  anchors_.emplace_back(std::move(control), anchor);
}

void dlgSizeable::Close(Event& event) {
  // Holds a strong reference to the dialog, when a shared_ptr owns it, so it stays alive while its
  // controls are destroyed.
  auto keep = weak_from_this().lock();
  // A control registered under several anchors is destroyed once.
  std::vector<Object*> done;
  // The loop runs over a local vector and anchors_ is emptied first, so whatever a DESTROY adds to
  // or removes from anchors_ does not touch the iteration.
  const std::vector<Anchor> anchors = std::move(anchors_);
  anchors_.clear();
  for (const auto& [control, anchor] : anchors) {
    if (!control || std::find(done.begin(), done.end(), control.get()) != done.end()) continue;
    done.push_back(control.get());
    if (control->hasMethod("DESTROY")) control->send("DESTROY");
  }
  // The base close runs only after every anchored control has been destroyed.
  dlgWindow::Close(event);
}

void dlgSizeable::Resize(Event& event) {
  dlgWindow::Resize(event);
  const Dimension now = event.NewSize();
  // Example: with a reference width of 300, a new width of 320 gives dW = 15 and the reference
  // becomes 315; a following width of 330 gives dW = 10.
  const int dW = now.width - lastSize_.width - 5;
  const int dH = now.height - lastSize_.height;
  const Window* owner = OwnerWindow();
  // Returning before lastSize_ is updated keeps the reference from before the minimising.
  if (IsIconic() || (owner != nullptr && owner->IsIconic())) return;
  lastSize_ = {now.width - 5, now.height};
  // One repaint for all moves.
  QWidget* canvas = Canvas();
  // Updates are turned off only when they were on, and turned back on only then, so a canvas that
  // was already frozen stays frozen.
  const bool updates = canvas != nullptr && canvas->updatesEnabled();
  if (updates) canvas->setUpdatesEnabled(false);
  // A copy is iterated, so any change to anchors_ during the moves cannot invalidate the loop.
  const std::vector<Anchor> anchors = anchors_;
  for (const auto& [object, anchor] : anchors) {
    auto* control = dynamic_cast<Control*>(object.get());
    const SingleAnchor* single = FindSingle(anchor);
    // Skips objects that are not Controls and symbols that are no single anchor, such as a
    // combined name registered directly.
    if (control == nullptr || single == nullptr) continue;
    int d = single->width ? dW : dH;
    // dW = 7 gives 3 for X2 or WIDTH2.
    if (single->half) d >>= 1;  // halves towards minus infinity
    switch (single->move) {
      case Move::XPos: SetDynXPos(*control, d); break;
      case Move::YPos: SetDynYPos(*control, d); break;
      case Move::Width: SetDynWidth(*control, d); break;
      case Move::Height: SetDynHeight(*control, d); break;
    }
  }
  if (updates) canvas->setUpdatesEnabled(true);
}

long dlgSizeable::Dispatch(Event& event) {
  // Clamping needs a rectangle in lParam and a kept minimum; otherwise the message goes on to
  // dlgWindow.
  if (event.message == platform::gui::WM_SIZING && event.lParam != 0 && hasMinimum_) {
    auto* rect = reinterpret_cast<platform::gui::Rect*>(event.lParam);
    const unsigned edge = static_cast<unsigned>(event.wParam);
    const Dimension minimum = MinimumSize();
    // When a right edge is dragged the right side grows, otherwise the left side moves out: a
    // minimum of 200 with left 100 and right 250, dragged by the left edge, gives left 50.
    if (rect->right - rect->left < minimum.width) {
      if (edge == platform::gui::WMSZ_BOTTOMRIGHT || edge == platform::gui::WMSZ_RIGHT ||
          edge == platform::gui::WMSZ_TOPRIGHT) {
        rect->right = rect->left + minimum.width;
      } else {
        rect->left = rect->right - minimum.width;
      }
    }
    if (rect->bottom - rect->top < minimum.height) {
      // A top edge moves the top up; any other edge keeps the top and extends the bottom.
      if (edge == platform::gui::WMSZ_TOP || edge == platform::gui::WMSZ_TOPLEFT ||
          edge == platform::gui::WMSZ_TOPRIGHT) {
        rect->top = rect->bottom - minimum.height;
      } else {
        rect->bottom = rect->top + minimum.height;
      }
    }
    // The message is answered here without dlgWindow seeing it; the clamped rectangle has been
    // written back through lParam.
    return 1;
  }
  return dlgWindow::Dispatch(event);
}

}  // namespace tessaral
