#pragma once
// The rollback journal of a table: how a call that writes several places of
// a table (a changed older record together with new records and their
// count) stays all or nothing when the process is stopped inside it.
//
// Before the call overwrites a byte of the table, the journal beside it,
// "<table file name>.qvj" (a name no xBase program uses), holds what the call
// is about to overwrite: the table's size, its file header, and the old and
// new bytes of each record it overwrites. The journal is written whole
// (handed to the disk first where the call commits), then the table is
// written, and the journal is deleted once the table holds all of the call
// (after the table reached the disk where the call commits). A call that
// only appends needs none, since the record count is written last; nor does
// one that overwrites a single record and nothing else.
//
// In shared use the call marks the table's header (kUnfinishedCallOffset)
// once its journal is written and takes the mark away after deleting it: so
// an area that has the table open already finds, at its next positioning
// (one byte read), that a writer may have stopped inside a call, and looks
// further only then (TableFile::SettleStoppedWriter).
//
// A journal found at the next open was left by a writer that stopped inside
// such a call. The open puts the table back as it was before the call when
// it can hold the table alone; otherwise it is refused naming the table,
// and the next open tries again. A record another station has changed since
// (its bytes are neither the old nor the new ones) keeps that change, and a
// count other stations have moved on keeps their records. Memo texts need
// nothing: a changed text goes to new blocks, so a record put back names
// its old text again. The indexes carry the sync mark of the writer that
// stopped, so the next open that can rebuilds them.
//
// Who writes a journal holds the table alone, or its append lock for as
// long as the journal stands (a writer under the file lock takes it for
// that time too), so one name per table suffices, and a journal found while
// nobody holds the append lock is a stopped writer's (TableFile::Open).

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

// What a call is about to overwrite.
struct JournalImage {
  std::uint64_t size = 0;          // the table file's size
  std::string header;              // its file header (the first 32 bytes)
  std::uint32_t countAfter = 0;    // the record count once the call is done
  std::uint32_t headerLength = 0;  // where the records start
  std::uint32_t recordLength = 0;
  std::vector<JournalRecord> records;
};

// The journal's path for a table.
std::string JournalPathFor(std::string_view tablePath);
// The same, resolved once for the journals of an open table (an engine
// error when its folder cannot be found).
platform::os::HostPath ResolveJournalPath(std::string_view tablePath);

// Writes the journal of a table; with `sync` it is on the disk when this
// returns. Raises an engine error when it cannot be written, and when a
// journal stands there already (a write of this table failed before and
// left it for the next open).
void WriteJournal(const platform::os::HostPath& journal, std::string_view tablePath, const JournalImage& image,
                  bool sync);

// Deletes the journal (an engine error when that fails).
void EraseJournal(const platform::os::HostPath& journal);

// Puts the table back as its journal says (its header without the mark of
// an unfinished call), hands it to the disk and deletes the journal. A journal not written whole (the table was not touched yet)
// is only deleted. False when there is none.
bool RollBackJournal(platform::os::File& table);

}  // namespace platform::dbf
