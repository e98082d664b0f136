// The team's own player fed what a damaged or leaping server can send, through the dispatch
// every datagram goes through: each step costs bounded work, the model keeps finite numbers
// it can stand by, and what the player sends next carries only finite numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "action/say_codec.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/sight_composer.h"
#include "team/my_player.h"
#include "world/base_model.h"
#include "world/fullstate_history.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace sc = sight_composer;

// The player stands looking up the field, the ball lies still 2.2 m away, and players stand
// near it and beyond 31 m of it, where a known player's confidence grows while unseen.
const sc::Pose kPose{Vector(-20, 0), 0, 0, Vector()};
const Vector kBall(-18, 1);
const sc::Scene kScene{sc::Ball{kBall, std::nullopt},
                       {{"Quorvex", 7, Vector(-10, 5)},
                        {"Quorvex", 9, Vector(15, -12)},
                        {"Rival", 4, Vector(-5, -3)},
                        {"Rival", 10, Vector(20, 8)},
                        {"Rival", 11, Vector(30, 0)}}};

std::string sense(const std::string &cycle, const std::string &stamina = "7000 1",
                  const std::string &speed = "0 0") {
  return "(sense_body " + cycle + " (view_mode high normal) (stamina " + stamina + ") (speed " +
         speed +
         ") (head_angle 0) (kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) "
         "(change_view 0))";
}
std::string sense(int cycle) { return sense(std::to_string(cycle)); }

// The step's sight with one of its objects as damage makes it.
std::string sight_with(const std::string &object, const std::string &damaged) {
  std::string sight = sc::ComposeSight(3, kPose, kScene);
  const std::size_t at = sight.find(object);
  EXPECT_NE(at, std::string::npos) << object << " in " << sight;
  return at == std::string::npos ? sight : sight.replace(at, object.size(), damaged);
}

// A teammate's say of our format, with its check character.
std::string teammate_says(int cycle, const std::string &records) {
  const std::string body = " " + std::to_string(cycle) + " 7 12 " + records;
  return "(hear " + std::to_string(cycle) + " 30 our 7 \"" + kSayTeamTag + body + " " +
         count_ctrl(body.c_str()) + "\")";
}

bool finite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(std::initializer_list<float> numbers) {
  return std::all_of(numbers.begin(), numbers.end(), [](float x) { return std::isfinite(x); });
}

// The team's player after its handshake as the left side's number 2, not connected: what it
// sends stays in its last action record.
class FedPlayer : public MyPlayer {
 public:
  FedPlayer() {
    if (!HP) CreateHetroPlayers(1);
    ReadInitReply("(init l 2 play_on)");
    CreateModels();
    // The behaviour reads its formations from where it starts.
    char here[PATH_MAX];
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir(QUORVEX_BUILD_DATA), 0);
    CreateBehaviours();
    EXPECT_EQ(chdir(here), 0);
    reset_stamina();
    InitializeField();
  }
};

class DamagedInputTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    player_ = std::make_unique<FedPlayer>();
  }

  void Parse(const std::string &text) { player_->Parse(ExactText(text).data()); }

  // A step as the server gives it: the body sense, the sight, then the clock's ticks up to
  // the decision.
  void Step(int cycle) {
    Parse(sense(cycle));
    Parse(sc::ComposeSight(cycle, kPose, kScene));
    Decide();
  }
  void Decide() {
    for (int tick = 0; tick < CP_interrupts_per_cycle - CP_interrupts_left_to_act; ++tick)
      player_->TimerCallback();
  }

  BaseModel &model() { return *player_->ModelPtr[0]; }

  // Every number of the model is finite, and what it believes of itself and the ball is
  // where they are.
  void ExpectSoundModel(const std::string &what) {
    BaseModel &m = model();
    EXPECT_TRUE(finite(m.pos) && finite(m.vel)) << what;
    EXPECT_TRUE(
        finite({m.conf, m.vel_conf, m.body_ang, m.neck_rel_ang, m.stamina, m.effort, m.recovery}))
        << what;
    if (m.MyConf()) {
      EXPECT_LT(m.pos.dist(kPose.pos), 3) << what;
    }
    if (m.MyVelConf()) {
      EXPECT_LT(m.vel.mod(), 2) << what;
    }
    for (const MobileObject *object : Objects()) {
      EXPECT_TRUE(finite(object->gpos) && finite(object->gvel) && finite(object->hpos) &&
                  finite(object->hvel))
          << what;
      EXPECT_TRUE(finite({object->gconf, object->gvconf, object->hpconf, object->hvconf})) << what;
    }
    if (m.BallPositionValid()) {
      EXPECT_LT(m.Ball->gpos.dist(kBall), 3) << what;
    }
  }

  // What the player sent in its last decision carries only finite numbers.
  void ExpectFiniteCommands(const std::string &what) {
    const Command &sent = *player_->LastAction;
    for (const char *text : {sent.action_command, sent.turn_neck_command, sent.say_command}) {
      EXPECT_THAT(text, Not(HasSubstr("nan"))) << what;
      EXPECT_THAT(text, Not(HasSubstr("inf"))) << what;
    }
    EXPECT_TRUE(finite(
        {sent.action_power, sent.action_angle, sent.action_x, sent.action_y, sent.turn_neck_angle}))
        << what;
  }

  std::vector<const MobileObject *> Objects() {
    std::vector<const MobileObject *> objects{model().Ball};
    for (int i = 0; i < model().num_players; ++i) objects.push_back(&model().Players[i]);
    return objects;
  }

  std::unique_ptr<FedPlayer> player_;
};

// A leap of the server's clock the next body sense confirms is taken: carrying the
// estimates over it costs no more than a few steps, a second time up to a billion cycles
// (years of play; a later cycle is damage) too, and leaves the model sound.
TEST_F(DamagedInputTest, ALeapAheadCostsBoundedWork) {
  Step(1);
  Step(2);
  for (const int leap : {100000000, 1000000000}) {
    SCOPED_TRACE(leap);
    ASSERT_TRUE(model().BallPositionValid());
    const auto start = std::chrono::steady_clock::now();
    Parse(sense(leap));
    Parse(sense(leap + 1));
    Parse(sc::ComposeSight(leap + 1, kPose, kScene));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(player_->CurrentTime, Time(leap + 1, 0));
    EXPECT_LT(took.count(), 1.0);
    Decide();
    ExpectSoundModel("after the leap");
    ExpectFiniteCommands("after the leap");
    Step(leap + 2);
  }
}

// Fields that are no finite number, as a server whose numbers went wrong prints them, or as a
// flipped bit makes them: each message (or its damaged object) is reported and ignored.
TEST_F(DamagedInputTest, FieldsThatAreNoFiniteNumberAreIgnored) {
  const struct {
    const char *what;
    std::string message;
    const char *report;
  } cases[] = {
      {"the nearest flag at a negative NaN", sight_with("((f c) 20 0)", "((f c) -nan 0)"),
       "parsing broken"},
      {"the line at an angle of minus infinity", sight_with("((l r) 72.5 90)", "((l r) 72.5 -inf)"),
       "parsing broken"},
      {"a ball at a direction beyond float", sight_with("((b) 2.2 27)", "((b) 2.2 1e999)"),
       "parsing broken"},
      {"a ball at no distance", sight_with("((b) 2.2 27)", "((b) nan 27)"), "parsing broken"},
      {"a player moving beyond float",
       sight_with("((p \"Rival\" 11) 50 0)", "((p \"Rival\" 11) 50 0 1e999 0 12 0)"),
       "parsing broken"},
      {"infinite stamina, a speed beyond float", sense("3", "inf 1", "1e999 0"), "dropped"},
      {"a speed of negative NaN", sense("3", "7000 1", "-nan 0"), "dropped"},
      {"a cycle that is no number", sense("nan"), "without its cycle"},
      {"a teammate's ball at infinity", teammate_says(3, "A-18.0 1e999 0.9 3.0"), nullptr},
      {"a teammate's ball moving at NaN", teammate_says(3, "B-18.0 1.0 0.9 3.0 -nan 0 0.9"),
       nullptr},
      {"a score of NaN", "(score 3 nan 1)", "no number"},
      {"a fullstate ball faster than a double",
       "(fullstate 3 (pmode play_on) (vmode high normal) (count 0 0 0 0 0 0 0 0) (arm (movable "
       "0) (expires 0) (target 0 0) (count 0)) (score 0 0) ((b) -18 1 1e999 0) ((p l 2 0) -20 0 0 "
       "0 0 0 (stamina 7000 1 1 130600)))",
       nullptr},
      {"a server parameter that is NaN", "(server_param (ball_decay nan))", "illegal"},
      {"a player parameter that is infinite", "(player_param (player_types inf))",
       "without its cycle"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    player_ = std::make_unique<FedPlayer>();
    const float ball_decay = SP_ball_decay;
    const int player_types = PP_player_types;
    FULLSTATE = MP_FullstateTimespace();
    Step(1);
    Step(2);
    ErrorCapture errors;
    // A damaged body sense comes instead of the step's own.
    if (c.message.rfind("(sense_body", 0) != 0) Parse(sense(3));
    Parse(c.message);
    if (c.report) {
      EXPECT_THAT(errors.reports(), Contains(HasSubstr(c.report)));
    }
    Decide();
    ExpectSoundModel(c.what);
    ExpectFiniteCommands(c.what);
    EXPECT_EQ(player_->MyScore, 0);
    EXPECT_EQ(player_->TheirScore, 0);
    EXPECT_EQ(FULLSTATE.frame_counter, 0);
    EXPECT_EQ(SP_ball_decay, ball_decay);
    EXPECT_EQ(PP_player_types, player_types);
    // The next sound step is taken as ever.
    Step(4);
    ExpectSoundModel(c.what);
    EXPECT_TRUE(model().MyConf());
  }
}

}  // namespace
