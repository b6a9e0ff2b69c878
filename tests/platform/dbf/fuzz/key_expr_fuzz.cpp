// Fuzz target of the key-expression language: any text as a key
// expression (index files and ini entries bring them from shared folders)
// must give an engine error or a value, never a crash, a hang or undefined
// behaviour. Each expression is compiled, evaluated over a record of every
// field type (and over a blank one), and made into a key of its shape.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/key_expr.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"

namespace {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

const std::vector<dbf::FieldDef> kStructure = {
    {"NAME", 'C', 20, 0}, {"DATUM", 'D', 8, 0}, {"BETRAG", 'N', 12, 2},
    {"ANZAHL", 'N', 5, 0}, {"OK", 'L', 1, 0},   {"NOTIZ", 'M', 10, 0},
};

class Record : public dbf::RecordAccessor {
 public:
  explicit Record(bool blank) {
    if (blank) {
      values_ = {rt::Value(std::string(20, ' ')), rt::Value(rt::Date()), rt::Value::Float(0, 2), rt::Value(0),
                 rt::Value(false), rt::Value(std::string())};
    } else {
      values_ = {rt::Value("Mustermann          "), rt::Value(rt::Date::FromYmd(9999, 12, 31)),
                 rt::Value::Float(-99999999.99, 2), rt::Value(99999), rt::Value(true), rt::Value("Notiz")};
    }
  }
  rt::Value FieldValue(std::size_t position) const override { return values_.at(position); }

 private:
  std::vector<rt::Value> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const dbf::Expression expression = dbf::Expression::Compile(text, kStructure);
    for (bool blank : {false, true}) {
      try {
        const rt::Value value = expression.Evaluate(Record(blank));
        (void)value.AsInteger();
        const dbf::KeyShape shape = expression.Shape();
        (void)dbf::KeyBytes(value, shape);
        (void)dbf::SeekBytes(value, shape);
      } catch (const rt::RuntimeError&) {
        // An expression that fails on this record is reported, as wanted.
      }
    }
  } catch (const rt::RuntimeError&) {
    // Text outside the language is reported, as wanted.
  }
  return 0;
}
