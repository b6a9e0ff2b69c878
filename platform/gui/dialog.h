#pragma once
// Dialog windows built from a dialog template (dialog_template.h). The
// template gives the canvas size, the styles, the caption, the font and
// every control; a form class derived from DialogWindow binds the controls
// it needs by id (control.h), the others show and work unbound.
//
// A modal dialog runs its own event loop inside Show, which returns once the
// dialog has ended; a modeless one returns from Show at once. EndDialog ends
// either with a result, which stays readable after the window is gone. The
// close box and Alt+F4 come to Dispatch as the system close command: unless
// a handler consumes it, QueryClose is asked and Close ends the dialog with
// the result it has. Esc comes as WM_COMMAND IDCANCEL and ends nothing by
// itself: what it does is the dialog class's matter.

#include <memory>

#include <QEventLoop>

#include "platform/gui/dialog_template.h"
#include "platform/gui/window.h"

namespace platform::gui {

class DialogWindow : public Window {
 public:
  // A top-level dialog owned by `owner` (a window, the application object
  // or nobody); a template with WS_CHILD makes a child window on the owner
  // window's canvas. A missing or malformed template is a RuntimeError.
  DialogWindow(runtime::Object* owner, const ResourceId& resource, bool modal = true);

  static runtime::ClassInfo& StaticClass();  // "DIALOGWINDOW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  void Show(int showState = SW_SHOW) override;
  virtual void EndDialog(int result = 0);
  int Result() const { return result_; }
  bool IsModal() const { return modal_; }
  // True while a modal Show waits for the dialog to end.
  bool IsRunning() const { return loop_ != nullptr; }
  const DialogTemplate& Template() const { return *template_; }

  void Close(Event& event) override;

 protected:
  void BeforeDestroy() override;

 private:
  std::shared_ptr<const DialogTemplate> template_;
  bool modal_;
  int result_ = 0;
  QEventLoop* loop_ = nullptr;
};

}  // namespace platform::gui
