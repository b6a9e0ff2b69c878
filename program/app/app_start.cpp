/*
 * Drives the program's life from creation to shutdown. The free START creates the application
 * object and installs it globally, then hands over to MYAPP::START, which runs the whole sequence
 * and returns only when the program ends. PlaceShell sizes and shows the shell window.
 * ServeInstanceChannel lets a later start find this one by title and bring it forward. TTOS turns
 * an hh:mm:ss text into seconds.
 */
#include "program/app/app_start.h"

#include "library/dialogs/window_functions.h"
#include "library/shell/win_shell_abstract.h"
#include "library/util/document_display.h"
#include "library/util/ini_file.h"
#include "library/util/message_box.h"
#include "platform/gui/event.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_object.h"
#include "program/app/main_loop.h"

namespace quorvell {

namespace gui = platform::gui;
namespace rt = platform::runtime;

std::shared_ptr<MYAPP> START() {
  auto app = std::make_shared<MYAPP>();
  // Installed before START runs, so code reached during START finds the object through
  // GetMyAppObject.
  rt::SetMyAppObject(app);
  app->START();
  return app;
}

void PlaceShell(gui::Window& shell, int screenWidth) {
  if (screenWidth < 812) {
    shell.Show(gui::SW_SHOWNORMAL);
    return;
  }
  // The origin set here is replaced by the centring that follows.
  shell.SetSize({812, 615});
  shell.SetOrigin({100, 90});
  tessaral::CenterWindow(&shell);
  shell.Show();
}

long TTOS(std::string_view time) {
  // Positions are 1-based: "08:30:15" gives 8*3600 + 30*60 + 15 = 30615.
  auto number = [&](long start) { return rt::Val(rt::SubStr(time, start, 2)).AsInteger(); };
  return static_cast<long>(number(1) * 3600 + number(4) * 60 + number(7));
}

void MYAPP::ServeInstanceChannel(gui::Window& shell) {
  // The handlers hold a WindowRef, so once the shell is gone they answer an empty caption and
  // bring nothing forward.
  gui::WindowRef ref(&shell);
  instanceServer_ = std::make_unique<gui::InstanceServer>(gui::InstanceServer::Handlers{
      [ref] {
        gui::Window* w = ref.Get();
        return w != nullptr && !w->IsDestroyed() ? w->Caption() : std::string();
      },
      [ref] {
        if (gui::Window* w = ref.Get(); w != nullptr && !w->IsDestroyed()) w->ToForeground();
      }});
  // Another program that answers there already keeps the channel.
  if (!instanceServer_->Listen(gui::InstanceChannel())) instanceServer_.reset();
}

void MYAPP::START() {
  // Keeps the object alive for the whole start; weak_from_this requires that a shared_ptr already
  // owns it.
  auto keep = weak_from_this().lock();
  SETGLOBALS();

  if (!tessaral::TRUEOK(oIni->GetString("System", "CheckStartAus"))) {
    const gui::TopLevelWindow running = tessaral::GetPreviousInstance(kShellTitlePrefix + caption);
    if (!running.IsNull()) {
      tessaral::Info__(proName + " läuft bereits!"_a);
      ProcessEvents();
      // Raised, made the foreground window, restored when minimised.
      running.ToForeground();
      ProcessEvents();
      // Ends before INITIALIZE, so no splash, shell or AXITGLOBALS run in this case.
      return;
    }
  }

  // Statements of more than a week ago are not wanted any more.
  tessaral::RemoveOldDocuments();
  INITIALIZE();

  // The application object is passed as the shell's owner.
  const rt::Value owner[] = {rt::Value(keep)};
  shell_ = std::dynamic_pointer_cast<gui::Window>(rt::ClassRegistry::Create(kShellClass, owner));
  if (!shell_) throw rt::RuntimeError("Das Hauptfenster (Klasse WINSHELL) kann nicht erstellt werden");
  PlaceShell(*shell_, tessaral::GetScreenX());
  ServeInstanceChannel(*shell_);

  if (ASKAGSB(shell_.get())) {
    if (shell_->hasMethod("STARTWINDOW")) shell_->send("STARTWINDOW");
    RunMainLoop(*this);
  }

  // Also after a refusal of the terms: the shell, shown already, closes.
  instanceServer_.reset();
  // The library shell's own CloseChildren is used when available; any other shell is asked by
  // name.
  if (auto* shell = dynamic_cast<tessaral::winShellAbstract*>(shell_.get())) {
    shell->CloseChildren();
  } else if (shell_->hasMethod("CLOSECHILDREN")) {
    shell_->send("CLOSECHILDREN");
  }
  gui::Event close{gui::WM_CLOSE};
  // The shell may already be destroyed after the main loop, so it is closed only if it still
  // exists.
  if (!shell_->IsDestroyed()) shell_->Close(close);
  shell_.reset();
  AXITGLOBALS();
}

}  // namespace quorvell
