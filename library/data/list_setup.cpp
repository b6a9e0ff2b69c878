/*
 * Sets up tables from caller-supplied arrays. Validating readers turn table-list and index-list
 * rows into typed structs and raise engine errors on the wrong shape. CreateDatabase, CREATEINDEX
 * and OpenDatabase drive the work areas from these structs. Progress goes through Reports, which
 * does nothing when no SetupProgress is given. CREATEINDEX parses every index row before it opens
 * anything, opens the tables not yet open to count its steps, and only then builds the orders.
 */
#include "library/data/list_setup.h"

#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace list_setup {

const rt::Array& ListRows(const rt::Value& list, std::string_view what) {
  // The returned reference points into the array held by `list`, so the caller must keep that
  // value alive while it uses the rows.
  if (!list.IsArray()) dbf::ThrowEngineError(std::string(what) + ": kein Array");
  return *list.AsArray();
}

TableListRow ReadTableRow(const rt::Value& row) {
  if (!row.IsArray() || row.AsArray()->size() < 3) dbf::ThrowEngineError("Tabellenliste: Zeile ohne Datei, Alias und Struktur");
  const rt::Array& r = *row.AsArray();
  if (!r[0].IsString() || !r[1].IsString() || !r[2].IsArray())
    dbf::ThrowEngineError("Tabellenliste: Zeile mit falschen Datentypen");
  // The alias is trimmed and upper-cased so it compares equal to index-list aliases, which
  // ReadIndexRow normalizes the same way. The file path is kept as given.
  return {r[0].AsString(), rt::Upper(rt::AllTrim(r[1].AsString())), r[2]};
}

}  // namespace list_setup

namespace {

using list_setup::ListRows;
using list_setup::ReadTableRow;
using list_setup::TableListRow;

struct IndexFile {
  std::string file;
  std::string key;
};

struct IndexListRow {
  std::string alias;
  std::vector<IndexFile> files;
};

// A text of an index list, which must be one.
std::string ListText(const rt::Value& value, std::string_view what) {
  if (!value.IsString()) dbf::ThrowEngineError(std::string(what) + ": kein Text");
  return value.AsString();
}

// {alias, {{index file, key expression, ...}, ...}}
IndexListRow ReadIndexRow(const rt::Value& row) {
  const rt::Array& r = ListRows(row, "Indexliste");
  // Elements after the alias and the file list are ignored. Within each index entry only file and
  // key are read, and further elements are allowed.
  if (r.size() < 2) dbf::ThrowEngineError("Indexliste: Zeile ohne Alias und Indexdateien");
  IndexListRow out;
  out.alias = rt::Upper(rt::AllTrim(ListText(r[0], "Indexliste")));
  for (const rt::Value& entry : ListRows(r[1], "Indexliste")) {
    const rt::Array& e = ListRows(entry, "Indexliste");
    if (e.size() < 2) dbf::ThrowEngineError("Indexliste: Index ohne Datei und Schlüssel"_a);
    out.files.push_back({ListText(e[0], "Indexliste"), ListText(e[1], "Indexliste")});
  }
  return out;
}

// The index files of OpenDatabase's row: its last element, {file, ...}.
std::vector<std::string> ReadIndexFiles(const rt::Value& row) {
  const rt::Array& r = ListRows(row, "Indexliste");
  std::vector<std::string> files;
  // An empty row gives no files. Otherwise the last element must be an array of texts, so {alias,
  // {file, ...}} rows fit.
  if (r.empty()) return files;
  for (const rt::Value& file : ListRows(r.back(), "Indexliste")) files.push_back(ListText(file, "Indexliste"));
  return files;
}

class Reports {
 public:
  Reports(SetupProgress* progress, std::int64_t steps) : progress_(progress) {
    // Every call checks for a null progress, so the setup functions can report without testing it
    // themselves.
    if (progress_ != nullptr) progress_->BarInit(steps);
  }
  void Show(const std::string& text) {
    if (progress_ != nullptr) progress_->BarShow(text);
  }
  void Kill() {
    if (progress_ != nullptr) progress_->BarKill();
  }

 private:
  SetupProgress* progress_;
};

dbf::UseOptions NewAreaFor(const std::string& alias) {
  dbf::UseOptions options;
  options.alias = alias;
  // Each table gets a fresh work area instead of replacing the table in the selected one.
  options.newArea = true;
  return options;
}

}  // namespace

void CreateDatabase(std::string_view stepText, const rt::Value& tables, SetupProgress* progress) {
  const rt::Array& rows = ListRows(tables, "Tabellenliste");
  Reports reports(progress, static_cast<std::int64_t>(rows.size()));
  for (const rt::Value& row : rows) {
    const TableListRow table = ReadTableRow(row);
    reports.Show(std::string(stepText) + " " + table.file);
    dbf::DbCreate(table.file, table.structure);
  }
  reports.Kill();
}

void CREATEINDEX(const rt::Value& tables, const rt::Value& indexes, SetupProgress* progress) {
  dbf::WorkAreas& areas = dbf::Areas();
  std::vector<IndexListRow> rows;
  // Parsing every index row first means a malformed row raises before any table is opened.
  for (const rt::Value& row : ListRows(indexes, "Indexliste")) rows.push_back(ReadIndexRow(row));

  std::vector<bool> openedHere;
  std::int64_t total = 0;
  for (const IndexListRow& row : rows) {
    // openedHere runs parallel to rows and marks the tables this call opened, so that only those
    // are closed at the end.
    const bool open = areas.Find(row.alias) != nullptr;
    openedHere.push_back(!open);
    if (!open) {
      const rt::Array& tableRows = ListRows(tables, "Tabellenliste");
      bool listed = false;
      for (const rt::Value& tableRow : tableRows) {
        // The table list is scanned once per alias that is not open, and its rows are validated
        // along the way. A malformed row before the match therefore raises as well.
        const TableListRow table = ReadTableRow(tableRow);
        if (table.alias != row.alias) continue;
        (void)areas.Use(table.file, NewAreaFor(table.alias));
        listed = true;
        break;
      }
      if (!listed) dbf::ThrowEngineError("Tabellenliste: kein Eintrag für den Alias "_a + row.alias);
    }
    dbf::WorkArea* area = areas.Find(row.alias);
    const std::int64_t records = area != nullptr ? area->RecCount() : 0;
    // Example: a table of 200 records with 2 index files adds 400 to the step total passed to
    // BarInit.
    total += records * static_cast<std::int64_t>(row.files.size());
  }

  Reports reports(progress, total);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    areas.Select(rows[i].alias);
    dbf::WorkArea& area = areas.CurrentArea();
    for (const IndexFile& index : rows[i].files) {
      dbf::OrderCreation creation;
      creation.bag = index.file;
      creation.keyExpression = index.key;
      // The callback captures reports and the current index by reference and shows the index
      // file's name each time the engine calls it.
      creation.eval = [&reports, &index] {
        reports.Show(index.file);
        return true;
      };
      (void)area.OrderCreate(creation);
    }
    // Close acts on the area selected above, which is this row's table.
    if (openedHere[i]) areas.Close();
  }
  reports.Kill();
}

void OpenDatabase(std::string_view stepText, const rt::Value& tables, const rt::Value& indexes,
                  SetupProgress* progress) {
  dbf::WorkAreas& areas = dbf::Areas();
  const rt::Array& rows = ListRows(tables, "Tabellenliste");
  // A nil index list opens every table without indexes. Any other non-array raises.
  const rt::Array* indexRows = indexes.IsNil() ? nullptr : &ListRows(indexes, "Indexliste");
  Reports reports(progress, static_cast<std::int64_t>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TableListRow table = ReadTableRow(rows[i]);
    reports.Show(std::string(stepText) + " " + table.file);
    (void)areas.Use(table.file, NewAreaFor(table.alias));
    dbf::WorkArea& area = areas.CurrentArea();
    // Clearing first makes the order list exactly the files of the index row at the same position.
    area.OrderListClear();
    // A table without a row in the index list opens without indexes.
    if (indexRows != nullptr && i < indexRows->size())
      for (const std::string& file : ReadIndexFiles((*indexRows)[i])) (void)area.OrderListAdd(file);
    (void)area.SetOrder(std::size_t{1});
    area.GoTop();
  }
  reports.Kill();
}

}  // namespace tessaral
