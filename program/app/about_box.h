#pragma once
// The about box and the splash window: one borderless dialog with the
// product name, the version, a rights notice, the logo and a line that
// scrolls sideways under it; its OK button blinks between "Ok" and "QV".
//
// - As the about box (opened from the shell's menu: created with the shell
//   as owner, then shown) it disables every item of the owner's menu and
//   stays on top; only its OK button ends it, which enables the menu again.
// - As the splash window (created with the application object as owner,
//   then SHOWSPLASH) it hides the OK button, stays on top, and destroys
//   itself when its one-shot timer of three seconds expires; SHOWSPLASH
//   lets it paint and holds start-up for one second.
// Esc and the window commands are refused with a notice (window_command_
// refusal.h). A tick every 100 ms moves the line and blinks the button.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/bitmap_object.h"
#include "platform/gui/buttons.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawing.h"

namespace quorvell {

// The form, built from the template "dlgAbout_wd", modeless.
class DLGABOUT_WD : public tessaral::dlgWindow {
 public:
  DLGABOUT_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGABOUT_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::PushButton> oCCpshOk;             // 100
  std::shared_ptr<tessaral::txtStandard> oDCtxtTitle;              // 101
  std::shared_ptr<tessaral::txtStandard> oDCtxtCopyright;          // 102, the scrolling line
  std::shared_ptr<tessaral::txtStandard> oDCtxtVersion;            // 103
  std::shared_ptr<tessaral::txtStandard> oDCtxtWarning;            // 108, the rights notice
  std::shared_ptr<platform::gui::FixedBitmap> oDCFixedBitmapLogo;  // 111, under the logo

 protected:
  std::shared_ptr<platform::gui::FONT> titleFont_, tickerFont_, versionFont_;
};

class DLGABOUT : public DLGABOUT_WD {
 public:
  // The timer ids: the tick on the dialog's window, and the splash's
  // one-shot timer.
  static constexpr unsigned kTickTimer = 1;
  static constexpr unsigned kSplashTimer = 2;
  static constexpr int kTickMilliseconds = 100;
  static constexpr int kSplashMilliseconds = 3000;

  // `owner`: the shell (about box) or the application object (splash).
  explicit DLGABOUT(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DLGABOUT"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The about box: shows the window, disables every item of the owner's
  // menu and keeps the window on top.
  void Show(int showState = platform::gui::SW_SHOW) override;
  // The splash window: see the header comment.
  void SHOWSPLASH();
  // The OK button: enables every item of the owner's menu, then ends.
  void PSHOK();
  // Ends the dialog, stops the tick and releases the pictures.
  void EndDialog(int result = 0) override;
  // The splash's one-shot timer: destroys the window.
  void Timer(platform::gui::Event& event) override;
  // The tick, then the refusal of Esc and the window commands.
  long Dispatch(platform::gui::Event& event) override;
  void Expose(platform::gui::Event& event) override;
  void MouseButtonDown(platform::gui::Event& event) override;
  void MouseMove(platform::gui::Event& event) override;

  // One tick of the 100 ms timer.
  void Tick();

  // The state, read by tests.
  const std::shared_ptr<platform::gui::BITMAPOBJECT>& CURRENTPICTURE() const { return CURRENTPICTURE_; }
  const std::shared_ptr<platform::gui::BITMAPOBJECT>& LOGOPICTURE() const { return LOGOPICTURE_; }
  const std::shared_ptr<platform::gui::BITMAPOBJECT>& FRAMEPICTURE() const { return FRAMEPICTURE_; }
  const std::array<std::shared_ptr<platform::gui::BITMAPOBJECT>, 16>& LIGHTFRAMES() const { return LIGHTFRAMES_; }
  int TICKNO() const { return TICKNO_; }
  int TICKERPOS() const { return TICKERPOS_; }
  const std::string& TICKERTEXT() const { return TICKERTEXT_; }
  bool ANIMATE() const { return ANIMATE_; }
  void SetANIMATE(bool animate) { ANIMATE_ = animate; }
  // How often the picture's rectangle was asked to repaint.
  int PictureRepaints() const { return pictureRepaints_; }

 private:
  // The owner's menu when the owner is a window that has one.
  platform::gui::MENU* OwnerMenu() const;
  // A canvas point of a mouse event (y upwards).
  platform::gui::Point CanvasPoint(const platform::gui::Event& event) const;
  void RepaintPicture();

  std::shared_ptr<platform::gui::BITMAPOBJECT> CURRENTPICTURE_;
  std::shared_ptr<platform::gui::BITMAPOBJECT> FRAMEPICTURE_;
  std::shared_ptr<platform::gui::BITMAPOBJECT> LOGOPICTURE_;
  std::int32_t TICKNO_ = 0;
  bool ANIMATE_ = false;
  std::array<std::shared_ptr<platform::gui::BITMAPOBJECT>, 16> LIGHTFRAMES_;
  std::int32_t TICKERPOS_ = 0;
  std::string TICKERTEXT_;
  int pictureRepaints_ = 0;
};

// The rights notice of the about box, naming the author.
std::string AboutRightsNotice(const std::string& author);
// The scrolling line: the rights notice over the years from the first year
// to `year`, the author line and the contact line, and four blanks.
std::string AboutTickerText(int year);

}  // namespace quorvell
