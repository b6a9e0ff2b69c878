#include "program/calc/calc_work_areas.h"

#include "library/data/temp_copies.h"
#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/calc_error.h"
#include "program/calc/claim_layout.h"
#include "program/calc/record_io.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// Creates an index on a key expression in the current area; the orders of
// the area are closed first and the new one is the only one.
void CreateIndex(std::string_view bag, std::string_view key) {
  dbf::OrderCreation creation;
  creation.bag = std::string(bag);
  creation.keyExpression = std::string(key);
  dbf::Areas().CurrentArea().OrderCreate(creation);
}

// Opens a table without index, builds the index beside it and closes the
// area again; false when the table could not be opened.
bool BuildIndex(const std::string& table, std::string_view alias, const std::string& index, std::string_view key) {
  if (!SY_OPEN(table, alias)) return false;
  CreateIndex(index, key);
  SY_CLOSE(alias);
  return true;
}

// The index of the run's own over the claim file, in the temporary folder;
// empty while no run has one.
std::string& RunClaimIndex() {
  static std::string name;
  return name;
}

// Reads the claim file of the run through an index built from its records
// at the run's start: a posting whose key the index the stations share
// lacks (written where that index was not open) still counts, and the run
// never waits for another station's change of that index. The statement
// table stays current.
void IndexClaimsForTheRun(const std::string& claimFile) {
  const std::string name =
      tessaral::FreeTempCopyName(claimFile, std::to_string(rt::Now().SecondsSinceMidnight()) + "I");
  if (name.empty())
    CalcError("Fehler 10505: Temporärer Index für "_a + os::DisplayPath(claimFile) + " konnte nicht angelegt werden!");
  dbf::WorkAreas& areas = dbf::Areas();
  const int current = areas.Current();
  areas.Select(kAliasClaimFile);
  RunClaimIndex() = name;
  CreateIndex(name, kClaimIndexKey);
  areas.Select(current);
}

}  // namespace

bool SY_OPEN(std::string_view file, std::string_view alias, std::string_view indexFile, bool exclusive) {
  return tessaral::OpenWithRetries(file, alias, indexFile, exclusive, kCalcOpenRetries);
}

bool SY_OPENTEMP(std::string_view sourcePath, std::string& tempName, std::string_view alias) {
  if (tessaral::IsTableCopySource(sourcePath)) {
    tempName = tessaral::FreeTempCopyName(sourcePath, std::to_string(rt::Now().SecondsSinceMidnight()));
    if (!tempName.empty()) tessaral::CopyTableWithCompanions(sourcePath, tempName);
  } else {
    tessaral::Info__("Fehler 10501: Unzulässiges Dateiformat!"_a);
  }
  return SY_OPEN(tempName + ".qvd", alias, {}, true);
}

bool SY_SELECT(std::string_view alias, bool exclusive, bool withIndexes, bool /*unused*/) {
  if (alias.empty()) return false;
  const std::string name = rt::Upper(rt::AllTrim(alias));
  if (dbf::Areas().Find(name) != nullptr) (void)tessaral::SY_CHGAREA(name, exclusive, withIndexes);
  return true;
}

bool SY_CLOSE(std::string_view alias) {
  dbf::WorkAreas& areas = dbf::Areas();
  if (areas.Find(alias) == nullptr) return false;
  areas.Select(alias);
  areas.Close();
  return true;
}

std::string SY_INDEXEXT() { return tessaral::Sy_IndexExt(); }

bool FOBE_OPEN(std::string& tempName) {
  const std::string ext = SY_INDEXEXT();
  const std::string pathSys = rt::AppText("PATHSYS");
  const std::string path = rt::AppText("PATH");
  const std::string file = rt::AppText("FILE");
  const std::string baseRates = pathSys + "bzins.qvd";
  const std::string baseRateIndex = pathSys + "bzvon";
  const std::string claimFile = path + file;
  const std::string claimIndex = path + tessaral::QVHFName(file);
  try {
    // The base-rate table with its index on the valid-from date.
    if (!platform::os::FileExists(baseRateIndex + ext) &&
        !BuildIndex(baseRates, kAliasBaseRates, baseRateIndex, kBaseRateIndexKey))
      CalcError("Fehler 10501: Datei " + os::DisplayPath(baseRates) + " konnte nicht geöffnet werden!"_a);
    if (!SY_OPEN(baseRates, kAliasBaseRates, baseRateIndex))
      CalcError("Fehler 10502: Datei " + os::DisplayPath(baseRates) + " oder Index " +
                os::DisplayPath(baseRateIndex + ext) + " konnte nicht geöffnet werden!"_a);

    // The claim file with its index on the posting date.
    if (!platform::os::FileExists(claimIndex + ext) &&
        !BuildIndex(claimFile, kAliasClaimFile, claimIndex, kClaimIndexKey))
      CalcError("Fehler 10503: Datei " + os::DisplayPath(claimFile) + " konnte nicht geöffnet werden!"_a);
    if (!SY_OPEN(claimFile, kAliasClaimFile, claimIndex))
      CalcError("Fehler 10504: Datei " + os::DisplayPath(claimFile) + " oder Index " +
                os::DisplayPath(claimIndex + ext) + " konnte nicht geöffnet werden!"_a);

    // The statement table: an emptied copy of the claim file.
    std::string name;
    const bool openedCopy = SY_OPENTEMP(claimFile, name, kAliasStatement);
    // The caller learns the name of a copy made, also of one that failed to
    // open, so that it can remove it.
    if (!name.empty()) tempName = name;
    if (!openedCopy)
      CalcError("Fehler 10505: Temporäre Datei "_a + os::DisplayPath(name) +
                ".qvd konnte nicht geöffnet werden!"_a);
    rt::GetMyAppObject()->set("TEMPFILE", rt::Value(name));
    dbf::Areas().CurrentArea().Zap();
    CreateIndex(name, kClaimIndexKey);
    SY_CLOSE(kAliasStatement);
    if (!SY_OPEN(name + ".qvd", kAliasStatement, {}, true))
      CalcError("Fehler 10506: Temporäre Datei "_a + os::DisplayPath(name) +
                ".qvd konnte nicht geöffnet werden!"_a);
    // The statement table is the run's own (its name is new), held alone
    // and never read after a crash: its records may be kept in memory as
    // they are written and read, and its commits need not reach the disk.
    // Each balance of the run walks the whole table.
    CalcArea(kAliasStatement).SetPrivate(true);
    IndexClaimsForTheRun(claimFile);
  } catch (const rt::Break&) {
    return false;
  }
  return true;
}

bool FOBE_CLOSE() {
  SY_CLOSE(kAliasBaseRates);
  SY_CLOSE(kAliasClaimFile);
  if (!RunClaimIndex().empty()) {
    (void)os::EraseFile(RunClaimIndex() + SY_INDEXEXT());
    RunClaimIndex().clear();
  }
  return SY_CLOSE(kAliasStatement);
}

}  // namespace quorvell
