#pragma once
// The posting record: one row of a claim file or of the statement table in
// memory, with the vocabulary of posting types, interest kinds, day-count
// methods and allocation orders.
//
// Codes are compared after removing leading and trailing blanks, exactly:
// "HF " is a principal claim, "hf" is no valid code.
//
// Moving a record between a table row and this object goes by field name
// (ReadFields / WriteFields), so any source of named values can fill it: a
// work area, a data server, or a map in tests.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/value.h"
#include "program/calc/claim_layout.h"

namespace quorvell {

using platform::runtime::Date;
using platform::runtime::Value;

class BUCHG {
 public:
  // The empty record: logicals false, texts empty, numbers 0, dates empty.
  BUCHG() = default;
  // Sets every field empty again.
  void INIT() { *this = BUCHG(); }

  // Error flag and message; no operation of the record sets them.
  bool LERROR_ = false;
  std::string CMSG_;
  // One field per table field.
  std::uint32_t NBNR_ = 0;
  std::uint32_t NVONBNR_ = 0;
  std::uint32_t NNACHBNR_ = 0;
  std::int32_t NHNR_ = 0;
  std::int32_t NZHNR_ = 0;
  double NGBETRAG_ = 0.0;
  Date DBDATUM_;
  std::string CBART_;
  std::string CBTEXT_;
  std::string CBTEXT2_;
  std::string CBTEXT3_;
  std::int32_t NVART_ = 0;
  double NBBETRAG_ = 0.0;
  double NHBETRAG_ = 0.0;
  double NZBETRAG_ = 0.0;
  double NRBETRAG_ = 0.0;
  double NUBETRAG_ = 0.0;
  double NKOSTENVZ_ = 0.0;
  double NKOSTENUZ_ = 0.0;
  std::string CZART_;
  std::string CZTEXT_;
  std::int32_t NZMETH_ = 0;
  double NKBETRAG_ = 0.0;
  double NZSATZ_ = 0.0;
  double NHZSATZ_ = 0.0;
  double NKZSATZ_ = 0.0;
  double NTZSATZ_ = 0.0;
  Date DZVON_;
  Date DZBIS_;
  Date DHZVON_;
  Date DHZBIS_;
  Date DKZVON_;
  Date DKZBIS_;
  std::uint32_t NTAGE_ = 0;
  double NZABETRAG_ = 0.0;
  double NHZINSEN_ = 0.0;
  double NKZINSEN_ = 0.0;
  bool LCHK_ = false;
  bool LERL_ = false;

  // Text of the posting type: the long or the short text of a posting type,
  // the one text of a statement-row code; "Bitte Buchungsart eingeben!" for
  // a code that is not valid.
  std::string GETBTEXT(bool longText = false) const;
  // BDATUM and ZVON as date texts.
  std::string GETCBDATUM() const;
  std::string GETCZVON() const;
  // HBETRAG as number text for principal, payment, credit-use, balance and
  // allocation rows; else empty.
  std::string GETCHF() const;
  // HZINSEN as number text for balance and allocation rows; else empty.
  std::string GETCHZINSEN() const;

  bool ISSYENDS() const;
  bool ISSYGUTHA() const;
  bool ISKOSTEN() const;  // one of the twenty cost types
  bool ISSYNEUS() const;
  bool ISSKOST() const;
  bool ISSYSALDO() const;
  bool ISSYSALALL() const;  // SALDO, NEUS or ENDS
  bool ISSYVERRE() const;
  bool ISZAHLUNG() const;  // ZS or ZDS
  bool ISZVA() const;
  bool KEINEZINSEN() const;  // empty interest kind
  bool ISSYSAL() const;      // SALDO or ENDS
  bool ISKFB() const;
  bool ISKMB() const;
  bool ISHF() const;
  bool VALIDBUCHG() const;
  bool VALIDZINS() const;  // BASIS or FEST
  bool ZZGLBZINS() const;
  bool BASISZINS() const;
  bool FESTZINS() const;
  bool SRFZINS() const;
  bool ISKVB() const;
  // KZINSEN as number text for balance and allocation rows; else empty.
  std::string GETCKZINSEN() const;
  std::string GETCTZSATZ() const;
  bool ISSYZINS() const;
  // Empty for principal, payment and credit-use rows; RBETRAG as number text
  // for balance and allocation rows; else KOSTENVZ (KOSTENUZ) as number text.
  std::string GETCKOSTVZ() const;
  bool WECHSELZINS() const { return false; }
  std::string GETCKOSTUZ() const;
  // One statement line for a claim item.
  std::string GETBTEXTZI() const;
  // Text of the interest kind; a long flag that is not a logical counts as
  // false; "KEINER" for no valid kind.
  std::string GETZATEXT(const Value& longText = Value()) const;
  // ZMETH narrowed to a byte, 0 read as 1. A value outside 0..255 is a
  // run-time conversion error (RuntimeError).
  std::uint8_t GETZINSMETH() const;
  // Texts of a day-count method and of an allocation order; empty for other
  // numbers.
  static std::string GETZMTEXT(std::uint8_t method);
  static std::string GETVATEXT(std::uint8_t order);
  // VART narrowed to a byte, 0 read as 1 (as GETZINSMETH).
  std::uint8_t GETVERREART() const;
  bool ISBASISZINS() const;
  bool ISFESTZINS() const;
  bool ISERLASS() const;
  bool ISGUTS() const;
  // The posting's own text trimmed; for an item bearing interest it also sets
  // BTEXT2 (rate) and BTEXT3 (from, and until when ZBIS is a date).
  std::string GETBTEXTZID();

  // Record from row: each of the 39 fields is asked of the source by its
  // table name and converted to the member's type. A value that does not
  // fit (another type, a fraction or a number out of range for an integer
  // member, a negative number for an unsigned one) raises FieldValueError.
  // Fields for which `include` answers false are not asked and keep their
  // values.
  using FieldSource = std::function<Value(std::string_view fieldName)>;
  void ReadFields(const FieldSource& source, const std::function<bool(std::string_view)>& include = {});
  // Record to row: each of the 39 fields, in the record's order, given to
  // the sink by its table name (integers and floats as numbers, dates, texts
  // and logicals as they are). Error flag and message are not written.
  using FieldSink = std::function<void(std::string_view fieldName, const Value& value)>;
  void WriteFields(const FieldSink& sink) const;

  // The same through a map of field name to value.
  static BUCHG FromMap(const std::map<std::string, Value, std::less<>>& fields);
  std::map<std::string, Value, std::less<>> ToMap() const;

  // One field by its table name; a name that is not a field raises
  // FieldValueError.
  Value GetField(std::string_view fieldName) const;
  void SetField(std::string_view fieldName, const Value& value);

  friend bool operator==(const BUCHG&, const BUCHG&) = default;

 private:
  // Views into the record, so that the predicates copy nothing.
  std::string_view Code() const;     // BART trimmed
  std::string_view ZinsArt() const;  // ZART trimmed
  bool IsCode(std::string_view code) const { return Code() == code; }
};

// A value that cannot be stored in a posting record's field. The record
// I/O reports it through the run's error path.
class FieldValueError : public platform::runtime::RuntimeError {
 public:
  FieldValueError(std::string fieldName, const std::string& description)
      : RuntimeError(description), fieldName_(std::move(fieldName)) {}
  const std::string& fieldName() const { return fieldName_; }

 private:
  std::string fieldName_;
};

// True for the main claim and the costs: the items interest runs on.
inline bool IsClaimItem(const BUCHG& row) { return row.ISHF() || row.ISKOSTEN(); }

}  // namespace quorvell
