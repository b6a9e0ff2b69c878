#pragma once
// The work areas of a calculation run: the base-rate table as "Sy_Bzins"
// (with its index on BZVON), the claim file as "Sy_Fggen" (with its index
// on BDATUM) and the statement table as "Tm_Fggen", an emptied copy of the
// claim file in the temporary folder, read in record order.
//
// FOBE_OPEN opens all three before a run, building a missing index on the
// way; FOBE_CLOSE closes them afterwards. Underneath lie the calculation's
// own variants of the library's table functions: shorter retries (21
// attempts, 100 ms apart) and a statement-table name that holds the seconds
// since midnight after the tick count.

#include <optional>
#include <string>
#include <string_view>

#include "library/data/work_area_functions.h"
#include "platform/os/file.h"

namespace quorvell {

// The calculation's opens: 21 attempts at the table and at its index,
// 100 ms apart.
inline constexpr tessaral::OpenRetries kCalcOpenRetries{21, 21, 100};

// Opens a file under an alias (see tessaral::OpenWithRetries) with the
// calculation's retries. Shows no message.
bool SY_OPEN(std::string_view file, std::string_view alias, std::string_view indexFile = {}, bool exclusive = false);

// Copies a claim file (".dbf" or ".qvd") with its memo and ini files to a
// free temporary name (the temporary folder + tick count + seconds since
// midnight + "_" + base name; see tessaral::FreeTempCopyName), stores the
// name without extension in tempName and opens the copy exclusively under
// the alias, without index. Another extension shows "Fehler 10501:
// Unzulässiges Dateiformat!", copies nothing and tries tempName + ".qvd" as
// passed in. Where `why` is given, it receives why the copy failed (the
// system's message: a full disk ...).
bool SY_OPENTEMP(std::string_view sourcePath, std::string& tempName, std::string_view alias,
                 std::string* why = nullptr);

// Makes the area of an open alias current, keeping it open as it is when
// the flags agree (tessaral::SY_CHGAREA, whose result is not used). Never
// opens a table. False only for an empty alias.
bool SY_SELECT(std::string_view alias, bool exclusive = false, bool withIndexes = false, bool unused = false);

// Closes the table of an alias; true when there was one.
bool SY_CLOSE(std::string_view alias);

// The index-file extension of the default driver: ".cdx" or ".ntx".
std::string SY_INDEXEXT();

// Opens the three areas of a run, in this order: the base-rate table (its
// index PATHSYS + "bzvon" built first when missing), the claim file PATH +
// FILE (its index PATH + base name built first when missing; the run then
// reads it through an index of its own, built from the records in the
// temporary folder and removed by FOBE_CLOSE, so that no live posting is
// left out whatever state the shared index is in), and the
// statement table: the claim file copied to a temporary name, emptied,
// given an index on BDATUM beside it and opened without index, held alone
// (its name is new, nobody else has it; held alone its appends gather in
// memory instead of each taking a lock and two writes). The
// temporary name (without extension) goes to the application object's
// TEMPFILE and to tempName (there also when a copy was made under it but
// did not open, so that the caller can remove it). A failure is reported through
// the application object's ERRORMSG ("Fehler 10501" to "Fehler 10506"); the
// result is then false and the areas opened before stay open.
//
// `shownFile`, where given, is the file the claim file's window has open
// (platform::dbf::TableFile::OpenFileIdentity): when the file under the
// claim file's name is another one (replaced or removed since the window
// opened it), the run says so in a box of its own and computes nothing.
bool FOBE_OPEN(std::string& tempName, const std::optional<platform::os::FileIdentity>& shownFile = std::nullopt);

// The same check of the file the window shows, for a caller to make before
// it reads that file at all: where another file stands under the claim
// file's name (PATH + FILE), its box (ERRORMSG) and a runtime::Break.
void RequireShownClaimFile(const std::optional<platform::os::FileIdentity>& shownFile);

// Closes "Sy_Bzins", "Sy_Fggen" and "Tm_Fggen", each also when closing one
// before it failed; the result of the last, or the first failure raised.
bool FOBE_CLOSE();

}  // namespace quorvell
