#pragma once
// Shared pieces of the dialog tests: a fixture with the library's registry
// filled by its start procedure, and a dialog over the template QVDLG_WD.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/start_procedure.h"
#include "library/util/global_registry.h"
#include "platform/gui/drawing.h"
#include "tests/support/user_input.h"

namespace qvtest_dialogs {

namespace gui = platform::gui;
namespace rt = platform::runtime;

using qvtest::Pump;

// The texts a list or a control shows, in order.
using Texts = std::vector<std::string>;

// The registry as the library's start leaves it, released afterwards.
class LibraryStarted : public testing::Test {
 protected:
  void SetUp() override {
    tessaral::AxitGlobal();
    tessaral::Start__();
  }
  void TearDown() override {
    tessaral::AxitGlobal();
    Pump();
  }

  static std::shared_ptr<gui::BRUSH> Brush(const char* key) {
    return std::dynamic_pointer_cast<gui::BRUSH>(tessaral::GetGlobal(key).AsObject());
  }
};

class TestDialog : public tessaral::dlgWindow {
 public:
  explicit TestDialog(rt::Object* owner = nullptr, bool modal = false)
      : dlgWindow(owner, gui::ResourceId::Library("QVDLG_WD"), modal) {}
};

// A dialog made for the owner and shown, with what its showing set off
// handled.
template <class D = TestDialog>
std::shared_ptr<D> Shown(rt::Object* owner = nullptr) {
  auto dialog = std::make_shared<D>(owner);
  dialog->Show();
  Pump();
  return dialog;
}

}  // namespace qvtest_dialogs
