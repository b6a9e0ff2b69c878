#include "platform/os/io_ring.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform::os::internal {

namespace {

// Reads handed over in one call at most; a longer list goes in parts.
constexpr unsigned kRingEntries = 64;

std::atomic<bool> ringAllowed{true};
thread_local std::uint64_t enterCalls = 0;

int Setup(unsigned entries, io_uring_params& params) {
  return static_cast<int>(syscall(__NR_io_uring_setup, entries, &params));
}

int Enter(int ring, unsigned submit, unsigned wait, unsigned flags) {
  ++enterCalls;
  return static_cast<int>(syscall(__NR_io_uring_enter, ring, submit, wait, flags, nullptr, 0));
}

template <typename T>
T* At(void* base, std::uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

// A submission ring and its completion ring, mapped from the kernel. The
// kernel reads the submission ring's tail and writes the completion ring's
// tail; each side publishes with a release store and reads the other's
// with an acquire load.
class Ring {
 public:
  Ring() : pid_(getpid()) {
    io_uring_params params{};
    // One thread submits and reaps, so the kernel may leave the completions
    // for the reaping call (fewer interruptions); older kernels refuse the
    // flags, and the ring is made without them.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    fd_ = Setup(kRingEntries, params);
    if (fd_ < 0 && errno == EINVAL) {
      params = io_uring_params{};
      fd_ = Setup(kRingEntries, params);
    }
    if (fd_ < 0) return;
    sqSize_ = params.sq_off.array + params.sq_entries * sizeof(std::uint32_t);
    cqSize_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single) sqSize_ = cqSize_ = std::max(sqSize_, cqSize_);
    sq_ = mmap(nullptr, sqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQ_RING);
    if (sq_ == MAP_FAILED) {
      sq_ = nullptr;
      Close();
      return;
    }
    cq_ = single ? sq_ : mmap(nullptr, cqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_CQ_RING);
    if (cq_ == MAP_FAILED) {
      cq_ = nullptr;
      Close();
      return;
    }
    sqesSize_ = params.sq_entries * sizeof(io_uring_sqe);
    void* sqes = mmap(nullptr, sqesSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
    if (sqes == MAP_FAILED) {
      Close();
      return;
    }
    sqes_ = static_cast<io_uring_sqe*>(sqes);
    sqTail_ = At<std::uint32_t>(sq_, params.sq_off.tail);
    sqMask_ = *At<std::uint32_t>(sq_, params.sq_off.ring_mask);
    sqArray_ = At<std::uint32_t>(sq_, params.sq_off.array);
    cqHead_ = At<std::uint32_t>(cq_, params.cq_off.head);
    cqTail_ = At<std::uint32_t>(cq_, params.cq_off.tail);
    cqMask_ = *At<std::uint32_t>(cq_, params.cq_off.ring_mask);
    cqes_ = At<io_uring_cqe>(cq_, params.cq_off.cqes);
    entries_ = params.sq_entries;
  }

  ~Ring() { Close(); }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  bool Usable() const { return sqes_ != nullptr && !broken_; }

  // Whether this process made the ring. A child made by fork() holds its
  // parent's ring, mapped the same: reads it handed over would be taken by
  // the parent, into the parent's memory, and the other way round. Closing
  // the child's copy leaves the parent's ring as it is.
  bool MadeHere() const { return pid_ == getpid(); }

  // Reads the pieces; false when the ring failed on the way (it is not used
  // again then).
  bool Read(int fd, std::span<RingRead> reads) {
    std::size_t next = 0;
    while (next < reads.size() && Usable()) {
      const auto count = static_cast<unsigned>(std::min<std::size_t>(entries_, reads.size() - next));
      if (!Batch(fd, reads.subspan(next, count))) broken_ = true;
      next += count;
    }
    return Usable();
  }

 private:
  // One submission of at most entries_ reads, and the wait for all of them.
  bool Batch(int fd, std::span<RingRead> reads) {
    std::uint32_t tail = *sqTail_;  // only this thread moves it
    for (std::size_t i = 0; i < reads.size(); ++i) {
      RingRead& read = reads[i];
      read.result = -1;
      const std::uint32_t slot = tail & sqMask_;
      io_uring_sqe& sqe = sqes_[slot];
      std::memset(&sqe, 0, sizeof sqe);
      sqe.opcode = IORING_OP_READ;
      sqe.fd = read.fd >= 0 ? read.fd : fd;
      sqe.off = read.offset;
      sqe.addr = reinterpret_cast<std::uint64_t>(read.data);
      sqe.len = static_cast<std::uint32_t>(read.length);
      sqe.user_data = i;
      sqArray_[slot] = slot;
      ++tail;
    }
    std::atomic_ref<std::uint32_t>(*sqTail_).store(tail, std::memory_order_release);

    auto toSubmit = static_cast<unsigned>(reads.size());
    std::size_t waiting = reads.size();
    while (waiting > 0) {
      const int entered = Enter(fd_, toSubmit, static_cast<unsigned>(waiting), IORING_ENTER_GETEVENTS);
      if (entered < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EBUSY) continue;
        // Nothing taken from the ring will complete: leave it unused.
        if (toSubmit == reads.size()) return false;
        Abandon();
        return false;
      }
      toSubmit -= std::min(toSubmit, static_cast<unsigned>(entered));
      waiting -= Reap(reads);
    }
    return true;
  }

  // Takes the completions there are; answers how many.
  std::size_t Reap(std::span<RingRead> reads) {
    std::atomic_ref<std::uint32_t> tailRef(*cqTail_);
    std::uint32_t head = *cqHead_;
    const std::uint32_t tail = tailRef.load(std::memory_order_acquire);
    std::size_t taken = 0;
    for (; head != tail; ++head, ++taken) {
      const io_uring_cqe& cqe = cqes_[head & cqMask_];
      if (cqe.user_data >= reads.size()) continue;
      RingRead& read = reads[cqe.user_data];
      // More bytes than asked for is no read of ours: a failure, so the
      // piece is read again without the ring.
      read.result = cqe.res >= 0 && static_cast<std::size_t>(cqe.res) > read.length ? -EIO : cqe.res;
    }
    std::atomic_ref<std::uint32_t>(*cqHead_).store(head, std::memory_order_release);
    return taken;
  }

  // Reads were handed to the kernel and the ring then failed: the kernel
  // may still write into their buffers and the ring. Neither is given
  // back; the ring is left open and never used again.
  void Abandon() {
    fd_ = -1;
    sq_ = cq_ = nullptr;
    sqes_ = nullptr;
  }

  void Close() {
    if (sqes_) munmap(sqes_, sqesSize_);
    if (cq_ && cq_ != sq_) munmap(cq_, cqSize_);
    if (sq_) munmap(sq_, sqSize_);
    if (fd_ >= 0) close(fd_);
    sqes_ = nullptr;
    sq_ = cq_ = nullptr;
    fd_ = -1;
  }

  pid_t pid_;
  int fd_ = -1;
  bool broken_ = false;
  void* sq_ = nullptr;
  void* cq_ = nullptr;
  std::size_t sqSize_ = 0, cqSize_ = 0, sqesSize_ = 0;
  io_uring_sqe* sqes_ = nullptr;
  std::uint32_t* sqTail_ = nullptr;
  std::uint32_t* sqArray_ = nullptr;
  std::uint32_t sqMask_ = 0;
  std::uint32_t* cqHead_ = nullptr;
  std::uint32_t* cqTail_ = nullptr;
  std::uint32_t cqMask_ = 0;
  io_uring_cqe* cqes_ = nullptr;
  unsigned entries_ = 0;
};

}  // namespace

bool IoRingRead(int fd, std::span<RingRead> reads) {
  if (!ringAllowed.load(std::memory_order_relaxed)) return false;
  thread_local std::optional<Ring> ring;
  if (!ring || !ring->MadeHere()) ring.emplace();
  return ring->Usable() && ring->Read(fd, reads);
}

std::uint64_t IoRingCalls() { return enterCalls; }

void SetIoRingAllowed(bool allowed) { ringAllowed.store(allowed, std::memory_order_relaxed); }

}  // namespace platform::os::internal
