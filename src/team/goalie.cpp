// The goalie: stands on the bisector of the angle under which the ball sees the goal,
// runs into the path of shots, catches, then moves, waits and plays the caught ball; and
// takes the goal kicks with a pass chosen from its memory of the players.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "config/client_params.h"
#include "config/server_params.h"
#include "foundation/field_geometry.h"
#include "team/my_behaviour.h"

namespace {

constexpr float kEndX = -kFieldHalfLength;  // own goal line
constexpr float kHomeDepth = 3;             // home stands this far in front of the goal line

constexpr float kAtPointBuffer = 0.5f;
constexpr float kMinCatchSpeed = 0.1f;   // a slower ball is played with the foot
constexpr float kShotPostMargin = 1.5f;  // a ball this close beside a post still counts
constexpr float kCoverDistance = 7;      // from the base point towards a distant ball
constexpr float kOnBallLine = 0.5f;      // this near the ball's line the goalie attacks
constexpr float kStepTowardBall = 1;     // the cover point leans this far to the ball
constexpr float kMissTolerance = 0.5f;   // a heading error missing by less is not turned
constexpr float kBackToBallMargin = 90;  // beyond this the goalie walks backwards
constexpr float kTurnThroughBallSide = 175;
constexpr float kFullTurn = 360;
constexpr float kHalfTurn = 180;
constexpr float kRightAngle = 90;

constexpr int kKickWait = 5;
constexpr int kMoveWait = 25;
constexpr int kGoalKickWait = 15;
constexpr float kGoalKickReach = 0.75f;
constexpr float kBallLostDistance = 1;

// After a catch the goalie moves to x = EndX + 5 + (0..8), |y| = 2..6.
constexpr float kMoveDepth = 5;
constexpr int kMoveDepthSpan = 8;
constexpr int kMoveMinSide = 2;
constexpr int kMoveMaxSide = 6;

constexpr int kMemoryCycles = 10;  // a lost player is carried forward this long, then frozen

// The goal kick's choice.
constexpr Unum kGoalKickFirstReceiver = 2;
constexpr float kPassMinDistance = 10;
constexpr float kPassMaxDistance = 30;
constexpr Vector kLeadAhead(4, 0);      // the lead point is this far ahead of the receiver
constexpr float kLeadThreatRadius = 1;  // an opponent this near the lead point threatens it
constexpr float kLeadThreatAngle = 20;
constexpr float kReceiverThreatAngle = 15;
constexpr float kReceiverRaceMargin = 4;
constexpr float kOpponentBehindMargin = 5;  // opponents farther behind the receiver are beaten
constexpr float kNoOpponentPoints = 100;
constexpr Vector kClearTarget(54, 7);  // beyond the opponents' goal line

// Whether the goalie covers and attacks the ball rather than standing off towards it.
// Unlike the catch area (BaseModel::InOwnPenaltyArea) it has no goal-line bound, on
// purpose: standing off towards a ball seen on or behind the goal line would lead the
// goalie along or behind that line instead of to the ball.
bool in_own_penalty_area(Vector p) {
  return p.x < kEndX + kPenaltyAreaDepth && std::fabs(p.y) < kPenaltyAreaHalfWidth;
}

// The unsigned angle between two directions.
float angle_between(AngleDeg a, AngleDeg b) { return std::fabs(GetNormalizeAngleDeg(a - b)); }

// One process-wide source for the post-catch move, seeded once from std::random_device;
// its integers come through std::uniform_int_distribution, which allocates nothing.
std::mt19937 &move_source() {
  static std::mt19937 source{std::random_device{}()};
  return source;
}

int draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(move_source()); }

// A random free spot in the penalty area, on the side given by the cycle's parity so that
// the goalie does not always go the same way.
Vector post_catch_spot(int cycle) {
  const float x = kEndX + kMoveDepth + static_cast<float>(draw(0, kMoveDepthSpan));
  const float side = static_cast<float>(draw(kMoveMinSide, kMoveMaxSide));
  return Vector(x, cycle % 2 != 0 ? -side : side);
}

void remember(zawodnik &who, Vector pos, Vector vel, int now) {
  who.pos = pos;
  who.veloc = vel;
  who.time = now;
}

// Carries a player that is out of sight along its last velocity for a while, then leaves
// it where it got to. Returns whether it moved.
bool dead_reckon(zawodnik &who, int now) {
  if (who.time <= 0 || now - kMemoryCycles >= who.time) return false;
  who.pos += who.veloc;
  return true;
}

// The kick of an own ball in play: to the best teammate, or else into free space.
void pass_or_clear(MyBehaviour &me) {
  const Unum receiver = me.PR_select_teammate_to_pass();
  if (receiver != 0 && receiver != me.MyNumber()) {
    me.PR_pass_ball_to(receiver);
  } else {
    me.PR_shot(me.SelectBallDestinationUsingRMap(FALSE));
  }
}

// --- The goal kick's pass ---

// One kind of pass, to the lead point ahead of the receiver or to its feet, by uniform
// number: whether the opponents leave it open and how much room it has.
struct PassKind {
  bool open[kLastUnum + 1] = {};
  float room[kLastUnum + 1] = {};
};

Vector lead_point(const zawodnik &mate) { return mate.pos + kLeadAhead; }

// Too near, too far or in the own penalty area to be passed to.
bool out_of_pass_range(const zawodnik &mate) {
  return mate.dist > kPassMaxDistance || mate.dist < kPassMinDistance ||
         mate.pos.x < kEndX + kPenaltyAreaDepth;
}

// Whether each pass to one receiver stays open, and how many opponents were looked at. An
// opponent threatening the lead point closes the lead pass; one that also threatens the
// receiver and gets there first closes both, and ends the look.
struct Openness {
  bool lead = true;
  bool feet = true;
  int examined = 0;
};

Openness openness(const MyBehaviour &me, const zawodnik &mate) {
  Openness open;
  const Vector lead = lead_point(mate);
  const AngleDeg lead_dir = me.AngleToFromBody(lead);
  const AngleDeg mate_dir = me.AngleToFromBody(mate.pos);
  for (Unum k = kFirstUnum + 1; k <= kLastUnum; ++k) {  // their goalie stays home
    const zawodnik &opp = me.MemOpp[k];
    const AngleDeg opp_dir = me.AngleToFromBody(opp.pos);
    const bool threatens_lead = opp.pos.dist(lead) < kLeadThreatRadius &&
                                angle_between(lead_dir, opp_dir) < kLeadThreatAngle;
    if (threatens_lead && angle_between(mate_dir, opp_dir) < kReceiverThreatAngle &&
        mate.dist + kReceiverRaceMargin > opp.dist) {
      open.lead = open.feet = false;  // it would be there before the ball
      return open;
    }
    if (threatens_lead) open.lead = false;
    ++open.examined;
  }
  return open;
}

// Marks the passes the opponents leave open to the receivers from first on; returns how
// many opponents were looked at in all, 0 when there was nobody to pass to.
int mark_open_passes(const MyBehaviour &me, Unum first, PassKind &lead, PassKind &feet) {
  int examined = 0;
  for (Unum j = first; j <= kLastUnum; ++j) {
    const zawodnik &mate = me.MemTeam[j];
    if (out_of_pass_range(mate) || j == me.MyNumber()) continue;
    const Openness open = openness(me, mate);
    lead.open[j] = open.lead;
    feet.open[j] = open.feet;
    examined += open.examined;
  }
  return examined;
}

// The distance from target to the nearest opponent not already beaten by a receiver at
// receiver_x, at most limit.
float room_at(const MyBehaviour &me, Vector target, float receiver_x, float limit) {
  float room = limit;
  for (Unum k = kFirstUnum; k <= kLastUnum; ++k) {
    const Vector opp = me.MemOpp[k].pos;
    if (opp.x + kOpponentBehindMargin > receiver_x) room = std::min(room, target.dist(opp));
  }
  return room;
}

// The room of every open pass. A receiver with an open lead has no more room at its feet
// than at the lead point.
void weigh_room(const MyBehaviour &me, Unum first, PassKind &lead, PassKind &feet) {
  for (Unum j = first; j <= kLastUnum; ++j) {
    const zawodnik &mate = me.MemTeam[j];
    float limit = kNoOpponentPoints;
    if (lead.open[j]) lead.room[j] = limit = room_at(me, lead_point(mate), mate.pos.x, limit);
    if (feet.open[j]) feet.room[j] = room_at(me, mate.pos, mate.pos.x, limit);
  }
}

// The open pass with the most room, counted in whole metres, so a later one within the
// same metre wins; 0 when none is open.
Unum most_room(const PassKind &kind, Unum first) {
  int best = 0;
  Unum choice = 0;
  for (Unum j = first; j <= kLastUnum; ++j) {
    if (kind.open[j] && kind.room[j] > static_cast<float>(best)) {
      best = static_cast<int>(kind.room[j]);
      choice = j;
    }
  }
  return choice;
}

}  // namespace

void MyBehaviour::Goalie_Behave() {
  if (!started) {
    const Vector home = Home();
    cmd |= Do_Move(home.x, home.y);
    started = TRUE;
    cmd |= Do_ChangeView(VQ_High, VW_Narrow);
    return;
  }
  RefreshMemory();
  if (CatchBan()) CatchBanDec();
  ClearTurn();
  DashIn();

  if (!WhereAmI() || !WhereIsBall()) {
    Turn(2 * MyViewAngle());
    return;
  }
  // A clearance is a hard kick of several cycles: after its wind-up the ball lies at the
  // goalie's feet, so the kick is seen through before anything else.
  if (HKprogres != 0 && PlayMode() != PM_Before_Kick_Off) {
    PR_hard_kick(HKpos, HKprogres);
    if (cmd != CMD_none) return;
  }
  switch (PlayMode()) {
    case PM_Before_Kick_Off: Goalie_BeforeKickOff(); return;
    case PM_My_Goal_Kick: Goalie_GoalKick(); return;
    case PM_My_Goalie_Free_Kick: Goalie_GoalieFreeKick(); return;
    case PM_Time_Up: Greetings(); return;
    default: Goalie_PlayOn(); return;
  }
}

void MyBehaviour::Goalie_BeforeKickOff() {
  ballowner = FALSE;
  HKprogres = 0;
  const Vector home = Home();
  if (AtPos(home, kAtPointBuffer)) {
    Turn(MyViewAngle());
  } else {
    cmd |= Do_Move(home.x, home.y);
  }
}

void MyBehaviour::Goalie_PlayOn() {
  // A catch that held is answered by the referee with the goalie's free kick, which has a
  // branch of its own; still here before the move after it, the catch missed.
  if (ballowner && !moved) ballowner = FALSE;
  if (ballowner) {
    Goalie_GoalieFreeKick();
    return;
  }
  if (WaitBan()) {
    WaitBanDec();
    Dash2Point(WhereToDash(), SP_max_power);
    return;
  }
  if (Goalie_May_Catch()) {
    cmd |= Do_Catch(Goalie_Catch_Angle());
    CatchBan(TRUE);
    moved = FALSE;
    ballowner = TRUE;
    return;
  }
  if (BallKickable()) {
    Goalie_Pass();
    cmd |= Do_ChangeView(VQ_High, VW_Narrow);
    ballowner = FALSE;
    WaitBan(kKickWait);
    return;
  }
  const Vector target = WhereToDash();
  if (!AtPos(target, kAtPointBuffer)) {
    Dash2Point(target, SP_max_power);
    return;
  }
  if (std::fabs(MyNeckRelAng()) > static_cast<float>(CP_max_go_to_point_angle_err)) {
    Turn(BallAngleFromBody());
    TurnNeck(-MyNeckRelAng());
  } else {
    TurnNeck(BallAngleFromNeck());
  }
}

AngleDeg MyBehaviour::Goalie_Catch_Angle() const {
  return std::clamp(BallAngleFromBody(), SP_min_catch_angle, SP_max_catch_angle);
}

Bool MyBehaviour::Goalie_May_Catch() const {
  // The server turns a catch beyond its catch angles to the nearest it allows: the ball must
  // then still lie in front within the catch area's width, or the catch misses.
  const AngleDeg off = BallAngleFromBody() - Goalie_Catch_Angle();
  const bool within =
      std::fabs(off) < 90 && BallDistance() * std::fabs(Sin(off)) <= SP_catch_area_w / 2;
  return Bool(BallCatchable() && !CatchBan() && !Back_Dash_Bars_Catch() &&
              BallSpeed() > kMinCatchSpeed && within);
}

void MyBehaviour::Goalie_GoalieFreeKick() {
  if (CurrentTime() == PlayModeTime()) return;

  if (!moved) {
    const Vector spot = post_catch_spot(CurrentTime().t);
    cmd |= Do_Move(spot.x, spot.y);
    moved = TRUE;
    CatchBan(FALSE);
    WaitBan(kMoveWait);
    cmd |= Do_ChangeView(VQ_High, VW_Wide);  // time to look at the whole field
    return;
  }
  if (WaitBan()) {
    WaitBanDec();
    if (MyBodyAng() != 0) {
      Turn(-MyBodyAng());
      TurnNeck(-MyNeckRelAng());
    }
    if (BallDistance() > kBallLostDistance) {
      WaitBan(0);
      ballowner = FALSE;
      cmd |= Do_ChangeView(VQ_High, VW_Narrow);
    }
    return;
  }
  Goalie_Pass();
  cmd |= Do_ChangeView(VQ_High, VW_Narrow);
  WaitBan(kKickWait);
  ballowner = FALSE;
}

void MyBehaviour::Goalie_GoalKick() {
  if (CurrentTime() == PlayModeTime()) {
    WaitBan(kGoalKickWait);
    cmd |= Do_ChangeView(VQ_High, VW_Wide);
  }
  const Vector ball = BallAbsolutePosition();
  if (DistanceTo(ball) > kGoalKickReach) {
    Dash2Point(ball, SP_max_power);
    return;
  }
  if (WaitBan()) {
    WaitBanDec();
    // The kick below takes the body's slot, so only the neck is straightened.
    if (MyBodyAng() != 0) TurnNeck(-MyNeckRelAng());
  }
  Goalie_Pass();
  cmd |= Do_ChangeView(VQ_High, VW_Narrow);
  WaitBan(kKickWait);
}

void MyBehaviour::Goalie_Pass() {
  if (PlayMode() == PM_My_Goal_Kick) {
    PP_Pass(PP_TeammateToPassWithMem(kGoalKickFirstReceiver));
  } else {
    pass_or_clear(*this);
  }
}

void MyBehaviour::Greetings() {}

void MyBehaviour::Turn(float angle) {
  if (turned) return;
  cmd |= Do_Turn(angle);
  turned = TRUE;
}

void MyBehaviour::TurnNeck(float angle) {
  if (turnedneck) return;
  cmd |= Do_TurnNeck(angle);
  turnedneck = TRUE;
}

void MyBehaviour::ClearTurn() {
  turned = FALSE;
  turnedneck = FALSE;
}

void MyBehaviour::Dash(float power) {
  dash[1] = power;
  cmd |= Do_Dash(power);
}

void MyBehaviour::Dash2Point(Vector point, float power) {
  const AngleDeg ball = BallAngleFromBody();
  const AngleDeg most = MaxEffectiveTurn(MySpeed());
  float power_now = power;

  AngleDeg turn = Correct(AngleToFromBody(point));
  // Facing the point would turn the goalie's back to the ball: go there backwards.
  if (std::fabs(Correct(turn - ball)) >
      static_cast<float>(CP_max_go_to_point_angle_err) + kBackToBallMargin) {
    turn -= kHalfTurn;
    power_now = -power;
  }
  turn = Correct(turn);
  // Turning round, turn through the side where the ball is, so it stays in sight.
  if (std::fabs(turn) > kTurnThroughBallSide) {
    if (ball > 0 && turn < 0) {
      turn += kFullTurn;
    } else if (ball < 0 && turn > 0) {
      turn -= kFullTurn;
    }
  }
  turn = std::clamp(turn, -most, most);

  AngleDeg neck = Correct(BallAngleFromNeck() - turn);  // on the ball after the body turn
  if (!BadAngle(std::fabs(turn), Distance(MyPos(), point))) {
    neck += turn;
    turn = 0;
  }
  if (turn == 0) {
    TurnNeck(neck);
    Dash(power_now);
    return;
  }
  // The body first: a turn shifts a neck turn already pending in this step, and this
  // neck angle has allowed for the turn.
  Turn(turn);
  TurnNeck(neck);
}

float MyBehaviour::Correct(float angle) {
  if (!std::isfinite(angle)) return 0;
  // Kept in floating point: a huge angle would overflow an int.
  float whole = std::fmod(std::trunc(angle), kFullTurn);
  if (whole > kHalfTurn) {
    whole -= kFullTurn;
  } else if (whole < -kHalfTurn) {
    whole += kFullTurn;
  }
  return whole;
}

Bool MyBehaviour::BadAngle(float angle, float distans) const {
  if (angle < static_cast<float>(CP_max_go_to_point_angle_err)) return FALSE;
  // How near the goalie passes the point: at a right angle or more it only gets farther,
  // where the sine alone would call a point straight behind a hit.
  const float miss = angle < kRightAngle ? distans * Sin(angle) : distans;
  return Bool(std::fabs(miss) >= kMissTolerance);
}

Vector MyBehaviour::Home() const { return Vector(EndX() + kHomeDepth, 0); }

float MyBehaviour::EndX() const { return kEndX; }

Vector MyBehaviour::MyEndPosition() const {
  const float half = SP_goal_width / 2;
  const Vector ball = BallAbsolutePosition();
  const float to_right = Vector(kEndX, half).dist(ball);
  const float to_left = Vector(kEndX, -half).dist(ball);
  const float sum = to_right + to_left;
  if (sum <= 0) return Vector(kEndX, 0);  // a goal without width has no angle to halve
  return Vector(kEndX, half - SP_goal_width * to_right / sum);
}

Vector MyBehaviour::BallShotEndPoint() const {
  const Vector none;
  // A ball that never slows down has no resting point to aim along.
  if (!BallVelocityValid() || SP_ball_decay >= 1) return none;
  const Vector from = BallAbsolutePosition();
  const Vector rest = from + BallAbsoluteVelocity() / (1 - SP_ball_decay);
  // A ball rolling along the goal line never crosses it.
  if (rest == from || rest.x > kEndX || rest.x == from.x) return none;

  const float slope = (rest.y - from.y) / (rest.x - from.x);
  const float y = slope * kEndX + (from.y - slope * from.x);
  if (std::fabs(y) < SP_goal_width / 2 + kShotPostMargin) return Vector(kEndX, y);
  return none;
}

Vector MyBehaviour::WhereToDash() const {
  const Vector base = MyEndPosition();
  const Vector ball = BallAbsolutePosition();
  const Vector me = MyPos();

  const Vector shot = BallShotEndPoint();
  if (shot.x != 0) {
    // Into the ball's path where the goalie meets it soonest, unless that lies behind the
    // goal line or farther out than the ball.
    const Vector path = ball - shot;
    Vector meet = shot;
    if (path.mod2() > 0) meet += path * (MP_IloczynSkalarny(path, me - shot) / path.mod2());
    if (meet.x < kEndX || ball.dist(base) < base.dist(meet)) meet = shot;
    return meet;
  }

  const Vector to_ball = ball - base;
  const float reach = to_ball.mod();
  if (!in_own_penalty_area(ball) || WaitBan()) {
    return reach > 0 ? base + to_ball * (kCoverDistance / reach) : base;
  }
  // The ball on the base point leaves no line to stand on: attack it.
  if (reach <= 0 || std::fabs(Wyznacznik(base, ball, me)) / reach < kOnBallLine) return ball;

  Vector cover = base + to_ball * (MP_IloczynSkalarny(to_ball, me - base) / to_ball.mod2());
  const Vector lean = ball - cover;
  const float gap = lean.mod();
  cover = gap > 0 ? cover + lean * (kStepTowardBall / gap) : ball;
  if (cover.x < kEndX) cover = base;
  if (reach < base.dist(cover)) cover = ball;
  return cover;
}

Bool MyBehaviour::WhereAmI() const { return Bool(MyConf() != 0); }

Bool MyBehaviour::WhereIsBall() const { return Bool(BallPositionValid() != 0); }

void MyBehaviour::RefreshMemory() {
  const int now = CurrentTime().t;
  const Unum self = MyNumber();
  const bool located = WhereAmI();
  const auto measure = [&](zawodnik &who) {
    if (located) who.dist = DistanceTo(who.pos);
  };

  for (Unum i = kFirstUnum; i <= kLastUnum; ++i) {
    zawodnik &mate = MemTeam[i];
    if (i != self && TeammatePositionValid(i)) {
      // A player seen without its velocity is remembered standing.
      const Vector vel = TeammateVelocityValid(i) ? TeammateAbsoluteVelocity(i) : Vector();
      remember(mate, TeammateAbsolutePosition(i), vel, now);
      measure(mate);
    } else if (i != self && dead_reckon(mate, now)) {
      measure(mate);
    }

    zawodnik &opp = MemOpp[i];
    if (OpponentPositionValid(i)) {
      const Vector vel = OpponentVelocityValid(i) ? OpponentAbsoluteVelocity(i) : Vector();
      remember(opp, OpponentAbsolutePosition(i), vel, now);
      measure(opp);
    } else if (dead_reckon(opp, now)) {
      measure(opp);
    }
  }
}

Vector MyBehaviour::PP_TeammateToPassWithMem(Unum x) {
  const Unum first = std::max(x, kFirstUnum);
  PassKind lead;
  PassKind feet;
  if (mark_open_passes(*this, first, lead, feet) == 0) {
    leading_pass = false;
    return kClearTarget;
  }
  weigh_room(*this, first, lead, feet);
  const Unum lead_choice = most_room(lead, first);
  const Unum feet_choice = most_room(feet, first);
  leading_pass = lead_choice != 0;
  if (lead_choice != 0) return lead_point(MemTeam[lead_choice]);
  if (feet_choice != 0) return MemTeam[feet_choice].pos;
  return kClearTarget;
}

void MyBehaviour::PP_Pass(Vector pos) {
  std::printf("Do_Kick: [%g:%g] at time: %d\n", static_cast<double>(pos.x),
              static_cast<double>(pos.y), CurrentTime().t);
  std::fflush(stdout);
  cmd |= Do_Kick(SP_max_power, AngleToFromBody(pos));
}

float MyBehaviour::Distance(Vector a, Vector b) { return (a - b).mod(); }

float MyBehaviour::Wyznacznik(Vector a, Vector b, Vector c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

void MyBehaviour::CatchBan(Bool on) { catchban = on ? SP_catch_ban_cycle : 0; }
