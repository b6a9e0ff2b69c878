/*
 * Opens tables by alias through the SY_DBF dictionary. DictionaryArea opens the dictionary on
 * first need through SY_GETDBF, which builds a missing index with statusPack first, and then
 * selects its area, so every lookup changes the current area. Sy_select seeks the alias and maps
 * the row's type to a folder and an extension. It collects index files from the adjacent rows that
 * name the same table, then retries the open through SY_MSGWAIT. sy_readwrite does the same seek
 * under KeepCurrentArea, so its caller's area survives.
 */
#include "library/data/table_dictionary.h"

#include <vector>

#include "library/data/work_area_functions.h"
#include "library/util/time_of_day.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

std::string TextField(dbf::WorkArea& area, std::string_view name) {
  return rt::AllTrim(area.FieldGet(name).AsString());
}

// The area that was current is current again when this ends.
class KeepCurrentArea {
 public:
  // Stores the area number at construction; the destructor selects it again even when
  // DictionaryArea throws out of the scope.
  KeepCurrentArea() : area_(dbf::Areas().Current()) {}
  ~KeepCurrentArea() { dbf::Areas().Select(area_); }
  KeepCurrentArea(const KeepCurrentArea&) = delete;
  KeepCurrentArea& operator=(const KeepCurrentArea&) = delete;

 private:
  int area_;
};

// Seeks an alias in the dictionary's order: true when a row of exactly that
// alias was found (the seek takes the alias as a partial key, so it may
// stop on a longer alias that begins with it).
bool SeekAlias(dbf::WorkArea& dictionary, const std::string& alias) {
  if (!dictionary.Seek(rt::Value(alias), false)) return false;
  return ReadDictionaryRow(dictionary).alias == alias;
}

}  // namespace

std::string DictionaryTablePath() { return rt::AppText("PATHSYS") + "sy_dbf.qvd"; }

std::string DictionaryIndexPath() { return rt::AppText("PATHSYS") + "sy_dbf"; }

IndexRow DictionaryIndexRow() {
  return {DictionaryIndexPath(), std::string(kDictionaryKey), std::string(kDictionaryTag)};
}

DictionaryRow ReadDictionaryRow(dbf::WorkArea& dictionary) {
  DictionaryRow row;
  row.alias = TextField(dictionary, "DB_ALIAS");
  row.order = TextField(dictionary, "DB_NTXORDR");
  row.name = TextField(dictionary, "DB_NAME");
  row.type = TextField(dictionary, "DB_TYPE");
  const int readOnly = dictionary.FieldPos("DB_READONL");
  // A missing field (FieldPos 0) or one of another type leaves readOnly empty, which callers can
  // tell apart from a stored false.
  if (readOnly > 0 && dictionary.Field(readOnly).type == 'L') row.readOnly = dictionary.FieldGet(readOnly).AsLogical();
  row.indexName = TextField(dictionary, "DB_NTXNAME");
  row.indexKey = TextField(dictionary, "DB_NTXKEY");
  row.indexTag = TextField(dictionary, "DB_NTXTAG");
  return row;
}

void SY_GETDBF() {
  const std::string table = DictionaryTablePath();
  const std::string index = DictionaryIndexPath();
  dbf::Areas().Select(kDictionaryAlias);
  // The result of the build is ignored; a failed open shows later, when DictionaryArea finds no
  // area.
  if (!os::FileExists(index + Sy_IndexExt()))
    (void)statusPack(nullptr, table, {DictionaryIndexRow()}, false, kDictionaryAlias);
  (void)sy_open(table, "sy_dbf", index, false);
}

dbf::WorkArea& DictionaryArea() {
  dbf::WorkAreas& areas = dbf::Areas();
  // An area already open under the alias is reused as it is.
  if (areas.Find(kDictionaryAlias) == nullptr) SY_GETDBF();
  dbf::WorkArea* dictionary = areas.Find(kDictionaryAlias);
  if (dictionary == nullptr)
    dbf::ThrowEngineError("Datei " + os::DisplayPath(DictionaryTablePath()) + " konnte nicht geöffnet werden!"_a);
  areas.Select(kDictionaryAlias);
  return *dictionary;
}

bool SY_MSGWAIT(bool shortWaits, int& waits) {
  // With short waits, calls with waits 0 to 5 each sleep 2 s and return false; the seventh call
  // returns true, after 12 s. Long waits give 200 × 3 s = 600 s.
  if (waits >= (shortWaits ? kShortWaits : kLongWaits)) return true;
  ++waits;
  Sy_Delay(shortWaits ? kShortWaitSeconds : kLongWaitSeconds);
  return false;
}

bool Sy_select(std::string_view aliasGiven, bool exclusive, bool withIndexes, bool shortWaits) {
  const std::string alias = rt::Upper(rt::AllTrim(aliasGiven));
  if (alias.empty()) return false;
  dbf::WorkAreas& areas = dbf::Areas();
  // An open area that SY_CHGAREA refuses falls through, and the table is opened again from the
  // dictionary.
  if (areas.Find(alias) != nullptr && SY_CHGAREA(alias, exclusive, withIndexes)) return true;

  dbf::WorkArea& dictionary = DictionaryArea();
  std::string extension = ".dbf";
  std::string folder;
  std::string name;
  bool readOnly = false;
  std::vector<std::string> indexFiles;
  if (SeekAlias(dictionary, alias)) {
    const DictionaryRow row = ReadDictionaryRow(dictionary);
    name = row.name;
    if (row.type == "R") {
      folder = rt::AppText("PATHREP");
    } else if (row.type == "S") {
      folder = rt::AppText("PATHSYS");
      extension = ".qvd";
    } else {
      folder = rt::AppText("PATHDBF");
    }
    readOnly = row.readOnly.value_or(false);
    // The table's index files: its rows as far as they name the same file.
    if (withIndexes) {
      // The loop starts on the found row itself, so that row's own index counts. It stops at the
      // first row with another DB_NAME, which is compared by file name and not by alias.
      for (; !dictionary.Eof(); dictionary.Skip(1)) {
        const DictionaryRow next = ReadDictionaryRow(dictionary);
        if (next.name != name) break;
        if (!next.indexName.empty()) indexFiles.push_back(rt::AllTrim(folder + next.indexName));
      }
    }
  } else {
    // Not listed: a table of the alias's name in the data folder, without
    // indexes.
    name = alias;
    folder = rt::AppText("PATHDBF");
    if (!os::FileExists(folder + alias + ".dbf")) return false;
    // Closes any area left under the alias (one SY_CHGAREA refused), so the new open below can use
    // that alias.
    sy_close(alias);
  }

  areas.Select(alias);
  dbf::UseOptions options;
  options.alias = alias;
  options.shared = !exclusive;
  options.readOnly = readOnly;
  const std::string file = folder + name + extension;
  int waits = 0;
  for (;;) {
    // Clearing the flag before each try keeps an old network error from counting against this one;
    // a false Use and a raised flag both count as busy.
    rt::SetNetErr(false);
    if (areas.Use(file, options) && !rt::NetErr()) break;
    if (SY_MSGWAIT(shortWaits, waits)) return false;
  }
  // Failed index opens are ignored, so the table stays open and the call still returns true.
  for (const std::string& indexFile : indexFiles) (void)areas.CurrentArea().OrderListAdd(indexFile);
  return true;
}

bool sy_readwrite(std::string_view alias) {
  KeepCurrentArea keep;
  dbf::WorkArea& dictionary = DictionaryArea();
  // An alias the dictionary does not list counts as writable.
  if (!SeekAlias(dictionary, rt::Upper(rt::AllTrim(alias)))) return true;
  const std::optional<bool> readOnly = ReadDictionaryRow(dictionary).readOnly;
  return !readOnly.value_or(false);
}

}  // namespace tessaral
