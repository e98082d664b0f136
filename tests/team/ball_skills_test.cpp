// The ball skills: the kick for a velocity, kicks to a point by arrival speed and by
// cycles, the hard kick's steps, the pass, the shoot-pass-or-dribble choice, the dribble
// and its follow-up, and what each reports when it cannot kick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "support/error_capture.h"
#include "support/round_numbers.h"
#include "team/team_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr float kPowerTol = 2e-3f;
constexpr float kAngleTol = 2e-2f;

// Kick rates, 0.027 * (1 - 0.25 * |angle| / 180 - 0.25 * gap / 0.7), where the gap is the
// ball's distance less 0.385 (player 0.3 and ball 0.085):
constexpr float kRateTouching = 0.027f;       // touching, straight ahead
constexpr float kRateBeside = 0.018658928f;   // 0.9 m at -90: 0.027 * 0.6910714
constexpr float kRateBehind = 0.016875f;      // 0.735 m at 180: 0.027 * 0.625
constexpr float kRateDribble = 0.020873172f;  // (0.9, +-0.3), 18.43 deg: 0.027 * 0.7730805
constexpr float kNearRadius = 0.735f;         // 0.3 + 0.085 + 0.7 / 2
const Vector kTouching(0.385f, 0);            // the ball at the foot, straight ahead
const Vector kStill;

// The agent is number 2 on the left, at the origin facing +x with the neck straight, still,
// rested, in play on, without a sight this step; the server's default parameters, which are
// the round numbers (support/round_numbers.h) but for the ball's top speed of 2.7. Its type
// is made of them.
class BallSkillsTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    UseRoundNumbers();
    SP_ball_speed_max = 2.7f;
    SP_goal_width = 14.02f;
    HP[player().HPType] = HetroPlayer();
    InMode(PM_Play_On);
    Stand(Vector(0, 0), 0);
  }

  // A fresh decision with the agent at pos: nothing pending, no skill in progress.
  void Stand(Vector pos, AngleDeg body, AngleDeg neck = 0) {
    Localise(pos, body, neck);
    model().stamina = SP_stamina_max;
    model().effort = 1;
    model().recovery = 1;
    player().FirstActionOpSinceLastSight = FALSE;
    pending().clear_types();
    pending().action_power = pending().action_angle = 77;  // stale, to catch a kick not made
    me().cmd = CMD_none;
    me().HKprogres = 0;
    me().HKpos = Vector(-99, -99);
    me().DRprogres = 0;
    me().DRpos = Vector(-99, -99);
    me().DRdashpower = -1;
    errors_.clear();
  }
  // The ball where the model believes it, its velocity known unless vel_known is false.
  void Ball(Vector pos, Vector vel = Vector(), bool vel_known = true) {
    PlaceBall(pos, 1, vel, vel_known ? 1 : 0);
    model().Ball->ektime = Time();  // the kick rate of the new place
  }
  void FreshSight() { player().FirstActionOpSinceLastSight = TRUE; }

  void ExpectKick(float power, AngleDeg angle, const std::string &what) {
    EXPECT_EQ(pending().action_type, CMD_kick) << what;
    EXPECT_NEAR(pending().action_power, power, kPowerTol) << what;
    EXPECT_NEAR(pending().action_angle, angle, kAngleTol) << what;
    EXPECT_TRUE(me().cmd & CMD_kick) << what;
  }
  // The kick that gives a ball lying still at a place of kick rate rate the velocity v.
  void ExpectKickFor(Vector v, float rate, const std::string &what) {
    ExpectKick(v.mod() / rate, v.dir(), what);
  }
  void ExpectNothingSent(const std::string &what) {
    EXPECT_EQ(pending().action_type, CMD_none) << what;
    EXPECT_EQ(me().cmd, CMD_none) << what;
  }

  ErrorCapture errors_;
};

using Skill = std::function<void(MyBehaviour &)>;

// --- The kick for a velocity, through a kick of one cycle ---

TEST_F(BallSkillsTest, KickForVelocityAddsWhatTheBallLacksRelativeToTheBody) {
  struct Case {
    const char *what;
    bool vel_known;
    float power;
    AngleDeg angle;
  };
  // Facing 30 degrees, the ball touching straight ahead, moving by (0.5, 0); the wanted
  // velocity (1.31, 1.08).
  const Case cases[] = {
      // Known velocity: a = (0.81, 1.08), |a| = 1.35, 1.35 / 0.027 = 50; 53.13 - 30.
      {"ball velocity known", true, 50, 23.1301f},
      // Unknown: a = v, |v| = 1.69779, / 0.027 = 62.8812; 39.5031 - 30.
      {"ball velocity unknown", false, 62.8812f, 9.5031f},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 30);
    const Vector ball = Polar2Vector(0.385f, 30);
    Ball(ball, Vector(0.5f, 0), c.vel_known);
    me().PR_kick_to_point_in_steps(ball + Vector(1.31f, 1.08f), 1);
    ExpectKick(c.power, c.angle, c.what);
    EXPECT_THAT(errors_.reports(), testing::IsEmpty()) << c.what;
  }
}

// --- Kick to a point by arrival speed ---

TEST_F(BallSkillsTest, KickToPointLaunchesForTheArrivalSpeed) {
  struct Case {
    const char *what;
    Vector ball, vel, target;
    float power;
    AngleDeg angle;
    int hk_after;
    Reports reports;
  };
  const Vector beside(0, -0.9f);
  const Vector coming(-0.25f, 0);
  const Case cases[] = {
      // Already there: the ball still leaves at the arrival speed, 0.2 * 2.7 = 0.54, along
      // the zero vector's direction (+x): 0.54 / 0.027 = 20; moving by 0.5, 0.04 is added.
      {"0 m, ball still", kTouching, kStill, kTouching, 0.54f / kRateTouching, 0, 0, {}},
      {"0 m, ball moving", kTouching, Vector(0.5f, 0), kTouching, 0.04f / kRateTouching, 0, 0, {}},
      // 0.54 arriving after 20 m needs 1.7497 (0.54 / 0.94^n summed past 20 m).
      {"20 m",
       kTouching,
       kStill,
       kTouching + Vector(12, 16),
       1.7497f / kRateTouching,
       53.1301f,
       0,
       {}},
      // 40 m would need 2.87: capped to 2.7, of which the ball has 0.27; 2.43 / 0.027 = 90.
      {"40 m, too far",
       kTouching,
       Vector(0.27f, 0),
       kTouching + Vector(40, 0),
       90,
       0,
       0,
       {"PR_kick_to_point - can-t kick so hard"}},
      // 20 m from beside: a = 2.0, / 0.018659 = 107 > 100, but 1.7497 / (0.027 * 0.75) =
      // 86.4: the ball goes first to (0.735, 0), a = (0.735, 0.9) - (-0.25, 0) = (0.985,
      // 0.9), |a| = 1.33425, / 0.018659 = 71.507 at 42.418 deg.
      {"20 m from beside: the ball is put in front first",
       beside,
       coming,
       beside + Vector(20, 0),
       71.5074f,
       42.4181f,
       0,
       {}},
      // 40 m from beside: 2.7 / 0.02025 = 133 > 100, so the hard kick's positioning kick,
      // the same kick as above, with the hard kick under way.
      {"40 m from beside: the hard kick takes over",
       beside,
       coming,
       beside + Vector(40, 0),
       71.5074f,
       42.4181f,
       1,
       {"PR_kick_to_point - can-t kick so hard"}},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    Ball(c.ball, c.vel);
    me().PR_kick_to_point(c.target, 0.2f);
    ExpectKick(c.power, c.angle, c.what);
    EXPECT_EQ(me().HKprogres, c.hk_after) << c.what;
    if (c.hk_after != 0) expect_near(me().HKpos, c.target, c.what);
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

TEST_F(BallSkillsTest, KickToPointEndsItsSearchWhateverItIsGiven) {
  struct Case {
    const char *what;
    float fspeed, decay;
    Vector target;
    float power;  // NaN: no kick
    AngleDeg angle;
    Reports reports;
  };
  // The ball touching, moving by (0.27, 0); targets straight ahead.
  const Vector ahead = kTouching + Vector(20, 0);
  const Case cases[] = {
      // A launch speed of 0 never covers the distance; the ball is stopped: 0.27 / 0.027.
      {"no arrival speed", 0, 0.94f, ahead, 10, 180, {}},
      {"no arrival speed, no decay", 0, 1, ahead, 10, 180, {}},
      // Capped at once to 2.7: (2.7 - 0.27) / 0.027 = 90.
      {"arrival faster than any kick",
       2,
       0.94f,
       ahead,
       90,
       0,
       {"PR_kick_to_point - can-t kick so hard"}},
      {"a ball that stops at once",
       0.2f,
       0,
       ahead,
       90,
       0,
       {"PR_kick_to_point - can-t kick so hard"}},
      {"target not a number",
       0.2f,
       0.94f,
       Vector(kNaN, 0),
       kNaN,
       0,
       {"kick_for_velocity - no kick power at kick rate 0.0270"}},
      // Its direction is known all the same: as hard as a kick goes, (2.7 - 0.27) / 0.027.
      {"target infinitely far",
       0.2f,
       0.94f,
       Vector(kInf, 0),
       90,
       0,
       {"PR_kick_to_point - can-t kick so hard"}},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    SP_ball_decay = c.decay;
    Ball(kTouching, Vector(0.27f, 0));
    me().PR_kick_to_point(c.target, c.fspeed);
    if (std::isnan(c.power)) {
      ExpectNothingSent(c.what);
    } else {
      ExpectKick(c.power, c.angle, c.what);
    }
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

TEST_F(BallSkillsTest, NoKickGoesOutWithoutAFinitePower) {
  struct Case {
    const char *what;
    int hk_before;  // a hard kick under way at this step
    Skill skill;
  };
  const Case cases[] = {
      {"kick to point", 0, [](MyBehaviour &b) { b.PR_kick_to_point(Vector(20, 0), 0.2f); }},
      {"kick to the ball's own place", 0,
       [](MyBehaviour &b) { b.PR_kick_to_point(kTouching, 0.2f); }},
      {"kick in steps", 0, [](MyBehaviour &b) { b.PR_kick_to_point_in_steps(Vector(1, 0), 1); }},
      {"hard kick, wind-up", 0, [](MyBehaviour &b) { b.PR_shot(Vector(20, 0)); }},
      {"hard kick, positioning", 2, [](MyBehaviour &b) { b.PR_hard_kick(Vector(20, 0), 2); }},
      // Reach 0: no crossing, and stopping the ball fails too.
      {"hard kick, full power", 1, [](MyBehaviour &b) { b.PR_hard_kick(Vector(20, 0), 1); }},
      {"dribble", 0, [](MyBehaviour &b) { b.PR_dribble_to_point(Vector(30, 0)); }},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    SP_kick_power_rate = 0;  // no kick moves the ball
    Ball(kTouching);
    me().HKprogres = c.hk_before;
    c.skill(me());
    ExpectNothingSent(c.what);
    EXPECT_EQ(me().HKprogres, 0) << c.what << ": no hard kick waits on a kick not made";
    EXPECT_EQ(errors_.reports(), Reports{"kick_for_velocity - no kick power at kick rate 0.0000"})
        << c.what;
  }
}

// --- Kick to a point in a number of cycles ---

TEST_F(BallSkillsTest, KickInStepsSpreadsTheDistanceOverTheCycles) {
  struct Case {
    const char *what;
    int steps;
    float speed;  // the launch speed: 1.94 m over 1, 1.94 or 2.8236 (1.94 * 0.94 + 1)
  };
  const Case cases[] = {
      {"no cycles counts as one", 0, 1.94f},
      {"one cycle", 1, 1.94f},
      {"two cycles", 2, 1},
      {"three cycles", 3, 1.94f / 2.8236f},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    Ball(kTouching);
    me().PR_kick_to_point_in_steps(kTouching + Vector(1.94f, 0), c.steps);
    ExpectKick(c.speed / kRateTouching, 0, c.what);
    EXPECT_EQ(me().HKprogres, 0) << c.what;
    EXPECT_THAT(errors_.reports(), testing::IsEmpty()) << c.what;
  }
}

TEST_F(BallSkillsTest, KickInStepsTooHardHandsOverToTheHardKick) {
  struct Case {
    const char *what;
    Vector vel, target;
    float power;  // of the positioning kick: the ball to (0.735, 0), 0.35 m ahead
  };
  const Case cases[] = {
      {"faster than the ball can go", kStill, kTouching + Vector(5, 0), 0.35f / kRateTouching},
      // v = 2 but a = 2 + 1 = 3 > 2.7; the positioning kick then needs 0.35 + 1.
      {"more than a kick adds", Vector(-1, 0), kTouching + Vector(2, 0), 1.35f / kRateTouching},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    Ball(kTouching, c.vel);
    me().PR_kick_to_point_in_steps(c.target, 1);
    ExpectKick(c.power, 0, c.what);
    EXPECT_EQ(me().HKprogres, 1) << c.what;
    expect_near(me().HKpos, c.target, c.what);
    EXPECT_EQ(errors_.reports(), Reports{"PR_kick_to_point_in_steps - can-t kick so hard"})
        << c.what;
  }
}

// --- The hard kick ---

TEST_F(BallSkillsTest, HardKickWindsTheBallToTheNearerSideOfTheTarget) {
  struct Case {
    const char *what;
    Vector target, ball;
    Vector v;  // wanted ball velocity
    float rate;
    int hk_after;
  };
  // From (0, 0), standing: k = the target's direction at 0.735; the sides are k turned by
  // +-120 degrees.
  const Case cases[] = {
      // Ahead: no turn; sides (-0.3675, +-0.63653); from (0, 0.5) the left one is nearer.
      {"target ahead, ball to the left", Vector(20, 0), Vector(0, 0.5f),
       Vector(-0.3675f, 0.136529f), 0.0225161f /* 0.5 m at 90 deg */, 2},
      // Equally near: the -120 side.
      {"target ahead, sides equally near", Vector(20, 0), kTouching, Vector(-0.7525f, -0.636529f),
       kRateTouching, 2},
      // Within 15 degrees needs no turn either.
      {"target 14 degrees off", Polar2Vector(20, 14), kTouching,
       Polar2Vector(kNearRadius, 14 - 120) - kTouching, kRateTouching, 2},
      // To the left: a turn first, so two cycles, v / 1.94; sides (-0.63653, -0.3675) and
      // (0.63653, -0.3675).
      {"target left, ball ahead", Vector(0, 20), kTouching, Vector(0.251529f, -0.3675f) / 1.94f,
       kRateTouching, 3},
      {"target left, ball behind", Vector(0, 20), Vector(-0.385f, 0),
       Vector(-0.251529f, -0.3675f) / 1.94f, 0.02025f /* behind: 0.027 * 0.75 */, 3},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    Ball(c.ball);
    me().PR_shot(c.target);
    ExpectKickFor(c.v, c.rate, c.what);
    EXPECT_EQ(me().HKprogres, c.hk_after) << c.what;
    expect_near(me().HKpos, c.target, c.what);
    EXPECT_THAT(errors_.reports(), testing::IsEmpty()) << c.what;
  }
}

TEST_F(BallSkillsTest, HardKickTurnsUnlessTheBallWouldBeLost) {
  // Target to the left; a still ball stays at the foot during the turn, one moving away at
  // 1 m a cycle would be 1.385 m off, beyond the kickable 1.085: the positioning kick comes
  // at once, bringing it to (0.735, 0): a = 0.35 - 1.
  Ball(kTouching);
  me().PR_hard_kick(Vector(0, 20), 3);
  EXPECT_EQ(pending().action_type, CMD_turn);
  EXPECT_NEAR(pending().action_angle, 90, kAngleTol);
  EXPECT_EQ(me().cmd & CMD_turn, CMD_turn);
  EXPECT_EQ(me().HKprogres, 2);
  expect_near(me().HKpos, Vector(0, 20));

  Stand(Vector(0, 0), 0);
  Ball(kTouching, Vector(1, 0));
  me().PR_hard_kick(Vector(0, 20), 3);
  ExpectKick(0.65f / kRateTouching, 180, "ball running away");
  EXPECT_EQ(me().HKprogres, 1);

  // 8.5 degrees off needs no turn, even with the ball at rest.
  Stand(Vector(0, 0), 0);
  Ball(kTouching);
  me().PR_hard_kick(Vector(20, 3), 3);
  ExpectKick(0.35f / kRateTouching, 0, "target nearly ahead");
  EXPECT_EQ(me().HKprogres, 1);
  EXPECT_THAT(errors_.reports(), testing::IsEmpty());
}

TEST_F(BallSkillsTest, HardKickFinishesWithFullPowerAlongTheTargetLine) {
  struct Case {
    const char *what;
    int progres;
    Vector ball, vel, target;
    float power;
    AngleDeg angle;
    int hk_after;
    Reports reports;
  };
  const Vector behind(-0.735f, 0);  // kick rate 0.016875, reach 1.6875
  const Case cases[] = {
      // Reach 2.7 round (0.885, 0); up the target line x = 0.385 at y = sqrt(7.29 - 0.25)
      // = 2.6533; a = (-0.5, 2.6533) points at 100.67 degrees.
      {"one crossing",
       1,
       kTouching,
       Vector(0.5f, 0),
       kTouching + Vector(0, 20),
       100,
       100.6719f,
       0,
       {}},
      {"any other step number",
       7,
       kTouching,
       Vector(0.5f, 0),
       kTouching + Vector(0, 20),
       100,
       100.6719f,
       0,
       {}},
      // Round (1.765, 0): crossings at x = 0.0775 and 3.4525, both straight on; the second:
      // a = 3.4525 + 0.735 - 2.5 = +1.6875 (the first would brake the ball at 180).
      {"two crossings", 1, behind, Vector(2.5f, 0), Vector(20, 0), 100, 0, 0, {}},
      // Round (-0.735, 2), 2 m off the line: out of reach, so the ball is stopped:
      // 2 / 0.016875 = 118.52, more than a kick can, which the command layer reports.
      {"no crossing",
       1,
       behind,
       Vector(0, 2),
       Vector(20, 0),
       2 / kRateBehind,
       -90,
       1,
       {"Can't kick that hard"}},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    Ball(c.ball, c.vel);
    me().HKprogres = c.progres;
    me().PR_hard_kick(c.target, c.progres);
    ExpectKick(c.power, c.angle, c.what);
    if (c.power == 100) {
      EXPECT_EQ(pending().action_power, SP_max_power) << c.what << ": exactly";
    }
    EXPECT_EQ(me().HKprogres, c.hk_after) << c.what;
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

// --- Pass ---

TEST_F(BallSkillsTest, PassAimsAtThePassPointNearTheReceiver) {
  const Unum kReceiver = 7;
  Stand(Vector(-10, 0), 0);
  const Vector ball = Vector(-10, 0) + kTouching;
  Ball(ball);
  // Unseen, the receiver is looked for midway between its two formation places.
  const Vector defence = me().FormationPos(kReceiver, me().FormObrona);
  const Vector attack = me().FormationPos(kReceiver, me().FormAtak);
  ASSERT_GT(defence.dist(attack), 1) << "the places must differ to tell them apart";
  const Vector midway = (defence + attack) / 2;
  ASSERT_LT(midway.dist(ball), 25) << "a pass in one kick";

  me().cmd = CMD_say;  // an earlier command of the decision
  const int sent = me().PR_pass_ball_to(kReceiver);
  const Vector aim = me().PR_select_point_to_pass(ball, midway);
  EXPECT_EQ(pending().action_type, CMD_kick);
  EXPECT_NEAR(pending().action_angle, (aim - ball).dir(), kAngleTol) << "unseen";
  EXPECT_TRUE(sent & CMD_kick);
  EXPECT_FALSE(sent & CMD_say) << "only what the pass sent";
  EXPECT_EQ(me().cmd & (CMD_say | CMD_kick), CMD_say | CMD_kick);

  // Seen, where it stands.
  Stand(Vector(-10, 0), 0);
  Ball(ball);
  const Vector seen = ball + Vector(-6, 12);
  Take(me().MySide(), kReceiver, seen);
  me().PR_pass_ball_to(kReceiver);
  EXPECT_EQ(pending().action_type, CMD_kick);
  EXPECT_NEAR(pending().action_angle, (me().PR_select_point_to_pass(ball, seen) - ball).dir(),
              kAngleTol)
      << "seen";

  Stand(Vector(-10, 0), 0);
  Ball(ball);
  EXPECT_EQ(me().PR_pass_ball_to(0), CMD_none);
  ExpectNothingSent("no receiver");
  EXPECT_EQ(errors_.reports(), Reports{"PR_pass_ball_to - no teammate 0"});
}

// --- Shoot, pass or dribble near the goal ---

struct ShotCase {
  const char *name;
  float distance;         // of the ball from the goal, straight in front of it
  AngleDeg opponents[4];  // seen from the ball, 8 m away; NaN: none
  bool pressed;           // an opponent 1.5 m behind the player
  int point;              // 1..6 along the goal mouth, from -y
  bool shoots;
};

class ShotDribblePassTest : public BallSkillsTest, public testing::WithParamInterface<ShotCase> {};

// The shot points lie at y = -7.01 + k * 2.00286; seen from the ball, their clearances:
const ShotCase kShotCases[] = {
    // 15 m: points at -18.46, -11.33, -3.82, 3.82, 11.33, 18.46 degrees, the opponent at
    // -21.80: 3.34, 10.48, 17.98, 25.62, 30 (capped), 30. The first of the equals wins.
    {"OpenShotAtTheClearestPoint", 15, {-21.8014f, kNaN, kNaN, kNaN}, false, 5, true},
    // 9.9 m: points at -26.83, -16.88, -5.78, ...; clearances 1.83, 6.88, 4.22, 0.22, 4.12,
    // 5.83: nothing open, yet near enough to shoot.
    {"BlockedButNearShoots", 9.9f, {-25, -10, 6, 21}, false, 2, true},
    // 10.1 m: 1.37, 6.57, 4.34, 0.34, 4.44, 5.37: blocked, nobody to pass to: dribble.
    {"BlockedFartherDribbles", 10.1f, {-25, -10, 6, 21}, false, 2, false},
    {"BlockedAndPressedShoots", 10.1f, {-25, -10, 6, 21}, true, 2, true},
};

TEST_P(ShotDribblePassTest, ChoosesByClearanceDistanceAndPressure) {
  const ShotCase &c = GetParam();
  const Vector ball(52.5f - c.distance, 0);
  Stand(ball - kTouching, 0);
  Ball(ball);
  Unum number = 2;
  for (const AngleDeg a : c.opponents) {
    if (!std::isnan(a)) Take(me().TheirSide(), number++, ball + Polar2Vector(8, a));
  }
  if (c.pressed) Take(me().TheirSide(), number, ball - Vector(1.885f, 0));
  const Vector point(52.5f, -7.01f + c.point * 14.02f / 7);

  const int sent = me().PR_shot_drible_pass();
  EXPECT_EQ(pending().action_type, CMD_kick);
  EXPECT_TRUE(sent & CMD_kick);
  if (c.shoots) {
    EXPECT_NE(me().HKprogres, 0);
    expect_near(me().HKpos, point, 1e-3f, "shot");
    EXPECT_EQ(me().DRprogres, 0);
  } else {
    EXPECT_NE(me().DRprogres, 0);
    expect_near(me().DRpos, point, 1e-3f, "dribble");
    EXPECT_EQ(me().HKprogres, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShotDribblePassTest, testing::ValuesIn(kShotCases),
                         [](const testing::TestParamInfo<ShotCase> &info) {
                           return std::string(info.param.name);
                         });

// --- Dribble ---

// The dribbles below start from the ball at (0.9, 0.3) (kick rate 0.020873) towards
// (30, 0), dashing at 100.
const Vector kDribbleBall(0.9f, 0.3f);

TEST_F(BallSkillsTest, DribbleFinishesInOneKickWhenThatReaches) {
  Ball(kDribbleBall);
  me().PR_dribble_to_point(kDribbleBall + Vector(1, 0));
  ExpectKickFor(Vector(1, 0), kRateDribble, "direct");
  EXPECT_EQ(me().DRprogres, 0);
  expect_near(me().DRpos, Vector(-99, -99));
  EXPECT_THAT(errors_.reports(), testing::IsEmpty());
}

struct LongDribbleCase {
  const char *name;
  bool fresh_sight;
  AngleDeg neck;
  char side;  // of a player standing in the way: 'o' opponent, '?' unknown, 0 none
  Vector in_the_way;
  bool long_dribble;
};

class LongDribbleTest : public BallSkillsTest,
                        public testing::WithParamInterface<LongDribbleCase> {};

// The long run: idle for the kick, then five dashes: 0.6, 1.44, 2.376, 3.3504, 4.34016.
// The cone round (4.34, 0), 15 degrees wide, reaches 8.68 m.
const LongDribbleCase kLongDribbleCases[] = {
    {"FreshSightFreeWay", true, 0, 0, Vector(), true},
    {"NoFreshSight", false, 0, 0, Vector(), false},
    {"WayOutsideTheViewCone", true, 60, 0, Vector(), false},  // at -60 of a 45-degree cone
    {"OpponentInTheWay", true, 0, 'o', Vector(3, 0.2f), false},
    {"UnknownPlayerInTheWay", true, 0, '?', Vector(3, -0.2f), false},
    {"OpponentBesideTheWay", true, 0, 'o', Vector(3, 3), true},
    {"OpponentBeyondTheWay", true, 0, 'o', Vector(9, 0), true},
};

TEST_P(LongDribbleTest, SendsTheBallAheadOnlyWithAFreshSightOfAFreeWay) {
  const LongDribbleCase &c = GetParam();
  Stand(Vector(0, 0), 0, c.neck);
  Ball(kDribbleBall);
  if (c.fresh_sight) FreshSight();
  if (c.side == 'o') Take(me().TheirSide(), 5, c.in_the_way);
  if (c.side == '?') Take('?', 0, c.in_the_way);

  me().PR_dribble_to_point(Vector(30, 0));
  if (c.long_dribble) {
    // To (4.34016, 0), 3.45322 m from the ball, arriving at 0.54: launched at 0.78276.
    ExpectKick(0.782756f / kRateDribble, -4.98388f, c.name);
  } else {
    // The short run ends at (0.6, 0); the ball goes to 0.735 ahead of it, (1.335, 0), in
    // two cycles: (0.435, -0.3) / 1.94.
    ExpectKickFor(Vector(0.435f, -0.3f) / 1.94f, kRateDribble, c.name);
  }
  EXPECT_EQ(me().DRprogres, 1) << c.name;
  expect_near(me().DRpos, Vector(30, 0), c.name);
  EXPECT_FLOAT_EQ(me().DRdashpower, 100) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LongDribbleTest, testing::ValuesIn(kLongDribbleCases),
                         [](const testing::TestParamInfo<LongDribbleCase> &info) {
                           return std::string(info.param.name);
                         });

struct ShortDribbleCase {
  const char *name;
  Vector target, ball;
  bool fresh_sight;
  Vector opponent, stranger;  // far away: (50, 30)
  Vector end;                 // of the run
  AngleDeg side;              // where the ball goes, from the heading at the run's end
  AngleDeg heading;
  int dr_after;
};

class ShortDribbleTest : public BallSkillsTest,
                         public testing::WithParamInterface<ShortDribbleCase> {};

const Vector kAway(50, 30);
const Vector kAhead(30, 0);
const Vector kBallLeft(0.9f, 0.3f);    // 45 degrees from the run's end (0.6, 0)
const Vector kBallRight(0.9f, -0.3f);  // -45

const ShortDribbleCase kShortDribbleCases[] = {
    {"NobodyNearBallAhead", kAhead, kBallLeft, false, kAway, kAway, Vector(0.6f, 0), 0, 0, 1},
    // Wanted on the far side, -90; at most a quarter turn from 45.
    {"OpponentLeftQuarterTurnAtMost", kAhead, kBallLeft, false, Vector(0.6f, 1), kAway,
     Vector(0.6f, 0), -45, 0, 1},
    {"OpponentRightQuarterTurnAtMost", kAhead, kBallRight, false, Vector(0.6f, -1), kAway,
     Vector(0.6f, 0), 45, 0, 1},
    // Wanted at 174.3, behind: kept at 120.
    {"OpponentAheadBallKeptOutOfTheBack", kAhead, kBallLeft, false, Vector(1.6f, -0.1f), kAway,
     Vector(0.6f, 0), 120, 0, 1},
    {"OpponentOutOfReach", kAhead, kBallLeft, false, Vector(0.6f, 2.7f), kAway, Vector(0.6f, 0), 0,
     0, 1},
    // The nearer of the two counts, the opponent on a tie.
    {"UnknownPlayerNearer", kAhead, kBallLeft, false, Vector(0.6f, 1.5f), Vector(0.6f, -1),
     Vector(0.6f, 0), 90, 0, 1},
    {"OpponentOnATie", kAhead, kBallLeft, false, Vector(0.6f, 1), Vector(0.6f, -1), Vector(0.6f, 0),
     -45, 0, 1},
    // Turning: idle, then the turn; the run ends where it began, heading at the target.
    // The ball at 18.43 - 90 = -71.57 may go straight ahead.
    {"TurnLeft", Vector(0, 30), kBallLeft, false, kAway, kAway, Vector(0, 0), 0, 90, 2},
    // Target behind: the long run would end behind, outside the view, so short; the ball
    // at 18.43 - 180 = -161.57 moves a quarter turn to -71.57.
    {"TurnBackOutOfSight", Vector(-30, 0), kBallLeft, true, kAway, kAway, Vector(0, 0), -71.5651f,
     180, 2},
};

TEST_P(ShortDribbleTest, KeepsTheBallAtTheFeetAwayFromTheNearestRival) {
  const ShortDribbleCase &c = GetParam();
  Ball(c.ball);
  if (c.fresh_sight) FreshSight();
  Take(me().TheirSide(), 5, c.opponent);
  Take('?', 0, c.stranger);

  me().PR_dribble_to_point(c.target);
  const Vector place = c.end + Polar2Vector(kNearRadius, c.heading + c.side);
  ExpectKickFor((place - c.ball) / 1.94f, kRateDribble, c.name);
  EXPECT_EQ(me().DRprogres, c.dr_after) << c.name;
  expect_near(me().DRpos, c.target, c.name);
  EXPECT_FLOAT_EQ(me().DRdashpower, 100) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortDribbleTest, testing::ValuesIn(kShortDribbleCases),
                         [](const testing::TestParamInfo<ShortDribbleCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(BallSkillsTest, ContinueDribbleDashesOrTurnsWhileTheBallStaysNear) {
  struct Case {
    const char *what;
    int progres;
    Vector vel;
    CMDType sent;
    float value;  // dash power or turn angle
    Reports reports;
  };
  // The ball touching; after a dash of 100 the player is at (0.6, 0), after the turn where
  // it is; the kickable radius is 1.085.
  const Case cases[] = {
      {"dash, ball along (0.885)", 1, Vector(0.5f, 0), CMD_dash, 100, {}},
      {"dash, ball gone ahead (2.385)",
       1,
       Vector(2, 0),
       CMD_none,
       0,
       {"PR_continue_dribble - ball will be not kickable"}},
      {"turn, ball still", 2, kStill, CMD_turn, 90, {}},
      {"turn, ball rolling off (1.385)",
       2,
       Vector(1, 0),
       CMD_none,
       0,
       {"PR_continue_dribble - ball will be not kickable"}},
      {"no dribble", 0, kStill, CMD_none, 0, {"PR_continue_dribble - bad DRprogres"}},
      {"unknown step", 3, kStill, CMD_none, 0, {"PR_continue_dribble - bad DRprogres"}},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    Ball(kTouching, c.vel);
    me().DRprogres = c.progres;
    me().DRpos = Vector(0, 30);
    me().DRdashpower = 100;
    me().PR_continue_dribble();
    EXPECT_EQ(pending().action_type, c.sent) << c.what;
    EXPECT_EQ(me().cmd, c.sent) << c.what;
    if (c.sent == CMD_dash) {
      EXPECT_FLOAT_EQ(pending().action_power, c.value) << c.what;
    } else if (c.sent == CMD_turn) {
      EXPECT_NEAR(pending().action_angle, c.value, kAngleTol) << c.what;
    }
    EXPECT_EQ(me().DRprogres, 0) << c.what;
    EXPECT_EQ(errors_.reports(), c.reports) << c.what;
  }
}

// --- Failures ---

TEST_F(BallSkillsTest, EverySkillReportsABallItCannotKick) {
  struct Case {
    const char *what;
    bool ball_known;  // else known 3 m away
    Skill skill;
    const char *report;
    int hk_after, dr_after;  // from 3 and 1
  };
  const Skill to_point = [](MyBehaviour &b) { b.PR_kick_to_point(Vector(20, 0), 0.2f); };
  const Skill in_steps = [](MyBehaviour &b) { b.PR_kick_to_point_in_steps(Vector(20, 0), 2); };
  const Skill hard = [](MyBehaviour &b) { b.PR_hard_kick(Vector(20, 0), 3); };
  const Skill shot = [](MyBehaviour &b) { b.PR_shot(Vector(20, 0)); };
  const Skill pass = [](MyBehaviour &b) { b.PR_pass_ball_to(7); };
  const Skill dribble = [](MyBehaviour &b) { b.PR_dribble_to_point(Vector(20, 0)); };
  const Case cases[] = {
      {"kick to point, ball unknown", false, to_point,
       "PR_kick_to_point - ball position is't valid", 3, 1},
      {"kick to point, ball far", true, to_point, "PR_kick_to_point - ball is't kickable", 3, 1},
      {"kick in steps, ball unknown", false, in_steps,
       "PR_kick_to_point_in_steps - ball position is't valid", 3, 1},
      {"kick in steps, ball far", true, in_steps, "kick_to_point_in_steps - ball is't kickable", 3,
       1},
      {"hard kick, ball unknown", false, hard, "HKick - ball position is't valid", 0, 1},
      {"hard kick, ball far", true, hard, "HKick - ball is't kickable", 0, 1},
      {"shot, ball unknown", false, shot, "HKick - ball position is't valid", 0, 1},
      {"shot, ball far", true, shot, "HKick - ball is't kickable", 0, 1},
      {"pass, ball far", true, pass, "PR_kick_to_point - ball is't kickable", 3, 1},
      {"dribble, ball unknown", false, dribble, "PR_dribble_to_point - ball position is't valid", 3,
       0},
      {"dribble, ball far", true, dribble, "PR_dribble_to_point - ball is't kickable", 3, 0},
  };
  for (const Case &c : cases) {
    Stand(Vector(0, 0), 0);
    PlaceBall(Vector(3, 0), c.ball_known ? 1 : 0);
    me().HKprogres = 3;
    me().DRprogres = 1;
    c.skill(me());
    ExpectNothingSent(c.what);
    EXPECT_EQ(errors_.reports(), Reports{c.report}) << c.what;
    EXPECT_EQ(me().HKprogres, c.hk_after) << c.what;
    EXPECT_EQ(me().DRprogres, c.dr_after) << c.what;
  }
}

}  // namespace
