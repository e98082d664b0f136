#include "runtime/event_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = EventClock::Clock;
using std::chrono::milliseconds;

const Clock::time_point kStart{};

// The moments, in milliseconds since the start, at which ticks ran in each catch-up.
struct Wake {
  long planned_ms;  // where the clock was told to sleep to
  long woke_ms;     // when it woke
};

std::vector<int> ticks_run(const std::vector<Wake> &wakes, long interval_ms = 10) {
  EventClock clock(kStart, milliseconds(interval_ms));
  std::vector<int> counts;
  for (const Wake &wake : wakes) {
    clock.Plan(kStart + milliseconds(wake.planned_ms));
    int ticks = 0;
    EXPECT_EQ(clock.CatchUp(kStart + milliseconds(wake.woke_ms), [&ticks] { ++ticks; }), ticks);
    counts.push_back(ticks);
  }
  return counts;
}

TEST(EventClock, TicksLieOnTheIntervalTimersGrid) {
  EventClock clock(kStart, milliseconds(10));
  EXPECT_EQ(clock.Due(1), kStart + milliseconds(10));
  EXPECT_EQ(clock.Due(3), kStart + milliseconds(30));
  clock.Plan(kStart + milliseconds(30));
  clock.CatchUp(kStart + milliseconds(34), [] {});
  // Three ran; the next is the fourth, wherever the wake-up fell between.
  EXPECT_EQ(clock.Due(1), kStart + milliseconds(40));
  EXPECT_EQ(clock.Due(202), kStart + milliseconds(2050));
}

TEST(EventClock, TicksSleptThroughOnPurposeEachRunAndLateOnesRunAsOne) {
  const struct {
    const char *what;
    std::vector<Wake> wakes;
    std::vector<int> expected;
  } cases[] = {
      {"woken by input before any tick", {{30, 5}}, {0}},
      {"woken by input between ticks", {{30, 25}}, {2}},
      {"on time for the third tick", {{30, 30}}, {3}},
      {"a little late, within the next interval", {{30, 39}}, {3}},
      // The interval timer's signals do not queue: ticks missed while the process could
      // not run come as one.
      {"half a second late", {{30, 530}}, {4}},
      {"late, then on time again", {{30, 530}, {540, 540}}, {4, 1}},
      {"input wakes it twice in a step, then the acting tick",
       {{30, 12}, {30, 17}, {30, 30}},
       {1, 0, 2}},
      {"a tick is never run twice", {{30, 30}, {30, 30}}, {3, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ticks_run(c.wakes), c.expected);
  }
}

TEST(EventClock, AZeroIntervalNeverTicks) {
  EventClock clock(kStart, Clock::duration::zero());
  EXPECT_EQ(clock.Due(1), Clock::time_point::max());
  clock.Plan(kStart + milliseconds(1000));
  EXPECT_EQ(clock.CatchUp(kStart + milliseconds(1000), [] { FAIL() << "ticked"; }), 0);
}

TEST(EventClock, TicksOutOfReachAreNever) {
  EventClock clock(kStart, milliseconds(10));
  EXPECT_EQ(clock.Due(0), Clock::time_point::max());
  EXPECT_EQ(clock.Due(-3), Clock::time_point::max());
  EXPECT_EQ(clock.Due(std::numeric_limits<long>::max()), Clock::time_point::max());
}

}  // namespace
