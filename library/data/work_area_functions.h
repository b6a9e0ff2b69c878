#pragma once
// The library's procedural table functions on the process's work areas:
// keep a table that is already open the way the caller wants it, close a
// table by alias, open a file with retries while another station holds it,
// and move a record into an array and back.
//
// Waits between attempts are plain sleeps of the calling thread (through the
// clock's sleep seam); they process no window messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

// How often an open is tried and how long it waits between attempts.
struct OpenRetries {
  int tableAttempts;   // opening the table
  int indexAttempts;   // adding its index file to the order list
  std::uint32_t pauseMs;
};

// The library's own opens: 201 attempts at the table and 3 at its index,
// a second apart.
inline constexpr OpenRetries kLibraryOpenRetries{201, 3, 1000};

// Keeps or drops an open table: selects the area of the alias (a free area
// when the alias is not open). A request for exclusive use closes the
// table, and so does a request with indexes for a table open without one,
// or without indexes for a table open with one. True when the table is
// still open (its area is current).
bool SY_CHGAREA(std::string_view alias, bool exclusive = false, bool withIndexes = false);

// Closes the table of an alias; nothing happens when it is not open.
void sy_close(std::string_view alias);

// Whether the current area is in use and its first order has a key
// expression.
bool N_NDX();

// Opens a file under an alias in the area of that alias (a free area when
// it is not open), shared unless exclusive use is asked, and adds the index
// file (a path without extension; empty: none). False, with nothing opened,
// when the table file or the index file (IndexFileOf the path) does not
// exist. A refused open (the network-error flag) is tried again up to the
// policy's attempts; then false. A refused index is tried again likewise;
// after the last failure the result is false and the table stays open
// without it. Engine errors (a damaged file) are not caught.
bool OpenWithRetries(std::string_view file, std::string_view alias, std::string_view indexFile, bool exclusive,
                     const OpenRetries& retries);

// OpenWithRetries with the library's retries.
bool sy_open(std::string_view file, std::string_view alias, std::string_view indexFile = {}, bool exclusive = false);

// Opens a file under an alias with the default driver, in a new area or in
// the current one, shared or exclusive; true as soon as an open succeeds,
// false after the 201st refusal (a second between attempts).
bool MyDBUSE(bool newArea, std::string_view file, std::string_view alias, bool shared = false);

// The index-file extension of the default driver: ".cdx" for "DBFCDX",
// else ".ntx".
std::string Sy_IndexExt();

// The index file of a base (folder and name without extension): base +
// Sy_IndexExt(). The engine adds the extension only to a name that has none,
// and a base whose name holds a dot ("Meier GmbH & Co. KG") reads as one
// that has: an index is therefore named to the engine by this full name.
std::string IndexFileOf(std::string_view base);

// Exported for the callers of the library; it does nothing.
void Sy_TempName();

// The current record as an array, one element per field in field order; a
// memo field gives the empty text.
platform::runtime::Value sy_scatter();
// Writes the array's elements into the fields of the current record, in
// field order, leaving memo fields as they are. Neither function locks the
// record.
void sy_gather(const platform::runtime::Value& values);

}  // namespace tessaral
