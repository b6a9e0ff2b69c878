#include "program/calc/calc_work_areas.h"

#include <exception>
#include <functional>

#include "library/data/temp_copies.h"
#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/dbf/named_file.h"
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

// Creates an index (`base`: folder and name without extension) on a key
// expression in the current area; the orders of the area are closed first
// and the new one is the only one.
void CreateIndex(std::string_view base, std::string_view key) {
  dbf::OrderCreation creation;
  creation.bag = tessaral::IndexFileOf(base);
  creation.keyExpression = std::string(key);
  dbf::Areas().CurrentArea().OrderCreate(creation);
}

// One step of opening the run's work areas: its failure, an answer false
// or an engine error (a full disk, a damaged file), ends the run with the
// step's numbered text, followed by the engine's reason where there is one.
void Require(const std::string& failure, const std::function<bool()>& step) {
  bool done = false;
  try {
    done = step();
  } catch (const rt::RuntimeError& error) {
    CalcError(tessaral::WithReason(failure, error.what()));
  }
  if (!done) CalcError(failure);
}

// Opens a table without index, builds the index beside it and closes the
// area again; false when the table could not be opened.
bool BuildIndex(const std::string& table, std::string_view alias, const std::string& index, std::string_view key) {
  if (!SY_OPEN(table, alias)) return false;
  CreateIndex(index, key);
  SY_CLOSE(alias);
  return true;
}

// Opens a table with its index (`index`: its base), building the index
// first where its file is missing: "Fehler <buildFailed>" when the table
// cannot be opened for that, "Fehler <openFailed>" when table and index
// cannot be opened together.
void OpenWithIndex(const std::string& table, std::string_view alias, const std::string& index, std::string_view key,
                   int buildFailed, int openFailed) {
  const std::string indexFile = tessaral::IndexFileOf(index);
  Require("Fehler " + std::to_string(buildFailed) + ": Datei " + os::DisplayPath(table) +
              " konnte nicht geöffnet werden!"_a,
          [&] { return platform::os::FileExists(indexFile) || BuildIndex(table, alias, index, key); });
  Require("Fehler " + std::to_string(openFailed) + ": Datei " + os::DisplayPath(table) + " oder Index " +
              os::DisplayPath(indexFile) + " konnte nicht geöffnet werden!"_a,
          [&] { return SY_OPEN(table, alias, index); });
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
  const std::string failure =
      "Fehler 10505: Temporärer Index für "_a + os::DisplayPath(claimFile) + " konnte nicht angelegt werden!";
  std::string why;
  const std::string name =
      tessaral::FreeTempCopyName(claimFile, std::to_string(rt::Now().SecondsSinceMidnight()) + "I", &why);
  if (name.empty()) CalcError(tessaral::WithReason(failure, why));
  dbf::WorkAreas& areas = dbf::Areas();
  const int current = areas.Current();
  areas.Select(kAliasClaimFile);
  RunClaimIndex() = name;
  Require(failure, [&] {
    CreateIndex(name, kClaimIndexKey);
    return true;
  });
  areas.Select(current);
}

// The run computes the postings of the claim file its window shows: where
// another file stands under the name now (another station saved a claim
// file under it, or it was removed), the run ends with a box before it
// reads a posting. `open` is the identity of the file the run opened
// under the name; without it, the file under the name is looked at.
void RequireShownFile(const std::string& claimFile, const std::optional<os::FileIdentity>& shownFile,
                      const std::optional<os::FileIdentity>& open = std::nullopt) {
  if (!shownFile) return;
  const std::optional<os::FileIdentity> atName = open ? open : dbf::IdentityNamed(claimFile);
  if (atName && *atName == *shownFile) return;
  CalcError("Die Datei " + os::DisplayPath(claimFile) +
            " ist nicht mehr die Datei, die dieses Fenster zeigt: sie wurde an einem anderen Arbeitsplatz ersetzt "
            "oder entfernt.\r\n\r\nDie Forderung wird nicht berechnet. " +
            "Bitte schließen Sie das Fenster und öffnen Sie die Datei erneut."_a);
}

}  // namespace

void RequireShownClaimFile(const std::optional<os::FileIdentity>& shownFile) {
  RequireShownFile(rt::AppText("PATH") + rt::AppText("FILE"), shownFile);
}

bool SY_OPEN(std::string_view file, std::string_view alias, std::string_view indexFile, bool exclusive) {
  return tessaral::OpenWithRetries(file, alias, indexFile, exclusive, kCalcOpenRetries);
}

bool SY_OPENTEMP(std::string_view sourcePath, std::string& tempName, std::string_view alias, std::string* why) {
  if (tessaral::IsTableCopySource(sourcePath)) {
    tempName = tessaral::FreeTempCopyName(sourcePath, std::to_string(rt::Now().SecondsSinceMidnight()), why);
    if (!tempName.empty()) {
      const os::Status copied = tessaral::CopyTableWithCompanions(sourcePath, tempName);
      if (!copied && why != nullptr) *why = copied.message();
    }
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

bool FOBE_OPEN(std::string& tempName, const std::optional<os::FileIdentity>& shownFile) {
  const std::string pathSys = rt::AppText("PATHSYS");
  const std::string path = rt::AppText("PATH");
  const std::string file = rt::AppText("FILE");
  const std::string baseRates = pathSys + "bzins.qvd";
  const std::string baseRateIndex = pathSys + "bzvon";
  const std::string claimFile = path + file;
  const std::string claimIndex = path + tessaral::QVHFName(file);
  try {
    // The base-rate table with its index on the valid-from date, the claim
    // file with its index on the posting date.
    OpenWithIndex(baseRates, kAliasBaseRates, baseRateIndex, kBaseRateIndexKey, 10501, 10502);
    RequireShownFile(claimFile, shownFile);
    OpenWithIndex(claimFile, kAliasClaimFile, claimIndex, kClaimIndexKey, 10503, 10504);
    if (shownFile) {
      // Checked again on the file opened: it may have been replaced meanwhile.
      auto opened = CalcArea(kAliasClaimFile).Table().OpenFileIdentity();
      RequireShownFile(claimFile, shownFile, opened ? std::optional<os::FileIdentity>(*opened) : std::nullopt);
    }

    // The statement table: an emptied copy of the claim file.
    std::string name;
    std::string why;
    bool openedCopy = false;
    try {
      openedCopy = SY_OPENTEMP(claimFile, name, kAliasStatement, &why);
    } catch (const rt::RuntimeError& error) {
      why = error.what();
    }
    // The caller learns the name of a copy made, also of one that failed to
    // open, so that it can remove it.
    if (!name.empty()) tempName = name;
    // Without a name (no usable temporary folder) the file meant is the
    // copy of the claim file; the reason names the folder.
    if (!openedCopy)
      CalcError(tessaral::WithReason(
          "Fehler 10505: Temporäre Datei "_a +
              (name.empty() && !why.empty() ? "für "_a + os::DisplayPath(claimFile) : os::DisplayPath(name) + ".qvd") +
              " konnte nicht geöffnet werden!"_a,
          why));
    rt::GetMyAppObject()->set("TEMPFILE", rt::Value(name));
    Require("Fehler 10506: Temporäre Datei "_a + os::DisplayPath(name) + ".qvd konnte nicht geöffnet werden!"_a,
            [&] {
              dbf::Areas().CurrentArea().Zap();
              CreateIndex(name, kClaimIndexKey);
              SY_CLOSE(kAliasStatement);
              return SY_OPEN(name + ".qvd", kAliasStatement, {}, true);
            });
    CalcArea(kAliasStatement).SetPrivate(true);
    IndexClaimsForTheRun(claimFile);
  } catch (const rt::Break&) {
    return false;
  }
  return true;
}

bool FOBE_CLOSE() {
  // Each area is closed even where closing one before it failed (a close
  // always gives its area up); the first failure is raised at the end.
  std::exception_ptr failure;
  auto close = [&failure](std::string_view alias) {
    try {
      return SY_CLOSE(alias);
    } catch (const rt::RuntimeError&) {
      if (!failure) failure = std::current_exception();
      return true;
    }
  };
  close(kAliasBaseRates);
  close(kAliasClaimFile);
  if (!RunClaimIndex().empty()) {
    // The run's own index in the temporary folder, which no one else opens.
    (void)os::EraseFile(tessaral::IndexFileOf(RunClaimIndex()));
    RunClaimIndex().clear();
  }
  const bool closed = close(kAliasStatement);
  if (failure) std::rethrow_exception(failure);
  return closed;
}

}  // namespace quorvell
