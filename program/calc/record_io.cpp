#include "program/calc/record_io.h"

#include <array>
#include <map>
#include <string>

#include "library/util/message_box.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_field.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/convert.h"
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

// Where the record's fields lie in the table of an area: found by name
// once, and checked by name on every use, so that a table opened anew in
// the area is looked up again. Reading by position spares the look-up by
// name for each field of each row the calculation walks.
class FieldPositions {
 public:
  // The positions of all fields, checked.
  const std::array<int, kClaimFields.size()>& For(dbf::WorkArea& area) {
    for (std::size_t i = 0; i < kClaimFields.size(); ++i)
      if (!Holds(area, i)) return Find(area);
    return positions_;
  }
  // The position of one field (an index into kClaimFields), checked.
  int Of(dbf::WorkArea& area, std::size_t index) {
    if (!Holds(area, index)) Find(area);
    return positions_[index];
  }

 private:
  bool Holds(dbf::WorkArea& area, std::size_t index) const {
    const int pos = positions_[index];
    return pos > 0 && pos <= area.FCount() && area.Field(pos).name == kClaimFields[index].name;
  }
  const std::array<int, kClaimFields.size()>& Find(dbf::WorkArea& area) {
    for (std::size_t i = 0; i < kClaimFields.size(); ++i) positions_[i] = area.FieldPos(kClaimFields[i].name);
    return positions_;
  }

  std::array<int, kClaimFields.size()> positions_{};
};

FieldPositions& PositionCache(dbf::WorkArea& area) {
  static std::map<int, FieldPositions> byArea;
  return byArea[area.Number()];
}

const std::array<int, kClaimFields.size()>& PositionsOf(dbf::WorkArea& area) { return PositionCache(area).For(area); }

// The position of a record field given by name (the record names its
// fields in the order of kClaimFields); 0 when the table lacks it.
class PositionCursor {
 public:
  explicit PositionCursor(const std::array<int, kClaimFields.size()>& positions) : positions_(positions) {}
  int Next(std::string_view name) {
    if (next_ < kClaimFields.size() && kClaimFields[next_].name == name) return positions_[next_++];
    const ClaimField* field = FindClaimField(name);
    if (field == nullptr) return 0;
    next_ = static_cast<std::size_t>(field - kClaimFields.data()) + 1;
    return positions_[next_ - 1];
  }

 private:
  const std::array<int, kClaimFields.size()>& positions_;
  std::size_t next_ = 0;
};

BUCHG ReadRow(std::string_view alias) {
  dbf::WorkArea& area = AreaOf(alias);
  BUCHG record;
  PositionCursor cursor(PositionsOf(area));
  try {
    record.ReadFields([&](std::string_view name) {
      const int pos = cursor.Next(name);
      return pos > 0 ? area.FieldGet(pos) : area.FieldGet(name);
    });
  } catch (const FieldValueError& e) {
    CalcError(e.what() + Where(area, alias));
  }
  return record;
}

// The record's fields as a table takes them, in the record's order: each
// value with its name and its position in the table (0 when the table
// lacks the field). Made once for a write, so that the check of the
// numbers and the write itself share the values and the positions.
struct RowField {
  std::string_view name;
  int pos;
  Value value;
};
using RowFields = std::array<RowField, kClaimFields.size()>;

RowFields FieldsOf(dbf::WorkArea& area, const BUCHG& record) {
  RowFields fields;
  PositionCursor cursor(PositionsOf(area));
  std::size_t i = 0;
  record.WriteFields([&](std::string_view name, const Value& value) {
    if (i < fields.size()) fields[i++] = {name, cursor.Next(name), value};
  });
  return fields;
}

// Refuses, through the run's error path, a record whose number would not
// fit its table field, before anything of the row is written.
void CheckNumbersFit(dbf::WorkArea& area, std::string_view alias, const RowFields& fields) {
  for (const RowField& f : fields) {
    if (!f.value.IsNumeric()) continue;
    if (f.pos == 0) continue;  // the write itself reports the missing field
    const dbf::FieldDef& field = area.Field(f.pos);
    if (field.type != 'N') continue;
    if (dbf::NumberFitsField(f.value.AsNumber(), field.length, field.decimals)) continue;
    CalcError("Die Zahl " + rt::FormatFixed(f.value.AsNumber(), field.decimals, ',') +
              " ist zu groß für das Feld "_a + std::string(f.name) + " (N " + std::to_string(field.length) + "," +
              std::to_string(field.decimals) + ") der Tabelle " + std::string(alias) + "!");
  }
}

// Writes the fields into the current row, which the area holds locked,
// releases the locks and commits.
void WriteRow(dbf::WorkArea& area, const RowFields& fields) {
  for (const RowField& f : fields) {
    if (f.pos > 0)
      area.FieldPut(f.pos, f.value);
    else
      area.FieldPut(f.name, f.value);
  }
  area.Unlock();
  area.Commit();
}

// The record over the current row: locked first (one attempt).
void ReplaceRow(std::string_view alias, const BUCHG& record, const char* lockError) {
  dbf::WorkArea& area = AreaOf(alias);
  const RowFields fields = FieldsOf(area, record);
  CheckNumbersFit(area, alias, fields);
  if (!area.RLock()) CalcError(lockError);
  WriteRow(area, fields);
}

// The record into a new row. Its fields are checked before the row is
// appended; the append leaves the new row current and locked by this area,
// so the values go straight into it, from the same pass over the record
// that checked them, without locking the row again.
// False when the append is refused; nothing is written then.
bool AppendRow(std::string_view alias, const BUCHG& record) {
  dbf::WorkArea& area = AreaOf(alias);
  const RowFields fields = FieldsOf(area, record);
  CheckNumbersFit(area, alias, fields);
  if (!area.Append()) return false;
  WriteRow(area, fields);
  return true;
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

BUCHG RowKind(std::string_view alias) { return RowKind(AreaOf(alias)); }

BUCHG RowKind(dbf::WorkArea& area) {
  FieldPositions& positions = PositionCache(area);
  static const std::size_t kBart = static_cast<std::size_t>(FindClaimField("BART") - kClaimFields.data());
  static const std::size_t kZart = static_cast<std::size_t>(FindClaimField("ZART") - kClaimFields.data());
  BUCHG record;
  for (const std::size_t index : {kBart, kZart}) {
    const int pos = positions.Of(area, index);
    const std::string_view name = kClaimFields[index].name;
    Value value = pos > 0 ? area.FieldGet(pos) : area.FieldGet(name);
    std::string& text = index == kBart ? record.CBART_ : record.CZART_;
    if (value.IsString())
      text = value.AsString();
    else if (!value.IsNil())
      CalcError("Der Wert " + platform::runtime::AsText(value) + " passt nicht in das Feld " + std::string(name) +
                " der Buchung" + Where(area, area.Alias()));
  }
  return record;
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
  if (!AppendRow(kAliasStatement, record)) CalcError(kError603);
}

void TM_REPLBG(const BUCHG& record) {
  KeepCurrentArea keep;
  ReplaceRow(kAliasStatement, record, kError602);
}

void APPBG(const BUCHG& record) {
  KeepCurrentArea keep;
  (void)AppendRow(kAliasClaimFile, record);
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
