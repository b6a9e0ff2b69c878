/*
 * Implements the tab page. It registers TABWINDOW with UNLINKSERVER and LINKSERVER callable by
 * name, and passes its valid flag up to its owner. It spreads a data server's attach and detach
 * over itself and its sub-forms. After the base focus handling it shows the focused control's
 * description.
 */
#include "library/shell/tab_window.h"

#include "library/shell/control_description.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

tabWindow::tabWindow(rt::Object* owner, const gui::ResourceId& form, Value extra)
    : dtaAbstract(owner, form, std::move(extra)) {}

namespace {

// LINKSERVER takes a data server only.
void LinkServerByName(tabWindow& t, const std::shared_ptr<platform::data::DATASERVER>& server) {
  // A null server is rejected with a RuntimeError before LinkServer runs, so neither the page nor
  // its sub-forms are attached to nothing.
  if (!server) throw rt::RuntimeError("LinkServer erwartet einen Datenserver");
  t.LinkServer(server);
}

}  // namespace

rt::ClassInfo& tabWindow::StaticClass() {
  static rt::ClassInfo info = rt::ClassTable("TABWINDOW", &dtaAbstract::StaticClass())
                                  .Def<&tabWindow::UnlinkServer>("UNLINKSERVER")
                                  .Def<&LinkServerByName>("LINKSERVER");
  return info;
}

void tabWindow::SetValid(bool valid) {
  dtaAbstract::SetValid(valid);
  rt::Object* owner = Owner();
  if (owner == nullptr) return;
  // The data window that holds the page greys its own and the shell's
  // Close item.
  if (auto* window = dynamic_cast<dtaAbstract*>(owner)) {
    window->SetValid(valid);
  } else {
    // An owner that is no dtaAbstract gets VALID set as a property, not through a SetValid call.
    owner->set("VALID", Value(valid));
  }
}

void tabWindow::UnlinkServer() {
  Unlink__();
  for (gui::DATAWINDOW* form : Subforms()) form->Unlink__();
}

void tabWindow::LinkServer(const std::shared_ptr<platform::data::DATASERVER>& server) {
  Use(server);
  for (gui::DATAWINDOW* form : Subforms()) form->Use(server);
}

void tabWindow::EditFocusChange(Event& event) {
  dtaAbstract::EditFocusChange(event);
  ShowControlDescription(*this, event);
}

}  // namespace tessaral
