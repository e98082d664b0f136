// The skills that move a kickable ball: kicks to a point by arrival speed or by cycles,
// the multi-cycle hard kick and the shot on it, the pass, the choice near the opponents'
// goal, and the two-cycle dribble.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "config/client_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/ray.h"
#include "team/ball_race.h"
#include "team/my_behaviour.h"

namespace {

// Only this much of the full kick rate is counted on when asking whether a better placed
// ball could be given the wanted velocity.
constexpr float kWellPlacedKickRate = 0.75f;

constexpr float kPassSpeed = 0.2f;  // of ball_speed_max, on arrival; also the long dribble's

// Hard kick.
constexpr AngleDeg kNoTurnAngle = 15;  // a target this near the body needs no turn
constexpr AngleDeg kWindUpAngle = 120;

// Shot.
constexpr int kGoalDivisions = 7;  // the shot points split the goal mouth into this many parts
constexpr AngleDeg kMaxClearance = 30;
constexpr AngleDeg kOpenShot = 10;
constexpr float kShootAnywayDistance = 10;
constexpr float kShootUnderPressure = 2;
constexpr float kNoOpponentDistance = 15;

// Dribble.
constexpr int kLongDribbleCycles = 6;
constexpr int kShortDribbleCycles = 2;
constexpr int kDribbleKickCycles = 1;  // the kick cycle, before the run starts
constexpr AngleDeg kViewMargin = 15;
constexpr AngleDeg kFreeConeWidth = 15;
constexpr float kFreeConeDepth = 2;  // times the distance to the run's end
constexpr float kRivalReach = 2;
constexpr AngleDeg kMaxBallSide = 120;  // the ball is kept out of the sector behind
constexpr AngleDeg kMaxBallSwing = 90;  // the most the ball is moved around in one kick
constexpr int kDribbleDash = 1;
constexpr int kDribbleTurn = 2;

// Where a ball is put to be kicked again comfortably, and the farthest it can be kicked.
float near_radius(const MyBehaviour &me) {
  return me.MySize() + SP_ball_size + 0.5f * me.MyKickableMargin();
}
float kickable_radius(const MyBehaviour &me) {
  return me.MySize() + SP_ball_size + me.MyKickableMargin();
}

// What a kick must add to the ball's velocity so that it leaves with v.
Vector velocity_change(const MyBehaviour &me, Vector v) {
  return me.BallVelocityValid() ? v - me.BallAbsoluteVelocity() : v;
}

// The power that adds a at the current kick rate; none, reported, when that is no number,
// as at a kick rate of 0.
std::optional<float> kick_power(const MyBehaviour &me, Vector a) {
  const float rate = me.BallKickRate();
  const float power = a.mod() / rate;
  if (std::isfinite(power)) return power;
  my_error("kick_for_velocity - no kick power at kick rate %.4f", rate);
  return std::nullopt;
}

// The kick that gives the ball velocity v; the command layer reports a power above the
// maximum.
CMDType kick_giving(MyBehaviour &me, Vector v) {
  const Vector a = velocity_change(me, v);
  const std::optional<float> power = kick_power(me, a);
  return power ? me.Do_Kick(*power, a.dir() - me.MyBodyAng()) : CMD_none;
}

// The velocity that brings the ball to rest in front of the player as it will stand next
// cycle.
Vector to_feet_velocity(const MyBehaviour &me) {
  const Vector place = me.MyPredictedPosition(1, 0, 0) +
                       Polar2Vector(near_radius(me), me.MyPredictedBodyAngleWithQueuedActions());
  return place - me.BallAbsolutePosition();
}

// Runs skill and returns the command bits it added to cmd, which keeps them as well.
template <typename Skill>
int bits_of(MyBehaviour &me, Skill skill) {
  const int before = me.cmd;
  me.cmd = CMD_none;
  skill();
  const int issued = me.cmd;
  me.cmd |= before;
  return issued;
}

// --- Hard kick steps ---

// A hard-kick step's kick: the next step follows only when the kick went out.
void hard_kick_step(MyBehaviour &me, Vector pos, Vector v, int next) {
  const CMDType sent = kick_giving(me, v);
  me.cmd |= sent;
  if (sent == CMD_none) {
    me.HKprogres = 0;
    return;
  }
  me.ScanFieldNearBallWithNeck();
  me.HKpos = pos;
  me.HKprogres = next;
}

// Winds the ball round to the side the full-power kick will come from, one cycle ahead,
// or two when a turn to the target comes between.
void wind_up(MyBehaviour &me, Vector pos) {
  const Vector ball = me.BallAbsolutePosition();
  int step = kHardKickWindUp;
  Vector from = me.MyPredictedPosition(1, 0, 0);
  if (std::fabs(me.AngleToFromBody(pos)) < kNoTurnAngle) {
    step = kHardKickTurn;
  } else {
    const AngleDeg turn = (pos - from).dir() - me.MyBodyAng();
    from = me.MyPredictedPositionWithTurn(turn, 2, 0, true, 1);
  }
  const Vector k = (pos - from).SetLength(near_radius(me));
  const Vector left = from + k.rotate(kWindUpAngle);
  const Vector right = from + k.rotate(-kWindUpAngle);
  const Vector side = left.dist2(ball) < right.dist2(ball) ? left : right;
  Vector v = side - ball;
  if (step == kHardKickWindUp) v /= 1 + SP_ball_decay;
  hard_kick_step(me, pos, v, step - 1);
}

// Turns to the target unless that would lose the ball; true when the turn was sent.
bool turn_to_target(MyBehaviour &me, Vector pos) {
  const AngleDeg turn = me.AngleToFromBody(pos);
  if (std::fabs(turn) < kNoTurnAngle) return false;
  const Vector player = me.MyPredictedPositionWithTurn(turn, 1, 0, true, 0);
  if (player.dist(me.BallPredictedPosition(1)) > kickable_radius(me)) return false;
  me.cmd |= me.Do_Turn(turn);
  me.ScanFieldNearBallWithNeck();
  me.HKpos = pos;
  me.HKprogres = kHardKickPositioning;
  return true;
}

// The point where the ball can be next cycle, as far along the target line as a full
// kick reaches; none when the ball runs off too fast to be turned to the target.
std::optional<Vector> full_kick_point(const MyBehaviour &me, Vector pos) {
  const Vector ball = me.BallAbsolutePosition();
  const float reach = me.BallKickRate() * SP_max_power;
  Vector first;
  Vector second;
  const int crossings =
      Ray(ball, pos - ball).CircleIntersect(reach, me.BallPredictedPosition(1), &first, &second);
  if (crossings == 0) return std::nullopt;
  if (crossings == 1) return first;
  const AngleDeg target = (pos - ball).dir();
  const auto off = [&](Vector x) {
    return std::fabs(GetNormalizeAngleDeg((x - ball).dir() - target));
  };
  return off(first) < off(second) ? first : second;
}

void full_power_kick(MyBehaviour &me, Vector pos) {
  const std::optional<Vector> point = full_kick_point(me, pos);
  if (!point) {
    // Stop the ball and try again from rest next cycle.
    hard_kick_step(me, pos, Vector(), kHardKickFullPower);
    return;
  }
  const Vector a = velocity_change(me, *point - me.BallAbsolutePosition());
  me.cmd |= me.Do_Kick(SP_max_power, a.dir() - me.MyBodyAng());
  me.ScanFieldNearBallWithNeck();
  me.HKpos = pos;
  me.HKprogres = 0;
}

// --- Shot ---

// How far, in degrees seen from the ball, the line to target stays from every opponent.
AngleDeg clearance(const MyBehaviour &me, Vector ball, Vector target) {
  const AngleDeg to_target = (target - ball).dir();
  AngleDeg least = kMaxClearance;
  for (Unum n = kFirstUnum; n <= kLastUnum; ++n) {
    if (!me.OpponentPositionValid(n)) continue;
    const AngleDeg to_opponent = (me.OpponentAbsolutePosition(n) - ball).dir();
    least = std::min(least, std::fabs(GetNormalizeAngleDeg(to_target - to_opponent)));
  }
  return least;
}

struct ShotPoint {
  Vector point;
  AngleDeg clearance = 0;
};

// The point inside the posts whose line from the ball passes farthest from any opponent;
// the first of equals.
ShotPoint best_shot_point(const MyBehaviour &me) {
  const Vector goal = me.MarkerPosition(me.TheirGoal());
  const Vector ball = me.BallAbsolutePosition();
  const float width = SP_goal_width;
  ShotPoint best;
  for (int k = 1; k < kGoalDivisions; ++k) {
    const Vector point(goal.x, goal.y - width / 2 + k * width / kGoalDivisions);
    const AngleDeg free = clearance(me, ball, point);
    if (k == 1 || free > best.clearance) best = {point, free};
  }
  return best;
}

float nearest_opponent_distance(const MyBehaviour &me) {
  const Unum opponent = me.ClosestOpponent();
  return opponent != 0 ? me.OpponentDistance(opponent) : kNoOpponentDistance;
}

// --- Dribble ---

// The opponent, else the player of unknown team, of known position nearest to p, when it
// stands within reach of p.
std::optional<Vector> rival_near(const MyBehaviour &me, Vector p) {
  std::optional<Vector> nearest;
  float best = std::numeric_limits<float>::max();
  const auto scan = [&](PlayerObject *const *players, int count) {
    std::for_each(players, players + count, [&](const PlayerObject *player) {
      if (!me.PlayerPositionValid(player)) return;
      const Vector at = me.PlayerAbsolutePosition(player);
      const float d2 = at.dist2(p);
      if (d2 < best) {
        best = d2;
        nearest = at;
      }
    });
  };
  scan(me.OpponentPointers(), me.NumOpponents());
  scan(me.TeamlessPlayerPointers(), me.NumTeamlessPlayers());
  if (nearest && best > Sqr(kRivalReach)) return std::nullopt;
  return nearest;
}

// The ball's new side of the player (relative to heading), kept out of the sector behind
// and no more than a quarter turn from its old side.
AngleDeg new_ball_side(AngleDeg wanted, AngleDeg old) {
  const AngleDeg side = std::clamp(wanted, -kMaxBallSide, kMaxBallSide);
  if (old < side && side - old > kMaxBallSwing) return old + kMaxBallSwing;
  if (old >= side && side - old < -kMaxBallSwing) return old - kMaxBallSwing;
  return side;
}

// Whether one kick gives the ball the velocity v.
bool one_kick_gives(const MyBehaviour &me, Vector v) {
  const Vector a = velocity_change(me, v);
  return v.mod() <= SP_ball_speed_max && a.mod() <= SP_ball_accel_max &&
         a.mod() / me.BallKickRate() <= SP_max_power;
}

// Where a dribbling player will be at the end of its run, the first cycle spent kicking,
// and which way it will face there.
struct DribbleRun {
  Vector end;
  AngleDeg heading;
};

// Whether the last sight shows the way to end free: in view, and no opponent nor player of
// unknown team in the cone towards it.
bool way_free(const MyBehaviour &me, Vector end) {
  const AngleDeg way = me.AngleToFromNeck(end);
  const float depth = kFreeConeDepth * me.DistanceTo(end);
  return me.InViewAngle(way, kViewMargin) &&
         me.PR_NumOpponentsInNeckCone(way, kFreeConeWidth, depth) +
                 me.PR_NumTeamlessPlayersInNeckCone(way, kFreeConeWidth, depth) ==
             0;
}

// Where the short dribble puts the ball: near the run's end, on the side away from the
// nearest rival (ahead when there is none), kept out of the sector behind and swung round
// from its present side by at most a quarter turn.
Vector short_dribble_point(const MyBehaviour &me, DribbleRun run, Vector ball) {
  const float radius = near_radius(me);
  const std::optional<Vector> rival = rival_near(me, run.end);
  const Vector wanted = rival ? run.end - (*rival - run.end).SetLength(radius)
                              : run.end + Polar2Vector(radius, run.heading);
  const AngleDeg side = new_ball_side(GetNormalizeAngleDeg((wanted - run.end).dir() - run.heading),
                                      GetNormalizeAngleDeg((ball - run.end).dir() - run.heading));
  return run.end + Polar2Vector(radius, run.heading + side);
}

}  // namespace

void MyBehaviour::kick_for_velocity(Vector v) { cmd |= kick_giving(*this, v); }

void MyBehaviour::PR_kick_to_point(Vector pos, float fspeed) {
  if (!BallPositionValid()) {
    my_error("PR_kick_to_point - ball position is't valid");
    return;
  }
  if (!BallKickable()) {
    my_error("PR_kick_to_point - ball is't kickable");
    return;
  }
  const Vector ball = BallAbsolutePosition();
  float speed = ball_race::LaunchSpeed(pos.dist(ball), SP_ball_speed_max * fspeed);
  if (speed > SP_ball_speed_max) {
    my_error("PR_kick_to_point - can-t kick so hard");
    speed = SP_ball_speed_max;
  }
  // Polar, not SetLength: a target on the ball still gets the arrival speed, along the
  // direction the geometry gives the zero vector.
  const Vector v = Polar2Vector(speed, (pos - ball).dir());
  const std::optional<float> power = kick_power(*this, velocity_change(*this, v));
  if (!power) return;
  if (*power <= SP_max_power) {
    kick_for_velocity(v);
    return;
  }
  if (v.mod() / (SP_kick_power_rate * kWellPlacedKickRate) <= SP_max_power) {
    // Put the ball where the kick can be made; the next decision chooses again.
    kick_for_velocity(to_feet_velocity(*this));
    ScanFieldNearBallWithNeck();
    return;
  }
  PR_hard_kick(pos, kHardKickPositioning);
}

void MyBehaviour::PR_kick_to_point_in_steps(Vector pos, int steps) {
  if (!BallPositionValid()) {
    my_error("PR_kick_to_point_in_steps - ball position is't valid");
    return;
  }
  if (!BallKickable()) {
    my_error("kick_to_point_in_steps - ball is't kickable");
    return;
  }
  // The distance the ball covers in steps cycles per unit of launch speed.
  float dec = 1;
  for (int n = 2; n <= steps; ++n) dec = dec * SP_ball_decay + 1;
  const Vector v = (pos - BallAbsolutePosition()) / dec;
  if (v.mod() <= SP_ball_speed_max && velocity_change(*this, v).mod() <= SP_ball_accel_max) {
    kick_for_velocity(v);
    ScanFieldNearBallWithNeck();
    return;
  }
  my_error("PR_kick_to_point_in_steps - can-t kick so hard");
  PR_hard_kick(pos, kHardKickPositioning);
}

void MyBehaviour::PR_hard_kick(Vector pos, int progres) {
  if (!BallPositionValid()) {
    my_error("HKick - ball position is't valid");
    HKprogres = 0;
    return;
  }
  if (!BallKickable()) {
    my_error("HKick - ball is't kickable");
    HKprogres = 0;
    return;
  }
  switch (progres) {
    case kHardKickWindUp: wind_up(*this, pos); return;
    case kHardKickTurn:
      if (turn_to_target(*this, pos)) return;
      [[fallthrough]];
    case kHardKickPositioning:
      hard_kick_step(*this, pos, to_feet_velocity(*this), kHardKickFullPower);
      return;
    default: full_power_kick(*this, pos); return;
  }
}

void MyBehaviour::PR_shot(Vector pos) { PR_hard_kick(pos, kHardKickWindUp); }

int MyBehaviour::PR_pass_ball_to(int num) {
  if (num < kFirstUnum || num > kLastUnum) {
    my_error("PR_pass_ball_to - no teammate %d", num);
    return CMD_none;
  }
  return bits_of(*this, [&] {
    const Vector mate = TeammatePositionValid(num)
                            ? TeammateAbsolutePosition(num)
                            : (FormationPos(num, FormObrona) + FormationPos(num, FormAtak)) / 2;
    const Vector target = PR_select_point_to_pass(BallAbsolutePosition(), mate);
    PR_kick_to_point(target, kPassSpeed);
    ScanFieldWithNeckNearPos(target);
  });
}

int MyBehaviour::PR_shot_drible_pass() {
  return bits_of(*this, [&] {
    const ShotPoint shot = best_shot_point(*this);
    const float to_goal = BallAbsolutePosition().dist(MarkerPosition(TheirGoal()));
    if (to_goal < kShootAnywayDistance || shot.clearance >= kOpenShot) {
      PR_shot(shot.point);
      return;
    }
    const Unum mate = PR_select_teammate_to_pass();
    if (mate != 0 && mate != MyNumber()) {
      PR_pass_ball_to(mate);
      return;
    }
    if (nearest_opponent_distance(*this) < kShootUnderPressure) {
      PR_shot(shot.point);
    } else {
      PR_dribble_to_point(shot.point);
    }
  });
}

void MyBehaviour::PR_dribble_to_point(Vector pos) {
  if (!BallPositionValid()) {
    my_error("PR_dribble_to_point - ball position is't valid");
    DRprogres = 0;
    return;
  }
  if (!BallKickable()) {
    my_error("PR_dribble_to_point - ball is't kickable");
    DRprogres = 0;
    return;
  }
  const Vector ball = BallAbsolutePosition();

  // Near enough to put the ball there in one kick.
  const Vector v = pos - ball;
  if (one_kick_gives(*this, v)) {
    kick_for_velocity(v);
    ScanFieldWithNeckNearPos(pos);
    return;
  }

  const float power = CorrectDashPowerForStamina(SP_max_power);
  const AngleDeg turn = AngleToFromBody(pos);
  const bool turning = std::fabs(turn) > CP_max_go_to_point_angle_err;
  const int next = turning ? kDribbleTurn : kDribbleDash;
  const auto run = [&](int cycles) {
    if (!turning)
      return DribbleRun{MyPredictedPosition(cycles, power, kDribbleKickCycles), MyBodyAng()};
    const Vector end = MyPredictedPositionWithTurn(turn, cycles, power, true, kDribbleKickCycles);
    return DribbleRun{end, (pos - end).dir()};
  };

  // Long dribble: the ball is sent ahead to where the run ends, only with a fresh sight
  // showing the way there free.
  if (FirstActionSinceLastSight()) {
    const Vector end = run(kLongDribbleCycles).end;
    if (way_free(*this, end)) {
      PR_kick_to_point(end, kPassSpeed);
      ScanFieldWithNeckNearPos(end);
      DRpos = pos;
      DRdashpower = power;
      DRprogres = next;
      return;
    }
  }

  // Short dribble: the ball stays at the feet, on the side away from the nearest rival.
  PR_kick_to_point_in_steps(short_dribble_point(*this, run(kShortDribbleCycles), ball),
                            kShortDribbleCycles);
  DRpos = pos;
  DRdashpower = power;
  ScanFieldWithNeckNearPos(pos);
  DRprogres = next;
}

void MyBehaviour::PR_continue_dribble() {
  const int step = DRprogres;
  // A dribble is one kick and one follow-up step; the next decision starts afresh.
  DRprogres = 0;
  if (step != kDribbleDash && step != kDribbleTurn) {
    my_error("PR_continue_dribble - bad DRprogres");
    return;
  }
  const AngleDeg turn = step == kDribbleTurn ? AngleToFromBody(DRpos) : 0;
  const Vector player = step == kDribbleDash ? MyPredictedPosition(1, DRdashpower, 0)
                                             : MyPredictedPositionWithTurn(turn, 0, 0, true, 0);
  if (player.dist(BallPredictedPosition(1)) > kickable_radius(*this)) {
    my_error("PR_continue_dribble - ball will be not kickable");
    return;
  }
  cmd |= step == kDribbleDash ? Do_Dash(DRdashpower) : Do_Turn(turn);
  ScanFieldWithNeckNearPos(DRpos);
}
