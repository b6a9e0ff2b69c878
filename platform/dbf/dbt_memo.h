#pragma once
// A table's memo file (.dbt, see dbt_format.h) on disk.
//
// Texts are handed in and out as the bytes the file holds (the table's code
// page); TableFile converts them. In shared use several stations may add
// texts at once: each addition takes a short lock beyond the data, re-reads
// the next free block under it and writes the header before releasing it.
// Another station's addition is waited for as the engine waits for another
// station (index_file_locks.h): counted toward the limit of the call, the
// watcher told of a wait that lasts, and refused at the limit.
// In exclusive use the next free block is kept in memory and the header is
// written on Flush and Close.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/file.h"

namespace platform::dbf {

// The byte that memo writers of all stations lock while they add a text;
// it lies far beyond any memo file's data.
inline constexpr std::uint64_t kMemoAppendLockOffset = 0x7FFFFFFF00000000ull;

// Refuses, with an engine error naming `where`, a text that a memo file
// cannot hold: one longer than kMaxMemoLength, or one holding the end mark
// 0x1A, at which every reader of the file would cut it.
void RequireStorableMemo(std::string_view text, std::string_view where);

class MemoFile {
 public:
  // Opens a memo file, found in any letter case; a missing, unreadable or
  // damaged file raises an engine error naming it, and so does a memo file
  // present under both spellings of its extension (".DBT" and ".dbt").
  static MemoFile Open(std::string_view path, bool writable, bool shared);
  // Creates an empty memo file, replacing one of that name; `entry` as for
  // os::File::Create.
  static MemoFile Create(std::string_view path, os::EntrySync entry = os::EntrySync::kDurable);

  MemoFile() = default;
  MemoFile(MemoFile&&) noexcept = default;
  MemoFile& operator=(MemoFile&&) noexcept = default;
  ~MemoFile();

  const std::string& path() const { return file_.path(); }

  // The text that starts at the block, without its end mark; "" for block 0.
  // A block outside the file raises a "damaged file" error.
  std::string Read(std::uint32_t block);

  // Stores a text at the end of the file and returns its first block (0 for
  // an empty text, which needs no block); texts refused by
  // RequireStorableMemo raise its error. A changed text never goes into
  // the blocks of the one it replaces: until the record that names the new
  // block is written, the record and its old text stay a pair, whenever
  // the process is stopped. Shared, a wait for another station's addition
  // that reaches the limit (the watcher waiting no further) is refused
  // before anything is written: "Memodatei bleibt gesperrt: <file>"
  // (RefusedError).
  std::uint32_t Append(std::string_view text);

  // Drops every text: the file keeps only its header block.
  void Zap();

  // Writes the header if it is pending and hands everything to the disk.
  // Without `sync` the file is not handed to the disk.
  void Flush(bool sync = true);
  // Whether this file took writes since it was last handed to the disk
  // (texts that a power cut may still take away).
  bool Unsynced() const { return unsynced_; }
  // Writes what is pending and closes the file; errors are raised.
  void Close();

 private:
  MemoFile(platform::os::File file, bool shared, std::uint32_t nextFree);

  std::uint64_t FileSize();
  // The first block past every text, from the header and the file's size.
  std::uint32_t FreshNextFree();
  void WriteHeader();
  void WriteBlocks(std::uint32_t block, std::string_view text);

  platform::os::File file_;
  bool shared_ = false;
  std::uint32_t nextFree_ = 1;
  bool headerPending_ = false;
  bool unsynced_ = false;
};

}  // namespace platform::dbf
