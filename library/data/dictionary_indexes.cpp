#include "library/data/dictionary_indexes.h"

#include <string>
#include <vector>

#include "library/data/rebuild_jobs.h"
#include "library/data/table_dictionary.h"
#include "library/data/work_area_functions.h"
#include "library/util/message_box.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

enum class Job { Index, Sort };

// One table of the dictionary with the index rows gathered from its rows.
struct ListedTable {
  std::string alias;
  std::string file;
  bool system = false;
  IndexRows rows;
};

bool IndexNeedsRebuild(const std::string& indexFile, bool system) {
  const std::string path = indexFile + Sy_IndexExt();
  if (!os::FileExists(path)) return true;
  if (system) return false;
  const auto size = os::FileSize(path);
  return !size || *size < kSmallIndexBytes;
}

// One attempt at opening a table exclusively under its alias, in the
// alias's area; closed again at once. False when another station has it
// open, or when there is no such file.
bool FreeForUs(const std::string& file, std::string_view alias) {
  if (!os::FileExists(file)) return false;
  dbf::WorkAreas& areas = dbf::Areas();
  areas.Select(alias);
  dbf::UseOptions options;
  options.alias = std::string(alias);
  options.shared = false;
  rt::SetNetErr(false);
  const bool opened = areas.Use(file, options) && !rt::NetErr();
  if (!opened) {
    sy_close(alias);
    return false;
  }
  areas.Close();
  return true;
}

void Maintain(gui::Window* parent, const ListedTable& table, bool pack, Job job) {
  // The dictionary itself is looked after before the walk; a row naming it
  // would close the table being walked.
  if (rt::Upper(table.alias) == kDictionaryAlias) return;
  if (!FreeForUs(table.file, table.alias)) return;
  if (job == Job::Index) {
    (void)statusPack(parent, table.file, table.rows, pack, table.alias);
    return;
  }
  (void)statusSort(parent, table.file, table.rows, pack, table.alias);
}

// Builds the dictionary's index when forced or missing and opens the
// dictionary with it. False when it could not be opened.
bool PrepareDictionary(gui::Window* parent, bool force, Job job) {
  const std::string table = DictionaryTablePath();
  const std::string index = DictionaryIndexPath();
  const std::string indexFile = index + Sy_IndexExt();
  const IndexRows own = {DictionaryIndexRow()};

  if (job == Job::Index) {
    // The rebuild builds the index beside its file and places it whole:
    // the earlier index stays until the new one stands.
    if ((force && FreeForUs(table, kDictionaryAlias)) || !os::FileExists(indexFile))
      (void)statusPack(parent, table, own, false, kDictionaryAlias);
    if (!os::FileExists(indexFile)) {
      // The rebuild could not have the dictionary to itself: build the index
      // in a shared open.
      if (!sy_open(table, "sy_dbf", {}, false)) {
        Info__("Datei " + os::DisplayPath(table) + " konnte nicht geöffnet werden!"_a);
      } else {
        dbf::OrderCreation creation;
        creation.bag = index;
        creation.tag = std::string(kDictionaryTag);
        creation.keyExpression = std::string(kDictionaryKey);
        (void)dbf::Areas().CurrentArea().OrderCreate(creation);
        sy_close(kDictionaryAlias);
      }
    }
    if (!sy_open(table, "sy_dbf", index, false)) {
      Info__("Datei " + os::DisplayPath(table) + " oder Index " + os::DisplayPath(indexFile) +
             " konnte nicht geöffnet werden!"_a);
      return false;
    }
    return true;
  }

  // The sort builds the index beside and places it, then sorts with it
  // open, so that it fits the sorted table.
  if ((force && FreeForUs(table, kDictionaryAlias)) || !os::FileExists(indexFile))
    (void)statusSort(parent, table, own, false, kDictionaryAlias);
  // The walk reads the dictionary through its index.
  if (!os::FileExists(indexFile)) (void)statusPack(parent, table, own, false, kDictionaryAlias);
  return sy_open(table, "sy_dbf", index, false);
}

void Walk(gui::Window* parent, bool force, std::string_view aliasGiven, bool pack, Job job) {
  const std::string sys = rt::AppText("PATHSYS");
  const std::string wanted = rt::Upper(rt::AllTrim(aliasGiven));
  dbf::WorkAreas& areas = dbf::Areas();
  areas.Select(kDictionaryAlias);
  if (!PrepareDictionary(parent, force, job)) return;

  dbf::WorkArea& dictionary = *areas.Find(kDictionaryAlias);
  if (wanted.empty())
    dictionary.GoTop();
  else
    dictionary.Seek(rt::Value(wanted), false);

  while (!dictionary.Eof()) {
    const DictionaryRow first = ReadDictionaryRow(dictionary);
    if (!wanted.empty() && first.alias != wanted) break;
    if (first.indexName.empty() || first.name.empty()) {
      dictionary.Skip(1);
      continue;
    }
    ListedTable table;
    table.alias = first.alias;
    const std::string folder = first.type == "S" || first.type == "R" ? sys : rt::AppText("PATHDBF");
    table.system = first.type == "S";
    table.file = folder + first.name + (table.system ? ".qvd" : ".dbf");
    bool needed = false;
    for (; !dictionary.Eof(); dictionary.Skip(1)) {
      const DictionaryRow row = ReadDictionaryRow(dictionary);
      if (row.name != first.name) break;
      if (row.indexName.empty()) continue;
      table.rows.push_back({rt::AllTrim(folder + row.indexName), row.indexKey, row.indexTag});
      needed = needed || IndexNeedsRebuild(table.rows.back().file, table.system);
    }
    if (force || needed) Maintain(parent, table, pack, job);
    areas.Select(kDictionaryAlias);
  }
}

}  // namespace

void sy_indx(gui::Window* parent, bool force, std::string_view alias, bool pack) {
  Walk(parent, force, alias, pack, Job::Index);
}

void sy_sort(gui::Window* parent, bool force, std::string_view alias, bool pack) {
  Walk(parent, force, alias, pack, Job::Sort);
}

}  // namespace tessaral
