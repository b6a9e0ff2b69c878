#pragma once
// Posting records and the rows of a calculation's tables: read the current
// row of the claim file ("Sy_Fggen") or of the statement table ("Tm_Fggen")
// into a new record, append a record to a table, write a record over the
// current row, and read or write a neighbouring row while the table keeps
// its position. Every function addresses its table by alias and leaves the
// current work area as it was.
//
// Failures go through the run's error path (CalcError: the application
// object's ERRORMSG, then the run's recovery point):
//  - a refused record lock: "Fehler 601" (claim file) or "Fehler 602"
//    (statement table); a failed append to the statement table:
//    "Fehler 603";
//  - a row value that does not fit its record field (a negative number for
//    BNR, VONBNR, NACHBNR or TAGE, a fraction or a number out of range for
//    an integer field, a value of another type);
//  - a number too wide for its table field: the write is refused before
//    any field of the row changes, so nothing is ever stored cut.
// A table without one of the record's fields is an engine error.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dbf/work_area.h"
#include "platform/runtime/object.h"
#include "program/calc/buchg.h"

namespace quorvell {

// The open work area of an alias; an alias that is not open is an engine
// error.
platform::dbf::WorkArea& CalcArea(std::string_view alias);

// Row to record: the current row of the claim file or statement table. On
// the phantom row after the last one every field reads blank.
BUCHG GETBG();
BUCHG TM_GETBG();

// The posting type (BART) and interest kind (ZART) of the current row of an
// alias, in a record of which nothing else is read: enough for the
// predicates of the kinds where a walk over a table looks for rows of a
// kind.
BUCHG RowKind(std::string_view alias);
BUCHG RowKind(platform::dbf::WorkArea& area);

// Row to record from a data server's current record, for the bookings
// window: each field asked of the server by name (as a property, else
// through its FIELDGET), all but BTEXT2 and BTEXT3, which stay empty.
BUCHG DB_GETBG(platform::runtime::Object& server);
BUCHG DB_GETBG(const BUCHG::FieldSource& server);

// Appends a row to the statement table and writes the record into it
// ("Fehler 603" when the append is refused).
void TM_APPBG(const BUCHG& record);
// Writes the record over the current row of the statement table: locks the
// row (one attempt; "Fehler 602" when refused, nothing written), writes the
// 39 fields, releases the locks and commits.
void TM_REPLBG(const BUCHG& record);
// The same on the claim file; a refused append there is not reported and
// writes nothing; a refused lock is "Fehler 601".
void APPBG(const BUCHG& record);
void REPLBG(const BUCHG& record);

// Not available: shows "ZapBgDa ist noch nicht fertig!" and changes nothing.
void ZAPBGDA();

// The positioning family: each remembers its table's record number, moves,
// reads (or writes) and goes back to the remembered record. The claim file
// moves in posting-date order, the statement table in record order. A move
// back stops at the first row; a move forward from the last row reaches the
// phantom row (its record number is one above the last).
std::uint32_t GETBGR();
std::uint32_t TM_GETBGR();
BUCHG GETFBG();
std::uint32_t GETFBGR();
BUCHG GETLBG();
std::uint32_t GETLBGR();
BUCHG TM_GETLBG();
BUCHG GETPBG();
std::uint32_t GETPBGR();
BUCHG TM_GETPBG();
std::uint32_t TM_GETPBGR();
BUCHG GETNBG();
std::uint32_t GETNBGR();
std::uint32_t TM_GETNBGR();
// Write the record over the row before the current one. On the first row
// there is no row before it, and nothing is written.
void REPLPBG(const BUCHG& record);
void TM_REPLPBG(const BUCHG& record);

}  // namespace quorvell
