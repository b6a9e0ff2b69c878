// The about box and the splash window: texts, the tick with its scrolling
// line and blinking button, the refused window commands, the shell's menu
// while the about box is open, the logo under the mouse, and the splash's
// own end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "library/shell/menu_functions.h"
#include "platform/gui/picture.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/about_box.h"
#include "program/app/app_menus.h"
#include "program/app/pictures.h"
#include "program/app/product_settings.h"
#include "tests/program/app/app_fixture.h"

namespace {

using namespace qvtest_app;
namespace q = quorvell;

class AboutTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->SETGLOBALS();
  }
  // Ticks of the 100 ms timer.
  static void Tick(q::DLGABOUT& about, int times = 1) {
    for (int i = 0; i < times; ++i) {
      gui::Event tick{gui::WM_TIMER, q::DLGABOUT::kTickTimer};
      about.Dispatch(tick);
    }
  }
  // A shell with the application's menu.
  std::shared_ptr<gui::ShellWindow> MenuShell() {
    auto shell = std::make_shared<gui::ShellWindow>(app.get());
    shell->SetMenu(std::make_shared<q::MENDATA>());
    shell->Show();
    return shell;
  }
  static void Mouse(q::DLGABOUT& about, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QWidget* canvas = about.Canvas();
    QMouseEvent event(type, QPointF(at), QPointF(canvas->mapToGlobal(at)), button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(canvas->childAt(at) != nullptr ? canvas->childAt(at) : canvas, &event);
  }
};

TEST_F(AboutTest, ShowsProductVersionRightsAndTheLogo) {
  q::ScopedProductSettings product({"", "Anna Autorin", "anna@example.org", 2004});
  auto about = std::make_shared<q::DLGABOUT>(nullptr);
  EXPECT_EQ(about->oDCtxtTitle->Caption(), "Quorvell");
  EXPECT_EQ(about->Caption(), "Quorvell");
  EXPECT_EQ(about->oDCtxtVersion->Caption(), "2.2.8");
  EXPECT_NE(about->oDCtxtWarning->Caption().find("Anna Autorin"), std::string::npos);
  EXPECT_EQ(about->oCCpshOk->Caption(), "OK");
  EXPECT_FALSE(about->IsModal());
  EXPECT_EQ(about->TICKNO(), 1);
  EXPECT_EQ(about->TICKERPOS(), 1);
  EXPECT_FALSE(about->ANIMATE());
  // The year of today's date (the test's clock says 2024).
  EXPECT_EQ(about->TICKERTEXT(), "Copyright © 2004-2024 Anna Autorin, anna@example.org    "_a);
  // The line shows before the first tick moves it.
  EXPECT_EQ(about->oDCtxtCopyright->Caption(), about->TICKERTEXT());

  ASSERT_NE(about->LOGOPICTURE(), nullptr);
  EXPECT_EQ(about->CURRENTPICTURE(), about->LOGOPICTURE());
  EXPECT_EQ(about->LOGOPICTURE()->Origin(), (gui::Point{15, 30}));
  EXPECT_EQ(about->LOGOPICTURE()->Size(), (gui::Dimension{270, 290}));
  EXPECT_EQ(about->LOGOPICTURE()->Bitmap()->Size(), (gui::Dimension{400, 400}));
  for (const auto& frame : about->LIGHTFRAMES()) {
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Origin(), (gui::Point{15, 30}));
    EXPECT_EQ(frame->Size(), (gui::Dimension{32, 32}));
  }
  EXPECT_NE(about->LIGHTFRAMES()[0]->Bitmap(), about->LIGHTFRAMES()[15]->Bitmap());
  EXPECT_EQ(about->FRAMEPICTURE()->Bitmap(), about->LIGHTFRAMES()[15]->Bitmap());
  EXPECT_TRUE(about->HasTimer(q::DLGABOUT::kTickTimer));

  // The dialog paints the logo over the area of control 111.
  about->Show();
  Pump();
  const QImage shown = about->Handle()->grab().toImage();
  QImage expected(shown.size(), QImage::Format_ARGB32);
  expected.fill(Qt::transparent);
  {
    QPainter painter(&expected);
    about->LOGOPICTURE()->Draw(painter, about->Canvas()->height());
  }
  const QRect box = about->LOGOPICTURE()->BoundingBox(about->Canvas()->height());
  int differsFromBackground = 0;
  for (const QPoint p : {box.center(), box.topLeft() + QPoint(40, 40), box.bottomRight() - QPoint(40, 40)}) {
    EXPECT_EQ(shown.pixelColor(p).rgb(), expected.pixelColor(p).rgb()) << p.x() << "," << p.y();
    if (shown.pixelColor(p) != QColor(230, 230, 230)) ++differsFromBackground;
  }
  EXPECT_GT(differsFromBackground, 0);
  about->PSHOK();
}

TEST_F(AboutTest, TickScrollsTheLineAndBlinksTheButton) {
  q::ScopedProductSettings product({"", "A", "B", 2004});
  auto about = std::make_shared<q::DLGABOUT>(nullptr);
  const std::string text = about->TICKERTEXT();
  const long length = static_cast<long>(text.size());

  Tick(*about, 1);  // tick 2: nothing moves
  EXPECT_EQ(about->TICKNO(), 2);
  EXPECT_EQ(about->TICKERPOS(), 1);
  Tick(*about, 1);  // tick 3: one step to the left
  EXPECT_EQ(about->TICKERPOS(), 2);
  EXPECT_EQ(about->oDCtxtCopyright->Caption(), rt::SubStr(text, 2) + rt::Left(text, 1));
  Tick(*about, 3);  // tick 6
  EXPECT_EQ(about->TICKERPOS(), 3);
  EXPECT_EQ(about->oDCtxtCopyright->Caption(), rt::SubStr(text, 3) + rt::Left(text, 2));

  // Tick 16 changes the button: "OK" becomes "Ok" first, then "QV" and
  // back every 16 ticks; tick 17 is tick 1 again.
  Tick(*about, 9);  // tick 15
  EXPECT_EQ(about->oCCpshOk->Caption(), "OK");
  Tick(*about, 1);
  EXPECT_EQ(about->TICKNO(), 16);
  EXPECT_EQ(about->oCCpshOk->Caption(), "Ok");
  EXPECT_EQ(about->TICKERPOS(), 6);  // five steps in 16 ticks
  Tick(*about, 1);
  EXPECT_EQ(about->TICKNO(), 1);
  Tick(*about, 15);
  EXPECT_EQ(about->oCCpshOk->Caption(), "QV");
  Tick(*about, 16);
  EXPECT_EQ(about->oCCpshOk->Caption(), "Ok");

  // The start runs up to the length of the text, then back to 1, where the
  // whole text shows unrotated.
  std::vector<int> positions;
  int guard = 0;
  while (about->TICKERPOS() != 1 && ++guard < 2000) {
    const int before = about->TICKERPOS();
    Tick(*about, 1);
    if (about->TICKERPOS() != before) positions.push_back(about->TICKERPOS());
  }
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[positions.size() - 2], length);
  EXPECT_EQ(positions.back(), 1);
  EXPECT_EQ(about->oDCtxtCopyright->Caption(), text);
  // The animation never showed: the logo stays the picture.
  EXPECT_EQ(about->CURRENTPICTURE(), about->LOGOPICTURE());
  EXPECT_EQ(about->PictureRepaints(), 0);
  about->Destroy();
}

TEST_F(AboutTest, EscAndWindowCommandsAreRefused) {
  auto about = std::make_shared<q::DLGABOUT>(nullptr);
  about->Show();
  Pump();
  struct Case {
    gui::Event event;
    std::string notice;
  };
  const std::string buttons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  const Case cases[] = {{{gui::WM_COMMAND, gui::IDCANCEL}, buttons},
                        {{gui::WM_SYSCOMMAND, gui::SC_CLOSE}, buttons},
                        {{gui::WM_SYSCOMMAND, gui::SC_MAXIMIZE}, "Kein Maximize "},
                        {{gui::WM_SYSCOMMAND, gui::SC_MINIMIZE}, "Kein Minimize "},
                        {{gui::WM_SYSCOMMAND, gui::SC_SIZE}, "Kein RESIZE"},
                        {{gui::WM_SYSCOMMAND, gui::SC_NEXTWINDOW}, "Kein Next/Previous-Fenster"},
                        {{gui::WM_SYSCOMMAND, gui::SC_PREVWINDOW}, "Kein Next/Previous-Fenster"}};
  for (const Case& c : cases) {
    gui::Event event = c.event;
    EXPECT_EQ(about->Dispatch(event), 1) << c.notice;
  }
  // Alt+F4 as the user presses it.
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QWidget* focus = about->Handle()->focusWidget();
  QApplication::sendEvent(focus != nullptr ? focus : about->Handle(), &altF4);
  ASSERT_EQ(boxes.Boxes().size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(boxes.Boxes()[i].caption, "Benutzerhinweis");
    EXPECT_EQ(boxes.Boxes()[i].text, cases[i].notice);
    EXPECT_TRUE(boxes.Boxes()[i].owned);
  }
  EXPECT_EQ(boxes.Boxes().back().text, buttons);
  EXPECT_FALSE(about->IsDestroyed());
  // Other system commands and the tick go on as usual.
  gui::Event move{gui::WM_SYSCOMMAND, gui::SC_MOVE};
  EXPECT_EQ(about->Dispatch(move), 0);
  // The real 100 ms timer may have ticked already while events ran: the
  // tick goes on from wherever it stands.
  const int before = about->TICKNO();
  Tick(*about, 1);
  EXPECT_EQ(about->TICKNO(), before % 16 + 1);
  EXPECT_EQ(boxes.Boxes().size(), std::size(cases) + 1);
  about->PSHOK();
}

TEST_F(AboutTest, AboutBoxDisablesTheShellMenuUntilOk) {
  auto shell = MenuShell();
  auto menu = std::dynamic_pointer_cast<q::MENDATA>(shell->Menu());
  ASSERT_NE(menu, nullptr);
  // A data window had switched the record commands off.
  tessaral::MenuEnableAll(*menu, false, tessaral::MenuNames{"GOTOP", "SKIPNEXT"});
  const std::shared_ptr<rt::Object> made = rt::ClassRegistry::Create("DLGABOUT", std::vector<rt::Value>{rt::Value(shell)});
  auto about = std::dynamic_pointer_cast<q::DLGABOUT>(made);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->Owner(), shell.get());
  about->Show();
  Pump();
  EXPECT_TRUE(about->IsVisible());
  EXPECT_TRUE(about->IsTopMost());
  EXPECT_TRUE(about->oCCpshOk->IsVisible());
  for (const auto& row : menu->Items()) {
    if (menu->HasItem(row.id)) {
      EXPECT_FALSE(menu->IsItemEnabled(row.id)) << row.label.Name();
    }
  }
  // The tool bar follows the menu: no record command while the box is open.
  EXPECT_FALSE(menu->ToolBar()->IsItemEnabled(q::IDM_MENDATA_WD_DATENSATZ_LETZTER_ID));

  // OK as the user clicks it.
  about->oCCpshOk->Click();
  Pump();
  EXPECT_TRUE(about->IsDestroyed());
  for (const auto& row : menu->Items()) {
    if (menu->HasItem(row.id)) {
      EXPECT_TRUE(menu->IsItemEnabled(row.id)) << row.label.Name();
    }
  }
  EXPECT_TRUE(menu->ToolBar()->IsItemEnabled(q::IDM_MENDATA_WD_DATENSATZ_ERSTER_ID));
  // The tick stopped and the pictures are released.
  EXPECT_FALSE(about->HasTimer(q::DLGABOUT::kTickTimer));
  EXPECT_EQ(about->CURRENTPICTURE(), nullptr);
  EXPECT_EQ(about->LOGOPICTURE(), nullptr);
  EXPECT_EQ(about->FRAMEPICTURE(), nullptr);
  for (const auto& frame : about->LIGHTFRAMES()) EXPECT_EQ(frame, nullptr);
  shell->Destroy();
}

TEST_F(AboutTest, TheLogoAnswersTheMouse) {
  auto about = std::make_shared<q::DLGABOUT>(nullptr);
  about->Show();
  Pump();
  const int height = about->Canvas()->height();
  const QRect logo = about->LOGOPICTURE()->BoundingBox(height);
  const QPoint onLogo = logo.center();  // also over the static of control 111
  const QPoint beside(300, 300);
  ASSERT_FALSE(logo.contains(beside));
  ASSERT_EQ(about->Canvas()->childAt(beside), nullptr);

  Mouse(*about, QEvent::MouseButtonPress, beside, Qt::LeftButton);
  EXPECT_EQ(about->PictureRepaints(), 0);
  Mouse(*about, QEvent::MouseButtonPress, onLogo, Qt::RightButton);
  EXPECT_EQ(about->PictureRepaints(), 0);
  Mouse(*about, QEvent::MouseButtonPress, onLogo, Qt::LeftButton);
  EXPECT_EQ(about->PictureRepaints(), 1);
  EXPECT_EQ(about->CURRENTPICTURE(), about->LOGOPICTURE());

  Mouse(*about, QEvent::MouseMove, onLogo, Qt::NoButton);
  EXPECT_NE(std::dynamic_pointer_cast<q::CURABOUT>(about->Pointer()), nullptr);
  Mouse(*about, QEvent::MouseMove, beside, Qt::NoButton);
  ASSERT_NE(about->Pointer(), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<q::CURABOUT>(about->Pointer()), nullptr);
  EXPECT_EQ(about->Pointer()->ToQCursor().shape(), Qt::ArrowCursor);
  about->PSHOK();
}

TEST_F(AboutTest, SplashHidesOkHoldsStartUpAndEndsItself) {
  auto shell = MenuShell();
  auto splash = std::make_shared<q::DLGABOUT>(app.get());
  std::weak_ptr<q::DLGABOUT> weak = splash;
  splash->SHOWSPLASH();
  EXPECT_EQ(clock_.TotalSlept(), 1000u);
  // The copyright line paints from the start, never the template's text;
  // a real tick during start-up may have turned it on already.
  const std::string line = splash->oDCtxtCopyright->Caption();
  EXPECT_EQ(line.size(), splash->TICKERTEXT().size());
  EXPECT_NE((splash->TICKERTEXT() + splash->TICKERTEXT()).find(line), std::string::npos) << line;
  EXPECT_TRUE(splash->IsVisible());
  EXPECT_TRUE(splash->IsTopMost());
  EXPECT_FALSE(splash->oCCpshOk->IsVisible());
  EXPECT_TRUE(splash->HasTimer(q::DLGABOUT::kSplashTimer));
  // No menu is touched.
  for (const auto& row : shell->Menu()->Items()) {
    if (shell->Menu()->HasItem(row.id)) {
      EXPECT_TRUE(shell->Menu()->IsItemEnabled(row.id));
    }
  }

  // It lives on its own while shown; the tick does not end it.
  splash.reset();
  ASSERT_FALSE(weak.expired());
  Tick(*weak.lock(), 20);
  EXPECT_FALSE(weak.lock()->IsDestroyed());
  gui::Event expired{gui::WM_TIMER, q::DLGABOUT::kSplashTimer};
  weak.lock()->Dispatch(expired);
  Pump();
  EXPECT_TRUE(weak.expired());
  shell->Destroy();
}

}  // namespace
