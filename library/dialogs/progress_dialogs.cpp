#include "library/dialogs/progress_dialogs.h"

#include "library/dialogs/form_controls.h"
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "platform/gui/box.h"
#include "platform/gui/event.h"
#include "platform/gui/event_pump.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/picture.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

using platform::data::HyperLabel;
using platform::gui::ResourceId;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Symbol;
using platform::runtime::Object;

constexpr int kEnded = 99;  // the result of an ended dlgFeedback or dlgProgress

std::shared_ptr<platform::gui::PushButton> CancelButton(platform::gui::Window& form, int id, const char* name,
                                                         bool tipFromLabel) {
  auto button = std::make_shared<platform::gui::PushButton>(form, id);
  // The button shows its hyperlabel's description as its tip.
  button->SetHyperLabel(HyperLabel(name, "&Abbruch", tipFromLabel ? "Abbruch des Prozesses [Esc]" : ""));
  button->SetCaption("&Abbruch");
  if (tipFromLabel) button->SetToolTip(button->GetHyperLabel().Description());
  return button;
}

std::shared_ptr<platform::gui::ProgressBar> FeedbackBar(platform::gui::Window& form, int id) {
  auto bar = std::make_shared<platform::gui::ProgressBar>(form, id);
  bar->SetHyperLabel(HyperLabel("BARFEEDBACK", "", "Laufbalken 1-100%"));
  bar->SetToolTip("Laufbalken 1-100%");
  return bar;
}

// The progress dialogs keep the rest of the program from input while they
// are shown (their job runs under them).
void MakeApplicationModal(platform::gui::Window& window) {
  if (QWidget* widget = window.Handle(); widget != nullptr && widget->isWindow())
    widget->setWindowModality(Qt::ApplicationModal);
}

// UPDATE by name: the step and a text, none when nil (any other value shows
// as text, empty when it is no text).
template <class Self>
bool ProgressByName(Self& d, std::int64_t step, const Value& text) {
  return d.Update(step, text.IsNil() ? std::nullopt : std::optional<std::string>(text.AsString()));
}

// ENDDIALOG by name always ends with the ended dialogs' result.
template <class Self>
void EndByName(Self& d) {
  d.EndDialog();
}

}  // namespace

// ------------------------------------------------------------------ forms

dlgFeedback_wd::dlgFeedback_wd(Object* owner, const Value& extra)
    : dlgWindow(owner, ResourceId::Library("DLGFEEDBACK_WD"), false) {
  PreInit(owner, extra);
  oDCtxtFeedback = BindControl<txtStandard>(*this, 100, "TXTFEEDBACK", "Fixed Text");
  oDCtxtPercent = BindControl<txtStandard>(*this, 101, "TXTPERCENT", "99 %");
  oDCbarFeedback = FeedbackBar(*this, 102);
  oCCpshCancel = CancelButton(*this, 103, "PSHCANCEL", true);
  SetCaption("Feedback");
  PostInit(owner, extra);
}

ClassInfo& dlgFeedback_wd::StaticClass() {
  static ClassInfo info("DLGFEEDBACK_WD", &dlgWindow::StaticClass());
  return info;
}

dlgProgress_wd::dlgProgress_wd(Object* owner, const Value& extra)
    : dlgWindow(owner, ResourceId::Library("DLGPROGRESS_WD"), false) {
  PreInit(owner, extra);
  oDCtxtAvi = BindControl<platform::gui::FixedText>(*this, 100, "TXTAVI", "");
  oDCtxtFeedback = BindControl<txtStandard>(*this, 101, "TXTFEEDBACK", "...");
  oDCtxtPercent = BindControl<txtStandard>(*this, 102, "TXTPERCENT", "99 %");
  oDCbarFeedback = FeedbackBar(*this, 103);
  oCCpshCancel = CancelButton(*this, 104, "PSHCANCEL", true);
  SetCaption("Feedback");
  PostInit(owner, extra);
}

ClassInfo& dlgProgress_wd::StaticClass() {
  static ClassInfo info("DLGPROGRESS_WD", &dlgWindow::StaticClass());
  return info;
}

dlgFeedbackDraw_wd::dlgFeedbackDraw_wd(Object* owner, const Value& extra)
    : DialogWindow(owner, ResourceId::Library("DLGFEEDBACKDRAW_WD"), false) {
  PreInit(owner, extra);
  oDCtxtFeedback = BindControl<platform::gui::FixedText>(*this, 100, "TXTFEEDBACK", "...");
  oDCsleFeedback = BindControl<platform::gui::SingleLineEdit>(*this, 101, "SLEFEEDBACK", "");
  oCCpshAbbruch = CancelButton(*this, 102, "PSHABBRUCH", false);
  SetCaption("Laufbalken mit Abbruch-Funktion");
  PostInit(owner, extra);
}

ClassInfo& dlgFeedbackDraw_wd::StaticClass() {
  static ClassInfo info("DLGFEEDBACKDRAW_WD", &DialogWindow::StaticClass());
  return info;
}

// ------------------------------------------------ dlgFeedback, dlgProgress

template <class Form>
FeedbackBehaviour<Form>::FeedbackBehaviour(Object* owner) : Form(owner, Value()) {
  this->oDCbarFeedback->SetRange({1, 100});
  MakeApplicationModal(*this);
}

template <class Form>
void FeedbackBehaviour<Form>::SetCancel(bool allowed) {
  if (allowed) return;
  cancelAllowed_ = false;
  this->oCCpshCancel->Disable();
}

template <class Form>
bool FeedbackBehaviour<Form>::MayCancel() const {
  return cancelAllowed_ && this->oCCpshCancel->IsEnabled();
}

template <class Form>
bool FeedbackBehaviour<Form>::Update(std::int64_t step, const std::optional<std::string>& text) {
  auto keep = this->weak_from_this().lock();
  platform::gui::ProcessPendingEvents();
  if (this->IsDestroyed()) return !cancelled_;
  // Without a count there is nothing to measure the step by: the bar stays.
  if (count_ > 0) {
    const std::int64_t p = step * 100 / static_cast<std::int64_t>(count_);
    this->oDCbarFeedback->SetPosition(p < INT32_MIN ? INT32_MIN : p > INT32_MAX ? INT32_MAX : static_cast<int>(p));
  }
  const int position = this->oDCbarFeedback->Position();
  if (static_cast<std::uint32_t>(position) != lastPosition_) {
    lastPosition_ = static_cast<std::uint32_t>(position < 100 ? position : 100);
    if (text) this->oDCtxtFeedback->SetCaption(*text);
    if (percent_) this->oDCtxtPercent->SetCaption(std::to_string(lastPosition_) + " %");
  }
  return !cancelled_;
}

template <class Form>
bool FeedbackBehaviour<Form>::UpdateText(const std::string& text) {
  auto keep = this->weak_from_this().lock();
  platform::gui::ProcessPendingEvents();
  if (!this->IsDestroyed()) this->oDCtxtFeedback->SetCaption(text);
  return !cancelled_;
}

template <class Form>
void FeedbackBehaviour<Form>::pshCancel() {
  // A disabled button cannot be clicked; Esc comes here through the base
  // only while cancelling is allowed (see Dispatch).
  if (MayCancel()) cancelled_ = true;
}

template <class Form>
void FeedbackBehaviour<Form>::EndDialog(int) {
  if (this->IsDestroyed() || this->Result() == kEnded) return;
  Ending();
  // The dialog ends also when a control's check left it invalid.
  this->SetValid(true);
  dlgWindow::EndDialog(kEnded);
}

template <class Form>
long FeedbackBehaviour<Form>::Dispatch(Event& event) {
  using namespace platform::gui;
  if (event.message == WM_COMMAND && event.wParam == IDCANCEL) {
    // Esc cancels like the button, and only while the button may; the
    // dialog stays open either way.
    if (!MayCancel()) return 1;
    cancelled_ = true;
  } else if (event.message == WM_SYSCOMMAND && (event.wParam & 0xFFF0) == SC_CLOSE) {
    // The close box does not take the window from under the running job:
    // it cancels like the button (while it may) and leaves closing to the
    // caller.
    if (MayCancel()) cancelled_ = true;
    return 1;
  }
  return Form::Dispatch(event);
}

template <class Form>
bool FeedbackBehaviour<Form>::QueryClose(Event& event) {
  // Only EndDialog closes a progress dialog.
  return false;
}

template <class Form>
platform::runtime::ClassTable FeedbackBehaviour<Form>::Describe(Symbol name, ClassInfo* base) {
  using Self = FeedbackBehaviour<Form>;
  platform::runtime::ClassTable table(name, base);
  table.Def<&Self::pshCancel>("PSHCANCEL")
      .template Def<&ProgressByName<Self>>("UPDATE")
      .template Def<&Self::UpdateBar>("UPDATEBAR")
      .template Def<&Self::UpdateText>("UPDATETEXT")
      .template Def<&EndByName<Self>>("ENDDIALOG")
      .template Prop<&Self::Count, &Self::SetCount>("COUNT")
      .template Prop<&Self::Percent, &Self::SetPercent>("PERCENT")
      .template Prop<&Self::CancelAllowed, &Self::SetCancel>("CANCEL");
  return table;
}

template class FeedbackBehaviour<dlgFeedback_wd>;
template class FeedbackBehaviour<dlgProgress_wd>;

dlgFeedback::dlgFeedback(Object* owner) : FeedbackBehaviour(owner) {}

ClassInfo& dlgFeedback::StaticClass() {
  static ClassInfo info = Describe("DLGFEEDBACK", &dlgFeedback_wd::StaticClass());
  return info;
}

std::vector<QPixmap> MovingPaperFrames() {
  // Two folders, a sheet of paper flying from the left one to the right
  // one on an arc, turning as it goes.
  constexpr int kWidth = 272;
  constexpr int kHeight = 50;
  constexpr int kFrames = 8;
  std::vector<QPixmap> frames;
  for (int i = 0; i < kFrames; ++i) {
    QPixmap frame(kWidth, kHeight);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const auto folder = [&](int x) {
      p.setPen(QColor(128, 96, 0));
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(x, 22, 44, 24);
      p.drawRect(x, 18, 16, 5);
    };
    folder(40);
    folder(188);
    const double t = static_cast<double>(i) / (kFrames - 1);
    const double x = 62 + t * 148;
    const double y = 28 - 22 * 4 * t * (1 - t);
    p.save();
    p.translate(x, y);
    p.rotate(-20 + 40 * t);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(-8, -10);
    sheet.lineTo(5, -10);
    sheet.lineTo(8, -7);
    sheet.lineTo(8, 10);
    sheet.lineTo(-8, 10);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(QColor(96, 96, 160));
    for (int line = -5; line <= 6; line += 3) p.drawLine(QPointF(-5, line), QPointF(5, line));
    p.restore();
    p.end();
    frames.push_back(frame);
  }
  return frames;
}

dlgProgress::dlgProgress(Object* owner) : FeedbackBehaviour(owner) {
  // The animation plays in the place of the fixed text 100, which hides.
  using namespace platform::gui;
  animation_ = std::make_shared<AnimationControl>(*this, 100, oDCtxtAvi->Origin(), oDCtxtAvi->Size(),
                                                  WS_CHILD | ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY);
  oDCtxtAvi->Hide();
  animation_->Open(MovingPaperFrames());
  animation_->Show();
}

void dlgProgress::Ending() {
  if (animation_) {
    animation_->Stop();
    animation_->Close();
  }
}

ClassInfo& dlgProgress::StaticClass() {
  static ClassInfo info = Describe("DLGPROGRESS", &dlgProgress_wd::StaticClass());
  return info;
}

// --------------------------------------------------------- dlgFeedbackDraw

// The painted bar: a box in the bar brush's colour over the inside of edit
// 101, as long as the dialog's painted length. It is a widget of its own so
// that the window system paints it again whenever the dialog is exposed.
class dlgFeedbackDraw::BarView : public QWidget {
 public:
  BarView(QWidget* canvas, const dlgFeedbackDraw& dialog) : QWidget(canvas), dialog_(dialog) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const int length = dialog_.PaintedLength();
    if (length <= 0 || !dialog_.BarBrush()) return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, length, height()), dialog_.BarBrush()->ToQBrush());
  }

 private:
  const dlgFeedbackDraw& dialog_;
};

dlgFeedbackDraw::dlgFeedbackDraw(Object* owner, int nextStep) : dlgFeedbackDraw_wd(owner, Value()) {
  barWidth_ = oDCsleFeedback->Size().width - 4;
  SetNextStep(nextStep);
  brush_ = std::make_shared<platform::gui::BRUSH>(platform::gui::Color::FromPredefined(1));
  MakeApplicationModal(*this);
  // The bar sits 3 pixels from the edit's left edge, 4 from its top edge
  // and 2 from its bottom edge, above the edit.
  bar_ = new BarView(Canvas(), *this);
  bar_->setGeometry(BarRect());
  bar_->raise();
  bar_->show();
  platform::gui::ProcessPendingEvents();
}

dlgFeedbackDraw::~dlgFeedbackDraw() = default;

QRect dlgFeedbackDraw::BarRect() const {
  const QWidget* edit = oDCsleFeedback->Handle();
  const QRect frame = edit->geometry();
  return QRect(frame.left() + 3, frame.top() + 4, barWidth_ > 0 ? barWidth_ : 0,
               frame.height() - 6 > 0 ? frame.height() - 6 : 0);
}

void dlgFeedbackDraw::EnableCancel(bool enable) {
  if (!enable) oCCpshAbbruch->Disable();
}

bool dlgFeedbackDraw::Update(std::int64_t step, const std::optional<std::string>& text) {
  auto keep = weak_from_this().lock();
  if (step % nextStep_ == 0) platform::gui::ProcessPendingEvents();
  if (IsDestroyed()) return aborted_;
  if (text) oDCtxtFeedback->SetCaption(*text);
  // Without a count there is nothing to measure the step by: no bar.
  const int length = count_ > 0 ? static_cast<int>(static_cast<double>(step) / count_ * barWidth_) : 0;
  if (length != lastLength_) {
    // A full bar is not painted: the bar stops just short of full.
    if (length < barWidth_) {
      paintedLength_ = length < 0 ? 0 : length;
      ++paints_;
      if (bar_ != nullptr) bar_->update();
    }
    lastLength_ = length;
  }
  return aborted_;
}

void dlgFeedbackDraw::pshAbbruch() {
  if (oCCpshAbbruch->IsEnabled()) aborted_ = true;
}

void dlgFeedbackDraw::EndDialog(int result) {
  aborted_ = true;
  if (ended_) return;
  ended_ = true;
  brush_.reset();
  if (!IsDestroyed()) dlgFeedbackDraw_wd::EndDialog(result);
}

long dlgFeedbackDraw::Dispatch(Event& event) {
  using namespace platform::gui;
  const std::string useTheButtons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  std::optional<std::string> notice;
  if (event.message == WM_COMMAND && event.wParam == IDCANCEL) {
    notice = useTheButtons;
  } else if (event.message == WM_SYSCOMMAND) {
    switch (event.wParam) {
      case SC_MAXIMIZE: notice = "Kein Maximize "; break;
      case SC_MINIMIZE: notice = "Kein Minimize "; break;
      case SC_SIZE: notice = "Kein RESIZE"; break;
      case SC_NEXTWINDOW:
      case SC_PREVWINDOW: notice = "Kein Next/Previous-Fenster"; break;
      case SC_CLOSE: notice = useTheButtons; break;
      default: break;
    }
  }
  if (!notice) return dlgFeedbackDraw_wd::Dispatch(event);
  INFOBOX box(Handle(), "Benutzerhinweis", *notice);
  box.Show();
  return 1;
}

ClassInfo& dlgFeedbackDraw::StaticClass() {
  using D = dlgFeedbackDraw;
  using platform::runtime::OnlyOfKind;
  static ClassInfo info = platform::runtime::ClassTable("DLGFEEDBACKDRAW", &dlgFeedbackDraw_wd::StaticClass())
                              .Def<&D::EnableCancel>("ENABLECANCEL")
                              .Def<&ProgressByName<D>>("UPDATE")
                              .Def<&D::pshAbbruch>("PSHABBRUCH")
                              .Def<&D::EndDialog>("ENDDIALOG")
                              .Prop<&D::Count, &D::SetCount>("COUNT")
                              // The calculation sets the window's icon and mouse pointer by name.
                              .Prop<&D::Icon, OnlyOfKind<&D::SetIcon>>("ICON")
                              .Prop<&D::Pointer, OnlyOfKind<&D::SetPointer>>("POINTER")
                              .Prop<&D::NextStep, &D::SetNextStep>("NEXTSTEP");
  return info;
}

void RegisterProgressClasses() {
  using platform::runtime::ClassRegistry;
  ClassRegistry::Register("DLGFEEDBACK", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<dlgFeedback>(platform::runtime::Arg(a, 0).AsObject().get());
  });
  ClassRegistry::Register("DLGPROGRESS", [](Args a) -> std::shared_ptr<Object> {
    return std::make_shared<dlgProgress>(platform::runtime::Arg(a, 0).AsObject().get());
  });
  ClassRegistry::Register("DLGFEEDBACKDRAW", [](Args a) -> std::shared_ptr<Object> {
    const Value step = platform::runtime::Arg(a, 1);
    return std::make_shared<dlgFeedbackDraw>(platform::runtime::Arg(a, 0).AsObject().get(),
                                             step.IsNil() ? 1 : static_cast<int>(step.AsInteger()));
  });
}

}  // namespace tessaral
