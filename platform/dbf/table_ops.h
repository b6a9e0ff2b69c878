#pragma once
// Operations on whole tables: create one from a structure; zap, pack or
// sort the records of a table open exclusively (a new file takes its
// place); copy or sort a table into another one; move a table, or put a
// copy of it, onto the place of another. Each writes the new table whole
// beside its name before it takes that place (staged_file.h), and a
// table's memo file goes with it through each.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_file.h"
#include "platform/os/error.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

// The unit rule of the whole-file operations (each below, and the work
// areas' Zap, Pack, SortRecords, Copy and Sort that call them): a call that
// raises has left the table, its memo file and its indexes as they were,
// with one exception: a rename cannot be undone, so an error after the step
// from which the new files count as placed (a step after it failing twice,
// or the folder not reaching the disk) is raised with the new files
// standing: the call finishes placing them as far as it can before it
// reports, and the next open of the table finishes the rest, so that
// nothing is half. A caller that sees the error thus cannot conclude that
// the earlier table stands; it finds either the earlier files or the new
// ones, whole. A call that returns has placed them whole and handed them to
// the disk. A stop (a kill, a power cut) on the way leaves the earlier
// files or the new ones, never a table with another table's memo texts,
// and the next open clears what the stopped call left beside them
// (staged_file.h).
//
// A table written whole (CreateTable, CopyTable, SortTable) or moved
// (MoveTable) onto a name replaces the table there together with its memo
// file and its structural bag, whose keys are of the records that were
// there: the bag goes in the step that places the new table, never before
// (StagedTable). A table of that name that another station has open is
// never replaced: the call is refused before anything is written, naming
// the file, as an exclusive open is refused (HoldAgainstReplacement); so is
// a table of that name that cannot be opened to look whether another
// station has it open (no right to write it, too many open files).

// Creates an empty table (and its memo file when a memo field is present),
// replacing files of those names. The structure is checked and normalized
// first (NormalizeStructure); failures raise engine errors.
void CreateTable(std::string_view path, const Structure& structure);
void CreateTableFromRows(std::string_view path, const runtime::Value& structureRows);

// Called once the table was found fit for a zap, pack or sort and before
// its files change, with the records as they will stand (new record n is
// the record numbered sequence[n - 1] now; none for a zap): the indexes are
// built for the table as it will be, so that an error on the way leaves the
// table and its indexes as they were.
using BeforeRewrite = std::function<void(const std::vector<std::uint32_t>& sequence)>;

// Called with the path of the new table written beside the table, before
// it takes the table's place (the work area locks it there).
using BeforePlace = std::function<void(const std::string& packedPath)>;

// Removes every record, and every memo text; the table must be open
// exclusively. An empty table is written beside and takes the table's
// place in one step (the table is open on the new file afterwards); then
// the memo file, whose texts no record names any more, is emptied.
void Zap(TableFile& table, const BeforeRewrite& beforeRewrite = {}, const BeforePlace& beforePlace = {});

// Removes the records marked deleted; the others keep their order and their
// memo texts. The table must be open exclusively. The records kept are
// written to a new file, which replaces the table in one step (the table
// is open on the new file afterwards): a failure or a stop on the way
// leaves the table as it was.
void Pack(TableFile& table, const BeforeRewrite& beforeRewrite = {}, const BeforePlace& beforePlace = {});

// Puts the records in the order of a key expression (key_expr.h) as an
// index on it walks them: by their keys as the index holds them, equal keys
// in record order. Every record stays, a deleted one with its mark, and
// keeps its memo texts. The table must be open exclusively. The sorted
// records go to a new file that replaces the table in one step, as in Pack,
// its indexes built for the new record numbers before (beforeRewrite); an
// expression the table cannot satisfy is an engine error before anything
// changes.
void SortRecords(TableFile& table, std::string_view keyExpression, const BeforeRewrite& beforeRewrite = {},
                 const BeforePlace& beforePlace = {});

struct CopyResult {
  std::uint32_t records = 0;  // records written to the copy
  bool complete = true;       // false when the while-condition cut it short
};

// Asked before each record is copied; the copy stops at the first false.
using CopyWhile = std::function<bool()>;

// What a copy places with its table, and how far its placing came
// (CopyTable).
struct CopyPlacing {
  // The files that follow the new table through its placing (staged_file.h).
  std::vector<FollowingFile> following;
  // Set by the call: whether the new table stands, or counts as placed for
  // the next open to finish, also where a step after its placing raised;
  // judged while the target is held.
  bool placed = false;
};

// Copies a table with its memo texts into a new table of the same
// structure, from its first record to its last. While the process setting
// hides deleted records they are left out, otherwise they are copied with
// their mark. The memo file of the copy holds only the texts still in use.
// The source keeps its current record. A target that is the source itself
// is refused. With `placing`, its files follow the new table (staged while
// the target is held against replacement, before the step that places it;
// a failure before that step leaves the target and them as they were), and
// it is told whether the new table counts as placed.
CopyResult CopyTable(TableFile& source, std::string_view targetPath, const CopyWhile& whileCondition = {},
                     CopyPlacing* placing = nullptr);

// Writes the records of a table into a new table in the order of a field
// list: each entry a field name, optionally followed by "/A" (ascending,
// the default), "/D" (descending) and "/C" (letters without regard to case),
// as in "NAME/DC". Records of equal keys keep their order. Deleted records
// are treated as by CopyTable; memo fields cannot be keys.
void SortTable(TableFile& source, std::string_view targetPath, const std::vector<std::string>& fieldList);

// Moves a closed table with its memo file (when it has one) onto the place
// of another closed table, replacing it, its memo file and its bag. Both
// files are copied beside the target under their staged names and placed
// as a pair (StagedTable), so a failure on the way (a full disk, a refused
// folder) leaves the target as it was; then the source's table and memo
// file are erased, in that order. The first failure is the answer, with
// its own code: a full disk kDiskFull, a failing device kGeneralFailure, a
// source or target another station has open (refused) kSharingViolation, a
// file the engine did not make under a name the placing needs kFileExists
// (IsForeignFileRefusal), a refused right kAccessDenied (also the code of a
// failure that has none of its own). As the unit rule above says, a failure after the placing step
// is answered with the target replaced already; one in the erasure names
// the file that stayed (the target is moved then). The source is read as
// held: a placing onto it that a writer left when it stopped, before or
// just after the hold, is finished first (or the call refused while that
// writer still holds it), so that its memo file is read with the table it
// belongs to.
os::Status MoveTable(std::string_view fromPath, std::string_view toPath);

// Puts a copy of the closed table at `copyPath` (with its memo file when it
// has one) in the place of the table at `tablePath`, replacing it, its memo
// file and its bag as MoveTable does (and read as MoveTable reads it); the
// table at `copyPath` stays, held against an exclusive open while it is
// read (HoldForCopy: one another station holds exclusively is refused). A failure leaves the table at
// `tablePath` as it was (but for the exception of the unit rule above:
// after the placing step, the copy stands), and one another station has
// open is refused; each failure answers with its own code, as MoveTable's.
// `indexFiles` are the table's other index files (NTX files, a bag of
// another name), whose keys are of the records that were there: they go
// with the table, as files that follow its placing (staged_file.h), so
// that a stop leaves the earlier table with them or the copy without them;
// the next open builds them anew.
os::Status ReplaceTableWith(std::string_view copyPath, std::string_view tablePath,
                            const std::vector<std::string>& indexFiles = {});

// A seam for the tests of MoveTable and ReplaceTableWith: `hook` is called
// with the source's path once a placing onto it that a writer left when it
// stopped is finished and before the source is held (so that a test can
// have another station place a table onto it exactly there). Empty (the
// default): nothing is called.
void SetBeforeSourceHold(std::function<void(std::string_view path)> hook);

}  // namespace platform::dbf
