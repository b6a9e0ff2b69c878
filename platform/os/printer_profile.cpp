#include "platform/os/printer_profile.h"

#include <string>
#include <vector>

#include "platform/os/printers.h"
#include "platform/os/private_profile.h"
#include "platform/runtime/strings.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

constexpr std::string_view kPorts = "PrinterPorts";

bool FitsAnEntry(const PrinterInfo& printer) {
  const std::string& name = printer.name;
  if (name.empty() || name.find_first_of(",=\\") != std::string::npos || name.front() == '[' || name.front() == ';')
    return false;
  return IsStorableProfileValue(name) && IsStorableProfileValue(printer.port);
}

// The key names of a section, in file order.
std::vector<std::string> KeysOf(std::string_view section, std::string_view fileName) {
  std::vector<char> buffer(1 << 16);
  const std::size_t length = GetPrivateProfileString(section, std::nullopt, "", buffer, fileName);
  std::vector<std::string> keys;
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (buffer[i] != '\0') continue;
    if (i > start) keys.emplace_back(buffer.data() + start, i - start);
    start = i + 1;
  }
  return keys;
}

}  // namespace

Status UpdatePrinterProfile(std::string_view iniFileName) {
  auto list = GetPrintSpooler().Printers();
  if (!list) return list.status();

  std::vector<PrinterInfo> printers;
  for (const PrinterInfo& printer : list->printers) {
    if (!FitsAnEntry(printer)) continue;
    // Windows knows a printer name once, whatever its case.
    bool known = false;
    for (const PrinterInfo& p : printers) known = known || rt::Upper(p.name) == rt::Upper(printer.name);
    if (!known) printers.push_back(printer);
  }

  Status status;
  auto keep = [&status](Status s) {
    if (status.ok() && !s.ok()) status = std::move(s);
  };
  for (const std::string& key : KeysOf(kPorts, iniFileName)) {
    bool listed = false;
    for (const PrinterInfo& p : printers) listed = listed || rt::Upper(p.name) == rt::Upper(key);
    if (!listed) keep(WritePrivateProfileString(kPorts, key, std::nullopt, iniFileName));
  }
  const std::string driver(kSpoolerDriver);
  for (const PrinterInfo& p : printers)
    keep(WritePrivateProfileString(kPorts, p.name, driver + "," + p.port, iniFileName));

  if (!list->defaultPrinter.empty()) {
    for (const PrinterInfo& p : printers) {
      if (rt::Upper(p.name) != rt::Upper(list->defaultPrinter)) continue;
      keep(WritePrivateProfileString("Windows", "Device", p.name + "," + driver + "," + p.port, iniFileName));
      break;
    }
  }
  return status;
}

}  // namespace platform::os
