#pragma once
// An open table: the .dbf file, its .dbt memo file when it has memo fields,
// and the one current record that reads and writes go through.
//
// This is the file layer of the work-area engine. It knows the formats,
// the record count and the current record; it does not lock, filter
// deleted records or keep indexes. The layers above do that and call it:
//   - they take the locks that make a use shared or exclusive and say so in
//     OpenMode; in shared use a record made current by GoTo is read from
//     disk (Reload() reads it again), one reached by a walk (Walk) may come
//     from the block read when the walk entered it (a run of records, or
//     the records an index leaf page names and the key after it:
//     EnterPage); appends re-read the record count from the header and
//     write it back at once, so a caller holding the append lock never
//     overwrites another station's record;
//   - in exclusive use records are read ahead in blocks while they are
//     visited in order, the file's blocks read again and again are held in
//     memory (os::File::HoldBlocks: such a record costs no system call), new
//     records gather in memory and are written together, and the header
//     with each store of a unit (below);
//   - in shared use under the file lock (SetFileLocked) no other station
//     writes anything, so writes gather as in exclusive use until the lock
//     is given up; records are still read as in shared use.
// Changes to the current record end when another record is visited and on
// FlushRecord; they reach the file with the unit they belong to (StoreUnit),
// on Commit and Close.
//
// Engine errors (damaged files, unknown fields, values that do not fit)
// raise runtime::RuntimeError.
//
// The header's date of the last update (with the record count where the
// area knows it) is written by the open table as follows (besides the
// repair of a stopped append at open, TruncateRecords, and the new files of
// the whole-file operations, table_ops.h):
//   - an area that is the table's sole writer (exclusive use, or under the
//     file lock: SoleWriter) writes date and count with every store of a
//     unit that changed the table (WritePending, Commit, Close);
//   - in shared use every append writes date and count at once, under the
//     append lock; a changed record writes the date only, without the
//     count (another station's appends may have raised it), and only with
//     a Commit, with a store that stands under a journal, or at Close;
//     WritePending leaves it waiting.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dbf/dbf_field.h"
#include "platform/dbf/dbf_header.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/dbt_memo.h"
#include "platform/dbf/page_records.h"
#include "platform/dbf/record_blocks.h"
#include "platform/dbf/table_journal.h"
#include "platform/os/file.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

struct OpenMode {
  bool readOnly = false;
  // The opener holds the table exclusively (the work areas take the lock that
  // makes this true before they say so).
  bool exclusive = false;
};

// The memo file that belongs to a table: its path with the extension
// replaced by ".dbt" in the letter case of the extension, letter by letter
// (T.DBF: T.DBT). Opened, the name is looked up in any case.
std::string MemoPathFor(std::string_view tablePath);

class TableFile {
 public:
  // The memory for the changed records of a unit (LimitWaiting).
  static constexpr std::size_t kWaitingBytes = 4 * 1024 * 1024;

  // Opens a table. What the operating system refuses (a missing file, no
  // right to it) comes back as its Status; a damaged table, or a memo file
  // that is missing or damaged, raises an engine error. A journal left by a
  // writer that stopped inside a call (table_journal.h) puts the table back
  // first when the opener may write it (shared: under the append lock);
  // a read-only open is refused with an error naming the table. An open
  // that may write erases the staged files a stopped whole write of the
  // table left (staged_file.h).
  // `holdExclusively` takes a shared open's table exclusively for the
  // moment when nobody else has it open (answers true then): a count the file does not hold
  // records for is put back only so, and only where the bytes after the
  // last whole record are what an append stopped before its blank record
  // leaves and the count runs ahead by no more than a few such appends; a
  // table cut short otherwise, or counting records far beyond its file, is
  // refused, its file untouched.
  static platform::os::Result<TableFile> Open(std::string_view path, OpenMode mode = {},
                                              const std::function<bool()>& holdExclusively = {});

  TableFile(TableFile&&) noexcept;
  TableFile& operator=(TableFile&&) noexcept;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  // Closes quietly; call Close() to have write errors raised.
  ~TableFile();

  // Writes what is pending and closes both files. Nothing happens when the
  // table is closed already.
  void Close();
  bool IsOpen() const { return file_.isOpen(); }

  const std::string& Path() const { return file_.path(); }
  OpenMode Mode() const { return mode_; }
  bool HasMemoFile() const { return memo_.has_value(); }
  MemoFile& Memo();
  // The open table file itself, for the locks of the work areas: locks
  // belong to the open file, so they must be taken on this one.
  platform::os::File& DbfFile() { return file_; }

  // The structure.
  const DbfHeader& Header() const { return header_; }
  std::size_t FieldCount() const { return header_.fields.size(); }
  // Position (1-based) of a field by name, without regard to case; 0 when
  // the table has no such field.
  int FieldPos(std::string_view name) const;
  // The field at a position, with its place in the record; an engine error
  // for a position out of range.
  const FieldLayout& Layout(int pos) const {
    // One comparison: a position below 1 wraps around to a large number.
    if (static_cast<unsigned>(pos) - 1u >= header_.fields.size()) NoSuchField(pos);
    return header_.fields[static_cast<std::size_t>(pos - 1)];
  }
  const FieldDef& Field(int pos) const { return Layout(pos).def; }
  Structure GetStructure() const { return header_.ToStructure(); }
  runtime::Value StructureRows() const;

  // Records.
  std::uint32_t RecordCount() const { return count_; }
  // Reads the record count from the header again (other stations append);
  // as sole writer the count in memory stands.
  std::uint32_t RefreshRecordCount();

  // Shared use: the opener holds the file lock, so no other station writes
  // anything until it gives it up (true), or it is about to give it up
  // (false). Meanwhile new records wait in memory and reach the file with
  // their count, as in exclusive use; giving it up writes what waits (an
  // error leaves the table held so, with nothing lost). Nothing happens in
  // exclusive or read-only use.
  void SetFileLocked(bool held, const std::function<void()>& alongside = {});
  // Whether nobody else writes the table (its sole writer): opened
  // exclusively, or holding the file lock.
  bool SoleWriter() const { return mode_.exclusive || fileLocked_; }

  // Shared use, at a positioning: whether a writer stopped inside a
  // journaled call since (table_journal.h). One byte is read while none
  // did. Where one did, a writable area waits for the append lock and puts
  // the table back (the record count and the current record are read
  // again, unless this area changed the record and has not written it:
  // that change stays, to be written; true then); a read-only one raises
  // the refusal of Open. A writer
  // that keeps the append lock is alive: the next positioning looks again.
  // A mark whose call was done is taken away.
  bool SettleStoppedWriter();
  // Shared use: whether the table's records on disk are all there is to
  // build an index from: nothing of this area waits to be stored, it does
  // is not the table's sole writer, and no writer's unfinished-call mark stands
  // (SettleStoppedWriter puts a stopped writer's table back first). A
  // change of the current record under way does not count: an index is
  // built from the records as stored (StoredRecord), and the change's keys
  // go in once it is written.
  bool StoredAsIs();
  // Shared use, where StoredAsIs answered false: whether that was only for
  // another station's call that stands in the table (its unfinished-call
  // mark, which SettleStoppedWriter could not take away: its writer still
  // holds the append lock) while nothing of this area's own waits. Such a
  // call ends; the table is then stored as is again.
  bool InsideAnotherCall();

  // Shared use, when a lock is taken and before anything is written:
  // another program may have cut the file or put another one in its place
  // while it is open, or raise the count in its header. Raises "Datei
  // beschädigt" when the file at the table's name is no longer the one
  // opened, or it is shorter than its header and the records this table or
  // the header on the disk counts; nothing is written then. Nothing is
  // checked in exclusive use and for a private table, which no one else
  // has open.
  void RequireIntact();
  // Which file on disk the table has open (device and file number), to be
  // compared with the file under its name now (platform::os::IdentityAt).
  platform::os::Result<platform::os::FileIdentity> OpenFileIdentity() const { return file_.Identity(); }

  // The current record: 1..RecordCount(), or the blank phantom record
  // RecordCount() + 1 after the last one.
  std::uint32_t RecNo() const { return recno_; }
  bool IsPhantom() const { return recno_ > count_; }
  // Makes a record current, writing the changes of the one before; a number
  // outside 1..RecordCount() gives the phantom record. In shared use the
  // record is read from disk and the walk's block is dropped.
  void GoTo(std::uint32_t recno);
  // As GoTo, for the next record of a walk. In shared use, with
  // `blockAllowed`, the record may come from the block of records the walk
  // read when it entered it: while records are visited in record order the
  // walk reads them in blocks; a jump, or a record outside the block, reads
  // just that one record. Without `blockAllowed` (a locked record) it is
  // read from disk.
  void Walk(std::uint32_t recno, bool blockAllowed);
  // A walk's step entered an index page that names these records, in the
  // order the walk visits them (with the record of the key the walk
  // reaches after the page, where there is one). They are read now, in one
  // batch, and are the walk's block from here on: its steps to them (Walk
  // with `blockAllowed`, always in exclusive use) take them from there
  // until it enters another page or the block is dropped. A private table keeps its
  // records anyway; nothing is read for it there. `alongside`: a piece of
  // another file read in the same batch (the index header that says
  // whether the pages the step went by still stand), read in any case.
  void EnterPage(std::span<const std::uint32_t> recnos, platform::os::File::Piece* alongside = nullptr);
  // Shared use: forgets the walk's block, so that every record is read from
  // disk again when it is next visited.
  void DropBlock();
  // Moves on with every GoTo and DropBlock: while it stands, the records
  // made current were steps of one walk that nothing interrupted (no
  // positioning, lock, unlock, commit or refresh). An order may keep what
  // the walk read of its index for as long (ntx_order.cpp).
  std::uint64_t WalkEpoch() const { return walkEpoch_; }
  // Reads the current record from disk again; unwritten changes are lost.
  void Reload();

  runtime::Value GetField(int pos);
  // A field of a record read by ReadRecordBytes, as GetField gives it.
  runtime::Value FieldOfRecord(std::string_view record, int pos);
  runtime::Value GetField(std::string_view name);
  // The field's bytes in the current record as the file holds them (text in
  // the table's code page, a memo field's block number): a view that holds
  // until another record is made current or this one changes.
  std::string_view FieldBytes(int pos) const {
    const FieldLayout& layout = Layout(pos);
    return Current().substr(layout.offset, static_cast<std::size_t>(layout.def.length));
  }
  // Changes a field of the current record; a value that does not fit leaves
  // the record as it was and raises an engine error. Not on the phantom
  // record or a table opened read-only. Inline: an append or a change
  // calls it for every field.
  void PutField(int pos, const runtime::Value& value) {
    RequireWritable();
    const FieldLayout& layout = Layout(pos);
    if (IsPhantom()) NoRecordToWrite();
    PutCheckedField(pos, layout, value);
  }
  // The same for a caller that found the field's layout at `pos` and knows
  // the current record is not the phantom record (WorkArea::FieldPut).
  void PutCheckedField(int pos, const FieldLayout& layout, const runtime::Value& value) {
    RequireWritable();
    KeepCurrent();
    if (layout.def.type == 'M') {
      PutMemo(pos, value);
    } else {
      // A value that does not fit raises before anything is written.
      EncodeField(layout.def, value, record_.data() + layout.offset, Path());
    }
    recordDirty_ = true;
  }
  void PutField(std::string_view name, const runtime::Value& value);

  bool IsDeleted() const {
    const std::string_view record = Current();
    return !record.empty() && record[0] == kDeletedFlag;
  }
  void SetDeleted(bool deleted);
  // Whether the current record holds unwritten changes.
  bool IsModified() const { return recordDirty_; }

  // Adds a blank record at the end and makes it current; returns its number.
  // In shared use the count is read from the header first, unless the
  // caller holds the append lock and has just read it (`countRead`).
  std::uint32_t AppendBlank(bool countRead = false);

  // Ends the current record's changes: its memo texts go to new blocks and
  // the record waits with the unit (see StoreUnit).
  void FlushRecord();
  // Stores everything pending (StoreUnit); the header's date as said at
  // the top of this file.
  void WritePending(const std::function<void()>& alongside = {});
  // Stores everything pending and hands both files to the disk.
  void Commit(const std::function<void()>& alongside = {});
  // Hands what was written to the disk in the order a power cut needs: the
  // memo file (when it took texts since it was last there), then the table.
  // Whatever mirrors the table (an index's pages, the taking away of its
  // sync mark) follows only once this returned. Every store that makes
  // records durable goes through here.
  void SyncFiles();
  // Whether a sync of the table or its memo file failed since the open:
  // what the disk holds is not known then, so no index takes its sync mark
  // away (its next open rebuilds it).
  bool SyncFailed() const { return syncFailed_; }

  // The unit of work: what is stored whole or not at all. Changed records
  // wait in memory (their memo texts already in new blocks of the memo
  // file, which no record on disk names yet), new records gather after the
  // last one, until StoreUnit writes them all: under one journal
  // (table_journal.h) where it overwrites more than one record on disk, or
  // one record and the count. A shared unit that only fills in records it
  // appended itself (their blank records are their "before") writes them
  // in one write when they are one run, without a journal. A StoreUnit that
  // fails leaves the table as
  // it was before it and the changes still waiting, so that a later one
  // stores them all; a failure that cannot even put the table back leaves
  // the journal for the next open, and this table writes nothing more.
  //
  // With `wait` (the work areas) changes wait until the layer above stores
  // them (StoreUnit, WritePending, Commit, Close). Without (the default) a
  // FlushRecord that overwrites a record on disk writes it at once, and
  // stores the new records gathered so far with it.
  void SetChangesWait(bool wait) { changesWait_ = wait; }
  // Whether an index should hold its changed keys back until the unit is
  // stored (order.h, WriteHeldBack): always while the area is the table's sole writer,
  // and for a change of a record (`recordChange`) while changes wait.
  bool HoldsBackKeys(bool recordChange) const { return SoleWriter() || (recordChange && changesWait_); }
  // Stores the unit: the current record's change, the records waiting and
  // the new ones, with the header. `durable`: the files are on the disk
  // when it returns. In shared use the header's count stays the appends'.
  // `alongside`: what else belongs to the unit (the keys the indexes held
  // back), run once the table holds the unit and before its journal goes;
  // when it raises, the table is put back as well.
  void StoreUnit(bool durable, const std::function<void()>& alongside = {});
  // Whether something of the unit waits to be stored (a changed record, a
  // memo text, records in memory, a part that went to the table under its
  // journal).
  bool UnitWaits() const {
    return recordDirty_ || !pendingMemos_.empty() || !waiting_.empty() || !tail_.empty() || journalStands_;
  }
  // Shared use: record `recno`, just appended blank and counted, could not
  // be put into every index. Other stations may count it already, so it
  // stays as a dropped unit leaves its appends: a deleted blank record
  // (read again if current). Raises when it cannot be written.
  void DropFailedAppend(std::uint32_t recno);
  // Drops the unit: nothing of it is stored, and the table is as the unit
  // found it (a part that went to the table under its journal is put back;
  // where that fails the journal stays for the next open and this table
  // writes nothing more). As sole writer the count goes back to the one the
  // unit began from (a private table's records that its Commit left in
  // memory stay). In shared use the count is read from the disk again, and
  // the records the unit appended, which other stations may count already,
  // become deleted blank records; a failure to write them is raised once
  // the rest is done. A private table's changes of records it held before
  // were written at once and stay.
  void DropUnit();
  // A part of the unit that went to the table as it went (as sole writer, a
  // unit larger than the memory for waiting changes) goes back out of it
  // at once, its records waiting again; where that fails the journal stays
  // for the next open and this table writes nothing more.
  void PutBackSpilled();
  // Closes without storing what waits (the unit could not be stored):
  // the table stays as it was before the unit (a unit that went to the
  // table as it went leaves its journal for the next open to put it back).
  void Abandon();
  // The memory for waiting changes: as sole writer, a unit whose changed
  // records outgrow it goes to the table as it goes, each part journaled
  // first, so that it stays whole (table_journal.h). kWaitingBytes unless
  // set (the tests set less).
  void LimitWaiting(std::size_t bytes) { waitingLimit_ = bytes; }

  // A private table: this process's own scratch table, which no other
  // holder changes. Its records are kept in memory once read or appended
  // (from the first on, up to `keepBytes` of them), also while it is open
  // shared, and Commit does not wait until the disk holds the files (every
  // holder sees the changes all the same). As sole writer, Commit leaves the
  // appended records in memory until the tail is full or the table closes.
  // Grown beyond what it keeps, the table goes on reading the records it
  // keeps from memory and the later ones from its file.
  static constexpr std::uint64_t kPrivateKeepBytes = 256ull * 1024 * 1024;
  void SetPrivate(bool isPrivate, std::uint64_t keepBytes = kPrivateKeepBytes);
  bool IsPrivate() const { return private_; }

  // Raw records, for the table operations. The bytes are the record as the
  // file holds it (deletion flag first, text in the table's code page, memo
  // fields holding block numbers of this table's memo file).
  void ReadRecordBytes(std::uint32_t recno, std::string& out);
  void WriteRecordBytes(std::uint32_t recno, std::string_view bytes);
  // Every record as ReadRecordBytes gives it, in record order, for a copy
  // of the whole table: handed to `take` in runs of whole records, until it
  // answers false. In shared use, where other stations store their units
  // meanwhile, the records are read from the disk at one moment between
  // two units, so that a copy holds each unit whole or not at all: under
  // the append lock held shared (every store that writes more than one
  // record, and every append, holds it exclusively: table_journal.h), after
  // a stopped writer's unit went back out (SettleStoppedWriter), with the
  // count read again there; they are held in memory for that, in one run.
  // A record another station overwrites by itself (without that lock)
  // meanwhile is read whole, as it was or as it became (ReadWholeRecords).
  // The waits for a station that holds the append lock share one limit; at
  // it the read is refused (TableLocks::LockAppendOrRefuse).
  // As sole writer or private, nobody else writes, and the runs are short.
  void ReadEveryRecord(const std::function<bool(std::string_view records)>& take);
  // Cuts the table to its first `count` records (zap and pack); the current
  // record becomes the first one or the phantom. The new count is on the
  // disk before the file is cut.
  void TruncateRecords(std::uint32_t count);
  // The blank record: the live flag and blanks.
  std::string BlankRecord() const { return std::string(header_.recordLength, ' '); }
  // A blank record marked deleted: what an append in shared use leaves on
  // the disk until its unit is stored, and what a dropped append leaves.
  std::string DeletedBlankRecord() const {
    std::string record = BlankRecord();
    record[0] = kDeletedFlag;
    return record;
  }

 private:
  TableFile() = default;

  void RequireWritable() const {
    if (!file_.isOpen() || mode_.readOnly || journalLeft_) RefuseWrite();
  }
  [[noreturn]] void RefuseWrite() const;
  // The unfinished-call mark of the header (table_journal.h).
  char CallMark();
  [[noreturn]] void NoSuchField(int pos) const;
  [[noreturn]] void NoRecordToWrite() const;
  // PutField for a memo field: the text waits for FlushRecord.
  void PutMemo(int pos, const runtime::Value& value);
  // Where record `recno` (1-based; count + 1 gives the end of the data) starts.
  std::uint64_t RecordOffset(std::uint64_t recno) const;
  void LoadCurrent();
  // Reads a record into `out`; with `mayView`, a record in the read-ahead
  // block is not copied: the current record becomes a view of it.
  void ReadRecord(std::uint32_t recno, std::string& out, bool mayView);
  // The current record's bytes.
  std::string_view Current() const {
    if (viewAt_ == kNoView) return record_;
    return std::string_view(cache_.data() + viewAt_, header_.recordLength);
  }
  // Before the current record or the block changes: a current record that
  // is a view of the block becomes a copy in record_.
  void KeepCurrent() {
    if (viewAt_ != kNoView) CopyViewedRecord();
  }
  void CopyViewedRecord();
  // Writes the date of the last update and, with `withCount`, the record
  // count. In shared use only an append (under the append lock) knows the
  // count for sure; anyone else writing it could take back the records
  // other stations appended meanwhile.
  void WriteHeaderUpdate(bool withCount);
  void ReadUncached(std::uint32_t recno, std::uint32_t records, std::string& out);
  // Writes the new records gathered in exclusive use.
  void FlushTail();
  // Places the current record's bytes: among the new records, or waiting
  // (a private table's: written at once).
  void PlaceCurrent();
  // The header and size of the table on disk, for a journal.
  JournalImage ImageOnDisk();
  // Journals the waiting records on disk (their old bytes and new ones) in
  // `part`: a new journal, or a part added to the unit's journal.
  void JournalWaiting(JournalImage& part, std::uint32_t countOnDisk);
  // As sole writer, a unit outgrowing the memory for waiting changes: its
  // waiting records are journaled and written to the table.
  void SpillWaiting();
  // A unit's journal puts the table back, and what the table took of the
  // unit waits again; when that fails the journal stays for the next open.
  void UndoSpilled();
  // Writes a record on disk (the end-of-file byte after the last one).
  void WriteOnDisk(std::uint32_t recno, std::string_view bytes);
  // Before records reach the table file: memo texts not yet on the disk
  // get there first, so that no record a power cut keeps names a text it
  // took away (its old text or its new one, never a missing block). A
  // private table, which promises nothing after a power cut, skips it.
  void MemoBeforeRecords();
  // Hands the table file to the disk; a failure is kept (SyncFailed).
  void SyncTable();
  bool syncFailed_ = false;
  // How one store of the unit goes (StoreUnit), decided from what waits
  // before anything is written.
  struct StorePlan {
    bool syncs = false;        // the files reach the disk before it returns
    bool dateDue = false;      // the header's date (sole writer: and count)
    bool counts = false;       // sole writer: the header's count is the unit's
    bool spilled = false;      // a part is in the table under its journal
    bool appendedRun = false;  // shared: the unit's own appends, one write
    bool journal = false;      // the store stands under a journal
    std::uint32_t countOnDisk = 0;
  };
  // The plan, and in `image` the table as the unit finds it on disk (for a
  // journal, or for putting back).
  StorePlan PlanStore(bool syncs, bool dateDue, JournalImage& image);
  // What a failure needs to put the table back: the journal (with the
  // header and count as they stand under the append lock), or the old
  // bytes of the records overwritten.
  void TakeUndo(StorePlan& plan, JournalImage& image);
  // The unit's writes, the header, the syncs, `alongside`, and the
  // journal's erasing.
  void WriteUnit(const StorePlan& plan, const std::function<void()>& alongside);
  // After a failed WriteUnit: the table as the unit found it.
  void UndoUnit(const StorePlan& plan, const JournalImage& image);
  // After WriteUnit: the mark and the append lock go, the records written
  // are what the table holds.
  void UnitWritten(const StorePlan& plan);
  // Forgets what waits of the unit, in memory only.
  void ForgetUnit();
  // The record count in the header on the disk.
  std::uint32_t CountOnDisk();
  // After a unit was stored: what the blocks hold of its records.
  void KeepWritten(std::uint32_t recno, std::string_view bytes);
  // A journal written in shared use stands under the append lock as well
  // (table_journal.h), taken on this table's own file; given up with the
  // journal, or when a failed unit leaves it. Another station that keeps it
  // beyond the wait's limit refuses the store before anything is written
  // (TableLocks::LockAppendOrRefuse).
  void LockForJournal();
  void UnlockForJournal();
  // The mark of a journaled call in shared use.
  void WriteCallMark(bool on);
  // Shared use: the records (counted on disk) written as deleted blank
  // records, which is what a dropped append leaves.
  void WriteDeletedBlanks(const std::vector<std::uint32_t>& recnos);

  platform::os::File file_;
  std::optional<MemoFile> memo_;
  OpenMode mode_;
  DbfHeader header_;
  std::unordered_map<std::string, int> positions_;  // upper-case name -> 1-based
  std::uint32_t count_ = 0;
  // Records 1..diskCount_ are on disk; in exclusive use the new ones after
  // them wait in tail_ until FlushTail.
  std::uint32_t diskCount_ = 0;
  // The count when the unit began (the last store): where a dropped unit
  // takes it back to while the area is the table's sole writer.
  std::uint32_t unitCount_ = 0;
  std::string tail_;
  bool changed_ = false;         // something was written since the header was
  bool headerPending_ = false;   // the count on disk lags behind (exclusive use)

  std::uint32_t recno_ = 1;
  // The current record: its bytes in record_, or, while it is read from the
  // read-ahead block and left unchanged, at viewAt_ in cache_ (a scan then
  // copies nothing).
  std::string record_;
  static constexpr std::size_t kNoView = std::string::npos;
  std::size_t viewAt_ = kNoView;
  bool recordDirty_ = false;
  std::map<int, std::string> pendingMemos_;  // field position -> text in the table's code page

  bool private_ = false;
  std::uint64_t privateKeepBytes_ = kPrivateKeepBytes;
  // Shared use under the file lock (SetFileLocked).
  bool fileLocked_ = false;
  bool journalLocked_ = false;
  // The journal's path, looked up at the first journal.
  std::optional<platform::os::HostPath> journalPath_;
  // Shared use: the file the table's name named at the open (RequireIntact).
  platform::os::HostPath hostPath_;
  platform::os::FileIdentity identity_;
  // The unit of work: changed records on disk waiting to be stored, by
  // number; whether the memo file took texts since the last store.
  bool changesWait_ = false;
  std::map<std::uint32_t, std::string> waiting_;
  std::size_t waitingLimit_ = kWaitingBytes;
  // Shared use: the records this area appended since its unit began, in
  // ascending order. Their blank records are on disk and locked by the
  // area, so that is what filling them in overwrites (their "before").
  std::vector<std::uint32_t> appended_;
  // Whether every waiting record is one of appended_ and together they are
  // one run of record numbers: written in one write, they take no journal.
  bool FillsAppendedRun() const;
  // A unit that went to the table as it went: its journal stands.
  bool journalStands_ = false;
  bool journalLeft_ = false;  // a unit failed; the next open rolls back
  // Sets the current record (GoTo and Walk).
  void MoveTo(std::uint32_t recno);
  // Records 1 .. count into `run`, each whole: the file system lets a read
  // meet a write of another station half done (the first bytes of a
  // record new, the rest old), so a record overwritten meanwhile by itself
  // could be read as neither. They are read twice; one that differs
  // between the two reads is read again until two reads of it agree.
  void ReadWholeRecords(std::uint32_t count, std::string& run);

  // Read-ahead in exclusive use, and the walk's block in shared use:
  // records cacheFirst_ .. cacheFirst_ + n - 1.
  std::uint32_t cacheFirst_ = 0;
  // The size of the block read last in a run in record order.
  std::size_t aheadBytes_ = 0;
  // Shared use: the record being read may come from the walk's block.
  bool blockAllowed_ = false;
  std::uint32_t lastRead_ = 0;
  std::uint64_t walkEpoch_ = 0;
  std::string cache_;
  // The records of the index page a walk entered last.
  PageRecords pageBlock_;
  std::vector<platform::os::File::Piece> pieces_;
  // A private table's records from the first on (up to a size).
  RecordBlocks kept_;
};

// A seam for the tests of a read of every record in shared use
// (TableFile::ReadEveryRecord): `hook` is called once the records were read
// the first time, before they are read again (so that a test can have
// another station's write of a record end exactly there). Empty (the
// default): nothing is called.
void SetAfterEveryRecordRead(std::function<void()> hook);

}  // namespace platform::dbf
