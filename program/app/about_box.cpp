#include "program/app/about_box.h"

#include <QPainter>
#include <QWidget>

#include "library/dialogs/form_controls.h"
#include "library/shell/menu_functions.h"
#include "platform/gui/event_pump.h"
#include "platform/gui/menu.h"
#include "platform/gui/picture.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/pictures.h"
#include "program/app/product_settings.h"
#include "program/app/form_look.h"
#include "program/app/window_command_refusal.h"

namespace quorvell {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::ClassInfo;
using rt::Object;
using rt::Value;

// Where the pictures stand on the canvas (lower-left corner, y upwards).
constexpr gui::Point kPictureOrigin{15, 30};
constexpr gui::Dimension kLogoSize{270, 290};

// The sixteen frames of the warning light, in numeric order.
template <class... Bitmaps>
std::array<std::shared_ptr<gui::BITMAP>, sizeof...(Bitmaps)> MakeFrames() {
  // Each bitmap type is made once, in argument order, so element i holds the frame listed in
  // position i+1.
  return {std::make_shared<Bitmaps>()...};
}

}  // namespace

// ---------------------------------------------------------------- the texts

std::string AboutRightsNotice(const std::string& author) {
  return "Diese Software und alle Rechte an ihr gehören "_a + author +
         ". Der Urheber verzichtet lediglich auf eine Gebühr für ihre Nutzung, nicht auf seine Urheberrechte."_a;
}

std::string AboutTickerText(int year) {
  const ProductSettings& settings = GetProductSettings();
  return "Copyright © "_a + std::to_string(settings.FirstYear) + "-" + std::to_string(year) + " " +
         settings.AuthorLine + ", " + settings.ContactLine + "    ";
}

// ---------------------------------------------------------------- the form

DLGABOUT_WD::DLGABOUT_WD(Object* owner, const Value& extra)
    : dlgWindow(owner, gui::ResourceId::Program("dlgAbout_wd"), false) {
  // Controls are bound between PreInit and PostInit, so every control field is set before PostInit
  // runs.
  PreInit(owner, extra);
  titleFont_ = ArialFont(20, true);
  tickerFont_ = ArialFont(7, false);
  versionFont_ = ArialFont(12, true);
  oCCpshOk = tessaral::BindControl<gui::PushButton>(*this, 100, "PSHOK", "OK");
  oDCtxtTitle = tessaral::BindControl<tessaral::txtStandard>(*this, 101, "TXTTITLE", "Fixed Text");
  oDCtxtTitle->SetFont(titleFont_);
  oDCtxtTitle->SetTextColor(kTitleBlue);
  oDCtxtCopyright = tessaral::BindControl<tessaral::txtStandard>(*this, 102, "TXTCOPYRIGHT", "Fixed Text");
  oDCtxtCopyright->SetFont(tickerFont_);
  oDCtxtVersion = tessaral::BindControl<tessaral::txtStandard>(*this, 103, "TXTVERSION", "Fixed Text");
  oDCtxtVersion->SetFont(versionFont_);
  oDCtxtVersion->SetTextColor(kTitleBlue);
  oDCtxtWarning = tessaral::BindControl<tessaral::txtStandard>(*this, 108, "TXTWARNING", "Warning");
  oDCFixedBitmapLogo = tessaral::BindControl<gui::FixedBitmap>(*this, 111, "FIXEDBITMAPLOGO", "");
  SetCaption("Dialog Caption");
  PostInit(owner, extra);
}

ClassInfo& DLGABOUT_WD::StaticClass() {
  static ClassInfo info("DLGABOUT_WD", &tessaral::dlgWindow::StaticClass());
  return info;
}

// ------------------------------------------------------------ the behaviour

DLGABOUT::DLGABOUT(Object* owner, const Value& extra) : DLGABOUT_WD(owner, extra) {
  // The window has no caption bar of its own, but the window manager names
  // it in its task list: by the product, as the title reads.
  SetCaption(rt::AppText("PRONAME"));
  oDCtxtTitle->SetCaption(rt::AppText("PRONAME"));
  oDCtxtVersion->SetCaption(rt::AppText("PROVERSION"));
  oDCtxtWarning->SetCaption(AboutRightsNotice(GetProductSettings().AuthorLine));
  TICKNO_ = 1;
  const auto frames = MakeFrames<BMPLIGHT1, BMPLIGHT2, BMPLIGHT3, BMPLIGHT4, BMPLIGHT5, BMPLIGHT6, BMPLIGHT7,
                                 BMPLIGHT8, BMPLIGHT9, BMPLIGHT10, BMPLIGHT11, BMPLIGHT12, BMPLIGHT13, BMPLIGHT14,
                                 BMPLIGHT15, BMPLIGHT16>();
  // Each frame keeps the size of its own bitmap; only the logo takes the fixed kLogoSize.
  for (std::size_t i = 0; i < frames.size(); ++i)
    LIGHTFRAMES_[i] = std::make_shared<gui::BITMAPOBJECT>(kPictureOrigin, frames[i]->Size(), frames[i]);
  TICKERPOS_ = 1;
  TICKERTEXT_ = AboutTickerText(rt::Today().Year());
  // The line shows from the start, not the template's text until the
  // first step of the ticker.
  oDCtxtCopyright->SetCaption(TICKERTEXT_);
  FRAMEPICTURE_ = std::make_shared<gui::BITMAPOBJECT>(kPictureOrigin, frames.back()->Size(), frames.back());
  // With animation off, the ticks leave the logo in place; only SetANIMATE turns the light frames
  // on.
  ANIMATE_ = false;
  LOGOPICTURE_ = std::make_shared<gui::BITMAPOBJECT>(kPictureOrigin, kLogoSize, std::make_shared<BMPQVLOGO1>());
  CURRENTPICTURE_ = LOGOPICTURE_;
  SetTimer(kTickTimer, kTickMilliseconds);

  // The dialog paints the logo and follows the mouse over it; the static
  // under the logo lets the mouse through to the dialog, as a static
  // control does.
  ReportExpose();
  ReportMouseMoves();
  if (QWidget* logoArea = TemplateWidget(111)) logoArea->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ClassInfo& DLGABOUT::StaticClass() {
  static ClassInfo info = rt::ClassTable("DLGABOUT", &DLGABOUT_WD::StaticClass())
                              .Def<&DLGABOUT::SHOWSPLASH>("SHOWSPLASH")
                              .Def<&DLGABOUT::PSHOK>("PSHOK");
  return info;
}

gui::MENU* DLGABOUT::OwnerMenu() const {
  gui::Window* owner = OwnerWindow();
  return owner != nullptr ? owner->Menu().get() : nullptr;
}

void DLGABOUT::Show(int showState) {
  DLGABOUT_WD::Show(showState);
  // Only PSHOK enables the menu again; EndDialog alone leaves it disabled.
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, false);
  SetTopMost(true);
}

void DLGABOUT::SHOWSPLASH() {
  // Calls the base Show, so the owner's menu is left as it is.
  DLGABOUT_WD::Show();
  oCCpshOk->Hide();
  SetTopMost(true);
  SetTimer(kSplashTimer, kSplashMilliseconds);
  // Let the splash paint before start-up goes on.
  std::shared_ptr<Object> app = rt::GetMyAppObject();
  if (app->hasMethod("EXEC")) {
    app->send("EXEC", {Value(1)});
  } else {
    gui::ProcessPendingEvents();
  }
  // Blocks the caller for one second after the paint.
  rt::SleepMilliseconds(1000);
}

void DLGABOUT::PSHOK() {
  // When the dialog is owned by a shared pointer, this holds a strong reference so the dialog
  // outlives EndDialog, even if that call drops the last outside reference.
  auto keep = weak_from_this().lock();
  if (gui::MENU* menu = OwnerMenu()) tessaral::MenuEnableAll(*menu, true);
  EndDialog();
}

void DLGABOUT::EndDialog(int result) {
  auto keep = weak_from_this().lock();
  DLGABOUT_WD::EndDialog(result);
  KillTimer(kTickTimer);
  // The frames, then the frame picture and the logo; the current picture
  // is one of them.
  for (auto& frame : LIGHTFRAMES_) frame.reset();
  FRAMEPICTURE_.reset();
  LOGOPICTURE_.reset();
  CURRENTPICTURE_.reset();
}

void DLGABOUT::Timer(gui::Event& event) {
  // The tick timer is handled in Dispatch and is ignored here.
  if (event.wParam != kSplashTimer) return;
  auto keep = weak_from_this().lock();
  KillTimer(kSplashTimer);
  Destroy();
}

void DLGABOUT::Tick() {
  // Cycles from 1 to 16: after 16 comes 1.
  if (++TICKNO_ > 16) TICKNO_ = 1;
  // The slot is null after EndDialog, so a late tick changes nothing.
  if (ANIMATE_ && LIGHTFRAMES_[static_cast<std::size_t>(TICKNO_ - 1)]) {
    CURRENTPICTURE_ = LIGHTFRAMES_[static_cast<std::size_t>(TICKNO_ - 1)];
    RepaintPicture();
  }
  // Counts 3, 6, 9, 12 and 15 each rotate the line once, which gives five steps every 1.6 seconds.
  // With the text ABCD and position 2, the caption reads BCD followed by A.
  if (TICKNO_ % 3 == 0 && !TICKERTEXT_.empty()) {
    if (++TICKERPOS_ > static_cast<std::int32_t>(TICKERTEXT_.size())) TICKERPOS_ = 1;
    oDCtxtCopyright->SetCaption(rt::SubStr(TICKERTEXT_, TICKERPOS_) + rt::Left(TICKERTEXT_, TICKERPOS_ - 1));
  }
  // Any caption other than Ok becomes Ok.
  if (TICKNO_ == 16) oCCpshOk->SetCaption(oCCpshOk->Caption() == "Ok" ? "QV" : "Ok");
}

long DLGABOUT::Dispatch(gui::Event& event) {
  // The tick does not consume the timer message; the message still goes on to the refusal check
  // and the base class.
  if (event.message == gui::WM_TIMER && event.wParam == kTickTimer) Tick();
  if (RefuseWindowCommand(*this, event)) return 1;
  return DLGABOUT_WD::Dispatch(event);
}

void DLGABOUT::Expose(gui::Event& event) {
  DLGABOUT_WD::Expose(event);
  QWidget* canvas = Canvas();
  // Paints only when the exposed widget is the canvas, and not after EndDialog has released the
  // picture.
  if (!CURRENTPICTURE_ || canvas == nullptr || reinterpret_cast<QWidget*>(event.wParam) != canvas) return;
  QPainter painter(canvas);
  CURRENTPICTURE_->Draw(painter, canvas->height());
}

gui::Point DLGABOUT::CanvasPoint(const gui::Event& event) const {
  const QWidget* canvas = Canvas();
  // Flips y so that it points upwards: on a canvas 200 high, mouse y 50 becomes 150.
  return {event.MouseX(), (canvas != nullptr ? canvas->height() : 0) - event.MouseY()};
}

void DLGABOUT::RepaintPicture() {
  ++pictureRepaints_;
  if (CURRENTPICTURE_) CURRENTPICTURE_->RepaintBoundingBox(*this);
}

void DLGABOUT::MouseButtonDown(gui::Event& event) {
  DLGABOUT_WD::MouseButtonDown(event);
  if (event.message != gui::WM_LBUTTONDOWN || !CURRENTPICTURE_ || !CURRENTPICTURE_->HitTest(CanvasPoint(event)))
    return;
  // A click while not animating brings the logo back; while animating, it only repaints the
  // current frame.
  if (!ANIMATE_) CURRENTPICTURE_ = LOGOPICTURE_;
  RepaintPicture();
}

void DLGABOUT::MouseMove(gui::Event& event) {
  DLGABOUT_WD::MouseMove(event);
  if (CURRENTPICTURE_ && CURRENTPICTURE_->HitTest(CanvasPoint(event))) {
    SetPointer(std::make_shared<CURABOUT>());
  } else {
    SetPointer(std::make_shared<gui::POINTER>(gui::POINTER::kArrow));
  }
}

}  // namespace quorvell
