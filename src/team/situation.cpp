// Situation assessment: who stands in a cone round the player, who gets to the ball
// first, where the player belongs in the formation, and where the ball should go next.
#include <algorithm>
#include <cmath>

#include "foundation/diagnostics.h"
#include "foundation/field_geometry.h"
#include "team/my_behaviour.h"
#include "world/player_object.h"

namespace {

constexpr Unum kGoalie = 1;  // never a receiver nor a taker
constexpr Unum kFirstFieldPlayer = 2;

constexpr char kNobody = '?';

// The pass value's terms.
constexpr float kMaxLaneAngle = 60;       // a lane this open is as good as any
constexpr float kLaneReach = 1.5f;        // in pass lengths from the ball: who can cut the pass
constexpr float kMaxMarkerDistance = 15;  // a marker farther off does not matter
constexpr float kLaneWeight = 0.2f;
constexpr float kLengthWeight = 0.2f;
constexpr float kKeepLength = 3;  // keeping the ball is valued as a short, open pass

// What makes a pass playable.
constexpr float kMinPassLength = 3;
constexpr float kMaxPassLength = 30;
constexpr float kMinMarkerDistance = 3;
constexpr float kMinLaneAngle = 10;

// Pass points lie this fraction of the pass length round the receiver.
constexpr float kPointRadius = 0.3f;

// The pass-point directions 0, 45, ..., 315 degrees as (sin, cos), exact on the axes so that
// a point on a field line stays on it.
struct Heading {
  float sin;
  float cos;
};
constexpr float kHalfRoot2 = 0.70710678f;
constexpr Heading kPointHeadings[] = {
    {0, 1},  {kHalfRoot2, kHalfRoot2},   {1, 0},  {kHalfRoot2, -kHalfRoot2},
    {0, -1}, {-kHalfRoot2, -kHalfRoot2}, {-1, 0}, {-kHalfRoot2, kHalfRoot2},
};

// --- Cones ---

using AngleQuery = AngleDeg (BaseBehaviour::*)(const PlayerObject *) const;
constexpr AngleQuery kFromBody = &BaseBehaviour::PlayerAngleFromBody;
constexpr AngleQuery kFromNeck = &BaseBehaviour::PlayerAngleFromNeck;

enum class Crowd { kTeammates, kOpponents, kTeamless };

int count_in_cone(const MyBehaviour &me, Crowd crowd, AngleQuery angle_of, float ang,
                  float ang_wide, float max_dist) {
  PlayerObject *const *players = nullptr;
  int count = 0;
  switch (crowd) {
    case Crowd::kTeammates:
      players = me.TeammatePointers();
      count = me.NumTeammates();
      break;
    case Crowd::kOpponents:
      players = me.OpponentPointers();
      count = me.NumOpponents();
      break;
    case Crowd::kTeamless:
      players = me.TeamlessPlayerPointers();
      count = me.NumTeamlessPlayers();
      break;
  }
  return static_cast<int>(std::count_if(players, players + count, [&](const PlayerObject *p) {
    // The teammate list starts with the player itself, which stands in no cone of its own.
    if (p->side == me.MySide() && p->unum == me.MyNumber()) return false;
    if (!me.PlayerPositionValid(p) || me.PlayerDistance(p) > max_dist) return false;
    const AngleDeg seen_at = (me.*angle_of)(p);
    return std::fabs(GetNormalizeAngleDeg(seen_at - ang)) <= ang_wide;
  }));
}

// --- The pass value ---

// A receiving position R scored from the ball.
struct PassValue {
  float length;   // |R - ball|
  float lane;     // the narrowest angle an opponent near the ball makes with the pass
  float marker;   // distance to the nearest opponent
  float advance;  // how much nearer their goal than ours

  float value() const { return kLaneWeight * lane + marker + advance - kLengthWeight * length; }
  bool admissible() const {
    return length >= kMinPassLength && length <= kMaxPassLength && marker >= kMinMarkerDistance &&
           lane >= kMinLaneAngle;
  }
};

float lane_angle(const MyBehaviour &me, Vector receiver, Vector ball, float length) {
  const AngleDeg pass = (ball - receiver).dir();
  const float reach = kLaneReach * length;
  PlayerObject *const *const opponents = me.OpponentPointers();
  float lane = kMaxLaneAngle;
  std::for_each(opponents, opponents + me.NumOpponents(), [&](const PlayerObject *p) {
    if (!me.PlayerPositionValid(p)) return;
    const Vector opponent = me.PlayerAbsolutePosition(p);
    if (opponent.dist(ball) > reach) return;
    lane = std::min(lane, std::fabs(GetNormalizeAngleDeg(pass - (ball - opponent).dir())));
  });
  return lane;
}

float marker_distance(const MyBehaviour &me, Vector pos) {
  const Unum marker = me.ClosestOpponentTo(pos);
  if (marker == 0) return kMaxMarkerDistance;
  return std::min(kMaxMarkerDistance, me.OpponentAbsolutePosition(marker).dist(pos));
}

float advance(const MyBehaviour &me, Vector pos) {
  return pos.dist(me.MarkerPosition(me.MyGoal())) - pos.dist(me.MarkerPosition(me.TheirGoal()));
}

PassValue pass_value(const MyBehaviour &me, Vector receiver, Vector ball) {
  const float length = receiver.dist(ball);
  return {length, lane_angle(me, receiver, ball, length), marker_distance(me, receiver),
          advance(me, receiver)};
}

// The player's own place as if passed to: what keeping the ball is worth.
PassValue keeping_value(const MyBehaviour &me) {
  const Vector here = me.MyPos();
  return {kKeepLength, kMaxLaneAngle, marker_distance(me, here), advance(me, here)};
}

Vector average_place(const MyBehaviour &me, Unum n) {
  return (me.FormationPos(n, me.FormObrona) + me.FormationPos(n, me.FormAtak)) / 2;
}

// The best playable receiver worth more than keeping the ball (the higher number on equal
// values), or 0. Unseen teammates are skipped, or taken at their averaged places.
Unum best_receiver(const MyBehaviour &me, bool place_unseen) {
  const Vector ball = me.BallAbsolutePosition();
  float best = keeping_value(me).value();
  Unum choice = 0;
  for (Unum n = kFirstFieldPlayer; n <= kLastUnum; ++n) {
    if (n == me.MyNumber()) continue;
    const bool seen = me.TeammatePositionValid(n) != 0;
    if (!seen && !place_unseen) continue;
    const Vector receiver = seen ? me.TeammateAbsolutePosition(n) : average_place(me, n);
    const PassValue pass = pass_value(me, receiver, ball);
    if (!pass.admissible() || pass.value() < best) continue;
    best = pass.value();
    choice = n;
  }
  return choice;
}

bool on_field(Vector p) {
  return std::fabs(p.x) < kFieldHalfLength && std::fabs(p.y) < kFieldHalfWidth;
}

}  // namespace

int MyBehaviour::PR_NumTeammatesInBodyCone(float ang, float ang_wide, float max_dist) const {
  return count_in_cone(*this, Crowd::kTeammates, kFromBody, ang, ang_wide, max_dist);
}
int MyBehaviour::PR_NumTeammatesInNeckCone(float ang, float ang_wide, float max_dist) const {
  return count_in_cone(*this, Crowd::kTeammates, kFromNeck, ang, ang_wide, max_dist);
}
int MyBehaviour::PR_NumOpponentsInBodyCone(float ang, float ang_wide, float max_dist) const {
  return count_in_cone(*this, Crowd::kOpponents, kFromBody, ang, ang_wide, max_dist);
}
int MyBehaviour::PR_NumOpponentsInNeckCone(float ang, float ang_wide, float max_dist) const {
  return count_in_cone(*this, Crowd::kOpponents, kFromNeck, ang, ang_wide, max_dist);
}
int MyBehaviour::PR_NumTeamlessPlayersInBodyCone(float ang, float ang_wide, float max_dist) const {
  return count_in_cone(*this, Crowd::kTeamless, kFromBody, ang, ang_wide, max_dist);
}
int MyBehaviour::PR_NumTeamlessPlayersInNeckCone(float ang, float ang_wide, float max_dist) const {
  return count_in_cone(*this, Crowd::kTeamless, kFromNeck, ang, ang_wide, max_dist);
}

Unum MyBehaviour::PR_BallPossessor() const {
  const Unum teammate = FastestTemmateToIntercept(TRUE);
  const Unum opponent = FastestOpponentToIntercept();
  if (opponent == 0) return teammate;
  if (teammate == 0) return -opponent;
  // A tie goes to the opponent.
  return NumCyclesToTeammateIntercept(teammate) < NumCyclesToOpponentIntercept(opponent)
             ? teammate
             : -opponent;
}

char MyBehaviour::PR_TeamInPossession() const {
  switch (PlayMode()) {
    case PM_My_Kick_Off:
    case PM_My_Kick_In:
    case PM_My_Corner_Kick:
    case PM_My_Goal_Kick:
    case PM_My_Free_Kick:
    case PM_My_Goalie_Free_Kick:
    case PM_My_Offside_Kick: return MySide();
    case PM_Their_Kick_Off:
    case PM_Their_Kick_In:
    case PM_Their_Corner_Kick:
    case PM_Their_Goal_Kick:
    case PM_Their_Free_Kick:
    case PM_Their_Goalie_Free_Kick:
    case PM_Their_Offside_Kick: return TheirSide();
    default: break;
  }
  const Unum possessor = PR_BallPossessor();
  if (possessor > 0) return MySide();
  if (possessor < 0) return TheirSide();
  return kNobody;
}

Vector MyBehaviour::PR_FindFormationPosition() const {
  // A player without a number has no place in either formation: it stays.
  if (MyNumber() < kFirstUnum || MyNumber() > kLastUnum) return MyPos();
  return FormationPos(PR_TeamInPossession() == MySide() ? FormAtak : FormObrona);
}

Vector MyBehaviour::PR_select_free_sector() {
  return SelectBallDestinationUsingRMap(Bool(PlayMode() == PM_Play_On));
}

Unum MyBehaviour::PR_select_teammate_to_pass() const { return best_receiver(*this, false); }

Unum MyBehaviour::PR_select_teammate_to_pass_base_on_formation() const {
  return best_receiver(*this, true);
}

// Every player computes the same taker: formation places only, never what it has seen.
Unum MyBehaviour::PR_closest_teammate_to_ball_base_on_formation() const {
  if (!BallPositionValid()) {
    my_error(" Boll position unknown");
    return 0;
  }
  const Vector ball = BallAbsolutePosition();
  float bar = ball.dist(average_place(*this, kGoalie));
  Unum taker = 0;
  for (Unum n = kFirstFieldPlayer; n <= kLastUnum; ++n) {
    const float distance = ball.dist(average_place(*this, n));
    if (distance < bar) {
      bar = distance;
      taker = n;
    }
  }
  return taker;
}

Vector MyBehaviour::PR_select_point_to_pass(Vector BallPos, Vector TeammatePos) const {
  const float length = BallPos.dist(TeammatePos);
  const float radius = kPointRadius * length;
  // The receiver's own point, with the marker and advance terms of the passer's place.
  const Vector here = MyPos();
  const PassValue start{length, lane_angle(*this, TeammatePos, BallPos, length),
                        marker_distance(*this, here), advance(*this, here)};
  Vector best_point = TeammatePos;
  float best = start.value();
  for (const Heading &h : kPointHeadings) {
    const Vector point = TeammatePos + Vector(radius * h.sin, radius * h.cos);
    if (!on_field(point)) continue;
    const PassValue pass = pass_value(*this, point, BallPos);
    if (!pass.admissible() || pass.value() < best) continue;
    best = pass.value();
    best_point = point;
  }
  return best_point;
}
