#pragma once
// The window of the library's long table jobs: index rebuilds and sorts
// (rebuild_jobs.h) and waits for a lock (record_locks.h). A modeless
// dialog with two bars: bar 1 (id 100) counts the steps of a job, bar 2
// (id 104) the progress within a step; text 101 names the job's subject,
// text 103 the current step. The jobs run on the interface thread and the
// window shows what they reached. A rebuild or sort cannot be stopped; a
// wait for a lock can (record_locks.h).

#include <memory>

#include "library/dialogs/standard_controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/progress_bar.h"

namespace tessaral {

class ProgressBarWindow : public platform::gui::DialogWindow {
 public:
  // `extra` is handed to the PreInit and PostInit hooks.
  explicit ProgressBarWindow(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "PROGRESSBARWINDOW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Shows the window for a wait: over the program's active window (the
  // screen's centre without one), the program's other windows closed to
  // input meanwhile, and painted at once.
  void ShowForWait();

  platform::gui::ProgressBar& oDCProgressBar1() const { return *progressBar1_; }
  platform::gui::ProgressBar& oDCProgressBar2() const { return *progressBar2_; }

  std::shared_ptr<txtStandard> oDCFT_WARNING_FRANCAIS;  // 101, the job's subject
  std::shared_ptr<txtStandard> oDCFT_WARNING_ENGLISH;   // 102
  std::shared_ptr<txtStandard> oDCFT_NOM_DE_INDEX;      // 103, the current step
  std::shared_ptr<txtStandard> oDCFT_INSTANT;           // 105

 protected:
  // Sets bar 1 or 2 to the range from 1 to `max`, the unit and position 1.
  static void Restart(platform::gui::ProgressBar& bar, int max, int unit);
  // Ends the window and lets the waiting window events be handled.
  void Finish();
  // Waits the milliseconds through the sleep seam, in steps of a tenth of
  // a second, between which the window events are handled: the window
  // stays painted and its close box answers. False, at once, when the
  // window was closed.
  bool PauseShown(unsigned milliseconds);

 private:
  std::shared_ptr<platform::gui::ProgressBar> progressBar1_;  // 100, the steps of the job
  std::shared_ptr<platform::gui::ProgressBar> progressBar2_;  // 104, within a step
};

}  // namespace tessaral
