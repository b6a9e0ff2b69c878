// The keys the library's list and tree views share: Enter tells the owner,
// the context-menu key and Shift+F1 open the view's context menu.

#include <QApplication>
#include <QKeyEvent>

#include "platform/gui/menu.h"
#include "tests/library/dialogs/views_fixture.h"

using namespace qvtest_dialogs;

namespace {

// Only the cases with withMenu attach this menu. Without a context menu, the context-menu key and
// Shift+F1 are not consumed and reach the default handling.
std::shared_ptr<gui::MENU> ViewMenu() {
  auto menu = std::make_shared<gui::MENU>();
  menu->AppendItem(1, "&Sortieren");
  return menu;
}

// Every case runs against the list view and then the tree view. Each run gets a fresh form, so
// returns recorded by one case never count in the next.
TEST(ViewKeys, EnterTellsTheOwnerAndMenuKeysOpenTheContextMenu) {
  struct Case {
    const char* what;
    bool ownerAnswers;  // the owner has ONRETURNKEY
    bool withMenu;
    unsigned key;
    unsigned modifiers;
    // result is the answer of Dispatch for the key release, returns is how often ONRETURNKEY was
    // called, and menus is how many popups the presenter was asked to show.
    long result;
    std::size_t returns;
    std::size_t menus;
  };
  const Case cases[] = {
      {"Enter to an owner with ONRETURNKEY", true, true, gui::VK_RETURN, 0, 1, 1, 0},
      {"Enter to an owner without", false, true, gui::VK_RETURN, 0, 0, 0, 0},
      {"the context-menu key", false, true, gui::VK_APPS, 0, 1, 0, 1},
      {"Shift+F1", true, true, gui::VK_F1, gui::kModShift, 1, 0, 1},
      {"F1 alone", true, true, gui::VK_F1, 0, 0, 0, 0},
      {"the context-menu key without a menu", false, false, gui::VK_APPS, 0, 0, 0, 0},
      {"Shift+F1 without a menu", true, false, gui::VK_F1, gui::kModShift, 0, 0, 0},
      {"another key", true, true, gui::VK_DOWN, 0, 0, 0, 0},
  };
  for (const bool tree : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tree ? "tree: " : "list: ") + c.what);
      std::shared_ptr<ViewsForm> form;
      // Only ReturnForm answers ONRETURNKEY. The dynamic_cast below tells the two kinds apart, so
      // a plain ViewsForm is expected to record no returns.
      if (c.ownerAnswers) {
        form = std::make_shared<ReturnForm>();
      } else {
        form = std::make_shared<ViewsForm>();
      }
      // The two views have different types, so the ternary needs the cast to yield one reference
      // type.
      gui::Control& view = tree ? static_cast<gui::Control&>(*form->tree) : *form->list;
      if (c.withMenu) view.SetContextMenu(ViewMenu());
      gui::ScriptedPopupMenuPresenter presenter{0};
      // The scripted presenter is installed only for this case, so the menus it records belong to
      // this case alone.
      gui::ScopedPopupMenuPresenter scoped(presenter);

      gui::Event up{gui::WM_KEYUP, c.key, 3LL << 30};
      up.modifiers = c.modifiers;
      // A consumed key answers 1, as the Enter, context-menu key and Shift+F1 rows show, and every
      // other row answers 0.
      EXPECT_EQ(view.Dispatch(up), c.result);
      // What is not consumed reaches the platform's handling.
      EXPECT_EQ(up.reachedDefault, c.result == 0);
      auto* answering = dynamic_cast<ReturnForm*>(form.get());
      EXPECT_EQ(answering != nullptr ? answering->returns.size() : 0u, c.returns);
      if (c.returns > 0) {
        // The owner is called with the view itself, not with the form.
        EXPECT_EQ(answering->returns[0], &view);
      }
      EXPECT_EQ(presenter.Menus().size(), c.menus);

      // A key press is no key release.
      gui::Event down{gui::WM_KEYDOWN, c.key, 1};
      down.modifiers = c.modifiers;
      view.Dispatch(down);
      EXPECT_EQ(answering != nullptr ? answering->returns.size() : 0u, c.returns);
      EXPECT_EQ(presenter.Menus().size(), c.menus);
      // The form is destroyed inside the loop. The Pump after both loops lets the events of all
      // destroyed forms run before the test ends.
      form->Destroy();
    }
  }
  Pump();
}

// Real Qt press and release events go to the widget. The owner must still be called exactly once,
// not once per event.
TEST(ViewKeys, TheUsersEnterReachesTheOwnerOnce) {
  auto form = ShownViews<ReturnForm>();
  form->list->SetFocus();
  Pump();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form->list->Handle(), &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form->list->Handle(), &release);
  // ASSERT rather than EXPECT, so returns[0] is never read from an empty vector.
  ASSERT_EQ(form->returns.size(), 1u);
  EXPECT_EQ(form->returns[0], form->list.get());
  form->Destroy();
  Pump();
}

}  // namespace
