/*
 * Checks the APP shell around the Qt event loop. Exec runs until Quit, and a second Quit does no
 * harm. Once a quit has been asked for, Exec returns 0 at once. The object also answers to its
 * class name and to QUIT and EXEC sent by name, and ProcessEvents runs events already waiting in
 * the queue.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/gui/app.h"
#include "platform/runtime/app_object.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

TEST(App, ExecRunsUntilQuitAndAQuitTwiceIsHarmless) {
  gui::APP app;
  int ticks = 0;
  // A zero-delay timer fires only once the loop inside Exec is running, so the lambda sees the app
  // running and ticks exactly once.
  QTimer::singleShot(0, [&] {
    ++ticks;
    EXPECT_TRUE(app.IsRunning());
    app.Quit();
    app.Quit();  // the shell and its base both ask
  });
  EXPECT_EQ(app.Exec(), 0);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(app.IsRunning());
  EXPECT_TRUE(app.QuitRequested());
  // Asked to quit before the loop ever ran: Exec returns at once.
  EXPECT_EQ(app.Exec(), 0);
}

TEST(App, IsThePlatformsApplicationClass) {
  auto app = std::make_shared<gui::APP>();
  EXPECT_EQ(app->ClassName(), rt::Symbol("APP"));
  EXPECT_TRUE(app->IsInstanceOf("APP"));
  EXPECT_TRUE(app->hasMethod("EXEC"));
  app->send("QUIT");
  EXPECT_TRUE(app->QuitRequested());
  // EXEC sent by name returns 0 at once, because QUIT has already set the quit request.
  EXPECT_EQ(app->send("EXEC").AsInteger(), 0);
}

TEST(App, ProcessEventsHandlesWhatWaits) {
  gui::APP app;
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  app.ProcessEvents();
  EXPECT_TRUE(ran);
}
