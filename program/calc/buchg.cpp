/*
 * Implements the posting record. Predicates classify a row by its trimmed BART or ZART code, and
 * text getters build statement and display texts from those classes. A static table that binds
 * field names to members drives every conversion between the record and named values. ReadFields,
 * FromMap and SetField all store through AssignField, which checks the Value's type and, for
 * integer members, its range. WriteFields, ToMap and GetField read through Fetch. Bindings() fixes
 * the order in which fields are asked of a source and handed to a sink.
 */
#include "program/calc/buchg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "library/util/date_check.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/interest.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// ---- Texts of the posting types --------------------------------------------

struct TypeText {
  // Compared with the trimmed BART; the entries are string literals, so these views stay valid for
  // the program's life.
  std::string_view code;
  std::string longText;
  std::string shortText;  // the statement-row codes have one text
};

// Built once on first use. GETBTEXT scans it from the top and returns the first entry whose code
// matches; each code occurs once. The PFUEB entry is the posting type whose short text differs
// from its code.
const std::vector<TypeText>& TypeTexts() {
  static const std::vector<TypeText> texts = {
      {"HF", "Hauptforderung", "HF"},
      {"KFB", "Kostenfestsetzungsbeschluss", "KFB"},
      {"KMB", "Mahnbescheidskosten", "KMB"},
      {"KVB", "Vollstreckungsbescheidskosten", "KVB"},
      {"ZVA", "Zwangsvollstreckungsauftrag", "ZVA"},
      {"PFUEB", "Pfändungs- und Überweisungsbeschluss"_a, "PFÜB"_a},
      {"VA", "Vermögensauskunft"_a, "VA"},
      {"NN", "Nachnahmekosten", "NN"},
      {"EMA", "Einwohnermeldeamtsauskunft", "EMA"},
      {"PA", "Postanfragekosten", "PA"},
      {"HRA", "Handelsregisterauskunft", "HRA"},
      {"VPH", "Verzugspauschale Handelsgeschäft"_a, "VPH"},
      {"GWA", "Gewerbeamtsauskunft", "GWA"},
      {"AUSL", "Auslagen", "AUSL"},
      {"PV", "Porto/Versand", "PV"},
      {"GK", "Gerichtskosten", "GK"},
      {"RAK", "Rechtsanwaltskosten", "RAK"},
      {"VRAK", "vorger. Rechtsanwaltskosten", "VRAK"},
      {"MK", "Mahnkosten", "MK"},
      {"IK", "Inkassokosten", "IK"},
      {"SKOST", "Sonstige Kosten", "SK"},
      {"ZS", "Zahlung Schuldner", "ZS"},
      {"ZDS", "Zahlung Drittschuldner", "ZDS"},
      {"GUTS", "Gutschrift", "Gutschrift"},
      {"ERLA", "Erlass", "Erlass"},
      {"SALDO", "Saldo", "Saldo"},
      {"VERRE", "Verrechnung", "Verrechnung"},
      {"NEUS", "neuer Saldo", "neuer Saldo"},
      {"ENDS", "Endsaldo", "Endsaldo"},
      {"GUTHA", "Guthaben", "Guthaben"},
      {"BZINS", "BAZ:", "BAZ:"},
      {"ZINS", "Zins", "Zins"},
  };
  return texts;
}

// Codes that are valid besides principal, costs and payments.
constexpr std::array<std::string_view, 9> kOtherValidCodes = {
    kCodeCredit, kCodeWaiver, kRowBalance, kRowAllocation, kRowNewBalance, kRowFinalBalance, kRowCredit,
    kCodeBaseRate, kRowInterest};

// ---- Fields by name ----------------------------------------------------------

using Member = std::variant<std::uint32_t BUCHG::*, std::int32_t BUCHG::*, double BUCHG::*, Date BUCHG::*,
                           std::string BUCHG::*, bool BUCHG::*>;

// The variant alternative that holds the member pointer selects, at compile time, the conversion
// used by AssignField and Fetch.
struct FieldBinding {
  std::string_view name;
  Member member;
};

// The 39 fields in the record's order (the order of kClaimFields).
const std::array<FieldBinding, 39>& Bindings() {
  // Built once on first use; ReadFields and WriteFields walk it front to back, and BindingOf
  // searches it by exact, case-sensitive name.
  static const std::array<FieldBinding, 39> bindings = {{
      {"BNR", &BUCHG::NBNR_},         {"VONBNR", &BUCHG::NVONBNR_},   {"NACHBNR", &BUCHG::NNACHBNR_},
      {"HNR", &BUCHG::NHNR_},         {"ZHNR", &BUCHG::NZHNR_},       {"GBETRAG", &BUCHG::NGBETRAG_},
      {"BDATUM", &BUCHG::DBDATUM_},   {"BART", &BUCHG::CBART_},       {"BTEXT", &BUCHG::CBTEXT_},
      {"BTEXT2", &BUCHG::CBTEXT2_},   {"BTEXT3", &BUCHG::CBTEXT3_},   {"VART", &BUCHG::NVART_},
      {"BBETRAG", &BUCHG::NBBETRAG_}, {"HBETRAG", &BUCHG::NHBETRAG_}, {"ZBETRAG", &BUCHG::NZBETRAG_},
      {"RBETRAG", &BUCHG::NRBETRAG_}, {"UBETRAG", &BUCHG::NUBETRAG_}, {"KOSTENVZ", &BUCHG::NKOSTENVZ_},
      {"KOSTENUZ", &BUCHG::NKOSTENUZ_}, {"ZART", &BUCHG::CZART_},     {"ZTEXT", &BUCHG::CZTEXT_},
      {"ZMETH", &BUCHG::NZMETH_},     {"KBETRAG", &BUCHG::NKBETRAG_}, {"ZSATZ", &BUCHG::NZSATZ_},
      {"HZSATZ", &BUCHG::NHZSATZ_},   {"KZSATZ", &BUCHG::NKZSATZ_},   {"TZSATZ", &BUCHG::NTZSATZ_},
      {"ZVON", &BUCHG::DZVON_},       {"ZBIS", &BUCHG::DZBIS_},       {"HZVON", &BUCHG::DHZVON_},
      {"HZBIS", &BUCHG::DHZBIS_},     {"KZVON", &BUCHG::DKZVON_},     {"KZBIS", &BUCHG::DKZBIS_},
      {"TAGE", &BUCHG::NTAGE_},       {"ZABETRAG", &BUCHG::NZABETRAG_}, {"HZINSEN", &BUCHG::NHZINSEN_},
      {"KZINSEN", &BUCHG::NKZINSEN_}, {"CHK", &BUCHG::LCHK_},         {"ERL", &BUCHG::LERL_},
  }};
  return bindings;
}

// An unknown name throws FieldValueError carrying that name before the record is touched, so
// GetField and SetField change nothing for it.
const FieldBinding& BindingOf(std::string_view name) {
  for (const FieldBinding& b : Bindings())
    if (b.name == name) return b;
  throw FieldValueError(std::string(name), "Die Buchung hat kein Feld " + std::string(name));
}

// Always throws; the message gives the value's text and its type together with the field name.
[[noreturn]] void DoesNotFit(std::string_view name, const Value& value) {
  throw FieldValueError(std::string(name), "Der Wert " + rt::AsText(value) + " (Typ " + rt::ValType(value) +
                                               ") passt nicht in das Feld " + std::string(name) + " der Buchung");
}

// A whole number within [low, high]; nil reads as 0.
std::int64_t WholeNumber(std::string_view name, const Value& value, std::int64_t low, std::int64_t high) {
  if (value.IsNil()) return 0;
  if (!value.IsNumeric()) DoesNotFit(name, value);
  // Integer-typed values are range-checked as 64-bit integers, so large values are compared
  // exactly, without a round trip through double.
  if (value.type() == rt::Type::Integer) {
    const std::int64_t n = value.AsInteger();
    if (n < low || n > high) DoesNotFit(name, value);
    return n;
  }
  // A floating value must be finite and whole, and it must lie within the bounds compared as
  // doubles. For example, 3.0 into an int32 field stores 3, while 3.5 is rejected, and so is -1.0
  // for a uint32 field, where low is 0.
  const double d = value.AsNumber();
  if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(low) || d > static_cast<double>(high))
    DoesNotFit(name, value);
  return static_cast<std::int64_t>(d);
}

// Nil is accepted for every member type. It gives 0 for integers and an empty string for texts;
// for doubles, dates and logicals, the stored value is what the Value's accessor yields for nil.
void AssignField(BUCHG& record, const FieldBinding& binding, const Value& value) {
  const std::string_view name = binding.name;
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(record.*member)>;
        // The lower bound 0 makes a negative number raise FieldValueError instead of wrapping
        // around in the unsigned cast.
        if constexpr (std::is_same_v<T, std::uint32_t>) {
          record.*member = static_cast<std::uint32_t>(
              WholeNumber(name, value, 0, std::numeric_limits<std::uint32_t>::max()));
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          record.*member = static_cast<std::int32_t>(WholeNumber(name, value, std::numeric_limits<std::int32_t>::min(),
                                                                 std::numeric_limits<std::int32_t>::max()));
        } else if constexpr (std::is_same_v<T, double>) {
          // IsNumeric also covers integer-typed values (WholeNumber relies on this), so both kinds
          // are stored through AsNumber.
          if (!value.IsNil() && !value.IsNumeric()) DoesNotFit(name, value);
          record.*member = value.AsNumber();
        } else if constexpr (std::is_same_v<T, Date>) {
          if (!value.IsNil() && !value.IsDate()) DoesNotFit(name, value);
          record.*member = value.AsDate();
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (!value.IsNil() && !value.IsString()) DoesNotFit(name, value);
          record.*member = value.IsNil() ? std::string() : value.AsString();
        } else {
          if (!value.IsNil() && !value.IsLogical()) DoesNotFit(name, value);
          record.*member = value.AsLogical();
        }
      },
      binding.member);
}

// Integer members, signed or unsigned, are widened to long long, so they reach the sink as one
// numeric Value kind; other members are wrapped as they are.
Value Fetch(const BUCHG& record, const FieldBinding& binding) {
  return std::visit(
      [&](auto member) -> Value {
        using T = std::remove_cvref_t<decltype(record.*member)>;
        if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int32_t>)
          return Value(static_cast<long long>(record.*member));
        else
          return Value(record.*member);
      },
      binding.member);
}

// A value outside 0..255 throws a RuntimeError that names the field. 0 is read as 1, so an unset
// ZMETH gives method 1 (30/360 in GETZMTEXT) and an unset VART gives order 1.
std::uint8_t NarrowToByte(std::int32_t value, const char* field) {
  if (value < 0 || value > 255)
    throw rt::RuntimeError("Konvertierungsfehler: " + std::string(field) + " " + std::to_string(value) +
                           " liegt nicht zwischen 0 und 255");
  return value == 0 ? 1 : static_cast<std::uint8_t>(value);
}

}  // namespace

// ---- Codes -----------------------------------------------------------------

namespace {

// The text without leading and trailing blanks (as AllTrim), as a view.
std::string_view Trimmed(std::string_view text) {
  // Only the space character counts as a blank; tabs stay. For "  HF ", first is 2 and the last
  // non-blank is at 3, so the length is 3 - 2 + 1 = 2. An empty or all-blank text gives an empty
  // view.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The views point into CBART_ and CZART_, so they are valid only until those strings change or the
// record is destroyed.
std::string_view BUCHG::Code() const { return Trimmed(CBART_); }
std::string_view BUCHG::ZinsArt() const { return Trimmed(CZART_); }

bool BUCHG::ISSYENDS() const { return IsCode(kRowFinalBalance); }
bool BUCHG::ISSYGUTHA() const { return IsCode(kRowCredit); }
bool BUCHG::ISKOSTEN() const {
  const std::string_view code = Code();
  return std::find(kCostCodes.begin(), kCostCodes.end(), code) != kCostCodes.end();
}
bool BUCHG::ISSYNEUS() const { return IsCode(kRowNewBalance); }
bool BUCHG::ISSKOST() const { return IsCode("SKOST"); }
bool BUCHG::ISSYSALDO() const { return IsCode(kRowBalance); }
bool BUCHG::ISSYSALALL() const { return ISSYSALDO() || ISSYNEUS() || ISSYENDS(); }
bool BUCHG::ISSYVERRE() const { return IsCode(kRowAllocation); }
bool BUCHG::ISZAHLUNG() const { return IsCode(kCodePayment) || IsCode(kCodeGarnisheePayment); }
bool BUCHG::ISZVA() const { return IsCode("ZVA"); }
// A ZART of blanks only also counts as no interest.
bool BUCHG::KEINEZINSEN() const { return ZinsArt().empty(); }
bool BUCHG::ISSYSAL() const { return ISSYSALDO() || ISSYENDS(); }
bool BUCHG::ISKFB() const { return IsCode("KFB"); }
bool BUCHG::ISKMB() const { return IsCode("KMB"); }
bool BUCHG::ISHF() const { return IsCode(kCodePrincipal); }
bool BUCHG::VALIDBUCHG() const {
  if (ISHF() || ISKOSTEN() || ISZAHLUNG()) return true;
  const std::string_view code = Code();
  return std::find(kOtherValidCodes.begin(), kOtherValidCodes.end(), code) != kOtherValidCodes.end();
}
// ZZGLBZINS, BASISZINS and ISBASISZINS all test the same kind and always agree; FESTZINS and
// ISFESTZINS do likewise.
bool BUCHG::VALIDZINS() const { return BASISZINS() || FESTZINS(); }
bool BUCHG::ZZGLBZINS() const { return ZinsArt() == kInterestBaseRate; }
bool BUCHG::BASISZINS() const { return ZinsArt() == kInterestBaseRate; }
bool BUCHG::FESTZINS() const { return ZinsArt() == kInterestFixed; }
bool BUCHG::SRFZINS() const { return ZinsArt() == "SRF"; }
bool BUCHG::ISKVB() const { return IsCode("KVB"); }
bool BUCHG::ISSYZINS() const { return IsCode(kRowInterest); }
bool BUCHG::ISBASISZINS() const { return ZinsArt() == kInterestBaseRate; }
bool BUCHG::ISFESTZINS() const { return ZinsArt() == kInterestFixed; }
bool BUCHG::ISERLASS() const { return IsCode(kCodeWaiver); }
bool BUCHG::ISGUTS() const { return IsCode(kCodeCredit); }

// ---- Texts -------------------------------------------------------------------

std::string BUCHG::GETBTEXT(bool longText) const {
  // An invalid code returns the prompt text without a table lookup.
  if (!VALIDBUCHG()) return "Bitte Buchungsart eingeben!";
  const std::string_view code = Code();
  for (const TypeText& t : TypeTexts())
    if (t.code == code) return longText ? t.longText : t.shortText;
  return "Bitte Buchungsart eingeben!";  // not reached: every valid code has its texts
}

std::string BUCHG::GETCBDATUM() const { return DDTOD8C(DBDATUM_); }
std::string BUCHG::GETCZVON() const { return DDTOD8C(DZVON_); }

std::string BUCHG::GETCHF() const {
  if (ISHF() || ISZAHLUNG() || ISSYGUTHA() || ISSYSALALL() || ISSYVERRE()) return rt::NumberText(NHBETRAG_);
  return {};
}

std::string BUCHG::GETCHZINSEN() const {
  return ISSYSALALL() || ISSYVERRE() ? rt::NumberText(NHZINSEN_) : std::string();
}

std::string BUCHG::GETCKZINSEN() const {
  return ISSYSALALL() || ISSYVERRE() ? rt::NumberText(NKZINSEN_) : std::string();
}

std::string BUCHG::GETCTZSATZ() const { return rt::NumberText(NTZSATZ_); }

std::string BUCHG::GETCKOSTVZ() const {
  if (ISHF() || ISZAHLUNG() || ISSYGUTHA()) return {};
  if (ISSYSALALL() || ISSYVERRE()) return rt::NumberText(NRBETRAG_);
  return rt::NumberText(NKOSTENVZ_);
}

std::string BUCHG::GETCKOSTUZ() const {
  if (ISHF() || ISZAHLUNG() || ISSYGUTHA()) return {};
  if (ISSYSALALL() || ISSYVERRE()) return rt::NumberText(NRBETRAG_);
  return rt::NumberText(NKOSTENUZ_);
}

std::string BUCHG::GETBTEXTZI() const {
  // Without a valid interest kind, the result is the long type text alone. Otherwise it is the
  // short type text, " zzgl. ", the ZSATZ number text, " %", then " über BAZ ab " or " FZ ab ",
  // and finally the ZVON date text.
  if (!VALIDZINS()) return GETBTEXT(true);
  return GETBTEXT(false) + " zzgl. " + rt::NumberText(NZSATZ_) + " %" +
         (ZZGLBZINS() ? " über BAZ ab "_a : std::string(" FZ ab ")) + DDTOD8C(DZVON_);
}

std::string BUCHG::GETZATEXT(const Value& longText) const {
  const bool wantLong = longText.IsLogical() && longText.AsLogical();
  if (VALIDZINS()) {
    // VALIDZINS admits only the base-rate and fixed kinds, so any other valid kind here is the
    // fixed one.
    if (ZinsArt() == kInterestBaseRate) return wantLong ? "über Basiszinssatz"_a : "über BAZ"_a;
    return wantLong ? "Festzins" : "FZ";
  }
  return "KEINER";
}

std::uint8_t BUCHG::GETZINSMETH() const { return NarrowToByte(NZMETH_, "ZMETH"); }
std::uint8_t BUCHG::GETVERREART() const { return NarrowToByte(NVART_, "VART"); }

std::string BUCHG::GETZMTEXT(std::uint8_t method) {
  switch (method) {
    case 1: return "30/360";
    case 2: return "Echt/360";
    case 3: return "Echt/365";
    case 4: return "Echt/Echt";
    default: return {};
  }
}

std::string BUCHG::GETVATEXT(std::uint8_t order) {
  switch (order) {
    case 1: return "§ 367 BGB"_a;
    case 2: return "§ 497 BGB"_a;
    default: return {};
  }
}

// The returned text is BTEXT trimmed; BTEXT itself is not changed. BTEXT2 and BTEXT3 are
// overwritten only for an item bearing interest, and otherwise keep their old contents.
std::string BUCHG::GETBTEXTZID() {
  const std::string text = rt::AllTrim(CBTEXT_);
  if (VALIDZINS()) {
    CBTEXT2_ = "zzgl. " + rt::NumberText(NZSATZ_) +
               (ZZGLBZINS() ? std::string(" Prozentpunkte über BAZ"_a) : std::string(" % Festzins"));
    CBTEXT3_ = "ab " + DDTOD8C(DZVON_);
    if (tessaral::pdate(DZBIS_)) CBTEXT3_ += " bis " + DDTOD8C(DZBIS_);
  }
  return text;
}

// ---- Fields by name ----------------------------------------------------------

void BUCHG::ReadFields(const FieldSource& source, const std::function<bool(std::string_view)>& include) {
  // Fields are assigned one at a time in Bindings order. A FieldValueError part-way through leaves
  // the earlier fields already assigned and the later ones unchanged.
  for (const FieldBinding& b : Bindings()) {
    if (include && !include(b.name)) continue;
    AssignField(*this, b, source(b.name));
  }
}

void BUCHG::WriteFields(const FieldSink& sink) const {
  for (const FieldBinding& b : Bindings()) sink(b.name, Fetch(*this, b));
}

BUCHG BUCHG::FromMap(const std::map<std::string, Value, std::less<>>& fields) {
  BUCHG record;
  // Every field must be present in the map: a missing name throws from inside the source, and the
  // partly filled record is discarded with the exception. Map entries that are not fields are
  // ignored.
  record.ReadFields([&](std::string_view name) -> Value {
    auto it = fields.find(name);
    if (it == fields.end())
      throw FieldValueError(std::string(name), "Das Feld " + std::string(name) + " fehlt im Datensatz");
    return it->second;
  });
  return record;
}

std::map<std::string, Value, std::less<>> BUCHG::ToMap() const {
  std::map<std::string, Value, std::less<>> fields;
  // The binding names are distinct, so each field yields exactly one map entry.
  WriteFields([&](std::string_view name, const Value& value) { fields.emplace(std::string(name), value); });
  return fields;
}

Value BUCHG::GetField(std::string_view fieldName) const { return Fetch(*this, BindingOf(fieldName)); }

// Uses the same type and range checks as ReadFields; only the named member changes.
void BUCHG::SetField(std::string_view fieldName, const Value& value) { AssignField(*this, BindingOf(fieldName), value); }

}  // namespace quorvell
