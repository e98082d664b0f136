#pragma once

#include <chrono>

// The tick clock's schedule without its ticks. The ticks lie where the interval timer would
// have put them, one interval apart from the start; the process wakes only for the tick at
// which something happens and runs the ticks it slept through when it wakes (those before
// each datagram's arrival before that datagram), so the player counts and decides exactly
// as on the tick clock.
class EventClock {
 public:
  using Clock = std::chrono::steady_clock;

  // The first tick comes one interval after start. An interval of zero never ticks, as the
  // interval timer is disarmed by it.
  EventClock(Clock::time_point start, Clock::duration interval);

  // When the n-th tick from now is due (n >= 1); never (the latest time there is) when n is
  // out of reach or the clock does not tick.
  Clock::time_point Due(long n) const;

  // The wake-up the process sleeps towards: the ticks up to it are slept through on purpose.
  void Plan(Clock::time_point wake) { planned_ = wake; }

  // Runs tick() for each tick due by now and returns how many ran. The ticks up to the
  // planned wake-up each run; those after it that a late wake-up missed run as one, as an
  // interval timer's signals that came while the process could not take them are one.
  template <typename Tick>
  int CatchUp(Clock::time_point now, Tick tick) {
    if (interval_ == Clock::duration::zero()) return 0;
    int ran = 0;
    for (; next_ <= now && next_ <= planned_; next_ += interval_, ++ran) tick();
    if (next_ <= now) {
      tick();
      ++ran;
      next_ += (now - next_) / interval_ * interval_ + interval_;
    }
    return ran;
  }

 private:
  Clock::duration interval_;
  Clock::time_point next_;     // the first tick not yet run
  Clock::time_point planned_;  // ticks up to here were slept through on purpose
};

// The event clock's whole run, until the server falls silent: the process sleeps until the
// tick at which a player acts or the silence rule ends it, and until input when no tick can
// act before it comes.
void RunEventClock();
