#pragma once
// The rollback journal of a table: how one unit of work (table_file.h,
// TableFile::StoreUnit) that writes several places of a table (changed
// older records together with new records and their count) stays all or
// nothing when the process is stopped, the disk is full or the power goes.
//
// Before the unit overwrites a byte of the table, the journal beside it,
// "<table file name>.qvj" (a name no xBase program uses), holds what the
// unit is about to overwrite: the table's size, its whole header (file
// header and field descriptors: which table the journal belongs to), and
// the old and new bytes of each record it overwrites. The journal is
// written whole and reaches the disk (with its folder) before the first
// write to the table; the table reaches the disk before the journal is
// deleted. A unit that only appends needs none, since the record count is
// written last; nor does one that overwrites a single record and nothing
// else, nor one in shared use that only fills in the records it appended
// itself, one run of them: their blank records are their "before", and
// they are written in one write once the count that covers them all is on
// the disk.
//
// A journal is complete when it holds its stated length and ends with its
// end mark. Only a complete journal can have been followed by a write to
// the table; one that is not complete (its writer stopped while writing
// it) is deleted, and the table stays as it is. A unit too large to wait in
// memory adds parts to its journal as it goes, each complete and on the
// disk before the table takes its records; a part that is not complete was
// being added when its writer stopped, and counts for nothing.
//
// In shared use the unit marks the table's header (kUnfinishedCallOffset)
// once its journal is written and takes the mark away after deleting it: so
// an area that has the table open already finds, at its next positioning
// (one byte read), that a writer may have stopped inside a unit, and looks
// further only then (TableFile::SettleStoppedWriter).
//
// A complete journal found while nobody holds the append lock was left by a
// writer that stopped inside its unit. The first station that meets it (an
// open, or an area at its next positioning that finds the mark) and may
// write the table puts the table back as it was before the unit, holding
// the append lock, deletes the journal and takes the mark away last, so
// that a rollback stopped half-way is found and done again; a station that
// may only read is refused naming the table. This comes before any index
// is rebuilt from the table. A record another station has
// changed since (its bytes are neither the old nor the new ones) keeps that
// change. The table is put back only where its record count is the one
// before the unit (or less: appends a power cut took) or the one after it;
// with another count a table that holds none of the unit's records is left
// as it is (the writer stopped before writing one; other stations went on)
// and the journal goes, and one that holds the unit's records moved on
// since the unit and is refused as below.
// Memo texts need nothing: a changed text goes to new blocks, so a record
// put back names its old text again. The indexes carry the change or sync
// mark of the writer that stopped, so the next open that can rebuilds them.
//
// A complete journal that does not belong to its table (another header or
// layout: a folder restored from a backup beside a journal left behind), one
// whose table moved on since its unit, or one that fails its checksum is
// never applied: the open is refused naming the
// journal, and journal and table stay as they are for a person to look at.
// A journal of the earlier format (without end mark and layout) is put back
// when its record and header lengths are the table's, and refused
// otherwise.
//
// Who writes a journal is the table's sole writer, or holds its append lock for as
// long as the journal stands (a writer under the file lock takes it for
// that time too), so one name per table suffices, and a journal found while
// nobody holds the append lock is a stopped writer's (TableFile::Open,
// TableFile::SettleStoppedWriter).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/path.h"

namespace platform::dbf {

struct JournalRecord {
  std::uint32_t recno = 0;
  std::string before;
  std::string after;
};

// What a unit is about to overwrite.
struct JournalImage {
  std::uint64_t size = 0;          // the table file's size
  std::string header;              // its whole header (headerLength bytes)
  std::uint32_t countAfter = 0;    // the record count once the unit is done
  std::uint32_t headerLength = 0;  // where the records start
  std::uint32_t recordLength = 0;
  std::vector<JournalRecord> records;
};

// The journal's path for a table.
std::string JournalPathFor(std::string_view tablePath);
// The same, resolved once for the journals of an open table (an engine
// error when its folder cannot be found).
platform::os::HostPath ResolveJournalPath(std::string_view tablePath);

// Writes the journal of a table; it is on the disk, with its folder, when
// this returns true. False, writing nothing, when a journal stands there
// already (of a unit of this table that failed, or of a writer that
// stopped). Raises an engine error when it cannot be written (leaving no
// journal).
bool WriteJournal(const platform::os::HostPath& journal, const JournalImage& image);

// Adds a part to a journal written before (a unit too large to wait in
// memory journals its records as it goes); it is on the disk when this
// returns. Raises an engine error when it cannot be written, the journal
// then as it was. Each part states the count after the unit; the last
// complete one counts.
void AddToJournal(const platform::os::HostPath& journal, const JournalImage& part);
// The journal of the writer's own unit, its parts together (an engine
// error when it cannot be read).
JournalImage ReadJournal(const platform::os::HostPath& journal);

// Deletes the journal (an engine error when that fails; none when it is gone).
void EraseJournal(const platform::os::HostPath& journal);

// Puts the table back as the image says and hands it to the disk. At an
// open (`atOpen`) a record or count another station changed since stays
// as it is, and records past the count go; otherwise (the unit's own writer
// after a failure) every record of the image goes back and the file back
// to its size.
void PutBack(platform::os::File& table, const JournalImage& image, bool atOpen);

// Settles the journal found beside a table: a complete one of this table is
// put back (PutBack at open) and deleted, an incomplete one deleted. A
// complete one that does not belong to the table, or fails its checksum,
// raises "Datei beschädigt" naming the journal and leaves both files. False
// when there is none.
bool RollBackJournal(platform::os::File& table);

}  // namespace platform::dbf
