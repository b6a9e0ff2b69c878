/*
 * Gives dlgWindow its behaviour: the window background, the script-visible class table, centring,
 * the current-control link, the validity gate on ending and closing, and Esc handling. Dispatch
 * routes IDCANCEL commands to PSHCANCEL or to EndDialog(2), and EndDialog and QueryClose both
 * consult valid_.
 */
#include "library/dialogs/dlg_window.h"

#include "library/dialogs/window_functions.h"
#include "library/util/global_registry.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"

namespace tessaral {

using platform::gui::BRUSH;
using platform::runtime::Args;

dlgWindow::dlgWindow(platform::runtime::Object* owner, const ResourceId& resource, bool modal)
    : DialogWindow(owner, resource, modal) {
  // The background is set only when the global registry holds a BRUSH under BRUSHWINDOW.
  if (auto brush = GetGlobalAs<BRUSH>("BRUSHWINDOW")) SetBackground(brush);
}

namespace {

// CURRENTCONTROL is assigned a control only.
void SetCurrentControlByName(dlgWindow& d, Control* control) {
  // Unlike SetCurrentControl, which clears the link on null, an assignment by name raises a
  // runtime error when it is given null.
  if (control == nullptr) throw platform::runtime::RuntimeError("CurrentControl nimmt nur ein Steuerelement an");
  d.SetCurrentControl(control);
}

// SETKEY reads as rows {first, second}.
Value KeyRows(dlgWindow& d) {
  platform::runtime::Array table;
  // Each stored pair becomes a two-element array, so the table reads as {{first, second}, ...}.
  for (const auto& [first, second] : d.KeyTable()) table.push_back(Value(platform::runtime::Array{first, second}));
  return Value(std::move(table));
}

}  // namespace

platform::runtime::ClassInfo& dlgWindow::StaticClass() {
  using D = dlgWindow;
  // SETKEY is registered twice: as a method that stores a pair and as a readable property that
  // lists the pairs through KeyRows.
  static platform::runtime::ClassInfo info = platform::runtime::ClassTable("DLGWINDOW", &DialogWindow::StaticClass())
                                                 .Def<&D::Center>("CENTER")
                                                 .Def<&D::EndDialog>("ENDDIALOG")
                                                 .Def<&D::SetKey>("SETKEY")
                                                 .Prop<&D::Valid, &D::SetValid>("VALID")
                                                 .Prop<&D::CurrentControl, &SetCurrentControlByName>("CURRENTCONTROL")
                                                 .Prop<&KeyRows>("SETKEY");
  return info;
}

void dlgWindow::Center() {
  platform::runtime::Object* owner = Owner();
  int width = 0;
  int height = 0;
  // When SIZE is missing or has fewer than two entries, both width and height are taken as 0.
  auto readSize = [&] {
    const auto size = owner->get("SIZE");
    const auto pair = size ? size->AsArray() : nullptr;
    width = pair && pair->size() >= 2 ? static_cast<int>((*pair)[0].AsInteger()) : 0;
    height = pair && pair->size() >= 2 ? static_cast<int>((*pair)[1].AsInteger()) : 0;
  };
  const platform::gui::Dimension size = Size();
  if (owner != nullptr && owner->hasAccess("SIZE")) {
    readSize();
    // Example: an owner of 300x200 with a dialog of 400x300 is shown normal, and its size is read
    // again.
    if (width < size.width || height < size.height) {
      // A minimised or small owner is restored to its normal size first.
      if (owner->hasMethod("SHOW")) owner->send("SHOW", {Value(platform::gui::SW_SHOWNORMAL)});
      readSize();
    }
  } else {
    width = GetScreenX();
    height = GetScreenY();
  }
  // Example: an owner 800 wide and a dialog 400 wide give x = 200. If the owner is still smaller
  // than the dialog, the origin goes negative.
  SetOrigin({(width - size.width) / 2, (height - size.height) / 2});
}

Control* dlgWindow::CurrentControl() const {
  // The answer is null once the control has been freed, or when the stored object is not a
  // Control.
  return dynamic_cast<Control*>(currentControl_.lock().get());
}

void dlgWindow::SetCurrentControl(Control* control) {
  if (control == nullptr) {
    currentControl_.reset();
    return;
  }
  // weak_from_this only links a control that is owned by a shared_ptr.
  currentControl_ = control->weak_from_this();
}

void dlgWindow::EndDialog(int result) {
  // While the dialog is invalid the call is ignored without any signal.
  if (valid_) DialogWindow::EndDialog(result);
}

void dlgWindow::SetKey(Value first, Value second) { keys_.emplace_back(std::move(first), std::move(second)); }

long dlgWindow::Dispatch(Event& event) {
  // Holds a strong reference for the whole call, so the window outlives handlers below that may
  // drop its other owners.
  auto keep = weak_from_this().lock();
  if (event.message == platform::gui::WM_COMMAND && event.wParam == platform::gui::IDCANCEL) {
    // PSHCANCEL takes precedence over the default end with 2. In either case the event still goes
    // on to the platform's dispatch.
    if (hasMethod("PSHCANCEL")) {
      send("PSHCANCEL");
    } else {
      EndDialog(2);
    }
  }
  return DialogWindow::Dispatch(event);
}

// While the dialog is invalid, the platform's close check is not asked at all.
bool dlgWindow::QueryClose(Event& event) { return valid_ && DialogWindow::QueryClose(event); }

}  // namespace tessaral
