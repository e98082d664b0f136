#pragma once

#include "foundation/types.h"
#include "world/mobile_object.h"

// Another player (or the agent itself, refreshed from its self state): its identity and
// estimates of its body and neck directions.
class PlayerObject : public MobileObject {
 public:
  char side = 'f';  // a side letter, '?' for an unknown team, 'f' for a free object
  Unum unum = 0;
  AngleDeg rnbang = 0;
  Time rnbatime;
  AngleDeg rnnang = 0;
  Time rnnatime;
  AngleDeg gbang = 0;
  float gbaconf = 0;
  Time gbatime;
  AngleDeg gnang = 0;
  float gnaconf = 0;
  Time gnatime;
  Bool seen_body_ang = FALSE;
  Bool heard_body_ang = FALSE;
  Bool seen_neck_ang = FALSE;
  Bool heard_neck_ang = FALSE;
  AngleDeg hbang = 0;
  float hbaconf = 0;
  float hbadist = 0;
  Time hbatime;
  AngleDeg hnang = 0;
  float hnaconf = 0;
  float hnadist = 0;
  Time hnatime;

  using MobileObject::Initialize;
  void Initialize(float max, float min_valid, float c_decay, float m_decay, float speed_max);
  // The agent itself, with its own decay, player type, side and number.
  void InitializeSelf(const BaseModel &model);

  Bool in_view_range(const BaseModel &model, float view_ang, float angle_buffer,
                     float distance_buffer) const override;
  void sanitize_times(const BasePlayer &player) override;
  void clear_seen() override;
  void update_after_see(const BaseModel &model) override;
  void update_kick(const BaseModel &model, Time time) override;
  void forget() override;
  using MobileObject::update_after_sense;
  void update_after_sense(const BaseModel &model);

  void set_body_ang_from_neck(AngleDeg ang, Time time);
  void set_neck_ang_from_neck(AngleDeg ang, Time time);
  void set_body_and_neck_ang_from_neck(AngleDeg body, AngleDeg neck, Time time);
  void set_heard_info_w_angs(float x, float y, float pconf, float dx, float dy, float vconf,
                             AngleDeg bang, float bconf, AngleDeg nang, float nconf, float d,
                             Time time);

  float body_ang_valid() const { return gbaconf >= min_valid_conf ? gbaconf : 0; }
  float neck_ang_valid() const { return gnaconf >= min_valid_conf ? gnaconf : 0; }
  AngleDeg get_abs_body_ang() const;
  AngleDeg get_abs_neck_ang() const;
  AngleDeg get_rel_to_body_body_ang(const BaseModel &model) const;
  AngleDeg get_rel_to_body_neck_ang(const BaseModel &model) const;
  AngleDeg get_rel_to_neck_body_ang(const BaseModel &model) const;
  AngleDeg get_rel_to_neck_neck_ang(const BaseModel &model) const;
  // The player's neck relative to its own body.
  AngleDeg get_neck_rel_ang(const BaseModel &model) const;

  // Copies the model's self state (element 0 of the model's players).
  void update_self(const BaseModel &model);
  void update_seen_body_and_neck_angs(const BaseModel &model, Time time);
  using MobileObject::update_estimate;
  // Decays the direction confidences up to time.
  void update_estimate(Time time);
};

// A sighting whose uniform number (and perhaps team) was not visible, kept until the
// model matches it to a known player at the end of the sight's update.
struct TempPlayerObject {
  float dist = 0;
  AngleDeg ang_from_neck = 0;
  Time time;
  char side = '?';

  void set(char s, float d, AngleDeg ang, Time t) {
    side = s;
    dist = d;
    ang_from_neck = ang;
    time = t;
  }
};
