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
  // Carries the estimate forward to time, one step at a time; a gap longer than
  // kLongestStepwiseGap steps is finished at once.
  void update_estimate(const BaseModel &model, Time time, Bool correct_decay);

 private:
  float decay_factor(const BaseModel &model, Bool correct_decay) const;
  // The rest of a long gap in closed form, or the estimate forgotten.
  void finish_long_gap(const BaseModel &model, Time time, Bool correct_decay);
};

// An estimate is carried forward step by step for at most this many steps. A longer gap (a
// leap of the server's clock) is finished at once, so that its cost stays bounded: by then a
// velocity has long stopped counting and only the confidence still decays.
constexpr int kLongestStepwiseGap = 100;

// Moves a time one step towards target: to the next cycle, or within a stopped stretch to
// the next sub-step.
void advance_towards(Time &time, Time target);

// The number of those steps from `from` to target; 0 when from is not before it. Held at
// int's largest value.
int steps_towards(Time from, Time target);

// Multiplies conf by factor once a step from `from` to target, and moves `from` there; the
// steps beyond kLongestStepwiseGap at once. A confidence that would overflow becomes 0.
void decay_towards(float &conf, float factor, Time &from, Time target);
