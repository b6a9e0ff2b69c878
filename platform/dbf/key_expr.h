#pragma once
// Key expressions, filters and code-block texts of the table engine.
//
// Index files, ini entries and table dictionaries come from shared folders,
// so their expressions are never run as code: this evaluator knows field
// names, literals (texts in quotes, numbers, dates written 2024.12.31,
// .T./.F., NIL), "+" and "-", the comparisons = == != <> # < <= > >= $,
// .AND., .OR., .NOT. (also !), parentheses, code blocks {|p| ...} and
// {|| ...} with field access p:FIELD, and the pure functions UPPER, LOWER,
// DTOS, STR, SUBSTR, LEFT, RIGHT, TRIM, RTRIM, LTRIM, ALLTRIM, PADR, VAL,
// IIF (also written IF). STR writes the decimal point whatever the process
// decimal separator is, as index keys of other xBase engines hold it.
// Names are read without regard to case; a blank may
// stand between a function name and its parenthesis ("Upper (FELD1)").
// Anything else - an unknown function, field or message, an assignment, a
// macro - is an engine error (runtime::RuntimeError) naming the expression.
//
// An expression is compiled once against the structure of its table, which
// binds every field name to its position; it is then evaluated for any
// number of records through a RecordAccessor.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

class TableFile;

// The current record as an expression reads it.
class RecordAccessor {
 public:
  virtual ~RecordAccessor() = default;
  // The value of the field at this position of the structure the
  // expression was compiled for (0-based).
  virtual runtime::Value FieldValue(std::size_t position) const = 0;
};

// The current record of an open table (an expression compiled for the
// table's structure).
class TableRecord : public RecordAccessor {
 public:
  explicit TableRecord(TableFile& table) : table_(&table) {}
  runtime::Value FieldValue(std::size_t position) const override;

 private:
  TableFile* table_;
};

// A record of an open table as read by ReadRecordBytes into `bytes` (which
// may be read again for the next record): an index is built from the
// records so, without moving the table's current record or writing a
// change of it under way.
class StoredRecord : public RecordAccessor {
 public:
  StoredRecord(TableFile& table, const std::string& bytes) : table_(&table), bytes_(&bytes) {}
  runtime::Value FieldValue(std::size_t position) const override;

 private:
  TableFile* table_;
  const std::string* bytes_;
};

// Type and width of an expression's value: its key in an index.
struct KeyShape {
  char type = 'C';  // C, N, D, L
  int length = 0;
  int decimals = 0;
  friend bool operator==(const KeyShape&, const KeyShape&) = default;
};

namespace expr_detail {
struct Node;
}

class Expression {
 public:
  // Compiles the text for a table of this structure. Raises an engine error
  // for a text that is not a valid expression of the kinds above.
  static Expression Compile(std::string_view text, std::span<const FieldDef> structure);

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  const std::string& text() const { return text_; }
  // The structure it was compiled for.
  const std::vector<FieldDef>& structure() const { return structure_; }
  // Whether the text is a code block ("{|p| ...}").
  bool IsBlock() const { return block_; }

  // The value for a record. A code block is called with the record as its
  // first argument and gives the value of its body.
  runtime::Value Evaluate(const RecordAccessor& record) const;
  // Evaluates and requires a logical result (filters, conditions).
  bool EvaluateCondition(const RecordAccessor& record) const;

  // Type and width of the value: from the field widths and the constant
  // arguments of the functions, and where those leave it open from the value
  // for a blank record. Raises an engine error for a value no index can
  // hold (a block without a value, a memo, nil, a width outside 1..250).
  KeyShape Shape() const;

 private:
  Expression() = default;

  std::string text_;
  bool block_ = false;
  std::vector<FieldDef> structure_;
  std::unique_ptr<expr_detail::Node> root_;
};

// Longest key an NTX index holds.
inline constexpr int kMaxKeyLength = 250;

// The key bytes of a value in an index of this shape, as other xBase
// engines write them: a text cut or padded with blanks to the key width, in
// the code page the table's text is stored in (OEM while the process setting
// `ansi` is off, so that keys sort as the table's bytes do); a
// date as its "YYYYMMDD" text (eight blanks when empty); a logical "T" or
// "F"; a number as its text with leading zeros at the key's width and
// decimals, a negative number with every digit d written as the character
// 92 - d so that negative numbers sort before positive ones and in their
// order. A value of another type, or a number too wide for the key, is an
// engine error.
std::string KeyBytes(const runtime::Value& value, const KeyShape& shape);

// The bytes a seek compares for a value (a text shorter than the key is a
// partial key and stays short; other values give their full key).
std::string SeekBytes(const runtime::Value& value, const KeyShape& shape);

}  // namespace platform::dbf
