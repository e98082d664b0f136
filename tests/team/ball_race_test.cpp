// The race to a moving ball: the ball's run as the server moves it, and who gets where first.
#include "team/ball_race.h"

#include <gtest/gtest.h>

#include "config/server_params.h"
#include "support/parameter_fixture.h"

namespace {

using ball_race::CyclesToCover;
using ball_race::CyclesToReach;
using ball_race::Lead;
using ball_race::Rivals;

class BallRaceTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    SP_ball_decay = 0.94f;
  }
};

TEST_F(BallRaceTest, TheBallRunsAsTheServerMovesIt) {
  // Step by step, as the server: move by the velocity, then slow it.
  Vector ball(1, 2);
  Vector v(2, -1);
  for (int t = 1; t <= 30; ++t) {
    ball += v;
    v *= SP_ball_decay;
    const Vector predicted = ball_race::BallAfter(Vector(1, 2), Vector(2, -1), t);
    EXPECT_NEAR(predicted.x, ball.x, 1e-3) << t;
    EXPECT_NEAR(predicted.y, ball.y, 1e-3) << t;
  }
  // A launch speed chosen for a distance and an arrival speed covers that distance, and
  // the cycles counted to cover it are the first that do.
  for (const float distance : {3.0f, 10.0f, 25.0f}) {
    const float speed = ball_race::LaunchSpeed(distance, 0.9f);
    const int cycles = CyclesToCover(distance, speed);
    ASSERT_GT(cycles, 0) << distance;
    EXPECT_GE(ball_race::BallAfter(Vector(), Vector(speed, 0), cycles).x, distance - 1e-3f);
    EXPECT_LT(ball_race::BallAfter(Vector(), Vector(speed, 0), cycles - 1).x, distance);
  }
  // A ball that stops short never covers the distance: 1.0 a cycle rolls 16.7 m at most.
  EXPECT_EQ(CyclesToCover(20, 1.0f), -1);
}

TEST_F(BallRaceTest, PlayersReachAfterReactingAndRunning) {
  struct Case {
    const char *what;
    Vector from, to;
    float reach, speed;
    int cycles;
  } const cases[] = {
      {"already within reach", {0, 0}, {0.5f, 0}, 1, 1, 0},
      {"a cycle to react, two to run 2 m", {0, 0}, {3, 0}, 1, 1, 3},
      {"a cycle to react, eight to run 4 m at half speed", {0, 0}, {3, 4}, 1, 0.5f, 9},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CyclesToReach(c.from, c.to, c.reach, c.speed), c.cycles) << c.what;
}

TEST_F(BallRaceTest, TheLeadIsTheRivalsMarginAtItsBestCycle) {
  Rivals rivals;
  EXPECT_EQ(Lead(Vector(), Vector(2, 0), 10, rivals), ball_race::kUncontested);
  // A rival 5 m beside the ball's line at x = 6: the ball passes there at cycle 3 (2, 3.88,
  // 5.65, ...), the rival needs 1 + 4 = 5 cycles to come within 1 m of the line, and so on.
  rivals.Add({Vector(6, 5), 1, 1});
  const int lead = Lead(Vector(), Vector(2, 0), 10, rivals);
  EXPECT_GT(lead, 0);
  EXPECT_LT(lead, 5);
  // Standing on the line, the rival is there before the ball.
  rivals.Add({Vector(4, 0), 1, 1});
  EXPECT_LT(Lead(Vector(), Vector(2, 0), 10, rivals), 0);
}

}  // namespace
