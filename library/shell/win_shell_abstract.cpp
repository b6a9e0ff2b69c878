#include "library/shell/win_shell_abstract.h"

#include <algorithm>

#include "library/shell/shell_background.h"
#include "platform/gui/app.h"
#include "platform/gui/event_pump.h"
#include "platform/runtime/recovery.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

constexpr const char* kDataWindow = "DATAWINDOW";

Value ValueOf(Window* window) {
  auto shared = window != nullptr ? window->weak_from_this().lock() : nullptr;
  return shared ? Value(shared) : Value();
}

std::vector<Window*> Live(const std::vector<WindowRef>& list) {
  std::vector<Window*> out;
  for (const WindowRef& ref : list)
    if (Window* w = ref.Get()) out.push_back(w);
  return out;
}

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

// A window given by name; anything else is an error of the caller.
Window& WindowArg(Args args, const char* method) {
  auto* window = dynamic_cast<Window*>(rt::Arg(args, 0).AsObject().get());
  if (window == nullptr) throw rt::RuntimeError(std::string(method) + " erwartet ein Fenster");
  return *window;
}

std::optional<Symbol> ClassArg(Args args) {
  const Value& v = rt::Arg(args, 0);
  if (v.IsSymbol()) return v.AsSymbol();
  if (v.IsString() && !v.AsString().empty()) return Symbol(v.AsString());
  return std::nullopt;
}

bool IsOfClass(const Window* window, const std::optional<Symbol>& className) {
  return window != nullptr && className && window->ClassName() == *className;
}

}  // namespace

winShellAbstract::winShellAbstract(rt::Object* owner) : ShellWindow(owner) {}

rt::ClassInfo& winShellAbstract::StaticClass() {
  using W = winShellAbstract;
  auto self = [](W& w) { return ValueOf(&w); };
  auto text = [](Args a, const char* fallback) {
    const Value& v = rt::Arg(a, 0);
    return v.IsString() ? v.AsString() : std::string(fallback);
  };
  static rt::ClassInfo info =
      rt::ClassInfo("WINSHELLABSTRACT", &ShellWindow::StaticClass())
          .Def<W>("CLOSECHILDREN", [](W& w, Args) { return Value(w.CloseChildren()); })
          .Def<W>("COUNTCHILD", [](W& w, Args a) { return Value(w.CountChild(ClassArg(a))); })
          .Prop<W>("CURRENTCHILD", [](W& w) { return ValueOf(w.CurrentChild()); })
          .Def<W>("DISABLESTATUSBARCONTROLS", [self](W& w, Args) { w.DisableStatusbarControls(); return self(w); })
          .Def<W>("DISABLETOOLBARCONTROLS", [self](W& w, Args) { w.DisableToolbarControls(); return self(w); })
          .Def<W>("ENABLESTATUSBARCONTROLS", [self](W& w, Args) { w.EnableStatusbarControls(); return self(w); })
          .Def<W>("ENABLETOOLBARCONTROLS", [self](W& w, Args) { w.EnableToolbarControls(); return self(w); })
          .Def<W>("FIRSTCHILD", [](W& w, Args a) { return ValueOf(w.FirstChild(ClassArg(a))); })
          .Def<W>("LASTCHILD", [](W& w, Args a) { return ValueOf(w.LastChild(ClassArg(a))); })
          .Def<W>("REGISTERCHILD",
                  [self](W& w, Args a) {
                    w.RegisterChild(WindowArg(a, "RegisterChild"));
                    return self(w);
                  })
          .Def<W>("REGISTERSTATUSBARCONTROL",
                  [self](W& w, Args a) {
                    w.RegisterStatusbarControl(WindowArg(a, "RegisterStatusbarControl"));
                    return self(w);
                  })
          .Def<W>("REGISTERTOOLBARCONTROL",
                  [self](W& w, Args a) {
                    w.RegisterToolbarControl(WindowArg(a, "RegisterToolbarControl"));
                    return self(w);
                  })
          .Def<W>("SENDTOCHILDREN",
                  [self](W& w, Args a) {
                    const Value& m = rt::Arg(a, 0);
                    if (m.IsSymbol() || (m.IsString() && !m.AsString().empty()))
                      w.SendToChildren(m.IsSymbol() ? m.AsSymbol() : Symbol(m.AsString()));
                    return self(w);
                  })
          .Def<W>("SETCHILD",
                  [self](W& w, Args a) {
                    if (rt::Arg(a, 0).IsNil()) {
                      w.SetChild(nullptr);
                    } else {
                      w.SetChild(&WindowArg(a, "SetChild"));
                    }
                    return self(w);
                  })
          .Def<W>("UNREGISTERCHILD",
                  [self](W& w, Args a) {
                    if (auto* window = dynamic_cast<Window*>(rt::Arg(a, 0).AsObject().get())) w.UnregisterChild(*window);
                    return self(w);
                  })
          .Def<W>("UNREGISTERSTATUSBARCONTROL",
                  [self](W& w, Args a) {
                    if (auto* c = dynamic_cast<Window*>(rt::Arg(a, 0).AsObject().get())) w.UnregisterStatusbarControl(*c);
                    return self(w);
                  })
          .Def<W>("UNREGISTERTOOLBARCONTROL",
                  [self](W& w, Args a) {
                    if (auto* c = dynamic_cast<Window*>(rt::Arg(a, 0).AsObject().get())) w.UnregisterToolbarControl(*c);
                    return self(w);
                  })
          .Def<W>("UPDATECHILDREN",
                  [self](W& w, Args a) {
                    w.UpdateChildren(WindowArg(a, "UpdateChildren"));
                    return self(w);
                  })
          .Def<W>("SHELLWITHGRADIENT",
                  [self, text](W& w, Args a) {
                    w.ShellWithGradient(text(a, "Gradient Fill"));
                    return self(w);
                  })
          .Def<W>("SHELLWITHTEXTUREDBITMAP",
                  [self, text](W& w, Args a) {
                    w.ShellWithTexturedBitmap(text(a, "Textured Bitmaps"));
                    return self(w);
                  })
          .Def<W>("SHELLWITHCENTREDBITMAP", [self](W& w, Args) {
            w.ShellWithCentredBitMap();
            return self(w);
          });
  return info;
}

// ------------------------------------------------------------ child registry

void winShellAbstract::RegisterChild(Window& window) {
  if (closed_) return;
  ACHILDREN_.emplace_back(&window);
}

void winShellAbstract::UnregisterChild(const Window& window) { Remove(ACHILDREN_, window); }

void winShellAbstract::SetChild(Window* window) {
  if (window == nullptr) {
    OCURRENTCHILD_ = WindowRef();
    return;
  }
  if (!window->IsInstanceOf(kDataWindow))
    throw rt::RuntimeError("SetChild: " + window->ClassName().Name() + " ist kein Datenfenster");
  if (!closed_) OCURRENTCHILD_ = WindowRef(window);
}

std::vector<Window*> winShellAbstract::Children() const { return Live(ACHILDREN_); }
std::vector<Window*> winShellAbstract::ToolbarControls() const { return Live(ATOOLBARCONTROLS_); }
std::vector<Window*> winShellAbstract::StatusbarControls() const { return Live(ASTATUSBARCONTROLS_); }

int winShellAbstract::CountChild(std::optional<Symbol> className) const {
  const std::vector<Window*> children = Children();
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
  const std::size_t n = ACHILDREN_.size();
  if (!sender.send("COMMIT").AsLogical()) return;
  const Value from = ValueOf(&sender);
  for (std::size_t i = 0; i < n && i < ACHILDREN_.size(); ++i) {
    Window* child = ACHILDREN_[i].Get();
    if (child == nullptr || child == &sender || !child->IsInstanceOf(kDataWindow) || !child->hasMethod("REFRESH"))
      continue;
    child->send("REFRESH", {from});
  }
}

bool winShellAbstract::CloseChildren() {
  std::size_t i = 0;
  while (i < ACHILDREN_.size()) {
    Window* child = ACHILDREN_[i].Get();
    if (child == nullptr) {
      // Gone without leaving the registry.
      ACHILDREN_.erase(ACHILDREN_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    auto keep = child->weak_from_this().lock();
    const bool agreed = child->send("ENDWINDOW", {Value(true)}).AsLogical();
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
  return ACHILDREN_.empty();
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
  HBACKGROUND_ = std::make_shared<gui::BITMAP>(gui::ResourceId::Library("bmpBackground"));
}

void winShellAbstract::ShellWithGradient(const std::string& caption) {
  SubClassWindow(*this, std::make_shared<MdiClientWinProc>());
  ShellBackgroundState& state = ShellBackground();
  state.PBACKTEXT_ = caption;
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
  HBACKGROUND_.reset();
  OCURRENTCHILD_ = WindowRef();
  ACHILDREN_.clear();
  ATOOLBARCONTROLS_.clear();
  ASTATUSBARCONTROLS_.clear();
  closed_ = true;
  // The platform's request to end the event loop; a repeated one is
  // harmless.
  if (rt::Object* owner = Owner()) {
    if (owner->hasMethod("QUIT")) {
      owner->send("QUIT");
    } else if (auto* app = dynamic_cast<gui::APP*>(owner)) {
      app->Quit();
    }
  }
  ShellWindow::Close(event);
}

}  // namespace tessaral
