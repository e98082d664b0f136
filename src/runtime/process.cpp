#include "runtime/process.h"

#include <sys/time.h>

#include <algorithm>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "runtime/base_client.h"
#include "runtime/base_player.h"
#include "runtime/event_clock.h"
#include "runtime/external_timer.h"
#include "runtime/synchronous_play.h"

volatile sig_atomic_t ServerAlive = 1;
int ALARMsigSinceIOsig = 0;
sigset_t sigiomask;
sigset_t sigalrmask;

namespace {

int clock_signal() { return CP_external_timer ? SIGUSR1 : SIGALRM; }

void install(int signal, void (*handler)(int), const sigset_t &blocked) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = blocked;
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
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

void tick_clients() {
  BaseClient::ForEach([](BaseClient &client) { client.TimerCallback(); });
  if (ALARMsigSinceIOsig++ > kSilentCyclesToQuit * CP_interrupts_per_cycle) ServerAlive = 0;
}

long ticks_until_silence_ends() {
  return std::max(1L, kSilentCyclesToQuit * CP_interrupts_per_cycle + 2L - ALARMsigSinceIOsig);
}

bool take_input() {
  bool heard = false;
  BaseClient::ForEach([&heard](BaseClient &client) {
    client.SocketCallback();
    // Only the server's datagrams show that it is there: junk from elsewhere does not.
    if (client.HeardServer) heard = true;
    client.HeardServer = false;
  });
  if (heard) ALARMsigSinceIOsig = 0;
  return heard;
}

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
    RunSynchronous();
  else if (CP_event_clock)
    RunEventClock();
  else
    run_tick_clock();

  // No handler may walk the clients while they are being deleted.
  sigprocmask(SIG_BLOCK, &sigalrmask, nullptr);
  sigprocmask(SIG_BLOCK, &sigiomask, nullptr);
  BasePlayer::RemoveAllPlayers();
  return 0;
}
