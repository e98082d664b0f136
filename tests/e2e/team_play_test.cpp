// The team's play seen from outside: the real player program against the scripted server,
// which shows it composed sights of chosen situations and records what it answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/player_run.h"
#include "foundation/angles.h"
#include "foundation/vector.h"
#include "support/sight_composer.h"
#include "support/temp_dir.h"
#include "team/formation.h"
#include "test_server/scripted_server.h"

namespace {

using e2e::Args;
using e2e::ByStep;
using e2e::kFormationDir;
using e2e::kPlayer;
using e2e::kRunTimeout;
using e2e::RecordedStart;
using e2e::RequestSenseBodies;
using sight_composer::ComposeSight;
using sight_composer::Pose;
using sight_composer::Scene;
using test_server::Received;
using test_server::Scenario;
using test_server::ScriptedServer;
using test_server::Sent;
using test_server::Step;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char *kTeam = "Quorvex";

// Within a step the referee speaks first, then the sight comes, both well before the
// decision on the third tick (20 to 30 ms after the body sense).
constexpr int kHearDelayMs = 2;
constexpr int kSightDelayMs = 5;
// Time for the last step's decision to reach the server before the player is stopped: 30 ms
// on an idle machine, much longer on a loaded one. The player sends nothing more until it
// ends itself, 20 silent cycles later, so a long grace adds nothing that could be misread.
constexpr double kLastDecisionGrace = 1.0;

// The own localisation and the ball carry the sight's quantisation, about a degree.
constexpr float kTurnTolerance = 3;
// Commands carry two decimals.
constexpr float kTextTolerance = 0.006f;

// What the player sent in one run, step by step.
struct Record {
  std::optional<int> status;  // unset: still playing when the script ended, then stopped
  std::string error_output;
  std::vector<std::vector<std::string>> steps;  // what reached the player port in each step
};

// Each step from first on holds the next until the player has answered it.
void AwaitAnswers(Scenario &scenario, std::size_t first) {
  for (std::size_t k = first; k < scenario.steps.size(); ++k)
    scenario.steps[k].awaits_answer = true;
}

// Runs the player through the scenario and stops it once the script has ended.
Record Play(const Scenario &scenario, const std::vector<std::string> &options = {},
            const std::string &workdir = kFormationDir) {
  Record run;
  ScriptedServer server(scenario);
  if (!server.Start()) {
    ADD_FAILURE() << "the scripted server did not start";
    return run;
  }
  ChildProcess player;
  if (!player.Start(kPlayer, Args(server, options), workdir)) {
    ADD_FAILURE() << "the player did not start";
    return run;
  }
  EXPECT_TRUE(server.WaitFor([&server](const auto &) { return server.finished(); }, kRunTimeout));
  run.status = player.Wait(kLastDecisionGrace);
  server.Stop();
  run.error_output = player.Stderr();
  run.steps = ByStep(server.sent(), server.received());
  EXPECT_EQ(run.steps.size(), scenario.steps.size());
  return run;
}

void ExpectStillPlaying(const Record &run) {
  EXPECT_EQ(run.status, std::nullopt) << "the player ended by itself";
  EXPECT_EQ(run.error_output, "");
}

// The player with this number on the left side.
Scenario LeftPlayer(int unum, const std::string &play_mode = "play_on") {
  Scenario scenario = RecordedStart(play_mode);
  scenario.side = 'l';
  scenario.unum = unum;
  return scenario;
}

// A step at cycle in which the player sees the scene from pose (and hears the referee's
// call, when one is given) before it decides.
Step SeeingStep(int cycle, const Pose &pose, const Scene &scene,
                AngleDeg half_view = sight_composer::kNormalView, const std::string &call = "") {
  Step step{cycle, {}, {}, true};
  if (!call.empty())
    step.extras.push_back(
        {kHearDelayMs, "(hear " + std::to_string(cycle) + " referee " + call + ")"});
  step.extras.push_back({kSightDelayMs, ComposeSight(cycle, pose, scene, half_view)});
  return step;
}

// Steps at cycles first, first + 1, ..., each with the same sight.
void AddSeeingSteps(Scenario &scenario, int first, int count, const Pose &pose,
                    const Scene &scene) {
  for (int cycle = first; cycle < first + count; ++cycle)
    scenario.steps.push_back(SeeingStep(cycle, pose, scene));
}

// The body action among a step's commands, with its numbers.
struct Action {
  std::string word;  // turn, dash, kick, catch or move
  float first = 0;
  float second = 0;
};

std::optional<Action> BodyAction(const std::vector<std::string> &texts) {
  for (const std::string &text : texts) {
    char word[16] = "";
    Action action;
    if (std::sscanf(text.c_str(), "(%15[a-z_] %f %f)", word, &action.first, &action.second) < 2)
      continue;
    action.word = word;
    for (const char *body : {"turn", "dash", "kick", "catch", "move"})
      if (action.word == body) return action;
  }
  return std::nullopt;
}

int CountMoves(const std::vector<std::string> &texts) {
  return static_cast<int>(std::count_if(
      texts.begin(), texts.end(), [](const std::string &t) { return t.rfind("(move ", 0) == 0; }));
}

Formation LoadFormation(const char *file) {
  Formation formation(4, 4);
  EXPECT_EQ(formation.Load((kFormationDir + "/" + file).c_str()), 0) << file;
  return formation;
}

AngleDeg HalfView(const std::string &width) {
  if (width == "wide") return sight_composer::kWideView;
  if (width == "narrow") return sight_composer::kNarrowView;
  return sight_composer::kNormalView;
}

// --- Before kick-off ---

struct KickOffCase {
  int unum;
  const char *width;  // the view the body senses report
};

// With the clock stopped every body sense is a sub-step of cycle 0: the player keeps still
// for two sub-steps, then moves once to its defence place for a ball on the centre spot and asks
// for the normal view unless it has it already.
TEST(TeamPlayBeforeKickOff, MovesOnceToItsDefencePlaceOnTheThirdSubStep) {
  const Formation defence = LoadFormation("obrona.frm");
  const KickOffCase cases[] = {{2, "wide"}, {6, "normal"}, {9, "wide"}, {11, "wide"}};
  for (const KickOffCase &c : cases) {
    SCOPED_TRACE("player " + std::to_string(c.unum) + ", " + c.width + " view");
    Vector place = defence.GetPPos(c.unum - 1, 0, 0);
    if (place.x >= 0) place.x = -0.5f;
    Scenario scenario = LeftPlayer(c.unum, "before_kick_off");
    const Pose pose{place, 0, 0, {}};
    const Scene scene{sight_composer::Ball{{0, 0}, Vector()}, {}};
    for (int sub_step = 1; sub_step <= 6; ++sub_step) {
      Step step = SeeingStep(0, pose, scene, HalfView(c.width));
      step.sense_text = test_server::SenseBody(0, "high", c.width, {});
      scenario.steps.push_back(step);
    }
    AwaitAnswers(scenario, 2);
    const Record run = Play(scenario);
    ExpectStillPlaying(run);
    ASSERT_EQ(run.steps.size(), 6u);

    EXPECT_THAT(run.steps[0], IsEmpty());
    EXPECT_THAT(run.steps[1], IsEmpty());
    const std::vector<std::string> &third = run.steps[2];
    ASSERT_FALSE(third.empty());
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(third[0].c_str(), "(move %f %f)", &x, &y), 2) << third[0];
    EXPECT_LT(x, 0);
    EXPECT_NEAR(x, place.x, kTextTolerance);
    EXPECT_NEAR(y, place.y, kTextTolerance);
    const std::vector<std::string> rest(third.begin() + 1, third.end());
    if (std::string(c.width) == "normal") {
      EXPECT_THAT(rest, IsEmpty());
    } else {
      EXPECT_THAT(rest, ElementsAre("(change_view normal high)"));
    }
    for (std::size_t k = 3; k < run.steps.size(); ++k) EXPECT_EQ(CountMoves(run.steps[k]), 0) << k;
  }
}

// --- Play on: who goes for the ball ---

// Player 8, the left centre midfielder, 6 m short of the halfway line on the left; the ball
// lies 28.5 m away towards the own goal, on a node of the formations' grid.
const Vector kMe(-6, -20);
const Vector kBall(-26.25f, 0);

struct ChaseCase {
  const char *name;
  AngleDeg body_off_ball;  // the body's direction less the direction to the ball
  bool dashes;             // facing the ball within the turning threshold of 5 degrees
};

// From its second step on (its first sight comes before it has ever decided, so it is not
// read) the player heads for a target that lies off_target degrees off its body: a dash
// when it faces it, else the turn that takes it there.
void ExpectHeadsFor(const Record &run, AngleDeg off_target, bool dashes) {
  for (std::size_t k = 1; k < run.steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    const std::optional<Action> action = BodyAction(run.steps[k]);
    ASSERT_TRUE(action.has_value());
    if (dashes) {
      EXPECT_EQ(action->word, "dash");
      EXPECT_GT(action->first, 0);
    } else {
      EXPECT_EQ(action->word, "turn");
      EXPECT_NEAR(action->first, -off_target, kTurnTolerance);
    }
  }
}

// Nearest to the ball (the one teammate in view stands farther from it), the player runs
// for it: it turns while the ball is off its body direction, dashes once it faces it.
TEST(TeamPlayOn, TheNearestPlayerGoesForTheBall) {
  const AngleDeg to_ball = (kBall - kMe).dir();  // atan2(20, -20.25) = 135.4
  const ChaseCase cases[] = {{"ball 35 degrees off", -35, false},
                             {"ball -35 degrees off", 35, false},
                             {"ball ahead", 1, true}};
  for (const ChaseCase &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario = LeftPlayer(8);
    // Number 10 stands 34.5 m from the ball, in view in every case.
    const Scene scene{sight_composer::Ball{kBall, Vector()}, {{kTeam, 10, {-50, 25}, false}}};
    AddSeeingSteps(scenario, 1, 4, Pose{kMe, to_ball + c.body_off_ball, 0, {}}, scene);
    AwaitAnswers(scenario, 1);
    const Record run = Play(scenario);
    ExpectStillPlaying(run);
    ASSERT_EQ(run.steps.size(), 4u);

    ExpectHeadsFor(run, c.body_off_ball, c.dashes);
  }
}

struct KickableCase {
  const char *name;
  Pose pose;
};

// A ball at rest 0.6 m straight ahead lies within the kickable area (0.3 + 0.085 + 0.7 m):
// far from the opponents' goal the player plays it on, near it the player shoots, and
// either way its first command with the ball is a kick.
TEST(TeamPlayOn, APlayerWithTheBallAtItsFeetKicksIt) {
  const KickableCase cases[] = {
      {"midfield, nobody near", {{-10, 5}, 0, 0, {}}},
      {"12.5 m in front of their goal", {{40, 3}, 0, 0, {}}},
  };
  for (const KickableCase &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario = LeftPlayer(8);
    const Scene scene{sight_composer::Ball{c.pose.pos + Vector(0.6f, 0), Vector()}, {}};
    AddSeeingSteps(scenario, 1, 3, c.pose, scene);
    AwaitAnswers(scenario, 1);
    const Record run = Play(scenario);
    ExpectStillPlaying(run);
    ASSERT_EQ(run.steps.size(), 3u);

    const std::optional<Action> action = BodyAction(run.steps[1]);
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(action->word, "kick");
    EXPECT_GT(action->first, 0);
    EXPECT_LE(action->first, 100);
  }
}

struct PlaceCase {
  const char *name;
  AngleDeg body_off_place;  // the body's direction less the direction to the place
  bool dashes;
};

// Number 4 stands 0.9 m from the ball and no opponent is about: the team has the ball, so
// the player leaves it to him and makes for its attacking formation place for that ball.
TEST(TeamPlayOn, AWideOpenTeammateOnTheBallSendsThePlayerToItsPlace) {
  const Formation attack = LoadFormation("atak.frm");
  // Player 8 with the ball at (-26.25, 0), a node of the grid: (-13, -9).
  const Vector place = attack.GetPPos(8 - 1, kBall.x, kBall.y);
  const AngleDeg to_place = (place - kMe).dir();  // atan2(11, -7) = 122.5
  // Chasing would head for 135.4, the defence place (-29, -6.5) for 149.6: both are more
  // than the tolerance away from each case's answer.
  const PlaceCase cases[] = {{"facing its place", 1, true}, {"place -37 degrees off", 37, false}};
  for (const PlaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario = LeftPlayer(8);
    const Scene scene{sight_composer::Ball{kBall, Vector()}, {{kTeam, 4, {-27, 0.5f}, false}}};
    AddSeeingSteps(scenario, 1, 4, Pose{kMe, to_place + c.body_off_place, 0, {}}, scene);
    AwaitAnswers(scenario, 1);
    const Record run = Play(scenario);
    ExpectStillPlaying(run);
    ASSERT_EQ(run.steps.size(), 4u);

    ExpectHeadsFor(run, c.body_off_place, c.dashes);
  }
}

// --- The goalie ---

// Its first decision takes the goalie home; a slow ball coming within its reach is
// caught; once the referee has called the catch the goalie moves, once, to a free spot of
// its penalty area, on the side the cycle's parity picks.
TEST(TeamPlayGoalie, CatchesASlowBallThenMovesWithinItsArea) {
  const Vector home(-49.5f, 0);
  const Pose at_home{home, 0, 0, {}};
  // 1.02 m ahead at atan2(-0.2, 1) = -11.3 degrees, within the catchable 1.2 m, rolling
  // towards the goalie at 0.3 m per cycle.
  const sight_composer::Ball coming{{-48.5f, -0.2f}, Vector(-0.3f, 0.05f)};
  const sight_composer::Ball held{{-49, 0}, Vector()};
  for (const int first_cycle : {1, 10}) {
    SCOPED_TRACE("from cycle " + std::to_string(first_cycle));
    Scenario scenario = LeftPlayer(1);
    scenario.steps.push_back(Step{first_cycle, {}, {}, true});
    // The goalie narrowed its view at home.
    const AngleDeg narrow = sight_composer::kNarrowView;
    scenario.steps.push_back(SeeingStep(first_cycle + 1, at_home, Scene{coming, {}}, narrow));
    scenario.steps.push_back(
        SeeingStep(first_cycle + 2, at_home, Scene{held, {}}, narrow, "goalie_catch_ball_l"));
    for (int cycle = first_cycle + 3; cycle <= first_cycle + 5; ++cycle)
      scenario.steps.push_back(SeeingStep(cycle, at_home, Scene{held, {}}, narrow));
    // Going home, the catch and the move after the call; the other steps stay empty.
    for (const std::size_t k : {0, 1, 3}) scenario.steps[k].awaits_answer = true;
    const Record run = Play(scenario, {"-goalie", "on"});
    ExpectStillPlaying(run);
    ASSERT_EQ(run.steps.size(), 6u);

    EXPECT_THAT(run.steps[0], ElementsAre("(move -49.50 0.00)", "(change_view narrow high)"));
    const std::optional<Action> caught = BodyAction(run.steps[1]);
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->word, "catch");
    EXPECT_NEAR(caught->first, (coming.pos - home).dir(), kTurnTolerance);

    // Nothing moves in the step of the call itself; the step after it moves.
    EXPECT_EQ(CountMoves(run.steps[2]), 0);
    const std::optional<Action> moved = BodyAction(run.steps[3]);
    ASSERT_TRUE(moved.has_value());
    ASSERT_EQ(moved->word, "move");
    // x = -52.5 + 5 + (0 .. 8), |y| = 2 .. 6, y negative in odd cycles.
    const float x = moved->first, y = moved->second;
    EXPECT_GE(x, -47.5f);
    EXPECT_LE(x, -39.5f);
    EXPECT_FLOAT_EQ(x + 47.5f, std::round(x + 47.5f));
    EXPECT_GE(std::fabs(y), 2);
    EXPECT_LE(std::fabs(y), 6);
    EXPECT_FLOAT_EQ(y, std::round(y));
    const bool odd = scenario.steps[3].cycle % 2 != 0;
    EXPECT_EQ(y < 0, odd) << "cycle " << scenario.steps[3].cycle;
    EXPECT_EQ(CountMoves(run.steps[4]) + CountMoves(run.steps[5]), 0);
  }
}

// --- Modes in which the referee has the game ---

struct QuietCase {
  const char *call;
  bool requests_senses;  // the server does not send body senses every cycle
  bool quiet;
};

// After a call that leaves the game to the referee (a foul, a penalty, a back pass) a field
// player sends nothing but its body-sense requests, whatever it sees. The play-on call,
// with the same sights, shows what it would have done.
TEST(TeamPlayRefereesModes, AFieldPlayerKeepsStillWhileTheRefereeHasTheGame) {
  const QuietCase cases[] = {
      {"foul_charge_l", false, true},  {"penalty_kick_l", true, true},
      {"penalty_kick_r", false, true}, {"back_pass_r", false, true},
      {"play_on", false, false},
  };
  const AngleDeg to_ball = (kBall - kMe).dir();
  const Pose pose{kMe, to_ball - 35, 0, {}};
  const Scene scene{sight_composer::Ball{kBall, Vector()}, {}};
  for (const QuietCase &c : cases) {
    SCOPED_TRACE(c.call);
    Scenario scenario = LeftPlayer(8);
    if (c.requests_senses) RequestSenseBodies(scenario);
    scenario.steps.push_back(Step{1, {}, {}, true});
    scenario.steps.push_back(SeeingStep(2, pose, scene, sight_composer::kNormalView, c.call));
    AddSeeingSteps(scenario, 3, 3, pose, scene);
    if (c.requests_senses) {
      AwaitAnswers(scenario, 0);
    } else if (!c.quiet) {
      AwaitAnswers(scenario, 1);
    }
    const Record run = Play(scenario);
    ExpectStillPlaying(run);
    ASSERT_EQ(run.steps.size(), 5u);

    const std::vector<std::string> requests =
        c.requests_senses ? std::vector<std::string>{"(sense_body)"} : std::vector<std::string>{};
    EXPECT_EQ(run.steps[0], requests);
    for (std::size_t k = 1; k < run.steps.size(); ++k) {
      SCOPED_TRACE("step " + std::to_string(k));
      if (c.quiet) {
        EXPECT_EQ(run.steps[k], requests);
      } else {
        EXPECT_TRUE(BodyAction(run.steps[k]).has_value());
      }
    }
  }
}

// --- Start-up ---

struct MissingCase {
  const char *name;
  std::vector<const char *> present;
  const char *missing;
};

// Without its formations the player cannot play: it ends right after the handshake with
// the fatal report naming the first file it could not load.
TEST(TeamPlayStart, MissingFormationFilesEndThePlayer) {
  const MissingCase cases[] = {
      {"no formation at all", {}, "obrona.frm"},
      {"defence only", {"obrona.frm"}, "atak.frm"},
  };
  for (const MissingCase &c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir("quorvex-formations");
    ASSERT_TRUE(dir.made());
    for (const char *file : c.present)
      std::filesystem::copy_file(kFormationDir + "/" + file, dir / file);
    Scenario scenario = LeftPlayer(6);
    scenario.steps.push_back(Step{1, {}, {}, true});
    const Record run = Play(scenario, {}, dir.path());

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_output,
              std::string("Quorvex CRITICAL ERROR: Can't load formation file \"") + c.missing +
                  "\"!\nPROGRAM TERMINATED !!!\n");
    ASSERT_EQ(run.steps.size(), 1u);
    EXPECT_THAT(run.steps[0], IsEmpty());
  }
}

}  // namespace
