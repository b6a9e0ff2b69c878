// A modal dialog that code showed before its modal Show (to centre it, or
// to bring it to the front) still keeps the rest of the program from input,
// and the window active before it is active again once it has ended.
#include <gtest/gtest.h>

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QMessageBox>
#include <QTimer>

#include "platform/gui/activation_return.h"
#include "platform/gui/box.h"
#include "platform/gui/dialog.h"
#include "platform/gui/shell_window.h"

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

// When a modal dialog of the main window ends, the main window is the active
// window again, also when a question box asked over the dialog ended it: the
// keys typed next reach it even where the window system hands the activation
// to no window (as it may when the box and the dialog close at once).
TEST(ModalDialog, MainWindowIsActiveAgainAfterTheDialogEnds) {
  struct Case {
    const char* name;
    bool askFirst;  // a box over the dialog is answered, then the dialog ends
  };
  const Case cases[] = {{"ended", false}, {"ended after a box", true}};
  auto shell = std::make_shared<gui::ShellWindow>();
  shell->Show();
  QWidget& main = *shell->Handle();
  for (const Case& c : cases) {
    main.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &main) << c.name;
    auto dialog = std::make_shared<gui::DialogWindow>(shell.get(), gui::ResourceId::Library("QVTEST_WD"), true);
    QTimer::singleShot(0, dialog->Handle(), [&] {
      if (c.askFirst) {
        QTimer::singleShot(0, [] {
          if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
        });
        gui::TEXTBOX(nullptr, "Frage", "Wirklich?", gui::kBoxYesNo).Show();
      }
      dialog->EndDialog(1);
    });
    QTimer::singleShot(2000, [weak = std::weak_ptr<gui::DialogWindow>(dialog)] {
      if (auto d = weak.lock()) d->Destroy();
    });
    dialog->Show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main) << c.name;
  }
  shell->Destroy();
}

// The window system's word that it activated a window that has gone since
// may leave the program holding no window active while the window manager
// shows the main window active: its keys reach the focus widget, but its
// Alt letters would not fire. The window a key reaches becomes the active
// one before the key's shortcuts are looked up.
TEST(ModalDialog, AKeyTheMainWindowGetsMakesItActiveForItsAltLetters) {
  gui::InstallActivationFollowsKeys();
  QWidget main;
  main.setWindowTitle("Hauptfenster");
  auto* list = new QLineEdit(&main);
  auto* button = new QPushButton("&Forderung berechnen", &main);
  button->move(0, 40);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  main.show();
  main.activateWindow();
  list->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);

  // The activation given to a window already gone: none is active.
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QTest::keyClick(list, Qt::Key_F, Qt::AltModifier);
  // The button shows itself pressed for a moment, then acts.
  QTest::qWait(200);
  EXPECT_EQ(QApplication::activeWindow(), &main);
  EXPECT_EQ(clicks, 1);
}
