#pragma once
// Message boxes. Every box of the system goes through one presenter: the
// real one shows a modal QMessageBox, tests install a scripted one that
// answers from a list and records what was shown. The box classes TEXTBOX,
// INFOBOX, WARNINGBOX and ERRORBOX build a request and ask the presenter.
//
// Box styles keep the system's numbering of buttons and icons (OK 0, OK and
// Cancel 1, Yes and No 4, stop icon 16, question 32, exclamation 48,
// information 64, task-modal 0x2000), since the callers compute with them.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/app_object.h"

// Boxes name their owner window only by pointer: code that shows boxes
// compiles without the Qt headers.
class QWidget;

namespace platform::gui {

// Button sets (low four bits of a style).
inline constexpr unsigned kBoxOk = 0x0;
inline constexpr unsigned kBoxOkCancel = 0x1;
inline constexpr unsigned kBoxAbortRetryIgnore = 0x2;
inline constexpr unsigned kBoxYesNoCancel = 0x3;
inline constexpr unsigned kBoxYesNo = 0x4;
inline constexpr unsigned kBoxRetryCancel = 0x5;
inline constexpr unsigned kBoxButtonMask = 0xF;
// Icons (next four bits).
inline constexpr unsigned kBoxIconStop = 0x10;
inline constexpr unsigned kBoxIconQuestion = 0x20;
inline constexpr unsigned kBoxIconExclamation = 0x30;
inline constexpr unsigned kBoxIconInformation = 0x40;
inline constexpr unsigned kBoxIconMask = 0xF0;
// The default button (next four bits): the first of the set unless the
// second or the third is named.
inline constexpr unsigned kBoxDefaultButton2 = 0x100;
inline constexpr unsigned kBoxDefaultButton3 = 0x200;
inline constexpr unsigned kBoxDefaultMask = 0xF00;
// Modality: blocks the whole program, not only an owner window.
inline constexpr unsigned kBoxTaskModal = 0x2000;

// Sounds for Beep: the default sound, the stop sound, the simple beep.
inline constexpr unsigned kSoundDefault = 0x0;
inline constexpr unsigned kSoundStop = 0x10;
inline constexpr unsigned kSoundSimple = 0xFFFFFFFFu;

// The answer of a box in the platform's reply codes; NotShown when the box
// could not be shown at all.
enum class BoxReply : int { NotShown = -1, Abort = 0, Cancel = 1, Ignore = 2, No = 3, Ok = 4, Retry = 5, Yes = 6 };

inline int ReplyCode(BoxReply reply) { return static_cast<int>(reply); }
// The answer as a Windows button id (OK 1, Cancel 2, Abort 3, Retry 4,
// Ignore 5, Yes 6, No 7); 0 when the box was not shown.
int WindowsReply(BoxReply reply);
// The reverse; 0, a negative id or one above 7 gives NotShown.
BoxReply ReplyFromWindows(int id);
// The answer the user gives by pressing Esc or the close box: Cancel where
// the box has one, No on a Yes/No box, OK on an OK box, Ignore on
// Abort/Retry/Ignore (the run-time error box: Esc never ends the program).
BoxReply DismissReply(unsigned style);

struct BoxRequest {
  QWidget* owner = nullptr;  // none: a box without owner window
  std::string caption;       // Windows-1252 text
  std::string text;
  unsigned style = kBoxOk;
  bool beep = false;  // play the default sound once before the box opens
};

class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;
  // Shows the box modally and returns the user's answer.
  virtual BoxReply Show(const BoxRequest& request) = 0;
  // Plays a system sound; true when the sound was started.
  virtual bool Beep(unsigned sound) = 0;
};

// The installed presenter: the real one unless a test put another in place.
BoxPresenter& GetBoxPresenter();

// Installs a presenter for the lifetime of this object.
class ScopedBoxPresenter {
 public:
  explicit ScopedBoxPresenter(BoxPresenter& presenter);
  ~ScopedBoxPresenter();
  ScopedBoxPresenter(const ScopedBoxPresenter&) = delete;
  ScopedBoxPresenter& operator=(const ScopedBoxPresenter&) = delete;

 private:
  BoxPresenter* previous_;
};

// Shows an application-modal QMessageBox with German button names, at
// least as wide as its caption needs. It belongs
// to the open modal window if there is one (so that it lies above it), else
// to its owner, else to the active window; while a window kept on top is
// shown, the box stays on top as well. Without a running QApplication,
// or off the GUI thread, the box is not shown.
class QtBoxPresenter : public BoxPresenter {
 public:
  BoxReply Show(const BoxRequest& request) override;
  bool Beep(unsigned sound) override;
};

// Answers boxes from a script, in order, and records every box and sound.
// When the script runs out, a box is answered as if the user had pressed
// Esc (DismissReply), so that an unexpected box never blocks a test.
class ScriptedBoxPresenter : public BoxPresenter {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    unsigned style = 0;
    bool beep = false;
    bool owned = false;  // the box had an owner window
  };

  ScriptedBoxPresenter() = default;
  ScriptedBoxPresenter(std::initializer_list<BoxReply> replies) : script_(replies) {}

  void Answer(BoxReply reply) { script_.push_back(reply); }
  void SoundResult(bool started) { soundStarts_ = started; }

  BoxReply Show(const BoxRequest& request) override;
  bool Beep(unsigned sound) override;

  const std::vector<Shown>& Boxes() const { return shown_; }
  const std::vector<unsigned>& Sounds() const { return sounds_; }
  // Replies still waiting in the script.
  std::size_t Pending() const { return script_.size(); }
  void Clear() { shown_.clear(); sounds_.clear(); }

 private:
  std::deque<BoxReply> script_;
  std::vector<Shown> shown_;
  std::vector<unsigned> sounds_;
  bool soundStarts_ = true;
};

// The platform's text box: owner, caption, text and style; SHOW shows it
// modally and answers the reply code.
class TEXTBOX {
 public:
  explicit TEXTBOX(QWidget* owner = nullptr, std::string caption = {}, std::string text = {},
                   unsigned type = kBoxOk);
  virtual ~TEXTBOX() = default;

  // The owner window; null when there was none or it is gone.
  QWidget* Owner() const;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  const std::string& Message() const { return message_; }
  void SetMessage(std::string text) { message_ = std::move(text); }
  unsigned Type() const { return type_; }
  void SetType(unsigned type) { type_ = type; }
  bool Beep() const { return beep_; }
  void SetBeep(bool beep) { beep_ = beep; }

  virtual BoxReply Show();

 protected:
  BoxRequest Request() const;

 private:
  struct OwnerGuard;  // the owner behind a QPointer (box.cpp)
  std::shared_ptr<const OwnerGuard> owner_;
  std::string caption_;
  std::string message_;
  unsigned type_;
  bool beep_ = false;
};

// Text boxes with a fixed icon and an OK button.
class INFOBOX : public TEXTBOX {
 public:
  explicit INFOBOX(QWidget* owner = nullptr, std::string caption = {}, std::string text = {})
      : TEXTBOX(owner, std::move(caption), std::move(text), kBoxOk | kBoxIconInformation) {}
};

class WARNINGBOX : public TEXTBOX {
 public:
  explicit WARNINGBOX(QWidget* owner = nullptr, std::string caption = {}, std::string text = {})
      : TEXTBOX(owner, std::move(caption), std::move(text), kBoxOk | kBoxIconExclamation) {}
};

class ERRORBOX : public TEXTBOX {
 public:
  explicit ERRORBOX(QWidget* owner = nullptr, std::string caption = {}, std::string text = {})
      : TEXTBOX(owner, std::move(caption), std::move(text), kBoxOk | kBoxIconStop) {}
};

// The application object's error box: OK only, stop icon, task-modal,
// through the installed presenter. Install it with
//   app.messageSink = ErrorBoxSink();
runtime::MessageSink ErrorBoxSink();
void UseErrorBoxes(runtime::MinimalAppObject& app);

}  // namespace platform::gui
