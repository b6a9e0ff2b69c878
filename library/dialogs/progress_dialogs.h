#pragma once
// The library's three progress dialogs. Each shows the progress of a long
// operation that runs on the interface thread and lets the user cancel it.
// The calling protocol is the same for all three: create the dialog, set
// its Count to the number of steps, Show it, call Update with the step
// number (and optionally a text) at every step, and end it with EndDialog.
// Every update lets the platform handle the window events that are
// waiting, so the dialog repaints and its cancel button works although the
// caller never returns to the message loop.
//
// - dlgFeedback: a text line, a percentage, a progress bar and a cancel
//   button. Update answers true while the work may go on, false once the
//   user cancelled.
// - dlgProgress: the same with an animation of moving paper above it.
// - dlgFeedbackDraw: a text line and a bar the dialog paints itself, with a
//   cancel button; it refuses Esc and the window commands with a notice
//   box. Update answers true once the user cancelled (the opposite sense).
//
// The dialogs are modeless but application-modal: while one is shown, the
// other windows of the program take no input, so the user can neither
// close a window nor end the program under the running job. Only the
// dialog's cancel button (and, for dlgFeedback and dlgProgress, Esc and the
// close box, while cancelling is allowed) reach the job, and then only as
// the answer of the next update; the dialog stays open until the caller
// ends it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPixmap>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/animation.h"
#include "platform/gui/buttons.h"
#include "platform/runtime/binding.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drawing.h"
#include "platform/gui/progress_bar.h"

namespace tessaral {

// ------------------------------------------------------------------ forms

class dlgFeedback_wd : public dlgWindow {
 public:
  dlgFeedback_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGFEEDBACK_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<txtStandard> oDCtxtFeedback;  // 100, the text line
  std::shared_ptr<txtStandard> oDCtxtPercent;   // 101, the percentage
  std::shared_ptr<platform::gui::ProgressBar> oDCbarFeedback;  // 102
  std::shared_ptr<platform::gui::PushButton> oCCpshCancel;     // 103
};

class dlgProgress_wd : public dlgWindow {
 public:
  dlgProgress_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGPROGRESS_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::FixedText> oDCtxtAvi;  // 100, the place of the animation
  std::shared_ptr<txtStandard> oDCtxtFeedback;          // 101
  std::shared_ptr<txtStandard> oDCtxtPercent;           // 102
  std::shared_ptr<platform::gui::ProgressBar> oDCbarFeedback;  // 103
  std::shared_ptr<platform::gui::PushButton> oCCpshCancel;     // 104
};

class dlgFeedbackDraw_wd : public platform::gui::DialogWindow {
 public:
  dlgFeedbackDraw_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGFEEDBACKDRAW_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::FixedText> oDCtxtFeedback;       // 100
  std::shared_ptr<platform::gui::SingleLineEdit> oDCsleFeedback;  // 101, frames the bar
  std::shared_ptr<platform::gui::PushButton> oCCpshAbbruch;       // 102
};

// ------------------------------------------------ dlgFeedback, dlgProgress

// The behaviour dlgFeedback and dlgProgress share, over their forms (which
// name their controls alike).
template <class Form>
class FeedbackBehaviour : public Form {
 public:
  explicit FeedbackBehaviour(platform::runtime::Object* owner);

  std::uint32_t Count() const { return count_; }
  void SetCount(std::uint32_t count) { count_ = count; }
  bool Percent() const { return percent_; }
  void SetPercent(bool percent) { percent_ = percent; }
  // False switches cancelling off: the cancel button is disabled, and Esc
  // and the close box no longer cancel. True changes nothing.
  void SetCancel(bool allowed);
  bool CancelAllowed() const { return cancelAllowed_; }
  bool Cancelled() const { return cancelled_; }

  // Handles the waiting events, moves the bar to step × 100 / Count (kept
  // within 1 to 100; a Count of 0 leaves it where it is) and, when the bar
  // moved, shows the text (when given) and the percentage (while Percent).
  // True while not cancelled.
  virtual bool Update(std::int64_t step, const std::optional<std::string>& text = std::nullopt);
  virtual bool UpdateBar(std::int64_t step) { return Update(step); }
  // Handles the waiting events and shows the text whether or not the bar
  // moved. True while not cancelled.
  virtual bool UpdateText(const std::string& text);

  // The cancel button's click: cancelled.
  void pshCancel();
  // Ends the dialog with 99; a second call does nothing.
  void EndDialog(int result = 99) override;
  long Dispatch(Event& event) override;
  bool QueryClose(Event& event) override;

  // The bar position shown last (0 before the first move).
  std::uint32_t LastPosition() const { return lastPosition_; }

 protected:
  // Runs once as the dialog ends, before it closes: a dialog with an
  // animation stops it here; the plain progress bar has nothing to stop.
  virtual void Ending() {}
  // The class table of a class over this behaviour: its exported methods
  // and properties.
  static platform::runtime::ClassTable Describe(platform::runtime::Symbol name, platform::runtime::ClassInfo* base);

 private:
  bool MayCancel() const;

  std::uint32_t count_ = 0;
  std::uint32_t lastPosition_ = 0;
  bool cancelled_ = false;
  bool percent_ = true;
  bool cancelAllowed_ = true;
};

class dlgFeedback : public FeedbackBehaviour<dlgFeedback_wd> {
 public:
  explicit dlgFeedback(platform::runtime::Object* owner = nullptr);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGFEEDBACK"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The frames of the progress animation: a sheet of paper moving from one
// folder to the other, drawn in code, so that the animation needs no video
// file and no player.
std::vector<QPixmap> MovingPaperFrames();

class dlgProgress : public FeedbackBehaviour<dlgProgress_wd> {
 public:
  explicit dlgProgress(platform::runtime::Object* owner = nullptr);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGPROGRESS"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Plays in the place of the fixed text 100; null once the dialog ended.
  platform::gui::AnimationControl* Animation() const { return animation_.get(); }

 protected:
  void Ending() override;

 private:
  std::shared_ptr<platform::gui::AnimationControl> animation_;
};

// --------------------------------------------------------- dlgFeedbackDraw

class dlgFeedbackDraw : public dlgFeedbackDraw_wd {
 public:
  // nextStep: events are handled on every update whose step is a multiple
  // of it (at least 1).
  explicit dlgFeedbackDraw(platform::runtime::Object* owner = nullptr, int nextStep = 1);
  ~dlgFeedbackDraw() override;

  static platform::runtime::ClassInfo& StaticClass();  // "DLGFEEDBACKDRAW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // False disables the cancel button; true changes nothing.
  void EnableCancel(bool enable);
  std::int32_t Count() const { return count_; }
  void SetCount(std::int32_t count) { count_ = count; }
  std::int32_t NextStep() const { return nextStep_; }
  // Stores the interval when greater than 0, else 1.
  void SetNextStep(std::int32_t step) { nextStep_ = step > 0 ? step : 1; }

  // Handles the waiting events on every NextStep-th step, shows the text
  // (when given) and paints the bar in proportion step / Count. True once
  // the user cancelled (or the dialog ended).
  bool Update(std::int64_t step, const std::optional<std::string>& text = std::nullopt);

  // The cancel button's click: aborted.
  void pshAbbruch();
  // Aborted; frees the bar's brush and ends the dialog with the result.
  // A second call does nothing.
  void EndDialog(int result = 0) override;
  // Esc and the window commands are refused with a notice box.
  long Dispatch(Event& event) override;

  bool Aborted() const { return aborted_; }
  // The length of a full bar: the width of edit 101 less 4 pixels.
  int BarWidth() const { return barWidth_; }
  // The length last computed, and the length of the bar that shows (a full
  // bar is not painted, so the bar stops just short of full).
  int LastLength() const { return lastLength_; }
  int PaintedLength() const { return paintedLength_; }
  // How often the bar was painted anew.
  int Paints() const { return paints_; }
  // The bar's area in the canvas's pixels (from its upper-left corner).
  QRect BarRect() const;

  std::shared_ptr<platform::gui::BRUSH> BarBrush() const { return brush_; }

 private:
  class BarView;

  std::int32_t count_ = 0;
  std::int32_t nextStep_ = 1;
  bool aborted_ = false;
  bool ended_ = false;
  int barWidth_ = 0;
  std::shared_ptr<platform::gui::BRUSH> brush_;
  int lastLength_ = 0;
  int paintedLength_ = 0;
  int paints_ = 0;
  BarView* bar_ = nullptr;  // owned by the canvas widget
};

// Registers the three dialogs and their forms with the class registry.
void RegisterProgressClasses();

}  // namespace tessaral
