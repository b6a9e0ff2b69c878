// Tool bars, the shell's menu bar with its window list, and picture objects
// drawn by a window.

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include "platform/gui/bitmap_object.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/menu.h"
#include "platform/gui/picture.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/binding.h"
#include "tests/support/user_input.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

using qvtest::Pump;

enum : int { kFirst = 1, kNext = 2, kExit = 3, kCascade = 4 };

// A shell that records the commands it gets and answers FIRST by name.
class Shell : public gui::ShellWindow {
 public:
  void FIRST() { ++firsts; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("TOOLBARSHELL", &ShellWindow::StaticClass())
                                    .Def<rt::AnswersNil<&Shell::FIRST>>("FIRST");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  void MenuCommand(gui::Event& event) override {
    commands.push_back(event.CommandId());
    menus.push_back(event.menu);
    ShellWindow::MenuCommand(event);
  }
  std::vector<unsigned> commands;
  std::vector<gui::MENU*> menus;
  int firsts = 0;
};

// Two pop-ups, the second one the window list, and a tool bar.
std::shared_ptr<gui::MENU> ShellMenu() {
  auto records = std::make_shared<gui::MENU>();
  records->AppendItem(kFirst, data::HyperLabel("FIRST", "Erster", "Zum ersten Datensatz"));
  records->AppendItem(kNext, data::HyperLabel("NEXT", "Naechster"));
  auto windows = std::make_shared<gui::MENU>();
  windows->AppendItem(kCascade, data::HyperLabel("CASCADE", "Untereinander"));
  auto menu = std::make_shared<gui::MENU>();
  menu->AppendSubMenu(records, "Datensatz");
  menu->AppendSubMenu(windows, "Fenster");
  menu->AppendItem(kExit, data::HyperLabel("QUIT", "Ende"));
  menu->SetAutoUpdate(1);
  auto bar = std::make_shared<gui::TOOLBAR>();
  bar->AppendItem(129, kFirst, "Erster Datensatz");
  bar->AppendSeparator();
  bar->AppendItem(128, kNext, "Naechster Datensatz");
  menu->SetToolBar(bar);
  return menu;
}

QAction* FindAction(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
    if (a->menu() != nullptr)
      if (QAction* found = FindAction(a->menu(), text)) return found;
  }
  return nullptr;
}

}  // namespace

TEST(ToolBar, ButtonsKeepImageIdTipAndState) {
  gui::TOOLBAR bar;
  bar.AppendItem(129, kFirst, "Erster Datensatz");
  bar.AppendSeparator();
  bar.AppendItem(131, kNext, "Tabelle");
  bar.AppendItem(1, 0, "no command");  // refused
  ASSERT_EQ(bar.Items().size(), 3u);
  EXPECT_EQ(bar.Items()[0].image, 129);
  EXPECT_TRUE(bar.Items()[1].Separator());
  EXPECT_EQ(bar.ButtonStyle(), 1);

  std::vector<int> clicked;
  bar.SetCommandHandler([&](int id) { clicked.push_back(id); });
  QToolBar* qbar = bar.ToQToolBar();
  ASSERT_EQ(qbar->actions().size(), 3);
  EXPECT_EQ(qbar->actions()[0]->toolTip(), QString("Erster Datensatz"));
  EXPECT_TRUE(qbar->actions()[1]->isSeparator());

  EXPECT_TRUE(bar.DisableItem(kFirst));
  EXPECT_FALSE(bar.IsItemEnabled(kFirst));
  EXPECT_FALSE(qbar->actions()[0]->isEnabled());
  EXPECT_FALSE(bar.Click(kFirst));
  EXPECT_TRUE(bar.Click(kNext));
  EXPECT_TRUE(bar.EnableItem(kFirst));
  EXPECT_TRUE(bar.Click(kFirst));
  EXPECT_EQ(clicked, (std::vector<int>{kNext, kFirst}));
  EXPECT_FALSE(bar.DisableItem(99));

  // The images of the record commands and the views differ from each other
  // and from an empty face.
  std::vector<QImage> images;
  for (int n : {127, 128, 129, 130, 131, 132, 5}) images.push_back(gui::ToolbarImage(n).toImage());
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(images[i].size(), QSize(16, 16));
    for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
  }
}

TEST(ToolBar, MenuItemStatesReachTheButtons) {
  auto menu = ShellMenu();
  menu->DisableItem(kFirst);
  EXPECT_FALSE(menu->ToolBar()->IsItemEnabled(kFirst));
  EXPECT_TRUE(menu->ToolBar()->IsItemEnabled(kNext));
  menu->EnableItem(kFirst);
  EXPECT_TRUE(menu->ToolBar()->IsItemEnabled(kFirst));
}

// Keys as the user types them: to the open pop-up or the focus widget.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
  Pump();
}

void AltAlone() {
  QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Alt);
  QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Alt, Qt::AltModifier);
  Pump();
}

TEST(ShellMenuBar, AltAloneAndF10TakeTheKeyboardToTheMenuBar) {
  auto shell = std::make_shared<Shell>();
  shell->SetMenu(ShellMenu());
  shell->Show();
  shell->ToForeground();
  Pump();
  QMenuBar* bar = shell->MenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(shell->Handle()->isActiveWindow());

  const std::vector<std::pair<const char*, std::function<void()>>> entries = {{"F10", [] { Key(Qt::Key_F10); }},
                                                                              {"Alt", [] { AltAlone(); }}};
  for (const auto& [name, enter] : entries) {
    SCOPED_TRACE(name);
    // The first title is highlighted, no pop-up open yet.
    enter();
    EXPECT_EQ(bar->activeAction(), bar->actions()[0]);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The arrows move along the titles and open one; Enter chooses.
    Key(Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), bar->actions()[1]);
    Key(Qt::Key_Left);
    Key(Qt::Key_Down);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    const int before = shell->firsts;
    Key(Qt::Key_Return);
    EXPECT_EQ(shell->firsts, before + 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(bar->activeAction(), nullptr);
    // Esc leaves the bar without a command.
    enter();
    EXPECT_EQ(bar->activeAction(), bar->actions()[0]);
    Key(Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_EQ(shell->firsts, before + 1);
  }
  shell->Destroy();
}

TEST(ShellMenuBar, MenuBarAndToolBarSendTheirCommandsToTheShell) {
  auto shell = std::make_shared<Shell>();
  auto menu = ShellMenu();
  shell->SetMenu(menu);
  shell->Show();
  Pump();
  QMenuBar* bar = shell->MenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_EQ(bar->actions()[0]->text(), QString("Datensatz"));
  EXPECT_EQ(bar->actions()[2]->text(), QString("Ende"));

  // Choosing "Erster" in the menu bar calls the shell's FIRST.
  QAction* first = FindAction(menu->ToQMenu(), "Erster");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->statusTip(), QString("Zum ersten Datensatz"));
  Q_EMIT bar->triggered(first);
  EXPECT_EQ(shell->firsts, 1);
  EXPECT_EQ(shell->commands, (std::vector<unsigned>{kFirst}));
  EXPECT_EQ(shell->menus.back(), menu.get());

  // The tool bar shows below the menu bar; its buttons do the same.
  QToolBar* tools = shell->ShownToolBar();
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->parentWidget(), shell->Handle());
  EXPECT_TRUE(menu->ToolBar()->Click(kNext));
  EXPECT_TRUE(menu->ToolBar()->Click(kFirst));
  EXPECT_EQ(shell->commands, (std::vector<unsigned>{kFirst, kNext, kFirst}));
  EXPECT_EQ(shell->firsts, 2);

  // Without a menu the bars go; the old tool bar no longer commands.
  shell->SetMenu(nullptr);
  EXPECT_EQ(shell->MenuBar(), nullptr);
  EXPECT_EQ(shell->ShownToolBar(), nullptr);
  menu->ToolBar()->Click(kNext);
  EXPECT_EQ(shell->commands.size(), 3u);
  shell->Destroy();
}

TEST(ShellMenuBar, WindowListFollowsTheOpenChildren) {
  auto shell = std::make_shared<Shell>();
  auto menu = ShellMenu();
  shell->SetMenu(menu);
  shell->Show();
  auto a = std::make_shared<gui::MdiChildWindow>(shell.get());
  a->SetCaption("Buchungen");
  auto b = std::make_shared<gui::MdiChildWindow>(shell.get());
  b->SetCaption("Basiszinssaetze");
  a->Show();
  b->Show();
  Pump();
  QMenu* windows = menu->SubMenus()[1]->ToQMenu();
  auto texts = [&] {
    std::vector<QString> t;
    for (QAction* action : windows->actions()) t.push_back(action->isSeparator() ? QString("-") : action->text());
    return t;
  };
  shell->RefreshWindowList();
  EXPECT_EQ(texts(), (std::vector<QString>{"Untereinander", "-", "&1 Buchungen", "&2 Basiszinssaetze"}));
  EXPECT_TRUE(windows->actions()[3]->isChecked());  // the active child

  // Choosing an entry activates that child; the entry sends no command.
  windows->actions()[2]->trigger();
  Pump();
  EXPECT_EQ(shell->ActiveMdiChild(), a.get());
  EXPECT_TRUE(shell->commands.empty());

  // Opening the pop-up lists anew: a closed child is gone from the list.
  b->Destroy();
  Pump();
  Q_EMIT windows->aboutToShow();
  EXPECT_EQ(texts(), (std::vector<QString>{"Untereinander", "-", "&1 Buchungen"}));
  a->Destroy();
  Pump();
  shell->RefreshWindowList();
  EXPECT_EQ(texts(), (std::vector<QString>{"Untereinander"}));
  shell->Destroy();
}

TEST(BitmapObject, HitTestBoundingBoxAndScaledDrawing) {
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  const gui::BITMAPOBJECT picture({10, 20}, {30, 40}, std::make_shared<gui::BITMAP>(red));
  // Lower-left corner (10, 20), y upwards.
  EXPECT_TRUE(picture.HitTest({10, 20}));
  EXPECT_TRUE(picture.HitTest({39, 59}));
  EXPECT_FALSE(picture.HitTest({40, 30}));
  EXPECT_FALSE(picture.HitTest({20, 60}));
  EXPECT_FALSE(picture.HitTest({9, 30}));
  // On a canvas 100 high its top is at 100 - 20 - 40.
  EXPECT_EQ(picture.BoundingBox(100), QRect(10, 40, 30, 40));

  QImage canvas(100, 100, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    picture.Draw(painter, 100);
  }
  EXPECT_EQ(canvas.pixelColor(10, 40), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(39, 79), QColor(Qt::red));  // scaled to the size
  EXPECT_EQ(canvas.pixelColor(40, 79), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(10, 80), QColor(Qt::white));

  // A bitmap that did not load draws nothing.
  const gui::BITMAPOBJECT missing({0, 0}, {10, 10}, std::make_shared<gui::BITMAP>(gui::ResourceId::Program("NOPE")));
  QImage blank(20, 20, QImage::Format_RGB32);
  blank.fill(Qt::white);
  {
    QPainter painter(&blank);
    missing.Draw(painter, 20);
  }
  EXPECT_EQ(blank.pixelColor(5, 15), QColor(Qt::white));
}
