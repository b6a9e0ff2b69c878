/*
 * Developer aids that write to files and to the debug output. Dump builds one line from Transform
 * or DumpText and appends it to DUMP.TXT, and dbdump passes each of its lines through Dump.
 * OutToFile appends to QV.LOG. dOut_ turns values into tagged lines with DebugLine and sends them
 * through OutputDebugString32, which cuts each text at its first zero byte. Sleep__ keeps the
 * window events moving while it waits; Wait__ beeps and waits for a key or mouse button to be
 * released.
 */
#include "library/util/debug_log.h"

#include <string>

#include "library/util/calendar.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/gui/event_pump.h"
#include "platform/gui/input_wait.h"
#include "platform/os/debug.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/object.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;
using rt::Type;
using rt::Value;

namespace {

constexpr std::string_view kDumpFile = "DUMP.TXT";
constexpr std::string_view kLogFile = "QV.LOG";
// Used for QV.LOG and the debug lines; DUMP.TXT lines end with a carriage return alone.
constexpr std::string_view kCrLf = "\r\n";

// Between two looks at the clock the pause hands the processor back for a
// moment instead of spinning.
constexpr std::uint32_t kSleepSliceMs = 10;

// A number with its decimals and the decimal separator of the process
// settings, without blanks.
std::string NumberText(const Value& value) { return rt::FormatNumber(value.AsNumber(), value.Decimals()); }

// Spelled with capitals only at the start; DebugLine writes "TRUE" and "FALSE".
std::string TrueFalse(bool value) { return value ? "True" : "False"; }

std::string DumpText(const Value& value) {
  switch (value.type()) {
    case Type::Array:
      return "** DUMP(array[" + std::to_string(value.AsArray()->size()) + "]) **";
    case Type::CodeBlock:
      return "** DUMP(block) **";
    case Type::String:
      return value.AsString();
    case Type::Date:
      return sDate(value);
    case Type::Logical:
      return TrueFalse(value.AsLogical());
    case Type::Integer:
    case Type::Float:
      return NumberText(value);
    case Type::Object:
      return "** DUMP(object) **";
    case Type::Nil:
      return "** DUMP(nul) **";
    case Type::Symbol:
      return std::string(value.AsSymbol().Name());
  }
  // A type outside the cases above gives the empty text.
  return {};
}

std::string RightAligned(std::size_t number, std::size_t width) {
  std::string text = std::to_string(number);
  // Pads on the left with blanks: 4 at width 3 gives "  4".
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The debug line of one value without its line end; nil is "NIL".
std::string DebugLine(const Value& value) {
  switch (value.type()) {
    case Type::Nil:
      return "NIL";
    case Type::CodeBlock:
      return "B";
    case Type::Date:
      return "D     " + rt::DToC(value.AsDate());
    case Type::Float:
      return "F     " + NumberText(value);
    case Type::Integer:
      return "N     " + NumberText(value);
    case Type::Logical:
      return std::string("L     ") + (value.AsLogical() ? "TRUE" : "FALSE");
    case Type::Object: {
      const auto object = value.AsObject();
      return "O     " + (object ? std::string(object->ClassName().Name()) : std::string());
    }
    case Type::String:
      // Together with the padded length this gives "C      4 Test".
      return "C    " + RightAligned(value.AsString().size(), 3) + " " + value.AsString();
    case Type::Symbol:
      return "S     " + std::string(value.AsSymbol().Name());
    case Type::Array:
      break;
  }
  return "???";
}

// Sends the debug line of one value; nil only when it is to be shown.
void OUTPUT(const Value& value, bool showNil) {
  if (value.IsNil() && !showNil) return;
  OutputDebugString32(DebugLine(value) + std::string(kCrLf));
}

}  // namespace

void Wait__() {
  gui::GetBoxPresenter().Beep(gui::kBoxIconInformation);
  gui::WaitForKeyOrButtonRelease();
}

void Sleep__(unsigned seconds) {
  // The product is taken in 64 bits so that large second counts cannot overflow. A count of 0
  // returns at the first check without handling any event.
  const std::uint64_t total = static_cast<std::uint64_t>(seconds) * 1000;
  const std::uint32_t start = rt::TickCount();
  for (;;) {
    // The tick count wraps; the difference stays right across the wrap.
    const std::uint32_t elapsed = rt::TickCount() - start;
    if (elapsed >= total) return;
    gui::ProcessPendingEvents();
    const std::uint64_t left = total - elapsed;
    // Sleeps at most one slice, less near the end: with 3 ms left it sleeps 3.
    rt::SleepMilliseconds(static_cast<std::uint32_t>(left < kSleepSliceMs ? left : kSleepSliceMs));
  }
}

void Dump(const Value& value, const Value& picture, const Value& prefix, const Value& suffix) {
  // The picture is used only when it is a text; anything else falls back to DumpText.
  std::string line = picture.IsString() ? rt::Transform(value, picture.AsString()) : DumpText(value);
  if (prefix.IsString()) line = prefix.AsString() + line;
  if (suffix.IsString()) line += suffix.AsString();
  (void)os::AppendToFile(kDumpFile, line + "\r");
}

void dbdump() {
  dbf::WorkAreas& areas = dbf::Areas();
  if (!areas.Used()) {
    Dump(Value("dbDump(*empty*)"));
    return;
  }
  dbf::WorkArea& area = areas.CurrentArea();
  const std::string lines[] = {
      "",
      "[" + area.Alias() + "]",
      "Area=" + std::to_string(area.Number()),
      "RecNo=" + std::to_string(area.RecNo()),
      "LastRec=" + std::to_string(area.LastRec()),
      "Filter=",
      "Index Ord=" + std::to_string(area.OrderNumber()),
      "Index Key=" + area.OrderKey(),
      "index Ext=" + area.OrderBagExtension(),
      "fields=" + std::to_string(area.FCount()),
      "EOF=" + TrueFalse(area.Eof()),
      "BOF=" + TrueFalse(area.Bof()),
  };
  // Each line goes through Dump, so each gets its own carriage return.
  for (const std::string& line : lines) Dump(Value(line));
}

void OutToFile(std::string_view text) { (void)os::AppendToFile(kLogFile, std::string(text) + std::string(kCrLf)); }

void dOut_(rt::Args values) {
  if (values.empty()) return;
  // When the first value is an array, the values after it are not sent.
  if (values[0].IsArray()) {
    const rt::ArrayRef elements = values[0].AsArray();
    OutputDebugString32("A " + std::to_string(elements->size()) + std::string(kCrLf));
    // Each element is handled by its own call, so a nested array gets its own "A n" line before
    // its elements.
    for (const Value& element : *elements) dOut_(rt::Args(&element, 1));
    return;
  }
  for (const Value& value : values) OUTPUT(value, true);
}

void dOut_(std::initializer_list<Value> values) { dOut_(rt::Args(values.begin(), values.size())); }

void OutputDebugString32(std::string_view text) {
  const std::size_t end = text.find('\0');
  // Without a zero byte the whole text is sent.
  os::DebugOutput(end == std::string_view::npos ? text : text.substr(0, end));
}

}  // namespace tessaral
