// Test data for tables defined in the application's ini file. The field
// lines of the table's section ([T] Fields, Field1..Field<n>) name the
// fields; a field line's fifth entry names a value class:
//   - a section [class] whose key Value lists values separated by ",": each
//     record gets one of them (a memo field up to 99 of them, each followed
//     by a blank);
//   - DATE with one value N: a date up to N - 1 days before or after today;
//   - TIME with one value N: a time text up to N - 1 whole minutes before
//     or after noon.
// A field without a class gets a random value of its type and size: a run
// of one capital letter, a whole number with as many digits as the field
// has before the decimal point, a date within ten years of today, a
// logical. Random numbers come from the library's Random.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/data/app_ini.h"
#include "library/data/db_dynamic.h"
#include "library/util/random_numbers.h"
#include "library/util/tokens.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date_names.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace rt = platform::runtime;

namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr std::int64_t kNoon = 12 * 60 * 60;
// Fields without a class: dates within this many days of today.
constexpr double kDateSpan = 3650;
// Memo fields with a class: fewer words than this.
constexpr double kMemoWords = 100;

struct FieldLine {
  std::string field;
  std::string valueClass;  // trimmed, upper case; empty without a class
};

// A random whole number from 0 up to, not including, n.
std::int64_t Below(double n) { return static_cast<std::int64_t>(std::trunc(Random(n))); }

// Every value of the list is as likely as any other.
const rt::Value& Choose(const rt::Array& values) {
  return values[static_cast<std::size_t>(Below(static_cast<double>(values.size())))];
}

// The number written with `digits` nines.
double Nines(int digits) { return digits > 0 ? std::pow(10.0, digits) - 1 : 0; }

}  // namespace

void dbDynamic::FillRandom(std::int64_t records) {
  const std::string section = Name();
  const std::int64_t n = AppIniCount(section, "Fields");
  std::vector<FieldLine> lines;
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::string line = AppIniText(section, "Field" + std::to_string(i));
    lines.push_back({rt::AllTrim(Token(line, 1, ",")), rt::Upper(rt::AllTrim(Token(line, 5, ",")))});
  }
  // Each class is read once per call.
  std::map<std::string, ArrayRef> classes;
  auto classValues = [&classes](const std::string& name) -> const rt::Array& {
    auto found = classes.find(name);
    if (found == classes.end()) found = classes.emplace(name, String2Array(AppIniText(name, "Value"), ",")).first;
    return *found->second;
  };

  // The appends are neither logged nor announced; both come back as they
  // were, also when the engine refuses a value.
  struct Quiet {
    dbDynamic& server;
    bool logShow;
    ~Quiet() {
      server.DATASERVER::ResetNotification();
      server.SetLogShow(logShow);
    }
  } quiet{*this, LogShow()};
  SetLogShow(false);
  DATASERVER::SuspendNotification();

  const rt::Date today = rt::Today();
  for (std::int64_t record = 0; record < records; ++record) {
    // Without a new record the values would land in the one before.
    if (!DBSERVER::Append()) break;
    for (const FieldLine& line : lines) {
      const int pos = FieldPos(rt::Value(line.field));
      if (pos == 0) continue;
      const rt::Array* values = line.valueClass.empty() ? nullptr : &classValues(line.valueClass);
      const std::size_t count = values ? values->size() : 0;
      const std::string type = FieldInfo(2, rt::Value(pos)).AsString();
      rt::Value value;
      if (count < 2) {
        const bool coin = Random(1) > 0.5;
        if (count == 1 && line.valueClass == "DATE" && type == "D") {
          const auto days = static_cast<std::int32_t>(Below(rt::Val((*values)[0].AsString()).AsNumber()));
          value = rt::Value(coin ? today + days : today - days);
        } else if (count == 1 && line.valueClass == "TIME" && type == "C") {
          const std::int64_t shift = 60 * Below(rt::Val((*values)[0].AsString()).AsNumber());
          // A range beyond half a day goes round the clock.
          std::int64_t seconds = (kNoon + (coin ? shift : -shift)) % kSecondsPerDay;
          if (seconds < 0) seconds += kSecondsPerDay;
          value = rt::Value(rt::TString(static_cast<unsigned long long>(seconds)));
        } else if (count == 0 && type == "C") {
          const char letter = static_cast<char>('A' + Below(26));
          const std::int64_t length = FieldInfo(3, rt::Value(pos)).AsInteger();
          const std::int64_t times = std::max<std::int64_t>(1, Below(static_cast<double>(length)));
          value = rt::Value(std::string(static_cast<std::size_t>(times), letter));
        } else if (count == 0 && type == "N") {
          const auto length = static_cast<int>(FieldInfo(3, rt::Value(pos)).AsInteger());
          const auto decimals = static_cast<int>(FieldInfo(4, rt::Value(pos)).AsInteger());
          value = rt::Value::Float(std::trunc(Random(Nines(decimals > 0 ? length - decimals - 1 : length))), 0);
        } else if (count == 0 && type == "D") {
          const auto days = static_cast<std::int32_t>(Below(kDateSpan));
          value = rt::Value(coin ? today + days : today - days);
        } else if (count == 0 && type == "L") {
          value = rt::Value(coin);
        }
      } else if (type == "M") {
        std::string text;
        for (std::int64_t words = Below(kMemoWords); words > 0; --words) text += Choose(*values).AsString() + " ";
        value = rt::Value(text);
      } else {
        value = Choose(*values);
      }
      if (!value.IsNil()) DBSERVER::FieldPut(rt::Value(pos), value);
    }
  }
}

}  // namespace tessaral
