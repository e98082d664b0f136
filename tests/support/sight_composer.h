#pragma once

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/angles.h"
#include "foundation/vector.h"
#include "perception/field_markers.h"

// See messages as the real server would send them to a player on the left side, composed
// from where the player truly stands and what lies around it: the landmarks inside its
// view cone, the side line it faces, the ball and the players. Distances carry one
// decimal and directions whole degrees, as the server quantises them.

namespace sight_composer {

constexpr AngleDeg kNarrowView = 22.5f;  // half-angles of the view cone
constexpr AngleDeg kNormalView = 45;
constexpr AngleDeg kWideView = 90;

struct Pose {
  Vector pos;
  AngleDeg body = 0;
  AngleDeg neck = 0;  // relative to the body
  Vector vel;         // the player's own, against which the ball's change rates are seen
};

struct Ball {
  Vector pos;
  std::optional<Vector> vel;  // when given, the sight carries the change rates
};

struct Player {
  std::string team;
  int unum = 0;
  Vector pos;
  bool goalie = false;
};

struct Scene {
  std::optional<Ball> ball;
  std::vector<Player> players;
};

namespace internal {

// Closer than this an object outside the view cone is still sensed, unnamed.
constexpr float kVisibleDistance = 3;
// The server's step for the distance change, as a fraction of the distance.
constexpr double kDistChangeStep = 0.02;
constexpr double kDirChangeStep = 0.1;

// In MarkerType order.
constexpr const char *kMarkerNames[kMarkerCount] = {
    "g l",      "g r",      "f c",      "f c t",    "f c b",    "f l t",    "f l b",    "f r t",
    "f r b",    "f p l t",  "f p l c",  "f p l b",  "f p r t",  "f p r c",  "f p r b",  "f g l t",
    "f g l b",  "f g r t",  "f g r b",  "f t l 50", "f t l 40", "f t l 30", "f t l 20", "f t l 10",
    "f t 0",    "f t r 10", "f t r 20", "f t r 30", "f t r 40", "f t r 50", "f b l 50", "f b l 40",
    "f b l 30", "f b l 20", "f b l 10", "f b 0",    "f b r 10", "f b r 20", "f b r 30", "f b r 40",
    "f b r 50", "f l t 30", "f l t 20", "f l t 10", "f l 0",    "f l b 10", "f l b 20", "f l b 30",
    "f r t 30", "f r t 20", "f r t 10", "f r 0",    "f r b 10", "f r b 20", "f r b 30"};

constexpr const char *kLineNames[kLineCount] = {"l l", "l r", "l t", "l b"};

inline double quantise(double value, double step) { return std::round(value / step) * step; }

// The server writes its numbers as a stream does: no trailing zeros.
inline std::string text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

inline double seen_distance(double d) { return quantise(d, 0.1); }
inline long seen_direction(AngleDeg a) { return std::lround(a); }

// Distance and direction from the neck, as quantised numbers.
inline std::string polar(double d, AngleDeg dir) {
  return text(seen_distance(d)) + " " + std::to_string(seen_direction(dir));
}

struct Eye {
  Vector pos;
  AngleDeg neck;  // global
  AngleDeg half_view;

  Vector Offset(Vector p) const { return p - pos; }
  AngleDeg Direction(Vector p) const { return GetNormalizeAngleDeg(Offset(p).dir() - neck); }
  bool InCone(Vector p) const { return std::fabs(Direction(p)) <= half_view; }
  bool Sensed(Vector p) const { return Offset(p).mod() < kVisibleDistance; }
};

inline void add_markers(const Eye &eye, std::string &out) {
  for (int m = 0; m < kMarkerCount; ++m) {
    const Vector at = MarkerPosition(static_cast<MarkerType>(m));
    if (!eye.InCone(at)) continue;
    out += std::string(" ((") + kMarkerNames[m] + ") " +
           polar(eye.Offset(at).mod(), eye.Direction(at)) + ")";
  }
}

// The line the head faces most squarely. Its direction is read back as
// N = D + 90 - a (a >= 0) or N = D - 90 - a (a < 0), with N the neck's global direction
// and D the line's outward normal; the server reports the a within [-90, 90].
inline void add_line(const Eye &eye, std::string &out) {
  int best = -1;
  double best_cos = 0;
  for (int l = 0; l < kLineCount; ++l) {
    const Vector normal_point = LinePosition(static_cast<SideLine>(l));
    const double off = GetNormalizeAngleDeg(eye.neck - normal_point.dir());
    const double facing = std::cos(Deg2Rad(static_cast<float>(off)));
    const Vector normal = normal_point.Normalize();
    const bool inside = eye.pos.x * normal.x + eye.pos.y * normal.y < normal_point.mod();
    if (inside && facing > best_cos) {
      best = l;
      best_cos = facing;
    }
  }
  if (best < 0) return;
  const Vector normal_point = LinePosition(static_cast<SideLine>(best));
  const Vector normal = normal_point.Normalize();
  const AngleDeg off = GetNormalizeAngleDeg(eye.neck - normal_point.dir());
  const AngleDeg a = off >= 0 ? 90 - off : -90 - off;
  const double across = normal_point.mod() - (eye.pos.x * normal.x + eye.pos.y * normal.y);
  out += std::string(" ((") + kLineNames[best] + ") " + polar(across / best_cos, a) + ")";
}

// The change rates are the relative velocity along the line of sight, as a multiple of
// the seen distance, and across it, in degrees per cycle.
inline std::string change_rates(const Eye &eye, Vector at, Vector rel_vel) {
  const Vector offset = eye.Offset(at);
  const double d = offset.mod();
  if (d == 0) return " 0 0";
  const Vector u = offset / static_cast<float>(d);
  const double along = rel_vel.x * u.x + rel_vel.y * u.y;
  const double across = -rel_vel.x * u.y + rel_vel.y * u.x;
  const double dist_change = seen_distance(d) * quantise(along / d, kDistChangeStep);
  const double dir_change = quantise(Rad2Deg(static_cast<float>(across / d)), kDirChangeStep);
  return " " + text(dist_change) + " " + text(dir_change);
}

inline void add_ball(const Eye &eye, const Ball &ball, Vector own_vel, std::string &out) {
  const double d = eye.Offset(ball.pos).mod();
  const std::string seen = polar(d, eye.Direction(ball.pos));
  if (eye.InCone(ball.pos)) {
    out +=
        " ((b) " + seen + (ball.vel ? change_rates(eye, ball.pos, *ball.vel - own_vel) : "") + ")";
  } else if (eye.Sensed(ball.pos)) {
    out += " ((B) " + seen + ")";
  }
}

inline void add_player(const Eye &eye, const Player &player, std::string &out) {
  const std::string seen = polar(eye.Offset(player.pos).mod(), eye.Direction(player.pos));
  if (eye.InCone(player.pos)) {
    out += " ((p \"" + player.team + "\" " + std::to_string(player.unum) +
           (player.goalie ? " goalie" : "") + ") " + seen + ")";
  } else if (eye.Sensed(player.pos)) {
    out += " ((P) " + seen + ")";
  }
}

}  // namespace internal

// "(see cycle ...)" for a player at pose whose view cone has the given half-angle.
inline std::string ComposeSight(int cycle, const Pose &pose, const Scene &scene,
                                AngleDeg half_view = kNormalView) {
  const internal::Eye eye{pose.pos, GetNormalizeAngleDeg(pose.body + pose.neck), half_view};
  std::string out = "(see " + std::to_string(cycle);
  internal::add_markers(eye, out);
  internal::add_line(eye, out);
  if (scene.ball) internal::add_ball(eye, *scene.ball, pose.vel, out);
  for (const Player &player : scene.players) internal::add_player(eye, player, out);
  return out + ")";
}

}  // namespace sight_composer
