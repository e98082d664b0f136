#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

// The timer's bookkeeping: which players it ticks, how often, and which of them asked for
// a pause. Time and the way out to the players come from the caller, so a test can drive
// it with a clock and a signal sender of its own.

namespace quorvex_timer {

// CLOCK_MONOTONIC, the clock the program sleeps on with clock_nanosleep.
struct MonotonicClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<MonotonicClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};
using TimePoint = MonotonicClock::time_point;
using Milliseconds = std::chrono::milliseconds;

// Longer than any sensible tick: such an interval is a fault, not a wish.
constexpr int kMaxIntervalMs = 10000;

// How the schedule reaches the players, and how it tells that it stopped serving one.
class PlayerLink {
 public:
  virtual ~PlayerLink() = default;
  // 0 when the signal went out (signal 0 only asks whether the process exists), else
  // the errno of the failure.
  virtual int Send(int pid, int signal) = 0;
  // pid is served no more; error says why (ESRCH: the process is gone).
  virtual void Dropped(int pid, int error) = 0;
};

enum class Announcement { kAdded, kUpdated, kBadPid, kBadInterval };
enum class SignalEffect { kUnknownSender, kPaused, kResumed, kUnchanged };

class TickSchedule {
 public:
  struct Player {
    int pid;
    Milliseconds interval;
    TimePoint next;  // the next tick, or the next check that a paused player still exists
    bool paused;
  };

  // A player's announcement. A new one is ticked from one interval after now; a known one
  // starts afresh with the new interval and unpaused, since only a starting process
  // announces itself. Refused announcements change nothing.
  Announcement Announce(int pid, int interval_ms, TimePoint now);

  // SIGUSR2 from a player pauses its ticks, SIGUSR1 resumes them on their old beat.
  SignalEffect OnSignalFrom(int pid, int signal);

  // Ticks every running player that is due, checks that the paused ones that are due still
  // exist, and drops every player that cannot be signalled. A tick that comes late keeps
  // the beat, unless a whole interval was missed: then the next is an interval from now,
  // never a burst to catch up.
  void Tick(TimePoint now, PlayerLink &link);

  // The earliest tick or check due; TimePoint::max() without players.
  TimePoint NextDue() const;

  const Player *Find(int pid) const;
  std::size_t size() const { return players_.size(); }

 private:
  Player *find(int pid);

  std::vector<Player> players_;
};

}  // namespace quorvex_timer
