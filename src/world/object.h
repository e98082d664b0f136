#pragma once

#include "foundation/angles.h"
#include "foundation/game_time.h"
#include "foundation/types.h"
#include "foundation/vector.h"
#include "perception/field_markers.h"

class BaseModel;
class BasePlayer;

enum ObjType { OBJ_Line, OBJ_Ball, OBJ_Marker, OBJ_Marker_Behind, OBJ_Player };

// What the agent knows about one thing on the field: a global position estimate with
// its time and confidence, and the raw sighting of the sight being processed. Positions
// are in the agent's frame (own goal at negative x); angles relative to the neck.
class Object {
 public:
  ObjType type = OBJ_Marker;
  float max_conf = 1.0f;
  float min_valid_conf = 0.5f;
  Vector gpos;
  Time gtime;
  float gconf = 0;
  Bool seen = FALSE;
  Time seen_time{-3, 0};
  float dist = 0;
  AngleDeg ang_from_neck = 0;
  Time pdtime;
  Time patime;
  Bool seen_moving = FALSE;
  Time chtime;
  float distch = 0;
  float dirch = 0;

  virtual ~Object() = default;

  // Forgets the sighting; the estimate stays.
  virtual void reset();
  virtual void set_polar_from_neck(float d, AngleDeg ang, Time time);
  // Whether the estimate says the object lies in the view cone, narrowed by angle_buffer.
  virtual Bool in_view_range(const BaseModel &model, float view_ang, float angle_buffer,
                             float distance_buffer) const;
  // Ends the processing of one sight.
  virtual void update();
  // Re-expresses the times taken while the clock stood still.
  virtual void sanitize_times(const BasePlayer &player);
  virtual void clear_seen();
  virtual void set_angle_from_neck(AngleDeg ang, Time time);
  virtual void set_chinfo(float dch, float dirch_, Time time);

  // The confidence when it reaches the validity threshold, else 0.
  float pos_valid() const { return gconf >= min_valid_conf ? gconf : 0; }
  Vector get_abs_pos() const;
  float get_x() const { return get_abs_pos().x; }
  float get_y() const { return get_abs_pos().y; }
  // 0 when it cannot be computed.
  float get_dist(const BaseModel &model) const;
  AngleDeg get_ang_from_body(const BaseModel &model) const;
  AngleDeg get_ang_from_neck(const BaseModel &model) const;
  Vector get_rel_to_body_pos(const BaseModel &model) const;
  Vector get_rel_to_neck_pos(const BaseModel &model) const;
};

// A flag, goal or field line: always valid, it carries the sighting the agent
// localises itself from.
class StationaryObject : public Object {
 public:
  int object_id = No_Marker;

  // rotate turns the field by 180 degrees, for a team on the right.
  void Initialize(MarkerType m, Vector pos, float max, float min_valid, Bool rotate);
  void Initialize(SideLine l, Vector pos, float max, float min_valid, Bool rotate);

  // Where the agent stands, from its sighting of this marker.
  Vector get_my_pos(AngleDeg my_neck_global_ang) const;
  // Where the agent's head points, from its sighting of this line.
  AngleDeg get_my_neck_global_ang() const;
};
