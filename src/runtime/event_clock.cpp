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

// The clock while it runs, and the moment it last woke on both the steady clock and the
// system's, which stamps the datagrams' arrival.
struct Run {
  EventClock *clock = nullptr;
  Clock::time_point woke;
  SystemClock::time_point woke_system;
};
Run run;

// Before a datagram is parsed, the ticks that came before it arrived.
void tick_up_to_arrival(BaseClient &client) {
  const timespec &stamp = client.LastArrival;
  Clock::time_point arrival = run.woke;
  if (stamp.tv_sec != 0 || stamp.tv_nsec != 0) {
    const SystemClock::time_point stamped(std::chrono::duration_cast<SystemClock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
    const auto ago = std::chrono::duration_cast<Clock::duration>(run.woke_system - stamped);
    arrival = std::min(run.woke, run.woke - ago);
  }
  run.clock->CatchUp(arrival, tick_clients);
  if (client.HeardServer) ALARMsigSinceIOsig = 0;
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
    run.woke = Clock::now();
    run.woke_system = SystemClock::now();
    if (input) take_input();
    clock.CatchUp(run.woke, tick_clients);
  }
  BaseClient::OnArrival = nullptr;
  run = {};
}
