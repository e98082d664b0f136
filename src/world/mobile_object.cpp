/*
 * Keeps a moving object's estimated position and velocity up to date, each with a confidence that
 * must reach min_valid_conf to count. After a sense, update_after_sense carries both forward to
 * the current cycle. After a sight, update_after_see replaces them with what was measured, or
 * drops them when the object should have been visible and was not. The estimate is held in global
 * coordinates, so a sighting can be used only while the agent's own pose is known. The free
 * functions at the top take and count the clock's steps, which are whole cycles or the sub-steps
 * of a stopped clock.
 */
#include "world/mobile_object.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "config/client_params.h"
#include "foundation/diagnostics.h"
#include "foundation/numeric.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

constexpr float kSpeedReportMargin = 0.1f;

}  // namespace

void advance_towards(Time &time, Time target) {
  time = time.t < target.t ? Time(time.t + 1, 0) : Time(time.t, time.s + 1);
}

// From (5, 2) to (8, 1) the steps are (6, 0), (7, 0), (8, 0) and (8, 1), so the result is 8 - 5 +
// 1 = 4. The sub-step of from drops out because entering a new cycle restarts it at 0.
int steps_towards(Time from, Time target) {
  if (from >= target) return 0;
  // The cycles up to the target's, then its sub-steps; wide, as cycles far apart overflow.
  const long long steps = from.t < target.t ? static_cast<long long>(target.t) - from.t + target.s
                                            : static_cast<long long>(target.s) - from.s;
  return static_cast<int>(std::min<long long>(steps, INT_MAX));
}

void decay_towards(float &conf, float factor, Time &from, Time target) {
  for (int step = 0; from < target; ++step, advance_towards(from, target)) {
    if (step == kLongestStepwiseGap) {
      // By now from has moved kLongestStepwiseGap steps, so the power covers just the steps that
      // remain.
      conf *= Exp(factor, steps_towards(from, target));
      from = target;
      break;
    }
    conf *= factor;
  }
  if (!std::isfinite(conf)) conf = 0;
}

void MobileObject::Initialize(ObjType t, float max, float min_valid, float c_decay, float m_decay,
                              float speed_max) {
  type = t;
  max_conf = max;
  min_valid_conf = min_valid;
  conf_decay = c_decay;
  motion_decay = m_decay;
  max_speed = speed_max;
  reset();
}

void MobileObject::reset() {
  Object::reset();
  // gpos, gvel and gtime keep their old values; at confidence 0, pos_valid and vel_valid reject
  // them.
  gconf = gvconf = hpconf = hvconf = 0;
  gvtime = hptime = hvtime = Time();
  hpdist = hvdist = 0;
  heard = heard_moving = seen_moving = FALSE;
}

void MobileObject::forget() { gconf = gvconf = 0; }

void MobileObject::clear_seen() { seen = seen_moving = FALSE; }

void MobileObject::sanitize_times(const BasePlayer &player) {
  Object::sanitize_times(player);
  player.sanitize_time(hptime);
  player.sanitize_time(hvtime);
}

Vector MobileObject::get_abs_vel() const {
  if (!vel_valid()) my_error("can't get_abs_vel %d", static_cast<int>(type));
  return gvel;
}

AngleDeg MobileObject::get_rel_to_body_heading(const BaseModel &model) const {
  return GetNormalizeAngleDeg(get_abs_heading() - model.MyBodyAng());
}

AngleDeg MobileObject::get_rel_to_neck_heading(const BaseModel &model) const {
  return GetNormalizeAngleDeg(get_abs_heading() - model.MyNeckGlobalAng());
}

Vector MobileObject::get_rel_to_body_vel(const BaseModel &model) const {
  return gvel.rotate(-model.MyBodyAng());
}

Vector MobileObject::get_rel_to_neck_vel(const BaseModel &model) const {
  return gvel.rotate(-model.MyNeckGlobalAng());
}

// Adds one step of motion but leaves gtime alone; update_estimate advances it right afterwards.
// gtime must still lie before time, or the same step would be counted twice. Without a valid
// velocity the position stands.
void MobileObject::estimate_pos(Time time) {
  if (gtime >= time) my_error("pos already updated");
  if (pos_valid() && vel_valid()) gpos += gvel;
}

void MobileObject::estimate_vel(Time time) {
  if (gvtime >= time) my_error("vel already updated");
  if (vel_valid())
    gvel *= motion_decay;
  else
    my_error("Shouldn't be updating invalid vel");
}

void MobileObject::set_heard_info(float x, float y, float conf, float d, Time time) {
  // A report as sure as the recorded one replaces it: it is the newer.
  if (hpconf > conf) return;
  hpos = Vector(x, y);
  hpconf = conf;
  hpdist = d;
  hptime = time;
  heard = TRUE;
}

void MobileObject::set_heard_info(float x, float y, float pconf, float dx, float dy, float vconf,
                                  float d, Time time) {
  if (hvconf > vconf) return;
  // The position is judged by its own confidence: if it is refused there, the velocity below is
  // still stored, and hpos and hvel then stem from different reports.
  set_heard_info(x, y, pconf, d, time);
  hvel = Vector(dx, dy);
  const float speed = hvel.mod();
  if (speed > max_speed + kSpeedReportMargin)
    my_error("object CAN'T be moving that fast %.0f %.2f", static_cast<double>(type),
             static_cast<double>(speed));
  // With max_speed 1.0, a speed of 1.05 is shortened without a report, since it lies within the
  // margin; 1.2 is reported as well.
  if (speed > max_speed) hvel = hvel.SetLength(max_speed);
  hvconf = vconf;
  hvdist = d;
  hvtime = time;
  heard_moving = TRUE;
}

void MobileObject::update_seen(const BaseModel &model, Time time) {
  if (!model.MyConf()) return;
  const BasePlayer &player = *model.PlayerPtr;
  // The stored times must be brought into line with the clock before seen_time is compared with
  // LastSightTime, or a sighting from a stopped stretch could fail to match.
  sanitize_times(player);
  if (seen_time != player.LastSightTime) return;

  if (model.MyUpdateTime() != time) my_error("Must have missed a cycle (mobile)");
  if (player.LastSightTime != player.CurrentTime && player.LastSightTime != player.CurrentTime - 1)
    my_error("Didn't see in the past cycle");

  if (seen) {
    if (patime != time || pdtime != time)
      my_error("Need to do something here--got just ang %d %d  %d %d", pdtime.t, pdtime.s, time.t,
               time.s);
    // The angle is relative to the neck, so the offset is turned by the neck's global angle before
    // the agent's position is added.
    gpos = model.MyPos() + Polar2Vector(dist, ang_from_neck).rotate(model.MyNeckGlobalAng());
    gtime = time;
    gconf = max_conf;
  }
  if (seen_moving) {
    // The change rates are the relative velocity along and across the line of sight; an
    // object at distance 0 has no line of sight, so only the agent's own motion remains.
    const Vector u = Polar2Vector(dist, ang_from_neck).Normalize();
    // dirch is in degrees per step, and the arc it spans grows with distance: at dist 10, 5.73
    // degrees is about 0.1 rad, so across is about 1.0. For an object straight ahead u is (1, 0),
    // and with distch 0.5 the relative velocity is (0.5, 1.0).
    const float across = Deg2Rad(dirch) * dist;
    const Vector relative(distch * u.x - across * u.y, distch * u.y + across * u.x);
    gvel = model.MyVel() + relative.rotate(model.MyNeckGlobalAng());
    gvtime = time;
    gvconf = max_conf;
  }
}

// An invalid position is not carried forward, and its gtime stays behind. Otherwise each step adds
// a kick, moves the position, then decays the velocity. From x = 0 with velocity 1.0 and
// motion_decay 0.9, two steps give x = 1.0 and then 1.9, leaving velocity 0.81.
void MobileObject::update_estimate(const BaseModel &model, Time time, Bool correct_decay) {
  if (!pos_valid()) return;
  const BasePlayer &player = *model.PlayerPtr;
  const auto own_kick_at = [&](Time t) {
    return type == OBJ_Ball && player.NewAction && player.LastActionValid(t) &&
           player.LastActionType() == CMD_kick;
  };
  const auto catch_up_velocity = [&] {
    for (int step = 0; vel_valid() && gvtime < gtime; ++step) {
      // Still counted after so many steps only with a decay set near 1: not trusted.
      if (step == kLongestStepwiseGap) {
        gvconf = 0;
        return;
      }
      estimate_vel(time);
      advance_towards(gvtime, time);
      gvconf *= conf_decay;
    }
  };

  // The position is already current but the velocity may be older, as after a sight without change
  // rates. Only the velocity is brought up to date, with the kick added before it decays.
  if (gtime == time && vel_valid()) {
    if (gvtime == time) my_error("pos and vel already updated");
    if (own_kick_at(gvtime)) update_kick(model, gvtime);
    catch_up_velocity();
    return;
  }
  for (int step = 0; gtime < time; ++step) {
    if (step == kLongestStepwiseGap) {
      finish_long_gap(model, time, correct_decay);
      return;
    }
    // The kick must enter the velocity before estimate_pos, so that the ball already moves with it
    // in this step.
    if (own_kick_at(gtime) && vel_valid()) update_kick(model, gtime);
    estimate_pos(time);
    advance_towards(gtime, time);
    gconf *= decay_factor(model, correct_decay);
    catch_up_velocity();
  }
}

void MobileObject::finish_long_gap(const BaseModel &model, Time time, Bool correct_decay) {
  // A velocity that still counts (a decay set near 1) would carry the estimate on for who
  // knows how long: nothing is known any more. Otherwise the position stands, and so does
  // the factor its confidence decays by.
  if (vel_valid()) {
    forget();
  } else {
    gconf *= Exp(decay_factor(model, correct_decay), steps_towards(gtime, time));
    // A far player's confidence grows while unseen, and overflows in the end.
    if (!std::isfinite(gconf)) forget();
  }
  gtime = time;
}

float MobileObject::decay_factor(const BaseModel &model, Bool correct_decay) const {
  // A known player far from the ball rarely moves much: its estimate decays more slowly,
  // and beyond 31 m it even gains confidence.
  if (type != OBJ_Player || !correct_decay || !model.BallPositionValid()) return conf_decay;
  const float d = model.GetBall()->gpos.dist(gpos);
  // With conf_decay 0.98 and max_conf 1, a player 16 m from the ball gets 0.98 + 0.02 * 15 / 30 =
  // 0.99, and one at 31 m gets 1.0. The test for d > 1 keeps the factor from falling below
  // conf_decay.
  return d > 1 ? conf_decay + (max_conf - conf_decay) * (d - 1) / 30 : conf_decay;
}

void MobileObject::update_after_see(const BaseModel &model) {
  const BasePlayer &player = *model.PlayerPtr;
  if (seen || seen_moving) update_seen(model, player.LastSightTime);

  // The sight may belong to this cycle or the previous one, so the narrower of the two view angles
  // is used; an object is dropped only if both would have covered it.
  const float view_ang =
      std::min(player.MyViewAngle(player.CurrentTime), player.MyViewAngle(player.CurrentTime - 1));
  const bool ball = type == OBJ_Ball;
  const float angle_buffer = ball ? CP_ball_forget_angle_buf : CP_player_forget_angle_buf;
  const float distance_buffer = ball ? CP_ball_forget_dist_buf : CP_player_forget_dist_buf;
  if (!seen && in_view_range(model, view_ang, angle_buffer, distance_buffer)) forget();
  // This clears the seen flags, so it has to follow the test above, which would otherwise forget
  // objects just seen.
  Object::update();
}

void MobileObject::update_after_sense(const BaseModel &model, Bool correct_decay) {
  update_estimate(model, model.PlayerPtr->CurrentTime, correct_decay);
}
