#pragma once
// The printers of this machine, as Windows' spooler lists them for its
// programs. Linux prints through CUPS: its client programs lpstat and
// lpoptions name the printers, their device addresses and the user's
// default printer, and set that default. Every use goes through the
// installed PrintSpooler, the CUPS one unless a test put another in place,
// so that no test ever asks, changes or waits for a real printing system.
//
// Names and ports are Windows-1252, as everywhere in the system; a printer
// whose name Windows-1252 cannot spell is left out. A printer's port is its
// device address without user name or password, commas written as "%2C",
// so that it fits a comma-separated ini value and shows no secret.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform::os {

struct PrinterInfo {
  std::string name;
  std::string port;
  friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

struct PrinterList {
  std::vector<PrinterInfo> printers;  // in the spooler's order
  std::string defaultPrinter;         // empty when there is none
};

class PrintSpooler {
 public:
  virtual ~PrintSpooler() = default;
  // The printers and the default printer; fails when the printing system
  // cannot be asked (not installed, not running, not answering in time).
  virtual Result<PrinterList> Printers() = 0;
  // Makes the printer the user's default.
  virtual Status SetDefaultPrinter(std::string_view name) = 0;
};

// The installed spooler.
PrintSpooler& GetPrintSpooler();
// The CUPS spooler with the client programs found along PATH.
PrintSpooler& SystemPrintSpooler();

// Installs a spooler for the lifetime of this object.
class ScopedPrintSpooler {
 public:
  explicit ScopedPrintSpooler(PrintSpooler& spooler);
  ~ScopedPrintSpooler();
  ScopedPrintSpooler(const ScopedPrintSpooler&) = delete;
  ScopedPrintSpooler& operator=(const ScopedPrintSpooler&) = delete;

 private:
  PrintSpooler* previous_;
};

// How long one CUPS client program may take before it is given up.
inline constexpr int kSpoolerTimeLimitMs = 5000;

// CUPS through its client programs, started without a shell
// (ProgramOutput, process.h): "lpstat -r" tells whether the scheduler runs,
// "lpstat -v" lists the printers with their device addresses (none listed
// when it fails while the scheduler runs: CUPS fails it for an empty list),
// "lpstat -d" names the default, "lpoptions -d" sets it.
class CupsPrintSpooler : public PrintSpooler {
 public:
  explicit CupsPrintSpooler(std::string lpstat = "lpstat", std::string lpoptions = "lpoptions",
                            int timeLimitMs = kSpoolerTimeLimitMs);

  Result<PrinterList> Printers() override;
  // Refuses, without starting anything, a name that is no CUPS printer
  // name (empty, beginning with "-", holding a blank, a control character
  // or one of / \ # ' ").
  Status SetDefaultPrinter(std::string_view name) override;

 private:
  std::string lpstat_;
  std::string lpoptions_;
  int timeLimitMs_;
};

// Answers from a list it was given (nullopt: the printing system cannot be
// asked) and records the defaults it is told to set, which it then reports.
class FixedPrintSpooler : public PrintSpooler {
 public:
  Result<PrinterList> Printers() override {
    ++asked;
    if (!list) return Status(ErrorCode::kGeneralFailure, "Kein Drucksystem");
    return *list;
  }
  Status SetDefaultPrinter(std::string_view name) override {
    defaultsSet.emplace_back(name);
    if (setResult.ok() && list) list->defaultPrinter = std::string(name);
    return setResult;
  }

  std::optional<PrinterList> list;
  Status setResult;
  std::vector<std::string> defaultsSet;
  int asked = 0;
};

// The readers of the client programs' answers (UTF-8, as LC_ALL=C gives
// them): the printers of "lpstat -v" ("device for NAME: ADDRESS" lines)
// and the default of "lpstat -d" ("system default destination: NAME", an
// instance after "/" dropped; the empty text for "no system default
// destination").
std::vector<PrinterInfo> ParseLpstatDevices(std::string_view output);
std::string ParseLpstatDefault(std::string_view output);

// A device address as a port: user name and password removed, commas
// written as "%2C".
std::string PortOfDeviceAddress(std::string_view address);

}  // namespace platform::os
