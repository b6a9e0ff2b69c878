#pragma once
// The leaf page a walk through an index order entered (an NTX page, a CDX
// leaf node), for the steps on it that need no read.
//
// The entries of a leaf count as read when a step enters it, as the
// records of the table's block do (table_file.cpp): the steps on that leaf
// see it as it was then, for as long as the table's walk goes on
// uninterrupted (TableFile::WalkEpoch); the next positioning, lock,
// unlock, commit or refresh ends that. The records the leaf names from the
// step on are read when the step enters it: they are the table's block for
// the steps that follow (TableFile::EnterPage). Shared, every step that
// enters a leaf has them read; in exclusive use, a step that stays on the leaf
// the walk entered but went the long way (after a change of the area's
// own) does not read them again.

#include <cstdint>
#include <vector>

#include "platform/os/file.h"

namespace platform::dbf {

class LeafWalk {
 public:
  // Whether `leaf` (the leaf the order stands on now) is the one the walk
  // entered, and the table's walk (TableFile::WalkEpoch: `walkEpoch`) went
  // on uninterrupted since.
  bool OnEntered(std::uint64_t walkEpoch, std::uint32_t leaf) const {
    return leaf_ != 0 && epoch_ == walkEpoch && leaf == leaf_;
  }
  // Notes the leaf a step stands on; where it entered it, the table reads
  // the records `recnosAhead(recnos)` gives (the records of the leaf's
  // entries from the position on, as the index's LeafRecnosAhead lays them
  // out) at once, with `header` (a piece of the index header checked after
  // the step) in the same batch.
  template <typename Table, typename RecnosAhead>
  void Entered(Table& table, std::uint32_t leaf, bool shared, RecnosAhead recnosAhead,
               os::File::Piece* header = nullptr) {
    const bool entered = shared || leaf != leaf_ || epoch_ != table.WalkEpoch();
    leaf_ = leaf;
    epoch_ = table.WalkEpoch();
    if (!entered) return;
    recnosAhead(recnos_);
    if (recnos_.size() > 1 || header != nullptr) table.EnterPage(recnos_, header);
  }
  // The walk stands on no entered leaf any more (the index changed).
  void Forget() { leaf_ = 0; }

 private:
  std::uint32_t leaf_ = 0;
  std::uint64_t epoch_ = 0;
  std::vector<std::uint32_t> recnos_;
};

}  // namespace platform::dbf
