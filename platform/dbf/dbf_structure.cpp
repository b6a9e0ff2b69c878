/*
 * Checks and converts table structures. StructureFromRows only checks the shape of a structure
 * array and copies its rows. NormalizeStructure then checks the definitions, fixes the widths of
 * D, L and M fields and returns a list EncodeDbfHeader can write. StructureToRows goes the other
 * way, and RecordLength sums the widths the way the header's record length counts them.
 */
#include "platform/dbf/dbf_structure.h"

#include <set>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace rt = platform::runtime;

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Never returns: an invalid field ends the call with one engine error naming the field, or a
// placeholder when the name is empty.
[[noreturn]] void Invalid(std::string_view field, std::string_view detail) {
  std::string text = "Ungültige Tabellenstruktur: Feld "_a;
  text += field.empty() ? std::string_view("(ohne Namen)") : field;
  text += ": ";
  text += detail;
  ThrowEngineError(text);
}

}  // namespace

Structure NormalizeStructure(const Structure& structure) {
  if (structure.empty()) ThrowEngineError("Ungültige Tabellenstruktur: keine Felder"_a);
  Structure out;
  out.reserve(structure.size());
  std::set<std::string> names;
  std::size_t recordLength = 1;
  for (const FieldDef& in : structure) {
    FieldDef f;
    // Blanks around the name are dropped and the name is upper-cased before any check, so "
    // cust_no " becomes CUST_NO.
    f.name = rt::Upper(rt::AllTrim(in.name));
    if (f.name.empty() || f.name.size() > kMaxFieldNameLength) Invalid(f.name, "Name leer oder länger als 10 Zeichen"_a);
    if (!IsAsciiLetter(f.name.front())) Invalid(f.name, "Name beginnt nicht mit einem Buchstaben");
    for (char c : f.name)
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') Invalid(f.name, "unzulässiges Zeichen im Namen"_a);
    // The duplicate check runs after upper-casing, so names that differ only in case are caught.
    if (!names.insert(f.name).second) Invalid(f.name, "Name doppelt");
    f.type = rt::UpperChar(in.type);
    switch (f.type) {
      case 'C':
        if (in.length < 1 || in.length > 254) Invalid(f.name, "Länge eines Zeichenfelds muss 1 bis 254 sein"_a);
        f.length = in.length;
        break;
      case 'N':
        if (in.length < 1 || in.length > 19) Invalid(f.name, "Länge eines numerischen Felds muss 1 bis 19 sein"_a);
        // With decimals, the width must hold at least one digit and the point: N 5,3 passes (5 - 2
        // = 3) and N 5,4 fails. Zero decimals pass for any width from 1 to 19.
        if (in.decimals < 0 || (in.decimals > 0 && in.decimals > in.length - 2) || in.decimals > 15)
          Invalid(f.name, "zu viele Dezimalstellen für die Länge"_a);
        f.length = in.length;
        f.decimals = in.decimals;
        break;
      // The given length and decimals of D, L and M fields are ignored, and their decimals stay 0.
      case 'D': f.length = 8; break;
      case 'L': f.length = 1; break;
      case 'M': f.length = 10; break;
      default: Invalid(f.name, "unbekannter Feldtyp");
    }
    recordLength += static_cast<std::size_t>(f.length);
    out.push_back(std::move(f));
  }
  // Lengths and the header's own size are 16-bit numbers in the file.
  if (recordLength > 65535) ThrowEngineError("Ungültige Tabellenstruktur: Datensatz länger als 65535 Zeichen"_a);
  // The header length, 32 + 32 per field + 1, must fit 16 bits, which allows at most 2046 fields.
  if (32 + 32 * out.size() + 1 > 65535) ThrowEngineError("Ungültige Tabellenstruktur: zu viele Felder"_a);
  return out;
}

Structure StructureFromRows(const rt::Value& rows) {
  if (!rows.IsArray()) ThrowEngineError("Ungültige Tabellenstruktur: kein Array"_a);
  Structure out;
  for (const rt::Value& row : *rows.AsArray()) {
    if (!row.IsArray() || row.AsArray()->size() < 3) ThrowEngineError("Ungültige Tabellenstruktur: Zeile ohne Name, Typ und Länge"_a);
    const rt::Array& r = *row.AsArray();
    if (!r[0].IsString() || !r[1].IsString() || r[1].AsString().empty() || !r[2].IsNumeric() ||
        (r.size() > 3 && !r[3].IsNil() && !r[3].IsNumeric()))
      ThrowEngineError("Ungültige Tabellenstruktur: Zeile mit falschen Datentypen"_a);
    FieldDef f;
    f.name = r[0].AsString();
    // Only the first letter of the type text is kept, so "Numeric" reads as N; the check above
    // made sure the text is not empty.
    f.type = r[1].AsString().front();
    f.length = static_cast<int>(r[2].AsInteger());
    // A row of only three elements gets 0 decimals.
    f.decimals = r.size() > 3 ? static_cast<int>(r[3].AsInteger()) : 0;
    out.push_back(std::move(f));
  }
  return out;
}

rt::Value StructureToRows(const Structure& structure) {
  rt::Array rows;
  rows.reserve(structure.size());
  for (const FieldDef& f : structure)
    rows.emplace_back(rt::Array{rt::Value(f.name), rt::Value(std::string(1, f.type)), rt::Value(f.length),
                                rt::Value(f.decimals)});
  return rt::Value(std::move(rows));
}

std::size_t RecordLength(const Structure& structure) {
  // The count starts at 1 for the deletion flag.
  std::size_t length = 1;
  for (const FieldDef& f : structure) length += static_cast<std::size_t>(f.length);
  return length;
}

}  // namespace platform::dbf
