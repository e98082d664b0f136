// The team's own player fed what a leaping server can send, through the dispatch every
// datagram goes through: each step costs bounded work, the model keeps finite numbers it can
// stand by, and what the player sends next carries only finite numbers.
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

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/parameter_test.h"
#include "support/exact_text.h"
#include "support/sight_composer.h"
#include "team/my_player.h"
#include "world/base_model.h"

namespace {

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

std::string sense(int cycle) {
  return "(sense_body " + std::to_string(cycle) +
         " (view_mode high normal) (stamina 7000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0) "
         "(turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) (change_view 0))";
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
// estimates over it costs no more than a few steps, a second time up to the largest cycles
// too, and leaves the model sound.
TEST_F(DamagedInputTest, ALeapAheadCostsBoundedWork) {
  Step(1);
  Step(2);
  for (const int leap : {100000000, INT_MAX - 2}) {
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

}  // namespace
