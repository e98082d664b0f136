// How long a sight takes from its text to an updated world model, measured on every sight
// of the recorded real game while the whole traffic is replayed around it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/option.h"
#include "support/recorded_log.h"
#include "support/test_player.h"

namespace {

using Clock = std::chrono::steady_clock;

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// One client's traffic after the handshake, in mutable buffers the parser may read in place.
struct Traffic {
  std::string team;
  std::string init_reply;
  std::string server_param;
  std::vector<std::vector<char>> messages;
};

Traffic load(const std::string &name) {
  Traffic traffic;
  traffic.team = name.substr(0, name.find('_'));
  const std::vector<std::string> received = ReceivedTexts(name);
  traffic.init_reply = received.at(0);
  traffic.server_param = received.at(1);
  for (std::size_t i = 2; i < received.size(); ++i) {
    const std::string &text = received[i];
    if (starts_with(text, "(sense_body") || starts_with(text, "(see") || starts_with(text, "(hear"))
      traffic.messages.emplace_back(text.c_str(), text.c_str() + text.size() + 1);
  }
  return traffic;
}

// Replays one client; returns the time each high-quality sight took in Parse, in microseconds.
void replay(Traffic &traffic, std::vector<double> &sight_us) {
  std::snprintf(MyTeamName, sizeof MyTeamName, "%s", traffic.team.c_str());
  TestPlayer player;
  BaseOption::ParseParamMessage(traffic.server_param.c_str());
  player.Join(traffic.init_reply.c_str());
  for (std::vector<char> &message : traffic.messages) {
    const bool sight = message[1] == 's' && message[2] == 'e';
    const Time before = player.LastSightTime;
    const Clock::time_point start = Clock::now();
    player.Parse(message.data());
    const Clock::time_point end = Clock::now();
    // Only sights the player took in and applied: the second sight of a step is dropped.
    if (sight && player.LastSightTime != before && player.ViewQuality == VQ_High)
      sight_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    for (int tick = 0; tick < (sight ? 1 : 3); ++tick) player.TimerCallback();
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  const auto at = values.begin() + static_cast<long>(p * (values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// One iteration is the whole recorded game of all six clients; the counters are over the
// single sights of every iteration.
void BM_SightParsedAndApplied(benchmark::State &state) {
  std::vector<Traffic> clients;
  for (const std::string &name : RecordedClients()) clients.push_back(load(name));
  std::vector<double> sight_us;
  for (auto _ : state) {
    for (Traffic &traffic : clients) replay(traffic, sight_us);
  }
  state.counters["sights"] = static_cast<double>(sight_us.size());
  state.counters["median_us"] = percentile(sight_us, 0.5);
  state.counters["p90_us"] = percentile(sight_us, 0.9);
  state.counters["max_us"] = percentile(sight_us, 1.0);
}
BENCHMARK(BM_SightParsedAndApplied)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
