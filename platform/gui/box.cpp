#include "platform/gui/box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "platform/gui/activation_return.h"
#include "platform/gui/mnemonic_press.h"
#include "platform/gui/program_window.h"
#include "platform/gui/qt_text.h"

namespace platform::gui {
namespace {

QtBoxPresenter& RealBoxPresenter() {
  static QtBoxPresenter presenter;
  return presenter;
}

BoxPresenter*& InstalledBoxPresenter() {
  static BoxPresenter* presenter = &RealBoxPresenter();
  return presenter;
}

struct Buttons {
  QMessageBox::StandardButtons set;
  QMessageBox::StandardButton byOrder[3];  // the buttons in the system's order
};

Buttons ButtonsOf(unsigned style) {
  using B = QMessageBox;
  switch (style & kBoxButtonMask) {
    case kBoxOkCancel: return {B::Ok | B::Cancel, {B::Ok, B::Cancel, B::NoButton}};
    case kBoxAbortRetryIgnore: return {B::Abort | B::Retry | B::Ignore, {B::Abort, B::Retry, B::Ignore}};
    case kBoxYesNoCancel: return {B::Yes | B::No | B::Cancel, {B::Yes, B::No, B::Cancel}};
    case kBoxYesNo: return {B::Yes | B::No, {B::Yes, B::No, B::NoButton}};
    case kBoxRetryCancel: return {B::Retry | B::Cancel, {B::Retry, B::Cancel, B::NoButton}};
    default: return {B::Ok, {B::Ok, B::NoButton, B::NoButton}};
  }
}

// The default button the style names; the first where it names none or one
// the set does not have.
QMessageBox::StandardButton DefaultButtonOf(unsigned style) {
  const Buttons buttons = ButtonsOf(style);
  const unsigned named = (style & kBoxDefaultMask) == kBoxDefaultButton3   ? 2
                         : (style & kBoxDefaultMask) == kBoxDefaultButton2 ? 1
                                                                           : 0;
  return buttons.byOrder[named] != QMessageBox::NoButton ? buttons.byOrder[named] : buttons.byOrder[0];
}

QMessageBox::Icon IconOf(unsigned style) {
  switch (style & kBoxIconMask) {
    case kBoxIconStop: return QMessageBox::Critical;
    case kBoxIconQuestion: return QMessageBox::Question;
    case kBoxIconExclamation: return QMessageBox::Warning;
    case kBoxIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton ButtonOf(BoxReply reply) {
  switch (reply) {
    case BoxReply::Abort: return QMessageBox::Abort;
    case BoxReply::Cancel: return QMessageBox::Cancel;
    case BoxReply::Ignore: return QMessageBox::Ignore;
    case BoxReply::No: return QMessageBox::No;
    case BoxReply::Retry: return QMessageBox::Retry;
    case BoxReply::Yes: return QMessageBox::Yes;
    default: return QMessageBox::Ok;
  }
}

BoxReply ReplyOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return BoxReply::Ok;
    case QMessageBox::Cancel: return BoxReply::Cancel;
    case QMessageBox::Abort: return BoxReply::Abort;
    case QMessageBox::Retry: return BoxReply::Retry;
    case QMessageBox::Ignore: return BoxReply::Ignore;
    case QMessageBox::Yes: return BoxReply::Yes;
    case QMessageBox::No: return BoxReply::No;
    default: return BoxReply::NotShown;
  }
}

// The system's own names of the buttons, with their mnemonics.
void NameButtons(QMessageBox& box) {
  static const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } kNames[] = {{QMessageBox::Yes, "&Ja"},          {QMessageBox::No, "&Nein"},
                {QMessageBox::Ok, "OK"},            {QMessageBox::Cancel, "Abbrechen"},
                {QMessageBox::Abort, "&Abbrechen"}, {QMessageBox::Retry, "&Wiederholen"},
                {QMessageBox::Ignore, "&Ignorieren"}};
  for (const auto& name : kNames) {
    if (QAbstractButton* button = box.button(name.button)) button->setText(QString::fromLatin1(name.text));
  }
}

// A box must lie above every window it blocks: while a modal window is open
// the box belongs to it (an owner below it would put the box underneath);
// without an owner it belongs to the program's window (the active one, or
// the main window right after another box or a wait has closed).
QWidget* ParentOf(QWidget* owner) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && (owner == nullptr || owner->window() != modal)) return modal;
  if (owner != nullptr) return owner;
  return ProgramWindow();
}

// A window kept above all others (the About box, the splash) would cover a
// box that belongs elsewhere: while one is shown the box stays on top too.
QWidget* TopMostWindowShown() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return window;
  return nullptr;
}

// The box is wide enough for its caption: the title bar holds it whole
// beside the window system's icon and buttons, with room to spare on both
// sides of a centred title. A box is otherwise only as wide as its text and
// buttons.
void HoldCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont title = box.font();
  title.setBold(true);
  const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) +
                    6 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

bool OnGuiThread() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

int WindowsReply(BoxReply reply) {
  switch (reply) {
    case BoxReply::Ok: return 1;
    case BoxReply::Cancel: return 2;
    case BoxReply::Abort: return 3;
    case BoxReply::Retry: return 4;
    case BoxReply::Ignore: return 5;
    case BoxReply::Yes: return 6;
    case BoxReply::No: return 7;
    case BoxReply::NotShown: break;
  }
  return 0;
}

BoxReply ReplyFromWindows(int id) {
  static constexpr BoxReply kById[] = {BoxReply::Ok,     BoxReply::Cancel, BoxReply::Abort, BoxReply::Retry,
                                       BoxReply::Ignore, BoxReply::Yes,    BoxReply::No};
  return id >= 1 && id <= 7 ? kById[id - 1] : BoxReply::NotShown;
}

BoxReply DismissReply(unsigned style) {
  switch (style & kBoxButtonMask) {
    case kBoxOkCancel:
    case kBoxYesNoCancel:
    case kBoxRetryCancel: return BoxReply::Cancel;
    case kBoxYesNo: return BoxReply::No;
    // Without a cancel button, Esc never ends the program: it goes on.
    case kBoxAbortRetryIgnore: return BoxReply::Ignore;
    default: return BoxReply::Ok;
  }
}

BoxPresenter& GetBoxPresenter() { return *InstalledBoxPresenter(); }

ScopedBoxPresenter::ScopedBoxPresenter(BoxPresenter& presenter) : previous_(InstalledBoxPresenter()) {
  InstalledBoxPresenter() = &presenter;
}

ScopedBoxPresenter::~ScopedBoxPresenter() { InstalledBoxPresenter() = previous_; }

BoxReply QtBoxPresenter::Show(const BoxRequest& request) {
  if (!OnGuiThread()) return BoxReply::NotShown;
  if (request.beep) QApplication::beep();
  const Buttons buttons = ButtonsOf(request.style);
  const ActivationReturn activationReturn;
  // On the heap and watched: the window it belongs to may close while the
  // box is up and take the box with it.
  QPointer<QMessageBox> box = new QMessageBox(IconOf(request.style), ToQString(request.caption),
                                              ToQString(request.text), buttons.set, ParentOf(request.owner));
  // The system's boxes show their text as it stands, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  if (QWidget* topMost = TopMostWindowShown(); topMost != nullptr && box->window() != topMost) {
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Window managers stack a box in the layer of the window it is
    // transient for: the box stays with its owner but is stacked over the
    // window kept on top.
    box->winId();
    if (QWindow* handle = box->windowHandle(); handle != nullptr && topMost->windowHandle() != nullptr)
      handle->setTransientParent(topMost->windowHandle());
  }
  box->setDefaultButton(DefaultButtonOf(request.style));
  box->setEscapeButton(ButtonOf(DismissReply(request.style)));
  NameButtons(*box);
  for (QAbstractButton* button : box->buttons()) PressOnMnemonicAtOnce(*button);
  PressOnBoxLettersAtOnce(*box);
  HoldCaption(*box);
  box->exec();
  if (box.isNull()) return DismissReply(request.style);
  QAbstractButton* clicked = box->clickedButton();
  const BoxReply reply = clicked == nullptr ? BoxReply::NotShown : ReplyOf(box->standardButton(clicked));
  delete box;
  return reply == BoxReply::NotShown ? DismissReply(request.style) : reply;
}

bool QtBoxPresenter::Beep(unsigned sound) {
  if (!OnGuiThread()) return false;
  QApplication::beep();
  return true;
}

BoxReply ScriptedBoxPresenter::Show(const BoxRequest& request) {
  shown_.push_back({request.caption, request.text, request.style, request.beep, request.owner != nullptr});
  if (script_.empty()) return DismissReply(request.style);
  const BoxReply reply = script_.front();
  script_.pop_front();
  return reply;
}

bool ScriptedBoxPresenter::Beep(unsigned sound) {
  sounds_.push_back(sound);
  return soundStarts_;
}

struct TEXTBOX::OwnerGuard {
  QPointer<QWidget> widget;
};

TEXTBOX::TEXTBOX(QWidget* owner, std::string caption, std::string text, unsigned type)
    : owner_(std::make_shared<const OwnerGuard>(OwnerGuard{owner})),
      caption_(std::move(caption)),
      message_(std::move(text)),
      type_(type) {}

QWidget* TEXTBOX::Owner() const { return owner_->widget.data(); }

BoxRequest TEXTBOX::Request() const { return {Owner(), caption_, message_, type_, beep_}; }

BoxReply TEXTBOX::Show() { return GetBoxPresenter().Show(Request()); }

runtime::MessageSink ErrorBoxSink() {
  return [](const std::string& caption, const std::string& text) {
    GetBoxPresenter().Show({nullptr, caption, text, kBoxOk | kBoxIconStop | kBoxTaskModal, false});
  };
}

void UseErrorBoxes(runtime::MinimalAppObject& app) { app.messageSink = ErrorBoxSink(); }

}  // namespace platform::gui
