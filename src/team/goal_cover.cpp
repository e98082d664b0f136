#include "team/goal_cover.h"

#include <algorithm>
#include <cmath>

#include "config/server_params.h"
#include "foundation/field_geometry.h"

namespace goal_cover {

namespace {
constexpr float kLineX = -kFieldHalfLength;
constexpr int kShotTargets = 9;         // points across the mouth a shot may go for
constexpr float kTargetInset = 0.5f;    // shots aim this far inside the posts
constexpr int kLongestShot = 30;        // cycles; a slower shot is no shot
constexpr float kPlaceStep = 0.25f;     // between the places tried along the bisector
constexpr float kLeastFromLine = 0.3f;  // the goalie stands in front of its line
constexpr float kLeastFromBall = 1;
constexpr float kFarthestOut = kPenaltyAreaDepth - 1.5f;  // the goalie catches inside its area
constexpr float kMarginPerMetre = 0.1f;  // what a metre's run to another place costs
constexpr int kLongestSave = 20;
constexpr float kNoMargin = -1000;

float half_goal() { return SP_goal_width / 2; }
}  // namespace

float DashReach(const Keeper &k, int cycles) {
  float speed = 0;
  float covered = 0;
  for (int t = 0; t < cycles; ++t) {
    speed = std::min(speed + k.accel, k.speed_max);
    covered += speed;
    speed *= k.decay;
  }
  return covered;
}

float WorstMargin(const Keeper &k, Vector place, Vector ball, float shot_speed) {
  float worst = -kNoMargin;
  for (int i = 0; i < kShotTargets; ++i) {
    const float span = half_goal() - kTargetInset;
    const Vector target(kLineX, -span + 2 * span * static_cast<float>(i) / (kShotTargets - 1));
    const float length = ball.dist(target);
    if (length <= 0) return kNoMargin;
    const Vector way = (target - ball) / length;
    // The best of the points the goalie may meet the ball at on its way: it sees the shot a
    // cycle late, so it has one dash fewer than the ball has cycles.
    float best = kNoMargin;
    float covered = 0;
    float speed = shot_speed;
    for (int t = 1; t <= kLongestShot; ++t) {
      covered += speed;
      speed *= SP_ball_decay;
      if (covered >= length) break;
      const float gap = place.dist(ball + way * covered);
      best = std::max(best, DashReach(k, t - 1) + k.reach - gap);
    }
    worst = std::min(worst, best);
  }
  return worst;
}

Vector CoverPlace(const Keeper &k, Vector ball, Vector me, float shot_speed, float min_depth,
                  float max_depth, float enough) {
  const Vector left(kLineX, half_goal());
  const Vector right(kLineX, -half_goal());
  if (ball.x <= kLineX + kLeastFromLine)
    return Vector(kLineX + kLeastFromLine, std::clamp(ball.y, right.y, left.y));
  // The bisector meets the goal line between the posts.
  const Vector bisector = (left - ball).Normalize() + (right - ball).Normalize();
  const Vector foot = ball + bisector * ((kLineX - ball.x) / bisector.x);
  const float length = foot.dist(ball);
  const auto at = [&](float depth) {
    Vector p = foot + (ball - foot) * (depth / length);
    p.x = std::clamp(p.x, kLineX + kLeastFromLine, kLineX + kFarthestOut);
    p.y = std::clamp(p.y, right.y, left.y);
    return p;
  };
  if (length - kLeastFromBall <= min_depth) return at(length / 2);

  Vector best_place = at(min_depth);
  float best = kNoMargin;
  const float deepest = std::min(max_depth, length - kLeastFromBall);
  for (float depth = min_depth; depth <= deepest; depth += kPlaceStep) {
    const Vector place = at(depth);
    const float margin = WorstMargin(k, place, ball, shot_speed);
    if (margin >= enough) return place;
    const float score = margin - kMarginPerMetre * place.dist(me);
    if (score > best) {
      best = score;
      best_place = place;
    }
  }
  return best_place;
}

std::optional<float> SaveDash(const Keeper &k, Vector me, Vector my_vel, AngleDeg body, Vector ball,
                              Vector ball_vel) {
  const Vector axis = Polar2Vector(1, body);
  const float power_rate = k.accel / SP_max_power;
  float nearest = 0;
  std::optional<float> toward;  // the run along the line to where the ball comes nearest
  Vector drift;
  Vector step = my_vel;
  float coast = 0;  // how far one dash's speed carries by then, per unit of speed
  float carry = 1;
  for (int t = 1; t <= kLongestSave; ++t) {
    ball += ball_vel;
    ball_vel *= SP_ball_decay;
    if (ball.x < kLineX) break;
    drift += step;
    step *= k.decay;
    coast += carry;
    carry *= k.decay;

    const Vector to_ball = ball - me - drift;
    const float along = to_ball.x * axis.x + to_ball.y * axis.y;
    const float across = std::fabs(to_ball.x * axis.y - to_ball.y * axis.x);
    const float run = DashReach(k, t);
    const float slack = std::sqrt(std::max(k.reach * k.reach - across * across, 0.0f));
    const float short_of =
        std::max(across - k.reach, 0.0f) + std::max(std::fabs(along) - slack - run, 0.0f);
    if (short_of <= 0) {
      // One dash now whose speed, coasting, ends the run on the ball; the next decision
      // dashes again with what it sees then.
      const float power = std::clamp(along, -run, run) / coast / power_rate;
      return std::clamp(power, -SP_max_power, SP_max_power);
    }
    if (!toward || short_of < nearest) {
      nearest = short_of;
      toward = along;
    }
  }
  // Out of reach: the best try is the full dash towards where it comes nearest.
  if (!toward) return std::nullopt;
  return *toward < 0 ? -SP_max_power : SP_max_power;
}

}  // namespace goal_cover
