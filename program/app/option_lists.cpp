#include "program/app/option_lists.h"

#include <initializer_list>
#include <string>

#include "platform/runtime/app_object.h"
#include "platform/runtime/text.h"

namespace quorvell {
namespace {

using platform::runtime::Array;
using platform::runtime::ArrayRef;
using platform::runtime::Value;

struct Row {
  std::string text;
  Value code;
};

ArrayRef List(std::initializer_list<Row> rows) {
  auto list = std::make_shared<Array>();
  for (const Row& row : rows) list->push_back(Value(Array{Value(row.text), row.code}));
  return list;
}

}  // namespace

ArrayRef FILLZINSMETH() {
  return List({{"KEINE", Value(0)},
               {"30/360", Value(1)},
               {"Echt/360", Value(2)},
               {"Echt/365", Value(3)},
               {"Echt/Echt", Value(4)}});
}

ArrayRef FILLVERREART() {
  return List({{"KEINE", Value(0)}, {"§ 367 BGB"_a, Value(1)}, {"§ 497 BGB"_a, Value(2)}});
}

ArrayRef FILLZINSART() {
  return List({{"KEINE", Value("")}, {"über Basiszinssatz"_a, Value("BASIS")}, {"Festzins", Value("FEST")}});
}

ArrayRef FILLBUCHGART() {
  return List({{"KEINE", Value("")},
               {"Auslagen", Value("AUSL")},
               {"Einwohnermeldeamtsauskunft", Value("EMA")},
               {"Erlass", Value("ERLA")},
               {"Gerichtskosten", Value("GK")},
               {"Gewerbeamtsauskunft", Value("GWA")},
               {"Gutschrift", Value("GUTS")},
               {"Handelsregisterauskunft", Value("HRA")},
               {"Hauptforderung", Value("HF")},
               {"Inkassokosten", Value("IK")},
               {"Kostenfestsetzungsbeschluss", Value("KFB")},
               {"Mahnbescheidskosten", Value("KMB")},
               {"Mahnkosten", Value("MK")},
               {"Nachnahmekosten", Value("NN")},
               {"Pfändungs- und Überweisungsbeschluss"_a, Value("PFUEB")},
               {"Porto/Versand", Value("PV")},
               {"Postanfragekosten", Value("PA")},
               {"Rechtsanwaltskosten", Value("RAK")},
               {"Sonstige Kosten", Value("SKOST")},
               {"Vermögensauskunft"_a, Value("VA")},
               {"Verzugspauschale Handelsgeschäft"_a, Value("VPH")},
               {"Vollstreckungsbescheidskosten", Value("KVB")},
               {"vorger. Rechtsanwaltskosten", Value("VRAK")},
               {"Zwangsvollstreckungsauftrag", Value("ZVA")},
               {"Zahlung Drittschuldner", Value("ZDS")},
               {"Zahlung Schuldner", Value("ZS")}});
}

ArrayRef FILLAUSGABE() {
  return List({{"HTML-Ausgabe", Value(1)}, {"PDF-Ausgabe", Value(2)}, {"RTF-Ausgabe", Value(3)}});
}

namespace {

// Row n (from 1): {text, code}; null outside the list or for a short row.
const Array* OptionRow(const ArrayRef& options, std::size_t n) {
  if (!options || n < 1 || n > options->size()) return nullptr;
  const ArrayRef row = (*options)[n - 1].AsArray();
  return row && row->size() >= 2 ? row.get() : nullptr;
}

}  // namespace

ArrayRef FreshOptionList(const std::string& method) {
  const auto app = platform::runtime::GetMyAppObject();
  const platform::runtime::Symbol name(method);
  ArrayRef options = app->hasMethod(name) ? app->send(name).AsArray() : nullptr;
  return options ? options : std::make_shared<Array>();
}

Value OptionCodeAt(const ArrayRef& options, std::uint32_t position) {
  const Array* row = OptionRow(options, position);
  if (row == nullptr) row = OptionRow(options, 1);
  return row != nullptr ? (*row)[1] : Value();
}

int OptionRowOfCode(const ArrayRef& options, const Value& code) {
  if (!options) return 0;
  for (std::size_t n = 1; n <= options->size(); ++n) {
    const Array* row = OptionRow(options, n);
    if (row == nullptr) continue;
    const Value& own = (*row)[1];
    if (code.IsString() ? own.IsString() && own.AsString() == code.AsString()
                        : code.IsNumeric() && own.IsNumeric() && own.AsNumber() == code.AsNumber())
      return static_cast<int>(n);
  }
  return 0;
}

std::optional<Value> OptionCodeOfText(const ArrayRef& options, const std::string& shown) {
  if (shown.empty()) return OptionCodeAt(options, 1);
  if (!options) return std::nullopt;
  for (std::size_t n = 1; n <= options->size(); ++n)
    if (const Array* row = OptionRow(options, n); row != nullptr && (*row)[0].AsString() == shown) return (*row)[1];
  return std::nullopt;
}

}  // namespace quorvell
