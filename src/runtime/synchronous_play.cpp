/*
 * Drives the players from socket input alone: the loop sleeps until a datagram or the silence
 * deadline, and take_input does the parsing. Each input from the server moves the deadline on;
 * passing it clears ServerAlive and ends the loop.
 */
#include "runtime/synchronous_play.h"

#include <algorithm>
#include <chrono>

#include "config/client_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "runtime/base_client.h"
#include "runtime/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A synchronous server waits this long for a slow player's answer, then goes on.
constexpr std::chrono::milliseconds kServerLongestWait{1250};

}  // namespace

void RunSynchronous() {
  if (CP_external_timer)
    fatal_error(
        "The server plays synchronously: the external timer, a real-time clock, "
        "cannot drive the player (use_external_timer off)");
  BaseClient::ForEach([](BaseClient &client) { client.SignalInput(false); });
  // With 100 ms cycles, twenty make 2000 ms, so the 2500 ms floor wins; above 125 ms the cycles
  // decide.
  const Clock::duration silence = std::max<Clock::duration>(
      kSilentCyclesToQuit * std::chrono::milliseconds(SP_simulator_step), 2 * kServerLongestWait);
  Clock::time_point heard = Clock::now();
  while (ServerAlive) {
    if (BaseClient::SleepUntil(heard + silence, true) && take_input()) {
      // Input that is not the server's leaves heard as it was, so it cannot postpone the end.
      heard = Clock::now();
    } else if (Clock::now() >= heard + silence) {
      ServerAlive = 0;
    }
  }
}
