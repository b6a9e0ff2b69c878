/*
 * Wraps the engine's process-wide work areas (dbf::Areas()) in procedural calls. Each call selects
 * an area by alias and then acts on whatever area is current, so the selection is state shared
 * between calls. Opens go through retry loops that clear the network-error flag before each
 * attempt and count an attempt as refused when Use fails or the flag is set afterwards. sy_scatter
 * and sy_gather copy the current record's non-memo fields to an array and back.
 */
#include "library/data/work_area_functions.h"

#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

bool SY_CHGAREA(std::string_view alias, bool exclusive, bool withIndexes) {
  dbf::WorkAreas& areas = dbf::Areas();
  // Select comes first because Used and N_NDX below read the area it makes current.
  areas.Select(alias);
  if (!areas.Used()) return false;
  // An exclusive request closes the table so that the caller can reopen it exclusively; the result
  // then reports whether the area is still in use.
  if (exclusive) sy_close(alias);
  const bool indexed = N_NDX();
  // For example, withIndexes false on a table opened with an index: indexed is true and differs,
  // so the table is closed.
  if (indexed != withIndexes) sy_close(alias);
  return areas.Used();
}

void sy_close(std::string_view alias) {
  dbf::WorkAreas& areas = dbf::Areas();
  // Without an area of that alias nothing is selected, so the current area stays as it was.
  if (areas.Find(alias) == nullptr) return;
  areas.Select(alias);
  areas.Close();
}

bool N_NDX() {
  dbf::WorkAreas& areas = dbf::Areas();
  if (!areas.Used()) return false;
  // Order 1 with an empty key expression counts as no index.
  return !areas.CurrentArea().OrderKey(1).empty();
}

bool OpenWithRetries(std::string_view file, std::string_view alias, std::string_view indexFile, bool exclusive,
                     const OpenRetries& retries) {
  // Both files are checked before any area is selected, so a missing file leaves the selection
  // unchanged.
  if (!platform::os::FileExists(file)) return false;
  // The index name gets the driver's extension here, so the existence check looks at the real
  // file.
  const std::string index = indexFile.empty() ? std::string() : IndexFileOf(indexFile);
  if (!index.empty() && !platform::os::FileExists(index)) return false;

  dbf::WorkAreas& areas = dbf::Areas();
  areas.Select(alias);
  dbf::UseOptions options;
  options.alias = std::string(alias);
  options.shared = !exclusive;
  options.readOnly = false;
  bool opened = false;
  // With 201 attempts and 1000 ms pauses, the longest wait is 200 pauses, since there is no pause
  // after the last attempt.
  for (int attempt = 1; attempt <= retries.tableAttempts; ++attempt) {
    // Cleared first so that a flag left by an earlier call is not read as this attempt's refusal.
    rt::SetNetErr(false);
    opened = areas.Use(file, options) && !rt::NetErr();
    if (opened) break;
    if (attempt < retries.tableAttempts) rt::SleepMilliseconds(retries.pauseMs);
  }
  if (!opened) return false;
  if (indexFile.empty()) return true;

  // If every index attempt fails, the table stays open without the index and the caller only sees
  // false.
  for (int attempt = 1; attempt <= retries.indexAttempts; ++attempt) {
    rt::SetNetErr(false);
    if (areas.CurrentArea().OrderListAdd(index) && !rt::NetErr()) return true;
    if (attempt < retries.indexAttempts) rt::SleepMilliseconds(retries.pauseMs);
  }
  return false;
}

bool sy_open(std::string_view file, std::string_view alias, std::string_view indexFile, bool exclusive) {
  return OpenWithRetries(file, alias, indexFile, exclusive, kLibraryOpenRetries);
}

// Unlike OpenWithRetries there is no existence check and no Select: the table goes into the
// current area or into a new one, as newArea says.
bool MyDBUSE(bool newArea, std::string_view file, std::string_view alias, bool shared) {
  dbf::UseOptions options;
  options.alias = std::string(alias);
  options.newArea = newArea;
  options.shared = shared;
  for (int attempt = 1; attempt <= kLibraryOpenRetries.tableAttempts; ++attempt) {
    rt::SetNetErr(false);
    if (dbf::Areas().Use(file, options) && !rt::NetErr()) return true;
    if (attempt < kLibraryOpenRetries.tableAttempts) rt::SleepMilliseconds(kLibraryOpenRetries.pauseMs);
  }
  return false;
}

std::string Sy_IndexExt() { return dbf::DefaultDriver() == dbf::kDriverCdx ? ".cdx" : ".ntx"; }

std::string IndexFileOf(std::string_view base) { return std::string(base) + Sy_IndexExt(); }

void Sy_TempName() {}

rt::Value sy_scatter() {
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  rt::Array values;
  const int count = area.FCount();
  values.reserve(static_cast<std::size_t>(count));
  for (int pos = 1; pos <= count; ++pos)
    values.push_back(area.Field(pos).type == 'M' ? rt::Value(std::string()) : area.FieldGet(pos));
  return rt::Value(std::move(values));
}

void sy_gather(const rt::Value& values) {
  // A value that is not an array writes nothing.
  if (!values.IsArray()) return;
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  const rt::Array& elements = *values.AsArray();
  // Element i goes to field i+1. An array shorter than the field count leaves the remaining fields
  // untouched.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const int pos = static_cast<int>(i) + 1;
    // Memo fields are skipped, so the empty text sy_scatter put in their place never overwrites a
    // memo.
    if (area.Field(pos).type == 'M') continue;
    area.FieldPut(pos, elements[i]);
  }
}

}  // namespace tessaral
