#pragma once
// An NTX index file as an order of a work area (order.h): the index of a key
// expression over the area's table, kept current as the area's records
// change, and the seek into it.
//
// The key of a record is its key expression evaluated for the record and
// laid out as KeyBytes (key_expr.h) at the index file's key width. Equal
// keys stay in record-number order; a unique index holds the first record
// that brought a key (the lowest record number when it was built; a later
// record with a key the index holds already is left out of it).
//
// Shared use (the table is shared): every operation takes the update lock of
// the index file, shared to read and exclusively to change, and reads the
// header again under it; when another station changed the file since (its
// update counter moved on) the pages kept in memory are dropped. Every
// change reaches the file before the lock is released. In exclusive use no
// lock is taken and changed pages are written on Commit and Close.
//
// The locks on an index file, beyond any page a file can hold (NTX files
// are smaller than 4 GB). Every program that shares the files must keep to
// them:
//   kNtxOpenLock    one byte: every area that has the file in its order list
//                   holds it, shared in shared use, exclusively in exclusive
//                   use; a new build of the file holds it exclusively while
//                   it replaces the file
//   kNtxUpdateLock  one byte: held for one operation, shared while reading,
//                   exclusively while changing

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/order.h"

namespace platform::dbf {

inline constexpr std::uint64_t kNtxOpenLock = 0x4000000000000000ull;
inline constexpr std::uint64_t kNtxUpdateLock = kNtxOpenLock + 1;

// The index file of an order: a name without an extension gets ".ntx".
std::string NtxBagPath(std::string_view path);

// What a new index holds and how its build reports.
struct NtxOrderSpec {
  std::string path;           // with or without extension (NtxBagPath)
  std::string keyExpression;  // stored in the file; compiled for the table
  bool unique = false;
  // Called after every `every` records with the number of records read so
  // far; false stops the build, which then leaves no file behind.
  std::function<bool(std::uint64_t)> progress;
  std::uint64_t every = 0;
};

class NtxOrder final : public Order {
 public:
  // Opens an index file for a table. Nullptr, with the network-error flag
  // set, when another station holds the file exclusively. A missing or
  // damaged file, or a key expression that does not fit the table, raises
  // an engine error.
  static std::unique_ptr<NtxOrder> Open(TableFile& table, std::string_view path, bool shared, bool readOnly);

  // Builds a new index file from the table's records (replacing a file of
  // that name) and opens it. Nullptr when the progress callback stopped the
  // build (no file was written; an earlier file of that name is left as it
  // was), or, with the network-error flag set, when another station has the
  // earlier file open.
  static std::unique_ptr<NtxOrder> Create(TableFile& table, const NtxOrderSpec& creation, bool shared, bool readOnly);

  ~NtxOrder() override;

  std::string Name() const override { return name_; }
  std::string BagName() const override;
  std::string KeyExpression() const override;
  bool Unique() const;

  std::uint32_t First(TableFile& table) override;
  std::uint32_t Last(TableFile& table) override;
  std::uint32_t Next(TableFile& table) override;
  std::uint32_t Prev(TableFile& table) override;
  SeekResult Seek(TableFile& table, const runtime::Value& key, bool soft) override;
  bool KeyMatches(TableFile& table, const runtime::Value& key) override;

  void RecordChanging(TableFile& table) override;
  void RecordWritten(TableFile& table) override;
  void ChangeDropped(TableFile& table) override;
  void RecordAppended(TableFile& table) override;
  void PrepareRewrite(TableFile& table, const std::function<bool(TableFile&)>& kept) override;
  void TableRewritten(TableFile& table) override;
  void RewriteDropped() override;
  void Commit() override;
  void Close() override;

 private:
  class Access;

  NtxOrder(NtxIndex index, Expression key, KeyShape shape, bool shared, bool readOnly);
  // The order over an open index: takes the open lock (nullptr, with the
  // network-error flag set, when it is refused).
  static std::unique_ptr<NtxOrder> Make(NtxIndex index, Expression key, KeyShape shape, bool shared, bool readOnly);

  NtxIndex& Index();
  // The key of the table's current record.
  std::string CurrentKey(TableFile& table) const;
  // Whether the index stands on the entry of the table's current record.
  bool OnCurrent(const TableFile& table) const;
  // Brings the index to the entry of the table's current record; false when
  // the record has none (the index then stands on the entry after where it
  // would be, or on none).
  bool FindCurrent(TableFile& table);
  // The record of the entry the index stands on (0 on none); a "damaged
  // file" error for a record number past the table's end.
  std::uint32_t Entry(TableFile& table);
  // Inserts the key of a record appended in exclusive use that has not
  // been changed since.
  void InsertPendingAppend();

  std::optional<NtxIndex> index_;
  // The index built for a zap or pack, waiting for the table to change.
  std::optional<StagedNtx> rewritten_;
  Expression key_;
  KeyShape shape_;
  std::string name_;
  bool shared_;
  bool readOnly_;
  // The key the current record had before its announced change; empty for
  // a record whose key is not in the index yet.
  std::optional<std::string> oldKey_;
  bool changing_ = false;
  // Exclusive use: a record appended blank whose key waits to be inserted
  // until it is changed (then the new key goes in alone) or anything else
  // happens.
  std::uint32_t pendingAppend_ = 0;
  std::optional<std::string> blankKey_;
  // The index's position may no longer be that of the table's record after
  // a change this order made.
  bool stale_ = true;
};

}  // namespace platform::dbf
