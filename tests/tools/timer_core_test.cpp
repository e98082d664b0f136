// The external timer's scheduling, its signal ring and its command line, on a clock and a
// signal sender of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "timer/signal_ring.h"
#include "timer/tick_schedule.h"
#include "timer/timer_arguments.h"

namespace {

using quorvex_timer::Announcement;
using quorvex_timer::Milliseconds;
using quorvex_timer::PlayerLink;
using quorvex_timer::SignalEffect;
using quorvex_timer::SignalRing;
using quorvex_timer::TickSchedule;
using quorvex_timer::TimePoint;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Test times are plain millisecond counts from the clock's zero point, so no real clock is read
// and expected due times can be written as small integers.
TimePoint at_ms(int ms) { return TimePoint(Milliseconds(ms)); }

// The schedule passes no time to Send, so ms is whatever the link's now_ms held at that moment.
// The equality operator is what lets the matchers compare whole lists of these.
struct Sent {
  int ms, pid, signal;
  bool operator==(const Sent &o) const { return ms == o.ms && pid == o.pid && signal == o.signal; }
};

// Lets a failed expectation print the signal in words instead of as raw bytes.
std::ostream &operator<<(std::ostream &out, const Sent &s) {
  return out << "signal " << s.signal << " to " << s.pid << " at " << s.ms << " ms";
}

struct Drop {
  int pid, error;
  bool operator==(const Drop &o) const { return pid == o.pid && error == o.error; }
};

std::ostream &operator<<(std::ostream &out, const Drop &d) {
  return out << d.pid << " dropped, errno " << d.error;
}

// Records what the schedule sends; the processes named in failures cannot be signalled.
class FakeLink : public PlayerLink {
 public:
  // The attempt is recorded before the outcome is looked up, so a signal that fails still appears
  // in sent. The return value is 0 for success or the errno to report, as set in failures.
  int Send(int pid, int signal) override {
    sent.push_back({now_ms, pid, signal});
    const auto failure = failures.find(pid);
    return failure == failures.end() ? 0 : failure->second;
  }
  void Dropped(int pid, int error) override { dropped.push_back({pid, error}); }

  // Has to be set before each Tick, which TickAt does; otherwise the entries in sent carry a stale
  // time.
  int now_ms = 0;
  std::map<int, int> failures;
  std::vector<Sent> sent;
  std::vector<Drop> dropped;
};

class TickScheduleTest : public ::testing::Test {
 protected:
  // Ticks once every millisecond of (from, to], as a loop that never oversleeps would.
  void RunEachMs(int from, int to) {
    // Starts one past from, so a run can follow a TickAt(from) without ticking that moment twice.
    for (int ms = from + 1; ms <= to; ++ms) TickAt(ms);
  }
  void TickAt(int ms) {
    link.now_ms = ms;
    schedule.Tick(at_ms(ms), link);
  }

  TickSchedule schedule;
  FakeLink link;
};

TEST_F(TickScheduleTest, TicksEachPlayerOnItsOwnInterval) {
  // With nobody announced there is nothing to wait for, which shows as the farthest time point.
  EXPECT_EQ(schedule.NextDue(), TimePoint::max());
  ASSERT_EQ(schedule.Announce(100, 10, at_ms(0)), Announcement::kAdded);
  // The first tick comes one full interval after the announcement, not at it: 3 + 25 = 28, then
  // 53.
  ASSERT_EQ(schedule.Announce(200, 25, at_ms(3)), Announcement::kAdded);
  EXPECT_EQ(schedule.NextDue(), at_ms(10));
  RunEachMs(0, 60);
  EXPECT_THAT(link.sent, ElementsAreArray(std::vector<Sent>{{10, 100, SIGUSR1},
                                                            {20, 100, SIGUSR1},
                                                            {28, 200, SIGUSR1},
                                                            {30, 100, SIGUSR1},
                                                            {40, 100, SIGUSR1},
                                                            {50, 100, SIGUSR1},
                                                            {53, 200, SIGUSR1},
                                                            {60, 100, SIGUSR1}}));
  // The earliest player decides: 100 is due at 60 + 10 = 70, while 200 is due only at 53 + 25 =
  // 78.
  EXPECT_EQ(schedule.NextDue(), at_ms(70));
  EXPECT_THAT(link.dropped, IsEmpty());
}

struct LateCase {
  const char *name;
  int woke_ms;      // the first tick of a 10 ms player announced at 0 is due at 10
  int next_due_ms;  // where the following tick lands
};

TEST_F(TickScheduleTest, ALateTickIsSentOnceAndTheBeatGoesOnOrRestartsFromNow) {
  // The due time moves on from 10 to 20 and is kept if that is still ahead. Waking at 13 keeps 20;
  // waking at 20 does not, since 20 is no longer in the future, so the next tick is 20 + 10 = 30.
  // Waking at 45 gives 55.
  const LateCase cases[] = {
      {"on time", 10, 20},
      {"a little late keeps the beat", 13, 20},
      {"late by an interval restarts from now", 20, 30},
      {"late by several intervals restarts from now", 45, 55},
  };
  for (const LateCase &c : cases) {
    SCOPED_TRACE(c.name);
    TickSchedule fresh;
    FakeLink sender;
    fresh.Announce(100, 10, at_ms(0));
    fresh.Tick(at_ms(c.woke_ms), sender);
    // Waking twice at the same moment must not send the missed ticks after all.
    fresh.Tick(at_ms(c.woke_ms), sender);
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(fresh.NextDue(), at_ms(c.next_due_ms));
  }
}

TEST_F(TickScheduleTest, OnlyThePlayerThatAskedIsPausedAndResumed) {
  schedule.Announce(100, 10, at_ms(0));
  schedule.Announce(200, 10, at_ms(0));
  EXPECT_EQ(schedule.OnSignalFrom(100, SIGUSR2), SignalEffect::kPaused);
  EXPECT_EQ(schedule.OnSignalFrom(100, SIGUSR2), SignalEffect::kUnchanged);
  EXPECT_EQ(schedule.OnSignalFrom(300, SIGUSR1), SignalEffect::kUnknownSender);
  EXPECT_EQ(schedule.OnSignalFrom(200, SIGUSR1), SignalEffect::kUnchanged);
  // A signal other than the pause and resume ones leaves a known player's state alone.
  EXPECT_EQ(schedule.OnSignalFrom(100, SIGTERM), SignalEffect::kUnchanged);
  TickAt(10);
  // The paused player is only asked whether it still exists, on its old beat.
  EXPECT_THAT(link.sent, ElementsAre(Sent{10, 100, 0}, Sent{10, 200, SIGUSR1}));

  // The probe at 10 already moved the paused player's due time to 20, so resuming sends nothing at
  // once and the player ticks in step with 200 again.
  EXPECT_EQ(schedule.OnSignalFrom(100, SIGUSR1), SignalEffect::kResumed);
  link.sent.clear();
  RunEachMs(10, 20);
  EXPECT_THAT(link.sent, ElementsAre(Sent{20, 100, SIGUSR1}, Sent{20, 200, SIGUSR1}));
}

TEST_F(TickScheduleTest, PlayersThatCannotBeSignalledAreDropped) {
  for (const int pid : {100, 200, 300, 400}) schedule.Announce(pid, 10, at_ms(0));
  // Player 400 is paused, so only the existence probe can find out that it is gone; its failure
  // must drop it just as a failed tick drops the others.
  schedule.OnSignalFrom(400, SIGUSR2);
  link.failures = {{200, ESRCH}, {300, EPERM}, {400, ESRCH}};
  TickAt(10);
  EXPECT_THAT(link.dropped, ElementsAre(Drop{200, ESRCH}, Drop{300, EPERM}, Drop{400, ESRCH}));
  EXPECT_EQ(schedule.size(), 1u);
  EXPECT_EQ(schedule.OnSignalFrom(200, SIGUSR2), SignalEffect::kUnknownSender);

  // Clears the attempts made at 10, which include the failed ones, so that what follows shows only
  // whom the schedule still signals.
  link.sent.clear();
  RunEachMs(10, 20);
  EXPECT_THAT(link.sent, ElementsAre(Sent{20, 100, SIGUSR1}));
  EXPECT_EQ(link.dropped.size(), 3u);
}

struct AnnounceCase {
  int pid, interval_ms, at;
  Announcement result;
  int interval_after, next_after;  // of player 100
};

TEST_F(TickScheduleTest, AnAnnouncementAddsOrUpdatesAPlayerOrIsRefused) {
  schedule.Announce(100, 10, at_ms(0));
  // Paused beforehand so that the first row proves an update lifts the pause.
  schedule.OnSignalFrom(100, SIGUSR2);
  // The rows run in order on one schedule, so a refused row must leave the values of the last
  // accepted one. An update restarts the beat from its own time: 5 + 40 = 45, later 7 + 10000 =
  // 10007. Intervals of 1 and 10000 are both accepted, 0 and 10001 are not.
  const AnnounceCase cases[] = {
      {100, 40, 5, Announcement::kUpdated, 40, 45},
      {100, 0, 6, Announcement::kBadInterval, 40, 45},
      {100, -5, 6, Announcement::kBadInterval, 40, 45},
      {100, 10001, 6, Announcement::kBadInterval, 40, 45},
      {100, 10000, 7, Announcement::kUpdated, 10000, 10007},
      {100, 1, 8, Announcement::kUpdated, 1, 9},
      {0, 10, 9, Announcement::kBadPid, 1, 9},
      {-1, 10, 9, Announcement::kBadPid, 1, 9},
  };
  for (const AnnounceCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.pid) + " every " + std::to_string(c.interval_ms));
    EXPECT_EQ(schedule.Announce(c.pid, c.interval_ms, at_ms(c.at)), c.result);
    const TickSchedule::Player *const player = schedule.Find(100);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->interval, Milliseconds(c.interval_after));
    EXPECT_EQ(player->next, at_ms(c.next_after));
    // Only a process that starts announces itself, so it wants its ticks.
    EXPECT_FALSE(player->paused);
  }
  // The refused process ids left no entry behind.
  EXPECT_EQ(schedule.size(), 1u);
}

TEST(SignalRing, KeepsOrderLosesWhatDoesNotFitAndReusesItsSlots) {
  SignalRing<4> ring;
  SignalRing<4>::Entry entry{};
  EXPECT_FALSE(ring.Pop(entry));
  // Five pushes into room for four: the newest is lost and the older ones stay, so pids 1 to 4
  // come out below.
  for (int pid = 1; pid <= 5; ++pid) ring.Push(pid, SIGUSR2);
  EXPECT_EQ(ring.TakeLost(), 1u);
  // Reading the count of lost signals also resets it.
  EXPECT_EQ(ring.TakeLost(), 0u);
  for (int pid = 1; pid <= 4; ++pid) {
    ASSERT_TRUE(ring.Pop(entry));
    EXPECT_EQ(entry.pid, pid);
    EXPECT_EQ(entry.signal, SIGUSR2);
  }
  EXPECT_FALSE(ring.Pop(entry));
  // Round the ring several times with it partly full.
  int next_in = 10, next_out = 10;
  // Twenty-one entries pass through room for four, three at a time, so slots must be reused while
  // order holds and nothing is lost.
  for (int round = 0; round < 7; ++round) {
    for (int k = 0; k < 3; ++k) ring.Push(next_in++, SIGUSR1);
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(ring.Pop(entry));
      EXPECT_EQ(entry.pid, next_out++);
    }
  }
  EXPECT_EQ(ring.TakeLost(), 0u);
}

// The arguments are given without the program name; a port of -1 means the command line is
// refused.
struct PortCase {
  std::vector<const char *> args;
  int port;
};

TEST(TimerArguments, TakeAPortOrRefuse) {
  // No arguments give the default port. Otherwise the value must be bare decimal digits from 1 to
  // 65535: a sign, a trailing space or a hex prefix refuses it, and so does a number too large for
  // a 32-bit int. A second option without its value refuses the whole line, even after a good one.
  const PortCase cases[] = {
      {{}, 6000},
      {{"-p", "6001"}, 6001},
      {{"-p", "1"}, 1},
      {{"-p", "65535"}, 65535},
      {{"-p", "0"}, -1},  // the key of a private queue
      {{"-p", "65536"}, -1},
      {{"-p", "-5"}, -1},
      {{"-p", "+60"}, -1},
      {{"-p", "60 "}, -1},
      {{"-p", "0x10"}, -1},
      {{"-p", ""}, -1},
      {{"-p", "99999999999"}, -1},
      {{"-p"}, -1},
      {{"6000"}, -1},
      {{"-q", "6000"}, -1},
      {{"-p", "6000", "-p"}, -1},
  };
  for (const PortCase &c : cases) {
    // The program name takes the first slot, as in main, and is counted in argc. Unlike main's
    // array, this one has no null pointer at its end, so the parser may rely only on the count.
    std::vector<const char *> argv = {"quorvex_timer"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(quorvex_timer::PortFromArguments(static_cast<int>(argv.size()), argv.data()), c.port);
  }
}

}  // namespace
