#pragma once
// The library's MDI shell window. Around the platform's shell it keeps what
// a data application needs:
// - the registry of the child windows open in the shell, in the order they
//   registered (a window registered twice stands there twice), and the data
//   window that is active (the current child);
// - the refresh after a change: the sending data window is committed, then
//   every other registered data window is asked to refresh itself (each
//   decides whether it shows the same table file);
// - closing all children, counting and finding them by class, sending a
//   method to all of them;
// - the lists of tool-bar and status-bar controls that are enabled and
//   disabled together;
// - the three background modes of the MDI client (shell_background.h);
// - on closing, releasing all of this and asking the application object to
//   end its event loop.
//
// The registries hold references only: a window's life is the window
// system's; a registered window that is gone without unregistering no
// longer counts. Data windows take part by sending their shell, by name,
// REGISTERCHILD when made, SETCHILD with themselves on activation and
// without argument on deactivation, UNREGISTERCHILD when they close and
// UPDATECHILDREN after a field of their record changed. A data window is a
// window of the class DATAWINDOW or one derived from it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/picture.h"
#include "platform/gui/shell_window.h"

namespace tessaral {

using platform::gui::Window;
using platform::gui::WindowRef;
using platform::runtime::Symbol;

class winShellAbstract : public platform::gui::ShellWindow {
 public:
  // `owner`: the application object.
  explicit winShellAbstract(platform::runtime::Object* owner = nullptr);

  static platform::runtime::ClassInfo& StaticClass();  // "WINSHELLABSTRACT"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Asks every child to end (its ENDWINDOW with true), letting the window
  // system handle pending events after each attempt; a child that refuses
  // stays. True when no child is left registered.
  bool CloseChildren();
  // Asks every registered child whether it may close (its QueryClose, with
  // the questions it asks), in order, closing none; false at the first
  // that refuses, whose answer leaves every window open and as it was (one
  // that hid itself when asked shows again).
  bool QueryCloseChildren();
  // Closes every registered child without asking it again (its Close), for
  // an end whose QueryCloseChildren had every child's agreement: no
  // question comes twice, and what a child's question settled (a claim
  // file saved, an edit dropped) is what its close acts on. True when no
  // child is left registered.
  bool CloseAgreedChildren();
  // The number of registered children, or of those whose class is exactly
  // `className` (derived classes do not count).
  int CountChild(std::optional<Symbol> className = std::nullopt) const;
  // The active data window; null when none is.
  Window* CurrentChild() const { return OCURRENTCHILD_.Get(); }
  // ENABLE or DISABLE to every registered control of the list, in order.
  void DisableStatusbarControls();
  void DisableToolbarControls();
  void EnableStatusbarControls();
  void EnableToolbarControls();
  // The first registered child of exactly that class; null when none is,
  // and without a class.
  Window* FirstChild(std::optional<Symbol> className = std::nullopt) const;
  // The last registered child of exactly that class; without a class the
  // next-to-last registered child (null with fewer than two).
  Window* LastChild(std::optional<Symbol> className = std::nullopt) const;
  void RegisterChild(Window& window);
  void RegisterStatusbarControl(Window& control);
  void RegisterToolbarControl(Window& control);
  // Sends the method, without arguments, to every registered child that
  // has it.
  void SendToChildren(Symbol method);
  // The current child; null clears it. Anything but a data window is a
  // RuntimeError.
  void SetChild(Window* window = nullptr);
  // Remove the first entry that is this very window; nothing when absent.
  void UnregisterChild(const Window& window);
  void UnregisterStatusbarControl(const Window& control);
  void UnregisterToolbarControl(const Window& control);
  // Commits the sender (its COMMIT); only when that succeeds, sends REFRESH
  // with the sender to every other registered data window that has it.
  void UpdateChildren(Window& sender);

  // The background modes of the MDI client (shell_background.h).
  void ShellWithGradient(const std::string& caption = "Gradient Fill");
  void ShellWithTexturedBitmap(const std::string& caption = "Textured Bitmaps");
  void ShellWithCentredBitMap();

  // Releases the background bitmap, the current child and the lists, asks
  // the application object to end its event loop, then closes the window.
  void Close(platform::gui::Event& event) override;

  // The registered children in order (gone windows left out).
  std::vector<Window*> Children() const;
  std::vector<Window*> ToolbarControls() const;
  std::vector<Window*> StatusbarControls() const;
  // The bitmap of the textured and centred modes; null until one loads.
  std::shared_ptr<platform::gui::BITMAP> BackgroundBitmap() const { return HBACKGROUND_; }

 protected:
  std::vector<WindowRef> ACHILDREN_;
  WindowRef OCURRENTCHILD_;
  std::vector<WindowRef> ATOOLBARCONTROLS_;
  std::vector<WindowRef> ASTATUSBARCONTROLS_;
  std::shared_ptr<platform::gui::BITMAP> HBACKGROUND_;

 private:
  // Loads the bitmap "bmpBackground" of the library's resources.
  void LoadBackground();
  // Ends every registered child with `end` (true: it closed), letting the
  // window system handle pending events after each; true when none is left.
  bool EndChildren(const std::function<bool(Window&)>& end);
  bool closed_ = false;
};

}  // namespace tessaral
