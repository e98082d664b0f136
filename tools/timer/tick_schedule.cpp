/*
 * Keeps the players in one unsorted vector, searched by pid, with the time each is next due.
 * Announce adds or resets an entry, OnSignalFrom only flips its paused flag, Tick signals whatever
 * is due and moves its time forward, and NextDue gives the earliest of those times. Pids in the
 * vector are positive and unique, and Tick relies on that.
 */
#include "timer/tick_schedule.h"

#include <time.h>

#include <algorithm>
#include <csignal>

namespace quorvex_timer {
namespace {

// For the const and the mutable lookup alike; nullptr when pid is not served.
template <typename Players>
auto find_player(Players &players, int pid) -> decltype(&players.front()) {
  const auto found = std::find_if(players.begin(), players.end(),
                                  [pid](const auto &player) { return player.pid == pid; });
  return found == players.end() ? nullptr : &*found;
}

}  // namespace

MonotonicClock::time_point MonotonicClock::now() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

Announcement TickSchedule::Announce(int pid, int interval_ms, TimePoint now) {
  // kill() takes 0 and negative ids for whole process groups, -1 for every process.
  if (pid <= 0) return Announcement::kBadPid;
  if (interval_ms <= 0 || interval_ms > kMaxIntervalMs) return Announcement::kBadInterval;
  const Milliseconds interval(interval_ms);
  if (Player *const known = find(pid)) {
    *known = Player{pid, interval, now + interval, false};
    return Announcement::kUpdated;
  }
  players_.push_back(Player{pid, interval, now + interval, false});
  return Announcement::kAdded;
}

SignalEffect TickSchedule::OnSignalFrom(int pid, int signal) {
  Player *const player = find(pid);
  if (!player) return SignalEffect::kUnknownSender;
  const bool pause = signal == SIGUSR2;
  if (!pause && signal != SIGUSR1) return SignalEffect::kUnchanged;
  if (player->paused == pause) return SignalEffect::kUnchanged;
  // next stays untouched, so a resumed player keeps the beat it had.
  player->paused = pause;
  return pause ? SignalEffect::kPaused : SignalEffect::kResumed;
}

void TickSchedule::Tick(TimePoint now, PlayerLink &link) {
  bool any_dropped = false;
  for (Player &player : players_) {
    if (player.next > now) continue;
    const int error = link.Send(player.pid, player.paused ? 0 : SIGUSR1);
    if (error != 0) {
      link.Dropped(player.pid, error);
      // Erasing here would invalidate the loop's iterators. 0 can mark the entry because Announce
      // refuses it as a pid.
      player.pid = 0;
      any_dropped = true;
      continue;
    }
    player.next += player.interval;
    // With a 100 ms interval due at 1000, a call at 1030 leaves 1100; a call at 1250 finds 1100
    // already past and sets 1350.
    if (player.next <= now) player.next = now + player.interval;
  }
  if (any_dropped) {
    players_.erase(std::remove_if(players_.begin(), players_.end(),
                                  [](const Player &player) { return player.pid == 0; }),
                   players_.end());
  }
}

TimePoint TickSchedule::NextDue() const {
  const auto earliest =
      std::min_element(players_.begin(), players_.end(),
                       [](const Player &a, const Player &b) { return a.next < b.next; });
  return earliest == players_.end() ? TimePoint::max() : earliest->next;
}

// The pointer goes into the vector, so a later Announce or Tick may invalidate it.
const TickSchedule::Player *TickSchedule::Find(int pid) const { return find_player(players_, pid); }

TickSchedule::Player *TickSchedule::find(int pid) { return find_player(players_, pid); }

}  // namespace quorvex_timer
