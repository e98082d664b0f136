/*
 * Keeps what the agent believes about a player's body and neck directions, on top of the position
 * and speed kept by the base class. Angles seen are stored relative to the agent's neck and
 * flagged; after a sight they are turned into global angles with full confidence, and the flags
 * are cleared. Between sights that confidence decays, and an angle whose confidence is under the
 * valid minimum counts as unknown. Heard angles stay in fields of their own, beside the confidence
 * and distance they came with.
 */
#include "world/player_object.h"

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

// Players farther than this are not forgotten for being missing from a sight.
constexpr float kPlayerForgetDistance = 20;

}  // namespace

void PlayerObject::Initialize(float max, float min_valid, float c_decay, float m_decay,
                              float speed_max) {
  MobileObject::Initialize(OBJ_Player, max, min_valid, c_decay, m_decay, speed_max);
  side = 'f';
  unum = 0;
  seen_body_ang = heard_body_ang = seen_neck_ang = heard_neck_ang = FALSE;
}

// The model's PlayerPtr must already hold the side and number, since both are copied here once.
void PlayerObject::InitializeSelf(const BaseModel &model) {
  const HetroPlayer &own = model.MyPlayerType();
  MobileObject::Initialize(OBJ_Player, CP_max_conf, CP_min_valid_conf, CP_conf_decay,
                           static_cast<float>(own.player_decay),
                           static_cast<float>(own.player_speed_max));
  side = model.PlayerPtr->MySide;
  unum = model.PlayerPtr->MyNumber;
  seen_body_ang = heard_body_ang = seen_neck_ang = heard_neck_ang = FALSE;
}

Bool PlayerObject::in_view_range(const BaseModel &model, float view_ang, float angle_buffer,
                                 float distance_buffer) const {
  // The base test gets a distance buffer of 0 because the distance limit is applied here: a buffer
  // of 2 leaves players nearer than 18 in range.
  return Bool(pos_valid() && model.MyConf() &&
              Object::in_view_range(model, view_ang, angle_buffer, 0) &&
              get_dist(model) < kPlayerForgetDistance - distance_buffer);
}

void PlayerObject::sanitize_times(const BasePlayer &player) {
  MobileObject::sanitize_times(player);
  player.sanitize_time(rnbatime);
  player.sanitize_time(hbatime);
  player.sanitize_time(rnnatime);
  player.sanitize_time(hnatime);
}

void PlayerObject::clear_seen() {
  MobileObject::clear_seen();
  // Only the flags drop; the stored angles and their times stay, and so do the heard flags.
  seen_body_ang = seen_neck_ang = FALSE;
}

void PlayerObject::forget() {
  MobileObject::forget();
  // With confidence 0 both validity tests return 0, so the old angles need no clearing.
  gbaconf = gnaconf = 0;
}

void PlayerObject::update_kick(const BaseModel &, Time time) {
  my_error("Can't kick players %d", time.t);
}

void PlayerObject::set_body_ang_from_neck(AngleDeg ang, Time time) {
  rnbang = ang;
  rnbatime = time;
  seen_body_ang = TRUE;
}

void PlayerObject::set_neck_ang_from_neck(AngleDeg ang, Time time) {
  rnnang = ang;
  rnnatime = time;
  seen_neck_ang = TRUE;
}

void PlayerObject::set_body_and_neck_ang_from_neck(AngleDeg body, AngleDeg neck, Time time) {
  set_body_ang_from_neck(body, time);
  set_neck_ang_from_neck(neck, time);
}

// The body confidence decides for the whole message, position and neck included. With 0.8 held
// from distance 10, another 0.8 from 12 is dropped, while one from 10 or 8 replaces everything.
void PlayerObject::set_heard_info_w_angs(float x, float y, float pconf, float dx, float dy,
                                         float vconf, AngleDeg bang, float bconf, AngleDeg nang,
                                         float nconf, float d, Time time) {
  // A surer report, or an equally sure one from a nearer teammate, stands.
  if (hbaconf > bconf || (hbaconf == bconf && d > hbadist)) return;
  MobileObject::set_heard_info(x, y, pconf, dx, dy, vconf, d, time);
  hbang = bang;
  hbaconf = bconf;
  hbadist = d;
  hbatime = time;
  heard_body_ang = TRUE;
  hnang = nang;
  hnaconf = nconf;
  hnadist = d;
  hnatime = time;
  heard_neck_ang = TRUE;
}

AngleDeg PlayerObject::get_abs_body_ang() const {
  // An invalid angle is reported but still returned, so callers should check body_ang_valid first.
  if (!body_ang_valid()) my_error("can't get_abs_body_ang %d", unum);
  return gbang;
}

AngleDeg PlayerObject::get_abs_neck_ang() const {
  if (!neck_ang_valid()) my_error("can't get_abs_neck_ang %d", unum);
  return gnang;
}

AngleDeg PlayerObject::get_rel_to_body_body_ang(const BaseModel &model) const {
  // Normalizing keeps differences across the half turn small: 170 - (-170) = 340 becomes -20.
  return GetNormalizeAngleDeg(get_abs_body_ang() - model.MyBodyAng());
}

AngleDeg PlayerObject::get_rel_to_body_neck_ang(const BaseModel &model) const {
  return GetNormalizeAngleDeg(get_abs_neck_ang() - model.MyBodyAng());
}

AngleDeg PlayerObject::get_rel_to_neck_body_ang(const BaseModel &model) const {
  return GetNormalizeAngleDeg(get_abs_body_ang() - model.MyNeckGlobalAng());
}

AngleDeg PlayerObject::get_rel_to_neck_neck_ang(const BaseModel &model) const {
  return GetNormalizeAngleDeg(get_abs_neck_ang() - model.MyNeckGlobalAng());
}

AngleDeg PlayerObject::get_neck_rel_ang(const BaseModel &model) const {
  // The agent's own neck angle cancels out: neck 50 and body 20 seen from a neck at 30 give 20 -
  // (-10) = 30.
  return GetNormalizeAngleDeg(get_rel_to_neck_neck_ang(model) - get_rel_to_neck_body_ang(model));
}

void PlayerObject::update_self(const BaseModel &model) {
  gpos = model.pos;
  gtime = model.my_pos_time;
  gconf = model.conf;
  gvel = model.vel;
  gvtime = model.my_vel_time;
  gvconf = model.vel_conf;
  gbang = model.body_ang;
  gbaconf = model.conf;
  gbatime = model.my_pos_time;
  gnang = model.MyNeckGlobalAng();
  // Reads gconf and gtime, so it must follow their assignment above.
  gnaconf = gconf;
  gnatime = gtime;
}

void PlayerObject::update_seen_body_and_neck_angs(const BaseModel &model, Time time) {
  // Without confidence in the agent's own state, its neck angle cannot serve as the base for a
  // global one.
  if (!model.MyConf()) return;
  const BasePlayer &player = *model.PlayerPtr;
  sanitize_times(player);
  if (seen_time != player.LastSightTime) {
    my_error("Why the sight delay(2)? %d (%d %d) %d %d %c %d", seen_time.t,
             static_cast<int>(seen_body_ang), static_cast<int>(seen_neck_ang), rnbatime.t,
             rnnatime.t, side, unum);
    return;
  }
  if (model.MyUpdateTime() != time) my_error("Must have missed a cycle (player)");
  // A neck at 170 and a seen angle of 30 sum to 200, stored as -160.
  gbang = GetNormalizeAngleDeg(model.MyNeckGlobalAng() + rnbang);
  gbaconf = max_conf;
  gbatime = time;
  gnang = GetNormalizeAngleDeg(model.MyNeckGlobalAng() + rnnang);
  gnaconf = max_conf;
  gnatime = time;
}

void PlayerObject::update_after_see(const BaseModel &model) {
  if (seen_body_ang) {
    if (!seen_neck_ang) my_error("Should see body and neck angle together");
    update_seen_body_and_neck_angs(model, model.PlayerPtr->LastSightTime);
  }
  MobileObject::update_after_see(model);
  // Cleared even when the conversion gave up early, so these angles are not applied again after a
  // later sight.
  seen_neck_ang = seen_body_ang = FALSE;
}

void PlayerObject::update_after_sense(const BaseModel &model) {
  update_estimate(model.PlayerPtr->CurrentTime);
  // Known players get the confidence that follows their distance from the ball.
  MobileObject::update_after_sense(model, Bool(unum != 0));
}

void PlayerObject::update_estimate(Time time) {
  if (!body_ang_valid() || !neck_ang_valid()) return;
  decay_towards(gbaconf, conf_decay, gbatime, time);
  decay_towards(gnaconf, conf_decay, gnatime, time);
}
