#pragma once

#include "world/mobile_object.h"

// One of the agent's own kicks: when, and the velocity it added to the ball.
struct PastKick {
  Time time;
  Vector kick_effect;
};

constexpr int kPastKicks = 7;

// The ball: whether the agent can kick or catch it, the kick rate, the agent's recent
// kicks, and a velocity derived from two successive positions when the sight's change
// information is missing or contradicted.
class BallObject : public MobileObject {
 public:
  float effective_kick_rate = 0;
  Time ektime;
  Bool use_pos_based_vel_estimate = TRUE;
  Time pos_based_vel_time;
  Time last_seen_time;
  Vector last_seen_pos;
  int past_kick_idx = 0;
  PastKick past_kicks[kPastKicks];

  using MobileObject::Initialize;
  void Initialize(float max, float min_valid, float c_decay, float m_decay, float speed_max);

  Bool kickable(const BaseModel &model, float buffer) const;
  Bool catchable(const BaseModel &model) const;
  float calc_kick_rate(const BaseModel &model, float d, AngleDeg ang) const;
  float calc_kick_rate(const BaseModel &model) const;
  // The rate at time, computed once per time.
  float get_kick_rate(const BaseModel &model, Time time);
  // Records a kick the agent sent.
  void set_past_kick(const BaseModel &model, float power, AngleDeg dir, Time time);
  // The server did not perform the kicks sent at time.
  void forget_past_kick(const BaseModel &model, Time time);

  Bool in_view_range(const BaseModel &model, float view_ang, float angle_buffer,
                     float distance_buffer) const override;
  using MobileObject::update_after_sense;
  void update_after_sense(const BaseModel &model);
  void update_after_see(const BaseModel &model) override;
  void update_seen(const BaseModel &model, Time time) override;
  void update_kick(const BaseModel &model, Time time) override;

 private:
  // Kick rate and speed limit after every update.
  void post_update(const BaseModel &model);
  // Invalidates a velocity the sighting contradicts; notices a bounce off the agent.
  void check_against_prediction(const BaseModel &model, Time time, Time prev_time, Vector pred_pos,
                                Vector pred_vel);
  // The velocity that explains the displacement since the previous sighting.
  void estimate_vel_from_positions(const BaseModel &model, Time time, Time prev_time,
                                   Vector prev_pos);
  Vector kick_velocity(const BaseModel &model, Time time);
};

inline int next_kick_slot(int i) { return (i + 1) % kPastKicks; }
inline int previous_kick_slot(int i) { return (i + kPastKicks - 1) % kPastKicks; }
