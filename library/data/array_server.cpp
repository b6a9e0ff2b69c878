/*
 * Presents an array of row arrays as a data server with a record pointer, deletion marks and a
 * field structure. Init builds the field list, one default per field and one deleted flag per row,
 * then copies the first row into buffer_. FieldGet and FieldPut work on that buffer, and Commit
 * writes it back to its row before each allowed move, append and close. Each move first sends an
 * intent-to-move notification and stops when the answer does not allow it; it then loads the new
 * row and notifies the change. When hideDeleted_ is set, Skip, GoTop and GoBottom pass over rows
 * marked deleted, and while suspended_ is not zero notifications are held back.
 */
#include "library/data/array_server.h"

#include <algorithm>

#include "platform/data/hyper_label.h"
#include "platform/data/notification.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/settings.h"

namespace tessaral {

namespace data = platform::data;
namespace rt = platform::runtime;

ArrayServer::ArrayServer(const rt::Value& structure, const rt::Value& rows) { Init(structure, rows); }

void ArrayServer::Init(const rt::Value& structure, const rt::Value& rows) {
  SetHyperLabel(std::make_shared<data::HyperLabel>(rt::Symbol("ArrayServer"), "ArrayServer"));
  ClearStatus();
  structure_ = structure.IsArray() ? structure : rt::Value(rt::Array{});
  SetDataFields(data::DataFieldsFromStructure(structure_));
  rows_ = rows.IsArray() ? rows.AsArray() : std::make_shared<rt::Array>();
  // The count stops one below UINT32_MAX so that count_ + 1, the position past the last row that
  // marks the end, still fits in the 32-bit record number.
  count_ = static_cast<std::uint32_t>(std::min<std::size_t>(rows_->size(), UINT32_MAX - 1));
  deleted_.assign(count_, false);
  recno_ = 1;
  // An empty array starts at both the beginning and the end; with any rows the pointer rests on
  // row 1 with neither flag set.
  bof_ = eof_ = count_ == 0;
  defaults_.clear();
  // defaults_ holds one value per field in field order, indexed by pos - 1. It stands in for
  // fields that a row lacks, and for every field while AtEnd() is true.
  for (int pos = 1; pos <= FCount(); ++pos) defaults_.push_back(DefaultValue(rt::Value(pos)));
  // Whether deleted rows are hidden is taken from the process settings at each Init; SetDeleted
  // changes it afterwards.
  hideDeleted_ = rt::ProcessSettings().deletedHidden;
  suspended_ = 0;
  buffer_ = std::make_shared<rt::Array>();
  if (!AtEnd()) LoadCopy();
}

// --- helpers ---

bool ArrayServer::RowDeleted(std::int64_t n) const {
  // Positions outside 1..count_ read as not deleted, which is what lets the forward walk stop at
  // count_ + 1.
  return n >= 1 && n <= static_cast<std::int64_t>(count_) && deleted_[static_cast<std::size_t>(n - 1)];
}

rt::ArrayRef ArrayServer::RowAt(std::uint32_t n) const {
  if (n < 1 || n > rows_->size()) return nullptr;
  return (*rows_)[n - 1].AsArray();
}

void ArrayServer::LoadCopy() {
  const rt::ArrayRef row = RowAt(recno_);
  // The buffer is a fresh array copied from the row, so field edits stay out of rows_ until
  // Commit; a missing row gives an empty buffer.
  buffer_ = row ? std::make_shared<rt::Array>(*row) : std::make_shared<rt::Array>();
}

// pos must already lie within 1..FCount(), as FieldPos guarantees, because the default is read by
// that index.
rt::Value ArrayServer::BufferValue(int pos) const {
  const auto i = static_cast<std::size_t>(pos - 1);
  // A row shorter than the structure reads as the defaults.
  return i < buffer_->size() ? (*buffer_)[i] : defaults_[i];
}

// Example: with count_ = 5, rows 4 and 5 deleted and recno_ = 4, the walk passes 4 and 5, reaches
// 6 and sets eof_.
void ArrayServer::OverDeletedForward() {
  while (recno_ <= count_ && RowDeleted(recno_)) ++recno_;
  if (recno_ > count_) {
    recno_ = count_ + 1;
    eof_ = true;
  }
}

void ArrayServer::StepForward() {
  ++recno_;
  OverDeletedForward();
}

// Returns false when no visible row lies before the current one. Example: with rows 1 and 2
// deleted and recno_ = 3, r falls from 2 to 0, so the pointer stays on 3 and bof_ is set.
bool ArrayServer::StepBack() {
  const std::uint32_t start = recno_;
  std::int64_t r = static_cast<std::int64_t>(recno_) - 1;
  while (r >= 1 && RowDeleted(r)) --r;
  if (r >= 1) {
    recno_ = static_cast<std::uint32_t>(r);
    return true;
  }
  // Nothing visible before: back where this step started, at the beginning.
  recno_ = start;
  bof_ = true;
  if (start > count_) {
    eof_ = true;
  } else if (RowDeleted(start)) {
    // Standing on a deleted row: on to the next visible one, as a skip
    // forward goes.
    bof_ = eof_ = false;
    StepForward();
  }
  return false;
}

void ArrayServer::SkipHiddenForward(std::int64_t n) {
  // The loop stops as soon as a step has set eof_, so a large n costs no more than the rows that
  // are left.
  for (std::int64_t i = 0; i < n && !eof_; ++i) StepForward();
}

// --- fields ---

int ArrayServer::FieldPos(const rt::Value& field) const {
  const auto& fields = DataFields();
  // A number is taken as a 1-based position and gives 0 when out of range. A symbol or a string is
  // matched against the field names, and any other kind gives 0, which every caller treats as no
  // field.
  if (field.IsNumeric()) {
    const std::int64_t pos = field.AsInteger();
    return pos >= 1 && pos <= FCount() ? static_cast<int>(pos) : 0;
  }
  if (field.IsSymbol()) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i]->NameSym() == field.AsSymbol()) return static_cast<int>(i + 1);
  } else if (field.IsString()) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i]->Name() == field.AsString()) return static_cast<int>(i + 1);
  }
  return 0;
}

rt::Value ArrayServer::DefaultValue(const rt::Value& field) const {
  const data::FieldSpecRef fieldSpec = FieldSpec(field);
  if (!fieldSpec) return {};
  // C and M fields default to an empty string, N to 0, D to an empty date and L to false; other
  // types and unknown fields get an empty value.
  const std::string& type = fieldSpec->ValType();
  if (type == "C" || type == "M") return rt::Value(std::string());
  if (type == "N") return rt::Value(0);
  if (type == "D") return rt::Value(rt::Date());
  if (type == "L") return rt::Value(false);
  return {};
}

rt::Value ArrayServer::FieldGet(const rt::Value& field) {
  const int pos = FieldPos(field);
  if (pos == 0) return {};
  return AtEnd() ? defaults_[static_cast<std::size_t>(pos - 1)] : BufferValue(pos);
}

rt::Value ArrayServer::FieldGetFormatted(const rt::Value& field) {
  const int pos = FieldPos(field);
  if (pos == 0) return {};
  if (AtEnd()) return defaults_[static_cast<std::size_t>(pos - 1)];
  return rt::Value(FieldSpec(rt::Value(pos))->Transform(BufferValue(pos)));
}

rt::Value ArrayServer::FieldPut(const rt::Value& field, const rt::Value& value) {
  const int pos = FieldPos(field);
  if (pos == 0) return {};
  // A write while AtEnd() is true, or a value that fails FieldValidate, leaves the buffer
  // unchanged and returns the field's default.
  if (AtEnd() || !FieldValidate(rt::Value(pos), value)) return defaults_[static_cast<std::size_t>(pos - 1)];
  // A short buffer is first padded with defaults up to pos. Example: a two-value buffer and pos 5
  // get defaults_[2], [3] and [4] appended, and then slot 4 takes the value.
  const auto i = static_cast<std::size_t>(pos - 1);
  while (buffer_->size() <= i) buffer_->push_back(defaults_[buffer_->size()]);
  (*buffer_)[i] = value;
  Notify(data::kNotifyFieldChange, rt::Value(FieldSym(pos)));
  return value;
}

// --- movement ---

bool ArrayServer::GoTop() {
  // With no rows the call succeeds without notifying or moving.
  if (count_ == 0) return true;
  if (!Allows(Notify(data::kNotifyIntentToMove))) return false;
  Commit();
  recno_ = 1;
  bof_ = eof_ = false;
  if (hideDeleted_) OverDeletedForward();
  if (!AtEnd()) LoadCopy();
  Notify(data::kNotifyGoTop);
  return true;
}

bool ArrayServer::GoBottom() {
  if (count_ == 0) return true;
  if (!Allows(Notify(data::kNotifyIntentToMove))) return false;
  Commit();
  recno_ = count_;
  bof_ = eof_ = false;
  // When the last row is deleted, StepBack walks up to the nearest visible row; if every row is
  // deleted, it ends past the last row with eof_ set.
  if (hideDeleted_ && RowDeleted(recno_)) StepBack();
  if (!AtEnd()) LoadCopy();
  Notify(data::kNotifyGoBottom);
  return true;
}

bool ArrayServer::GoTo(std::uint32_t n) {
  if (count_ == 0) return true;
  if (!Allows(Notify(data::kNotifyIntentToMove))) return false;
  Commit();
  // GoTo does not pass over deleted rows. A target of 0 puts the pointer on row 1 with bof_ set,
  // and any n past count_ puts it at count_ + 1 with eof_ set.
  if (n == 0) {
    recno_ = 1;
    bof_ = true;
  } else if (n > count_) {
    recno_ = count_ + 1;
    eof_ = true;
  } else {
    recno_ = n;
    bof_ = eof_ = false;
  }
  if (!AtEnd()) LoadCopy();
  Notify(data::kNotifyRecordChange);
  return true;
}

bool ArrayServer::Skip(std::int64_t n) {
  bool refused = false;
  if (count_ > 0) {
    if (Allows(Notify(data::kNotifyIntentToMove))) {
      Commit();
      bof_ = eof_ = false;
      if (n == 0) {
        // A count of 0 only reloads the current row through Refresh.
        Refresh();
      } else if (n > 0) {
        if (hideDeleted_) {
          SkipHiddenForward(n);
        } else if (n > static_cast<std::int64_t>(count_) - static_cast<std::int64_t>(recno_)) {
          recno_ = count_ + 1;
          eof_ = true;
        } else {
          recno_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(recno_) + n);
        }
      } else if (hideDeleted_) {
        for (std::int64_t i = 0; i > n; --i)
          if (!StepBack()) break;
      } else if (n < 1 - static_cast<std::int64_t>(recno_)) {
        recno_ = 1;
        bof_ = true;
      } else {
        recno_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(recno_) + n);
      }
    } else {
      // When the move is refused, the pointer, flags and buffer stay as they were. A record-change
      // notification still goes out, and the result is false.
      refused = true;
    }
  }
  // A refused move keeps what was put into the buffer.
  if (!AtEnd() && !refused) LoadCopy();
  Notify(data::kNotifyRecordChange);
  return !refused;
}

// --- rows ---

bool ArrayServer::Append(bool) {
  ClearStatus();
  if (!Allows(Notify(data::kNotifyIntentToMove))) return false;
  // At kArrayServerMaxRows rows the append is refused with an overflow status instead of a new
  // row.
  if (count_ >= kArrayServerMaxRows) {
    SetStatus(std::make_shared<data::HyperLabel>(rt::Symbol("ArrayServer"), "ArrayServer Overflow",
                                                 "Can't append a new record"));
    return false;
  }
  // The current row's edits are stored before the buffer is replaced by the new row.
  Commit();
  // The new row starts as a copy of the defaults and becomes both the last row and the current
  // one.
  buffer_ = std::make_shared<rt::Array>(defaults_);
  rows_->push_back(rt::Value(buffer_));
  deleted_.push_back(false);
  ++count_;
  recno_ = count_;
  bof_ = eof_ = false;
  Notify(data::kNotifyAppend);
  return true;
}

bool ArrayServer::Delete() {
  // Delete only marks the row; the pointer stays on it even while deleted rows are hidden.
  if (AtEnd()) return true;
  deleted_[recno_ - 1] = true;
  Notify(data::kNotifyDelete);
  return true;
}

bool ArrayServer::Recall() {
  if (!AtEnd()) deleted_[recno_ - 1] = false;
  return true;
}

bool ArrayServer::RecallAll() {
  // Every mark is cleared at once, with no notification.
  std::fill(deleted_.begin(), deleted_.end(), false);
  return true;
}

bool ArrayServer::Deleted() const { return !AtEnd() && deleted_[recno_ - 1]; }

bool ArrayServer::Commit() {
  // Only a row inside rows_ is written back; at the ends there is nothing to store.
  if (!AtEnd() && recno_ <= rows_->size()) (*rows_)[recno_ - 1] = rt::Value(buffer_);
  return true;
}

bool ArrayServer::Refresh() {
  if (AtEnd()) return true;
  const rt::ArrayRef row = RowAt(recno_);
  if (row) {
    // Unlike LoadCopy, this sets the buffer to the stored row's array reference itself instead of
    // making a fresh copy.
    buffer_ = row;
  } else {
    LoadCopy();
  }
  Notify(data::kNotifyRecordChange);
  return true;
}

bool ArrayServer::Close() {
  // Close stores pending edits but keeps the rows and the position.
  Commit();
  Notify(data::kNotifyClose);
  return true;
}

void ArrayServer::SetDeleted(bool hide) {
  hideDeleted_ = hide;
  // GoTop after the change puts the pointer on the first row that is visible under the new
  // setting.
  GoTop();
  Notify(data::kNotifyFileChange);
}

// --- notifications ---

rt::Value ArrayServer::Notify(int code, const rt::Value& description) {
  // With suspended_ at zero the notification goes on to DATASERVER::Notify; otherwise only an
  // intent to move gets an answer, and every other code returns an empty value.
  if (suspended_ == 0) return DATASERVER::Notify(code, description);
  // Silenced: a move is always allowed.
  return code == data::kNotifyIntentToMove ? rt::Value(true) : rt::Value();
}

// --- the class table ---

namespace {

// SETDELETED is read and assigned by name; a value other than a logical
// leaves it as it is.
bool HidesDeleted(const ArrayServer& s) { return s.SetDeleted(); }
void HideDeleted(ArrayServer& s, bool hide) { s.SetDeleted(hide); }

}  // namespace

rt::ClassInfo& ArrayServer::StaticClass() {
  using A = ArrayServer;
  // Built once, on the first call: the ARRAYSERVER entry extends DATASERVER's table with these
  // methods and with the DBSTRUCT and SETDELETED properties, each under its name.
  static rt::ClassInfo info = rt::ClassTable("ARRAYSERVER", &DATASERVER::StaticClass())
                                  .Def<&A::Init>("INIT")
                                  .Def<&A::FieldGetFormatted>("FIELDGETFORMATTED")
                                  .Def<&A::DefaultValue>("DEFAULTVALUE")
                                  .Def<&A::RecallAll>("RECALLALL")
                                  .Prop<&A::DBStruct>("DBSTRUCT")
                                  .Prop<&HidesDeleted, rt::OnlyOfKind<&HideDeleted>>("SETDELETED");
  return info;
}

}  // namespace tessaral
