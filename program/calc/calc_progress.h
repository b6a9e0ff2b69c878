#pragma once
// The progress box of a calculation run, as the run drives it: the
// library's dlgFeedbackDraw (a painted bar, a text line and a cancel button
// whose update answers true once the user has cancelled). Without a factory
// of its own the run gets that dialog while the program's window system
// runs, and no box (never cancelled) where there is none (tools,
// benchmarks). Tests install a factory of their own to watch the updates
// and to cancel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace quorvell {

class CalcProgress {
 public:
  virtual ~CalcProgress() = default;
  virtual void SetIcon(const platform::runtime::Value& icon) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The number of steps that fills the bar.
  virtual void SetCount(std::uint32_t count) = 0;
  // The mouse pointer over the box: a pointer kind of the platform.
  virtual void SetPointer(int kind) = 0;
  virtual void EnableCancel(bool enable) = 0;
  virtual void Show() = 0;
  // Handles pending window events, shows the text and the bar at the step;
  // true once the user has pressed the cancel button.
  virtual bool Update(std::uint32_t step, const std::string& text) = 0;
  // Closes the box; closing twice does nothing more.
  virtual void EndDialog() = 0;
};

// The library's dlgFeedbackDraw behind the run's interface.
std::unique_ptr<CalcProgress> FeedbackDrawProgress();

using CalcProgressFactory = std::function<std::unique_ptr<CalcProgress>()>;

// The box for a new run: from the installed factory, else the library's
// dlgFeedbackDraw (FeedbackDrawProgress) while a QApplication runs, else one
// that shows nothing and is never cancelled.
std::unique_ptr<CalcProgress> MakeCalcProgress();
// A progress that shows nothing and never asks to stop: the run's progress
// where no window system is (another process, a test).
std::unique_ptr<CalcProgress> SilentProgress();

// Installs a factory; an empty one removes it. Answers the one before.
CalcProgressFactory SetCalcProgressFactory(CalcProgressFactory factory);

// Installs a factory for the lifetime of this object.
class ScopedCalcProgressFactory {
 public:
  explicit ScopedCalcProgressFactory(CalcProgressFactory factory)
      : previous_(SetCalcProgressFactory(std::move(factory))) {}
  ~ScopedCalcProgressFactory() { SetCalcProgressFactory(std::move(previous_)); }
  ScopedCalcProgressFactory(const ScopedCalcProgressFactory&) = delete;
  ScopedCalcProgressFactory& operator=(const ScopedCalcProgressFactory&) = delete;

 private:
  CalcProgressFactory previous_;
};

}  // namespace quorvell
