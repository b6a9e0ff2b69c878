#include "program/app/main_loop.h"

#include "program/app/app_object.h"

namespace quorvell {
namespace {

MainLoop*& InstalledMainLoop() {
  static MainLoop* loop = nullptr;
  return loop;
}

}  // namespace

void RunMainLoop(MYAPP& app) {
  if (MainLoop* loop = InstalledMainLoop()) {
    loop->Run(app);
  } else {
    app.Exec();
  }
}

ScopedMainLoop::ScopedMainLoop(MainLoop& loop) : previous_(InstalledMainLoop()) { InstalledMainLoop() = &loop; }

ScopedMainLoop::~ScopedMainLoop() { InstalledMainLoop() = previous_; }

}  // namespace quorvell
