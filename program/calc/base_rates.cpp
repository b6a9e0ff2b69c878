/*
 * Moves the list cursor by a signed count, clamping forward moves at the end position and backward
 * moves at zero.
 */
#include "program/calc/base_rates.h"

namespace quorvell {

void BaseRateList::Skip(long rows) {
  if (rows >= 0) {
    const std::size_t forward = static_cast<std::size_t>(rows);
    pos_ = forward >= rows_.size() - pos_ ? rows_.size() : pos_ + forward;
  } else {
    const std::size_t back = static_cast<std::size_t>(-rows);
    pos_ = back >= pos_ ? 0 : pos_ - back;
  }
}

}  // namespace quorvell
