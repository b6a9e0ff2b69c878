/*
 * Fills and answers the printer dialog from win.ini. The constructor reads each [PrinterPorts] key
 * into three parallel vectors (name, plus Token 1 and Token 2 of its value as driver and port) and
 * a list entry. It then selects the entry named like [Windows] Device. chosen_ is a position from
 * 1 into those vectors, 0 for none, and the Driver, Printer and Device getters read through it.
 * pshPrinter writes the selection back to Device and asks the spooler to make it the default;
 * pshOptions opens that printer's own setup.
 */
#include "library/dialogs/printer_dialog.h"

#include "library/dialogs/form_controls.h"
#include "library/util/tokens.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/printing_device.h"
#include "platform/os/printer_profile.h"
#include "platform/os/printers.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

using platform::data::HyperLabel;
using platform::gui::PushButton;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Object;

constexpr const char* kPorts = "PrinterPorts";
constexpr const char* kWindows = "Windows";

// A list entry and the default-printer line: the name, " an " and the port.
std::string EntryText(const std::string& name, const std::string& port) { return name + " an " + port; }

}  // namespace

// ------------------------------------------------------------ dlgPrinter_wd

dlgPrinter_wd::dlgPrinter_wd(Object* owner, const Value& extra)
    : dlgWindow(owner, ResourceId::Library("DLGPRINTER_WD"), true) {
  PreInit(owner, extra);
  oFont = std::make_shared<platform::gui::FONT>(platform::gui::FontFamily::Any, 8, "MS Sans Serif");
  oDCtxtPrinter = BindControl<txtStandard>(*this, 101, "TXTPRINTER", "Druckername");
  oDCtxtPrinter->SetFont(oFont);
  oDClstPrinter = BindControl<platform::gui::ListBox>(*this, 103, "LSTPRINTER", "");
  oCCpshPrinter = BindControl<PushButton>(*this, 104, "PSHPRINTER", "Als Standard&drucker verwenden");
  oCCpshCancel = BindControl<PushButton>(*this, 107, "PSHCANCEL", "&Abbrechen");
  oCCpshOptions = BindControl<PushButton>(*this, 108, "PSHOPTIONS", "&Optionen...");
  SetCaption("Druckereinrichtung");
  PostInit(owner, extra);
}

ClassInfo& dlgPrinter_wd::StaticClass() {
  static ClassInfo info("DLGPRINTER_WD", &dlgWindow::StaticClass());
  return info;
}

// A selection change goes on to ListboxClick, which dlgPrinter overrides, so selecting an entry
// makes that printer the default at once.
void dlgPrinter_wd::ListBoxSelect(Event& event) {
  dlgWindow::ListBoxSelect(event);
  ListboxClick(event);
}

// --------------------------------------------------------------- dlgPrinter

dlgPrinter::dlgPrinter(Object* owner) : dlgPrinter_wd(owner, Value()) {
  ini_ = std::make_shared<WinIniFile>();
  // What Windows' spooler keeps in win.ini, the printing system is asked
  // for now; when it cannot be asked, win.ini stays as it is.
  (void)platform::os::UpdatePrinterProfile(ini_->FullPath());

  // The three vectors grow together, so index i in each belongs to the same printer and to list
  // entry i + 1.
  const platform::runtime::ArrayRef keys = ini_->GetSection(kPorts);
  std::vector<std::string> entries;
  for (const Value& key : *keys) {
    const std::string name = key.AsString();
    const std::string value = ini_->GetString(kPorts, name);
    names_.push_back(name);
    drivers_.push_back(Token(value, 1));
    ports_.push_back(Token(value, 2));
    entries.push_back(EntryText(name, ports_.back()));
  }
  for (const std::string& entry : entries) oDClstPrinter->AddItem(entry);

  // Device holds name, driver and port in the order DeviceText writes them, so Token 3 is the
  // port. Without a port the label shows "(Kein)".
  const std::string device = ini_->GetString(kWindows, "Device");
  const std::string defaultName = Token(device, 1);
  const std::string defaultPort = Token(device, 3);
  oDCtxtPrinter->SetCaption(defaultPort.empty() ? "(Kein)" : EntryText(defaultName, defaultPort));

  // The default printer's entry: the one of the same name (printer names
  // know no case). A name that is only the beginning of another's, or no
  // name at all, finds nothing.
  int found = 0;
  // found counts from 1 and 0 means no match. For example, a match on the third name gives 3, and
  // Printer() then reads names_[2].
  if (!defaultName.empty()) {
    for (std::size_t i = 0; i < names_.size() && found == 0; ++i)
      if (platform::runtime::Upper(names_[i]) == platform::runtime::Upper(defaultName)) found = static_cast<int>(i) + 1;
  }
  oDClstPrinter->SetCurrentItemNo(found);
  // Without a match, chosen_ keeps 0, so the getters answer empty strings until pshPrinter runs.
  if (found != 0) chosen_ = static_cast<std::uint16_t>(found);
}

ClassInfo& dlgPrinter::StaticClass() {
  static ClassInfo info = platform::runtime::ClassTable("DLGPRINTER", &dlgPrinter_wd::StaticClass())
                              .Def<&dlgPrinter::pshPrinter>("PSHPRINTER")
                              .Def<&dlgPrinter::pshOptions>("PSHOPTIONS")
                              .Def<&dlgPrinter::pshCancel>("PSHCANCEL")
                              .Prop<&dlgPrinter::Driver>("DRIVER")
                              .Prop<&dlgPrinter::Printer>("PRINTER")
                              .Prop<&dlgPrinter::Device>("DEVICE");
  return info;
}

// Each getter reads index chosen_ - 1. chosen_ is only set from a match or from a position checked
// against names_.size().
std::string dlgPrinter::Driver() const { return chosen_ == 0 ? std::string() : drivers_[chosen_ - 1]; }
std::string dlgPrinter::Printer() const { return chosen_ == 0 ? std::string() : names_[chosen_ - 1]; }
std::string dlgPrinter::Device() const { return chosen_ == 0 ? std::string() : ports_[chosen_ - 1]; }

// Takes a position from 1 and checks no range, so callers test it first. For example, position 2
// gives names_[1] + "," + drivers_[1] + "," + ports_[1].
std::string dlgPrinter::DeviceText(int position) const {
  const auto i = static_cast<std::size_t>(position - 1);
  return names_[i] + "," + drivers_[i] + "," + ports_[i];
}

void dlgPrinter::pshPrinter() {
  if (IsDestroyed()) return;
  const int position = oDClstPrinter->CurrentItemNo();
  // A position of 0 or one past the printers means nothing is selected; the dialog then stays as
  // it is.
  if (position < 1 || static_cast<std::size_t>(position) > names_.size()) return;
  chosen_ = static_cast<std::uint16_t>(position);
  // Device is written before the spooler call. The spooler's answer is ignored, so win.ini changes
  // even when the platform refuses.
  ini_->WriteString(kWindows, "Device", DeviceText(position));
  (void)platform::os::GetPrintSpooler().SetDefaultPrinter(names_[chosen_ - 1]);
  oDCtxtPrinter->SetCaption(EntryText(names_[chosen_ - 1], ports_[chosen_ - 1]));
  // The changed caption marks that something was changed; the button still ends the dialog with 1.
  oCCpshCancel->SetCaption("&Schließen"_a);
  oCCpshCancel->SetFocus();
}

void dlgPrinter::pshOptions() {
  if (IsDestroyed()) return;
  const int position = oDClstPrinter->CurrentItemNo();
  if (position < 1 || static_cast<std::size_t>(position) > names_.size()) return;
  // The device is built from the same "name,driver,port" text that Device would hold.
  platform::gui::PRINTINGDEVICE device(DeviceText(position));
  device.Setup(Handle());
  if (IsDestroyed()) return;  // the owner went while the setup was open
  oDClstPrinter->SetFocus();
  oCCpshCancel->SetCaption("&Schließen"_a);
}

void dlgPrinter::ListboxClick(Event& event) {
  dlgPrinter_wd::ListboxClick(event);
  // Only the printer list sets the default; selections in other list boxes stop at the base.
  if (event.control == oDClstPrinter.get()) pshPrinter();
}

}  // namespace tessaral
