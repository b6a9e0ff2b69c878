/*
 * Builds a data window's widgets, puts the template's form on them and ties its controls to a data
 * server. The constructor fills a two-page stack (page 0 the scrolling frame around the surface,
 * page 1 the browser page), builds the template's controls and enters the window in an owning data
 * window's sub-form list. Use binds controls by name and joins the server as a client; from then
 * on the server drives Notify, which gathers before a move and scatters after it. The views switch
 * the stack's page, and F1 becomes a WM_HELP event routed to the focused control's form and on to
 * the shell's help display.
 */
#include "platform/gui/data_window.h"

#include <QApplication>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/data/notification.h"
#include "platform/gui/drawing.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"

namespace platform::gui {
namespace {

using runtime::Args;
using runtime::Value;

// The field a field-change notification names; empty when it names none.
runtime::Symbol FieldOf(const Value& description) {
  // A symbol names the field itself and a non-empty string is taken as its name; nil, an empty
  // string or any other value gives the empty symbol, which Notify reads as every field.
  if (description.IsSymbol()) return description.AsSymbol();
  if (description.IsString() && !description.AsString().empty()) return runtime::Symbol(description.AsString());
  return {};
}

// The first owner up the chain that is a shell window.
runtime::Object* ShellOf(const Window& window) {
  // The walk goes on only through owners that are windows; an owner that is neither a shell nor a
  // window ends it with null.
  runtime::Object* owner = window.Owner();
  while (owner != nullptr && !owner->IsInstanceOf("SHELLWINDOW")) {
    auto* ownerWindow = dynamic_cast<Window*>(owner);
    owner = ownerWindow != nullptr ? ownerWindow->Owner() : nullptr;
  }
  return owner;
}

}  // namespace

runtime::Symbol FormViewSymbol() { return runtime::Symbol("FORMVIEW"); }
runtime::Symbol BrowseViewSymbol() { return runtime::Symbol("BROWSEVIEW"); }

// The form page is made current first, in step with view_ starting as FORMVIEW; ViewTable and
// ViewForm switch between index 1 and 0.
DATAWINDOW::Widgets DATAWINDOW::MakeWidgets() {
  Widgets w;
  w.stack = new QStackedWidget();
  w.frame = new QScrollArea();
  w.frame->setFrameShape(QFrame::NoFrame);
  // The frame around the form is no stop of the Tab key; its controls are.
  w.frame->setFocusPolicy(Qt::NoFocus);
  // Resizable so the surface fills a larger frame; the minimum size set in the constructor is what
  // makes a smaller frame scroll.
  w.frame->setWidgetResizable(true);
  w.surface = new QWidget();
  w.frame->setWidget(w.surface);
  w.browserPage = new QWidget();
  auto* layout = new QVBoxLayout(w.browserPage);
  layout->setContentsMargins(0, 0, 0, 0);
  w.stack->addWidget(w.frame);
  w.stack->addWidget(w.browserPage);
  w.stack->setCurrentIndex(0);
  return w;
}

// MakeWidgets runs before the base constructor, which is handed the stack as the window's widget
// and the surface as its canvas.
DATAWINDOW::DATAWINDOW(runtime::Object* owner, const ResourceId& form, Value extra)
    : DATAWINDOW(owner, MakeWidgets(), LoadDialogTemplate(form), form.module, std::move(extra)) {}

DATAWINDOW::DATAWINDOW(runtime::Object* owner) : DATAWINDOW(owner, MakeWidgets(), nullptr, Module::Program, {}) {}

DATAWINDOW::DATAWINDOW(runtime::Object* owner, Widgets widgets, std::shared_ptr<const DialogTemplate> form,
                       Module module, Value extra)
    : MdiChildWindow(owner, widgets.stack, widgets.surface, dynamic_cast<DATAWINDOW*>(owner) != nullptr),
      widgets_(widgets),
      form_(std::move(form)),
      extra_(std::move(extra)),
      view_(FormViewSymbol()) {
  auto* ownerForm = dynamic_cast<DATAWINDOW*>(owner);
  // Embedded means placed on the owner's form: the owner is a data window and the stack did not
  // become a top-level window of its own.
  const bool embedded = ownerForm != nullptr && !widgets_.stack->isWindow();
  // Kept as a WindowRef, so Subforms can leave out a sub-form that has since gone.
  if (ownerForm != nullptr) ownerForm->subforms_.emplace_back(this);

  // Size and place for a form without a template: 400 by 300 pixels at the origin.
  QSize canvas(400, 300);
  QPoint offset(0, 0);
  if (form_) {
    const DialogTemplate& t = *form_;
    SetStyleBits(t.style, t.exStyle);
    widgets_.surface->setFont(FONT(FontFamily::Any, t.fontSize, t.fontFace).ToQFont());
    BuildControls(form_, module);
    // The template counts in dialog units of its font; units turns them into pixels for the size
    // and the offset alike.
    const DialogUnits units = DialogBaseUnits(t.fontFace, t.fontSize);
    canvas = QSize(units.ToPixelsX(t.width), units.ToPixelsY(t.height));
    offset = QPoint(units.ToPixelsX(t.x), units.ToPixelsY(t.y));
    SetCaption(t.caption);
  }
  // The form keeps its size; a smaller window scrolls it, as far as the
  // form's controls reach (a strip of the form that holds none is not worth
  // a scroll bar).
  const QRect controls = widgets_.surface->childrenRect();
  // Example: a canvas of 600 by 400 with controls reaching to x 449 and y 199 gives a minimum of
  // 450 by 200, so the frame scrolls only below that size.
  widgets_.surface->setMinimumSize(controls.isEmpty() ? canvas
                                                      : QSize(controls.right() + 1, controls.bottom() + 1).boundedTo(canvas));
  SizeContent(widgets_.stack, canvas);
  // When the base wrapped the stack in a frame widget, that frame goes to the template's place
  // unless it is a top-level window; without one, only an embedded stack is moved.
  if (QWidget* frame = Handle(); frame != nullptr && frame != widgets_.stack) {
    if (!frame->isWindow()) frame->move(offset);
  } else if (embedded) {
    widgets_.stack->move(offset);
  }
  NoteCanvasSize();

  // F1 asks for help; the window of the focused control answers it. A
  // sub-form leaves the key to the window it is part of.
  if (!embedded) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), widgets_.stack);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    // The window is captured as a WindowRef, so a shortcut firing after the window has gone or
    // been destroyed does nothing.
    QObject::connect(help, &QShortcut::activated, widgets_.stack, [ref = WindowRef(this)] {
      if (auto* window = dynamic_cast<DATAWINDOW*>(ref.Get()); window != nullptr && !window->IsDestroyed())
        window->HelpKey();
    });
  }
}

DATAWINDOW::~DATAWINDOW() = default;

namespace {

// USE by name refuses an object that is no data server (nil unlinks).
bool UseByName(DATAWINDOW& d, const Value& server) {
  // A non-server object casts to null and is refused; nil also gives null, and Use then only lets
  // the old server go and answers false.
  auto dataServer = std::dynamic_pointer_cast<data::DATASERVER>(server.AsObject());
  if (!server.IsNil() && !dataServer) throw runtime::RuntimeError("Use erwartet einen Datenserver");
  return d.Use(std::move(dataServer));
}

// Field movement of the edits goes to the window of the surface: the data
// window itself.
Value FormSurface(DATAWINDOW& d) { return d.Self(); }

}  // namespace

runtime::ClassInfo& DATAWINDOW::StaticClass() {
  using D = DATAWINDOW;
  // Script names map to members here; SKIP takes 1 as its default count.
  static runtime::ClassInfo info = runtime::ClassTable("DATAWINDOW", &MdiChildWindow::StaticClass())
                                       .Def<&D::Notify>("NOTIFY")
                                       .Def<&D::Commit>("COMMIT")
                                       .Def<&D::Update>("UPDATE")
                                       .Def<&D::UndoAll>("UNDOALL")
                                       .Def<&UseByName>("USE")
                                       .Def<&D::Unlink__>("__UNLINK")
                                       .Prop<&D::Server>("SERVER")
                                       .Prop<&D::CurrentView>("CURRENTVIEW")
                                       .Prop<&D::Browser>("BROWSER")
                                       .Prop<&D::Subforms>("SUBFORMS")
                                       .Def<&D::ViewForm>("VIEWFORM")
                                       .Def<&D::ViewTable>("VIEWTABLE")
                                       .Def<&D::GoTop>("GOTOP")
                                       .Def<&D::GoBottom>("GOBOTTOM")
                                       .Def<&D::SkipNext>("SKIPNEXT")
                                       .Def<&D::SkipPrevious>("SKIPPREVIOUS")
                                       .Def<&D::Skip>("SKIP", 1)
                                       .Def<&FormSurface>("__GETFORMSURFACE");
  return info;
}

// ------------------------------------------------------------------ form

QWidget* DATAWINDOW::Formframe() const { return widgets_.frame; }

Control* DATAWINDOW::CurrentControl() const {
  QWidget* content = widgets_.stack;
  if (content == nullptr || IsDestroyed()) return nullptr;
  // The focus widget of the window, kept while another window is active.
  QWidget* focus = content->focusWidget();
  if (QWidget* now = QApplication::focusWidget(); now != nullptr && content->isAncestorOf(now)) focus = now;
  // The answer is the window met on the way up whose owner is this window, as a Control (null if
  // it is none); reaching this window itself means no control of it holds the focus.
  for (Window* w = Window::FromHandle(focus); w != nullptr; w = w->OwnerWindow()) {
    if (w == this) return nullptr;
    if (w->OwnerWindow() == this) {
      auto* control = dynamic_cast<Control*>(w);
      return control;
    }
  }
  return nullptr;
}

void DATAWINDOW::SetCurrentControl(Control* control) {
  if (control != nullptr) control->SetFocus();
}

std::vector<DATAWINDOW*> DATAWINDOW::Subforms() const {
  std::vector<DATAWINDOW*> forms;
  for (const WindowRef& ref : subforms_)
    if (auto* form = dynamic_cast<DATAWINDOW*>(ref.Get()); form != nullptr && !form->IsDestroyed())
      forms.push_back(form);
  return forms;
}

// ------------------------------------------------------------------ server

bool DATAWINDOW::Use(std::shared_ptr<data::DATASERVER> server) {
  // Using the same server again only makes sure the window is its client; controls are neither
  // relinked nor shown again.
  if (server_ == server && server) {
    JoinServer();
    return true;
  }
  // The old server is let go first, so its bindings are cleared before the new links are made.
  Unlink__();
  if (!server) return false;
  server_ = std::move(server);
  for (Control* control : Controls()) {
    if (control->NameSym().IsEmpty()) continue;
    // Only controls whose name is a field of the new server are linked; the rest stay unbound.
    if (server_->FieldPos(Value(control->NameSym())) > 0) control->LinkDF(server_, Value(control->NameSym()));
  }
  JoinServer();
  Scatter__();
  return true;
}

void DATAWINDOW::JoinServer() {
  if (!server_ || joined_) return;
  // weak_from_this yields nothing while the window is still being constructed; a failed
  // RegisterClient leaves joined_ false, so the next call tries again.
  if (auto self = weak_from_this().lock()) {
    joined_ = server_->RegisterClient(self);
    return;
  }
  // Still being made: once a shared pointer holds the window, the next
  // round of the event loop joins (or the next attach, show or move).
  QWidget* handle = Handle();
  if (handle == nullptr) return;
  WindowRef ref(this);
  // The queued call runs after the current event; if no shared pointer holds the window even then,
  // JoinServer queues itself once more.
  QMetaObject::invokeMethod(
      handle,
      [ref] {
        if (auto* window = dynamic_cast<DATAWINDOW*>(ref.Get())) window->JoinServer();
      },
      Qt::QueuedConnection);
}

void DATAWINDOW::Unlink__() {
  if (!server_) return;
  // With server_ already empty, a Notify arriving while the server unregisters the window answers
  // true at once.
  std::shared_ptr<data::DATASERVER> server = std::move(server_);
  server_.reset();
  for (Control* control : Controls())
    if (control->GetBinding().server == server) control->SetBinding({});
  const bool joined = joined_;
  joined_ = false;
  // No unregister when the window never joined, or when no shared pointer holds it any more.
  if (joined)
    if (auto self = weak_from_this().lock()) server->UnregisterClient(self);
}

std::vector<Control*> DATAWINDOW::BoundControls() const {
  std::vector<Control*> bound;
  if (!server_) return bound;
  for (Control* control : Controls())
    if (control->GetBinding().server == server_) bound.push_back(control);
  return bound;
}

Value DATAWINDOW::Notify(int code, const Value& description) {
  // A window without a server answers true to every code, so it never blocks a move.
  if (!server_) return Value(true);
  switch (code) {
    case data::kNotifyIntentToMove:
      return Value(Gather__());
    case data::kNotifyFieldChange: {
      const runtime::Symbol field = FieldOf(description);
      // Example: a description naming a field at position 3 shows again only controls bound to
      // field 3; an empty name gives 0, which shows every bound control again.
      const int pos = field.IsEmpty() ? 0 : server_->FieldPos(Value(field));
      for (Control* control : BoundControls())
        if (pos == 0 || control->GetBinding().fieldPos == pos) control->Scatter__();
      break;
    }
    case data::kNotifyClose:
      // The server is closing: nothing is read from it any more.
      for (Control* control : BoundControls()) control->SetBinding({});
      server_.reset();
      joined_ = false;
      break;
    case data::kNotifyRecordChange:
    case data::kNotifyGoBottom:
    case data::kNotifyGoTop:
    case data::kNotifyDelete:
    case data::kNotifyAppend:
    case data::kNotifyFileChange:
      Scatter__();
      break;
    default:
      break;
  }
  return Value(true);
}

bool DATAWINDOW::Gather__() {
  // Controls after the first refused one are not written.
  for (Control* control : BoundControls())
    if (!control->Gather__()) return false;
  return true;
}

void DATAWINDOW::Scatter__() {
  for (Control* control : BoundControls()) control->Scatter__();
}

bool DATAWINDOW::Commit() {
  if (!server_) return false;
  // The local reference keeps the commit on the server that was gathered into, even if server_ is
  // cleared while gathering.
  std::shared_ptr<data::DATASERVER> server = server_;
  if (!Gather__()) return false;
  return server->Commit();
}

bool DATAWINDOW::UndoAll() {
  if (!server_) return false;
  std::shared_ptr<data::DATASERVER> server = server_;
  // Refresh rereads the record before the controls show it; Scatter__ is called here because a
  // window that has not joined gets no notification.
  server->Refresh();
  // The server's notification reaches only the windows that joined it.
  Scatter__();
  for (DATAWINDOW* form : Subforms())
    if (form->Server() == server) form->Scatter__();
  return true;
}

bool DATAWINDOW::GoTop() {
  // Each move first joins, so a window attached while it was being made hears of the move it asks
  // for.
  JoinServer();
  return server_ && server_->GoTop();
}

bool DATAWINDOW::GoBottom() {
  JoinServer();
  return server_ && server_->GoBottom();
}

bool DATAWINDOW::Skip(std::int64_t records) {
  JoinServer();
  return server_ && server_->Skip(records);
}

bool DATAWINDOW::Update() {
  if (!server_) return false;
  // The browser is asked only in table view and only when it answers REFRESH; otherwise the form's
  // controls show the record again.
  if (view_ == BrowseViewSymbol() && browser_ && browser_->hasMethod("REFRESH")) {
    browser_->send("REFRESH");
  } else {
    Scatter__();
  }
  return true;
}

// ------------------------------------------------------------------ views

void DATAWINDOW::ViewForm() {
  view_ = FormViewSymbol();
  if (widgets_.stack != nullptr) widgets_.stack->setCurrentIndex(0);
}

void DATAWINDOW::ViewTable() {
  // Without a browser widget the view stays as it was.
  if (!browser_ || browser_->Handle() == nullptr) return;
  view_ = BrowseViewSymbol();
  if (widgets_.stack != nullptr) widgets_.stack->setCurrentIndex(1);
}

void DATAWINDOW::SetBrowser(std::shared_ptr<Window> browser) {
  // The previous browser's widget is hidden, not deleted; a browser set again to itself is not
  // hidden.
  if (browser_ && browser_ != browser && browser_->Handle() != nullptr) browser_->Handle()->hide();
  browser_ = std::move(browser);
  // A browser without a widget, or a window without a browser page, ends up with no browser and
  // the form view.
  if (!browser_ || browser_->Handle() == nullptr || widgets_.browserPage == nullptr) {
    browser_.reset();
    ViewForm();
    return;
  }
  QWidget* widget = browser_->Handle();
  widget->setParent(widgets_.browserPage);
  widgets_.browserPage->layout()->addWidget(widget);
  widget->show();
}

// ------------------------------------------------------------------ events

void DATAWINDOW::Show(int showState) {
  // Joining before the show makes the window a client from its first appearance.
  JoinServer();
  MdiChildWindow::Show(showState);
}

long DATAWINDOW::Dispatch(Event& event) {
  // WM_HELP is handled here and never passed to the base class's Dispatch.
  if (event.message == WM_HELP) {
    event.reachedDefault = true;
    HelpRequest(event);
    return 0;
  }
  return MdiChildWindow::Dispatch(event);
}

std::string DATAWINDOW::HelpContext(const Event& event) {
  return event.control != nullptr ? event.control->GetHyperLabel().HelpContext() : std::string();
}

void DATAWINDOW::HelpRequest(Event& event) {
  const std::string context = HelpContext(event);
  if (context.empty()) return;
  runtime::Object* shell = ShellOf(*this);
  if (shell == nullptr) return;
  // Nothing is shown when the shell has no HELPDISPLAY or it is no object answering SHOW.
  const std::optional<Value> display = shell->get("HELPDISPLAY");
  if (!display) return;
  if (auto object = display->AsObject(); object && object->hasMethod("SHOW")) object->send("SHOW", {Value(context)});
}

void DATAWINDOW::HelpKey() {
  // The focused control's window: this one or one of its sub-forms.
  Control* control = nullptr;
  DATAWINDOW* target = this;
  // Walking up from the focus, the first Control met becomes the event's control and the nearest
  // data window the target; focus outside the window leaves this window as target with no control,
  // and the help context is then empty.
  if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && widgets_.stack->isAncestorOf(focus)) {
    for (Window* w = Window::FromHandle(focus); w != nullptr; w = w->OwnerWindow()) {
      if (auto* form = dynamic_cast<DATAWINDOW*>(w)) {
        target = form;
        break;
      }
      if (control == nullptr) control = dynamic_cast<Control*>(w);
    }
  }
  Event help{WM_HELP};
  help.control = control;
  // Delivered to the target, so a sub-form's own Dispatch and HelpRequest answer for its controls.
  Window::Deliver(target, help);
}

void DATAWINDOW::BeforeDestroy() {
  // The server lets this client go before the base class tears the window down.
  Unlink__();
  MdiChildWindow::BeforeDestroy();
}

}  // namespace platform::gui
