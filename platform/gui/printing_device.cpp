/*
 * Splits a device text into printer, driver and port, and opens the printer's setup through a
 * presenter held in a process-wide slot. ScopedPrinterSetupPresenter swaps another presenter in
 * for its lifetime and puts the previous one back when destroyed.
 */
#include "platform/gui/printing_device.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QThread>

#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"

namespace platform::gui {

namespace {

// Returns the slot itself so the scoped swap can assign it; it starts at a static Qt presenter.
PrinterSetupPresenter*& InstalledPrinterSetup() {
  static QtPrinterSetupPresenter real;
  static PrinterSetupPresenter* presenter = &real;
  return presenter;
}

}  // namespace

PrinterSetupPresenter& GetPrinterSetupPresenter() { return *InstalledPrinterSetup(); }

ScopedPrinterSetupPresenter::ScopedPrinterSetupPresenter(PrinterSetupPresenter& presenter)
    : previous_(InstalledPrinterSetup()) {
  InstalledPrinterSetup() = &presenter;
}

// Because each destructor restores the pointer it saved, nested swaps must end in the reverse
// order of their creation.
ScopedPrinterSetupPresenter::~ScopedPrinterSetupPresenter() { InstalledPrinterSetup() = previous_; }

bool QtPrinterSetupPresenter::Setup(const PrinterSetupRequest& request) {
  // With no application, or when called off the GUI thread, this answers false without showing a
  // dialog.
  if (qApp == nullptr || QThread::currentThread() != qApp->thread()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(ToQString(request.printer));
  QPageSetupDialog dialog(&printer, request.owner);
  dialog.setWindowModality(Qt::ApplicationModal);
  return dialog.exec() == QDialog::Accepted;
}

PRINTINGDEVICE::PRINTINGDEVICE(std::string device) : device_(std::move(device)) {
  const auto first = device_.find(',');
  printer_ = device_.substr(0, first);
  if (first == std::string::npos) return;
  const auto second = device_.find(',', first + 1);
  // Example: "Laser,drv,LPT1:" gives printer "Laser", driver "drv" and port "LPT1:". "Laser,drv"
  // leaves the port empty, and any further commas stay in the port.
  driver_ = device_.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) port_ = device_.substr(second + 1);
}

namespace {

// SETUP by name opens the dialog without an owner window.
bool SetupByName(PRINTINGDEVICE& d) { return d.Setup(); }

}  // namespace

runtime::ClassInfo& PRINTINGDEVICE::StaticClass() {
  static runtime::ClassInfo info =
      runtime::ClassTable("PRINTINGDEVICE", &runtime::Object::StaticClass()).Def<&SetupByName>("SETUP");
  return info;
}

bool PRINTINGDEVICE::Setup(QWidget* owner) {
  if (printer_.empty()) return false;
  return GetPrinterSetupPresenter().Setup({printer_, driver_, port_, owner});
}

}  // namespace platform::gui
