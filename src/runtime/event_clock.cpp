#include "runtime/event_clock.h"

#include <algorithm>

#include "config/client_params.h"
#include "runtime/base_client.h"
#include "runtime/process.h"

EventClock::EventClock(Clock::time_point start, Clock::duration interval)
    : interval_(interval), next_(start + interval), planned_(start) {}

EventClock::Clock::time_point EventClock::Due(long n) const {
  if (interval_ == Clock::duration::zero() || n < 1) return Clock::time_point::max();
  const auto room = (Clock::time_point::max() - next_) / interval_;
  if (n - 1 > room) return Clock::time_point::max();
  return next_ + (n - 1) * interval_;
}

namespace {

using Clock = EventClock::Clock;
using SystemClock = std::chrono::system_clock;

// The system's clock, which stamps the datagrams' arrival, is read against the steady one
// now and then: reading a clock is not free, and the two drift apart only slowly.
constexpr int kWakesBetweenClockReadings = 100;

// The clock while it runs: when it last woke, and how far the system's clock stood ahead
// of the steady one when last read.
struct Run {
  EventClock *clock = nullptr;
  Clock::time_point woke;
  SystemClock::duration system_ahead{};
  int wakes_to_reading = 0;
};
Run run;

// Before a datagram is parsed, the ticks that came before it arrived.
void tick_up_to_arrival(BaseClient &client) {
  const timespec &stamp = client.LastArrival;
  Clock::time_point arrival = run.woke;
  if (stamp.tv_sec != 0 || stamp.tv_nsec != 0) {
    const auto stamped = std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec) -
        run.system_ahead);
    arrival = std::min(run.woke, Clock::time_point(stamped));
  }
  run.clock->CatchUp(arrival, tick_clients);
  if (client.HeardServer) ALARMsigSinceIOsig = 0;
}

void note_wake() {
  run.woke = Clock::now();
  if (run.wakes_to_reading-- > 0) return;
  run.wakes_to_reading = kWakesBetweenClockReadings;
  run.system_ahead = SystemClock::now().time_since_epoch() -
                     std::chrono::duration_cast<SystemClock::duration>(run.woke.time_since_epoch());
}

}  // namespace

// Until a player acts only a referee's call or another body sense could bring its decision
// forward, so the datagrams that come meanwhile wait for that tick: each is taken in after
// the ticks that came before it arrived, as the tick clock would have taken it in.
void RunEventClock() {
  BaseClient::ForEach([](BaseClient &client) {
    client.SignalInput(false);
    client.StampArrivals();
  });
  EventClock clock(Clock::now(), std::chrono::milliseconds(tick_interval_ms()));
  run.clock = &clock;
  BaseClient::OnArrival = tick_up_to_arrival;
  while (ServerAlive) {
    long acting = kNoTick;
    BaseClient::ForEach([&acting](const BaseClient &client) {
      acting = std::min<long>(acting, client.TicksUntilAction());
    });
    const Clock::time_point wake = clock.Due(std::min(acting, ticks_until_silence_ends()));
    clock.Plan(wake);
    const bool input = BaseClient::SleepUntil(wake, acting == kNoTick) || acting != kNoTick;
    note_wake();
    if (input) take_input();
    clock.CatchUp(run.woke, tick_clients);
  }
  BaseClient::OnArrival = nullptr;
  run = {};
}
