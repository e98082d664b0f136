// quorvex_test_server [-port N] [-handshake LOGFILE] [-replay LOGFILE] [-steps N]
//
// Plays the server's side for one player started by hand: the recorded handshake, then a
// composed body sense every 100 ms (or a recorded game with -replay). Prints what the
// player sends as "seconds<TAB>send<TAB>text" lines, the recordings' own format, and
// ends 3 s after the last step or on Ctrl-C.

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "test_server/scripted_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultSteps = 300;
constexpr std::chrono::seconds kLinger(3);  // for the player's answers to the last steps

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

struct Options {
  int port = 6000;
  std::string handshake = QUORVEX_TEST_DATA "/rcssserver-19/tour/Quorvex_2.log";
  std::string replay;
  std::optional<int> steps;
};

std::optional<Options> parse_options(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char *value = argv[++i];
    if (key == "-port") {
      options.port = std::atoi(value);
    } else if (key == "-handshake") {
      options.handshake = value;
    } else if (key == "-replay") {
      options.replay = value;
    } else if (key == "-steps") {
      options.steps = std::atoi(value);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

test_server::Scenario scenario_of(const Options &options) {
  if (!options.replay.empty())
    return test_server::ReplayScenario(options.replay, options.steps.value_or(INT_MAX));
  test_server::Scenario scenario;
  scenario.handshake = test_server::RecordedHandshake(options.handshake);
  const int steps = options.steps.value_or(kDefaultSteps);
  for (int cycle = 1; cycle <= steps; ++cycle) scenario.steps.push_back({cycle, {}, {}});
  return scenario;
}

}  // namespace

int main(int argc, char **argv) {
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [-port N] [-handshake LOGFILE] [-replay LOGFILE] [-steps N]\n",
                 argv[0]);
    return 2;
  }
  const test_server::Scenario scenario = scenario_of(*options);
  if (scenario.handshake.empty()) {
    std::fprintf(stderr, "no recorded handshake in %s\n",
                 (options->replay.empty() ? options->handshake : options->replay).c_str());
    return 1;
  }
  test_server::ScriptedServer server(scenario);
  if (!server.Start(options->port)) {
    std::fprintf(stderr, "cannot bind 127.0.0.1:%d\n", options->port);
    return 1;
  }
  std::signal(SIGINT, on_interrupt);
  std::fprintf(stderr, "waiting for a player on 127.0.0.1:%d\n", server.port());

  std::size_t printed = 0;
  std::optional<Clock::time_point> finished_at;
  while (!interrupted) {
    const std::vector<test_server::Received> received = server.received();
    for (; printed < received.size(); ++printed) {
      std::printf("%.3f\tsend\t%s\n", received[printed].at, received[printed].text.c_str());
    }
    std::fflush(stdout);
    if (server.finished() && !finished_at) finished_at = Clock::now();
    if (finished_at && Clock::now() - *finished_at >= kLinger) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server.Stop();
  return 0;
}
