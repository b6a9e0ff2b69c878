#pragma once
// The watcher of waits for another station over one step of a test, with
// the lock-wait limit set for it: notes when it was told of a wait, by the
// test's clock, gives every wait up at its limit, and puts the watcher and
// the limit back when the step ends.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbf/index_file_locks.h"

namespace dbftest {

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
