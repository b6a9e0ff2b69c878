#include "platform/os/printers.h"

#include "platform/os/process.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/text.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

PrintSpooler*& InstalledSpooler() {
  static PrintSpooler* spooler = &SystemPrintSpooler();
  return spooler;
}

// The lines of a text, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsCupsName(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.size() > 127) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '#' || c == '\'' || c == '"') return false;
  }
  return true;
}

}  // namespace

PrintSpooler& GetPrintSpooler() { return *InstalledSpooler(); }

PrintSpooler& SystemPrintSpooler() {
  static CupsPrintSpooler spooler;
  return spooler;
}

ScopedPrintSpooler::ScopedPrintSpooler(PrintSpooler& spooler) : previous_(InstalledSpooler()) { InstalledSpooler() = &spooler; }
ScopedPrintSpooler::~ScopedPrintSpooler() { InstalledSpooler() = previous_; }

std::string PortOfDeviceAddress(std::string_view address) {
  std::string port(address);
  const auto scheme = port.find("://");
  if (scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto end = port.find_first_of("/?#", start);
    const auto authority = port.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto at = authority.rfind('@');
    if (at != std::string::npos) port.erase(start, at + 1);
  }
  std::string out;
  for (const char c : port) {
    if (c == ',') {
      out += "%2C";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<PrinterInfo> ParseLpstatDevices(std::string_view output) {
  static constexpr std::string_view kLead = "device for ";
  std::vector<PrinterInfo> printers;
  for (std::string_view line : Lines(output)) {
    if (line.substr(0, kLead.size()) != kLead) continue;
    line.remove_prefix(kLead.size());
    // A printer name holds no blank: the first ": " ends it.
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0) continue;
    auto name = rt::Utf8ToCp1252Strict(line.substr(0, colon));
    auto address = rt::Utf8ToCp1252Strict(Trimmed(line.substr(colon + 2)));
    if (!name || !address) continue;
    printers.push_back({std::move(*name), PortOfDeviceAddress(*address)});
  }
  return printers;
}

std::string ParseLpstatDefault(std::string_view output) {
  static constexpr std::string_view kLead = "system default destination: ";
  for (std::string_view line : Lines(output)) {
    if (line.substr(0, kLead.size()) != kLead) continue;
    std::string_view name = Trimmed(line.substr(kLead.size()));
    name = name.substr(0, name.find('/'));
    auto spelled = rt::Utf8ToCp1252Strict(name);
    return spelled ? *spelled : std::string();
  }
  return {};
}

CupsPrintSpooler::CupsPrintSpooler(std::string lpstat, std::string lpoptions, int timeLimitMs)
    : lpstat_(std::move(lpstat)), lpoptions_(std::move(lpoptions)), timeLimitMs_(timeLimitMs) {}

Result<PrinterList> CupsPrintSpooler::Printers() {
  auto scheduler = ProgramOutput({lpstat_, "-r"}, timeLimitMs_);
  if (!scheduler) return scheduler.status();
  bool running = false;
  for (std::string_view line : Lines(*scheduler)) running = running || Trimmed(line) == "scheduler is running";
  if (!running) return Status(ErrorCode::kGeneralFailure, "Das Drucksystem CUPS läuft nicht"_a);

  PrinterList list;
  if (auto devices = ProgramOutput({lpstat_, "-v"}, timeLimitMs_)) list.printers = ParseLpstatDevices(*devices);
  if (auto destination = ProgramOutput({lpstat_, "-d"}, timeLimitMs_))
    list.defaultPrinter = ParseLpstatDefault(*destination);
  return list;
}

Status CupsPrintSpooler::SetDefaultPrinter(std::string_view name) {
  if (!IsCupsName(name))
    return Status(ErrorCode::kInvalidName, "Kein gültiger Druckername: "_a + std::string(name));
  auto done = ProgramOutput({lpoptions_, "-d", std::string(name)}, timeLimitMs_);
  if (!done) return done.status();
  return {};
}

}  // namespace platform::os
