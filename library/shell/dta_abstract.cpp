/*
 * Implements the data-window base: its runtime class table, the field binding on Show, refreshing
 * on shared table files, read-only and modal modes, the popup menu, and help. Show matches
 * FIELDSPECS rows to controls by name before the platform shows the window. Refresh compares
 * table-file paths through FullPathOf. RefreshView then picks the server or the browser by the
 * current view. The mode setters work through the controls' own properties and methods by name, so
 * control classes can answer in their own way.
 */
#include "library/shell/dta_abstract.h"

#include <optional>

#include <QCursor>
#include <QMenu>

#include "library/dialogs/window_functions.h"
#include "library/util/global_registry.h"
#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

const rt::Symbol kReadOnly("READONLY");

// A control counts as having a writable ReadOnly property when its class finds an assign entry for
// READONLY. This decides between set and DISABLE/ENABLE in SetReadOnly and SetReadWrite.
bool HasWritableReadOnly(const Control& control) { return control.Class().FindAssign(kReadOnly) != nullptr; }

// The full path of a server's table file; none for a server without one.
std::optional<std::string> FullPathOf(const std::shared_ptr<data::DATASERVER>& server) {
  // Only a DBSERVER has a table file. Every other server, and an empty pointer, gives nullopt.
  auto* table = dynamic_cast<data::DBSERVER*>(server.get());
  if (table == nullptr) return std::nullopt;
  return table->FileSpec()->FullPath();
}

// The form view refreshes the server (the controls follow its
// notification), the table view the browser.
void RefreshView(gui::DATAWINDOW& window) {
  if (window.CurrentView() == gui::FormViewSymbol()) {
    if (window.Server()) window.Server()->Refresh();
  } else if (Window* browser = window.Browser(); browser != nullptr && browser->hasMethod("REFRESH")) {
    browser->send("REFRESH");
  }
}

// Shows a help context through the help display of the window's shell.
void ShowHelp(const Window& window, const std::string& context) {
  rt::Object* shell = GetShell(&window);
  if (shell == nullptr) return;
  // A shell without HELPDISPLAY, or a display that is not an object with SHOW, shows nothing and
  // raises no error.
  const std::optional<Value> display = shell->get("HELPDISPLAY");
  if (!display) return;
  if (auto object = display->AsObject(); object && object->hasMethod("SHOW")) object->send("SHOW", {Value(context)});
}

}  // namespace

dtaAbstract::dtaAbstract(rt::Object* owner, const gui::ResourceId& form, Value extra)
    : DATAWINDOW(owner, form, std::move(extra)) {
  // Without a BRUSHWINDOW entry of that type in the global registry, the platform's background
  // stays.
  if (auto brush = GetGlobalAs<gui::BRUSH>("BRUSHWINDOW")) SetBackground(brush);
}

namespace {

// POPUPMENU is assigned a menu or nil.
void SetPopupMenuByName(dtaAbstract& d, const Value& v) {
  // Nil casts to an empty pointer and so clears the popup menu. Any other non-menu value throws
  // before anything is stored.
  auto menu = std::dynamic_pointer_cast<gui::MENU>(v.AsObject());
  if (!v.IsNil() && !menu) throw rt::RuntimeError("PopupMenu erwartet ein Menü"_a);
  d.SetPopupMenu(std::move(menu));
}

// REFRESH by name from something that is no window does nothing.
void RefreshByName(dtaAbstract& d, Window* sender) {
  if (sender != nullptr) d.Refresh(*sender);
}

}  // namespace

rt::ClassInfo& dtaAbstract::StaticClass() {
  using D = dtaAbstract;
  // SETMODAL is registered with the default argument true, so a call by name without arguments
  // turns modal mode on.
  static rt::ClassInfo info = rt::ClassTable("DTAABSTRACT", &DATAWINDOW::StaticClass())
                                  .Prop<&D::CurrentControl, &D::SetCurrentControl>("CURRENTCONTROL")
                                  .Prop<&D::Edit, &D::SetEdit>("EDIT")
                                  .Def<&D::EndWindow>("ENDWINDOW")
                                  .Prop<&D::PopupMenu, &SetPopupMenuByName>("POPUPMENU")
                                  .Prop<&D::PopupMenuNo, &D::SetPopupMenuNo>("POPUPMENUNO")
                                  .Prop<&D::ReadOnly, &D::SetReadOnlyFlag>("READONLY")
                                  .Def<&RefreshByName>("REFRESH")
                                  .Def<&D::SetModal>("SETMODAL", true)
                                  .Def<&D::SetReadOnly>("SETREADONLY")
                                  .Def<&D::SetReadWrite>("SETREADWRITE")
                                  .Prop<&D::Valid, &D::SetValid>("VALID")
                                  .Def<&D::SetKey>("SETKEY")
                                  .Prop<&D::KeyList>("SETKEY")
                                  .Prop<&D::Controls>("CONTROLS")
                                  .Def<&D::ChangedControl>("CHANGEDCONTROL")
                                  .Def<&D::CheckStatus>("CHECKSTATUS")
                                  .Def<&D::ShowPopUp>("SHOWPOPUP")
                                  .Def<&D::AutoLayout__>("__AUTOLAYOUT");
  return info;
}

// ------------------------------------------------------------ showing

void dtaAbstract::Show(int showState) {
  if (const std::shared_ptr<data::DATASERVER>& server = Server()) {
    const std::optional<Value> described = server->get("FIELDSPECS");
    // FIELDSPECS is expected as an array of rows {name symbol, FIELDSPEC}. A missing or non-array
    // value skips the whole binding, including the NOTIFYGOTOP notification.
    const rt::ArrayRef rows = described ? described->AsArray() : nullptr;
    if (rows) {
      const std::vector<Control*> controls = Controls();
      for (Control* control : controls) {
        std::shared_ptr<data::FIELDSPEC> fieldSpec;
        for (const Value& rowValue : *rows) {
          const rt::ArrayRef row = rowValue.AsArray();
          // The first row whose first element is the control's name symbol decides the match. A
          // matching row with no second element, or whose second element is no FIELDSPEC, leaves
          // the control unbound.
          if (row && !row->empty() && (*row)[0].IsSymbol() && (*row)[0].AsSymbol() == control->NameSym()) {
            if (row->size() > 1) fieldSpec = std::dynamic_pointer_cast<data::FIELDSPEC>((*row)[1].AsObject());
            break;
          }
        }
        if (!fieldSpec) continue;
        control->SetFieldSpec(fieldSpec);
        const data::HyperLabel& own = control->GetHyperLabel();
        const data::HyperLabel& field = *fieldSpec->GetHyperLabel();
        // Own text wins over the field's. For example, an empty own description with own help "H1"
        // and field description "Kunde" gives "Kunde" and "H1".
        const std::string description = own.Description().empty() ? field.Description() : own.Description();
        const std::string help = own.HelpContext().empty() ? field.HelpContext() : own.HelpContext();
        // The new hyperlabel takes the field's name and caption. It is only built when description
        // or help is non-empty, so a control with both empty keeps its own hyperlabel.
        if (!(description + help).empty())
          control->SetHyperLabel(data::HyperLabel(field.NameSym(), field.Caption(), description, help));
      }
      Notify(data::kNotifyGoTop);
    }
  }
  DATAWINDOW::Show(showState);
  // The caret at the start of the first control, nothing selected, once
  // the window shows.
  if (!Controls().empty()) PostMessage(Controls().front()->Handle(), gui::EM_SETSEL, 0, 0);
}

// ------------------------------------------------------------ refreshing

void dtaAbstract::Refresh(Window& sender) {
  auto* from = dynamic_cast<gui::DATAWINDOW*>(&sender);
  // A sender that is not a data window, or one without a server, refreshes nothing.
  if (from == nullptr || !from->Server()) return;
  const std::optional<std::string> path = FullPathOf(from->Server());
  if (!path) return;
  // When this window has no server or no table file, FullPathOf gives nullopt, which never equals
  // the sender's path.
  if (FullPathOf(Server()) == path) RefreshView(*this);
  for (gui::DATAWINDOW* form : Subforms())
    if (FullPathOf(form->Server()) == path) RefreshView(*form);
}

// ------------------------------------------------------------ modes

void dtaAbstract::SetModal(bool modal) {
  for (Window* window : SiblingWindows()) {
    if (modal) {
      window->Disable();
    } else {
      window->Enable();
    }
  }
  // Enabling this window after the loop keeps it usable even if SiblingWindows included it and it
  // was just disabled.
  Enable();
  modal_ = modal;
}

void dtaAbstract::SetReadOnly() {
  readOnly_ = true;
  // The current control is saved before the loop, because each SetFocus in the loop moves the
  // focus away from it.
  Control* current = CurrentControl();
  const std::vector<Control*> controls = Controls();
  for (Control* control : controls) {
    // By name: a control class may answer in its own way (the library's tab
    // control takes DISABLE without a tab as nothing to do, so the pages
    // stay reachable).
    if (HasWritableReadOnly(*control)) {
      control->set(kReadOnly, Value(true));
    } else {
      control->send("DISABLE");
    }
    control->SetFocus();
  }
  if (current != nullptr) current->SetFocus();
}

void dtaAbstract::SetReadWrite() {
  readOnly_ = false;
  Control* first = nullptr;
  const std::vector<Control*> controls = Controls();
  for (Control* control : controls) {
    if (HasWritableReadOnly(*control)) {
      control->set(kReadOnly, Value(false));
    } else {
      control->send("ENABLE");
      // The focus target is the first control switched by ENABLE; controls switched through their
      // ReadOnly property are never picked.
      if (first == nullptr) first = control;
    }
  }
  if (first != nullptr) first->SetFocus();
}

void dtaAbstract::SetValid(bool valid) {
  // The Close item is set before the flag is stored. QueryClose reads valid_, so from then on an
  // invalid window refuses to close.
  SetCloseItemEnabled(valid);
  valid_ = valid;
}

void dtaAbstract::SetKey(const Value& first, const Value& second) {
  keys_->push_back(Value(rt::Array{first, second}));
}

// Positions count from 1: with controls A, B, C where only C changed, the result is 3.
int dtaAbstract::ChangedControl() const {
  const std::vector<Control*>& controls = Controls();
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i]->ValueChanged()) return static_cast<int>(i + 1);
  return 0;
}

// ------------------------------------------------------------ closing

bool dtaAbstract::EndWindow() { return Window::EndWindow(); }

bool dtaAbstract::QueryClose(Event&) { return valid_; }

void dtaAbstract::Close(Event& event) {
  // Modal mode is left first, so the sibling windows are enabled again before the platform closes
  // this one.
  if (modal_) SetModal(false);
  DATAWINDOW::Close(event);
}

// ------------------------------------------------------------ menus and help

void dtaAbstract::MouseButtonDown(Event& event) {
  DATAWINDOW::MouseButtonDown(event);
  // The platform handles the press first; the popup follows only for the right button and only
  // with a menu set.
  if (event.message == gui::WM_RBUTTONDOWN && popupMenu_) ShowPopUp();
}

void dtaAbstract::ShowPopUp() {
  if (!popupMenu_ || popupMenu_->ToQMenu() == nullptr) return;
  const QPoint at = QCursor::pos();
  // The sub-menu at that position of the menu; nothing when the item there
  // opens none.
  const QList<QAction*> items = popupMenu_->ToQMenu()->actions();
  // A PopupMenuNo at or beyond the item count shows nothing. With three items, positions 0 to 2
  // are valid.
  if (popupMenuNo_ >= static_cast<std::uint32_t>(items.size())) return;
  QMenu* sub = items[static_cast<qsizetype>(popupMenuNo_)]->menu();
  if (sub == nullptr) return;
  // The platform's MENU wrapper of that Qt sub-menu is looked up among SubMenus to show it. A
  // sub-menu without a wrapper there shows nothing.
  for (const std::shared_ptr<gui::MENU>& menu : popupMenu_->SubMenus()) {
    if (menu->ToQMenu() == sub) {
      menu->ShowAsPopupAt(this, at);
      return;
    }
  }
}

void dtaAbstract::MenuCommand(Event& event) {
  if (!popupMenu_) return;
  const data::HyperLabel* label = popupMenu_->GetHyperLabel(static_cast<int>(event.CommandId()));
  if (label == nullptr || label->NameSym().IsEmpty()) return;
  // The window's own method wins. The owner is asked only when the window has no method of the
  // item's name.
  if (hasMethod(label->NameSym())) {
    send(label->NameSym());
  } else if (rt::Object* owner = Owner(); owner != nullptr && owner->hasMethod(label->NameSym())) {
    owner->send(label->NameSym());
  }
}

void dtaAbstract::HelpRequest(Event& event) {
  DATAWINDOW::HelpRequest(event);
  const std::string& own = GetHyperLabel().HelpContext();
  // HelpContext(event) is read after the platform's handler has run; only an empty event context
  // falls back to the window's own one.
  if (HelpContext(event).empty() && !own.empty()) ShowHelp(*this, own);
}

}  // namespace tessaral
