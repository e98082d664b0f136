#pragma once

#include "world/object.h"

// A thing that moves: a velocity estimate beside the position, carried forward with the
// server's motion model, decaying in confidence while it is not seen, and the latest
// report heard about it from a teammate (recorded, not merged into the estimate).
class MobileObject : public Object {
 public:
  float conf_decay = 1.0f;
  float motion_decay = 1.0f;
  float max_speed = 0;
  Vector gvel;
  Time gvtime;
  float gvconf = 0;
  Bool heard = FALSE;
  Bool heard_moving = FALSE;
  Vector hpos;
  Vector hvel;
  Time hptime;
  Time hvtime;
  float hpdist = 0;
  float hvdist = 0;
  float hpconf = 0;
  float hvconf = 0;

  virtual void Initialize(ObjType t, float max, float min_valid, float c_decay, float m_decay,
                          float speed_max);
  void reset() override;
  void sanitize_times(const BasePlayer &player) override;
  void clear_seen() override;

  virtual void update_after_sense(const BaseModel &model, Bool correct_decay);
  virtual void update_after_see(const BaseModel &model);
  // Applies the sighting of the latest sight to the estimate.
  virtual void update_seen(const BaseModel &model, Time time);
  // The agent's own kick at time, added to the velocity.
  virtual void update_kick(const BaseModel &model, Time time) = 0;
  virtual void estimate_pos(Time time);
  // Both confidences to 0.
  virtual void forget();
  virtual void set_heard_info(float x, float y, float conf, float d, Time time);
  virtual void set_heard_info(float x, float y, float pconf, float dx, float dy, float vconf,
                              float d, Time time);

  float vel_valid() const { return gvconf >= min_valid_conf ? gvconf : 0; }
  Vector get_abs_vel() const;
  float get_speed() const { return get_abs_vel().mod(); }
  AngleDeg get_abs_heading() const { return get_abs_vel().dir(); }
  AngleDeg get_rel_to_body_heading(const BaseModel &model) const;
  AngleDeg get_rel_to_neck_heading(const BaseModel &model) const;
  Vector get_rel_to_body_vel(const BaseModel &model) const;
  Vector get_rel_to_neck_vel(const BaseModel &model) const;

  void estimate_vel(Time time);
  // Carries the estimate forward to time, one step at a time.
  void update_estimate(const BaseModel &model, Time time, Bool correct_decay);

 private:
  float decay_factor(const BaseModel &model, Bool correct_decay) const;
};

// Moves a time one step towards target: to the next cycle, or within a stopped stretch to
// the next sub-step.
void advance_towards(Time &time, Time target);
