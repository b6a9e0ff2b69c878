/*
 * Implements the shell's registries of child windows and of tool-bar and status-bar controls as
 * vectors of WindowRef, read through Live so that windows gone without unregistering are skipped.
 * The script names bound in StaticClass go through small adapters that turn symbols or texts into
 * class names and reject non-windows with a RuntimeError. Closing runs in stages:
 * QueryCloseChildren only asks, CloseChildren or CloseAgreedChildren end children through
 * EndChildren, and Close clears every list, sets closed_ so later registrations are ignored, and
 * asks the owner to quit. The background modes subclass the MDI client and set the shared
 * ShellBackground state.
 */
#include "library/shell/win_shell_abstract.h"

#include <algorithm>

#include "library/shell/shell_background.h"
#include "platform/gui/app.h"
#include "platform/gui/event_pump.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

constexpr const char* kDataWindow = "DATAWINDOW";

// Nil when the window is null or no shared_ptr owns it, since weak_from_this only locks for a
// shared-owned object.
Value ValueOf(Window* window) {
  auto shared = window != nullptr ? window->weak_from_this().lock() : nullptr;
  return shared ? Value(shared) : Value();
}

// A snapshot of the live windows: entries whose Get returns null are left out, while the stored
// list itself is not changed.
std::vector<Window*> Live(const std::vector<WindowRef>& list) {
  std::vector<Window*> out;
  for (const WindowRef& ref : list)
    if (Window* w = ref.Get()) out.push_back(w);
  return out;
}

// Only the first entry referring to the window is erased; a window registered twice needs two
// calls.
void Remove(std::vector<WindowRef>& list, const Window& window) {
  auto it = std::find_if(list.begin(), list.end(), [&](const WindowRef& ref) { return ref.Refers(&window); });
  if (it != list.end()) list.erase(it);
}

// Sends ENABLE or DISABLE by name, so that a control class with its own
// version is heard.
void SendToAll(const std::vector<WindowRef>& list, Symbol method) {
  for (Window* control : Live(list))
    if (control->hasMethod(method)) control->send(method);
}

// An exact class-name match, so without a class name nothing matches; this is why FirstChild
// answers null without a class.
bool IsOfClass(const Window* window, const std::optional<Symbol>& className) {
  return window != nullptr && className && window->ClassName() == *className;
}

}  // namespace

winShellAbstract::winShellAbstract(rt::Object* owner) : ShellWindow(owner) {}

namespace {

// A class or method name by name: a symbol or a text that is not empty.
std::optional<Symbol> NameOf(const Value& v) {
  if (v.IsSymbol()) return v.AsSymbol();
  // An empty text gives nullopt, which makes CountChild count all children and FirstChild return
  // null.
  if (v.IsString() && !v.AsString().empty()) return Symbol(v.AsString());
  return std::nullopt;
}

// A window given by name; anything else is an error of the caller.
Window& WindowOf(const Value& v, const char* method) {
  // An object that is not a Window makes the cast null and raises a RuntimeError naming the script
  // method.
  auto* window = dynamic_cast<Window*>(v.AsObject().get());
  if (window == nullptr) throw rt::RuntimeError(std::string(method) + " erwartet ein Fenster");
  return *window;
}

int CountChildByName(winShellAbstract& w, const Value& name) { return w.CountChild(NameOf(name)); }
Window* FirstChildByName(winShellAbstract& w, const Value& name) { return w.FirstChild(NameOf(name)); }
Window* LastChildByName(winShellAbstract& w, const Value& name) { return w.LastChild(NameOf(name)); }
void RegisterChildByName(winShellAbstract& w, const Value& v) { w.RegisterChild(WindowOf(v, "RegisterChild")); }
void RegisterStatusbarByName(winShellAbstract& w, const Value& v) {
  w.RegisterStatusbarControl(WindowOf(v, "RegisterStatusbarControl"));
}
void RegisterToolbarByName(winShellAbstract& w, const Value& v) {
  w.RegisterToolbarControl(WindowOf(v, "RegisterToolbarControl"));
}
void UpdateChildrenByName(winShellAbstract& w, const Value& v) { w.UpdateChildren(WindowOf(v, "UpdateChildren")); }

// Nil clears the current child.
void SetChildByName(winShellAbstract& w, const Value& v) { w.SetChild(v.IsNil() ? nullptr : &WindowOf(v, "SetChild")); }

// Sending to the children takes a method name; without one nothing is sent.
void SendToChildrenByName(winShellAbstract& w, const Value& method) {
  if (auto name = NameOf(method)) w.SendToChildren(*name);
}

// Unregistering something that is no window does nothing.
void UnregisterChildByName(winShellAbstract& w, const Window* v) {
  if (v != nullptr) w.UnregisterChild(*v);
}
void UnregisterStatusbarByName(winShellAbstract& w, const Window* v) {
  if (v != nullptr) w.UnregisterStatusbarControl(*v);
}
void UnregisterToolbarByName(winShellAbstract& w, const Window* v) {
  if (v != nullptr) w.UnregisterToolbarControl(*v);
}

}  // namespace

rt::ClassInfo& winShellAbstract::StaticClass() {
  using W = winShellAbstract;
  // CURRENTCHILD is bound as a property reading CurrentChild; every other entry is a method.
  static rt::ClassInfo info = rt::ClassTable("WINSHELLABSTRACT", &ShellWindow::StaticClass())
                                  .Def<&W::CloseChildren>("CLOSECHILDREN")
                                  .Def<&CountChildByName>("COUNTCHILD")
                                  .Prop<&W::CurrentChild>("CURRENTCHILD")
                                  .Def<&W::DisableStatusbarControls>("DISABLESTATUSBARCONTROLS")
                                  .Def<&W::DisableToolbarControls>("DISABLETOOLBARCONTROLS")
                                  .Def<&W::EnableStatusbarControls>("ENABLESTATUSBARCONTROLS")
                                  .Def<&W::EnableToolbarControls>("ENABLETOOLBARCONTROLS")
                                  .Def<&FirstChildByName>("FIRSTCHILD")
                                  .Def<&LastChildByName>("LASTCHILD")
                                  .Def<&RegisterChildByName>("REGISTERCHILD")
                                  .Def<&RegisterStatusbarByName>("REGISTERSTATUSBARCONTROL")
                                  .Def<&RegisterToolbarByName>("REGISTERTOOLBARCONTROL")
                                  .Def<&SendToChildrenByName>("SENDTOCHILDREN")
                                  .Def<&SetChildByName>("SETCHILD")
                                  .Def<&UnregisterChildByName>("UNREGISTERCHILD")
                                  .Def<&UnregisterStatusbarByName>("UNREGISTERSTATUSBARCONTROL")
                                  .Def<&UnregisterToolbarByName>("UNREGISTERTOOLBARCONTROL")
                                  .Def<&UpdateChildrenByName>("UPDATECHILDREN")
                                  .Def<&W::ShellWithGradient>("SHELLWITHGRADIENT", "Gradient Fill")
                                  .Def<&W::ShellWithTexturedBitmap>("SHELLWITHTEXTUREDBITMAP", "Textured Bitmaps")
                                  .Def<&W::ShellWithCentredBitMap>("SHELLWITHCENTREDBITMAP");
  return info;
}

// ------------------------------------------------------------ child registry

void winShellAbstract::RegisterChild(Window& window) {
  // After Close has cleared the registry, late registrations are dropped, so nothing is kept for a
  // shell that is gone.
  if (closed_) return;
  ACHILDREN_.emplace_back(&window);
}

void winShellAbstract::UnregisterChild(const Window& window) { Remove(ACHILDREN_, window); }

void winShellAbstract::SetChild(Window* window) {
  if (window == nullptr) {
    OCURRENTCHILD_ = WindowRef();
    return;
  }
  // IsInstanceOf also accepts classes derived from DATAWINDOW, unlike the exact match that
  // IsOfClass uses.
  if (!window->IsInstanceOf(kDataWindow))
    throw rt::RuntimeError("SetChild: " + window->ClassName().Name() + " ist kein Datenfenster");
  // A closed shell keeps the current child clear even when a data window is activated during
  // shutdown.
  if (!closed_) OCURRENTCHILD_ = WindowRef(window);
}

std::vector<Window*> winShellAbstract::Children() const { return Live(ACHILDREN_); }
std::vector<Window*> winShellAbstract::ToolbarControls() const { return Live(ATOOLBARCONTROLS_); }
std::vector<Window*> winShellAbstract::StatusbarControls() const { return Live(ASTATUSBARCONTROLS_); }

int winShellAbstract::CountChild(std::optional<Symbol> className) const {
  const std::vector<Window*> children = Children();
  // Without a class, the count is every live child: three registered with one gone gives 2.
  if (!className) return static_cast<int>(children.size());
  return static_cast<int>(
      std::count_if(children.begin(), children.end(), [&](Window* w) { return IsOfClass(w, className); }));
}

Window* winShellAbstract::FirstChild(std::optional<Symbol> className) const {
  for (Window* w : Children())
    if (IsOfClass(w, className)) return w;
  return nullptr;
}

Window* winShellAbstract::LastChild(std::optional<Symbol> className) const {
  const std::vector<Window*> children = Children();
  // Without a class this is the next-to-last live child: with children A, B and C it returns B,
  // and with only one child it returns null.
  if (!className) return children.size() >= 2 ? children[children.size() - 2] : nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (IsOfClass(*it, className)) return *it;
  return nullptr;
}

void winShellAbstract::SendToChildren(Symbol method) {
  // Children that close in answer must not make others miss the call.
  for (Window* child : Children()) {
    WindowRef ref(child);
    if (ref.Get() != nullptr && child->hasMethod(method)) child->send(method);
  }
}

void winShellAbstract::UpdateChildren(Window& sender) {
  // n is fixed before COMMIT, so children registered by the commit or by a refresh are not
  // visited; the loop also stops if the list shrinks.
  const std::size_t n = ACHILDREN_.size();
  if (!sender.send("COMMIT").AsLogical()) return;
  // The sender is the one argument of each REFRESH; it is nil when no shared_ptr owns the sender.
  const Value from = ValueOf(&sender);
  for (std::size_t i = 0; i < n && i < ACHILDREN_.size(); ++i) {
    Window* child = ACHILDREN_[i].Get();
    if (child == nullptr || child == &sender || !child->IsInstanceOf(kDataWindow) || !child->hasMethod("REFRESH"))
      continue;
    child->send("REFRESH", {from});
  }
}

bool winShellAbstract::CloseChildren() {
  // A false answer to ENDWINDOW keeps the child registered, and EndChildren treats it as a
  // refusal.
  return EndChildren([](Window& child) { return child.send("ENDWINDOW", {Value(true)}).AsLogical(); });
}

bool winShellAbstract::CloseAgreedChildren() {
  return EndChildren([](Window& child) {
    // A child that is already destroyed counts as ended, so EndChildren removes its entry.
    if (child.IsDestroyed()) return true;
    gui::Event event{gui::WM_CLOSE};
    // Close is called directly, bypassing QueryClose, so no child asks its questions a second
    // time; every child counts as ended.
    child.Close(event);
    return true;
  });
}

bool winShellAbstract::EndChildren(const std::function<bool(Window&)>& end) {
  // i only advances past a child that refused; after an agreement the same index holds the next
  // child, because the agreeing child either unregistered itself or is erased below.
  std::size_t i = 0;
  while (i < ACHILDREN_.size()) {
    Window* child = ACHILDREN_[i].Get();
    if (child == nullptr) {
      // Gone without leaving the registry.
      ACHILDREN_.erase(ACHILDREN_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Holds a shared owner, when one exists, across end and the event processing, so the pointer
    // stays valid for the Refers check below.
    auto keep = child->weak_from_this().lock();
    const bool agreed = end(*child);
    // Pending events run here and may unregister or register windows, so the loop re-reads the
    // size on each turn.
    gui::ProcessPendingEvents();
    if (!agreed) {
      ++i;
      continue;
    }
    // A window that agreed has left the registry; one that closed without
    // leaving it is taken out here, so that the loop moves on.
    if (i < ACHILDREN_.size() && ACHILDREN_[i].Refers(child))
      ACHILDREN_.erase(ACHILDREN_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // True only when every child ended: one refusal among three children gives false.
  return ACHILDREN_.empty();
}

bool winShellAbstract::QueryCloseChildren() {
  // A child that may close can hide itself when asked (a data window
  // does); when a later one refuses, nothing closes, and each shows again.
  std::vector<std::weak_ptr<Window>> hidden;
  for (std::size_t i = 0; i < ACHILDREN_.size(); ++i) {
    Window* child = ACHILDREN_[i].Get();
    if (child == nullptr || child->IsDestroyed()) continue;
    auto keep = child->weak_from_this().lock();
    // Visibility is read before asking, to tell a child that hid itself during QueryClose from one
    // that was hidden already.
    const bool visible = child->IsVisible();
    gui::Event event{gui::WM_CLOSE};
    if (!child->QueryClose(event)) {
      // Only children that hid themselves while agreeing are shown again; through the weak
      // pointers, those destroyed meanwhile are skipped.
      for (const std::weak_ptr<Window>& window : hidden)
        if (auto shown = window.lock(); shown && !shown->IsDestroyed()) shown->Show();
      return false;
    }
    if (visible && !child->IsDestroyed() && !child->IsVisible())
      hidden.push_back(std::dynamic_pointer_cast<Window>(keep));
  }
  return true;
}

// ------------------------------------------------------------ control lists

void winShellAbstract::RegisterToolbarControl(Window& control) {
  if (!closed_) ATOOLBARCONTROLS_.emplace_back(&control);
}
void winShellAbstract::RegisterStatusbarControl(Window& control) {
  if (!closed_) ASTATUSBARCONTROLS_.emplace_back(&control);
}
void winShellAbstract::UnregisterToolbarControl(const Window& control) { Remove(ATOOLBARCONTROLS_, control); }
void winShellAbstract::UnregisterStatusbarControl(const Window& control) { Remove(ASTATUSBARCONTROLS_, control); }
void winShellAbstract::EnableToolbarControls() { SendToAll(ATOOLBARCONTROLS_, "ENABLE"); }
void winShellAbstract::DisableToolbarControls() { SendToAll(ATOOLBARCONTROLS_, "DISABLE"); }
void winShellAbstract::EnableStatusbarControls() { SendToAll(ASTATUSBARCONTROLS_, "ENABLE"); }
void winShellAbstract::DisableStatusbarControls() { SendToAll(ASTATUSBARCONTROLS_, "DISABLE"); }

// ------------------------------------------------------------ background

void winShellAbstract::LoadBackground() {
  // Each call loads a new bitmap and replaces the previous one; the textured and centred modes
  // share it through HBACKGROUND_.
  HBACKGROUND_ = std::make_shared<gui::BITMAP>(gui::ResourceId::Library("bmpBackground"));
}

void winShellAbstract::ShellWithGradient(const std::string& caption) {
  // The MDI client is subclassed anew on each mode call; then the shared background state is set
  // and the client is invalidated so that it repaints in the new mode.
  SubClassWindow(*this, std::make_shared<MdiClientWinProc>());
  ShellBackgroundState& state = ShellBackground();
  state.PBACKTEXT_ = caption;
  // Mode 1 is the gradient, 2 the textured bitmap and 3 the centred bitmap; only modes 1 and 2
  // carry a caption.
  state.NBACKMODE_ = 1;
  InvalidateClient();
}

void winShellAbstract::ShellWithTexturedBitmap(const std::string& caption) {
  SubClassWindow(*this, std::make_shared<MdiClientWinProc>());
  LoadBackground();
  ShellBackgroundState& state = ShellBackground();
  state.HBACKBITMAP_ = HBACKGROUND_;
  state.PBACKTEXT_ = caption;
  state.NBACKMODE_ = 2;
  InvalidateClient();
}

void winShellAbstract::ShellWithCentredBitMap() {
  SubClassWindow(*this, std::make_shared<MdiClientWinProc>());
  LoadBackground();
  ShellBackgroundState& state = ShellBackground();
  state.HBACKBITMAP_ = HBACKGROUND_;
  state.NBACKMODE_ = 3;
  InvalidateClient();
}

// ------------------------------------------------------------ closing

void winShellAbstract::Close(gui::Event& event) {
  // Everything is released before the base close, so windows closing in its wake find empty lists,
  // and closed_ then keeps those lists empty.
  HBACKGROUND_.reset();
  OCURRENTCHILD_ = WindowRef();
  ACHILDREN_.clear();
  ATOOLBARCONTROLS_.clear();
  ASTATUSBARCONTROLS_.clear();
  closed_ = true;
  // The platform's request to end the event loop; a repeated one is
  // harmless.
  if (rt::Object* owner = Owner()) {
    // An owner with its own QUIT method is sent it by name, a plain APP is quit directly, and any
    // other owner is left alone.
    if (owner->hasMethod("QUIT")) {
      owner->send("QUIT");
    } else if (auto* app = dynamic_cast<gui::APP*>(owner)) {
      app->Quit();
    }
  }
  ShellWindow::Close(event);
}

}  // namespace tessaral
