#pragma once

#include <array>
#include <optional>

#include "foundation/angles.h"
#include "foundation/types.h"
#include "foundation/vector.h"
#include "team/ball_race.h"

// The stronger play's choice on the ball: which pass, which dribble, or keeping the ball,
// each valued by where the ball ends and how much room and time it has there. It reads a
// snapshot of the game, not the world model, so that every choice can be tried on a made-up
// scene; the server's kick and ball motion are modelled as the server has them.
namespace kick_planner {

struct Mate {
  Unum unum = 0;
  Vector pos;
};

// What the kicker knows at the moment of the kick.
struct Scene {
  Vector ball;
  Vector ball_vel;
  Vector me;
  Vector my_vel;
  AngleDeg body = 0;
  // The kicker's type: its size and kickable margin (for the kick rate), its top speed and
  // a full dash's push (for its run after a dribbled ball).
  float size = 0.3f;
  float kickable_margin = 0.7f;
  float speed_max = 1.05f;
  float dash_accel = 0.6f;
  float decay = 0.4f;
  // How near a teammate must come to the ball to control it, and how fast it runs there.
  float mate_reach = 1;
  float mate_speed = 1;
  Vector their_goal;
  Vector our_goal;
  std::array<Mate, kLastUnum> mates{};
  int mate_count = 0;
  ball_race::Rivals rivals;
};

// The numbers behind the choice (the CP_strong_* parameters of the stronger play).
struct Weights {
  int pass_margin = 2;     // cycles a pass keeps over every rival
  int dribble_margin = 1;  // cycles a dribbled ball keeps over every rival
  float space = 1.5f;      // value of a metre of room at the ball's end
  float space_cap = 8;     // room beyond this counts no more
  float lead = 0.5f;       // value of a cycle of lead
  float goal_pull = 0.8f;  // value of a metre nearer their goal inside goal_range
  float goal_range = 25;
  float hold_cost = 1;  // keeping the ball is worth this less than the place says
};

enum class Kind { kPass, kDribble, kHold };

struct Option {
  Kind kind = Kind::kHold;
  Unum receiver = 0;
  Vector target;    // where the ball is played to
  Vector velocity;  // the ball's on leaving the foot
  int cycles = 0;   // until the ball gets there
  int lead = 0;     // cycles kept over the nearest rival on the way
  bool one_kick = true;
  float value = 0;
};

// The share of the full kick that a ball at distance (from the kicker's centre) and angle
// from its body gets, as the server has it.
float KickRate(float size, float kickable_margin, float distance, AngleDeg angle);

// The fastest a ball leaving in direction dir gets from one kick; 0 when none sends it there.
float OneKickSpeed(Vector ball_vel, float kick_accel, AngleDeg dir);

// The most one kick adds to the ball's velocity as it lies now.
float KickAccel(const Scene &s);

// How far the nearest rival is from p, capped.
float Room(const Scene &s, Vector p, float cap);

// What having the ball at p is worth: nearer their goal the better.
float PlaceValue(const Scene &s, Vector p, const Weights &w);

// The pass of most value that the receiver reaches before the ball stops and that keeps the
// margin over every rival; none when no pass is safe.
std::optional<Option> BestPass(const Scene &s, const Weights &w);

// The dribble of most value: the ball kicked ahead along the body and met again a few cycles
// on, no rival reaching it first by the margin.
std::optional<Option> BestDribble(const Scene &s, const Weights &w);

// Keeping the ball where it is.
Option Hold(const Scene &s, const Weights &w);

// The way this player would most like to dribble, whatever its body faces: for turning to it
// while the ball is safe.
AngleDeg BestHeading(const Scene &s, const Weights &w);

// Where to put the ball within reach next cycle so that a rival gets least near it: the
// kick's velocity; none when no such kick is possible.
std::optional<Vector> KeepAway(const Scene &s);

// The first of two kicks towards velocity v when one kick cannot give it: the ball's velocity
// that puts it where the second kick gives v with most to spare. None when two kicks cannot
// either.
std::optional<Vector> Preparing_Kick(const Scene &s, Vector v);

}  // namespace kick_planner
