#pragma once

#include <csignal>

// The process's skeleton: one thread. On the tick clock it has no loop of its own: socket
// input (SIGIO) and the decision clock (SIGALRM, or the external timer's SIGUSR1) drive
// everything through two handlers that hold each other back, so parsing and deciding never
// interleave. The event clock and a synchronous server's thinks sleep in a loop of their
// own instead, which runs the same work in turn.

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

// The whole life of a player process: options, player types, players, then play on the
// clock the server and the options call for until the server falls silent. create_players
// connects and performs the handshake.
int RunPlayerProcess(int argc, const char *const *argv, void (*create_players)());
