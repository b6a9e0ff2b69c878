#pragma once
// Setting up tables from lists instead of from the table dictionary:
// create them, build their indexes, open them with their indexes. Exported
// for programs that describe their tables in arrays.
//
//   table list: rows {file path, alias, structure}, the structure a
//               field-structure array (rows {name, type, length, decimals},
//               optionally a fifth element: the name of a value list for
//               RandomDatabase)
//   index list: rows {alias, {{index file, key expression, ...}, ...}} for
//               CREATEINDEX, rows {alias, {index file, ...}} for
//               OpenDatabase (its row i belongs to table row i)
//
// The functions check no results: a list of the wrong shape, a missing
// file, a failed create raise engine errors, which reach the default error
// handling.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

// Where the list-driven functions report their steps: BarInit with the
// number of steps, BarShow with a text before each step, BarKill at the
// end. Without one they report nothing.
class SetupProgress {
 public:
  virtual ~SetupProgress() = default;
  virtual void BarInit(std::int64_t steps) = 0;
  virtual void BarShow(const std::string& text) = 0;
  virtual void BarKill() = 0;
};

// Creates the table of every row from its structure with the default
// driver (an existing file of that name is replaced), reporting step text +
// " " + file path.
void CreateDatabase(std::string_view stepText, const platform::runtime::Value& tables,
                    SetupProgress* progress = nullptr);

// Builds the index files of the index list: each index row's table is
// opened under its alias from the table list when it is not open yet (and
// closed again afterwards; tables that were open stay open), then its
// index files are created from their key expressions in list order. One
// step per record and index, reported with the index file's name.
void CREATEINDEX(const platform::runtime::Value& tables, const platform::runtime::Value& indexes,
                 SetupProgress* progress = nullptr);

// Opens every table of the list in a new work area under its alias (shared
// unless the process settings say otherwise) with the index files of the
// index list's row of the same position, order 1 controlling, on the first
// record. Reports step text + " " + file path.
void OpenDatabase(std::string_view stepText, const platform::runtime::Value& tables,
                  const platform::runtime::Value& indexes, SetupProgress* progress = nullptr);

// Internal helpers of the list readers, shared with RandomDatabase.
namespace list_setup {

struct TableListRow {
  std::string file;
  std::string alias;
  platform::runtime::Value structure;  // the field-structure array
};

// The rows of a list; an engine error naming `what` when it is no array.
const platform::runtime::Array& ListRows(const platform::runtime::Value& list, std::string_view what);
// A table-list row; an engine error when it has the wrong shape.
TableListRow ReadTableRow(const platform::runtime::Value& row);

}  // namespace list_setup

}  // namespace tessaral
