#include "team/strong_behaviour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "foundation/field_geometry.h"
#include "world/player_object.h"

using ball_race::CyclesToCover;
using ball_race::CyclesToReach;
using ball_race::Lead;
using ball_race::Rival;

namespace {

// Shots: the points aimed at across the goal mouth, kept off the posts.
constexpr int kShotPoints = 7;
constexpr float kPostMargin = 0.7f;
// A goalie catches farther than a field player kicks.
constexpr float kCatchReach = 2.0f;
// Below this speed one touch makes no shot; the hard kick winds up over these cycles, and
// gives about this speed.
constexpr float kLeastOneTouchShot = 1.8f;
constexpr int kHardKickCycles = 3;
constexpr float kHardKickSpeed = 2.6f;

// The field a clearance may aim into.
constexpr float kInsideX = kFieldHalfLength - 2;
constexpr float kInsideY = kFieldHalfWidth - 2;

// On the ball: pressed by a rival this near.
constexpr float kPressure = 3;

// Clearing: directions tried either side of straight upfield, this far out.
constexpr AngleDeg kClearanceFan = 70;
constexpr AngleDeg kClearanceStep = 10;
constexpr float kClearanceLength = 30;
constexpr int kClearanceWatch = 20;

// Marking happens with the ball in this part of the field and the opponents on it; the
// marker stands this far goal side of its man.
constexpr float kMarkingBallX = 10;
// Opponents this near our goal are marked, where they will be this many cycles on; a marker
// this far from its post runs at full power.
constexpr float kMarkingRadius = 35;
constexpr float kMarkAhead = 3;
constexpr float kMarkChase = 1;
constexpr float kMarkGap = 1.5f;
// Set pieces: a touch this firm is worth settling on the ball for, up to the decision of the
// set piece given; facing the ball within this angle, this close (m), at this dash.
constexpr float kFirmTouch = 2.0f;
constexpr int kLastSettle = 30;
constexpr AngleDeg kFacingBall = 20;
constexpr float kCloseBall = 0.6f;
constexpr float kSettlingDash = 20;

// Tackles: an opponent this near the edge of its kicking reach still has the ball; a tackle
// is tried at this chance at least, by a player facing no more than this from upfield.
constexpr float kOnBall = 0.3f;
constexpr float kSureTackle = 0.8f;
constexpr AngleDeg kTackleFacing = 90;

// A dribbler: near a ball rolling slower than this; he runs with it at about this speed. The
// blocker stands on the ball's way from this near, at points this far apart, and no nearer
// its own goal line than this.
constexpr float kDribblerNear = 2.5f;
constexpr float kDribbledBall = 1.2f;
constexpr float kDribblingSpeed = 0.8f;
constexpr float kBlockNearest = 1.5f;
constexpr float kBlockStep = 0.5f;
constexpr float kBlockGoalRoom = 1;
constexpr float kBlockAt = 0.7f;
// It runs for the point when heading this near it.
constexpr AngleDeg kBlockHeading = 25;
// Backing up to a point goes on this much past the backing range rather than turning round.
constexpr float kBackingOn = 2;

// The formation's forwards.
constexpr Unum kForwards[] = {10, 11};
bool is_forward(Unum n) {
  return std::find(std::begin(kForwards), std::end(kForwards), n) != std::end(kForwards);
}
// Players in the block drop this far goal side of the ball.
constexpr float kGoalSide = 2;
// The goalie leaves its line only for a ball this near.
constexpr float kGoalieSortie = 8;
// It covers the goal from where the ball will be when an opponent gets to it, up to this many
// cycles ahead: a pass across the area is shot at once, before a goalie that follows the
// ball's every place has moved.
constexpr int kShotLookAhead = 8;
// It counts on catching this share of the catch area's length; it is at its place this
// near, walks there without turning when the place lies this near its body's line, and
// faces this far across the ball's direction, the ball in sight at the neck's side.
constexpr float kSureCatch = 0.9f;
constexpr float kGoalieAtPlace = 0.4f;
constexpr float kGoalieRun = 3;
constexpr AngleDeg kAcross = 80;
constexpr AngleDeg kFacingAcross = 15;
// The goalie passes only with this many cycles to spare.
constexpr int kSafeGoaliePass = 6;
// Running back this much with the ball in our half is never spared.
constexpr float kRunningBack = 5;

// Keeping the ball: it must stay this share of the kickable distance near through a turn;
// stopped, it lies this far beyond the bodies' touch; a turn smaller than this is not worth
// a cycle.
constexpr float kKeepInReach = 0.85f;
constexpr float kFeetGap = 0.2f;
constexpr AngleDeg kHeadingSlack = 10;
// A narrow view widens again only this much farther than it narrowed.
constexpr float kNarrowViewSlack = 4;
// A dribbled ball is followed while it rolls within this angle of the body; the neck looks
// this many of its cycles ahead.
constexpr AngleDeg kDribbleCone = 45;
constexpr float kDribbleLook = 4;
// A pass's way counts as seen when a sight of the last this many cycles looked along it.
constexpr int kFreshLook = 2;

// Positioning never creeps slower than this.
constexpr float kLeastPositioningPower = 20;

// A half's cycles at the server's ten a second.
int half_cycles() { return std::max(SP_half_time * 10, 1); }

Vector inside_field(Vector p) {
  return Vector(std::clamp(p.x, -kInsideX, kInsideX), std::clamp(p.y, -kInsideY, kInsideY));
}

float kick_reach() { return SP_player_size + SP_kickable_margin + SP_ball_size; }

}  // namespace

ball_race::Rivals StrongBehaviour::Rivals() const {
  ball_race::Rivals rivals;
  const auto add = [&](PlayerObject *const *players, int count) {
    std::for_each(players, players + count, [&](const PlayerObject *player) {
      if (!PlayerPositionValid(player)) return;
      const Vector at = PlayerAbsolutePosition(player);
      // Anyone in their penalty area may be the goalie, who catches.
      const bool catches = at.x > kPenaltyAreaLineX && std::fabs(at.y) < kPenaltyAreaHalfWidth;
      rivals.Add(Rival{at, catches ? kCatchReach : kick_reach(), SP_player_speed_max});
    });
  };
  add(OpponentPointers(), NumOpponents());
  add(TeamlessPlayerPointers(), NumTeamlessPlayers());
  return rivals;
}

float StrongBehaviour::One_Kick_Speed(AngleDeg dir) const {
  const float accel = std::min(BallKickRate() * SP_max_power, SP_ball_accel_max);
  const Vector v0 = BallVelocityValid() ? BallAbsoluteVelocity() : Vector();
  const Vector way = Polar2Vector(1, dir);
  const float along = v0.x * way.x + v0.y * way.y;
  const float across2 = std::max(v0.mod2() - along * along, 0.0f);
  if (accel * accel < across2) return 0;
  return std::clamp(along + std::sqrt(accel * accel - across2), 0.0f, SP_ball_speed_max);
}

std::optional<StrongBehaviour::Kick> StrongBehaviour::Choose_Shot() const {
  const Vector goal = MarkerPosition(TheirGoal());
  const Vector ball = BallAbsolutePosition();
  if (ball.dist(goal) > CP_strong_shoot_distance) return std::nullopt;
  const ball_race::Rivals rivals = Rivals();
  const float half = SP_goal_width / 2 - kPostMargin;
  std::optional<Kick> best;
  for (int k = 0; k < kShotPoints; ++k) {
    const Vector target(goal.x, goal.y - half + 2 * half * k / (kShotPoints - 1));
    const AngleDeg dir = (target - ball).dir();
    const float one_touch = One_Kick_Speed(dir);
    const bool at_once = one_touch >= kLeastOneTouchShot;
    const float speed = at_once ? one_touch : kHardKickSpeed;
    const int cycles = CyclesToCover(ball.dist(target), speed);
    if (cycles < 0) continue;
    const Vector velocity = Polar2Vector(speed, dir);
    const int lead = Lead(ball, velocity, cycles, rivals) - (at_once ? 0 : kHardKickCycles);
    if (!best || lead > best->lead) best = Kick{target, velocity, lead};
  }
  if (best && best->lead >= CP_strong_shoot_margin) return best;
  return std::nullopt;
}

kick_planner::Scene StrongBehaviour::Scene() const {
  kick_planner::Scene s;
  s.ball = BallAbsolutePosition();
  s.ball_vel = BallVelocityValid() ? BallAbsoluteVelocity() : Vector();
  s.me = MyPos();
  s.my_vel = MyVelConf() ? MyVel() : Vector();
  s.body = MyBodyAng();
  const HetroPlayer &type = MyType();
  s.size = MySize();
  s.kickable_margin = MyKickableMargin();
  s.speed_max = static_cast<float>(type.player_speed_max);
  s.dash_accel = std::min(SP_max_power * static_cast<float>(type.dash_power_rate) * MyEffort(),
                          SP_player_accel_max);
  s.decay = static_cast<float>(type.player_decay);
  s.mate_reach = kick_reach();
  s.mate_speed = SP_player_speed_max;
  s.their_goal = MarkerPosition(TheirGoal());
  s.our_goal = MarkerPosition(MyGoal());
  for (Unum n = kFirstUnum; n <= kLastUnum; ++n) {
    if (n == MyNumber() || !TeammatePositionValid(n)) continue;
    s.mates[s.mate_count++] = kick_planner::Mate{n, TeammateAbsolutePosition(n)};
  }
  s.rivals = Rivals();
  return s;
}

kick_planner::Weights StrongBehaviour::Weights() const {
  kick_planner::Weights w;
  w.pass_margin = CP_strong_pass_margin;
  w.dribble_margin = CP_strong_dribble_margin;
  w.space = CP_strong_room_weight;
  w.lead = CP_strong_lead_weight;
  w.goal_pull = CP_strong_goal_pull;
  w.hold_cost = CP_strong_hold_cost;
  return w;
}

std::optional<StrongBehaviour::Pass> StrongBehaviour::Choose_Pass() const {
  const std::optional<kick_planner::Option> pass = kick_planner::BestPass(Scene(), Weights());
  if (!pass) return std::nullopt;
  return Pass{pass->receiver, Kick{pass->target, pass->velocity, pass->lead}, pass->value};
}

StrongBehaviour::Kick StrongBehaviour::Choose_Clearance() const {
  const Vector ball = BallAbsolutePosition();
  const ball_race::Rivals rivals = Rivals();
  Kick best{inside_field(ball + Vector(kClearanceLength, 0)), Vector(SP_ball_speed_max, 0),
            -ball_race::kUncontested};
  for (AngleDeg dir = -kClearanceFan; dir <= kClearanceFan; dir += kClearanceStep) {
    const float speed = One_Kick_Speed(dir);
    if (speed <= 0) continue;
    const Vector target = inside_field(ball + Polar2Vector(kClearanceLength, dir));
    const int cycles = CyclesToCover(ball.dist(target), speed);
    const Vector velocity = Polar2Vector(speed, (target - ball).dir());
    const int lead = Lead(ball, velocity, cycles < 0 ? kClearanceWatch : cycles, rivals);
    if (lead > best.lead) best = Kick{target, velocity, lead};
  }
  return best;
}

float StrongBehaviour::Tackle_Chance() const {
  const Vector ball = Global2RelativeToMyBody(BallAbsolutePosition());
  const float reach = ball.x > 0 ? SP_tackle_dist : SP_tackle_back_dist;
  if (reach <= 0 || SP_tackle_width <= 0) return 0;
  const float miss = std::pow(std::fabs(ball.x) / reach, SP_tackle_exponent) +
                     std::pow(std::fabs(ball.y) / SP_tackle_width, SP_tackle_exponent);
  return std::clamp(1 - miss, 0.0f, 1.0f);
}

bool StrongBehaviour::Opponent_On_Ball() const {
  const Vector ball = BallAbsolutePosition();
  const ball_race::Rivals rivals = Rivals();
  return std::any_of(rivals.rival, rivals.rival + rivals.count,
                     [&](const Rival &r) { return r.pos.dist(ball) <= kick_reach() + kOnBall; });
}

std::optional<Vector> StrongBehaviour::Dribbler() const {
  const Vector ball = BallAbsolutePosition();
  const ball_race::Rivals rivals = Rivals();
  const Rival *const end = rivals.rival + rivals.count;
  const Rival *const nearest = std::min_element(
      rivals.rival, end,
      [&](const Rival &a, const Rival &b) { return a.pos.dist(ball) < b.pos.dist(ball); });
  if (nearest == end) return std::nullopt;
  const float distance = nearest->pos.dist(ball);
  if (distance <= kick_reach() + kOnBall) return nearest->pos;
  const float speed = BallVelocityValid() ? BallAbsoluteVelocity().mod() : 0;
  if (speed < kDribbledBall && distance < kDribblerNear && distance < MyPos().dist(ball))
    return nearest->pos;
  return std::nullopt;
}

Vector StrongBehaviour::Block_Point() const {
  const Vector ball = BallAbsolutePosition();
  const Vector goal = MarkerPosition(MyGoal());
  const Vector way = (goal - ball).Normalize();
  const float room = std::max(ball.dist(goal) - kBlockGoalRoom, 0.0f);
  for (float s = kBlockNearest; s < room; s += kBlockStep) {
    const Vector point = ball + way * s;
    if (CyclesToReach(MyPos(), point, kBlockAt, MyType().player_speed_max) <= s / kDribblingSpeed)
      return point;
  }
  return ball + way * room;
}

void StrongBehaviour::Block() {
  const Vector point = Block_Point();
  Run_To(point, kBlockAt, SP_max_power, kBlockHeading);
  if (cmd == CMD_none) cmd |= Do_Turn(BallAngleFromBody());
  ScanFieldNearBallWithNeck();
}

void StrongBehaviour::Go_To_Place(Vector target, float tolerance, float power) {
  Run_To(target, tolerance, CorrectDashPowerForStamina(power),
         static_cast<AngleDeg>(CP_max_go_to_point_angle_err));
}

void StrongBehaviour::Run_To(Vector p, float buffer, float power, AngleDeg least_slack) {
  const float distance = DistanceTo(p);
  if (distance < buffer) return;
  const AngleDeg angle = AngleToFromBody(p);
  const AngleDeg slack = std::max(least_slack, Rad2Deg(std::atan2(buffer, distance)));
  const AngleDeg off_back = 180 - std::fabs(angle);
  if (std::fabs(angle) <= slack) {
    cmd |= Do_Dash(power);
  } else if (off_back <= slack && distance < kBackingRange + kBackingOn) {
    // Once backing, on a little past the range rather than turning round.
    cmd |= Do_Dash(-power);
  } else if (off_back < 90 && distance < kBackingRange) {
    cmd |= Do_Turn(angle > 0 ? angle - 180 : angle + 180);
  } else {
    cmd |= Do_Turn(angle);
  }
}

void StrongBehaviour::Kick_Ball(const Kick &k) {
  const float speed = k.velocity.mod();
  if (speed > 0 && speed <= One_Kick_Speed(k.velocity.dir()) + 1e-3f) {
    kick_for_velocity(k.velocity);
    ScanFieldWithNeckNearPos(k.target);
    return;
  }
  if (const std::optional<Vector> first = kick_planner::Preparing_Kick(Scene(), k.velocity)) {
    kick_for_velocity(*first);
    ScanFieldWithNeckNearPos(k.target);
    return;
  }
  PR_shot(k.target);
}

void StrongBehaviour::Play_With_Ball() {
  if (const std::optional<Kick> shot = Choose_Shot()) {
    Kick_Ball(*shot);
    return;
  }
  const kick_planner::Scene scene = Scene();
  const kick_planner::Weights weights = Weights();
  if (Follows_Dribble(scene)) return;
  kick_planner::Option best = kick_planner::Hold(scene, weights);
  for (const auto &option :
       {kick_planner::BestPass(scene, weights), kick_planner::BestDribble(scene, weights)})
    if (option && option->value > best.value) best = *option;
  if (best.kind == kick_planner::Kind::kPass && !Looked_Before_Passing(scene, best)) return;
  if (best.kind != kick_planner::Kind::kHold) {
    Kick_Ball(Kick{best.target, best.velocity, best.lead});
    dribble_end_ = best.kind == kick_planner::Kind::kDribble && (cmd & CMD_kick) != 0
                       ? CurrentTime().t + best.cycles
                       : -1;
    return;
  }
  const float room = kick_planner::Room(scene, scene.ball, kPressure + 1);
  if (room < kPressure && BallX() < CP_strong_clear_x) {
    Kick_Ball(Choose_Clearance());
    return;
  }
  Keep_Ball(scene, weights, room);
}

// A dribbled ball is still within reach a cycle or two after the kick: kicked again, it would
// run away twice as fast. Until it is to be met, the dribbler runs after it while it rolls
// ahead and no rival is near; true when it did.
bool StrongBehaviour::Follows_Dribble(const kick_planner::Scene &scene) {
  if (CurrentTime().t >= dribble_end_) return false;
  const Vector ahead = Global2RelativeToMyBody(scene.ball + scene.ball_vel);
  const float touch = MySize() + SP_ball_size + kFeetGap;
  if (ahead.x < touch || std::fabs(ahead.dir()) > kDribbleCone ||
      kick_planner::Room(scene, scene.ball, kPressure) < kPressure) {
    dribble_end_ = -1;
    return false;
  }
  cmd |= Do_Dash(SP_max_power);
  ScanFieldWithNeckNearPos(scene.ball + scene.ball_vel * kDribbleLook);
  return true;
}

// A pass goes where the last sights looked: opponents out of sight are missing from the
// model, and a pass into them is lost. Unpressed, the player keeps the ball and looks there
// first; true when the pass may go.
bool StrongBehaviour::Looked_Before_Passing(const kick_planner::Scene &scene,
                                            const kick_planner::Option &pass) {
  const AngleDeg dir = (pass.target - scene.ball).dir();
  const AngleDeg neck_to = GetNormalizeAngleDeg(dir - MyBodyAng());
  if (Looked_Towards(dir, kFreshLook) ||
      kick_planner::Room(scene, scene.ball, kPressure) < kPressure || neck_to > SP_max_neck_angle ||
      neck_to < SP_min_neck_angle)
    return true;
  Settle_Ball(scene);
  cmd |= Do_TurnNeck(neck_to - MyNeckRelAng());
  return false;
}

bool StrongBehaviour::Settle_Ball(const kick_planner::Scene &scene) {
  const Vector next_ball = scene.ball + scene.ball_vel;
  const Vector next_me = scene.me + scene.my_vel;
  const float touch = MySize() + SP_ball_size;
  if (next_ball.dist(next_me) <= kKeepInReach * (touch + MyKickableMargin())) return false;
  kick_for_velocity(next_me + Polar2Vector(touch + kFeetGap, MyBodyAng()) - scene.ball);
  return true;
}

// With nothing better to do, the ball is kept: put where rivals get least near it when they
// press, else the player turns the way it would like to dribble, the ball stopped at its feet
// when it would roll away meanwhile.
void StrongBehaviour::Keep_Ball(const kick_planner::Scene &scene,
                                const kick_planner::Weights &weights, float room) {
  if (room < kPressure) {
    if (const std::optional<Vector> away = kick_planner::KeepAway(scene)) {
      kick_for_velocity(*away);
      ScanFieldNearBallWithNeck();
      return;
    }
  }
  if (Settle_Ball(scene)) {
    ScanFieldNearBallWithNeck();
    return;
  }
  const AngleDeg turn =
      GetNormalizeAngleDeg(kick_planner::BestHeading(scene, weights) - MyBodyAng());
  if (std::fabs(turn) > kHeadingSlack) cmd |= Do_Turn(turn);
  ScanFieldNearBallWithNeck();
}

// A set piece is played like a ball won in play, but in one touch: a pass, else a clearance.
// A ball beside or behind the taker kicks weakly, so while time allows it first faces the
// ball and steps up to it.
void StrongBehaviour::Kick_Set_Piece() {
  const std::optional<Pass> pass = Choose_Pass();
  const Kick kick = pass ? pass->kick : Choose_Clearance();
  if (One_Kick_Speed(kick.velocity.dir()) < kFirmTouch && count_wait_play_on < kLastSettle) {
    const AngleDeg to_ball = BallAngleFromBody();
    if (std::fabs(to_ball) > kFacingBall) {
      cmd |= Do_Turn(to_ball);
    } else if (BallDistance() > kCloseBall) {
      cmd |= Do_Dash(kSettlingDash);
    }
    if (cmd != CMD_none) return;
  }
  Kick_Ball(kick);
}

void StrongBehaviour::Note_Sight() {
  const int now = CurrentTime().t;
  if (LastSightTime().t != now || glances_.front().cycle == now) return;
  std::rotate(glances_.rbegin(), glances_.rbegin() + 1, glances_.rend());
  glances_.front() = Glance{now, MyNeckGlobalAng(), MyViewAngle()};
}

void StrongBehaviour::Choose_View() {
  // Near the ball every cycle's sight counts: a ball seen every other cycle is a third of a
  // metre off when it is kicked or tackled, and a kick or tackle at its edge misses. Farther
  // off the wider view sees more of the field.
  const float on = CP_strong_narrow_view;
  const float off = on + kNarrowViewSlack;
  const float distance = BallPositionValid() ? BallDistance() : off + 1;
  const bool narrow = MyViewWidth() == VW_Narrow;
  const bool near = distance < (narrow ? off : on);
  cmd |= Do_ChangeView(VQ_High, near ? VW_Narrow : VW_Normal);
}

bool StrongBehaviour::Looked_Towards(AngleDeg dir, int cycles) const {
  const int now = CurrentTime().t;
  return std::any_of(glances_.begin(), glances_.end(), [&](const Glance &g) {
    return g.cycle >= 0 && now - g.cycle <= cycles &&
           std::fabs(GetNormalizeAngleDeg(dir - g.neck)) <= g.half_width;
  });
}

void StrongBehaviour::Behave_Play_On() {
  Count_Recovery();
  Note_Sight();
  Decide_Play_On();
  // Last, for the skills read the decision's bits as the body and neck commands given.
  Choose_View();
}

void StrongBehaviour::Decide_Play_On() {
  if (Resume_Play_On()) return;
  const Unum me = MyNumber();
  const Vector ball = BallAbsolutePosition();
  // Our goal kicks and the goalie's free kicks are the goalie's: a field player who took
  // one would touch it twice.
  const bool goalies_ball = PlayMode() == PM_My_Goal_Kick || PlayMode() == PM_My_Goalie_Free_Kick;
  const bool may_play_ball = !goalies_ball && !Taker_Waits();
  if (may_play_ball && BallKickable()) {
    Play_With_Ball();
    return;
  }
  // An opponent on the ball within our tackle: strike it upfield. The tackle roots the
  // player for some cycles, so only a likely one facing their half.
  if (may_play_ball && std::fabs(MyBodyAng()) < kTackleFacing && Opponent_On_Ball() &&
      Tackle_Chance() >= kSureTackle) {
    cmd |= Do_Tackle(SP_max_power);
    ScanFieldNearBallWithNeck();
    return;
  }
  // The man who gets there first goes: to a free ball, or goal side of a dribbler. In our
  // half a second presses while they have it.
  const bool goes_first = FastestTemmateToIntercept(TRUE) == me || PR_BallPossessor() == me ||
                          ClosestTeammateToBall(TRUE) == me;
  if (may_play_ball && (goes_first || (ball.x < 0 && Presses_Second(ball)))) {
    if (goes_first && Dribbler()) {
      Block();
      return;
    }
    PR_get_ball();
    ScanFieldNearBallWithNeck();
    return;
  }
  Talk_Near_Ball();
  const Vector place = Field_Place();
  Take_Formation_Place(place, Positioning_Power(place));
}

Vector StrongBehaviour::Field_Place() const {
  const bool ours = Possession() == MySide();
  Vector formation = FormationPos(ours ? FormAtak : FormObrona);
  const Vector ball = BallAbsolutePosition();
  // The forwards stay up for the clearances and the long passes (kept onside on the way):
  // a team that defends with all eleven never gets out.
  if (is_forward(MyNumber())) {
    formation.x = std::max(formation.x, CP_strong_forward_x);
    return formation;
  }
  if (ball.x > kMarkingBallX || ours) return formation;
  // Everyone whose defence place is not far upfield of the ball gets goal side of it: a
  // dribbler meets a wall, not men he has passed.
  const Vector mine = FormationPos(FormObrona);
  if (mine.x < ball.x + CP_strong_block_depth)
    formation.x = std::min(formation.x, ball.x - kGoalSide);
  const std::optional<Vector> marked = Marked_Opponent();
  if (!marked) return formation;
  const Vector goal = MarkerPosition(MyGoal());
  return *marked + (goal - *marked).SetLength(kMarkGap);
}

char StrongBehaviour::Possession() const {
  if (PlayMode() == PM_Play_On && Dribbler()) return TheirSide();
  return PR_TeamInPossession();
}

std::optional<Vector> StrongBehaviour::Marked_Opponent() const {
  const Vector ball = BallAbsolutePosition();
  if (CP_strong_mark_distance <= 0 || ball.x > kMarkingBallX || is_forward(MyNumber()) ||
      Possession() == MySide())
    return std::nullopt;
  const Vector goal = MarkerPosition(MyGoal());
  // The opponents to mark, nearest our goal first; the one on the ball is the blocker's.
  std::array<Vector, kLastUnum> danger;
  int dangers = 0;
  for (Unum n = kFirstUnum; n <= kLastUnum; ++n) {
    if (!OpponentPositionValid(n)) continue;
    // Where the man is going: a marker that follows where he was is left behind as he runs
    // at our goal.
    const Vector opponent =
        OpponentAbsolutePosition(n) +
        (OpponentVelocityValid(n) ? OpponentAbsoluteVelocity(n) * kMarkAhead : Vector());
    if (opponent.dist(goal) <= kMarkingRadius && opponent.dist(ball) >= kDribblerNear)
      danger[dangers++] = opponent;
  }
  std::sort(danger.begin(), danger.begin() + dangers,
            [&](Vector a, Vector b) { return a.dist(goal) < b.dist(goal); });
  // Who may mark, and from where: the field players but the forwards and whoever goes for
  // the ball; a teammate not seen lately is counted at its defence place.
  const Unum chasers[] = {FastestTemmateToIntercept(TRUE), ClosestTeammateToBall(TRUE)};
  Vector from[kLastUnum + 1];
  bool free[kLastUnum + 1] = {};
  for (Unum t = kFirstUnum + 1; t <= kLastUnum; ++t) {
    if (is_forward(t) || std::find(std::begin(chasers), std::end(chasers), t) != std::end(chasers))
      continue;
    free[t] = true;
    from[t] = t == MyNumber()            ? MyPos()
              : TeammatePositionValid(t) ? TeammateAbsolutePosition(t)
                                         : FormationPos(t, FormObrona);
  }
  // Each in turn to the nearest free teammate within the marking distance.
  for (auto opponent = danger.cbegin(); opponent != danger.cbegin() + dangers; ++opponent) {
    const Vector guard = *opponent + (goal - *opponent).SetLength(kMarkGap);
    Unum nearest = 0;
    for (Unum t = kFirstUnum + 1; t <= kLastUnum; ++t) {
      if (free[t] && from[t].dist(guard) <= CP_strong_mark_distance &&
          (nearest == 0 || from[t].dist(guard) < from[nearest].dist(guard)))
        nearest = t;
    }
    if (nearest == MyNumber()) return *opponent;
    if (nearest != 0) free[nearest] = false;
  }
  return std::nullopt;
}

float StrongBehaviour::Positioning_Power(Vector place) const {
  if (BallX() < 0 && place.x < MyX() - kRunningBack) return SP_max_power;
  if (DistanceTo(place) > kMarkChase && Marked_Opponent()) return SP_max_power;
  return std::clamp(Spare_Power() * CP_strong_budget_share, kLeastPositioningPower,
                    std::max(CP_strong_positioning_power, kLeastPositioningPower));
}

void StrongBehaviour::Count_Recovery() {
  const int now = CurrentTime().t;
  const int half = now / half_cycles();
  if (half != half_) {
    // Every half starts afresh: the server gives back the whole capacity.
    half_ = half;
    recovered_ = 0;
    counted_cycle_ = now;
    return;
  }
  if (counted_cycle_ >= 0 && now > counted_cycle_ && MyStamina() < SP_stamina_max) {
    // Below the maximum, every cycle recovers in full while the capacity lasts.
    recovered_ += static_cast<float>(now - counted_cycle_) * MyRecovery() *
                  static_cast<float>(MyType().stamina_inc_max);
  }
  counted_cycle_ = now;
}

float StrongBehaviour::Spare_Power() const {
  const float reserve = SP_stamina_max * SP_effort_dec_thr;
  const float capacity = std::max(SP_stamina_capacity - recovered_, 0.0f);
  const int left = std::max(half_cycles() * (half_ + 1) - CurrentTime().t, 1);
  return std::max(MyStamina() - reserve + capacity, 0.0f) / static_cast<float>(left);
}

goal_cover::Keeper StrongBehaviour::Keeper() const {
  const HetroPlayer &type = MyType();
  goal_cover::Keeper k;
  k.accel = SP_max_power * static_cast<float>(type.dash_power_rate) * MyEffort();
  k.decay = static_cast<float>(type.player_decay);
  k.speed_max = static_cast<float>(type.player_speed_max);
  k.reach = SP_catch_area_l * kSureCatch;
  k.kick_reach = (MySize() + SP_ball_size + MyKickableMargin()) * kSureCatch;
  return k;
}

Vector StrongBehaviour::Shot_From() const {
  const Vector ball = BallAbsolutePosition();
  const Unum opponent = FastestOpponentToIntercept();
  if (!BallVelocityValid() || opponent == 0) return ball;
  const int cycles = std::min(NumCyclesToOpponentIntercept(opponent), kShotLookAhead);
  return ball_race::BallAfter(ball, BallAbsoluteVelocity(), cycles);
}

Vector StrongBehaviour::Goalie_Place() const {
  return goal_cover::CoverPlace(Keeper(), Shot_From(), MyPos(), CP_strong_shot_speed,
                                CP_strong_goalie_distance, CP_strong_goalie_farthest,
                                CP_strong_goalie_margin);
}

void StrongBehaviour::Goalie_PlayOn() {
  // A shot within kicking reach but out of the catch's: struck away at once, for the
  // described goalie's clearance winds up over cycles the shot does not leave.
  if (BallKickable() && !Goalie_May_Catch() && !BallOwner() && BallShotEndPoint().x != 0) {
    Kick_Ball(Choose_Clearance());
    return;
  }
  // Holding, just having kicked, or with the ball to catch or kick, as the described goalie.
  if (BallOwner() || WaitBan() || Goalie_May_Catch() || BallKickable()) {
    MyBehaviour::Goalie_PlayOn();
    return;
  }
  // A shot is met along the body's line: a turn costs a cycle of the save, and is made only
  // when no dash saves but a run after it does.
  if (BallShotEndPoint().x != 0) {
    const Vector me = MyPos(), vel = MyVel(), ball = BallAbsolutePosition(),
                 ball_vel = BallAbsoluteVelocity();
    std::optional<float> power =
        goal_cover::SaveDash(Keeper(), me, vel, MyBodyAng(), ball, ball_vel);
    if (!power) {
      if (const auto heading = goal_cover::SaveTurn(Keeper(), me, vel, ball, ball_vel)) {
        const AngleDeg turn = Correct(*heading - MyBodyAng());
        Turn(turn);
        TurnNeck(Correct(BallAngleFromNeck() - turn));
        return;
      }
      power = goal_cover::ChaseDash(Keeper(), me, vel, MyBodyAng(), ball, ball_vel);
    }
    if (power) {
      Dash(*power);
      TurnNeck(BallAngleFromNeck());
      return;
    }
  }
  const Vector place = WhereToDash();
  // A place far off is run to; near, the goalie stays across the ball's way and steps along
  // its body's line, so that a shot finds it ready: turning after every move of the place
  // left it facing out of goal when the shot came.
  if (DistanceTo(place) > kGoalieRun) {
    Dash2Point(place, SP_max_power);
    return;
  }
  // Across the ball's direction, on the side the body already nearly faces.
  const AngleDeg ball = BallAngleFromBody();
  const AngleDeg left = Correct(ball - kAcross);
  const AngleDeg right = Correct(ball + kAcross);
  const AngleDeg turn = std::fabs(left) < std::fabs(right) ? left : right;
  if (std::fabs(turn) > kFacingAcross) {
    Turn(turn);
    TurnNeck(Correct(BallAngleFromNeck() - turn));
    return;
  }
  const Vector axis = Polar2Vector(1, MyBodyAng());
  const float along = MP_IloczynSkalarny(place - MyPos() - MyVel(), axis);
  if (std::fabs(along) > kGoalieAtPlace) {
    const float power_rate = Keeper().accel / SP_max_power;
    Dash(std::clamp(along / power_rate, -SP_max_power, SP_max_power));
  }
  TurnNeck(BallAngleFromNeck());
}

// The goalie's ball goes to a teammate only when the pass is far safer than open play's;
// else it is cleared long. A goal kick played short to a man pressed near our area was, in
// logged matches, the start of one goal in seven.
void StrongBehaviour::Goalie_Pass() {
  const std::optional<Pass> pass = Choose_Pass();
  if (pass && pass->kick.lead >= kSafeGoaliePass) {
    Kick_Ball(pass->kick);
    return;
  }
  Kick_Ball(Choose_Clearance());
}

Vector StrongBehaviour::WhereToDash() const {
  if (BallShotEndPoint().x != 0) return MyBehaviour::WhereToDash();
  if (BallInOwnPenaltyArea() && BallDistance() < kGoalieSortie &&
      FastestTemmateToIntercept(TRUE) == MyNumber()) {
    // Where the rolling ball will be when the goalie gets there, not where it was.
    const Vector vel = BallVelocityValid() ? BallAbsoluteVelocity() : Vector();
    return ball_race::BallAfter(BallAbsolutePosition(), vel,
                                NumCyclesToPlayerIntercept(MyPos(), MyType()));
  }
  return Goalie_Place();
}
