#pragma once
// An animation control: plays a short silent animation in a rectangle of
// its owner (the window system played AVI clips there). An animation is a
// bitmap resource holding its frames side by side, all of one width (square
// frames unless told otherwise), shown one after the other. With
// ACS_AUTOPLAY the control plays as soon as an animation is opened, with
// ACS_CENTER it centres the frames in its rectangle, and with
// ACS_TRANSPARENT the owner's background shows around them.
//
// Binds the control of its owner's template (SysAnimate32) by id, or is
// created in code at an origin (lower-left, y upwards) with a size in
// pixels; one created in code is visible only with WS_VISIBLE in its style.

#include <vector>

#include <QPixmap>
#include <QPointer>

#include "platform/gui/control.h"

class QLabel;
class QTimer;

namespace platform::gui {

class AnimationControl : public Control {
 public:
  AnimationControl(Window& owner, int id);
  AnimationControl(Window& owner, int id, Point origin, Dimension size,
                   StyleBits style = ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY);
  ~AnimationControl() override;

  static runtime::ClassInfo& StaticClass();  // "ANIMATIONCONTROL"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Opens the animation of a bitmap resource; frameWidth 0 means square
  // frames. False (and no animation) when the resource is missing or holds
  // no whole frame.
  bool Open(const ResourceId& id, int frameWidth = 0);
  // Opens frames given in code.
  bool Open(std::vector<QPixmap> frames);
  void Close();

  // Plays from the current frame, `repeat` times through (-1: until
  // stopped), one frame every `intervalMs` milliseconds.
  void Play(int repeat = -1, int intervalMs = 100);
  void Stop();
  bool IsPlaying() const;
  // Shows a frame (counted from 0) and stops.
  void Seek(int frame);
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  int CurrentFrame() const { return current_; }

 private:
  void Init();
  void ShowFrame(int frame);
  void Tick();

  QLabel* label_ = nullptr;
  QPointer<QTimer> timer_;
  std::vector<QPixmap> frames_;
  int current_ = 0;
  int remaining_ = -1;  // passes still to play; -1: no end
};

}  // namespace platform::gui
