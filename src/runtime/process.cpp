#include "runtime/process.h"

#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "runtime/base_client.h"
#include "runtime/base_player.h"
#include "runtime/event_clock.h"
#include "runtime/external_timer.h"

volatile sig_atomic_t ServerAlive = 1;
int ALARMsigSinceIOsig = 0;
sigset_t sigiomask;
sigset_t sigalrmask;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSilentCyclesToQuit = 20;
// A synchronous server waits this long for a slow player's answer, then goes on.
constexpr std::chrono::milliseconds kServerLongestWait{1250};
// One process plays one player; the clocks that wait on sockets poll at most this many.
constexpr int kMaxPolledClients = 16;

int clock_signal() { return CP_external_timer ? SIGUSR1 : SIGALRM; }

void install(int signal, void (*handler)(int), const sigset_t &blocked) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = blocked;
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

template <typename Callback>
void for_each_client(Callback callback) {
  for (BaseClient *client = BaseClient::First; client; client = client->Next) callback(*client);
}

// One tick of the decision clock, whichever clock made it.
void tick_clients() {
  for_each_client([](BaseClient &client) { client.TimerCallback(); });
  if (ALARMsigSinceIOsig++ > kSilentCyclesToQuit * CP_interrupts_per_cycle) ServerAlive = 0;
}

// Reads and parses what every client has waiting; true when some of it was the server's.
bool take_input() {
  bool heard = false;
  for_each_client([&heard](BaseClient &client) {
    client.SocketCallback();
    // Only the server's datagrams show that it is there: junk from elsewhere does not.
    if (client.HeardServer) heard = true;
    client.HeardServer = false;
  });
  if (heard) ALARMsigSinceIOsig = 0;
  return heard;
}

// Sleeps until the deadline, or until a client's socket has input when watched; true on
// input.
bool wait_for(Clock::time_point deadline, bool watch_sockets) {
  pollfd fds[kMaxPolledClients];
  nfds_t count = 0;
  if (watch_sockets) {
    for_each_client([&](BaseClient &client) {
      if (count < kMaxPolledClients) fds[count++] = {client.Sock.socketfd, POLLIN, 0};
    });
  }
  timespec timeout{};
  const timespec *limit = nullptr;
  if (deadline != Clock::time_point::max()) {
    const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>((left - seconds) / std::chrono::nanoseconds(1));
    limit = &timeout;
  }
  return ppoll(count ? fds : nullptr, count, limit, nullptr) > 0;
}

// The event clock while it runs: its ticks, and the moment it last woke on both the steady
// clock and the system's, which stamps the datagrams' arrival.
struct EventClockRun {
  EventClock *clock = nullptr;
  Clock::time_point woke;
  std::chrono::system_clock::time_point woke_system;
};
EventClockRun event_clock_run;

// Before a datagram is parsed, the ticks that came before it arrived.
void tick_up_to_arrival(BaseClient &client) {
  const timespec &stamp = client.LastArrival;
  Clock::time_point arrival = event_clock_run.woke;
  if (stamp.tv_sec != 0 || stamp.tv_nsec != 0) {
    const std::chrono::system_clock::time_point stamped(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
    arrival = std::min(event_clock_run.woke,
                       event_clock_run.woke - std::chrono::duration_cast<Clock::duration>(
                                                  event_clock_run.woke_system - stamped));
  }
  event_clock_run.clock->CatchUp(arrival, tick_clients);
  if (client.HeardServer) ALARMsigSinceIOsig = 0;
}

// The real-time clock that wakes only when it must: at the tick at which a player acts or
// the silence rule ends the process, and for input when no tick can act before it comes.
// Until a player acts only a referee's call or another body sense could bring its decision
// forward, so the datagrams that come meanwhile wait for that tick: each is taken in after
// the ticks that came before it arrived, as the tick clock would have taken it in.
void run_event_clock() {
  for_each_client([](BaseClient &client) {
    client.SignalInput(false);
    client.StampArrivals();
  });
  EventClock clock(Clock::now(), std::chrono::milliseconds(tick_interval_ms()));
  event_clock_run.clock = &clock;
  BaseClient::OnArrival = tick_up_to_arrival;
  while (ServerAlive) {
    long acting = kNoTick;
    for_each_client([&acting](const BaseClient &client) {
      acting = std::min<long>(acting, client.TicksUntilAction());
    });
    const long silence = kSilentCyclesToQuit * CP_interrupts_per_cycle + 2L - ALARMsigSinceIOsig;
    const Clock::time_point wake = clock.Due(std::max(std::min(acting, silence), 1L));
    clock.Plan(wake);
    const bool input = wait_for(wake, acting == kNoTick) || acting != kNoTick;
    event_clock_run.woke = Clock::now();
    event_clock_run.woke_system = std::chrono::system_clock::now();
    if (input) take_input();
    clock.CatchUp(event_clock_run.woke, tick_clients);
  }
  BaseClient::OnArrival = nullptr;
  event_clock_run = {};
}

// A synchronous server ends each cycle with "(think)" and waits for every player's
// "(done)": the players decide as they parse it, and no clock ticks. The server is gone
// once it has been silent for longer than it ever waits for a slow player.
void run_synchronous() {
  if (CP_external_timer)
    fatal_error(
        "The server plays synchronously: the external timer, a real-time clock, "
        "cannot drive the player (use_external_timer off)");
  for_each_client([](BaseClient &client) { client.SignalInput(false); });
  const Clock::duration silence = std::max<Clock::duration>(
      kSilentCyclesToQuit * std::chrono::milliseconds(SP_simulator_step), 2 * kServerLongestWait);
  Clock::time_point heard = Clock::now();
  while (ServerAlive) {
    if (wait_for(heard + silence, true) && take_input()) {
      heard = Clock::now();
    } else if (Clock::now() >= heard + silence) {
      ServerAlive = 0;
    }
  }
}

// The specified clock: the interval timer (or the external timer) ticks, and both kinds of
// work run in the signal handlers.
void run_tick_clock() {
  INIT_TIMER();
  const sigset_t mask = init_handler();
  while (ServerAlive) wait_for_signals(mask);
}

}  // namespace

int tick_interval_ms() { return SP_simulator_step / CP_interrupts_per_cycle; }

sigset_t init_handler() {
  sigemptyset(&sigalrmask);
  sigaddset(&sigalrmask, clock_signal());
  sigemptyset(&sigiomask);
  sigaddset(&sigiomask, SIGIO);

  install(clock_signal(), sigalrm_handler, sigiomask);
  install(SIGIO, sigio_handler, sigalrmask);
  set_timer();

  sigprocmask(SIG_UNBLOCK, &sigiomask, nullptr);
  sigprocmask(SIG_UNBLOCK, &sigalrmask, nullptr);
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

void sigio_handler(int) {
  sigprocmask(SIG_BLOCK, &sigalrmask, nullptr);
  take_input();
  RUN_TIMER();
  sigprocmask(SIG_UNBLOCK, &sigalrmask, nullptr);
}

void sigalrm_handler(int) {
  sigprocmask(SIG_BLOCK, &sigiomask, nullptr);
  tick_clients();
  RUN_TIMER();
  sigprocmask(SIG_UNBLOCK, &sigiomask, nullptr);
}

int wait_for_signals(const sigset_t &mask) {
  sigsuspend(&mask);
  return 1;
}

void set_timer() {
  const int interval = tick_interval_ms();
  if (!CP_external_timer) {
    // Split, as the timer refuses a microsecond field of a second or more.
    itimerval timer{};
    timer.it_interval.tv_sec = interval / 1000;
    timer.it_interval.tv_usec = interval % 1000 * 1000;
    timer.it_value = timer.it_interval;
    setitimer(ITIMER_REAL, &timer, nullptr);
    return;
  }
  AnnounceToTimer(interval);
}

int RunPlayerProcess(int argc, const char *const *argv, void (*create_players)()) {
  BaseOption::GetOptions(argc, argv);
  CreateHetroPlayers(PP_player_types);

  // Socket input waits, by polling, until the handshake is done and the handlers exist.
  sigemptyset(&sigiomask);
  sigaddset(&sigiomask, SIGIO);
  sigprocmask(SIG_BLOCK, &sigiomask, nullptr);

  create_players();
  // The server's parameters tell whether it waits for its players; in real time the
  // option chooses the clock.
  if (SP_synch_mode)
    run_synchronous();
  else if (CP_event_clock)
    run_event_clock();
  else
    run_tick_clock();

  // No handler may walk the clients while they are being deleted.
  sigprocmask(SIG_BLOCK, &sigalrmask, nullptr);
  sigprocmask(SIG_BLOCK, &sigiomask, nullptr);
  BasePlayer::RemoveAllPlayers();
  return 0;
}
