#pragma once
// The application's main event loop goes through one seam: the real loop
// runs the platform's event loop until the application is asked to quit;
// tests install a loop that plays the user's part and returns, so no test
// waits on the event loop.

namespace quorvell {

class MYAPP;

class MainLoop {
 public:
  virtual ~MainLoop() = default;
  // Runs until the application is asked to quit.
  virtual void Run(MYAPP& app) = 0;
};

// Runs the installed loop; without one, the application's event loop.
void RunMainLoop(MYAPP& app);

// Installs a loop for the lifetime of this object.
class ScopedMainLoop {
 public:
  explicit ScopedMainLoop(MainLoop& loop);
  ~ScopedMainLoop();
  ScopedMainLoop(const ScopedMainLoop&) = delete;
  ScopedMainLoop& operator=(const ScopedMainLoop&) = delete;

 private:
  MainLoop* previous_;
};

}  // namespace quorvell
