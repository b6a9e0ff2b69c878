/*
 * Builds the library's progress dialog from the PROGRESSBARWINDOW resource, binding two bars and
 * four texts by control id. It gives subclasses helpers to reset a bar, show the window over the
 * active one, wait while events keep flowing, and end the window.
 */
#include "library/data/progress_bar_window.h"

#include <algorithm>

#include <QWidget>

#include "library/dialogs/form_controls.h"
#include "library/dialogs/window_functions.h"
#include "platform/gui/event_pump.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;

ProgressBarWindow::ProgressBarWindow(rt::Object* owner, const rt::Value& extra)
    : DialogWindow(owner, gui::ResourceId::Library("PROGRESSBARWINDOW"), false) {
  // PreInit runs before any control is bound and PostInit only after every control and the caption
  // are set, so the hooks see the window first bare, then complete.
  PreInit(owner, extra);
  progressBar1_ = BindControl<gui::ProgressBar>(*this, 100, "PROGRESSBAR1", "");
  oDCFT_WARNING_FRANCAIS = BindControl<txtStandard>(
      *this, 101, "FT_WARNING_FRANCAIS", "Des index sont à refaire. Le système reconstruit ce fichier."_a);
  oDCFT_WARNING_ENGLISH = BindControl<txtStandard>(
      *this, 102, "FT_WARNING_ENGLISH", "Indexes need to be rebuilt. The system is recreating those files");
  oDCFT_NOM_DE_INDEX = BindControl<txtStandard>(*this, 103, "FT_NOM_DE_INDEX", "Name of the index file:");
  progressBar2_ = BindControl<gui::ProgressBar>(*this, 104, "PROGRESSBAR2", "");
  oDCFT_INSTANT = BindControl<txtStandard>(*this, 105, "FT_INSTANT", "Haben Sie bitte einen Augenblick Gedurld ...");
  SetCaption("Index Database");
  PostInit(owner, extra);
}

rt::ClassInfo& ProgressBarWindow::StaticClass() {
  static rt::ClassInfo info("PROGRESSBARWINDOW", &DialogWindow::StaticClass());
  return info;
}

void ProgressBarWindow::Restart(gui::ProgressBar& bar, int max, int unit) {
  // The range starts at 1 and the position is set to it, so the bar starts empty whatever it
  // showed before.
  bar.SetRange({1, max});
  bar.SetUnitSize(unit);
  bar.SetPosition(1);
}

void ProgressBarWindow::Finish() {
  EndDialog();
  gui::ProcessPendingEvents();
}

void ProgressBarWindow::ShowForWait() {
  if (Handle() == nullptr || IsDestroyed()) return;
  Handle()->setWindowModality(Qt::ApplicationModal);
  CenterOverActiveWindow(this);
  Show();
  gui::ProcessPendingEvents();
}

bool ProgressBarWindow::PauseShown(unsigned milliseconds) {
  constexpr unsigned kStep = 100;
  // E.g. 250 ms gives events, sleep 100, events, sleep 100, events, sleep 50. A close seen in any
  // pass ends the wait with false.
  for (unsigned waited = 0; waited < milliseconds; waited += kStep) {
    gui::ProcessPendingEvents();
    if (IsDestroyed()) return false;
    rt::SleepMilliseconds(std::min(kStep, milliseconds - waited));
  }
  // One more pass runs after the last sleep, so a close during that sleep is noticed; with 0 ms
  // this is the only pass.
  gui::ProcessPendingEvents();
  return !IsDestroyed();
}

}  // namespace tessaral
