#include "platform/dbf/key_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

#include "platform/dbf/work_mark.h"

// Entries are sorted by the first eight bytes in which their keys can
// differ (their head), as one number, with a radix sort: a few passes that
// each read the entries straight through and write them out into a handful
// of places, so that the time grows with the number of entries alone. The
// sort is stable, and the entries go in in the order of their record
// numbers, so that equal heads keep it. Only keys equal in their head are
// then compared further, among themselves.
//
// Memory is not read at random where the buffers outgrow the processor's
// caches: a key no longer than its head is written anew from it, and longer
// keys are first dealt out into groups small enough to be sorted and put in
// order within the caches.
//
// Every loop over the entries moves the mark of the work on (work_mark.h)
// every few thousand of them, so that a sort of millions of keys shows
// other stations that it goes on.

namespace platform::dbf {

namespace {

// Digits of at most this many bits: their counts stay in the processor's
// nearest cache, and a pass writes to no more places than it keeps at hand.
constexpr int kDigitBits = 8;

// Longer keys are dealt out into at most 2^kGroupBits groups.
constexpr int kGroupBits = 11;

// Grows `buffer` (a string or a vector) to `size` elements a megabyte at a
// time, each a step of the work: the system hands the memory of a large
// buffer out as it is first touched, which takes a while for millions of
// entries.
template <class Buffer>
void Grow(Buffer& buffer, std::size_t size) {
  constexpr std::size_t kStep = (std::size_t{1} << 20) / sizeof(typename Buffer::value_type);
  buffer.reserve(size);
  while (buffer.size() < size) {
    buffer.resize(std::min(size, buffer.size() + kStep));
    MarkWorkMoved();
  }
}

// A number to sort by, and what it carries: a record number or the place
// of an entry in the buffers.
template <class Key>
struct Item {
  Key key;
  std::uint32_t value;
};

// Sorts by the low `bits` bits of the keys, least significant digit first.
// Stable: items with equal keys keep the order they came in.
template <class Key>
void RadixSort(std::vector<Item<Key>>& items, int bits) {
  if (bits == 0 || items.size() < 2) return;
  const int passes = (bits + kDigitBits - 1) / kDigitBits;
  const int digit = (bits + passes - 1) / passes;
  const Key mask = (Key{1} << digit) - 1;
  // Every pass's counts in one reading of the items.
  std::vector<std::size_t> counts(static_cast<std::size_t>(passes) << digit);
  StepThrough(0, items.size(), [&](std::size_t i) {
    const Key key = items[i].key;
    for (int p = 0; p < passes; ++p) ++counts[(static_cast<std::size_t>(p) << digit) + ((key >> (p * digit)) & mask)];
  });
  std::vector<Item<Key>> other;
  Grow(other, items.size());
  for (int p = 0; p < passes; ++p) {
    std::size_t* start = counts.data() + (static_cast<std::size_t>(p) << digit);
    // A digit all items share moves nothing.
    if (std::find(start, start + (std::size_t{1} << digit), items.size()) != start + (std::size_t{1} << digit)) continue;
    std::size_t sum = 0;
    for (std::size_t d = 0; d < (std::size_t{1} << digit); ++d) sum += std::exchange(start[d], sum);
    StepThrough(0, items.size(), [&](std::size_t i) {
      const Item<Key>& item = items[i];
      other[start[(item.key >> (p * digit)) & mask]++] = item;
    });
    items.swap(other);
  }
}

// The bits in which numbers differ, moved together into the low bits of a
// smaller number of the same order; the bits all of them share count for
// nothing. Dates, for one, differ in 14 of their 64 bits.
class VaryingBits {
 public:
  VaryingBits(std::uint64_t first, std::uint64_t varying) : shared_(first & ~varying) {
    while (varying != 0) {
      const int low = std::countr_zero(varying);
      const int width = std::countr_one(varying >> low);
      const std::uint64_t ones = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
      runs_.push_back({low, bits_, ones});
      bits_ += width;
      varying &= ~(ones << low);
    }
  }

  int bits() const { return bits_; }

  std::uint64_t Gather(std::uint64_t value) const {
    std::uint64_t result = 0;
    for (const Run& run : runs_) result |= ((value >> run.from) & run.ones) << run.to;
    return result;
  }

  std::uint64_t Spread(std::uint64_t gathered) const {
    std::uint64_t result = shared_;
    for (const Run& run : runs_) result |= ((gathered >> run.to) & run.ones) << run.from;
    return result;
  }

 private:
  struct Run {
    int from;  // lowest bit in the number
    int to;    // lowest bit when gathered
    std::uint64_t ones;
  };
  std::uint64_t shared_;
  std::vector<Run> runs_;
  int bits_ = 0;
};

// Already in order (records appended in key order): nothing to do.
bool InOrder(const std::string& keys, std::size_t size, const std::vector<std::uint32_t>& recnos, bool falling) {
  return StepThrough(1, recnos.size(), [&](std::size_t i) {
    const int c = std::memcmp(keys.data() + (i - 1) * size, keys.data() + i * size, size);
    return !(c > 0 || (c == 0 && (falling ? recnos[i - 1] <= recnos[i] : recnos[i - 1] >= recnos[i])));
  });
}

// One sort of entries; it takes their buffers' bytes over.
class EntrySorter {
 public:
  EntrySorter(std::string& keys, std::size_t size, std::vector<std::uint32_t>& recnos, bool falling)
      : keys_(keys), size_(size), recnos_(recnos), falling_(falling), n_(recnos.size()) {
    // The bytes every key begins with decide nothing.
    shared_ = size;
    const char* first = keys.data();
    StepThrough(1, n_, [&](std::size_t i) {
      const char* key = keys.data() + i * size;
      std::size_t k = 0;
      while (k < shared_ && key[k] == first[k]) ++k;
      shared_ = k;
      return shared_ > 0;
    });
    headEnd_ = std::min(size, shared_ + 8);
    PutInRecordOrder();
  }

  SortedEntries Sort() {
    std::uint64_t varying = 0;
    const std::uint64_t first = Head(std::size_t{0});
    StepThrough(1, n_, [&](std::size_t i) { varying |= Head(i) ^ first; });
    const VaryingBits bits(first, varying);
    if (headEnd_ == size_) {
      return bits.bits() <= 32 ? SortShortKeys<std::uint32_t>(bits) : SortShortKeys<std::uint64_t>(bits);
    }
    return bits.bits() <= 32 ? SortLongKeys<std::uint32_t>(bits) : SortLongKeys<std::uint64_t>(bits);
  }

 private:
  // The entries in the order equal keys are to keep: their record numbers
  // rising (or falling). As added, backwards, or sorted by record number.
  void PutInRecordOrder() {
    bool rising = true;
    bool fallingByEntry = true;
    StepThrough(1, n_, [&](std::size_t i) {
      rising = rising && recnos_[i - 1] < recnos_[i];
      fallingByEntry = fallingByEntry && recnos_[i - 1] > recnos_[i];
      return rising || fallingByEntry;
    });
    if (rising || fallingByEntry) {
      backwards_ = rising == falling_;
      return;
    }
    std::vector<Item<std::uint32_t>> items;
    Grow(items, n_);
    std::uint32_t varying = 0;
    StepThrough(0, n_, [&](std::size_t i) {
      items[i] = {falling_ ? ~recnos_[i] : recnos_[i], static_cast<std::uint32_t>(i)};
      varying |= items[i].key ^ items[0].key;
    });
    RadixSort(items, std::bit_width(varying));
    Grow(sequence_, n_);
    StepThrough(0, n_, [&](std::size_t i) { sequence_[i] = items[i].value; });
  }

  std::size_t EntryAt(std::size_t i) const {
    if (!sequence_.empty()) return sequence_[i];
    return backwards_ ? n_ - 1 - i : i;
  }

  // The bytes of a key's head, the first in the highest bits; zeros past
  // the end of a short key.
  std::uint64_t Head(const char* key) const {
    key += shared_;
    if (headEnd_ - shared_ == 8) {
      std::uint64_t head;
      std::memcpy(&head, key, 8);
      return std::endian::native == std::endian::little ? __builtin_bswap64(head) : head;
    }
    std::uint64_t head = 0;
    for (std::size_t k = 0; k < 8; ++k) head = (head << 8) | (k < headEnd_ - shared_ ? static_cast<unsigned char>(key[k]) : 0u);
    return head;
  }
  std::uint64_t Head(std::size_t entry) const { return Head(keys_.data() + entry * size_); }

  // A key no longer than its head is known from the head: the items carry
  // the record numbers, and the sorted keys are written from them.
  template <class Key>
  SortedEntries SortShortKeys(const VaryingBits& bits) {
    std::vector<Item<Key>> items;
    Grow(items, n_);
    StepThrough(0, n_, [&](std::size_t i) {
      const std::size_t entry = EntryAt(i);
      items[i] = {static_cast<Key>(bits.Gather(Head(entry))), recnos_[entry]};
    });
    sequence_ = std::vector<std::uint32_t>();
    RadixSort(items, bits.bits());
    const std::string prefix = keys_.substr(0, shared_);
    keys_ = std::string();
    recnos_ = std::vector<std::uint32_t>();
    SortedEntries sorted;
    sorted.keyLength = size_;
    Grow(sorted.keys, n_ * size_);
    Grow(sorted.recnos, n_);
    StepThrough(0, n_, [&](std::size_t i) {
      char* key = sorted.keys.data() + i * size_;
      std::memcpy(key, prefix.data(), shared_);
      const std::uint64_t head = bits.Spread(items[i].key);
      for (std::size_t k = 0; k < size_ - shared_; ++k) key[shared_ + k] = static_cast<char>(head >> (56 - 8 * k));
      sorted.recnos[i] = items[i].value;
    });
    return sorted;
  }

  // Longer keys are first dealt out, whole and in record order, into
  // groups by the highest bits of their heads, reading them straight through;
  // each group, small enough to stay in the processor's caches, is then
  // sorted on its own.
  template <class Key>
  SortedEntries SortLongKeys(const VaryingBits& bits) {
    const int groupBits = std::min(bits.bits(), kGroupBits);
    const int lowBits = bits.bits() - groupBits;
    auto groupOf = [&](const char* key) { return static_cast<std::size_t>(bits.Gather(Head(key)) >> lowBits); };
    std::vector<std::size_t> start((std::size_t{1} << groupBits) + 1);
    StepThrough(0, n_, [&](std::size_t i) { ++start[groupOf(keys_.data() + i * size_) + 1]; });
    std::partial_sum(start.begin(), start.end(), start.begin());
    SortedEntries sorted;
    sorted.keyLength = size_;
    Grow(sorted.keys, n_ * size_);
    Grow(sorted.recnos, n_);
    {
      std::vector<std::size_t> next(start.begin(), start.end() - 1);
      StepThrough(0, n_, [&](std::size_t i) {
        const std::size_t entry = EntryAt(i);
        const char* key = keys_.data() + entry * size_;
        const std::size_t at = next[groupOf(key)]++;
        std::memcpy(sorted.keys.data() + at * size_, key, size_);
        sorted.recnos[at] = recnos_[entry];
      });
    }
    keys_ = std::string();
    recnos_ = std::vector<std::uint32_t>();
    sequence_ = std::vector<std::uint32_t>();

    const Key lowMask = lowBits == 0 ? 0 : static_cast<Key>(~std::uint64_t{0} >> (64 - lowBits));
    std::vector<Item<Key>> items;
    std::string keys;
    std::vector<std::uint32_t> recnos;
    for (std::size_t g = 0; g + 1 < start.size(); ++g) {
      const std::size_t from = start[g];
      const std::size_t count = start[g + 1] - from;
      if (count < 2) continue;
      char* base = sorted.keys.data() + from * size_;
      items.resize(std::min(items.size(), count));
      Grow(items, count);
      StepThrough(0, count, [&](std::size_t j) {
        items[j] = {static_cast<Key>(bits.Gather(Head(base + j * size_)) & lowMask), static_cast<std::uint32_t>(j)};
      });
      RadixSort(items, lowBits);
      // Keys equal in their head (duplicates above all) by the rest of
      // their bytes; equal keys stay in record order.
      if (headEnd_ < size_) {
        for (std::size_t run = 0; run < count;) {
          std::size_t end = run + 1;
          while (end < count && items[end].key == items[run].key) ++end;
          if (end / kWorkMarkStride != run / kWorkMarkStride) MarkWorkMoved();
          if (end - run > 1) SortRun(items.data() + run, items.data() + end, base);
          run = end;
        }
      }
      keys.assign(base, count * size_);
      recnos.assign(sorted.recnos.begin() + static_cast<std::ptrdiff_t>(from),
                    sorted.recnos.begin() + static_cast<std::ptrdiff_t>(from + count));
      StepThrough(0, count, [&](std::size_t j) {
        std::memcpy(base + j * size_, keys.data() + std::size_t{items[j].value} * size_, size_);
        sorted.recnos[from + j] = recnos[items[j].value];
      });
    }
    return sorted;
  }

  // Items of equal heads, in record order, by the rest of their keys; equal
  // keys stay in record order. Such runs are mostly short, and mostly of
  // equal keys: they are put in order by insertion, which compares each
  // key once with the one before when nothing is to move.
  template <class Key>
  void SortRun(Item<Key>* first, Item<Key>* last, const char* base) const {
    auto less = [&](const Item<Key>& a, const Item<Key>& b) {
      const int c = std::memcmp(base + std::size_t{a.value} * size_ + headEnd_, base + std::size_t{b.value} * size_ + headEnd_,
                                size_ - headEnd_);
      return c != 0 ? c < 0 : a.value < b.value;
    };
    if (last - first > 32) {
      // A long run (keys of one head by the million) is sorted a stretch
      // at a time, and the stretches merged, each a step of the work.
      const auto stride = static_cast<std::ptrdiff_t>(kWorkMarkStride);
      for (Item<Key>* at = first; at < last; at += std::min(stride, last - at)) {
        std::sort(at, at + std::min(stride, last - at), less);
        MarkWorkMoved();
      }
      for (std::ptrdiff_t width = stride; width < last - first; width *= 2) {
        for (Item<Key>* at = first; last - at > width; at += std::min(2 * width, last - at)) {
          std::inplace_merge(at, at + width, at + std::min(2 * width, last - at), less);
          MarkWorkMoved();
        }
      }
      return;
    }
    for (Item<Key>* i = first + 1; i < last; ++i) {
      const Item<Key> item = *i;
      Item<Key>* j = i;
      for (; j > first && less(item, j[-1]); --j) *j = j[-1];
      *j = item;
    }
  }

  std::string& keys_;
  std::size_t size_;
  std::vector<std::uint32_t>& recnos_;
  bool falling_;
  std::size_t n_;
  std::size_t shared_ = 0;
  std::size_t headEnd_ = 0;
  bool backwards_ = false;
  std::vector<std::uint32_t> sequence_;
};

}  // namespace

namespace {
std::function<void()>& KeySortSeam() {
  static std::function<void()> seam;
  return seam;
}
}  // namespace

void SetKeySortSeam(std::function<void()> seam) { KeySortSeam() = std::move(seam); }

SortedEntries SortEntries(std::string keys, std::size_t keyLength, std::vector<std::uint32_t> recnos,
                          bool recnoFalling) {
  if (KeySortSeam()) KeySortSeam()();
  if (recnos.size() < 2 || InOrder(keys, keyLength, recnos, recnoFalling)) {
    return SortedEntries{std::move(keys), std::move(recnos), keyLength};
  }
  return EntrySorter(keys, keyLength, recnos, recnoFalling).Sort();
}

void KeepFirstOfEachKey(SortedEntries& entries) {
  const std::size_t size = entries.keyLength;
  char* keys = entries.keys.data();
  std::size_t kept = 0;
  StepThrough(0, entries.size(), [&](std::size_t i) {
    if (kept > 0 && std::memcmp(keys + (kept - 1) * size, keys + i * size, size) == 0) return;
    if (kept != i) {
      std::memcpy(keys + kept * size, keys + i * size, size);
      entries.recnos[kept] = entries.recnos[i];
    }
    ++kept;
  });
  entries.keys.resize(kept * size);
  entries.recnos.resize(kept);
}

}  // namespace platform::dbf
