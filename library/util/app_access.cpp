/*
 * Bridges library calls to the run time. SET2 reads and writes the process-wide settings through a
 * table of getter and setter pairs keyed by setting number. A few numbers are handled directly,
 * and those above 100 go to the driver. RunApp splits a command line and waits for the program,
 * while YieldMessageLoop and Memory_ both just drain the pending events.
 */
#include "library/util/app_access.h"

#include <functional>
#include <map>

#include "platform/gui/event_pump.h"
#include "platform/os/process.h"
#include "platform/runtime/driver_info.h"
#include "platform/runtime/settings.h"

namespace tessaral {
namespace {

namespace os = platform::os;
namespace rt = platform::runtime;
using rt::Value;

// One setting: how to read it, and how to apply a new value; a value of
// another kind (nil among them) leaves the setting as it is.
struct Setting {
  std::function<Value(const rt::Settings&)> get;
  std::function<void(rt::Settings&, const Value&)> set;
};

// Binds a member pointer once, so a table entry reads and writes that field of whichever Settings
// object it is given.
Setting Logical(bool rt::Settings::*member) {
  return {[member](const rt::Settings& s) { return Value(s.*member); },
          [member](rt::Settings& s, const Value& v) {
            if (v.IsLogical()) s.*member = v.AsLogical();
          }};
}

Setting Number(int rt::Settings::*member) {
  return {[member](const rt::Settings& s) { return Value(s.*member); },
          [member](rt::Settings& s, const Value& v) {
            // Any numeric value is accepted; its AsInteger result is narrowed to int.
            if (v.IsNumeric()) s.*member = static_cast<int>(v.AsInteger());
          }};
}

Setting Text(std::string rt::Settings::*member) {
  return {[member](const rt::Settings& s) { return Value(s.*member); },
          [member](rt::Settings& s, const Value& v) {
            if (v.IsString()) s.*member = v.AsString();
          }};
}

const std::map<std::int64_t, Setting>& SettingTable() {
  using S = rt::Settings;
  // Built once on first use; numbers missing here fall through to nil in SET2.
  static const std::map<std::int64_t, Setting> settings = {
      {1, Logical(&S::exact)},          {2, Logical(&S::fixed)},        {3, Number(&S::decimals)},
      {4, Text(&S::dateFormat)},        {5, Number(&S::epoch)},         {6, Text(&S::searchPath)},
      {7, Text(&S::defaultFolder)},     {8, Logical(&S::exclusive)},    {9, Logical(&S::softSeek)},
      {10, Logical(&S::unique)},        {11, Logical(&S::deletedHidden)}, {39, Number(&S::digits)},
      {41, Logical(&S::hpLocking)},     {44, Logical(&S::ansi)},        {46, Number(&S::lockRetries)},
  };
  return settings;
}

}  // namespace

void YieldMessageLoop(QWidget* /*window*/) { platform::gui::ProcessPendingEvents(); }

Value SET2(const Value& setting, const Value& newValue) {
  if (!setting.IsNumeric()) return {};
  const std::int64_t number = setting.AsInteger();
  // Forwarded with the new value as given, before any kind check.
  if (number > 100) return rt::DriverInfo(number, newValue);
  rt::Settings& settings = rt::ProcessSettings();
  switch (number) {
    case 13:
      return Value(true);
    case 98:
      if (newValue.IsLogical()) settings.collation = newValue.AsLogical() ? rt::Collation::Locale : rt::Collation::ClassicBytes;
      return {};
    case 99:
      if (newValue.IsLogical()) settings.windowsFormats = newValue.AsLogical();
      return {};
    default:
      break;
  }
  const auto found = SettingTable().find(number);
  if (found == SettingTable().end()) return {};
  // Read before the write, so the answer is the old value; a nil or mismatched new value only
  // reads.
  Value previous = found->second.get(settings);
  found->second.set(settings, newValue);
  return previous;
}

bool RunApp(std::string_view commandLine) {
  const std::vector<std::string> argv = os::SplitCommandLine(commandLine);
  // A command line that splits into nothing starts no process and answers false.
  if (argv.empty()) return false;
  return static_cast<bool>(os::StartProcess(argv, os::Wait::kUntilEnd));
}

void Memory_() { platform::gui::ProcessPendingEvents(); }

}  // namespace tessaral
