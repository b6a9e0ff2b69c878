#pragma once
// The table dictionary SY_DBF: a system table (PATHSYS + "sy_dbf.qvd") that
// says, for every alias a program opens through the library, which file it
// is, in which folder it lives, whether it may be written and which index
// files belong to it. One row per index of a table, the rows of one table
// adjacent under the index "sy_dbf" on "db_alias + db_ntxordr" and carrying
// the same DB_NAME; a table without indexes has one row with an empty
// DB_NTXNAME. Values are compared after trimming.
//
// The installation supplies the table; the library only builds its index
// when it is missing.

#include <optional>
#include <string>
#include <string_view>

#include "library/data/rebuild_jobs.h"
#include "platform/dbf/work_area.h"

namespace tessaral {

// The alias the dictionary is open under.
inline constexpr std::string_view kDictionaryAlias = "SY_DBF";
// Key expression and tag of its index.
inline constexpr std::string_view kDictionaryKey = "db_alias + db_ntxordr";
inline constexpr std::string_view kDictionaryTag = "DB_ALIAS";

// The dictionary's files in the system folder: the table and its index
// (without extension).
std::string DictionaryTablePath();
std::string DictionaryIndexPath();
// The index row that builds the dictionary's own index.
IndexRow DictionaryIndexRow();

// One dictionary row, trimmed. `readOnly` is empty when the dictionary has
// no logical field DB_READONL.
struct DictionaryRow {
  std::string alias;
  std::string order;
  std::string name;
  std::string type;
  std::optional<bool> readOnly;
  std::string indexName;
  std::string indexKey;
  std::string indexTag;
};
// The current row of the dictionary's work area.
DictionaryRow ReadDictionaryRow(platform::dbf::WorkArea& dictionary);

// Opens the dictionary under "sy_dbf", shared, with its index, and leaves
// its area current. A missing index is first built by statusPack. Whether
// the open succeeded is not reported: DictionaryArea() tells.
void SY_GETDBF();

// Makes the dictionary available: opens it (SY_GETDBF) unless an area of
// its alias exists, selects that area and returns it. When the dictionary
// could not be opened: an engine error naming its file.
platform::dbf::WorkArea& DictionaryArea();

// The wait between two attempts of one Sy_select call at a busy table.
// `waits` counts the waits of that call. With short waits: true (give up)
// once six waits have passed, else a 2 s sleep and false. Without: a 3 s
// sleep and false, until kLongWaits waits have passed (ten minutes), then
// true.
inline constexpr int kShortWaits = 6;
inline constexpr unsigned kShortWaitSeconds = 2;
inline constexpr int kLongWaits = 200;
inline constexpr unsigned kLongWaitSeconds = 3;
bool SY_MSGWAIT(bool shortWaits, int& waits);

// Opens a table by its alias (trimmed, upper-cased) through the
// dictionary and leaves its area current. A table open already in the
// wanted way (SY_CHGAREA) is only selected. Otherwise the dictionary row
// of the alias gives the file: DB_TYPE "S" PATHSYS + name + ".qvd", "R"
// PATHREP + name + ".dbf", any other PATHDBF + name + ".dbf", opened
// read-only when DB_READONL says so; with indexes, the index files of the
// table's rows are added in row order. An alias the dictionary does not
// list opens PATHDBF + alias + ".dbf" without indexes, when that file
// exists. A table held by another station is tried again after
// SY_MSGWAIT. False for an empty alias, an unlisted alias without file,
// and a table that stayed busy.
bool Sy_select(std::string_view alias, bool exclusive = false, bool withIndexes = false, bool shortWaits = false);

// Whether the table of an alias may be written: false only when the
// dictionary lists the alias and its logical field DB_READONL is true. The
// area that was current stays current.
bool sy_readwrite(std::string_view alias);

}  // namespace tessaral
