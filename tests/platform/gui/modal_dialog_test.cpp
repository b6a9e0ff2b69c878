// A modal dialog that code showed before its modal Show (to centre it, or
// to bring it to the front) still keeps the rest of the program from input.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QTimer>

#include "platform/gui/dialog.h"

namespace gui = platform::gui;

TEST(ModalDialog, AlreadyShownDialogRunsModal) {
  auto dialog = std::make_shared<gui::DialogWindow>(nullptr, gui::ResourceId::Library("QVTEST_WD"), true);
  dialog->ToForeground();
  ASSERT_TRUE(dialog->IsVisible());
  ASSERT_EQ(QApplication::activeModalWidget(), nullptr);

  bool wasModal = false;
  bool wasRunning = false;
  QTimer::singleShot(0, dialog->Handle(), [&] {
    wasModal = QApplication::activeModalWidget() == dialog->Handle();
    wasRunning = dialog->IsRunning();
    dialog->EndDialog(3);
  });
  // A safety: should the dialog not run modal, it is ended all the same. The
  // timer may outlive the test, so it holds the dialog only weakly.
  QTimer::singleShot(2000, [weak = std::weak_ptr<gui::DialogWindow>(dialog)] {
    if (auto d = weak.lock()) d->Destroy();
  });
  dialog->Show();
  EXPECT_TRUE(wasRunning);
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(dialog->Result(), 3);
}
