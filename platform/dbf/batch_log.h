#pragma once
// The key changes of a file-lock batch, as an index (an NTX file, a CDX
// tag) logs them while its changed pages wait in memory without the update
// lock: where another station changed the file meanwhile, the waiting pages
// go and the logged changes are made again on the file as it is now
// (ntx_index.h, cdx_bag.h).

#include <cstdint>
#include <string>
#include <vector>

namespace platform::dbf {

struct BatchChange {
  bool insert;
  std::string key;
  std::uint32_t recno;
};

// Makes the logged changes again on `index` (its Insert and Remove), with
// `replaying` set meanwhile, so that the index does not log them twice.
template <class Index>
void ReplayBatch(Index& index, const std::vector<BatchChange>& log, bool& replaying) {
  replaying = true;
  struct Replayed {
    bool& flag;
    ~Replayed() { flag = false; }
  } replayed{replaying};
  for (const BatchChange& change : log) {
    if (change.insert) {
      index.Insert(change.key, change.recno);
    } else {
      index.Remove(change.key, change.recno);
    }
  }
}

}  // namespace platform::dbf
