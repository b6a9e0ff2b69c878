#pragma once
// The lock-wait limit, and the watcher of waits for another station, over
// one step of a test. The watcher (ToldWaits) comes with the limit set for
// it: it notes when it was told of a wait, by the test's clock, gives every
// wait up at its limit, and puts the watcher and the limit back when the
// step ends.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbf/index_file_locks.h"

namespace dbftest {

// The lock-wait limit set for one step of a test and put back as it ends:
// a short one where a wait for another station that stands is part of the
// set-up and not what the test looks at.
class ScopedLockWaitLimit {
 public:
  explicit ScopedLockWaitLimit(std::uint32_t limitMs) { platform::dbf::SetLockWaitLimit(limitMs); }
  ~ScopedLockWaitLimit() { platform::dbf::SetLockWaitLimit(0); }
  ScopedLockWaitLimit(const ScopedLockWaitLimit&) = delete;
  ScopedLockWaitLimit& operator=(const ScopedLockWaitLimit&) = delete;
};

class ToldWaits {
 public:
  // `now`: the time by the test's clock, as it is noted.
  ToldWaits(std::uint32_t limitMs, std::function<std::uint64_t()> now) : now_(std::move(now)) {
    namespace dbf = platform::dbf;
    dbf::SetLockWaitLimit(limitMs);
    dbf::SetStationWaitWatcher([this](const dbf::StationWait& wait) {
      if (wait.stage != dbf::StationWait::Stage::kEnded) told_.push_back(now_());
      return wait.stage == dbf::StationWait::Stage::kAtLimit ? dbf::StationWaitAnswer::kGiveUp
                                                             : dbf::StationWaitAnswer::kWaitOn;
    });
  }
  ~ToldWaits() {
    platform::dbf::SetStationWaitWatcher(nullptr);
    platform::dbf::SetLockWaitLimit(0);
  }
  ToldWaits(const ToldWaits&) = delete;
  ToldWaits& operator=(const ToldWaits&) = delete;

  // The watcher was told of a wait.
  void ExpectTold() const { EXPECT_FALSE(told_.empty()); }

  // The watcher was told of a wait, first within `ms` by the test's clock.
  void ExpectToldWithin(std::uint64_t ms) const {
    ASSERT_FALSE(told_.empty());
    EXPECT_LE(told_.front(), ms);
  }

  // The watcher was told of a wait, first within a second (and the
  // clock's step of a tenth).
  void ExpectToldWithinASecond() const {
    ASSERT_FALSE(told_.empty());
    EXPECT_LE(told_.front(), platform::dbf::kStationWaitNoticeMs + 100);
  }

 private:
  std::function<std::uint64_t()> now_;
  std::vector<std::uint64_t> told_;
};

}  // namespace dbftest
