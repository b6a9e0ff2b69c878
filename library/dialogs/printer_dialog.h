#pragma once
// The library's printer setup: lists the printers of win.ini's
// [PrinterPorts], shows the default printer of [Windows] Device, makes
// another printer the default ("Als Standard&drucker verwenden", or a click
// on its entry) and opens a printer's own setup ("&Optionen..."). The cancel
// button closes the dialog with 1, whatever its caption. dlgPrinter_wd
// builds the form from the template DLGPRINTER_WD; dlgPrinter fills and
// answers it.
//
// win.ini is this system's stand-in (WinIniFile); its printer entries are
// brought in step with the printing system when the dialog opens
// (platform/os/printer_profile.h), and a printer chosen as the default is
// also made the default of the printing system, as Windows does when a
// program writes Device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "library/util/ini_file.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawing.h"
#include "platform/gui/list_box.h"

namespace tessaral {

class dlgPrinter_wd : public dlgWindow {
 public:
  dlgPrinter_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGPRINTER_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // A click on an entry of a list box of the form (the window system's
  // selection change). The generated form only passes it on: the dialog
  // (dlgPrinter) overrides it to take the chosen printer.
  virtual void ListboxClick(Event& event) {}
  void ListBoxSelect(Event& event) override;

  std::shared_ptr<platform::gui::FONT> oFont;  // the label's font
  std::shared_ptr<txtStandard> oDCtxtPrinter;
  std::shared_ptr<platform::gui::ListBox> oDClstPrinter;
  std::shared_ptr<platform::gui::PushButton> oCCpshPrinter, oCCpshCancel, oCCpshOptions;
};

class dlgPrinter : public dlgPrinter_wd {
 public:
  explicit dlgPrinter(platform::runtime::Object* owner);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGPRINTER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The chosen printer's driver, name and port; empty while none is chosen.
  // They stay readable after the dialog has closed.
  std::string Driver() const;
  std::string Printer() const;
  std::string Device() const;
  // The position (from 1) of the chosen printer; 0 while none is chosen.
  std::uint16_t ChosenPrinter() const { return chosen_; }

  // Makes the selected printer the default; nothing while none is selected.
  void pshPrinter();
  // Opens the selected printer's setup; nothing while none is selected.
  void pshOptions();
  void pshCancel() { EndDialog(1); }

  void ListboxClick(Event& event) override;

  const std::vector<std::string>& PrinterNames() const { return names_; }
  const std::vector<std::string>& Drivers() const { return drivers_; }
  const std::vector<std::string>& Ports() const { return ports_; }

 private:
  std::string DeviceText(int position) const;

  std::vector<std::string> names_;
  std::vector<std::string> drivers_;
  std::vector<std::string> ports_;
  std::uint16_t chosen_ = 0;
  std::shared_ptr<WinIniFile> ini_;
};

}  // namespace tessaral
