// Moving without the ball (going to a point, running to intercept it) and pointing the
// eyes (scans with the neck or the body).
#include <algorithm>
#include <cmath>

#include "config/client_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "team/my_behaviour.h"

Bool WW_GET_BALL_SIMPLE_PREDICTION = FALSE;
int WW_GET_BALL_PREDICTED_CYCLES = 10;
int WW_GET_BALL_MAX_PREDICTED_CYCLES = 10;

float MP_IloczynSkalarny(Vector a, Vector b) { return a.x * b.x + a.y * b.y; }

namespace {

// An opponent farther away than this is not worth a detour yet.
constexpr float kBlockingRange = 5;
// How close to the running line an opponent must stand to be in the way.
constexpr float kBlockingWidth = 1;
// Consecutive view cones overlap by this much, so nothing slips between them.
constexpr AngleDeg kScanOverlap = 15;

// Which edge of the view cone the watched point went to at the last scan, per uniform
// number: one table for the ball, one for a given point.
int near_ball_side[kLastUnum] = {};
int near_pos_side[kLastUnum] = {};

// The side to use now, flipping the player's entry for next time. A number the server
// never hands out has no entry: it always gets side 0.
int take_side(int (&sides)[kLastUnum], Unum number) {
  if (number < kFirstUnum || number > kLastUnum) return 0;
  int &entry = sides[number - 1];
  const int side = entry;
  entry = side != 0 ? 0 : 1;
  return side;
}

// One view cone further, less the overlap.
AngleDeg scan_step(const MyBehaviour &me) { return 2 * me.MyViewAngle() - kScanOverlap; }

// The sidestep around the nearest opponent standing in the way from the player to the
// interception point, or nothing when the way is clear.
Vector sidestep(const MyBehaviour &me, Vector interception) {
  const Vector mine = me.MyPos();
  const Vector course = interception - mine;
  const float course_length = course.mod();
  if (course_length == 0) return Vector();

  PlayerObject *const *const opponents = me.OpponentPointers();
  bool blocked = false;
  Vector blocker_offset;
  float blocker_distance = 0;
  for (int i = 0; i < me.NumOpponents(); ++i) {
    const PlayerObject *const opponent = opponents[i];
    if (!me.PlayerPositionValid(opponent)) continue;
    const Vector offset = me.PlayerAbsolutePosition(opponent) - mine;
    const float distance = offset.mod();
    if (distance == 0 || distance > course_length || distance > kBlockingRange) continue;
    if (MP_IloczynSkalarny(course, offset) / (distance * course_length) < 0) continue;  // behind
    const float off_line = std::fabs(course.x * offset.y - course.y * offset.x) / course_length;
    if (off_line > kBlockingWidth) continue;
    if (!blocked || distance < blocker_distance) {  // the first of equals stays
      blocked = true;
      blocker_offset = offset;
      blocker_distance = distance;
    }
  }
  if (!blocked) return Vector();

  // Away from the side of the course the opponent stands on.
  const Vector o = blocker_offset;
  const bool on_the_left = course.x * o.y - course.y * o.x > 0;
  return (on_the_left ? Vector(o.y, -o.x) : Vector(-o.y, o.x)).Normalize();
}

// Turns the neck so that point, as the player will see it next cycle, sits just inside an
// edge of the view cone, the left and the right edge by turns.
int scan_near(MyBehaviour &me, Vector point, int (&sides)[kLastUnum]) {
  const Vector mine = me.MyPredictedPositionWithQueuedActions();
  const AngleDeg body = me.MyPredictedBodyAngleWithQueuedActions();
  const AngleDeg to_point = (point - mine).dir() - (me.MyNeckRelAng() + body);
  const AngleDeg inside_edge = me.MyViewAngle() - kScanOverlap;
  const AngleDeg turn =
      take_side(sides, me.MyNumber()) != 0 ? to_point + inside_edge : to_point - inside_edge;
  const CMDType sent = me.Do_TurnNeck(GetNormalizeAngleDeg(turn));
  me.cmd |= sent;
  return sent;
}

}  // namespace

void MyBehaviour::PR_go_to_point(Vector p, float buffer, float dash_power, Bool cofanie,
                                 Bool oszczedzanie) {
  const float distance = DistanceTo(p);
  if (distance < buffer) return;

  AngleDeg angle = AngleToFromBody(p);
  float power = dash_power;
  if (cofanie && distance < kBackingRange && std::fabs(angle) > 90) {
    angle += angle > 0 ? -180 : 180;  // as seen from the player's back
    power = -dash_power;
  }
  if (std::fabs(angle) > CP_max_go_to_point_angle_err) {
    cmd |= Do_Turn(angle);
    return;
  }
  if (oszczedzanie) power = CorrectDashPowerForStamina(power);
  cmd |= Do_Dash(power);
}

void MyBehaviour::PR_get_ball() {
  if (MyConf() == 0 || !BallPositionValid()) my_error("not enough info to get ball");

  Vector interception = BallAbsolutePosition();
  if (BallMoving()) {
    if (WW_GET_BALL_SIMPLE_PREDICTION) {
      interception = BallPredictedPosition(WW_GET_BALL_PREDICTED_CYCLES);
    } else {
      // The first cycle at which the player can be there; failing that, the last one looked
      // at. At least cycle 0 is examined, whatever the limit says.
      const int last = std::max(WW_GET_BALL_MAX_PREDICTED_CYCLES, 0);
      for (int i = 0; i <= last; ++i) {
        interception = BallPredictedPosition(i);
        if (PredictedCyclesToPoint(interception) <= i) break;
      }
    }
  }
  interception += sidestep(*this, interception);

  PR_go_to_point(interception, MySize() + SP_ball_size, SP_max_power, TRUE, FALSE);
  if (cmd == CMD_none) cmd |= Do_Turn(BallAngleFromBody());  // already there: face the ball
}

int MyBehaviour::SearchBallWithNeckAndBody() {
  if (!FirstActionSinceLastSight()) return CMD_none;
  const AngleDeg step = scan_step(*this);
  const CMDType sent =
      step + MyNeckRelAng() > SP_max_neck_angle ? Do_Turn(step) : Do_TurnNeck(step);
  cmd |= sent;
  return sent;
}

int MyBehaviour::ScanFieldWithBody() {
  if (!FirstActionSinceLastSight()) return CMD_none;
  const CMDType sent = Do_Turn(scan_step(*this));
  cmd |= sent;
  return sent;
}

int MyBehaviour::ScanFieldWithNeck() {
  if (!FirstActionSinceLastSight()) return CMD_none;
  // A body turn of this decision carries the neck with it; the neck makes up for what the
  // turn's moment does. A later body command replaces the turn, so only a turn still
  // pending counts.
  const bool turning = (cmd & CMD_turn) != 0 && BehaveAction->action_type == CMD_turn;
  const AngleDeg body_turn = turning ? EffectiveTurn(BehaveAction->action_angle) : 0;
  const AngleDeg neck = MyNeckRelAng();
  const AngleDeg step = scan_step(*this) - body_turn;
  // At the end of its range the neck swings back to the other end.
  const CMDType sent =
      neck + step > SP_max_neck_angle ? Do_TurnNeck(SP_min_neck_angle - neck) : Do_TurnNeck(step);
  cmd |= sent;
  return sent;
}

int MyBehaviour::ScanFieldNearBallWithNeck() {
  if (!FirstActionSinceLastSight()) return CMD_none;
  return scan_near(*this, BallPredictedPositionWithQueuedActions(1), near_ball_side);
}

int MyBehaviour::ScanFieldWithNeckNearPos(Vector pos) {
  if (!FirstActionSinceLastSight()) return CMD_none;
  return scan_near(*this, pos, near_pos_side);
}
