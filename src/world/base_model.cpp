/*
 * Keeps one agent's estimate of its position, heading, velocity and stamina, and passes ball
 * sights and heard reports on to the ball object. InitializeModel must run first, since it enters
 * the model in the player's table and creates the objects that the updates dereference. After a
 * sight the agent is localised before the ball and the players are updated; after a body sense
 * they are updated first and the self state moves afterwards. Position and velocity count only
 * while their confidences exceed a common threshold.
 */
#include "world/base_model.h"

#include <algorithm>
#include <numeric>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"
#include "world/dash_effect.h"

namespace {

// The server reports a line by the perpendicular from the agent to it, which from beyond the
// line points back into the field: the heading taken from it is then off by 180 degrees.
// The markers seen round the closest one tell: with the head at neck_ang their offsets from
// it must point the way they do on the field. A goal named after the belief has no say.
bool markers_agree_with(const BasePlayer &player, AngleDeg neck_ang) {
  const StationaryObject &anchor = player.Marker[player.ClosestMarker];
  const Vector anchor_seen = Polar2Vector(anchor.dist, anchor.ang_from_neck);
  // Each marker adds the dot product of its seen and known offsets. A known offset of (10, 0) adds
  // 100 when seen as (10, 0), but -100 when the heading is reversed and it appears as (-10, 0).
  const float agreement = std::accumulate(
      player.SeenMarker, player.SeenMarker + player.num_seen_markers, 0.0f,
      [&](float sum, MarkerType m) {
        if (m == player.UnnamedGoal) return sum;
        const StationaryObject &marker = player.Marker[m];
        const Vector seen =
            (Polar2Vector(marker.dist, marker.ang_from_neck) - anchor_seen).rotate(neck_ang);
        const Vector known = marker.gpos - anchor.gpos;
        return sum + seen.x * known.x + seen.y * known.y;
      });
  // A sum of zero, as when only the anchor was seen, keeps the heading taken from the line.
  return agreement >= 0;
}

}  // namespace

// A model that was never initialised has null pointers, which delete accepts, and leaves before
// touching a player's table. Otherwise the last slot is cleared, which is this model's own when
// models go in reverse order of registration.
BaseModel::~BaseModel() {
  delete Ball;
  delete[] Players;
  delete[] UnknownPlayers;
  if (!PlayerPtr) return;
  --PlayerPtr->NoModels;
  PlayerPtr->ModelPtr[PlayerPtr->NoModels] = nullptr;
  PlayerPtr = nullptr;
}

BallObject *BaseModel::CreateBallObject() { return new BallObject; }

// An override must allocate with new[], because the destructor releases the array with delete[].
PlayerObject *BaseModel::CreatePlayersObject(int n) { return new PlayerObject[n]; }

void BaseModel::InitializeModel(BasePlayer *player) {
  if (player->NoModels >= kMaxModels) fatal_error("Zbyt duzo modeli otoczenia zawodnika !.\n");
  PlayerPtr = player;
  ModelNo = player->NoModels;
  player->ModelPtr[player->NoModels++] = this;

  // Zero confidence makes the position and velocity invalid until they are set, so the zero angles
  // are only placeholders.
  my_pos_time = my_vel_time = Time();
  conf = vel_conf = 0;
  body_ang = neck_rel_ang = 0;
  stamina = SP_stamina_max;
  effort = 0;
  recovery = 1.0f;

  Ball = CreateBallObject();
  Ball->Initialize(CP_max_conf, CP_min_valid_conf, CP_ball_conf_decay, SP_ball_decay,
                   SP_ball_speed_max);

  num_players = kModelPlayers;
  num_free_players = kModelPlayers - 1;
  num_their_players = num_teamless_players = num_unknown_players = 0;
  Players = CreatePlayersObject(kModelPlayers);
  Players[0].InitializeSelf(*this);
  MyPlayers[0] = &Players[0];
  num_my_players = 1;
  // Every other player is of the default type until we learn better.
  const HetroPlayer &default_type = PlayerTypeRecord(0);
  // Element 0 is the agent and never enters the free list. With 22 players, element 1 goes to
  // index 20, the top of the stack, and element 21 to index 0.
  for (int i = 1; i < kModelPlayers; ++i) {
    Players[i].Initialize(CP_max_conf, CP_min_valid_conf, CP_player_conf_decay,
                          static_cast<float>(default_type.player_decay),
                          static_cast<float>(default_type.player_speed_max));
    // The free list is a stack used from its end: element 1 is handed out first.
    FreePlayers[kModelPlayers - 1 - i] = &Players[i];
  }

  UnknownPlayers = new TempPlayerObject[kModelPlayers];
  my_offside_line = their_offside_line = 0;
  InitHeadConfidence();
}

float BaseModel::min_valid_conf() const { return CP_min_valid_conf; }

const HetroPlayer &BaseModel::MyPlayerType() const { return PlayerTypeRecord(PlayerPtr->HPType); }

const HetroPlayer &BaseModel::PlayerType(char side, Unum num) const {
  return PlayerTypeRecord(PlayerPtr->PlayerTypeId(side, num));
}

void BaseModel::PlayerTypesChanged() {
  std::for_each(Players, Players + num_players,
                [this](PlayerObject &player) { apply_player_type(player); });
}

void BaseModel::apply_player_type(PlayerObject &player) const {
  const HetroPlayer &type = PlayerType(player.side, player.unum);
  player.motion_decay = static_cast<float>(type.player_decay);
  player.max_speed = static_cast<float>(type.player_speed_max);
}

// --- Self state ---

Vector BaseModel::MyPos() const {
  if (!MyConf()) my_error("Don't know my pos");
  return pos;
}

AngleDeg BaseModel::MyNeckGlobalAng() const {
  return GetNormalizeAngleDeg(body_ang + neck_rel_ang);
}

Vector BaseModel::MyVel() const {
  if (!MyVelConf()) my_error("Don't know my vel");
  return vel;
}

// Full confidence here is what update_after_sense then multiplies by CP_conf_decay at each body
// sense, until the position is set again.
void BaseModel::SetMyPos(Vector p, Time t) {
  pos = p;
  conf = 1.0f;
  my_pos_time = t;
}

void BaseModel::SetMyVel(Vector v, Time t) {
  vel = v;
  vel_conf = 1.0f;
  my_vel_time = t;
}

float BaseModel::DistanceTo(Vector p) const {
  if (!MyConf()) my_error("DistanceTo: no conf");
  return (p - pos).mod();
}

// The difference is normalised because it can leave the usual range: a direction of 170 with the
// body at -170 gives 340, which becomes -20.
AngleDeg BaseModel::AngleToFromBody(Vector p) const {
  if (!MyConf()) my_error("AngleTo: no conf");
  return GetNormalizeAngleDeg((p - pos).dir() - body_ang);
}

AngleDeg BaseModel::AngleToFromNeck(Vector p) const {
  if (!MyConf()) my_error("AngleTo: no conf");
  return GetNormalizeAngleDeg((p - pos).dir() - MyNeckGlobalAng());
}

AngleDeg BaseModel::AngleToGlobal(Vector p) const {
  if (!MyConf()) my_error("AngleTo: no conf");
  return GetNormalizeAngleDeg((p - pos).dir());
}

// The inverse of AngleToFromBody and DistanceTo: the offset is turned from the body's axes into
// the field's before the agent's position is added.
Vector BaseModel::BodyPolar2Gpos(float d, AngleDeg ang) const {
  if (!MyConf()) my_error("Polar2Gpos: no conf");
  return pos + Polar2Vector(d, ang).rotate(body_ang);
}

Vector BaseModel::NeckPolar2Gpos(float d, AngleDeg ang) const {
  if (!MyConf()) my_error("Polar2Gpos: no conf");
  return pos + Polar2Vector(d, ang).rotate(MyNeckGlobalAng());
}

Vector BaseModel::NewVelFromDash(Vector old_vel, float power) const {
  const HetroPlayer &own = MyPlayerType();
  // The clamp is symmetric because a backward dash has negative power. At a rate of 0.006, power
  // -50 gives -0.3, which Polar2Vector turns into a push opposite to the body.
  const float acc = std::clamp(power * DashAccelerationRate(power, own, effort),
                               -SP_player_accel_max, SP_player_accel_max);
  const Vector moved = old_vel + Polar2Vector(acc, body_ang);
  const float speed_max = static_cast<float>(own.player_speed_max);
  return moved.mod() > speed_max ? moved.SetLength(speed_max) : moved;
}

// --- Perception entry points for the ball ---

void BaseModel::SeeBall(AngleDeg ang, Time time) { Ball->set_angle_from_neck(ang, time); }

void BaseModel::SeeBall(float d, AngleDeg ang, Time time) {
  Ball->set_polar_from_neck(d, ang, time);
}

void BaseModel::SeeBall(float d, AngleDeg ang, float dch, float dirch, Time time) {
  Ball->set_chinfo(dch, dirch, time);
  Ball->set_polar_from_neck(d, ang, time);
}

void BaseModel::HearBall(float x, float y, float conf_, float d, Time time) {
  Ball->set_heard_info(x, y, conf_, d, time);
}

void BaseModel::HearBall(float x, float y, float pconf, float dx, float dy, float vconf, float d,
                         Time time) {
  Ball->set_heard_info(x, y, pconf, dx, dy, vconf, d, time);
}

void BaseModel::ClearModelSeenInfo() {
  Ball->clear_seen();
  // Starts at 1 because element 0 is the agent, which does not see itself.
  std::for_each(Players + 1, Players + num_players, [](PlayerObject &p) { p.clear_seen(); });
  num_unknown_players = 0;
}

// --- Updates ---

void BaseModel::update_after_see() {
  BasePlayer &player = *PlayerPtr;
  // Taken before SetMyPos raises the confidence, which would hide that the old position was
  // unknown.
  const bool was_localised = MyConf() != 0;
  const Vector old = pos;

  if (player.SeenLine != SL_No_Line && player.ClosestMarker != No_Marker) {
    StationaryObject &line = player.Fieldline[player.SeenLine];
    StationaryObject &marker = player.Marker[player.ClosestMarker];
    // Lines and markers belong to the player and are shared, so only the first model in its table
    // sanitises their times.
    if (player.ModelPtr[0] == this) {
      line.sanitize_times(player);
      marker.sanitize_times(player);
    }
    // The line gives where the head points, up to its sense; the neck sensor turns that
    // into the body.
    const AngleDeg neck_ang = line.get_my_neck_global_ang();
    // With the line giving 30, the markers disagreeing and the neck at 20, the body is at 30 + 180
    // - 20 = 190, normalised to -170.
    const AngleDeg turn = markers_agree_with(player, neck_ang) ? 0 : 180;
    body_ang = GetNormalizeAngleDeg(neck_ang + turn - neck_rel_ang);
    // Needs the new body_ang, since MyNeckGlobalAng() is built from it.
    SetMyPos(marker.get_my_pos(MyNeckGlobalAng()), player.CurrentTime);
    SetMyVel(Polar2Vector(player.GetMySensedSpeed(player.CurrentTime), body_ang),
             player.CurrentTime);
  }

  // The marker sightings are shared by the models and consumed by the last one.
  if (player.ModelPtr[player.NoModels - 1] == this) {
    // Must follow the localisation above, which reads these sightings. Models have to be updated
    // in table order: one updated after the last would find no closest marker and skip its
    // localisation.
    std::for_each(player.SeenMarker, player.SeenMarker + player.num_seen_markers,
                  [&player](MarkerType m) { player.Marker[m].reset(); });
    player.num_seen_markers = 0;
    player.ClosestMarker = No_Marker;
    player.UnnamedGoal = No_Marker;
    player.SeenLine = SL_No_Line;
  }

  // Without a valid earlier position the difference would mean nothing. If this sight gave no fix,
  // the correction recorded is zero.
  if (was_localised && MyConf()) {
    sight_position_correction = pos - old;
    sight_position_correction_time = player.CurrentTime;
  }
  Players[0].update_self(*this);
  Ball->update_after_see(*this);
  update_players_after_see();
  UpdateOffsideLines();
  UpdateHeadConfidence();
}

void BaseModel::update_after_sense() {
  BasePlayer &player = *PlayerPtr;
  const Time now = player.CurrentTime;
  // The ball and the players are updated while the agent's own position and angles still hold
  // their values from before this sense.
  Ball->update_after_sense(*this);
  update_players_after_sense();

  // The stamina charge only feeds the recovery test: the sensor tells the rest.
  const bool dashed = player.NewAction && player.LastActionValid(player.LastTime) &&
                      player.LastActionType() == CMD_dash;
  if (dashed) {
    const float power = player.LastActionPower();
    stamina -= DashStaminaCost(power);
    stamina = std::max(stamina, 0.0f);
  }
  // Must run before the sensed stamina overwrites the estimate. If the threshold came to 1200, an
  // estimate of 1230 less a dash costing 60 would be 1170, and recovery would drop one step.
  if (stamina <= SP_recover_dec_thr * SP_stamina_max && recovery > SP_recover_min)
    recovery -= SP_recover_dec;
  stamina = player.GetMySensedStamina(now);
  effort = player.GetMySensedEffort(now);

  if (MyConf()) {
    if (player.NewAction && player.LastActionValid(my_pos_time)) {
      if (player.LastActionType() == CMD_dash) {
        vel = NewVelFromDash(vel, player.LastActionPower());
      } else if (player.LastActionType() == CMD_turn) {
        // The faster the agent moves, the less it turns: at speed 0.4 and inertia 5 the divisor is
        // 3, so a turn of 90 yields 30.
        const float inertia = static_cast<float>(MyPlayerType().inertia_moment);
        body_ang =
            GetNormalizeAngleDeg(body_ang + player.LastActionAngle() / (MySpeed() * inertia + 1));
      }
    }
    // Moves by the velocity with the dash already added but not yet decayed; the sensed speed
    // replaces its length below.
    if (MyVelConf()) pos += vel;
    conf *= CP_conf_decay;
    // Set only after LastActionValid has been asked about the old time.
    my_pos_time = now;

    // The sensor's speed, along the direction we believe in.
    const float sensed_speed = player.GetMySensedSpeed(now);
    // Keeps the estimated direction and takes the sensed length: (0.3, 0.4) at a sensed 0.25
    // becomes (0.15, 0.2). A zero estimate falls back to the body's direction, which also avoids
    // dividing by zero.
    vel = MyVelConf() && vel.mod() != 0 ? vel * (sensed_speed / vel.mod())
                                        : Polar2Vector(sensed_speed, body_ang);
    vel_conf = CP_max_conf;
    my_vel_time = now;
  }
  // Read even when the agent is not localised, because the next sight subtracts it to get the body
  // angle.
  neck_rel_ang = player.GetMySensedNeckAngle(now);
  // The decay above may just have made the position invalid, and the velocity is then dropped with
  // it.
  if (!MyConf()) vel_conf = 0;

  Players[0].update_self(*this);
  UpdateOffsideLines();
  DecayHeadConfidence();
}
