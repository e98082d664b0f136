// Composed sights read back by the real parser: the player finds itself and the ball
// where the composer put them, within what the server's quantisation allows.
#include "support/sight_composer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/test_player.h"
#include "test_server/scripted_server.h"
#include "world/ball_object.h"
#include "world/base_model.h"

namespace {

using sight_composer::ComposeSight;
using sight_composer::Pose;
using sight_composer::Scene;

// Directions come in whole degrees and distances in tenths: at the 15 m or so of the
// nearest landmark that moves the player by up to about 0.3 m.
constexpr float kPositionTolerance = 0.3f;
constexpr float kAngleTolerance = 2;
// The distance change comes in steps of 2 % of the distance, so it may be off by half a
// step; the direction's rounding turns the rest by up to half a degree.
float VelocityTolerance(float distance) { return 0.01f * distance + 0.02f; }

struct SightCase {
  const char *name;
  Pose pose;
  const char *width;
  AngleDeg half_view;
  sight_composer::Ball ball;
};

// The body sense of a step, with the neck where the pose has it.
std::string SenseWithNeck(int cycle, const char *width, AngleDeg neck) {
  std::string sense = test_server::SenseBody(cycle, "high", width, {});
  const std::string straight = "(head_angle 0)";
  sense.replace(sense.find(straight), straight.size(),
                "(head_angle " + std::to_string(static_cast<int>(neck)) + ")");
  return sense;
}

class SightComposerTest : public ParameterTest {};

TEST_F(SightComposerTest, TheParserPlacesThePlayerAndTheBallWhereTheSightWasComposed) {
  const SightCase cases[] = {
      // Facing the right side line, the centre flag near the cone's edge.
      {"midfield",
       {{-5, 3}, 10, 0, {}},
       "normal",
       sight_composer::kNormalView,
       {{1.5f, 0.5f}, Vector(0.8f, -0.3f)}},
      // The neck turned far back towards the bottom side line.
      {"neck turned",
       {{-30.4f, 30}, 135, -40, {}},
       "normal",
       sight_composer::kNormalView,
       {{-31.5f, 35.4f}, Vector(-0.5f, 0.4f)}},
      // A line seen at a negative direction: the right one, faced at 30 degrees.
      {"corner",
       {{41.2f, -25.3f}, -100, 70, {}},
       "normal",
       sight_composer::kNormalView,
       {{45, -28}, Vector()}},
      // Facing the own goal line, the neck across the body.
      {"own goal line",
       {{-40, -10}, 170, 15, {}},
       "wide",
       sight_composer::kWideView,
       {{-43, -12}, Vector(-1.2f, 0.6f)}},
      {"goalie, narrow",
       {{-49.5f, 0}, 0, 0, {}},
       "narrow",
       sight_composer::kNarrowView,
       {{-48.5f, -0.2f}, Vector(-0.3f, 0.05f)}},
      // Behind the player but near: sensed without a name, without change rates.
      {"ball behind",
       {{-30, 25}, 180, 0, {}},
       "normal",
       sight_composer::kNormalView,
       {{-28.5f, 25.5f}, std::nullopt}},
  };
  for (const SightCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestPlayer player;
    ASSERT_TRUE(player.Join("(init l 2 play_on)"));
    player.LastActionOpTime = Time(6, 0);  // sights count only once the player has acted
    ExactText sense(SenseWithNeck(7, c.width, c.pose.neck));
    player.Parse(sense.data());
    const std::string composed = ComposeSight(7, c.pose, Scene{c.ball, {}}, c.half_view);
    ExactText sight(composed);
    player.Parse(sight.data());
    SCOPED_TRACE(composed);

    const BaseModel &model = *player.ModelPtr[0];
    ASSERT_GT(model.MyConf(), 0);
    EXPECT_LT(model.MyPos().dist(c.pose.pos), kPositionTolerance);
    EXPECT_NEAR(GetNormalizeAngleDeg(model.MyBodyAng() - c.pose.body), 0, kAngleTolerance);
    const BallObject &ball = *model.GetBall();
    ASSERT_GT(ball.pos_valid(), 0);
    EXPECT_LT(ball.gpos.dist(c.ball.pos), kPositionTolerance);
    if (c.ball.vel) {
      ASSERT_GT(ball.vel_valid(), 0);
      EXPECT_LT(ball.gvel.dist(*c.ball.vel), VelocityTolerance(c.pose.pos.dist(c.ball.pos)))
          << ball.gvel.x << " " << ball.gvel.y;
    }
  }
}

TEST(SightComposer, NamesWhatIsInsideTheConeAndWhatIsNearOutsideIt) {
  // From the centre spot facing the opponents' goal with the normal cone of 45 degrees:
  // (f c t) lies at -90, outside; (f p r t) at atan(20.16 / 36) = -29.2, inside.
  const Pose pose{{0, 0}, 0, 0, {}};
  const Scene scene{sight_composer::Ball{{-1, 1}, Vector()},
                    {{"Quorvex", 7, {10, 5}, false}, {"Rival", 1, {50, 0}, true}}};
  const std::string sight = ComposeSight(12, pose, scene);
  EXPECT_EQ(sight.rfind("(see 12 ", 0), 0u);
  EXPECT_NE(sight.find("((f p r t) 41.3 -29)"), std::string::npos) << sight;
  EXPECT_EQ(sight.find("(f c t)"), std::string::npos) << sight;
  // The right side line straight ahead, 52.5 m away.
  EXPECT_NE(sight.find("((l r) 52.5 90)"), std::string::npos) << sight;
  // The ball 1.4 m behind at 135 degrees: sensed, not seen.
  EXPECT_NE(sight.find("((B) 1.4 135)"), std::string::npos) << sight;
  // atan(5 / 10) = 26.6 degrees, sqrt(125) = 11.18 m.
  EXPECT_NE(sight.find("((p \"Quorvex\" 7) 11.2 27)"), std::string::npos) << sight;
  EXPECT_NE(sight.find("((p \"Rival\" 1 goalie) 50 0)"), std::string::npos) << sight;
}

}  // namespace
