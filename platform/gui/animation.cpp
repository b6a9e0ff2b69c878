/*
 * Shows an animation's frames in a label and steps through them on a timer that the label owns.
 * Open cuts or takes the frames, shows the first and may start Play; each timeout calls Tick,
 * which wraps to frame 0 and counts down the passes left.
 */
#include "platform/gui/animation.h"

#include <QLabel>
#include <QTimer>

#include "platform/gui/picture.h"
#include "platform/gui/protect.h"

namespace platform::gui {

AnimationControl::AnimationControl(Window& owner, int id) : Control(owner, id) { Init(); }

AnimationControl::AnimationControl(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, "SysAnimate32", std::string(), style) {
  Init();
}

AnimationControl::~AnimationControl() {
  if (timer_) timer_->stop();
}

void AnimationControl::Init() {
  label_ = WidgetAs<QLabel>("Animationsfeld");
  label_->setAlignment(HasStyle(ACS_CENTER) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
  label_->setAutoFillBackground(!HasStyle(ACS_TRANSPARENT));
  // The label parents the timer, so the timer is deleted with the label and timer_, a QPointer,
  // then reads null; Stop and IsPlaying check it for that.
  timer_ = new QTimer(label_);
  ConnectProtected(timer_.data(), &QTimer::timeout, label_, [this] { Tick(); });
}

runtime::ClassInfo& AnimationControl::StaticClass() {
  static runtime::ClassInfo info("ANIMATIONCONTROL", &Control::StaticClass());
  return info;
}

bool AnimationControl::Open(const ResourceId& id, int frameWidth) {
  const BITMAP strip(id);
  if (!strip.Loaded()) {
    Close();
    return false;
  }
  const QImage& image = strip.ToQImage();
  // With frameWidth 0 the frames are square: a strip 32 high and 128 wide gives four 32-pixel
  // frames, and a leftover narrower than a frame is dropped.
  const int width = frameWidth > 0 ? frameWidth : image.height();
  std::vector<QPixmap> frames;
  for (int x = 0; width > 0 && x + width <= image.width(); x += width)
    frames.push_back(QPixmap::fromImage(image.copy(x, 0, width, image.height())));
  return Open(std::move(frames));
}

bool AnimationControl::Open(std::vector<QPixmap> frames) {
  Close();
  if (frames.empty()) return false;
  frames_ = std::move(frames);
  ShowFrame(0);
  if (HasStyle(ACS_AUTOPLAY)) Play();
  return true;
}

void AnimationControl::Close() {
  Stop();
  frames_.clear();
  current_ = 0;
  label_->clear();
}

void AnimationControl::Play(int repeat, int intervalMs) {
  if (frames_.empty() || repeat == 0) return;
  remaining_ = repeat;
  timer_->start(std::max(intervalMs, 1));
}

void AnimationControl::Stop() {
  if (timer_) timer_->stop();
}

bool AnimationControl::IsPlaying() const { return timer_ && timer_->isActive(); }

void AnimationControl::Seek(int frame) {
  Stop();
  if (frame >= 0 && frame < FrameCount()) ShowFrame(frame);
}

void AnimationControl::ShowFrame(int frame) {
  current_ = frame;
  label_->setPixmap(frames_[static_cast<std::size_t>(frame)]);
}

void AnimationControl::Tick() {
  if (frames_.empty()) return Stop();
  int next = current_ + 1;
  if (next >= FrameCount()) {
    next = 0;
    // Only a wrap ends a pass. With repeat 2, remaining_ goes from 2 to 1 at the first wrap and to
    // 0 at the second, which stops on the last frame; -1 never reaches zero, so the animation
    // plays on.
    if (remaining_ > 0 && --remaining_ == 0) return Stop();
  }
  ShowFrame(next);
}

}  // namespace platform::gui
