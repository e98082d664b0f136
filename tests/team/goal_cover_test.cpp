// The goalie's geometry: how far it runs, where it stands against shots, and the dashes that
// save one, checked against the server's motion.
#include "team/goal_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "config/server_params.h"
#include "support/parameter_fixture.h"

namespace {

using goal_cover::ChaseDash;
using goal_cover::CoverPlace;
using goal_cover::DashReach;
using goal_cover::Keeper;
using goal_cover::SaveDash;
using goal_cover::SaveTurn;
using goal_cover::WorstMargin;

constexpr float kPowerRate = 0.006f;

class GoalCoverTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    SP_ball_decay = 0.94f;
    SP_goal_width = 14.02f;
    SP_max_power = 100;
    keeper.accel = 100 * kPowerRate;
    keeper.decay = 0.4f;
    keeper.speed_max = 1.05f;
    keeper.reach = 1.08f;
  }
  Keeper keeper;
};

TEST_F(GoalCoverTest, TheGoalieRunsAsTheServerMovesIt) {
  // Full dashes from rest: speed grows by the dash, capped, the move, then the decay.
  float speed = 0;
  float covered = 0;
  for (int t = 1; t <= 8; ++t) {
    speed = std::min(speed + keeper.accel, keeper.speed_max);
    covered += speed;
    speed *= keeper.decay;
    EXPECT_NEAR(DashReach(keeper, t), covered, 1e-4) << t;
  }
  EXPECT_EQ(DashReach(keeper, 0), 0);
}

TEST_F(GoalCoverTest, CoversTheMouthFromTheBisectorAsDeepAsItMay) {
  const float min_depth = 2;
  const float enough = 0.5f;
  const Vector me(-50, 0);
  const auto place_for = [&](Vector ball) {
    return CoverPlace(keeper, ball, me, 2.7f, min_depth, 15, enough);
  };
  // A ball far away leaves every shot covered at the least depth.
  EXPECT_NEAR(place_for(Vector(-10, 0)).x, -50.5f, 1e-3);
  EXPECT_NEAR(place_for(Vector(-10, 0)).y, 0, 1e-3);

  // From the side, the place lies on the bisector of the posts' angle, which is not the
  // line to the goal's centre, and covers both posts alike, at the least depth while that
  // covers every shot.
  const Vector side(-36, 15);
  const Vector place = place_for(side);
  const Vector left(-52.5f, 7.01f), right(-52.5f, -7.01f);
  const auto angle = [](Vector a, Vector b) {
    return std::acos((a.x * b.x + a.y * b.y) / (a.mod() * b.mod()));
  };
  // Where the bisector from a ball meets the goal line.
  const auto foot_of = [&](Vector ball) {
    const Vector way = (left - ball).Normalize() + (right - ball).Normalize();
    return ball + way * ((-52.5f - ball.x) / way.x);
  };
  EXPECT_NEAR(angle(left - side, place - side), angle(right - side, place - side), 1e-3);
  EXPECT_GE(WorstMargin(keeper, place, side, 2.7f), enough);
  EXPECT_NEAR(place.dist(foot_of(side)), min_depth, 1e-3);

  // Closer in, no place covers every shot; the one taken does better than standing at the
  // least depth, and better than the goalie that stood 3 m out on the line to the goal's
  // centre, where a shot beat it.
  for (const Vector ball : {Vector(-41.8f, 9.5f), Vector(-44, 0), Vector(-42.8f, 6.6f)}) {
    const Vector near = place_for(ball);
    const Vector foot = foot_of(ball);
    const Vector least = foot + (ball - foot).SetLength(min_depth);
    EXPECT_GT(WorstMargin(keeper, near, ball, 2.7f), WorstMargin(keeper, least, ball, 2.7f))
        << ball.x << "," << ball.y;
    EXPECT_LT(near.dist(ball), foot.dist(ball)) << ball.x << "," << ball.y;
  }
  EXPECT_GT(WorstMargin(keeper, place_for(Vector(-41.8f, 9.5f)), Vector(-41.8f, 9.5f), 2.7f),
            WorstMargin(keeper, Vector(-50.1f, 1.7f), Vector(-41.8f, 9.5f), 2.7f));

  // A ball wide on the goal line: the goalie keeps between the posts, in front of the line;
  // a ball far out: no farther than its penalty area lets it catch.
  const Vector wide = CoverPlace(keeper, Vector(-52, 30), me, 2.7f, 8, 15, enough);
  EXPECT_LE(std::fabs(wide.y), 7.01f + 1e-3f);
  EXPECT_GT(wide.x, -52.5f);
  EXPECT_LE(CoverPlace(keeper, Vector(-10, 0), me, 2.7f, 30, 40, enough).x, -52.5f + 16.5f);
}

TEST_F(GoalCoverTest, DashesAlongItsLineOrTurnsFirstToSaveAShotItCanReach) {
  keeper.kick_reach = 0.95f;
  // Follow the save cycle by cycle as the server moves goalie and ball, until the goalie can
  // catch the ball (within reach and in front of its body, as the server catches) or kick it
  // (saved), or the ball is over the line. Each cycle the goalie dashes along its line when
  // that saves, else turns when a run after the turn saves, else dashes after the ball.
  const auto saved = [&](Vector me, AngleDeg body, Vector ball, Vector target, bool *turned) {
    Vector vel;
    Vector bvel = (target - ball).SetLength(2.7f);
    // The goalie sees the shot a cycle late.
    ball += bvel;
    bvel *= SP_ball_decay;
    for (int t = 0; t < 20; ++t) {
      const Vector rel = ball - me;
      const bool in_front = std::fabs(GetNormalizeAngleDeg(rel.dir() - body)) <= 90;
      if ((rel.mod() <= keeper.reach && in_front) || rel.mod() <= keeper.kick_reach) return true;
      if (ball.x < -52.5f) return false;
      std::optional<float> power = SaveDash(keeper, me, vel, body, ball, bvel);
      if (!power) {
        if (const auto heading = SaveTurn(keeper, me, vel, ball, bvel)) {
          body = *heading;  // from rest, one turn faces any way
          *turned = true;
          power = 0;
        } else {
          power = ChaseDash(keeper, me, vel, body, ball, bvel);
        }
      }
      if (!power) return false;
      vel += Polar2Vector(*power * kPowerRate, body);
      if (vel.mod() > keeper.speed_max) vel = vel.SetLength(keeper.speed_max);
      me += vel;
      vel *= keeper.decay;
      ball += bvel;
      bvel *= SP_ball_decay;
    }
    return false;
  };
  struct Case {
    const char *what;
    Vector me;
    AngleDeg body;
    Vector ball;
    Vector target;
    bool saves;
    bool turns;
  } const cases[] = {
      {"shot beside it, facing across", {-48, 0}, 90, {-36, 0}, {-52.5f, 4}, true, false},
      {"the same shot to the other side: a back dash to kick it",
       {-48, 0},
       90,
       {-36, 0},
       {-52.5f, -2},
       true,
       false},
      {"shot straight at it, facing the ball", {-48, 0}, 0, {-36, 0}, {-52.5f, 0}, true, false},
      {"across its line, out of a dash's reach: it turns and runs",
       {-49, 0},
       90,
       {-40, -15},
       {-52.5f, -3},
       true,
       true},
      {"shot at the far post from 10 m", {-51.5f, -5}, 90, {-43, 0}, {-52.5f, 6.5f}, false, false},
  };
  for (const Case &c : cases) {
    bool turned = false;
    EXPECT_EQ(saved(c.me, c.body, c.ball, c.target, &turned), c.saves) << c.what;
    EXPECT_EQ(turned, c.turns) << c.what;
  }
}

}  // namespace
