#pragma once
// A form over the template QVVIEWS_WD with the library's list view (id 100)
// and tree view (id 101); a form that answers ONRETURNKEY records the
// views it is called with.

#include <memory>
#include <vector>

#include "library/dialogs/list_view_standard.h"
#include "library/dialogs/tree_view_standard.h"
#include "platform/gui/dialog.h"
#include "platform/runtime/binding.h"
#include "tests/library/dialogs/dialogs_fixture.h"

namespace qvtest_dialogs {

class ViewsForm : public gui::DialogWindow {
 public:
  ViewsForm()
      : DialogWindow(nullptr, gui::ResourceId::Library("QVVIEWS_WD"), false),
        list(std::make_shared<tessaral::livStandard>(*this, 100)),
        tree(std::make_shared<tessaral::trvStandard>(*this, 101)) {}

  std::shared_ptr<tessaral::livStandard> list;
  std::shared_ptr<tessaral::trvStandard> tree;
};

class ReturnForm : public ViewsForm {
 public:
  void ONRETURNKEY(rt::Object* control) { returns.push_back(control); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("RETURNFORM", &DialogWindow::StaticClass())
                                    .Def<rt::AnswersNil<&ReturnForm::ONRETURNKEY>>("ONRETURNKEY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  std::vector<rt::Object*> returns;
};

// A shown form, destroyed at the end of the test.
template <class Form>
std::shared_ptr<Form> ShownViews() {
  auto form = std::make_shared<Form>();
  form->Show();
  Pump();
  return form;
}

}  // namespace qvtest_dialogs
