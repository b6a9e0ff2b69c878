/*
 * Remembers the leaf a walk stands on and the table's walk epoch. When a step enters a leaf anew,
 * it has the table read that leaf's records ahead; in shared use this happens at every step.
 */
#include "platform/dbf/leaf_walk.h"

#include "platform/dbf/table_file.h"

namespace platform::dbf {

bool LeafWalk::OnEntered(const TableFile& table, std::uint32_t leaf) const {
  return leaf_ != 0 && epoch_ == table.WalkEpoch() && leaf == leaf_;
}

void LeafWalk::Entered(TableFile& table, std::uint32_t leaf, bool shared,
                       const std::function<void(std::vector<std::uint32_t>&)>& recnosAhead,
                       os::File::Piece* header) {
  const bool entered = shared || leaf != leaf_ || epoch_ != table.WalkEpoch();
  leaf_ = leaf;
  epoch_ = table.WalkEpoch();
  if (!entered) return;
  recnosAhead(recnos_);
  // A lone record with no header piece to check is not handed to EnterPage, so nothing is read.
  if (recnos_.size() > 1 || header != nullptr) table.EnterPage(recnos_, header);
}

}  // namespace platform::dbf
