#include "team/kick_planner.h"

#include <algorithm>
#include <cmath>

#include "config/server_params.h"
#include "foundation/field_geometry.h"

using ball_race::CyclesToCover;
using ball_race::CyclesToReach;
using ball_race::LaunchSpeed;
using ball_race::Lead;
using ball_race::Rival;

namespace kick_planner {

namespace {

// Passes: to the receiver's feet, or this far from it in these directions (degrees from
// straight upfield); the ball arriving at these speeds; no shorter or longer than these.
constexpr float kLeadDistances[] = {3, 6};
constexpr AngleDeg kLeadDirections[] = {0, 45, -45, 90, -90};
constexpr float kArrivalSpeeds[] = {0.5f, 0.9f, 1.3f};
constexpr float kShortestPass = 3;
constexpr float kLongestPass = 40;
// The receiver may come this many cycles after the ball: it is still rolling, slowly.
constexpr int kReceiverSlack = 1;
// A pass needing two kicks is played only this fast at most, and with no rival this near
// the ball: the kick to set it up costs a cycle.
constexpr float kTwoKickSpeed = 2.6f;
constexpr float kTwoKickRoom = 3.5f;
// A lead beyond this makes an option no safer.
constexpr int kLeadCounted = 5;

// Dribbles: the ball is met again after this many cycles, this far ahead of the player.
constexpr int kShortestDribble = 3;
constexpr int kLongestDribble = 10;
constexpr float kDribbleAhead = 0.5f;
// The ball must pass the player's body with this much to spare.
constexpr float kBodyClearance = 0.1f;
// A ball farther round than this from the body's front is not dribbled: it would hit the
// player on its way.
constexpr AngleDeg kDribbleBallSide = 100;
// The dribble directions tried for turning to.
constexpr int kHeadings = 16;

// Keeping the ball: where in the kickable area it may be put (shares of the margin beyond
// the bodies' touch), and the directions tried round the body.
constexpr float kKeepShares[] = {0.15f, 0.5f, 0.8f};
constexpr AngleDeg kKeepStep = 15;

// The field passes and dribbles may aim into.
constexpr float kInsideX = kFieldHalfLength - 2;
constexpr float kInsideY = kFieldHalfWidth - 2;

Vector inside_field(Vector p) {
  return Vector(std::clamp(p.x, -kInsideX, kInsideX), std::clamp(p.y, -kInsideY, kInsideY));
}

bool in_own_penalty_area(Vector p) {
  return p.x < -kPenaltyAreaLineX && std::fabs(p.y) < kPenaltyAreaHalfWidth;
}

float kickable_radius(const Scene &s) { return s.size + s.kickable_margin + SP_ball_size; }

// Where the ball leaving start at v is after t cycles: ball_race's model.
Vector ball_after(Vector start, Vector v, int t) { return ball_race::BallAfter(start, v, t); }

// The share of the first kick's velocity a ball keeps over n cycles of rolling.
float rolled(int n) {
  const float decay = SP_ball_decay;
  return decay >= 1 ? static_cast<float>(n)
                    : (1 - std::pow(decay, static_cast<float>(n))) / (1 - decay);
}

float option_value(const Scene &s, Vector at, int lead, const Weights &w) {
  return PlaceValue(s, at, w) + w.space * Room(s, at, w.space_cap) +
         w.lead * static_cast<float>(std::min(lead, kLeadCounted));
}

// The kicker's place after each cycle of a run along its body: the kick's cycle coasting,
// then full dashes.
struct Run {
  Vector pos;
  Vector vel;
  float accel;
  float speed_max;
  float decay;
  Vector way;
  void step(bool dash) {
    if (dash) {
      vel += way * accel;
      if (vel.mod() > speed_max) vel = vel.SetLength(speed_max);
    }
    pos += vel;
    vel *= decay;
  }
};

// The ball's places within reach of the kicker next cycle, as it will stand coasting.
template <typename Visit>
void for_each_keep_point(const Scene &s, Visit visit) {
  const Vector next = s.me + s.my_vel;
  const float touch = s.size + SP_ball_size;
  for (const float share : kKeepShares) {
    const float r = touch + kBodyClearance + share * (s.kickable_margin - kBodyClearance);
    for (AngleDeg a = -180; a < 180; a += kKeepStep) visit(next + Polar2Vector(r, s.body + a));
  }
}

}  // namespace

float KickRate(float size, float kickable_margin, float distance, AngleDeg angle) {
  const float gap = std::max(distance - size - SP_ball_size, 0.0f);
  return SP_kick_power_rate *
         (1 - 0.25f * std::fabs(angle) / 180 - 0.25f * gap / std::max(kickable_margin, 0.01f));
}

float OneKickSpeed(Vector ball_vel, float kick_accel, AngleDeg dir) {
  const Vector way = Polar2Vector(1, dir);
  const float along = ball_vel.x * way.x + ball_vel.y * way.y;
  const float across2 = std::max(ball_vel.mod2() - along * along, 0.0f);
  if (kick_accel * kick_accel < across2) return 0;
  return std::clamp(along + std::sqrt(kick_accel * kick_accel - across2), 0.0f, SP_ball_speed_max);
}

float KickAccel(const Scene &s) {
  const Vector rel = s.ball - s.me;
  if (rel.mod() > kickable_radius(s)) return 0;
  const float rate =
      KickRate(s.size, s.kickable_margin, rel.mod(), GetNormalizeAngleDeg(rel.dir() - s.body));
  return std::clamp(rate * SP_max_power, 0.0f, SP_ball_accel_max);
}

float Room(const Scene &s, Vector p, float cap) {
  float room = cap;
  std::for_each(s.rivals.rival, s.rivals.rival + s.rivals.count,
                [&](const Rival &r) { room = std::min(room, r.pos.dist(p)); });
  return room;
}

float PlaceValue(const Scene &s, Vector p, const Weights &w) {
  return p.x + w.goal_pull * std::max(w.goal_range - p.dist(s.their_goal), 0.0f);
}

std::optional<Option> BestPass(const Scene &s, const Weights &w) {
  const float accel = KickAccel(s);
  const bool two_kicks_allowed = Room(s, s.ball, kTwoKickRoom) >= kTwoKickRoom;
  std::optional<Option> best;
  const auto try_target = [&](const Mate &mate, Vector target) {
    const float distance = s.ball.dist(target);
    if (distance < kShortestPass || distance > kLongestPass || in_own_penalty_area(target)) return;
    const int reach = CyclesToReach(mate.pos, target, s.mate_reach, s.mate_speed);
    const AngleDeg dir = (target - s.ball).dir();
    const float one_kick = OneKickSpeed(s.ball_vel, accel, dir);
    for (const float arrival : kArrivalSpeeds) {
      const float speed = LaunchSpeed(distance, arrival);
      const bool once = speed <= one_kick;
      if (!once && (!two_kicks_allowed || speed > kTwoKickSpeed)) continue;
      const int cycles = CyclesToCover(distance, speed);
      const int delay = once ? 0 : 1;
      if (cycles < 0 || reach > cycles + delay + kReceiverSlack) continue;
      const Vector velocity = Polar2Vector(speed, dir);
      const int lead = Lead(s.ball, velocity, cycles, s.rivals) - delay;
      if (lead < w.pass_margin) continue;
      const float value = option_value(s, target, lead, w);
      if (!best || value > best->value)
        best = Option{Kind::kPass, mate.unum, target, velocity, cycles, lead, once, value};
    }
  };
  std::for_each(s.mates.begin(), s.mates.begin() + s.mate_count, [&](const Mate &mate) {
    try_target(mate, inside_field(mate.pos));
    for (const float d : kLeadDistances)
      for (const AngleDeg a : kLeadDirections)
        try_target(mate, inside_field(mate.pos + Polar2Vector(d, a)));
  });
  return best;
}

std::optional<Option> BestDribble(const Scene &s, const Weights &w) {
  const Vector rel = s.ball - s.me;
  if (std::fabs(GetNormalizeAngleDeg(rel.dir() - s.body)) > kDribbleBallSide) return std::nullopt;
  const float accel = KickAccel(s);
  const Vector way = Polar2Vector(1, s.body);
  const float touch = s.size + SP_ball_size + kBodyClearance;
  std::optional<Option> best;
  Run run{s.me, s.my_vel, s.dash_accel, s.speed_max, s.decay, way};
  run.step(false);  // the kick's cycle
  for (int n = 2; n <= kLongestDribble; ++n) {
    run.step(true);
    if (n < kShortestDribble) continue;
    const Vector end = run.pos + way * kDribbleAhead;
    if (std::fabs(end.x) > kInsideX || std::fabs(end.y) > kInsideY) break;
    const Vector velocity = (end - s.ball) / rolled(n);
    if ((velocity - s.ball_vel).mod() > accel || velocity.mod() > SP_ball_speed_max) continue;
    // The ball must not run through the player on its way.
    Run me{s.me, s.my_vel, s.dash_accel, s.speed_max, s.decay, way};
    bool clear = true;
    for (int t = 1; t < n && clear; ++t) {
      me.step(t > 1);
      clear = ball_after(s.ball, velocity, t).dist(me.pos) >= touch;
    }
    if (!clear) continue;
    const int lead = Lead(s.ball, velocity, n, s.rivals);
    if (lead < w.dribble_margin) continue;
    const float value = option_value(s, end, lead, w);
    if (!best || value > best->value)
      best = Option{Kind::kDribble, 0, end, velocity, n, lead, true, value};
  }
  return best;
}

Option Hold(const Scene &s, const Weights &w) {
  Option hold;
  hold.target = s.ball;
  hold.lead = ball_race::kUncontested;
  std::for_each(s.rivals.rival, s.rivals.rival + s.rivals.count, [&](const Rival &r) {
    hold.lead = std::min(hold.lead, CyclesToReach(r.pos, s.ball, r.reach, r.speed));
  });
  hold.value = option_value(s, s.ball, hold.lead, w) - w.hold_cost;
  return hold;
}

AngleDeg BestHeading(const Scene &s, const Weights &w) {
  AngleDeg best_heading = (s.their_goal - s.me).dir();
  float best_value = -1e9f;
  for (int k = 0; k < kHeadings; ++k) {
    Scene turned = s;
    turned.body = GetNormalizeAngleDeg(-180 + 360.0f * static_cast<float>(k) / kHeadings);
    turned.my_vel = Vector();
    turned.ball_vel = Vector();
    turned.ball = s.me + Polar2Vector(s.size + SP_ball_size + 0.2f, turned.body);
    const std::optional<Option> dribble = BestDribble(turned, w);
    if (dribble && dribble->value > best_value) {
      best_value = dribble->value;
      best_heading = turned.body;
    }
  }
  return best_heading;
}

std::optional<Vector> KeepAway(const Scene &s) {
  const float accel = KickAccel(s);
  std::optional<Vector> best;
  float best_room = -1e9f;
  for_each_keep_point(s, [&](Vector p) {
    const Vector velocity = p - s.ball;
    if ((velocity - s.ball_vel).mod() > accel) return;
    float room = 1e9f;
    std::for_each(s.rivals.rival, s.rivals.rival + s.rivals.count,
                  [&](const Rival &r) { room = std::min(room, r.pos.dist(p) - r.reach); });
    if (room > best_room) {
      best_room = room;
      best = velocity;
    }
  });
  return best;
}

std::optional<Vector> Preparing_Kick(const Scene &s, Vector v) {
  const float accel = KickAccel(s);
  const Vector next = s.me + s.my_vel;
  std::optional<Vector> best;
  float best_spare = 0;
  for_each_keep_point(s, [&](Vector p) {
    const Vector first = p - s.ball;
    if ((first - s.ball_vel).mod() > accel) return;
    const Vector rel = p - next;
    const float rate =
        KickRate(s.size, s.kickable_margin, rel.mod(), GetNormalizeAngleDeg(rel.dir() - s.body));
    const float second = std::min(rate * SP_max_power, SP_ball_accel_max);
    const float spare = second - (v - first * SP_ball_decay).mod();
    if (spare >= best_spare) {
      best_spare = spare;
      best = first;
    }
  });
  return best;
}

}  // namespace kick_planner
