// Looking ahead: the player's own motion with turns, dashes and stamina, the ball's free
// motion and kicks, and who of each team reaches the ball first.
#include <algorithm>
#include <cmath>
#include <optional>

#include "action/base_behaviour.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "world/base_model.h"
#include "world/dash_effect.h"
#include "world/player_object.h"

namespace {

// Every simulation that runs until predicted motion reaches a target gives up after this
// many cycles: a point never reached (a dash power of 0, a player type that cannot move)
// would otherwise loop for ever. A cycles-to-point estimate that gives up returns the bound,
// and the searches along the ball's path stop at it.
constexpr int kMaxPredictionCycles = 100;

// The cycles of a team with no player of known position.
constexpr int kNoTeammateCycles = 1000;

// The interception answers of one cycle, by own uniform number minus 1, shared by every
// behaviour of the process: the fastest teammate (LT, LN, LC) and the fastest of the
// teammates and myself (LT_me, LN_me, LC_me).
Time LT[kTeamSize];
Unum LN[kTeamSize];
int LC[kTeamSize];
Time LT_me[kTeamSize];
Unum LN_me[kTeamSize];
int LC_me[kTeamSize];

namespace opponents {
Time LT[kTeamSize];
Unum LN[kTeamSize];
}  // namespace opponents

// The cache row of an own number; none for a number no player of a team can have.
std::optional<int> cache_row(Unum me) {
  if (me < kFirstUnum || me > kLastUnum) return std::nullopt;
  return me - kFirstUnum;
}

// v no longer than limit, direction kept.
Vector capped(Vector v, float limit) { return v.mod() > limit ? v.SetLength(limit) : v; }

// The private copy of the self state a forecast works on.
struct SelfForecast {
  Vector position;
  Vector velocity;
  AngleDeg myang = 0;
  float stamina = 0;
  float effort = 0;
  float recovery = 0;
};

SelfForecast forecast_from(const BaseBehaviour &me) {
  SelfForecast self;
  self.position = me.MyPos();
  if (me.MyVelConf()) self.velocity = me.MyVel();
  self.myang = me.MyBodyAng();
  self.stamina = me.MyStamina();
  self.effort = me.MyEffort();
  self.recovery = me.MyRecovery();
  return self;
}

// A dash of power can spend no more stamina than there is.
float limited_to_stamina(float power, float stamina) {
  return std::fabs(power) > stamina ? std::copysign(stamina, power) : power;
}

// Turns toward the wanted change of direction as far as one turn at the current speed
// allows; returns the part of it turned.
AngleDeg turn_once(const BaseBehaviour &me, SelfForecast &self, AngleDeg wanted) {
  const AngleDeg most = me.MaxEffectiveTurn(self.velocity.mod());
  const AngleDeg this_turn = std::clamp(wanted, -most, most);
  self.myang = GetNormalizeAngleDeg(self.myang + this_turn);
  return this_turn;
}

// One cycle in the server's order: accelerate along the body by power, cap the speed, move,
// decay.
void move_once(const HetroPlayer &type, SelfForecast &self, float power) {
  const float accel = std::clamp(power * DashAccelerationRate(power, type, self.effort),
                                 -SP_player_accel_max, SP_player_accel_max);
  self.velocity = capped(self.velocity + Polar2Vector(accel, self.myang),
                         static_cast<float>(type.player_speed_max));
  self.position += self.velocity;
  self.velocity *= static_cast<float>(type.player_decay);
}

struct Fastest {
  Unum num = 0;
  int cycles = kNoTeammateCycles;
};

// The player of the list with a known position who reaches the ball in the fewest cycles,
// each running as its type does; the first one found wins a tie.
Fastest fastest_of(const BaseBehaviour &me, PlayerObject *const *players, int count) {
  Fastest fastest;
  std::for_each(players, players + count, [&](const PlayerObject *player) {
    if (!me.PlayerPositionValid(player)) return;
    const int cycles = me.NumCyclesToPlayerIntercept(me.PlayerAbsolutePosition(player),
                                                     me.PlayerType(player->side, player->unum));
    if (cycles < fastest.cycles) fastest = {player->unum, cycles};
  });
  return fastest;
}

// My cycles to the ball: to where it lies, or, while it moves, to the first point of its
// path I reach no later than it does, looking at its position after 0 .. last cycles.
// None when I reach no point of that stretch in time.
std::optional<int> own_cycles_to_ball(const BaseBehaviour &me, int last) {
  if (!me.BallMoving()) return me.PredictedCyclesToPoint(me.BallAbsolutePosition());
  for (int ball_cycles = 0; ball_cycles <= last; ++ball_cycles) {
    const int player_cycles = me.PredictedCyclesToPoint(me.BallPredictedPosition(ball_cycles));
    if (player_cycles <= ball_cycles) return player_cycles;
  }
  return std::nullopt;
}

void report_unknown_ball(const BaseBehaviour &me) {
  if (!me.BallPositionValid()) my_error("Can't estimate future if don't know present");
  if (!me.BallVelocityValid()) my_error("Need to know ball velocity for prediction");
}

// The ball's position after steps cycles of free motion from position with velocity.
Vector ball_after(Vector position, Vector velocity, int steps) {
  for (int i = 0; i < steps; ++i) {
    position += velocity;
    velocity *= SP_ball_decay;
  }
  return position;
}

}  // namespace

// --- Turning and dashing ---

Vector BaseBehaviour::NewVelFromDash(Vector vel, float power) const {
  return model().NewVelFromDash(vel, power);
}

AngleDeg BaseBehaviour::EffectiveTurn(AngleDeg moment, float speed) const {
  return moment / (1 + speed * static_cast<float>(MyType().inertia_moment));
}

AngleDeg BaseBehaviour::EffectiveTurn(AngleDeg moment) const {
  return EffectiveTurn(moment, MySpeed());
}

AngleDeg BaseBehaviour::MaxEffectiveTurn() const { return MaxEffectiveTurn(MySpeed()); }

AngleDeg BaseBehaviour::MaxEffectiveTurn(float speed) const {
  return EffectiveTurn(SP_max_moment, speed);
}

// --- Stamina ---

float BaseBehaviour::CorrectDashPowerForStamina(float dash_power, float stamina, float,
                                                float) const {
  // Stamina below the reserve costs effort, which is slow to come back.
  const float reserve = SP_stamina_max * SP_effort_dec_thr + CP_tired_buffer;
  return std::copysign(std::max(std::min(std::fabs(dash_power), stamina - reserve), 0.0f),
                       dash_power);
}

float BaseBehaviour::CorrectDashPowerForStamina(float dash_power, float stamina) const {
  return CorrectDashPowerForStamina(dash_power, stamina, MyEffort(), MyRecovery());
}

float BaseBehaviour::CorrectDashPowerForStamina(float dash_power) const {
  return CorrectDashPowerForStamina(dash_power, MyStamina());
}

void BaseBehaviour::UpdatePredictedStaminaWithDash(float *pStamina, float *pEffort,
                                                   float *pRecovery, float dash_power) const {
  const HetroPlayer &type = MyType();
  const float effort_min = static_cast<float>(type.effort_min);
  const float effort_max = static_cast<float>(type.effort_max);
  float &stamina = *pStamina;
  float &effort = *pEffort;
  float &recovery = *pRecovery;

  stamina -= DashStaminaCost(dash_power);
  stamina = std::max(stamina, 0.0f);
  if (stamina <= SP_recover_dec_thr * SP_stamina_max && recovery > SP_recover_min)
    recovery -= SP_recover_dec;
  if (stamina <= SP_effort_dec_thr * SP_stamina_max && effort > effort_min) effort -= SP_effort_dec;
  effort = std::max(effort, effort_min);
  if (stamina >= SP_effort_inc_thr * SP_stamina_max && effort < effort_max)
    effort = std::min(effort + SP_effort_inc, effort_max);
  stamina = std::min(stamina + recovery * static_cast<float>(type.stamina_inc_max), SP_stamina_max);
}

// --- The player's own motion ---

Vector BaseBehaviour::MyPredictedPositionWithTurn(float turn_ang, int steps, float dash_power,
                                                  bool with_turn, int idle_cycles) const {
  if (!MyConf()) my_error("Can't estimate future if don't know present");
  const HetroPlayer &type = MyType();
  AngleDeg curr_turn_ang = GetNormalizeAngleDegHalfOpen(turn_ang);
  SelfForecast self = forecast_from(*this);

  for (int i = 0; i < steps; ++i) {
    const float corrected_dash_power = CorrectDashPowerForStamina(dash_power, self.stamina);
    float power = 0;
    if (i < idle_cycles) {
      // standing still
    } else if (with_turn && (i == 0 || curr_turn_ang != 0)) {
      curr_turn_ang -= turn_once(*this, self, curr_turn_ang);
    } else {
      power = limited_to_stamina(corrected_dash_power, self.stamina);
    }
    move_once(type, self, power);
    // Charged every cycle, turning or idle too: the forecast stays on the safe side.
    UpdatePredictedStaminaWithDash(&self.stamina, &self.effort, &self.recovery,
                                   corrected_dash_power);
  }
  return self.position;
}

Vector BaseBehaviour::MyPredictedPosition(int steps, float dash_power, int idle_cycles) const {
  return MyPredictedPositionWithTurn(0, steps, dash_power, false, idle_cycles);
}

Vector BaseBehaviour::MyPredictedPositionWithQueuedActions() const {
  const float power = BehaveAction->action_type == CMD_dash ? BehaveAction->action_power : 0;
  return MyPredictedPosition(1, power, 0);
}

AngleDeg BaseBehaviour::MyPredictedBodyAngleWithQueuedActions() const {
  if (BehaveAction->action_type != CMD_turn) return MyBodyAng();
  return GetNormalizeAngleDeg(MyBodyAng() + EffectiveTurn(BehaveAction->action_angle));
}

AngleDeg BaseBehaviour::PredictedPointRelAngFromBodyWithQueuedActions(Vector point) const {
  return GetNormalizeAngleDeg((point - MyPredictedPositionWithQueuedActions()).dir() -
                              MyPredictedBodyAngleWithQueuedActions());
}

int BaseBehaviour::PredictedCyclesToPoint(Vector pt, float dash_power) const {
  const HetroPlayer &type = MyType();
  SelfForecast self = forecast_from(*this);
  int cycles = 0;
  while (self.position.dist(pt) > CP_at_point_buffer && cycles < kMaxPredictionCycles) {
    const AngleDeg targ_ang = GetNormalizeAngleDegHalfOpen((pt - self.position).dir() - self.myang);
    float power = 0;
    float stamina_charge = 0;
    if (std::fabs(targ_ang) > CP_max_go_to_point_angle_err) {
      turn_once(*this, self, targ_ang);
    } else {
      stamina_charge = CorrectDashPowerForStamina(dash_power, self.stamina);
      power = limited_to_stamina(stamina_charge, self.stamina);
    }
    move_once(type, self, power);
    UpdatePredictedStaminaWithDash(&self.stamina, &self.effort, &self.recovery, stamina_charge);
    ++cycles;
  }
  return cycles;
}

int BaseBehaviour::PredictedCyclesToPoint(Vector pt) const {
  return PredictedCyclesToPoint(pt, SP_max_power);
}

int BaseBehaviour::NumTurnsToAngle(float targ_body_ang, float curr_body_ang,
                                   float curr_speed) const {
  const AngleDeg target = GetNormalizeAngleDeg(targ_body_ang);
  AngleDeg body = GetNormalizeAngleDeg(curr_body_ang);
  int steps = 0;
  // Bounded too: a maximum moment of 0 or a negative tolerance would never get there.
  for (; steps < kMaxPredictionCycles; ++steps) {
    const AngleDeg d = GetNormalizeAngleDeg(target - body);
    if (std::fabs(d) <= CP_max_go_to_point_angle_err) return steps;
    const AngleDeg most = MaxEffectiveTurn(curr_speed);
    body = GetNormalizeAngleDeg(body + (std::fabs(d) < most ? d : std::copysign(most, d)));
    curr_speed *= static_cast<float>(MyType().player_decay);
  }
  return steps;
}

int BaseBehaviour::NumTurnsToAngle(float targ_body_ang, float curr_body_ang) const {
  return NumTurnsToAngle(targ_body_ang, curr_body_ang, MySpeed());
}

int BaseBehaviour::NumTurnsToAngle(float targ_body_ang) const {
  return NumTurnsToAngle(targ_body_ang, MyBodyAng());
}

// --- The ball ---

Vector BaseBehaviour::BallPredictedPosition(int steps, float kick_power,
                                            AngleDeg kick_angle) const {
  report_unknown_ball(*this);
  const Vector accel = capped(Polar2Vector(BallKickRate() * kick_power, MyBodyAng() + kick_angle),
                              SP_ball_accel_max);
  const Vector velocity = BallVelocityValid() ? BallAbsoluteVelocity() + accel : accel;
  return ball_after(BallAbsolutePosition(), capped(velocity, SP_ball_speed_max), steps);
}

Vector BaseBehaviour::BallPredictedPosition(int steps) const {
  report_unknown_ball(*this);
  const Vector position = BallAbsolutePosition();
  if (!BallVelocityValid()) return position;
  return ball_after(position, BallAbsoluteVelocity(), steps);
}

Vector BaseBehaviour::BallPredictedPositionWithQueuedActions(int steps) const {
  if (BehaveAction->action_type != CMD_kick) return BallPredictedPosition(steps);
  return BallPredictedPosition(steps, BehaveAction->action_power, BehaveAction->action_angle);
}

// --- Interception ---

int BaseBehaviour::NumCyclesToPlayerIntercept(Vector player_pos) const {
  return NumCyclesToPlayerIntercept(player_pos, PlayerTypeRecord(0));
}

int BaseBehaviour::NumCyclesToPlayerIntercept(Vector player_pos, const HetroPlayer &type) const {
  if (!BallPositionValid()) my_error("NumCyclesToPlayerIntercept - ball position is't valid");
  const float player_accel = std::min(
      SP_max_power * static_cast<float>(type.effort_max) * static_cast<float>(type.dash_power_rate),
      SP_player_accel_max);
  Vector ball_pos = BallAbsolutePosition();
  Vector ball_vel = BallVelocityValid() ? BallAbsoluteVelocity() : Vector();
  float run_dist = 0;
  float player_speed = 0;
  int cycles = 0;
  while (player_pos.dist(ball_pos) > run_dist && cycles < kMaxPredictionCycles) {
    ball_pos += ball_vel;
    ball_vel *= SP_ball_decay;
    player_speed = std::min(player_speed + player_accel, static_cast<float>(type.player_speed_max));
    run_dist += player_speed;
    player_speed *= static_cast<float>(type.player_decay);
    ++cycles;
  }
  return cycles;
}

int BaseBehaviour::NumCyclesToTeammateIntercept(Unum num) const {
  if (num == MyNumber())
    return own_cycles_to_ball(*this, kMaxPredictionCycles).value_or(kMaxPredictionCycles);
  if (!TeammatePositionValid(num))
    my_error("NumCyclesToTeammateIntercept - teammate position is't valid");
  return NumCyclesToPlayerIntercept(TeammateAbsolutePosition(num), PlayerType(MySide(), num));
}

int BaseBehaviour::NumCyclesToOpponentIntercept(Unum num) const {
  if (!OpponentPositionValid(num))
    my_error("NumCyclesToOpponentIntercept - opponent position is't valid");
  return NumCyclesToPlayerIntercept(OpponentAbsolutePosition(num), PlayerType(TheirSide(), num));
}

Unum BaseBehaviour::FastestTemmateToIntercept(Bool include_me) const {
  const Time now = CurrentTime();
  const std::optional<int> k = cache_row(MyNumber());
  if (k && include_me && LT_me[*k] == now) return LN_me[*k];
  if (k && !include_me && LT[*k] == now) return LN[*k];

  // The list starts with myself, so my run-model estimate competes here too.
  const Fastest teammates = k && LT[*k] == now
                                ? Fastest{LN[*k], LC[*k]}
                                : fastest_of(*this, TeammatePointers(), NumTeammates());
  if (k) {
    LT[*k] = now;
    LN[*k] = teammates.num;
    LC[*k] = teammates.cycles;
  }
  if (!include_me) return teammates.num;

  // A tie goes to the teammate.
  Fastest fastest = teammates;
  const std::optional<int> mine =
      own_cycles_to_ball(*this, std::min(teammates.cycles, kMaxPredictionCycles));
  if (mine && *mine < teammates.cycles) fastest = {MyNumber(), *mine};
  if (k) {
    LT_me[*k] = now;
    LN_me[*k] = fastest.num;
    LC_me[*k] = fastest.cycles;
  }
  return fastest.num;
}

Unum BaseBehaviour::FastestOpponentToIntercept() const {
  const Time now = CurrentTime();
  const std::optional<int> k = cache_row(MyNumber());
  if (k && opponents::LT[*k] == now) return opponents::LN[*k];
  const Unum fastest = fastest_of(*this, OpponentPointers(), NumOpponents()).num;
  if (k) {
    opponents::LT[*k] = now;
    opponents::LN[*k] = fastest;
  }
  return fastest;
}
