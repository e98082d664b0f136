/*
 * Stores raw sightings relative to the neck and converts the global position estimate into
 * distances and angles from the agent. The setters stamp each measurement with its time and raise
 * a flag, and update lowers the flags once the sight has been processed. Stationary objects work
 * the other way round: their global position is fixed at initialization, and a sighting of one
 * yields the agent's own position or neck direction.
 */
#include "world/object.h"

#include <cmath>

#include "foundation/diagnostics.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

// seen_moving is left alone here; MobileObject::reset clears it itself.
void Object::reset() {
  seen = FALSE;
  seen_time = Time(-3, 0);
  patime = pdtime = chtime = Time();
}

void Object::set_polar_from_neck(float d, AngleDeg ang, Time time) {
  dist = d;
  ang_from_neck = ang;
  pdtime = patime = seen_time = time;
  seen = TRUE;
}

// dist and pdtime keep their earlier values, so a pdtime older than patime shows that the distance
// is not from this sight.
void Object::set_angle_from_neck(AngleDeg ang, Time time) {
  ang_from_neck = ang;
  patime = seen_time = time;
  seen = TRUE;
}

// seen_time is not stamped here, and MobileObject::update_seen checks it, so change rates take
// effect only together with an angle or polar sighting of the same sight.
void Object::set_chinfo(float dch, float dirch_, Time time) {
  distch = dch;
  dirch = dirch_;
  chtime = time;
  seen_moving = TRUE;
}

void Object::update() {
  seen_moving = FALSE;
  seen = FALSE;
}

void Object::clear_seen() { seen = FALSE; }

void Object::sanitize_times(const BasePlayer &player) {
  player.sanitize_time(seen_time);
  player.sanitize_time(pdtime);
  player.sanitize_time(patime);
  player.sanitize_time(chtime);
}

Bool Object::in_view_range(const BaseModel &model, float view_ang, float angle_buffer,
                           float distance_buffer) const {
  if (!pos_valid() || !model.MyConf()) return FALSE;
  if (distance_buffer != 0) my_error("Shouldn't have valid distance_buffer at this point");
  // view_ang is measured to either side of the neck direction: with 45 and a buffer of 5, objects
  // up to 40 degrees left or right are in range. The distance plays no part.
  return Bool(std::fabs(get_rel_to_neck_pos(model).dir()) <= view_ang - angle_buffer);
}

Vector Object::get_abs_pos() const {
  if (!pos_valid()) my_error("can't get_abs_pos %d", static_cast<int>(type));
  return gpos;
}

float Object::get_dist(const BaseModel &model) const {
  if (pos_valid() && model.MyConf()) return model.DistanceTo(gpos);
  my_error("Can't get_dist %d", static_cast<int>(type));
  return 0;
}

AngleDeg Object::get_ang_from_body(const BaseModel &model) const {
  if (pos_valid() || model.MyConf()) return model.AngleToFromBody(gpos);
  my_error("Can't get_ang %d", static_cast<int>(type));
  return 0;
}

AngleDeg Object::get_ang_from_neck(const BaseModel &model) const {
  if (pos_valid() || model.MyConf()) return model.AngleToFromNeck(gpos);
  my_error("Can't get_ang %d", static_cast<int>(type));
  return 0;
}

Vector Object::get_rel_to_body_pos(const BaseModel &model) const {
  // The agent's position is subtracted first, so that the rotation turns about the agent and not
  // about the field's origin.
  return (gpos - model.MyPos()).rotate(-model.MyBodyAng());
}

Vector Object::get_rel_to_neck_pos(const BaseModel &model) const {
  return (gpos - model.MyPos()).rotate(-model.MyNeckGlobalAng());
}

namespace {

void initialize_fixed(StationaryObject &object, ObjType type, int id, Vector pos, float max,
                      float min_valid, Bool rotate) {
  // Negating both coordinates is a turn by 180 degrees about the origin: (10, 5) becomes (-10,
  // -5).
  object.gpos = rotate ? -pos : pos;
  object.max_conf = max;
  object.min_valid_conf = min_valid;
  // Full confidence from the start makes pos_valid hold without any sighting, provided max reaches
  // min_valid.
  object.gconf = max;
  object.type = type;
  object.object_id = id;
}

}  // namespace

void StationaryObject::Initialize(MarkerType m, Vector pos, float max, float min_valid,
                                  Bool rotate) {
  initialize_fixed(*this, OBJ_Marker, m, pos, max, min_valid, rotate);
}

void StationaryObject::Initialize(SideLine l, Vector pos, float max, float min_valid, Bool rotate) {
  initialize_fixed(*this, OBJ_Line, l, pos, max, min_valid, rotate);
}

Vector StationaryObject::get_my_pos(AngleDeg my_neck_global_ang) const {
  if (type != OBJ_Marker) my_error("Need to get pos with a marker\n");
  // The sighting points from the agent to the marker, so it is subtracted. A marker at (50, 0)
  // seen at distance 20, with neck angle 90 and relative angle -90, gives direction 0 and the
  // agent at (30, 0).
  return gpos - Polar2Vector(dist, GetNormalizeAngleDeg(ang_from_neck + my_neck_global_ang));
}

AngleDeg StationaryObject::get_my_neck_global_ang() const {
  if (type != OBJ_Line) my_error("Need to get angle with a line\n");
  // The line is seen at ang_from_neck; its outward normal points along gpos.
  const AngleDeg line_dir = gpos.dir();
  const AngleDeg a = ang_from_neck;
  // For a line with normal direction 0, an angle of 90 or -90 means looking straight at it and
  // gives 0. An angle of 60 gives 30, and -60 gives -30.
  return GetNormalizeAngleDeg(a < 0 ? line_dir - (a + 90) : line_dir + (90 - a));
}
