#include "runtime/event_clock.h"

EventClock::EventClock(Clock::time_point start, Clock::duration interval)
    : interval_(interval), next_(start + interval), planned_(start) {}

EventClock::Clock::time_point EventClock::Due(long n) const {
  if (interval_ == Clock::duration::zero() || n < 1) return Clock::time_point::max();
  const auto room = (Clock::time_point::max() - next_) / interval_;
  if (n - 1 > room) return Clock::time_point::max();
  return next_ + (n - 1) * interval_;
}
