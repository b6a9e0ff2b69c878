// The shell's registry of child windows: registering, finding and counting
// by class, the refresh after a change, closing all children, sending a
// method to all, the current child, the control lists and the shell's
// close.

#include <gtest/gtest.h>

#include "platform/runtime/recovery.h"
#include "shell_fixture.h"

using namespace qvtest_shell;
using tessaral::winShellAbstract;

TEST_F(ShellTest, RegisteringTwiceAddsTwiceAndUnregisteringTakesOutTheFirstEntryOnly) {
  auto a = Make<Child>();
  auto b = Make<Child>();
  shell->RegisterChild(*a);
  EXPECT_EQ(shell->Children(), (std::vector<gui::Window*>{a.get(), b.get(), a.get()}));

  shell->UnregisterChild(*a);
  EXPECT_EQ(shell->Children(), (std::vector<gui::Window*>{b.get(), a.get()}));
  auto stranger = Make<Child>(false);
  shell->UnregisterChild(*stranger);  // not registered: nothing changes
  EXPECT_EQ(shell->CountChild(), 2);

  // A window that is gone without unregistering no longer counts.
  b.reset();
  Pump();
  EXPECT_EQ(shell->Children(), (std::vector<gui::Window*>{a.get()}));
}

TEST_F(ShellTest, CountingAndFindingByExactClass) {
  // Children x (DTATEST), y (DTATESTSUB), z (DTATEST), w (DTATESTSUB).
  auto x = Make<DataWin>();
  auto y = Make<DataWinSub>();
  auto z = Make<DataWin>();
  auto w = Make<DataWinSub>();

  struct Case {
    const char* className;  // nullptr: none given
    int count;
    gui::Window* first;
    gui::Window* last;
  };
  const Case cases[] = {
      {nullptr, 4, nullptr, z.get()},  // without a class: no first, the next-to-last as last
      {"DTATEST", 2, x.get(), z.get()},
      {"dtaTestSub", 2, y.get(), w.get()},  // symbols ignore case
      {"DATAWINDOW", 0, nullptr, nullptr},  // a base class does not count
      {"NICHTDA", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className ? c.className : "(none)");
    std::optional<rt::Symbol> s;
    if (c.className) s = rt::Symbol(c.className);
    EXPECT_EQ(shell->CountChild(s), c.count);
    EXPECT_EQ(shell->FirstChild(s), c.first);
    EXPECT_EQ(shell->LastChild(s), c.last);
  }

  // By name, with the class as a symbol.
  EXPECT_EQ(shell->send("COUNTCHILD", {rt::Value(rt::Symbol("DTATEST"))}).AsInteger(), 2);
  EXPECT_EQ(shell->send("COUNTCHILD").AsInteger(), 4);
  EXPECT_EQ(shell->send("LASTCHILD", {rt::Value(rt::Symbol("DTATEST"))}).AsObject().get(), z.get());
}

TEST_F(ShellTest, LastChildWithoutAClassNeedsTwoChildren) {
  EXPECT_EQ(shell->LastChild(), nullptr);
  auto x = Make<Child>();
  EXPECT_EQ(shell->LastChild(), nullptr);
  auto y = Make<Child>();
  EXPECT_EQ(shell->LastChild(), x.get());
}

TEST_F(ShellTest, UpdateChildrenCommitsTheSenderAndRefreshesEveryOtherDataWindow) {
  auto sender = Make<DataWin>();
  auto same = Make<DataWin>();
  auto derived = Make<DataWinSub>();
  auto plain = Make<PlainDataWin>();          // a data window without REFRESH
  auto dialog = Make<RefreshingDialog>();     // REFRESH, but no data window
  auto unregistered = Make<DataWin>(false);

  shell->send("UPDATECHILDREN", {sender->Self()});
  EXPECT_EQ(sender->commits, 1);
  EXPECT_TRUE(sender->refreshedBy.empty());
  EXPECT_EQ(same->refreshedBy, std::vector<rt::Object*>{sender.get()});
  EXPECT_EQ(derived->refreshedBy, std::vector<rt::Object*>{sender.get()});
  EXPECT_EQ(dialog->refreshes, 0);
  EXPECT_TRUE(unregistered->refreshedBy.empty());

  // A failed commit refreshes nobody.
  sender->commitSucceeds = false;
  shell->UpdateChildren(*sender);
  EXPECT_EQ(sender->commits, 2);
  EXPECT_EQ(same->refreshedBy.size(), 1u);
  EXPECT_EQ(derived->refreshedBy.size(), 1u);
}

TEST_F(ShellTest, CloseChildrenClosesThoseThatAgreeAndAnswersWhetherNoneIsLeft) {
  EXPECT_TRUE(shell->CloseChildren());  // empty at once

  auto first = Make<Child>();
  auto second = Make<Child>();
  auto third = Make<Child>();
  second->mayClose = false;
  EXPECT_FALSE(shell->CloseChildren());
  EXPECT_TRUE(first->IsDestroyed());
  EXPECT_FALSE(second->IsDestroyed());
  EXPECT_TRUE(third->IsDestroyed());
  EXPECT_EQ(shell->Children(), std::vector<gui::Window*>{second.get()});

  second->mayClose = true;
  EXPECT_TRUE(shell->send("CLOSECHILDREN").AsLogical());
  EXPECT_TRUE(second->IsDestroyed());
}

TEST_F(ShellTest, CloseChildrenMovesOnPastAWindowThatClosesWithoutLeavingTheRegistry) {
  auto stubborn = Make<Child>();
  stubborn->unregisters = false;
  auto other = Make<Child>();
  shell->RegisterChild(*other);  // twice: the second entry stays after the first closes

  EXPECT_TRUE(shell->CloseChildren());
  EXPECT_TRUE(stubborn->IsDestroyed());
  EXPECT_TRUE(other->IsDestroyed());
  EXPECT_EQ(shell->CountChild(), 0);
}

TEST_F(ShellTest, SendToChildrenReachesOnlyThoseThatHaveTheMethod) {
  auto a = Make<Child>();
  auto data = Make<PlainDataWin>();  // a Child too: has PING
  auto dialog = Make<RefreshingDialog>();
  auto other = Make<DataWin>();
  shell->SendToChildren("REFRESH");
  EXPECT_EQ(dialog->refreshes, 1);
  EXPECT_EQ(other->refreshedBy, std::vector<rt::Object*>{nullptr});  // sent without arguments
  shell->send("SENDTOCHILDREN", {rt::Value(rt::Symbol("ping"))});
  EXPECT_EQ(a->pings, 1);
  EXPECT_EQ(data->pings, 1);
}

TEST_F(ShellTest, TheCurrentChildIsADataWindowOrNothing) {
  auto data = Make<DataWin>();
  auto dialog = Make<RefreshingDialog>();
  shell->SetChild(data.get());
  EXPECT_EQ(shell->CurrentChild(), data.get());
  EXPECT_EQ(shell->get("CURRENTCHILD")->AsObject().get(), data.get());

  shell->send("SETCHILD");  // no argument
  EXPECT_EQ(shell->CurrentChild(), nullptr);
  shell->send("SETCHILD", {data->Self()});
  shell->send("SETCHILD", {rt::Value()});  // null
  EXPECT_EQ(shell->CurrentChild(), nullptr);

  shell->SetChild(data.get());
  EXPECT_THROW(shell->SetChild(dialog.get()), rt::RuntimeError);
  EXPECT_EQ(shell->CurrentChild(), data.get());
  // Unregistering does not touch the current child.
  shell->UnregisterChild(*data);
  EXPECT_EQ(shell->CurrentChild(), data.get());
}

TEST_F(ShellTest, ToolbarAndStatusbarControlsAreSwitchedTogether) {
  auto one = Make<Child>(false);
  auto two = Make<Child>(false);
  auto status = Make<Child>(false);
  shell->RegisterToolbarControl(*one);
  shell->send("REGISTERTOOLBARCONTROL", {two->Self()});
  shell->RegisterStatusbarControl(*status);

  shell->DisableToolbarControls();
  EXPECT_FALSE(one->IsEnabled());
  EXPECT_FALSE(two->IsEnabled());
  EXPECT_TRUE(status->IsEnabled());
  shell->DisableStatusbarControls();
  EXPECT_FALSE(status->IsEnabled());

  shell->UnregisterToolbarControl(*one);
  shell->EnableToolbarControls();
  shell->send("ENABLESTATUSBARCONTROLS");
  EXPECT_FALSE(one->IsEnabled());  // no longer in the list
  EXPECT_TRUE(two->IsEnabled());
  EXPECT_TRUE(status->IsEnabled());
  EXPECT_EQ(shell->ToolbarControls(), std::vector<gui::Window*>{two.get()});
}

TEST_F(ShellTest, ClosingReleasesEverythingAndAsksTheApplicationToEndItsLoop) {
  auto data = Make<DataWin>();
  shell->SetChild(data.get());
  shell->RegisterToolbarControl(*data);
  shell->ShellWithCentredBitMap();
  std::weak_ptr<gui::BITMAP> bitmap = shell->BackgroundBitmap();
  ASSERT_FALSE(bitmap.expired());

  EXPECT_TRUE(shell->EndWindow());
  EXPECT_TRUE(shell->IsDestroyed());
  EXPECT_EQ(app->quits, 1);
  EXPECT_TRUE(app->QuitRequested());
  EXPECT_TRUE(bitmap.expired());
  EXPECT_EQ(shell->CurrentChild(), nullptr);
  EXPECT_EQ(shell->CountChild(), 0);
  EXPECT_TRUE(shell->ToolbarControls().empty());
  // The shell does not close its children; the window system takes them
  // with it.
  EXPECT_TRUE(data->IsDestroyed());

  // Calls after the close change nothing.
  auto late = std::make_shared<DataWin>(nullptr);
  shell->RegisterChild(*late);
  shell->SetChild(late.get());
  EXPECT_EQ(shell->CountChild(), 0);
  EXPECT_EQ(shell->CurrentChild(), nullptr);
  EXPECT_TRUE(shell->CloseChildren());
  late->Destroy();
}

TEST_F(ShellTest, ByNameARegistryCallNeedsAWindow) {
  EXPECT_THROW(shell->send("REGISTERCHILD", {rt::Value("kein Fenster")}), rt::RuntimeError);
  EXPECT_THROW(shell->send("UPDATECHILDREN"), rt::RuntimeError);
  EXPECT_TRUE(shell->IsInstanceOf("SHELLWINDOW"));
  EXPECT_TRUE(shell->IsInstanceOf("WINSHELLABSTRACT"));
}
