#pragma once
// Whole blocks of one open file held in memory (File::HoldBlocks), for a
// file no other program writes while it is open: the blocks its reads come
// back to again and again (ReadBefore), and those a walk's batch reads
// (Open), are held, and served from here without a system call. The
// blocks are copies, not a map of the file: another program that cuts the
// file leaves them as they were (a map would end the process at the next
// look).
//
// The last block of a file may be held short (up to the end of the file
// as read); a read past what it holds goes to the file, and a write of the
// File's own that goes on from its end makes it longer. The File keeps the
// blocks in step with its own writes and cuts.
//
// Memory: all caches of the process together hold at most a budget of an
// eighth of the machine's memory, and 1 GiB at most (BlockBudget). Past it,
// a block read is not held but handed out only; nothing held is dropped
// for it, so that a file read in an order that does not fit never turns
// every read into a read of a new block. A cache gives its blocks back when
// the file closes or stops holding them. For the layer's own use (File).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform::os::internal {

class BlockCache {
 public:
  static constexpr std::size_t kBlockBytes = 4096;
  // Reads of a block before it is held: a block read at random a few times
  // (a seek's record in a table far larger than what the seeks visit) is
  // not worth a copy.
  static constexpr int kReadsBeforeHeld = 5;

  BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache() { Clear(); }

  // Notes the blocks of the range as read; true when every one of them was
  // read often enough before to be held (kReadsBeforeHeld). A file read at
  // random a few times over (seeks through a table far larger than what
  // they visit) costs no more than reading the bytes alone, while the
  // blocks read again and again (an index's pages, the records seeks come
  // back to) are soon held.
  bool ReadBefore(std::uint64_t offset, std::size_t length);
  // Copies the bytes at the offset into `into` when every block they lie in
  // is held; false (nothing copied) otherwise.
  bool Serve(std::uint64_t offset, std::span<char> into) const;
  // Asks the processor to bring the held bytes of the range into its
  // cache, so that many Serve calls that follow wait for memory together
  // instead of one after the other.
  void Prefetch(std::uint64_t offset, std::size_t length) const;
  // Holds the blocks of `bytes`, read from the file at `offset` (a block
  // boundary), as far as the budget allows; a last block cut short is held
  // as far as it goes.
  void Keep(std::uint64_t offset, std::string_view bytes);
  // A place for the bytes of block `n` (the block at n * kBlockBytes), to
  // read it straight into: held from now on, with none of its bytes known
  // until Filled says what the read got. Nullptr when the block is held
  // already or the budget is spent.
  char* Open(std::uint64_t n);
  // The read into an opened block got `length` bytes from its start (0:
  // none, and the block is given up again).
  void Filled(std::uint64_t n, std::size_t length);
  // The file took `bytes` at the offset: held blocks take them too.
  void Wrote(std::uint64_t offset, std::string_view bytes);
  // Drops the held blocks that overlap the range (a write that failed
  // midway leaves their bytes unknown).
  void Forget(std::uint64_t offset, std::uint64_t length);
  // The file was cut to `size` bytes: blocks no longer whole go.
  void Cut(std::uint64_t size);
  // Drops every block and gives its memory back to the budget.
  void Clear();

  std::size_t HeldBytes() const { return held_ * kBlockBytes; }

 private:
  // A place for a block's bytes, within the budget; nullptr past it.
  char* NewBlock();
  void FreeBlock(char* bytes);

  struct Block {
    char* bytes = nullptr;   // in one of the chunks
    std::size_t length = 0;  // the bytes held, from the block's start
  };
  std::vector<Block> blocks_;  // by block number; empty where none is held
  std::size_t held_ = 0;
  // The blocks' memory: chunks of many blocks, taken from the system at
  // once (one call and its pages made ready together, where a block each
  // would cost an allocation and a page fault of its own), the last one
  // filled from `chunkUsed_` on; places given up, for new blocks.
  struct ChunkFree {
    void operator()(char* chunk) const;
  };
  std::vector<std::unique_ptr<char, ChunkFree>> chunks_;
  std::size_t chunkUsed_ = 0;
  std::vector<char*> free_;
  std::vector<std::uint8_t> read_;  // by block number: reads so far (up to kReadsBeforeHeld)
};

// The bytes all block caches of the process may hold together.
std::size_t BlockBudget();
// For the tests: another budget (0: the machine's again).
void SetBlockBudget(std::size_t bytes);

}  // namespace platform::os::internal
