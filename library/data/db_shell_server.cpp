/*
 * Base table server that creates a missing table from FieldArray, opens it through
 * dbDynamic::Init, and then completes, checks and opens the index rows of IndexArray. Init fills
 * the shared state in order: isCdx_ and indexFolder_ from the opened file, and indexFiles_ from
 * the row count (one for a compound bag). Then IndexCheck decides whether every index file exists,
 * and IndexOpen opens them only when it did. Both can be called again through the class table
 * after the shell has built what IndexItems counted.
 */
#include "library/data/db_shell_server.h"

#include <utility>

#include "platform/data/db_file_spec.h"
#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/file_spec.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// A FileSpec object gives its full path and a string its trimmed text. Anything else yields an
// empty name, which Init then turns into ".DBF".
std::string FileNameOf(const rt::Value& file) {
  if (auto fileSpec = std::dynamic_pointer_cast<os::FileSpec>(file.AsObject())) return fileSpec->FullPath();
  return file.IsString() ? rt::AllTrim(file.AsString()) : std::string();
}

// Out-of-range or non-text elements read as empty, so a short index row gives an empty file name
// or tag instead of failing.
std::string TextAt(const rt::Array& row, std::size_t i) {
  return i < row.size() && row[i].IsString() ? row[i].AsString() : std::string();
}

}  // namespace

rt::Value FieldKeyBlock(const std::string& field) {
  // The block captures the field name by value. Its first argument must be an object that has
  // FIELDGET; otherwise the block returns nil.
  return rt::Value(rt::CodeBlock([field](rt::Args args) -> rt::Value {
    const std::shared_ptr<rt::Object> server = rt::Arg(args, 0).AsObject();
    if (!server || !server->hasMethod("FIELDGET")) return {};
    return server->send("FIELDGET", {rt::Value(field)});
  }));
}

dbShellServer::dbShellServer() = default;

void dbShellServer::SetIndexArray(const rt::Value& rows) {
  if (rows.IsArray()) indexArray_ = rows.AsArray();
}

void dbShellServer::SetFieldArray(const rt::Value& rows) {
  if (rows.IsArray()) fieldArray_ = rows.AsArray();
}

bool dbShellServer::Init(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                         const rt::Value& driver) {
  // A nil, non-text or blank driver falls back to the default driver, so DbFileSpec and
  // dbDynamic::Init both receive a driver name.
  const rt::Value driverName =
      driver.IsString() && !rt::AllTrim(driver.AsString()).empty() ? driver : rt::Value(dbf::DefaultDriver());
  std::string name = FileNameOf(file);
  if (name.find('.') == std::string::npos) name += ".DBF";

  // The table is created only when missing. The test looks for the file the
  // open will use: a name whose only "." is in a folder still gets ".DBF"
  // there, and an existing table must never be created anew.
  if (fieldArray_) {
    const std::string opened = os::FileSpec(name).Extension().empty() ? name + ".DBF" : name;
    if (!os::FileExists(opened))
      data::DbFileSpec(name, driverName.AsString()).Create(rt::Value(name), rt::Value(fieldArray_), driverName, false);
  }

  const bool opened = dbDynamic::Init(rt::Value(name), shared, readOnly, driverName);

  // This is read from the server after the open, so it reflects the driver actually in use. The
  // rows below are completed with that driver's bag extension.
  isCdx_ = rt::Upper(RddName()).find("CDX") != std::string::npos;
  const std::shared_ptr<os::FileSpec> fileSpec = FileSpec();
  indexFolder_ = fileSpec->Drive() + fileSpec->Path();
  // File names in the index rows are relative to this folder. A table with an empty drive and path
  // gives just "\".
  if (indexFolder_.empty() || indexFolder_.back() != '\\') indexFolder_ += '\\';

  // The counters are reset here so each Init starts from zero. IndexCheck only adds to indexItems_
  // for single-index files.
  indexFiles_ = indexArray_->size();
  indexItems_ = 0;
  indexChecked_ = false;
  indexOpened_ = false;
  const std::string extension = OrderInfo(data::kDboiBagExt).AsString();
  for (const rt::Value& rowValue : *indexArray_) {
    const rt::ArrayRef row = rowValue.AsArray();
    if (!row) continue;
    // For example, a row {"Customers", "CUST", ...} becomes {"Customers", "CUST" + bag extension,
    // ..., FALSE}.
    if (row->size() > 1 && (*row)[1].IsString() && (*row)[1].AsString().find('.') == std::string::npos)
      (*row)[1] = rt::Value((*row)[1].AsString() + extension);
    if (row->empty() || !row->back().IsLogical()) row->push_back(rt::Value(false));
  }
  // A compound bag holds every tag, so IndexCheck and IndexOpen look only at the first row's file.
  if (isCdx_) indexFiles_ = 1;

  LOG("INIT: dbShellServer: Vor IndexCheck:");
  IndexCheck();
  LOG("INI: dbShellServer: Vor IndexCheck beendet.");
  LOG("INIT: dbShellServer: Vor IndexOpen:");
  IndexOpen();
  LOG("INIT: dbShellServer: Vor IndexOpen beendet.");
  return opened;
}

std::string dbShellServer::RowFile(const rt::Array& row) const { return indexFolder_ + TextAt(row, 1); }

void dbShellServer::IndexCheck() {
  indexChecked_ = true;
  const std::int64_t records = LastRec();
  if (isCdx_) {
    // Only the first row's bag is tested, and every row's tag is built into it. So the count is
    // records times rows: 500 records and 3 rows give 1500.
    if (indexArray_->empty()) return;
    const rt::ArrayRef first = indexArray_->front().AsArray();
    if (!first || !os::FileExists(RowFile(*first))) {
      indexChecked_ = false;
      indexItems_ = records * static_cast<std::int64_t>(indexArray_->size());
    }
    return;
  }
  // Example: 500 records and 3 files, of which 2 are missing, give indexItems_ 1000 after Init's
  // reset. A later call adds to that total.
  for (std::size_t i = 0; i < indexFiles_ && i < indexArray_->size(); ++i) {
    const rt::ArrayRef row = (*indexArray_)[i].AsArray();
    if (!row || !os::FileExists(RowFile(*row))) {
      indexChecked_ = false;
      indexItems_ += records;
    }
  }
}

void dbShellServer::IndexOpen() {
  // A table another station holds exclusively did not open: there is
  // nothing to open the indexes on.
  if (!indexChecked_ || !Used()) return;
  indexOpened_ = true;
  // With DBFCDX indexFiles_ is 1, so only the bag of the first row is opened, and it carries all
  // tags.
  for (std::size_t i = 0; i < indexFiles_ && i < indexArray_->size(); ++i) {
    if (const rt::ArrayRef row = (*indexArray_)[i].AsArray()) SetIndex(rt::Value(RowFile(*row)));
  }
}

rt::Value dbShellServer::IndexArray2Dim() const {
  rt::Array pairs;
  for (const rt::Value& rowValue : *indexArray_) {
    const rt::ArrayRef row = rowValue.AsArray();
    if (!row) continue;
    std::string name;
    // A compound row is named by the tag in element 2. A single-index row is named by its file
    // name before the first ".", so "CUST.NTX" gives "CUST".
    if (isCdx_) {
      name = TextAt(*row, 2);
    } else {
      name = TextAt(*row, 1);
      name = name.substr(0, name.find('.'));
    }
    // An empty row gets a nil caption.
    pairs.push_back(rt::Value(rt::Array{row->empty() ? rt::Value() : (*row)[0], rt::Value(name)}));
  }
  return rt::Value(std::move(pairs));
}

// --- the class table ---

rt::ClassInfo& dbShellServer::StaticClass() {
  using S = dbShellServer;
  // Registers the properties and methods under upper-case names for runtime dispatch, on top of
  // DBDYNAMIC's. Only INDEXARRAY and FIELDARRAY have setters; the other properties are read-only
  // there.
  static rt::ClassInfo info = rt::ClassTable("DBSHELLSERVER", &dbDynamic::StaticClass())
                                  .Prop<&S::IndexArray, &S::SetIndexArray>("INDEXARRAY")
                                  .Prop<&S::FieldArray, &S::SetFieldArray>("FIELDARRAY")
                                  .Prop<&S::FieldCargo>("FIELDCARGO")
                                  .Prop<&S::IndexChecked>("INDEXCHECKED")
                                  .Prop<&S::IndexOpened>("INDEXOPENED")
                                  .Prop<&S::IsCDX>("ISCDX")
                                  .Prop<&S::IndexItems>("INDEXITEMS")
                                  .Prop<&S::IndexArray2Dim>("INDEXARRAY2DIM")
                                  .Def<&S::IndexCheck>("INDEXCHECK")
                                  .Def<&S::IndexOpen>("INDEXOPEN");
  return info;
}

}  // namespace tessaral
