#include "program/app/main_loop.h"

#include "program/app/app_object.h"

namespace quorvell {
namespace {

MainLoop*& Installed() {
  static MainLoop* loop = nullptr;
  return loop;
}

}  // namespace

void RunMainLoop(MYAPP& app) {
  if (MainLoop* loop = Installed()) {
    loop->Run(app);
  } else {
    app.Exec();
  }
}

ScopedMainLoop::ScopedMainLoop(MainLoop& loop) : previous_(Installed()) { Installed() = &loop; }

ScopedMainLoop::~ScopedMainLoop() { Installed() = previous_; }

}  // namespace quorvell
