#pragma once

#include <csignal>

// The process's skeleton: one thread. On the tick clock it has no loop of its own: socket
// input (SIGIO) and the decision clock (SIGALRM, or the external timer's SIGUSR1) drive
// everything through two handlers that hold each other back, so parsing and deciding never
// interleave. The event clock and a synchronous server's thinks sleep in a loop of their
// own instead, which runs the same work in turn.

// The server is taken for gone after this many cycles of silence.
constexpr int kSilentCyclesToQuit = 20;

extern volatile sig_atomic_t ServerAlive;
extern int ALARMsigSinceIOsig;
extern sigset_t sigiomask;
extern sigset_t sigalrmask;

// Installs both handlers, starts the clock, unblocks both signals; returns the mask to
// sleep with.
sigset_t init_handler();
void sigio_handler(int);
void sigalrm_handler(int);
int wait_for_signals(const sigset_t &mask);
void set_timer();

// Interval of the decision clock in whole milliseconds.
int tick_interval_ms();

// The two kinds of work, whichever clock drives them. One tick: every client's
// TimerCallback, then the silence rule, which ends the process (ServerAlive 0) at the
// 20 x interrupts_per_cycle + 2nd tick in a row without the server's input.
void tick_clients();
// How many ticks from now the silence rule ends the process, if no input comes.
long ticks_until_silence_ends();
// What every client has waiting, read and parsed; true when some of it was the server's,
// which starts the silence count again.
bool take_input();

// The whole life of a player process: options, player types, players, then play on the
// clock the server and the options call for until the server falls silent. create_players
// connects and performs the handshake.
int RunPlayerProcess(int argc, const char *const *argv, void (*create_players)());
