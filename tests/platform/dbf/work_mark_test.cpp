// The mark a build's thread moves on as it works (work_mark.h): every step
// of a build that takes as long as the table is large moves it on often, so
// that a build of any size shows other stations that it goes on. Judged by
// the processor time the build's thread spends while its mark stands, which
// a busy machine does not lengthen.
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_mark.h"
#include "platform/os/file.h"
#include "platform/runtime/value.h"
#include "tests/platform/dbf/cdx_test_util.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// What a thread did while it ran `work`: its processor time as last seen,
// the longest stretch of it seen while its mark stood, and how often its
// mark moved.
struct Watched {
  double cpuMs = 0;
  double longestStandingMs = 0;
  std::uint32_t moves = 0;
};

Watched RunWatched(const std::function<void()>& work) {
  std::atomic<const std::atomic<std::uint32_t>*> mark{nullptr};
  std::atomic<bool> done{false};
  clockid_t cpu{};
  std::uint32_t first = 0;
  std::thread worker([&] {
    pthread_getcpuclockid(pthread_self(), &cpu);
    first = dbf::WorkMark().load();
    mark = &dbf::WorkMark();
    work();
    done = true;
  });
  while (mark.load() == nullptr) std::this_thread::yield();
  auto readCpuMs = [&cpu](double& ms) {
    timespec now{};
    if (clock_gettime(cpu, &now) != 0) return false;
    ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return true;
  };
  Watched watched;
  // Each look reads the thread's time, its mark, and its time again: the
  // mark stood at some moment between the two. Seen the same by two looks,
  // it stood from the first one's end to the second one's beginning
  // (marks only move on), however late this thread got to either.
  std::uint32_t seen = 0;
  double seenUntil = 0;
  bool known = false;
  while (!done.load()) {
    double before = 0;
    double after = 0;
    // The thread may have ended since the look at `done`.
    if (!readCpuMs(before)) break;
    const std::uint32_t now = mark.load()->load(std::memory_order_relaxed);
    if (!readCpuMs(after)) break;
    if (known && now == seen) {
      watched.longestStandingMs = std::max(watched.longestStandingMs, before - seenUntil);
    } else {
      seen = now;
      seenUntil = after;
      known = true;
    }
    watched.cpuMs = after;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::uint32_t last = mark.load()->load();
  worker.join();
  watched.moves = last - first;
  return watched;
}

// `n` keys of `length` bytes: `heads` different beginnings of eight bytes
// (0: any bytes), the rest of any bytes.
std::string GatheredKeys(std::size_t n, std::size_t length, std::uint32_t heads) {
  std::mt19937 random(11);
  std::string keys;
  keys.reserve(n * length);
  for (std::size_t i = 0; i < n; ++i) {
    std::string key;
    if (heads != 0) key = std::string(8, static_cast<char>('A' + random() % heads));
    while (key.size() < length) key += static_cast<char>('a' + random() % 26);
    keys += key.substr(0, length);
  }
  return keys;
}

std::vector<std::uint32_t> RisingRecnos(std::size_t n) {
  std::vector<std::uint32_t> recnos(n);
  for (std::size_t i = 0; i < n; ++i) recnos[i] = static_cast<std::uint32_t>(i + 1);
  return recnos;
}

// A build's thread spends this much processor time at most while its mark
// stands: far below the quarter of a second between the looks of a station
// that waits (index_file_locks.h), and the limit of a wait.
constexpr double kLongestStandingMs = 100;

constexpr std::size_t kKeys = 300000;

TEST(WorkMarkTest, EveryStepOfABuildMovesTheMarkOnOften) {
  dbftest::Folder folder;
  struct Case {
    const char* name;
    std::function<void()> work;
  };
  const std::vector<dbf::FieldDef> structure = {{"NAME", 'C', 20, 0}};
  cdxtest::MemoryTable table;
  std::mt19937 random(5);
  for (std::size_t i = 0; i < kKeys; ++i) table.rows.push_back({rt::Value(std::to_string(random()))});
  // The keys as gathered, made beforehand and handed over as a build
  // hands them.
  std::string short8 = GatheredKeys(kKeys, 8, 0);
  std::string long20 = GatheredKeys(kKeys, 20, 0);
  std::string twoHeads = GatheredKeys(kKeys, 20, 2);
  std::string few3 = GatheredKeys(kKeys, 3, 0);
  const std::string ntxKeys = long20;
  const std::vector<std::uint32_t> recnos = RisingRecnos(kKeys);
  std::vector<std::vector<std::uint32_t>> recnosOf(4, recnos);
  const Case cases[] = {
      {"a sort of short keys", [&] { dbf::SortEntries(std::move(short8), 8, std::move(recnosOf[0])); }},
      {"a sort of long keys", [&] { dbf::SortEntries(std::move(long20), 20, std::move(recnosOf[1])); }},
      {"a sort of long keys of two heads, falling ties",
       [&] { dbf::SortEntries(std::move(twoHeads), 20, std::move(recnosOf[2]), true); }},
      {"a sort of a unique index",
       [&] {
         dbf::SortedEntries sorted = dbf::SortEntries(std::move(few3), 3, std::move(recnosOf[3]));
         dbf::KeepFirstOfEachKey(sorted);
       }},
      {"an NTX file's build",
       [&] {
         dbf::NtxBuilder builder({"NAME", 20, 0, false});
         builder.Reserve(kKeys);
         for (std::size_t i = 0; i < kKeys; ++i) {
           builder.Add(std::string_view(ntxKeys).substr(i * 20, 20), recnos[i]);
         }
         builder.WriteBeside(folder.win("NAME.NTX"));
       }},
      {"a CDX tag's build",
       [&] {
         dbf::CdxBag bag = dbf::CdxBag::Create(folder.win("T.CDX"), structure);
         bag.AddTag({"NAME", "NAME", "", false, false}, table.count(), table.Reader());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Watched watched = RunWatched(c.work);
    EXPECT_LE(watched.longestStandingMs, kLongestStandingMs)
        << "of " << watched.cpuMs << " ms, the mark moved " << watched.moves << " times";
  }
}

// The take-over of a built file reads and writes it in pieces, each a step
// of the work: a file call that stands stands for one piece.
TEST(WorkMarkTest, TheTakeOverOfABuiltFileMovesTheMarkOnForEveryMegabyte) {
  dbftest::Folder folder;
  constexpr std::size_t kMegabytes = 8;
  std::string built(kMegabytes << 20, 'x');
  built.replace(0, 4, "HEAD");
  ASSERT_TRUE(os::File::Create(folder.win("BUILT.TMP")));
  {
    auto file = os::File::Open(folder.win("BUILT.TMP"), os::Access::kReadWrite);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->WriteAt(0, built));
  }
  ASSERT_TRUE(os::File::Create(folder.win("I.NTX")));
  auto index = os::File::Open(folder.win("I.NTX"), os::Access::kReadWrite);
  ASSERT_TRUE(index);
  const std::uint32_t before = dbf::WorkMark().load();
  const std::string read = dbf::ReadBuiltFile(folder.win("BUILT.TMP"));
  const std::uint32_t afterRead = dbf::WorkMark().load();
  EXPECT_EQ(read, built);
  dbf::TakeOverInPlace(*index, read, 4, "MARK", "DONE");
  const std::uint32_t afterWrite = dbf::WorkMark().load();
  EXPECT_GE(afterRead - before, kMegabytes);
  EXPECT_GE(afterWrite - afterRead, kMegabytes);
  EXPECT_EQ(dbftest::ReadNative(folder.native("I.NTX")), "DONE" + built.substr(4));
}

}  // namespace
