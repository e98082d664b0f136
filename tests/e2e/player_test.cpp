// The real player program against the scripted server: handshake, clock, commands, end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/player_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "test_server/scripted_server.h"

namespace {

using e2e::Args;
using e2e::kFormationDir;
using e2e::kHandshakeTimeout;
using e2e::kPlayer;
using e2e::kRecording;
using e2e::kRunTimeout;
using e2e::Outcome;
using e2e::RecordedStart;
using e2e::RequestSenseBodies;
using e2e::RunToEnd;
using e2e::TextsOn;
using test_server::Port;
using test_server::Received;
using test_server::Scenario;
using test_server::ScriptedServer;
using test_server::Sent;
using test_server::Step;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string kProbe = std::string(QUORVEX_BIN_DIR) + "/quorvex_probe_player";

using Clock = std::chrono::steady_clock;

// Seconds since start. With start taken just before a scripted server's Start(), where the
// server's own clock starts, a span from one of its records to now is never too short.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Composed body senses for the given cycles, one per step.
void AddSteps(Scenario &scenario, const std::vector<int> &cycles) {
  for (const int cycle : cycles) scenario.steps.push_back(Step{cycle, {}, {}, true});
}

std::vector<int> Cycles(int first, int last) {
  std::vector<int> cycles;
  for (int c = first; c <= last; ++c) cycles.push_back(c);
  return cycles;
}

struct InitCase {
  std::vector<std::string> options;
  const char *expected;
};

TEST(PlayerHandshake, SendsItsInitOrReconnectText) {
  const InitCase cases[] = {
      {{}, "(init Quorvex (version 8.05))"},
      {{"-goalie", "on"}, "(init Quorvex (version 8.05) (goalie))"},
      {{"-goalie", "on", "-version", "3.5"}, "(init Quorvex (version 3.50))"},
      {{"-team_name", "Orly", "-version", "9"}, "(init Orly (version 9.00))"},
      {{"-reconnect", "5"}, "(reconnect Quorvex 5)"},
  };
  for (const InitCase &c : cases) {
    SCOPED_TRACE(c.expected);
    Scenario silent;
    silent.reply = Scenario::Reply::None;
    ScriptedServer server(silent);
    ASSERT_TRUE(server.Start());
    ChildProcess player;
    ASSERT_TRUE(player.Start(kPlayer, Args(server, c.options), kFormationDir));
    ASSERT_TRUE(server.WaitFor([](const auto &r) { return !r.empty(); }, kHandshakeTimeout));
    player.Signal(SIGKILL);
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, c.expected);
    EXPECT_TRUE(received[0].nul_terminated);
    EXPECT_EQ(received[0].port, Port::WellKnown);
  }
}

// The real server's handshake with its 18 player types, then steps of play: every later
// datagram goes to the port the reply came from, one body-sense request per step, and
// the player ends quietly with status 0 once the server falls silent.
TEST(PlayerRun, FollowsTheRealHandshakeAndEndsWhenTheServerFallsSilent) {
  Scenario scenario = RecordedStart();
  ASSERT_EQ(scenario.handshake.size(), 20u);
  RequestSenseBodies(scenario);
  AddSteps(scenario, Cycles(1, 12));
  const Outcome run = RunToEnd(kPlayer, scenario);

  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(run.error_output, "");
  const std::vector<Received> &received = run.received;
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front().port, Port::WellKnown);
  EXPECT_TRUE(std::all_of(received.begin() + 1, received.end(),
                          [](const Received &r) { return r.port == Port::Player; }));
  EXPECT_TRUE(std::all_of(received.begin(), received.end(),
                          [](const Received &r) { return r.nul_terminated; }));
  EXPECT_EQ(TextsOn(received, Port::Player), std::vector<std::string>(12, "(sense_body)"));

  // One request inside each step, after its body sense.
  std::vector<double> senses;
  for (const auto &s : run.sent)
    if (s.text.rfind("(sense_body", 0) == 0) senses.push_back(s.at);
  ASSERT_EQ(senses.size(), 12u);
  for (std::size_t i = 0; i < senses.size(); ++i) {
    const double at = received[i + 1].at;
    EXPECT_GT(at, senses[i]);
    if (i + 1 < senses.size()) {
      EXPECT_LT(at, senses[i + 1]);
    }
  }
}

// A whole run, and how long the player took to end after the server's last datagram, as
// the server recorded sending it.
struct SilentEnd {
  Outcome outcome;
  double silent = 0;
};

SilentEnd RunToSilentEnd(const std::string &program, const Scenario &scenario) {
  const Clock::time_point started = Clock::now();  // before the server's own clock starts
  SilentEnd run{RunToEnd(program, scenario), 0};
  const double ended = seconds_since(started);
  if (!run.outcome.sent.empty()) run.silent = ended - run.outcome.sent.back().at;
  return run;
}

TEST(PlayerRun, TakesAboutTwentyCyclesOfSilenceToEnd) {
  Scenario scenario = RecordedStart();
  AddSteps(scenario, Cycles(1, 3));
  const SilentEnd run = RunToSilentEnd(kPlayer, scenario);
  EXPECT_EQ(run.outcome.status, 0);
  ASSERT_TRUE(run.outcome.finished);
  // 20 x 10 ticks of 10 ms: a loaded machine delivers them late, never early. Late ticks
  // and a sanitizer build's slower exit may stretch the 2 s, but not to 2.5 times that.
  EXPECT_GT(run.silent, 1.8);
  EXPECT_LT(run.silent, 5.0);
}

struct FatalCase {
  const char *name;
  Scenario scenario;
  const char *message;
};

std::vector<FatalCase> FatalCases() {
  std::vector<FatalCase> cases;
  {
    Scenario s = RecordedStart();
    s.reply = Scenario::Reply::Custom;
    s.custom_reply = "(error no_more_team_or_player_or_goalie)";
    cases.push_back(
        {"refused", s, "BasePlayer::SendInitializeMessage -> Can't get init massage !"});
  }
  {
    Scenario s = RecordedStart();
    s.handshake.at(0) = "(server_param (goal_width 14.02) (ball_decay 0.94))";
    cases.push_back({"blank between groups", s, "Parse_ParamMessage -> syntax error !"});
  }
  {
    Scenario s = RecordedStart();
    s.handshake.at(1) = "(player_param (no_such_key 1))";
    cases.push_back({"unknown key", s, "Parse_ParamMessage -> syntax error !"});
  }
  {
    Scenario s = RecordedStart();
    s.handshake.at(5) = "(player_type (id 18)(player_speed_max 1.05))";
    cases.push_back({"type out of range", s, "Parse_PlayerType -> syntax error !"});
  }
  {
    Scenario s = RecordedStart();
    s.handshake.resize(10);  // eight of the eighteen types never come
    cases.push_back(
        {"types missing", s, "BasePlayer::SendInitializeMessage -> Wait massage failed !"});
  }
  return cases;
}

TEST(PlayerHandshake, FaultsEndThePlayerWithStatusOne) {
  for (const FatalCase &c : FatalCases()) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunToEnd(kPlayer, c.scenario);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_output,
              std::string("Quorvex CRITICAL ERROR: ") + c.message + "\nPROGRAM TERMINATED !!!\n");
  }
}

TEST(PlayerHandshake, NoReplyEndsThePlayerAfterAboutFiveSeconds) {
  Scenario silent;
  silent.reply = Scenario::Reply::None;
  ScriptedServer server(silent);
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(server.Start());
  ChildProcess player;
  ASSERT_TRUE(player.Start(kPlayer, Args(server), kFormationDir));
  EXPECT_EQ(player.Wait(kRunTimeout), 1);
  const double ended = seconds_since(started);
  // From its init, when the server recorded it: the player's start-up, slow on a loaded
  // machine, is not part of the wait.
  const std::vector<Received> received = server.received();
  ASSERT_FALSE(received.empty());
  const double waited = ended - received.front().at;
  // 100 pauses of 50 ms, each of which a loaded machine can only lengthen.
  EXPECT_GT(waited, 4.5);
  EXPECT_LT(waited, 10.0);
  EXPECT_EQ(player.Stderr(),
            "Quorvex CRITICAL ERROR: BasePlayer::SendInitializeMessage -> Wait massage failed !\n"
            "PROGRAM TERMINATED !!!\n");
}

// Asked for its beliefs, the player writes them to the named file, one line per decision,
// under a header naming it; a file it cannot write ends it before it plays.
TEST(PlayerRun, WritesItsBeliefsWhenAsked) {
  const TempDir dir("quorvex-beliefs");
  ASSERT_TRUE(dir.made());
  const std::string path = dir / "beliefs.txt";
  Scenario scenario = RecordedStart();
  AddSteps(scenario, Cycles(1, 8));
  ScriptedServer server(scenario);
  ASSERT_TRUE(server.Start());
  ChildProcess player;
  ASSERT_TRUE(player.Start(kPlayer, Args(server, {"-belief_log", path}), kFormationDir));
  EXPECT_EQ(player.Wait(kRunTimeout), 0) << player.Stderr();
  server.Stop();

  std::FILE *file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char line[256];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, file)) lines.emplace_back(line);
  std::fclose(file);
  ASSERT_EQ(lines.size(), 2u + 8u);
  EXPECT_EQ(lines[0], "# quorvex beliefs: team Quorvex side l unum 1\n");
  for (int i = 0; i < 8; ++i) {
    int cycle = -1, substep = -1;
    ASSERT_EQ(std::sscanf(lines[2 + i].c_str(), "%d %d", &cycle, &substep), 2) << lines[2 + i];
    EXPECT_EQ(cycle, i + 1);
    EXPECT_EQ(substep, 0);
  }

  ScriptedServer other(RecordedStart());
  ASSERT_TRUE(other.Start());
  ChildProcess refused;
  ASSERT_TRUE(refused.Start(kPlayer, Args(other, {"-belief_log", path + "/x"}), kFormationDir));
  EXPECT_EQ(refused.Wait(kRunTimeout), 1);
  EXPECT_EQ(refused.Stderr(), "Quorvex CRITICAL ERROR: Can't write the belief log \"" + path +
                                  "/x\"\nPROGRAM TERMINATED !!!\n");
}

// The probe player's body action names the step and the tick it decided on.
struct Decision {
  int cycle, sub_step, tick;
};

std::vector<Decision> Decisions(const std::vector<Received> &received) {
  std::vector<Decision> decisions;
  for (const Received &r : received) {
    Decision d{};
    if (std::sscanf(r.text.c_str(), "(turn %d %d %d)", &d.cycle, &d.sub_step, &d.tick) == 3)
      decisions.push_back(d);
  }
  return decisions;
}

// On the event clock too: it sleeps through the ticks but counts them, and decides on the
// third, never sooner than two intervals after the body sense.
TEST(PlayerClock, DecidesOnceEachStepOnTheThirdTickAndSendsInOrder) {
  for (const std::vector<std::string> &clock :
       {std::vector<std::string>{}, std::vector<std::string>{"-event_clock", "on"}}) {
    SCOPED_TRACE(clock.empty() ? "tick clock" : "event clock");
    Scenario scenario = RecordedStart();
    RequestSenseBodies(scenario);
    AddSteps(scenario, Cycles(1, 8));
    const Outcome run = RunToEnd(kProbe, scenario, kRunTimeout, clock);
    ASSERT_EQ(run.status, 0) << run.error_output;

    std::vector<std::string> expected;
    for (int cycle = 1; cycle <= 8; ++cycle) {
      expected.push_back("(turn " + std::to_string(cycle) + " 0 3)");
      expected.insert(expected.end(), {"(turn_neck 0)", "(say probe)", "(change_view normal high)",
                                       "(sense_body)"});
    }
    EXPECT_THAT(TextsOn(run.received, Port::Player), ElementsAreArray(expected));

    std::vector<double> senses, turns;
    for (const Sent &s : run.sent)
      if (s.text.rfind("(sense_body", 0) == 0) senses.push_back(s.at);
    for (const Received &r : run.received)
      if (r.text.rfind("(turn ", 0) == 0) turns.push_back(r.at);
    ASSERT_EQ(turns.size(), senses.size());
    for (std::size_t k = 0; k < turns.size(); ++k) EXPECT_GE(turns[k] - senses[k], 0.02) << k;
  }
}

TEST(PlayerClock, WhileTheClockStandsStillDecidesOnTheFirstTickOfEachSubStep) {
  Scenario scenario = RecordedStart("before_kick_off");
  AddSteps(scenario, {0, 0, 0, 0, 0});
  const Outcome run = RunToEnd(kProbe, scenario);
  ASSERT_EQ(run.status, 0) << run.error_output;

  const std::vector<Decision> decisions = Decisions(run.received);
  ASSERT_EQ(decisions.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(decisions[i].cycle, 0);
    EXPECT_EQ(decisions[i].sub_step, i + 1);
    EXPECT_EQ(decisions[i].tick, 1);
  }
}

// A synchronous server: its parameters say so.
Scenario SynchronousStart() {
  Scenario scenario = RecordedStart();
  scenario.synchronous = true;
  std::string &params = scenario.handshake.at(0);
  const std::string from = "(synch_mode 0)";
  params.replace(params.find(from), from.size(), "(synch_mode 1)");
  return scenario;
}

// Every think is answered with the step's decision, then done; a think of a step whose body
// sense never came has nothing to decide. No clock ticks: the probe names tick 0.
TEST(PlayerSynchronous, AsksForSightsInStepThenAnswersEachThinkWithItsDecisionAndDone) {
  Scenario scenario = SynchronousStart();
  scenario.step_ms = 0;
  AddSteps(scenario, {1, 2, 3, 4});
  scenario.steps[2].send_sense = false;
  const Outcome run = RunToEnd(kProbe, scenario);
  ASSERT_EQ(run.status, 0) << run.error_output;
  EXPECT_TRUE(run.finished);

  std::vector<std::string> expected = {"(synch_see)"};
  for (const int cycle : {1, 2, 4}) {
    expected.push_back("(turn " + std::to_string(cycle) + " 0 0)");
    expected.insert(expected.end(),
                    {"(turn_neck 0)", "(say probe)", "(change_view normal high)", "(done)"});
    if (cycle == 2) expected.push_back("(done)");
  }
  EXPECT_THAT(TextsOn(run.received, Port::Player), ElementsAreArray(expected));
}

// A cycle of a synchronous server may last as long as it waits for its slowest player:
// longer than the twenty cycles of real time the player waits, but never longer than twice
// the server's longest wait (1.25 s), after which the player takes the server for gone.
TEST(PlayerSynchronous, WaitsThroughASlowCycleAndEndsOnceTheServerIsGone) {
  Scenario scenario = SynchronousStart();
  scenario.step_ms = 2200;
  AddSteps(scenario, {1, 2, 3});
  const SilentEnd run = RunToSilentEnd(kProbe, scenario);
  EXPECT_EQ(run.outcome.status, 0) << run.outcome.error_output;
  ASSERT_TRUE(run.outcome.finished);
  int decisions = 0;
  for (const Received &r : run.outcome.received) decisions += r.text.rfind("(turn ", 0) == 0;
  EXPECT_EQ(decisions, 3);
  EXPECT_GT(run.silent, 2.4);
  EXPECT_LT(run.silent, 6.0);
}

TEST(PlayerSynchronous, RefusesTheExternalTimerARealTimeClock) {
  ScriptedServer server(SynchronousStart());
  ASSERT_TRUE(server.Start());
  ChildProcess player;
  ASSERT_TRUE(player.Start(kPlayer, Args(server, {"-use_external_timer", "on"}), kFormationDir));
  EXPECT_EQ(player.Wait(kRunTimeout), 1);
  EXPECT_EQ(player.Stderr(),
            "Quorvex CRITICAL ERROR: The server plays synchronously: the external timer, a "
            "real-time clock, cannot drive the player (use_external_timer off)\nPROGRAM "
            "TERMINATED !!!\n");
}

TEST(PlayerSafety, IgnoresDatagramsFromAnyoneButTheServer) {
  Scenario scenario = RecordedStart();
  AddSteps(scenario, Cycles(1, 6));
  // A stranger on the same host claims a much later cycle and offers itself as the server.
  scenario.steps[2].extras.push_back({40, test_server::SenseBody(500, "high", "normal", {}), true});
  const Outcome run = RunToEnd(kProbe, scenario);
  ASSERT_EQ(run.status, 0) << run.error_output;

  EXPECT_THAT(TextsOn(run.received, Port::Foreign), IsEmpty());
  std::vector<int> cycles;
  for (const Decision &d : Decisions(run.received)) cycles.push_back(d.cycle);
  EXPECT_EQ(cycles, Cycles(1, 6));
}

// A stretch of a real game as the server sent it: every sight, hear, fullstate and body
// sense is read without harm and the player ends normally.
TEST(PlayerRun, PlaysThroughRecordedTraffic) {
  const Outcome run =
      RunToEnd(kPlayer, test_server::ReplayScenario(kRecording, 60), kRunTimeout + 6);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error_output, "");
  EXPECT_TRUE(run.finished);
}

// The launcher with one player: the goalie, under the given team name; Ctrl-C stops it.
TEST(TeamLauncher, StartsTheGoalieFirstAndStopsOnInterrupt) {
  Scenario scenario = RecordedStart();
  AddSteps(scenario, Cycles(1, 100));
  ScriptedServer server(scenario);
  ASSERT_TRUE(server.Start());
  const TempDir run_dir("quorvex-launcher");
  ASSERT_TRUE(run_dir.made());
  const ScopedEnv env({{"QUORVEX_PLAYER", kPlayer},
                       {"QUORVEX_FORMATIONS", kFormationDir},
                       {"QUORVEX_RUN_DIR", run_dir.path()}});
  ChildProcess team;
  ASSERT_TRUE(team.Start(
      std::string(QUORVEX_SOURCE_DIR) + "/start.sh",
      {"-h", "127.0.0.1", "-p", std::to_string(server.port()), "-t", "Orly", "-n", "1"}));
  // First the launcher asks whether a server is there, then the goalie joins.
  ASSERT_TRUE(server.WaitFor([](const auto &r) { return r.size() >= 2; }, kHandshakeTimeout));
  EXPECT_EQ(server.received().at(0).text, "(quorvex_probe)");
  EXPECT_EQ(server.received().at(1).text, "(init Orly (version 8.05) (goalie))");
  // The goalie's own directory holds the formations it loads.
  const std::string goalie_dir = run_dir / "Orly/1/";
  for (const char *file : {"obrona.frm", "atak.frm"})
    EXPECT_EQ(access((goalie_dir + file).c_str(), R_OK), 0) << file;
  team.Signal(SIGINT);
  EXPECT_EQ(team.Wait(kHandshakeTimeout), 0);
  EXPECT_FALSE(server.finished());
}

// Without a server the launcher says so once, with what to do, instead of letting every
// player fail on its own.
TEST(TeamLauncher, SaysInOneLineWhenNoServerAnswers) {
  test_server::Scenario silent;
  silent.reply = test_server::Scenario::Reply::None;
  ScriptedServer quiet(silent);  // a port that takes datagrams and never answers
  ASSERT_TRUE(quiet.Start());
  int closed_port = 0;
  {
    ScriptedServer gone(RecordedStart());  // a port nobody listens on once it stops
    ASSERT_TRUE(gone.Start());
    closed_port = gone.port();
  }
  const ScopedEnv env({{"QUORVEX_PLAYER", kPlayer}, {"QUORVEX_FORMATIONS", kFormationDir}});
  for (const int port : {quiet.port(), closed_port}) {
    ChildProcess team;
    ASSERT_TRUE(team.Start(std::string(QUORVEX_SOURCE_DIR) + "/start.sh",
                           {"-h", "127.0.0.1", "-p", std::to_string(port), "-t", "Orly"}));
    EXPECT_EQ(team.Wait(kRunTimeout), 1) << port;
    const std::string said = team.Stderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_THAT(said, ::testing::HasSubstr("no soccer server answers at 127.0.0.1:" +
                                           std::to_string(port)));
    EXPECT_THAT(said, ::testing::HasSubstr("./match.sh"));
  }
  // No player was started: nothing but the launcher's question reached the server.
  for (const Received &r : quiet.received()) EXPECT_EQ(r.text, "(quorvex_probe)");
}

// A player that fails fails the launcher, which names it.
TEST(TeamLauncher, NamesAFailedPlayerAndEndsWithStatusOne) {
  ScriptedServer server(RecordedStart());
  ASSERT_TRUE(server.Start());
  const TempDir run_dir("quorvex-launcher");
  ASSERT_TRUE(run_dir.made());
  // Empty formation files: the player joins, then ends with status 1.
  const std::string formations = run_dir / "formations";
  std::filesystem::create_directory(formations);
  for (const char *file : {"/obrona.frm", "/atak.frm"})
    std::fclose(std::fopen((formations + file).c_str(), "w"));
  const ScopedEnv env({{"QUORVEX_PLAYER", kPlayer},
                       {"QUORVEX_FORMATIONS", formations},
                       {"QUORVEX_RUN_DIR", run_dir.path()}});
  ChildProcess team;
  ASSERT_TRUE(team.Start(
      std::string(QUORVEX_SOURCE_DIR) + "/start.sh",
      {"-h", "127.0.0.1", "-p", std::to_string(server.port()), "-t", "Orly", "-n", "1"}));
  EXPECT_EQ(team.Wait(kRunTimeout), 1);
  EXPECT_THAT(
      team.Stderr(),
      ::testing::ContainsRegex("start.sh: Orly player 1 \\(process [0-9]+\\) ended with status 1"));
}

TEST(TeamLauncher, RefusesBadArguments) {
  for (const std::vector<std::string> &args : {std::vector<std::string>{"-n", "12"},
                                               {"-n", "0"},
                                               {"-p", "x"},
                                               {"-t", "a b"},
                                               {"-q"},
                                               {"-c", "sundial"},
                                               {"-e", "-c", "event"}}) {
    ChildProcess team;
    ASSERT_TRUE(team.Start(std::string(QUORVEX_SOURCE_DIR) + "/start.sh", args));
    EXPECT_EQ(team.Wait(kHandshakeTimeout), 2);
  }
}

}  // namespace
