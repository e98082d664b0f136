#include "world/ball_object.h"

#include <cmath>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/numeric.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

// Whether the walk from `from` one step at a time towards end (advance_towards) stands on t
// before it arrives: past the first cycle it stands on each later cycle's start and on the
// sub-steps of end's own cycle.
bool on_the_walk(Time t, Time from, Time end) {
  return from <= t && t < end && (t == from || t.s == 0 || t.t == end.t);
}

// v slowed down by decay over the given steps: step by step as the motion model goes, and
// in closed form past kLongestStepwiseGap.
Vector decayed(Vector v, float decay, int steps) {
  if (steps > kLongestStepwiseGap) return v * Exp(decay, steps);
  for (int i = 0; i < steps; ++i) v *= decay;
  return v;
}

}  // namespace

void BallObject::Initialize(float max, float min_valid, float c_decay, float m_decay,
                            float speed_max) {
  MobileObject::Initialize(OBJ_Ball, max, min_valid, c_decay, m_decay, speed_max);
  ektime = Time();
  use_pos_based_vel_estimate = TRUE;
  pos_based_vel_time = Time();
  past_kick_idx = 0;
  for (PastKick &kick : past_kicks) kick.time = Time(-1, 0);
}

Bool BallObject::kickable(const BaseModel &model, float buffer) const {
  // Compared at the distance's own precision, so a ball measured at exactly the area's
  // edge is kickable.
  const auto area = static_cast<float>(model.MyPlayerType().kickable_area);
  return Bool(pos_valid() && model.MyConf() && get_dist(model) <= area - buffer);
}

Bool BallObject::catchable(const BaseModel &model) const {
  return Bool(pos_valid() && model.MyConf() && get_dist(model) <= SP_catch_area_l);
}

float BallObject::calc_kick_rate(const BaseModel &model, float d, AngleDeg ang) const {
  const HetroPlayer &type_ = model.MyPlayerType();
  const float gap = d - SP_ball_size - static_cast<float>(type_.player_size);
  return SP_kick_power_rate * (1 - 0.25f * std::fabs(ang) / 180 -
                               0.25f * gap / static_cast<float>(type_.kickable_margin));
}

float BallObject::calc_kick_rate(const BaseModel &model) const {
  return calc_kick_rate(model, get_dist(model), get_ang_from_body(model));
}

float BallObject::get_kick_rate(const BaseModel &model, Time time) {
  if (ektime == time) return effective_kick_rate;
  if (!kickable(model, 0)) {
    my_error("not kickable %d %d  %d %d", ektime.t, ektime.s, time.t, time.s);
    my_error("not kickable (ball at %.1f %.1f)", static_cast<double>(gpos.x),
             static_cast<double>(gpos.y));
  }
  if (time != model.MyUpdateTime())
    my_error("Calculating a kick_rate for a time not equal to update time (%d.%d) (%d.%d)", time.t,
             time.s, model.MyUpdateTime().t, model.MyUpdateTime().s);
  effective_kick_rate = calc_kick_rate(model);
  ektime = time;
  return effective_kick_rate;
}

void BallObject::set_past_kick(const BaseModel &model, float power, AngleDeg dir, Time time) {
  past_kicks[past_kick_idx] = {
      time, Polar2Vector(get_kick_rate(model, time) * power, model.MyBodyAng() + dir)};
  past_kick_idx = next_kick_slot(past_kick_idx);
}

void BallObject::forget_past_kick(const BaseModel &, Time time) {
  for (PastKick &kick : past_kicks)
    if (kick.time == time) kick.kick_effect = Vector();
}

Bool BallObject::in_view_range(const BaseModel &model, float view_ang, float angle_buffer,
                               float distance_buffer) const {
  if (!pos_valid() || !model.MyConf()) return FALSE;
  // Close enough, the ball is sensed whatever the view direction.
  return Bool(Object::in_view_range(model, view_ang, angle_buffer, 0) ||
              get_dist(model) < SP_visible_dist - distance_buffer);
}

void BallObject::update_after_sense(const BaseModel &model) {
  MobileObject::update_after_sense(model, FALSE);
  post_update(model);
}

void BallObject::update_after_see(const BaseModel &model) {
  MobileObject::update_after_see(model);
  post_update(model);
}

void BallObject::post_update(const BaseModel &model) {
  if (kickable(model, 0)) {
    effective_kick_rate = calc_kick_rate(model);
    ektime = model.PlayerPtr->CurrentTime;
  }
  if (vel_valid() && gvel.mod() > max_speed) gvel = gvel.SetLength(max_speed);
}

Vector BallObject::kick_velocity(const BaseModel &model, Time time) {
  const BasePlayer &player = *model.PlayerPtr;
  return Polar2Vector(player.LastActionPower() * get_kick_rate(model, time),
                      player.LastActionAngle() + model.MyBodyAng());
}

void BallObject::update_kick(const BaseModel &model, Time time) {
  const BasePlayer &player = *model.PlayerPtr;
  if (!player.LastActionValid(time)) my_error("No action at that time (kick)");
  if (player.LastActionType() != CMD_kick) my_error("Last action wasn't a kick");
  if (!pos_valid() || !vel_valid()) my_error("Can't update ball if not known before");
  if (!model.MyConf()) my_error("Can't update ball if not localized");

  Vector kick = kick_velocity(model, time);
  if (kick.mod() > SP_ball_accel_max) kick = kick.SetLength(SP_ball_accel_max);
  gvel += kick;
  if (gvel.mod() > max_speed) gvel = gvel.SetLength(max_speed);
}

void BallObject::update_seen(const BaseModel &model, Time time) {
  const BasePlayer &player = *model.PlayerPtr;
  const Time prev_time = last_seen_time;
  const Vector prev_pos = last_seen_pos;

  // Where the estimate says the ball is now, and how fast it moves.
  Vector pred_pos;
  Vector pred_vel;
  bool trusted = pos_valid() != 0;
  if (trusted) {
    pred_pos = gpos;
    pred_vel = gvel;
    if (player.LastSightTime == player.CurrentTime) {
      if (time != player.CurrentTime)
        my_error("BallObject::update seen: times seen strange: %d.%d %d.%d", time.t, time.s,
                 player.CurrentTime.t, player.CurrentTime.s);
      const Time previous = player.CurrentTime - 1;
      if (player.LastActionValid(previous) && player.LastActionType() == CMD_kick)
        pred_vel += kick_velocity(model, previous);
      pred_pos += pred_vel;
      pred_vel *= SP_ball_decay;
      trusted = vel_valid() != 0;
    }
  }

  MobileObject::update_seen(model, time);

  if (seen && !seen_moving && trusted && model.sight_position_correction_time == time)
    check_against_prediction(model, time, prev_time, pred_pos, pred_vel);

  const int steps = time - prev_time;
  if (model.MyConf() && pos_valid() && gvconf <= conf_decay * conf_decay &&
      get_dist(model) <= SP_visible_dist && prev_time >= player.PreviousSightTime() &&
      (use_pos_based_vel_estimate || pos_based_vel_time != time) && !!prev_time && steps > 0)
    estimate_vel_from_positions(model, time, prev_time, prev_pos);

  if (seen_time > last_seen_time) {
    last_seen_time = time;
    last_seen_pos = gpos;
  }
}

void BallObject::check_against_prediction(const BaseModel &model, Time time, Time prev_time,
                                          Vector pred_pos, Vector pred_vel) {
  const Vector expected = pred_pos + model.sight_position_correction;
  const float body = SP_ball_size + static_cast<float>(model.MyPlayerType().player_size);
  if (expected.dist(model.MyPos()) < body) {
    // The ball must have hit the agent and bounced back.
    gvel = pred_vel * -0.1f;
    gvconf = min_valid_conf / conf_decay;  // valid for one more estimated step
    gvtime = time;
    use_pos_based_vel_estimate = FALSE;
    pos_based_vel_time = time;
    return;
  }

  // How far the sighting may stray from the prediction: the quantisation of distance
  // and direction at this distance, plus the ball's random motion since the last sight.
  const BasePlayer &player = *model.PlayerPtr;
  const float d = get_dist(model);
  const float e = d * player.quantize_err_const / 2;
  const float near_side = (d - e) * player.Tan_of_half_deg;
  const float far_side = (d + e) * player.Tan_of_half_deg;
  const float pos_err =
      std::sqrt(near_side * near_side + e * e) + std::sqrt(far_side * far_side + e * e);
  const float max_err =
      std::sqrt(2 * Sqr(gvel.mod() * SP_ball_rand)) * player.LastSightInterval + pos_err;
  if ((gpos - expected).mod() <= max_err * CP_ball_vel_invalidation_factor) return;

  gvconf = 0;
  if (!(pos_based_vel_time == time && !use_pos_based_vel_estimate)) {
    use_pos_based_vel_estimate = Bool(time - prev_time == 1);
    pos_based_vel_time = time;
  }
}

void BallObject::estimate_vel_from_positions(const BaseModel &model, Time time, Time prev_time,
                                             Vector prev_pos) {
  // The agent's own kicks since the previous sighting, newest first, each slot once.
  Vector kicks;
  int slot = previous_kick_slot(past_kick_idx);
  int visited = 0;
  for (; visited < kPastKicks && past_kicks[slot].time >= prev_time; ++visited) {
    if (past_kicks[slot].time > time)
      my_error("Postion Based Vel Estimate: Already have a future kick???");
    kicks +=
        past_kicks[slot].kick_effect * SumGeomSeries(1, motion_decay, time - past_kicks[slot].time);
    slot = previous_kick_slot(slot);
  }

  const bool corrected = CP_use_new_position_based_vel && model.MyConf() &&
                         model.sight_position_correction_time == time;
  const Vector base = corrected ? prev_pos + model.sight_position_correction : prev_pos;
  const Vector v = ((gpos - base) - kicks) / SumGeomSeries(1, motion_decay, time - prev_time);

  // From the velocity at the previous sighting to now, kick by kick, oldest first. The
  // kicks replayed are exactly those walked over: with all seven slots in range the oldest
  // one is the write slot itself. A kick at a step the walk passes by stops the replay.
  gvel = v;
  Time t = prev_time;
  for (int next = next_kick_slot(slot), unreplayed = visited;
       unreplayed > 0 && on_the_walk(past_kicks[next].time, t, time);
       next = next_kick_slot(next), --unreplayed) {
    const PastKick &kick = past_kicks[next];
    gvel = decayed(gvel, motion_decay, steps_towards(t, kick.time));
    gvel = (gvel + kick.kick_effect) * motion_decay;
    t = kick.time;
    advance_towards(t, time);
  }
  gvel = decayed(gvel, motion_decay, steps_towards(t, time));
  gvconf = max_conf;
  gvtime = time;
}
