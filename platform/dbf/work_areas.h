#pragma once
// How the table engine's layers fit together, from the top:
//   work_areas.h  the process's numbered work areas and the current one;
//                 what DBSERVER (platform/data) and the library open
//                 tables through
//   work_area.h   one open table under an alias: moves, seeks, deleted
//                 records hidden, the unit of work, shared use and its
//                 locks (table_locks.h)
//   table_ops.h   whole-file operations: create, zap, pack, copy, sort
//                 and move a table with its memo file and structural bag;
//                 the new files wait beside the table until they take its
//                 place (staged_file.h); table_copy_onto.h copies a table
//                 by name onto another's place with the files that follow
//                 it there
//   order.h       the sequence the area visits records in: the record
//                 order, or an index order kept current as records change
//                 (ntx_order.h for NTX files, cdx_order.h for CDX bags,
//                 each with its part in the area's unit of work:
//                 index_unit.h), keys from key expressions (key_expr.h)
//   table_file.h  the .dbf file and its .dbt memos (dbt_memo.h): formats,
//                 the record count, the one current record and the unit
//                 of work's store, all or nothing through the rollback
//                 journal (table_journal.h)
//   named_file.h  an open by name that locks the file the name gives:
//                 another station may put a new table, NTX file or bag in
//                 its place between the open and the lock
//   platform/os   the files themselves (file.h) under their Windows paths
// Each layer calls only those below it; what the area changes reaches
// its orders through their upkeep hooks (order.h).
//
// The work areas of the process: numbered areas 1..kMaxWorkAreas, each
// holding at most one open table under an alias; one area is current.
// Aliases are compared without regard to case (they are kept in upper
// case). Selecting an alias that is not open selects a free area, the
// lowest-numbered one that holds no table.
//
// Table drivers: "DBFNTX" (DBF, DBT and NTX files) is the default;
// "DBFNTXAX" is accepted as another name of the same files, and areas
// opened with it answer that name; "DBFCDX" keeps the orders as tags of
// compound index files (CDX, cdx_order.h), memos in DBT files as the
// others.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/work_area.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

inline constexpr int kMaxWorkAreas = 1024;

inline constexpr std::string_view kDriverNtx = "DBFNTX";
inline constexpr std::string_view kDriverNtxAx = "DBFNTXAX";
inline constexpr std::string_view kDriverCdx = "DBFCDX";

// The driver a table is opened or created with: the name upper-cased, the
// default driver for an empty name. Raises an engine error for a name no
// driver has.
std::string UsableDriver(std::string_view name);
// The default driver (process setting `defaultDriver`).
std::string DefaultDriver();
// Makes a driver the default and answers the one before. "DBFNTX",
// "DBFNTXAX" and "DBFCDX" are driver names; any other raises an engine
// error and changes nothing.
std::string SetDefaultDriver(std::string_view name);
// Extension of a driver's index files: ".cdx" for "DBFCDX", else ".ntx".
std::string IndexExtension(std::string_view driver);

// Creates a table from a structure array (rows {name, type, length,
// decimals}) with a driver (empty: the default one). A table of that name
// is replaced with its memo file and its structural bag, as one, and under
// the unit rule of the whole-file operations (whose one exception: an error
// raised after the step that placed the new files leaves them standing);
// one another station has open, or one that cannot be opened to look, is
// refused (CreateTable, table_ops.h).
void DbCreate(std::string_view path, const runtime::Value& structureRows, std::string_view driver = {});

struct UseOptions {
  // Empty: the file's name without folder and extension.
  std::string alias;
  // Open in the lowest free area (which becomes current) instead of the
  // current one.
  bool newArea = false;
  // None: shared unless the process setting `exclusive` says otherwise.
  std::optional<bool> shared;
  bool readOnly = false;
  // Empty: the default driver.
  std::string driver;
};

class WorkAreas {
 public:
  WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;
  // Closes every area quietly.
  ~WorkAreas();

  // The current area and its number.
  int Current() const { return current_; }
  WorkArea& CurrentArea() { return Area(current_); }
  // An area by number, 1..kMaxWorkAreas (engine error outside).
  WorkArea& Area(int number);
  // The area open under an alias, or nullptr / 0.
  WorkArea* Find(std::string_view alias);
  int AreaOf(std::string_view alias) const;
  // The lowest-numbered area that holds no table (engine error when every
  // area is in use).
  int FreeArea() const;

  // Makes an area current (0: a free area) and answers its number.
  int Select(int number);
  // Makes the area of an alias current, or a free area when the alias is
  // not open, and answers its number.
  int Select(std::string_view alias);

  // Opens a table in the current area (closing what it held) or in a new
  // one. False, with the network-error flag set, when another holder
  // refuses the wanted use; the area is then not in use. An alias that is
  // open in another area, an unusable driver, a missing or damaged file
  // raise engine errors.
  bool Use(std::string_view path, const UseOptions& options = {});
  bool Used() const;
  // The alias of the current area (empty when it is not in use).
  std::string Alias() const;
  // Closes the table of the current area.
  void Close();
  // Closes every area; each is closed even when another fails, and the
  // first failure is raised afterwards.
  void CloseAll();

 private:
  std::vector<std::unique_ptr<WorkArea>> areas_;  // index = number - 1, made when first used
  int current_ = 1;
};

// The work areas of the process.
WorkAreas& Areas();

}  // namespace platform::dbf
