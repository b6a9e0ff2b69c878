#pragma once
// The platform's printing device: one printer, named by a device text
// "NAME,DRIVER,PORT" as win.ini's Device holds it, whose setup dialog the
// user can open. The setup dialog goes through the installed presenter:
// the real one shows Qt's page setup for that printer (paper, orientation,
// margins; the printer's own options where the printing system offers
// them), tests install a recording one that shows nothing.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/runtime/object.h"

namespace platform::gui {

struct PrinterSetupRequest {
  std::string printer;  // Windows-1252
  std::string driver;
  std::string port;
  QWidget* owner = nullptr;  // none: a dialog without owner window
};

class PrinterSetupPresenter {
 public:
  virtual ~PrinterSetupPresenter() = default;
  // Shows the printer's setup modally; true when the user confirmed it.
  virtual bool Setup(const PrinterSetupRequest& request) = 0;
};

// The installed presenter: the real one unless a test put another in place.
PrinterSetupPresenter& GetPrinterSetupPresenter();

class ScopedPrinterSetupPresenter {
 public:
  explicit ScopedPrinterSetupPresenter(PrinterSetupPresenter& presenter);
  ~ScopedPrinterSetupPresenter();
  ScopedPrinterSetupPresenter(const ScopedPrinterSetupPresenter&) = delete;
  ScopedPrinterSetupPresenter& operator=(const ScopedPrinterSetupPresenter&) = delete;

 private:
  PrinterSetupPresenter* previous_;
};

// Qt's page setup dialog for the named printer, application-modal.
class QtPrinterSetupPresenter : public PrinterSetupPresenter {
 public:
  bool Setup(const PrinterSetupRequest& request) override;
};

// Records every setup asked for and answers with `confirm`.
class RecordingPrinterSetupPresenter : public PrinterSetupPresenter {
 public:
  bool Setup(const PrinterSetupRequest& request) override {
    requests.push_back(request);
    return confirm;
  }
  bool confirm = true;
  std::vector<PrinterSetupRequest> requests;
};

class PRINTINGDEVICE : public runtime::Object {
 public:
  // The device text is split at its first two commas; missing fields are
  // empty.
  explicit PRINTINGDEVICE(std::string device);

  static runtime::ClassInfo& StaticClass();  // "PRINTINGDEVICE"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  const std::string& Device() const { return device_; }
  const std::string& Printer() const { return printer_; }
  const std::string& Driver() const { return driver_; }
  const std::string& Port() const { return port_; }

  // Opens the printer's setup dialog, owned by the widget when one is
  // given; true when the user confirmed it. A device without a printer
  // name opens nothing and answers false.
  bool Setup(QWidget* owner = nullptr);

 private:
  std::string device_;
  std::string printer_;
  std::string driver_;
  std::string port_;
};

}  // namespace platform::gui
