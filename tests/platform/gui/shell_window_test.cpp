// The shell window's MDI client: child windows inside it, their activation,
// their close box, and the painted background of the client area.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include "platform/gui/mdi_child.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

using qvtest::Pump;

// A child that records its activations (true) and deactivations (false).
class Child : public gui::MdiChildWindow {
 public:
  using MdiChildWindow::MdiChildWindow;
  void Activate(gui::Event&) override { seen.push_back(true); }
  void Deactivate(gui::Event&) override { seen.push_back(false); }
  bool QueryClose(gui::Event&) override { return mayClose; }
  std::vector<bool> seen;
  bool mayClose = true;
};

std::shared_ptr<gui::ShellWindow> ShownShell() {
  auto shell = std::make_shared<gui::ShellWindow>();
  shell->Show();
  Pump();
  return shell;
}

// Paints the whole client in one colour, over the standard background or
// not.
class Fill : public gui::ClientBackground {
 public:
  Fill(QColor color, bool erase) : color_(color), erase_(erase) {}
  bool ErasesStandard() const override { return erase_; }
  void Paint(QPainter& painter, const QRect& client) override {
    sizes.push_back(client.size());
    painter.fillRect(QRect(client.topLeft(), QSize(client.width(), client.height() / 2)), color_);
  }
  std::vector<QSize> sizes;

 private:
  QColor color_;
  bool erase_;
};

QImage Render(gui::ShellWindow& shell) { return shell.MdiClient()->grab().toImage(); }

}  // namespace

TEST(ShellWindow, ChildrenLiveInTheMdiClientAndHearOfTheirActivation) {
  auto shell = ShownShell();
  auto a = std::make_shared<Child>(shell.get());
  auto b = std::make_shared<Child>(shell.get());
  auto* area = qobject_cast<QMdiArea*>(shell->MdiClient());
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(area->subWindowList().size(), 2);
  EXPECT_FALSE(a->IsVisible());  // made hidden
  EXPECT_EQ(a->Shell(), shell.get());

  a->Show();
  Pump();
  EXPECT_TRUE(a->IsVisible());
  EXPECT_EQ(shell->ActiveMdiChild(), a.get());
  EXPECT_EQ(a->seen, std::vector<bool>{true});

  b->Show();
  Pump();
  EXPECT_EQ(shell->ActiveMdiChild(), b.get());
  EXPECT_EQ(a->seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(b->seen, std::vector<bool>{true});

  // The active child hears of its deactivation as it goes; the other one
  // becomes active.
  b->Destroy();
  Pump();
  EXPECT_EQ(b->seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(shell->ActiveMdiChild(), a.get());
  EXPECT_EQ(a->seen, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST(ShellWindow, AChildsCloseBoxAsksItAndKeepsItOpenWhenItRefuses) {
  auto shell = ShownShell();
  auto child = std::make_shared<Child>(shell.get());
  child->Show();
  Pump();
  auto* frame = qobject_cast<QMdiSubWindow*>(child->Handle());
  ASSERT_NE(frame, nullptr);

  child->mayClose = false;
  frame->close();
  Pump();
  EXPECT_FALSE(child->IsDestroyed());
  EXPECT_TRUE(child->IsVisible());

  child->mayClose = true;
  frame->close();
  Pump();
  EXPECT_TRUE(child->IsDestroyed());
}

TEST(ShellWindow, AShownChildStaysAliveWithoutAnOwnerOfItsOwnAndAReferenceSeesItGo) {
  auto shell = ShownShell();
  gui::WindowRef ref;
  {
    auto child = std::make_shared<Child>(shell.get());
    child->Show();
    ref = gui::WindowRef(child.get());
  }
  Pump();
  Child* child = dynamic_cast<Child*>(ref.Get());
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(ref.Refers(child));
  child->EndWindow();
  Pump();
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST(ShellWindow, AChildWithoutAShellIsAWindowOfItsOwn) {
  auto child = std::make_shared<Child>(nullptr);
  EXPECT_EQ(child->Shell(), nullptr);
  ASSERT_NE(child->Handle(), nullptr);
  EXPECT_TRUE(child->Handle()->isWindow());
  child->Destroy();
}

TEST(ShellWindow, TheBackgroundPainterPaintsTheClientAndFollowsItsSize) {
  auto shell = ShownShell();
  const QRgb standard = Render(*shell).pixel(5, 200);

  struct Case {
    bool erase;
    bool standardBelow;  // the lower half shows the standard background
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.erase);
    auto painter = std::make_shared<Fill>(QColor(10, 20, 30), c.erase);
    shell->SetClientBackground(painter);
    const QImage image = Render(*shell);
    EXPECT_EQ(image.pixel(5, 5), qRgb(10, 20, 30));
    if (c.standardBelow) {
      EXPECT_EQ(image.pixel(5, image.height() - 5), standard);
    }
    ASSERT_FALSE(painter->sizes.empty());
    EXPECT_EQ(painter->sizes.back(), shell->MdiClient()->size());
  }

  auto painter = std::make_shared<Fill>(QColor(10, 20, 30), true);
  shell->SetClientBackground(painter);
  shell->SetSize({500, 420});
  Pump();
  painter->sizes.clear();
  Render(*shell);
  ASSERT_FALSE(painter->sizes.empty());
  EXPECT_EQ(painter->sizes.back(), shell->MdiClient()->size());

  // Back to the standard background; the previous painter is handed back.
  EXPECT_EQ(shell->SetClientBackground(nullptr), painter);
  EXPECT_EQ(Render(*shell).pixel(5, 5), standard);
}

namespace {

// Side by side splits the client's width, one below the other its height;
// each child spans the other direction whole.
TEST(ShellArrange, SplitsTheClientAmongTheOpenChildren) {
  auto shell = ShownShell();
  shell->SetSize({800, 600});
  auto a = std::make_shared<Child>(shell.get());
  auto b = std::make_shared<Child>(shell.get());
  a->Show();
  b->Show();
  Pump();
  auto* area = qobject_cast<QMdiArea*>(shell->MdiClient());
  ASSERT_NE(area, nullptr);
  const QRect client = area->viewport()->rect();
  ASSERT_EQ(area->subWindowList().size(), 2);

  shell->Arrange(2);
  for (QMdiSubWindow* sub : area->subWindowList()) {
    EXPECT_EQ(sub->height(), client.height());
    EXPECT_NEAR(sub->width(), client.width() / 2, 1);
  }
  shell->Arrange(1);
  for (QMdiSubWindow* sub : area->subWindowList()) {
    EXPECT_EQ(sub->width(), client.width());
    EXPECT_NEAR(sub->height(), client.height() / 2, 1);
  }
  shell->Destroy();
}

TEST(ShellStatusBar, TheTimeFieldKeepsItsTextBesideTheControlText) {
  auto shell = ShownShell();
  auto bar = shell->EnableStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->TimeText(), "");
  bar->SetTimeText("12:00:00");
  bar->SetControlText("Bereit");
  bar->SetTimeText("12:00:01");
  EXPECT_EQ(bar->TimeText(), "12:00:01");
  EXPECT_EQ(bar->ControlText(), "Bereit");
  shell->Destroy();
}

// A hint of several lines keeps the bar one line high: it shows the first
// line, and the whole text stays the bar's text.
TEST(ShellStatusBar, AHintOfSeveralLinesShowsItsFirstLine) {
  auto shell = ShownShell();
  auto bar = shell->EnableStatusBar();
  ASSERT_NE(bar, nullptr);
  bar->SetControlText("Bereit");
  QApplication::processEvents();
  const int oneLine = bar->Handle()->sizeHint().height();
  auto* label = bar->Handle()->findChild<QLabel*>("qv_controlText");
  ASSERT_NE(label, nullptr);
  for (const std::string hint : {"Erste Zeile\r\nzweite\r\ndritte\r\nvierte", "Erste Zeile\nzweite"}) {
    bar->SetControlText(hint);
    QApplication::processEvents();
    EXPECT_EQ(label->text(), QString("Erste Zeile"));
    EXPECT_EQ(bar->ControlText(), hint);
    EXPECT_EQ(bar->Handle()->sizeHint().height(), oneLine);
  }
  shell->Destroy();
}

}  // namespace
