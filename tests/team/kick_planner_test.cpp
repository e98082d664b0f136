// The choice on the ball from a made-up scene: the kick as the server gives it, passes the
// rivals cannot cut off, dribbles into room, keeping the ball away from a rival, and the kick
// that sets up one too hard for a single touch.
#include "team/kick_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "config/server_params.h"
#include "support/parameter_fixture.h"

namespace {

using kick_planner::Kind;
using kick_planner::Option;
using kick_planner::Scene;
using kick_planner::Weights;

class KickPlannerTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    SP_ball_decay = 0.94f;
    SP_ball_size = 0.085f;
    SP_kick_power_rate = 0.027f;
    SP_max_power = 100;
    SP_ball_accel_max = 2.7f;
    SP_ball_speed_max = 3;
  }
  // This player at me facing their goal, the ball just in front of its feet.
  static Scene At(Vector me) {
    Scene s;
    s.me = me;
    s.ball = me + Vector(0.5f, 0);
    s.their_goal = Vector(52.5f, 0);
    s.our_goal = Vector(-52.5f, 0);
    return s;
  }
  static void Mate(Scene &s, Unum n, Vector pos) { s.mates[s.mate_count++] = {n, pos}; }
  static void Rival(Scene &s, Vector pos) { s.rivals.Add({pos, 1.085f, 1.05f}); }
  Weights w;
};

// The server's kick: the rate falls with the ball's angle from the body and its distance
// beyond the bodies' touch.
TEST_F(KickPlannerTest, KicksAsTheServerRatesThem) {
  const float touch = 0.3f + SP_ball_size;
  EXPECT_NEAR(kick_planner::KickRate(0.3f, 0.7f, touch, 0), 0.027f, 1e-6);
  EXPECT_NEAR(kick_planner::KickRate(0.3f, 0.7f, touch, 180), 0.027f * 0.75f, 1e-6);
  EXPECT_NEAR(kick_planner::KickRate(0.3f, 0.7f, touch + 0.7f, 0), 0.027f * 0.75f, 1e-6);
  // One kick adds at most the full accel to what the ball has: along its way, on top of it;
  // against a ball rolling across faster than a kick can stop, nothing.
  EXPECT_NEAR(kick_planner::OneKickSpeed(Vector(), 2.7f, 30), 2.7f, 1e-5);
  EXPECT_NEAR(kick_planner::OneKickSpeed(Vector(1, 0), 1.5f, 0), 2.5f, 1e-5);
  EXPECT_NEAR(kick_planner::OneKickSpeed(Vector(2, 0), 2.7f, 0), SP_ball_speed_max, 1e-5);
  EXPECT_EQ(kick_planner::OneKickSpeed(Vector(0, 2), 1.5f, 0), 0);
}

TEST_F(KickPlannerTest, PassesWhereNoRivalGetsFirstAndPrefersTheWayForward) {
  struct Case {
    const char *what;
    Vector rival;
    std::optional<Unum> receiver;
  } const cases[] = {
      {"rivals far off: the pass upfield", {0, 30}, 9},
      {"a rival on the way upfield: the pass back", {8, 0.5f}, 4},
      {"rivals on both ways", {8, 0.5f}, std::nullopt},
  };
  for (const Case &c : cases) {
    Scene s = At(Vector(0, 0));
    Mate(s, 9, Vector(15, 0));
    Mate(s, 4, Vector(-12, 0));
    Rival(s, c.rival);
    if (!c.receiver) Rival(s, Vector(-6, -0.5f));
    const std::optional<Option> pass = kick_planner::BestPass(s, w);
    ASSERT_EQ(pass.has_value(), c.receiver.has_value()) << c.what;
    if (!pass) continue;
    EXPECT_EQ(pass->receiver, *c.receiver) << c.what;
    EXPECT_EQ(pass->kind, Kind::kPass) << c.what;
    EXPECT_GE(pass->lead, w.pass_margin) << c.what;
    // The ball leaves towards the target as fast as the kick from here allows it.
    EXPECT_NEAR((pass->target - s.ball).dir(), pass->velocity.dir(), 0.01f) << c.what;
  }
}

// A dribble runs along the body and meets the ball again ahead, with the rivals nowhere near;
// a rival in the way ends it, and a ball behind the player is not dribbled through it.
TEST_F(KickPlannerTest, DribblesAheadIntoRoomOnly) {
  Scene open = At(Vector(0, 0));
  Rival(open, Vector(-5, 20));
  const std::optional<Option> dribble = kick_planner::BestDribble(open, w);
  ASSERT_TRUE(dribble.has_value());
  EXPECT_EQ(dribble->kind, Kind::kDribble);
  EXPECT_GT(dribble->target.x, open.ball.x + 2) << "it gains ground";
  EXPECT_NEAR(dribble->target.y, 0, 0.1f);
  // The ball, once kicked, rolls to where the player meets it.
  const Vector end =
      open.ball +
      dribble->velocity * ((1 - std::pow(SP_ball_decay, dribble->cycles)) / (1 - SP_ball_decay));
  EXPECT_LT(end.dist(dribble->target), 0.05f);

  Scene blocked = At(Vector(0, 0));
  Rival(blocked, Vector(2.5f, 0));
  EXPECT_FALSE(kick_planner::BestDribble(blocked, w).has_value());

  Scene behind = At(Vector(0, 0));
  behind.ball = Vector(-0.5f, 0);
  EXPECT_FALSE(kick_planner::BestDribble(behind, w).has_value());
}

// Pressed, a free man behind is worth more than the ball kept at the feet; unpressed with
// nobody to pass to, the ball is kept (or dribbled) rather than given away.
TEST_F(KickPlannerTest, UnderPressureThePassBackBeatsKeepingTheBall) {
  Scene pressed = At(Vector(-20, 0));
  pressed.body = 90;  // facing the touch line: no dribble upfield
  pressed.ball = pressed.me + Vector(0, 0.5f);
  Rival(pressed, Vector(-18.8f, 0.8f));
  Rival(pressed, Vector(-19, -1.2f));
  Mate(pressed, 4, Vector(-32, -8));
  const std::optional<Option> pass = kick_planner::BestPass(pressed, w);
  ASSERT_TRUE(pass.has_value());
  EXPECT_GT(pass->value, kick_planner::Hold(pressed, w).value);

  Scene free = At(Vector(-20, 0));
  Rival(free, Vector(0, 20));
  Mate(free, 4, Vector(-32, -8));
  const Option hold = kick_planner::Hold(free, w);
  const std::optional<Option> back = kick_planner::BestPass(free, w);
  ASSERT_TRUE(back.has_value());
  EXPECT_GT(hold.value, back->value) << "no reason to pass back";
}

// Keeping the ball away puts it on the far side of the body from the rival, within reach.
TEST_F(KickPlannerTest, KeepsTheBallAwayFromTheRival) {
  Scene s = At(Vector(0, 0));
  Rival(s, Vector(1.5f, 1.5f));
  const std::optional<Vector> away = kick_planner::KeepAway(s);
  ASSERT_TRUE(away.has_value());
  const Vector ball_next = s.ball + *away;
  EXPECT_LT(ball_next.dist(s.me), 0.3f + 0.7f + SP_ball_size);
  EXPECT_GT(ball_next.dist(Vector(1.5f, 1.5f)), 2.2f);
  EXPECT_LT(ball_next.y, 0) << "on the side away from the rival";
}

// A velocity one touch cannot give: the first kick puts the ball where the second, at that
// place's kick rate and with the first's speed left, gives it.
TEST_F(KickPlannerTest, SetsUpAKickTooHardForOneTouch) {
  Scene s = At(Vector(0, 0));
  s.ball = Vector(-0.2f, 0.75f);  // beside and behind: a weak kick from here
  const Vector wanted(2.6f, 0);
  ASSERT_LT(kick_planner::OneKickSpeed(s.ball_vel, kick_planner::KickAccel(s), 0), wanted.mod());
  const std::optional<Vector> first = kick_planner::Preparing_Kick(s, wanted);
  ASSERT_TRUE(first.has_value());
  // The first kick is one the player can give.
  EXPECT_LE((*first - s.ball_vel).mod(), kick_planner::KickAccel(s) + 1e-4f);
  // From where it puts the ball, one more kick gives the wanted velocity.
  Scene next = s;
  next.ball = s.ball + *first;
  next.ball_vel = *first * SP_ball_decay;
  EXPECT_LE((wanted - next.ball_vel).mod(), kick_planner::KickAccel(next) + 1e-4f);
  EXPECT_GT(next.ball.dist(next.me), 0.3f + SP_ball_size) << "clear of the body";
}

}  // namespace
