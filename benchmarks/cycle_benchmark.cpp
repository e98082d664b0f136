// How long the player's whole cycle takes on the recorded real game, and how much of it is
// the team's decision. Each recorded client's traffic after its handshake goes through the
// team's player at the recorded arrival times, with the decision clock ticking in between,
// and the player's commands go out to a sink on 127.0.0.1. The synchronous cycle takes the
// same traffic as a synchronous server sends it: each step's messages, then a think, which
// the player answers with its decision and done.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "runtime/process.h"
#include "support/recorded_log.h"
#include "support/udp_endpoint.h"
#include "team/my_player.h"

namespace {

using Clock = std::chrono::steady_clock;

// The handshake's fixed part: the init reply, the server and the player parameters; the
// player types follow.
constexpr std::size_t kHandshakeHead = 3;

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

long milliseconds(double seconds) { return std::lround(seconds * 1000); }

struct Arrival {
  long at_ms;
  std::string text;
};

// One client's recording: its team and role, its handshake, and what came after it.
struct Traffic {
  std::string team;
  bool goalie = false;
  std::vector<std::string> handshake;
  long joined_ms = 0;  // the handshake's end, when the player's clock starts
  std::vector<Arrival> messages;
};

Traffic load(const std::string &name) {
  Traffic traffic;
  traffic.team = name.substr(0, name.find('_'));
  for (const LogLine &line : ReadRecordedLog(name)) {
    if (!line.received) {
      if (starts_with(line.text, "(init"))
        traffic.goalie = line.text.find("(goalie)") != std::string::npos;
    } else if (traffic.handshake.size() < kHandshakeHead ||
               (traffic.messages.empty() && starts_with(line.text, "(player_type"))) {
      traffic.handshake.push_back(line.text);
      traffic.joined_ms = milliseconds(line.seconds);
    } else {
      traffic.messages.push_back({milliseconds(line.seconds), line.text});
    }
  }
  return traffic;
}

// The team's player joined to a recorded game; it times each of its decisions.
class CyclePlayer : public MyPlayer {
 public:
  ~CyclePlayer() override { CloseSocketConnection(); }

  // What InitializePlayer does, with the recorded handshake in place of the server's
  // answers and the sink in place of the server. The formations are read from the
  // working directory.
  bool Join(const Traffic &traffic, int sink_port) {
    if (traffic.handshake.size() < kHandshakeHead) return false;
    if (InitSocketConnection("127.0.0.1", sink_port) != 0) return false;
    if (!ReadInitReply(traffic.handshake[0].c_str())) return false;
    BaseOption::ParseParamMessage(traffic.handshake[1].c_str());
    BaseOption::ParseParamMessage(traffic.handshake[2].c_str());
    if (ParseFirstTime) CreateHetroPlayers(PP_player_types);
    std::for_each(traffic.handshake.begin() + kHandshakeHead, traffic.handshake.end(),
                  [](const std::string &type) { Parse_PlayerType(type.c_str()); });
    ParseFirstTime = 0;
    CreateModels();
    CreateBehaviours();
    reset_stamina();
    InitializeField();
    return true;
  }

  void ExecuteBehaviours() override {
    const Clock::time_point start = Clock::now();
    MyPlayer::ExecuteBehaviours();
    last_decision_us = micros_since(start);
    ++decisions;
  }

  double last_decision_us = 0;
  long decisions = 0;
};

// Per decision: the decision alone, and everything the player did since the previous
// decision (parsing every message, the clock's ticks, this decision and its sending).
struct Samples {
  std::vector<double> decision_us;
  std::vector<double> cycle_us;
  long datagrams = 0;
};

// Empties the sink between cycles, so that no datagram is lost to a full buffer.
long drain(const UdpEndpoint &sink) {
  long count = 0;
  while (sink.Receive(0)) ++count;
  return count;
}

// One client's recorded game through a fresh player: everything the player does is timed,
// and each decision closes a cycle's sample.
class RecordedRun {
 public:
  RecordedRun(const UdpEndpoint &sink, Samples &samples) : sink_(sink), samples_(samples) {}

  bool Join(const Traffic &traffic) {
    std::snprintf(MyTeamName, sizeof MyTeamName, "%s", traffic.team.c_str());
    CP_goalie = traffic.goalie;
    return player_.Join(traffic, sink_.port());
  }
  void Receive(const std::string &text) {
    // Where the socket would have put it, as the parser may write into it.
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxMessage);
    std::memcpy(player_.Recvbuf, text.data(), length);
    player_.Recvbuf[length] = '\0';
    Timed([this] { player_.Parse(player_.Recvbuf); });
  }
  void Tick() {
    Timed([this] { player_.TimerCallback(); });
  }

 private:
  template <typename Work>
  void Timed(Work work) {
    const long before = player_.decisions;
    const Clock::time_point start = Clock::now();
    work();
    cycle_us_ += micros_since(start);
    if (player_.decisions == before) return;
    samples_.decision_us.push_back(player_.last_decision_us);
    samples_.cycle_us.push_back(cycle_us_);
    cycle_us_ = 0;
    samples_.datagrams += drain(sink_);
  }

  const UdpEndpoint &sink_;
  Samples &samples_;
  CyclePlayer player_;
  double cycle_us_ = 0;
};

bool replay(const Traffic &traffic, const UdpEndpoint &sink, Samples &samples) {
  RecordedRun run(sink, samples);
  if (!run.Join(traffic)) return false;
  const long tick_ms = std::max(1, tick_interval_ms());
  long next_tick_ms = traffic.joined_ms + tick_ms;
  for (const Arrival &message : traffic.messages) {
    for (; next_tick_ms < message.at_ms; next_tick_ms += tick_ms) run.Tick();
    run.Receive(message.text);
  }
  // The last step still gets its decision.
  for (int i = 0; i < CP_interrupts_per_cycle; ++i) run.Tick();
  return true;
}

// The same traffic, step by step: a body sense begins the next step, and each step ends in
// the think that the synchronous server sends once everything of the step is out.
bool replay_synchronous(const Traffic &traffic, const UdpEndpoint &sink, Samples &samples) {
  RecordedRun run(sink, samples);
  if (!run.Join(traffic)) return false;
  const int synch_mode = SP_synch_mode;
  SP_synch_mode = 1;
  bool first = true;
  for (const Arrival &message : traffic.messages) {
    if (starts_with(message.text, "(sense_body") && !std::exchange(first, false))
      run.Receive("(think)");
    run.Receive(message.text);
  }
  run.Receive("(think)");
  SP_synch_mode = synch_mode;
  return true;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  const auto at = values.begin() + static_cast<long>(p * (values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// The player reads its formations from the working directory, as the launcher runs it.
class InDirectory {
 public:
  explicit InDirectory(const char *directory) {
    ok_ = getcwd(previous_, sizeof previous_) != nullptr && chdir(directory) == 0;
  }
  ~InDirectory() {
    if (ok_ && chdir(previous_) != 0) std::perror("chdir");
  }
  InDirectory(const InDirectory &) = delete;
  InDirectory &operator=(const InDirectory &) = delete;
  bool ok() const { return ok_; }

 private:
  char previous_[PATH_MAX] = {};
  bool ok_ = false;
};

// The players' own lines go to /dev/null while they play, so that the report stays readable
// and what the printing costs stays in the figures.
class SilencedOutput {
 public:
  SilencedOutput() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    if (null >= 0) close(null);
  }
  ~SilencedOutput() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  SilencedOutput(const SilencedOutput &) = delete;
  SilencedOutput &operator=(const SilencedOutput &) = delete;

 private:
  int saved_ = -1;
};

// One iteration is the whole recorded game of all six clients, each with a fresh player;
// the timings are over the decisions of every iteration.
void play_recorded_game(benchmark::State &state,
                        bool (*replay_one)(const Traffic &, const UdpEndpoint &, Samples &)) {
  const InDirectory formations(QUORVEX_BUILD_DATA);
  if (!formations.ok() || access("obrona.frm", R_OK) != 0 || access("atak.frm", R_OK) != 0) {
    state.SkipWithError("no formations in " QUORVEX_BUILD_DATA);
    return;
  }
  const UdpEndpoint sink;
  if (!sink.ok()) {
    state.SkipWithError("no sink socket on 127.0.0.1");
    return;
  }
  std::vector<Traffic> clients;
  for (const std::string &name : RecordedClients()) clients.push_back(load(name));

  const std::string team_name = MyTeamName;
  const int goalie = CP_goalie;
  Samples samples;
  {
    const SilencedOutput quiet;
    for (auto _ : state) {
      for (const Traffic &traffic : clients) {
        if (!replay_one(traffic, sink, samples)) {
          state.SkipWithError("a recorded handshake could not be read");
          break;
        }
      }
    }
  }
  std::snprintf(MyTeamName, sizeof MyTeamName, "%s", team_name.c_str());
  CP_goalie = goalie;

  // Per game of six clients.
  state.counters["decisions"] = benchmark::Counter(static_cast<double>(samples.decision_us.size()),
                                                   benchmark::Counter::kAvgIterations);
  state.counters["datagrams"] = benchmark::Counter(static_cast<double>(samples.datagrams),
                                                   benchmark::Counter::kAvgIterations);
  state.counters["decision_median_us"] = percentile(samples.decision_us, 0.5);
  state.counters["decision_p90_us"] = percentile(samples.decision_us, 0.9);
  state.counters["decision_max_us"] = percentile(samples.decision_us, 1.0);
  state.counters["cycle_median_us"] = percentile(samples.cycle_us, 0.5);
  state.counters["cycle_p90_us"] = percentile(samples.cycle_us, 0.9);
  state.counters["cycle_max_us"] = percentile(samples.cycle_us, 1.0);
}

void BM_PlayerCycle(benchmark::State &state) { play_recorded_game(state, replay); }
BENCHMARK(BM_PlayerCycle)->Unit(benchmark::kMillisecond);

void BM_SynchronousCycle(benchmark::State &state) { play_recorded_game(state, replay_synchronous); }
BENCHMARK(BM_SynchronousCycle)->Unit(benchmark::kMillisecond);

}  // namespace
