#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A stand-in for the soccer server's side of one player's conversation, for end-to-end
// tests: it answers the player's init or reconnect from a port of its own, sends a
// scripted handshake, then body senses and other messages on a fixed schedule, and
// records everything both ways. It never simulates play: what it sends is scripted,
// only the body senses it composes itself follow the commands it has received.

namespace test_server {

// Which server socket a datagram reached or left from.
enum class Port { WellKnown, Player, Foreign };

struct Received {
  double at;            // seconds since Start()
  std::string text;     // without the trailing NUL
  bool nul_terminated;  // the datagram's last byte was a NUL
  Port port;
};

struct Sent {
  double at;  // seconds since Start()
  std::string text;
  Port port;
};

// A "(synch_see)" is answered "(ok synch_see)", as the real server answers it.
//
// A message sent delay_ms after its step's body sense; a foreign one leaves from a third
// socket, as if someone other than the player's server port spoke.
struct Timed {
  int delay_ms;
  std::string text;
  bool foreign = false;
};

struct Step {
  int cycle;
  std::string sense_text;  // empty: the server composes the body sense (SenseBody)
  std::vector<Timed> extras;
  bool send_sense = true;
  // The player answers this step's body sense: the later steps wait for the answer (any
  // datagram to the player port), so that on a slow machine it still comes within its own
  // step. The next step then goes out half a step after it at the soonest; without an
  // answer in Scenario::answer_wait_ms, as soon as that has passed.
  bool awaits_answer = false;
};

struct Scenario {
  enum class Reply { Auto, Custom, None } reply = Reply::Auto;
  // As the server in synchronous mode: each step's body sense and extras (in the order of
  // their delays) go out at once, then "(think)"; the next step follows as soon as the
  // player answers "(done)" (or answer_wait_ms later), but never sooner than step_ms after
  // the step before: 0 plays as fast as the player answers.
  bool synchronous = false;
  std::string custom_reply;  // sent instead of the automatic reply (Reply::Custom)
  char side = 'l';
  int unum = 1;
  std::string play_mode = "before_kick_off";
  std::vector<std::string> handshake;  // sent after the reply, in order, each its own datagram
  int step_ms = 100;
  // Well below the 2 s of silence after which the player gives up the server.
  int answer_wait_ms = 1000;
  // Step k's body sense goes out at (handshake end) + (k+1)*step_ms; synchronous: k*step_ms
  // at the soonest.
  std::vector<Step> steps;
};

// The server's counts of commands received from the player, by command word.
struct Counts {
  int kicks = 0;
  int dashes = 0;
  int turns = 0;
  int says = 0;
  int turn_necks = 0;
  int catches = 0;
  int moves = 0;
  int change_views = 0;
};

// The recv lines of a recorded log after the init reply, up to (not including) the first
// sense_body; empty when the log cannot be read or holds no reply.
std::vector<std::string> RecordedHandshake(const std::string &log_path);

// A scenario rebuilt from a recorded log: side, number and play mode of its init reply,
// its handshake, and at most max_steps steps. Each recorded sense_body starts a step with
// that exact text; the other recv lines after it become the step's extras with their
// recorded delay in ms, clamped to [0, step_ms - 1].
Scenario ReplayScenario(const std::string &log_path, int max_steps);

// A body sense in the real server's layout, at rest with full stamina.
std::string SenseBody(int cycle, const std::string &quality, const std::string &width,
                      const Counts &counts);

class ScriptedServer {
 public:
  explicit ScriptedServer(Scenario scenario);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer &) = delete;
  ScriptedServer &operator=(const ScriptedServer &) = delete;

  // Binds the well-known port on 127.0.0.1 (ephemeral unless given, so tests never
  // collide) and starts the thread; false on failure or when already started.
  bool Start(int well_known_port = 0);
  int port() const;  // the well-known port, for the player's "-port N"
  void Stop();       // idempotent

  // Thread-safe snapshots of the record.
  std::vector<Received> received() const;
  std::vector<Sent> sent() const;

  // Polls the record until done holds or timeout_s passes; true when done held.
  bool WaitFor(std::function<bool(const std::vector<Received> &)> done, double timeout_s) const;
  // Every step has been sent, and every answer awaited has come or been waited for.
  bool finished() const;

 private:
  struct Impl;  // sockets, thread and record
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_server
