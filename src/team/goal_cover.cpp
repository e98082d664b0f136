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

namespace {

// The ball's way towards the line, cycle by cycle, with where the goalie would coast to
// meanwhile and how far a unit of speed from one dash now carries by then.
template <typename Visit>
void along_the_shot(const Keeper &k, Vector me, Vector my_vel, Vector ball, Vector ball_vel,
                    Visit visit) {
  Vector drift;
  Vector step = my_vel;
  float coast = 0;
  float carry = 1;
  for (int t = 1; t <= kLongestSave; ++t) {
    ball += ball_vel;
    ball_vel *= SP_ball_decay;
    if (ball.x < kLineX) return;
    drift += step;
    step *= k.decay;
    coast += carry;
    carry *= k.decay;
    if (visit(t, ball - me - drift, coast)) return;
  }
}

}  // namespace

std::optional<float> SaveDash(const Keeper &k, Vector me, Vector my_vel, AngleDeg body, Vector ball,
                              Vector ball_vel) {
  const Vector axis = Polar2Vector(1, body);
  const float power_rate = k.accel / SP_max_power;
  std::optional<float> power;
  along_the_shot(k, me, my_vel, ball, ball_vel, [&](int t, Vector to_ball, float coast) {
    const float along = to_ball.x * axis.x + to_ball.y * axis.y;
    const float across = std::fabs(to_ball.x * axis.y - to_ball.y * axis.x);
    const float run = DashReach(k, t);
    // Where on its line the goalie may stand then: with the ball in front within the catch,
    // else anywhere within the kick.
    std::optional<float> stop;
    if (across <= k.reach) {
      const float slack = std::sqrt(k.reach * k.reach - across * across);
      const float lo = std::max(along - slack, -run);
      const float hi = std::min(along, run);
      if (lo <= hi) stop = std::clamp(along - slack / 2, lo, hi);
    }
    if (!stop && across <= k.kick_reach) {
      const float slack = std::sqrt(k.kick_reach * k.kick_reach - across * across);
      if (std::fabs(along) - slack <= run) stop = std::clamp(along, -run, run);
    }
    if (!stop) return false;
    // One dash now whose speed, coasting, ends the run there; the next decision dashes again
    // with what it sees then.
    power = std::clamp(*stop / coast / power_rate, -SP_max_power, SP_max_power);
    return true;
  });
  return power;
}

std::optional<AngleDeg> SaveTurn(const Keeper &k, Vector me, Vector my_vel, Vector ball,
                                 Vector ball_vel) {
  std::optional<AngleDeg> heading;
  along_the_shot(k, me, my_vel, ball, ball_vel, [&](int t, Vector to_ball, float) {
    // The turn takes this cycle; the run the ones after.
    if (to_ball.mod() - k.reach > DashReach(k, t - 1)) return false;
    heading = to_ball.dir();
    return true;
  });
  return heading;
}

std::optional<float> ChaseDash(const Keeper &k, Vector me, Vector my_vel, AngleDeg body,
                               Vector ball, Vector ball_vel) {
  const Vector axis = Polar2Vector(1, body);
  std::optional<float> nearest;
  std::optional<float> toward;
  along_the_shot(k, me, my_vel, ball, ball_vel, [&](int t, Vector to_ball, float) {
    const float along = to_ball.x * axis.x + to_ball.y * axis.y;
    const float across = std::fabs(to_ball.x * axis.y - to_ball.y * axis.x);
    const float short_of =
        std::max(across - k.reach, 0.0f) + std::max(std::fabs(along) - DashReach(k, t), 0.0f);
    if (!nearest || short_of < *nearest) {
      nearest = short_of;
      toward = along;
    }
    return false;
  });
  if (!toward) return std::nullopt;
  return *toward < 0 ? -SP_max_power : SP_max_power;
}

}  // namespace goal_cover
