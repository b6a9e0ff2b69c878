#pragma once
// subWindow: the base of sub-forms of data windows. It shows the
// description of the control that gets the focus in the control-text area
// of the shell's status bar, as a tab page does (tab_window.h).

#include "library/shell/dta_abstract.h"

namespace tessaral {

class subWindow : public dtaAbstract {
 public:
  subWindow(platform::runtime::Object* owner, const platform::gui::ResourceId& form,
            platform::runtime::Value extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "SUBWINDOW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void EditFocusChange(Event& event) override;
};

}  // namespace tessaral
