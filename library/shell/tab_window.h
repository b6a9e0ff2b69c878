#pragma once
// tabWindow: the base of the pages inside a data window's tab control. A
// page is made with the data window as its owner (a sub-form of it that
// the tab control shows in its page area). It
// - hands its valid flag on to the data window that holds it, which greys
//   or enables its own Close item and the shell's;
// - attaches a data server to itself and its sub-forms (LinkServer) and
//   lets it go again (UnlinkServer);
// - shows the description of the control that gets the focus in the
//   control-text area of the shell's status bar.

#include <memory>

#include "library/shell/dta_abstract.h"
#include "platform/data/data_server.h"

namespace tessaral {

class tabWindow : public dtaAbstract {
 public:
  tabWindow(platform::runtime::Object* owner, const platform::gui::ResourceId& form,
            platform::runtime::Value extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "TABWINDOW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The page's own valid flag and Close item, then the owner's VALID.
  void SetValid(bool valid) override;
  // Detaches the page's server, then each sub-form's, in order.
  void UnlinkServer();
  // Attaches the server to the page, then to each sub-form, in order.
  void LinkServer(const std::shared_ptr<platform::data::DATASERVER>& server);
  // The description of a control that got the focus goes to the shell's
  // status bar.
  void EditFocusChange(Event& event) override;
};

}  // namespace tessaral
