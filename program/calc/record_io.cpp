#include "program/calc/record_io.h"

#include <string>

#include "library/util/message_box.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_field.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_error.h"
#include "program/calc/claim_layout.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// Puts the work area that was current back when the function ends.
class KeepCurrentArea {
 public:
  KeepCurrentArea() : number_(dbf::Areas().Current()) {}
  ~KeepCurrentArea() { dbf::Areas().Select(number_); }
  KeepCurrentArea(const KeepCurrentArea&) = delete;
  KeepCurrentArea& operator=(const KeepCurrentArea&) = delete;

 private:
  int number_;
};

dbf::WorkArea& AreaOf(std::string_view alias) { return CalcArea(alias); }

std::string Where(dbf::WorkArea& area, std::string_view alias) {
  return " (Tabelle " + std::string(alias) + ", Datensatz " + std::to_string(area.RecNo()) + ")";
}

BUCHG ReadRow(std::string_view alias) {
  dbf::WorkArea& area = AreaOf(alias);
  BUCHG record;
  try {
    record.ReadFields([&area](std::string_view name) { return area.FieldGet(name); });
  } catch (const FieldValueError& e) {
    CalcError(e.what() + Where(area, alias));
  }
  return record;
}

// Refuses, through the run's error path, a record whose number would not
// fit its table field, before anything of the row is written.
void CheckNumbersFit(dbf::WorkArea& area, std::string_view alias, const BUCHG& record) {
  record.WriteFields([&](std::string_view name, const Value& value) {
    if (!value.IsNumeric()) return;
    const int pos = area.FieldPos(name);
    if (pos == 0) return;  // the write itself reports the missing field
    const dbf::FieldDef& field = area.Field(pos);
    if (field.type != 'N') return;
    if (dbf::NumberFieldText(value.AsNumber(), field.length, field.decimals)) return;
    CalcError("Die Zahl " + rt::FormatFixed(value.AsNumber(), field.decimals, ',') +
              " ist zu groß für das Feld "_a + std::string(name) + " (N " + std::to_string(field.length) + "," +
              std::to_string(field.decimals) + ") der Tabelle " + std::string(alias) + "!");
  });
}

void WriteRow(dbf::WorkArea& area, const BUCHG& record) {
  record.WriteFields([&area](std::string_view name, const Value& value) { area.FieldPut(name, value); });
  area.Unlock();
  area.Commit();
}

void ReplaceRow(std::string_view alias, const BUCHG& record, const char* lockError, bool checked = false) {
  dbf::WorkArea& area = AreaOf(alias);
  if (!checked) CheckNumbersFit(area, alias, record);
  if (!area.RLock()) CalcError(lockError);
  WriteRow(area, record);
}

// Runs the body and goes back to the record that was current before, also
// when the body leaves by an error.
template <class Body>
auto KeepingPosition(dbf::WorkArea& area, Body&& body) {
  const std::uint32_t recno = area.RecNo();
  try {
    auto result = body();
    area.GoTo(recno);
    return result;
  } catch (...) {
    try {
      area.GoTo(recno);
    } catch (...) {
      // The error that left the body is the one to report.
    }
    throw;
  }
}

template <class Move>
BUCHG MovedRecord(std::string_view alias, Move move) {
  KeepCurrentArea keep;
  dbf::WorkArea& area = AreaOf(alias);
  return KeepingPosition(area, [&] {
    move(area);
    return ReadRow(alias);
  });
}

template <class Move>
std::uint32_t MovedRecno(std::string_view alias, Move move) {
  KeepCurrentArea keep;
  dbf::WorkArea& area = AreaOf(alias);
  return KeepingPosition(area, [&] {
    move(area);
    return area.RecNo();
  });
}

void First(dbf::WorkArea& area) { area.GoTop(); }
void Last(dbf::WorkArea& area) { area.GoBottom(); }
void Back(dbf::WorkArea& area) { area.Skip(-1); }
void Forward(dbf::WorkArea& area) { area.Skip(1); }

void ReplacePrevious(std::string_view alias, const BUCHG& record, const char* lockError) {
  KeepCurrentArea keep;
  dbf::WorkArea& area = AreaOf(alias);
  KeepingPosition(area, [&] {
    area.Skip(-1);
    if (!area.Bof()) ReplaceRow(alias, record, lockError);
    return 0;
  });
}

constexpr const char* kError601 = "Fehler 601: Ein Datensatz konnte NICHT gesperrt werden!";
constexpr const char* kError602 = "Fehler 602: Ein Datensatz konnte NICHT gesperrt werden!";
constexpr const char* kError603 = "Fehler 603: Ein Datensatz konnte NICHT gesperrt werden!";

}  // namespace

dbf::WorkArea& CalcArea(std::string_view alias) {
  dbf::WorkArea* area = dbf::Areas().Find(alias);
  if (area == nullptr) dbf::ThrowEngineError("Alias " + std::string(alias) + " ist nicht geöffnet"_a);
  return *area;
}

BUCHG GETBG() {
  KeepCurrentArea keep;
  return ReadRow(kAliasClaimFile);
}

BUCHG TM_GETBG() {
  KeepCurrentArea keep;
  return ReadRow(kAliasStatement);
}

BUCHG DB_GETBG(const BUCHG::FieldSource& server) {
  BUCHG record;
  try {
    record.ReadFields(server, [](std::string_view name) { return name != "BTEXT2" && name != "BTEXT3"; });
  } catch (const FieldValueError& e) {
    CalcError(e.what());
  }
  return record;
}

BUCHG DB_GETBG(rt::Object& server) {
  return DB_GETBG([&server](std::string_view name) -> Value {
    const rt::Symbol field(name);
    if (std::optional<Value> value = server.get(field)) return *value;
    if (server.hasMethod("FIELDGET")) return server.send("FIELDGET", {Value(field)});
    throw rt::RuntimeError("Feld " + std::string(name) + " gibt es nicht im Datenserver");
  });
}

void TM_APPBG(const BUCHG& record) {
  KeepCurrentArea keep;
  dbf::WorkArea& area = AreaOf(kAliasStatement);
  CheckNumbersFit(area, kAliasStatement, record);
  if (!area.Append()) CalcError(kError603);
  ReplaceRow(kAliasStatement, record, kError602, true);
}

void TM_REPLBG(const BUCHG& record) {
  KeepCurrentArea keep;
  ReplaceRow(kAliasStatement, record, kError602);
}

void APPBG(const BUCHG& record) {
  KeepCurrentArea keep;
  dbf::WorkArea& area = AreaOf(kAliasClaimFile);
  CheckNumbersFit(area, kAliasClaimFile, record);
  if (!area.Append()) return;
  ReplaceRow(kAliasClaimFile, record, kError601, true);
}

void REPLBG(const BUCHG& record) {
  KeepCurrentArea keep;
  ReplaceRow(kAliasClaimFile, record, kError601);
}

void ZAPBGDA() { tessaral::Info__("ZapBgDa ist noch nicht fertig!"); }

std::uint32_t GETBGR() { return MovedRecno(kAliasClaimFile, [](dbf::WorkArea&) {}); }
std::uint32_t TM_GETBGR() { return MovedRecno(kAliasStatement, [](dbf::WorkArea&) {}); }
BUCHG GETFBG() { return MovedRecord(kAliasClaimFile, First); }
std::uint32_t GETFBGR() { return MovedRecno(kAliasClaimFile, First); }
BUCHG GETLBG() { return MovedRecord(kAliasClaimFile, Last); }
std::uint32_t GETLBGR() { return MovedRecno(kAliasClaimFile, Last); }
BUCHG TM_GETLBG() { return MovedRecord(kAliasStatement, Last); }
BUCHG GETPBG() { return MovedRecord(kAliasClaimFile, Back); }
std::uint32_t GETPBGR() { return MovedRecno(kAliasClaimFile, Back); }
BUCHG TM_GETPBG() { return MovedRecord(kAliasStatement, Back); }
std::uint32_t TM_GETPBGR() { return MovedRecno(kAliasStatement, Back); }
BUCHG GETNBG() { return MovedRecord(kAliasClaimFile, Forward); }
std::uint32_t GETNBGR() { return MovedRecno(kAliasClaimFile, Forward); }
std::uint32_t TM_GETNBGR() { return MovedRecno(kAliasStatement, Forward); }
void REPLPBG(const BUCHG& record) { ReplacePrevious(kAliasClaimFile, record, kError601); }
void TM_REPLPBG(const BUCHG& record) { ReplacePrevious(kAliasStatement, record, kError602); }

}  // namespace quorvell
