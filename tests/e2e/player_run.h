#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "test_server/scripted_server.h"

// What the end-to-end tests share: where the programs and the recorded traffic are, one
// whole run of a player program against a scripted server, and waiting for what a program
// does.

namespace e2e {

inline const std::string kPlayer = std::string(QUORVEX_BIN_DIR) + "/quorvex_player";
// The player reads its formations from its working directory.
inline const std::string kFormationDir = QUORVEX_BUILD_DATA;
inline const std::string kRecording =
    std::string(QUORVEX_TEST_DATA) + "/rcssserver-19/tour/Quorvex_2.log";

// Silence of 20 cycles of 100 ms ends the player; it also needs time to start.
constexpr double kRunTimeout = 15;
constexpr double kHandshakeTimeout = 5;

// The real server's handshake, answered with the given play mode.
inline test_server::Scenario RecordedStart(const std::string &play_mode = "play_on") {
  test_server::Scenario scenario;
  scenario.play_mode = play_mode;
  scenario.handshake = test_server::RecordedHandshake(kRecording);
  return scenario;
}

// The server asks for body senses less often than it steps, so the player requests them.
inline void RequestSenseBodies(test_server::Scenario &scenario) {
  std::string &params = scenario.handshake.at(0);
  const std::string from = "(sense_body_step 100)";
  const std::size_t at = params.find(from);
  ASSERT_NE(at, std::string::npos);
  params.replace(at, from.size(), "(sense_body_step 200)");
}

inline std::vector<std::string> Args(const test_server::ScriptedServer &server,
                                     std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"-host", "127.0.0.1", "-port", std::to_string(server.port())};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

inline std::vector<std::string> TextsOn(const std::vector<test_server::Received> &received,
                                        test_server::Port port) {
  std::vector<std::string> texts;
  for (const test_server::Received &r : received)
    if (r.port == port) texts.push_back(r.text);
  return texts;
}

// Each datagram belongs to the step whose body sense went out last before it arrived;
// anything before the first body sense counts with the first step. A slow player's answer
// would come after the next step's body sense, so the steps whose answers a test reads
// await them (Step::awaits_answer).
inline std::vector<std::vector<std::string>> ByStep(
    const std::vector<test_server::Sent> &sent,
    const std::vector<test_server::Received> &received) {
  std::vector<double> starts;
  for (const test_server::Sent &s : sent)
    if (s.port == test_server::Port::Player && s.text.rfind("(sense_body", 0) == 0)
      starts.push_back(s.at);
  std::vector<std::vector<std::string>> steps(starts.size());
  for (const test_server::Received &r : received) {
    if (r.port != test_server::Port::Player || steps.empty()) continue;
    const auto later = std::upper_bound(starts.begin(), starts.end(), r.at) - starts.begin();
    steps[later > 0 ? later - 1 : 0].push_back(r.text);
  }
  return steps;
}

struct Outcome {
  std::optional<int> status;
  std::string error_output;
  std::vector<test_server::Received> received;
  std::vector<test_server::Sent> sent;
  bool finished = false;
  long wake_ups = 0;  // the times the player slept and woke: its voluntary context switches
};

// One whole run of a player program against a scenario, until the player ends.
inline Outcome RunToEnd(const std::string &program, const test_server::Scenario &scenario,
                        double timeout = kRunTimeout,
                        const std::vector<std::string> &options = {}) {
  Outcome outcome;
  test_server::ScriptedServer server(scenario);
  if (!server.Start()) return outcome;
  ChildProcess player;
  if (!player.Start(program, Args(server, options), kFormationDir)) return outcome;
  outcome.status = player.Wait(timeout);
  server.Stop();
  outcome.error_output = player.Stderr();
  outcome.received = server.received();
  outcome.sent = server.sent();
  outcome.finished = server.finished();
  outcome.wake_ups = player.Usage().ru_nvcsw;
  return outcome;
}

// True once done() is, false when timeout_s passed first.
inline bool Eventually(const std::function<bool()> &done, double timeout_s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A file a program wrote, whole; empty when it is not there.
inline std::string FileText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace e2e
