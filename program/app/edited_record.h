#pragma once
// The record a data-entry window edits, as the code pickers see it through
// the form page that owns them: its fields as the edit has them, and a way
// to put a value into it. What is put stays with the edit (shown in the
// form) until the window's save stores the record whole; nothing reaches
// the table before.

#include "platform/runtime/value.h"

namespace quorvell {

class EditedRecord {
 public:
  // A field (position or name) as the save would store it.
  virtual platform::runtime::Value EditedField(const platform::runtime::Value& field) = 0;
  // Puts a value into the edited record; outside an edit nothing happens.
  virtual void HoldField(const platform::runtime::Value& field, const platform::runtime::Value& value) = 0;

 protected:
  ~EditedRecord() = default;
};

}  // namespace quorvell
