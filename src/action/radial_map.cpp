#include "action/radial_map.h"

#include <algorithm>
#include <cfloat>
#include <iterator>

#include "action/base_behaviour.h"
#include "foundation/angles.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"

namespace {

constexpr float kLargestFloat = FLT_MAX;
// A central circle is built only around an opponent closer than this.
constexpr float kCentralCircleReach = 200;
constexpr float kCentralNearGrowth = 1.5f;
// Nudges a central circle off the ball itself, toward the opponents' goal.
constexpr Vector kCentralNudge(0.05f, 0);

// Halving a sector of at most 360 degrees reaches 90 after two steps; the bound only
// guards against a width that rounding keeps from shrinking.
constexpr int kMaxHalvings = 8;

// A clipped circle may end a rounding error off the edge it was pulled to; without the
// slack the next pass would shrink it again by half that error, and so on forever.
constexpr float kEdgeSlack = 1e-4f;
// Over a dense sweep of the field no circle needs more than four passes; the bound
// covers inputs whose comparisons never settle (NaN).
constexpr int kMaxClipPasses = 64;

// An edge of a rectangle as seen from a point inside: how far, the foot point, and the
// way into the rectangle.
struct Edge {
  float distance;
  Vector foot;
  Vector inward;
};

// Left, right, top, bottom: the first of equally near edges wins.
Edge nearest_edge(const Rectangle &rect, Vector p) {
  const Edge edges[] = {
      {p.x - rect.LeftX(), Vector(rect.LeftX(), p.y), Vector(1, 0)},
      {rect.RightX() - p.x, Vector(rect.RightX(), p.y), Vector(-1, 0)},
      {p.y - rect.TopY(), Vector(p.x, rect.TopY()), Vector(0, 1)},
      {rect.BottomY() - p.y, Vector(p.x, rect.BottomY()), Vector(0, -1)},
  };
  return *std::min_element(std::begin(edges), std::end(edges),
                           [](const Edge &a, const Edge &b) { return a.distance < b.distance; });
}

bool is_potential_opponent(const RMapObject &o) {
  return o.team == PT_Opponent || o.team == PT_Teamless;
}

// angle + 180 in (-180, 180].
float opposite(float angle) {
  const float a = GetNormalizeAngleDeg(angle + 180);
  return a <= -180 ? 180 : a;
}

// Bisector and width from the borders, then the depth.
void finish_sector(const RMap &map, RMapSector &s) {
  s.bisector_angle = BisectorAngle(s.begin_angle, s.end_angle);
  s.sector_width = SectorWidth(s.begin_angle, s.end_angle);
  map.EstimateSectorMaxDist(s);
}

RMapSector unbounded_sector() {
  RMapSector s;
  s.begin_obj_id = s.end_obj_id = -1;
  s.num_teammates = s.num_opponents = 0;
  return s;
}

}  // namespace

float BisectorAngle(float begin_angle, float end_angle) {
  const float m = (begin_angle + end_angle) / 2;
  if (end_angle >= begin_angle) return m;
  return m > 0 ? m - 180 : m + 180;
}

float SectorWidth(float begin_angle, float end_angle) {
  return end_angle >= begin_angle ? end_angle - begin_angle : end_angle + 360 - begin_angle;
}

// --- Circle ---

void Circle::ShrinkRelativeToPoint1(Vector point, Vector default_direction) {
  const Vector away = center - point;
  const float d = away.mod();
  if (d >= radius) return;
  const float shift = (radius - d) / 2;
  center += (d == 0 ? default_direction : away).SetLength(shift);
  radius -= shift;
}

void Circle::ShrinkRelativeToPoint2(Vector point) {
  const Vector toward = point - center;
  const float d = toward.mod();
  if (d >= radius) return;
  const float r = (radius - d) / 2;
  center += toward.SetLength(d + r);
  radius = r;
}

void Circle::ShrinkToWithinRectangle(const Rectangle &rect) {
  for (int pass = 0; pass < kMaxClipPasses; ++pass) {
    const Vector p = rect.AdjustToWithin(center);
    const float outside = p.dist(center);
    if (outside > kEdgeSlack) {
      // A circle that only touches the rectangle keeps nothing of it but p either.
      if (outside >= radius) {
        center = p;
        radius = 0;
        return;
      }
      ShrinkRelativeToPoint2(p);
      continue;
    }
    // Pulled in from outside, the centre may sit a rounding error beyond the edge.
    center = p;
    const Edge nearest = nearest_edge(rect, center);
    if (nearest.distance >= radius - kEdgeSlack) return;
    ShrinkRelativeToPoint1(nearest.foot, nearest.inward);
  }
}

// --- The object table ---

RMap::RMap() { ResetRMap(Vector(0, 0), 0); }

void RMap::ClearObjects() {
  obj_count = 0;
  sorted = FALSE;
  count_teammates = count_opponents = count_teamless = 0;
}

void RMap::ClearSectors() { sec_count = 0; }

void RMap::ClearRMap() {
  ClearObjects();
  ClearSectors();
  best_dribble_sector_num = best_pass_sector_num = best_strategic_pos_sector_num = -1;
}

void RMap::SetMapOrigin(Vector pos, float dir) {
  glob_origin_pos = pos;
  glob_origin_ang = dir;
  sorted = FALSE;
}

void RMap::ResetRMap(Vector origin_pos, float origin_ang) {
  SetMapOrigin(origin_pos, origin_ang);
  ClearRMap();
}

Bool RMap::InsertObject(Vector object_position, Pteam object_team, float object_confidence) {
  if (obj_count >= kRMapMaxObjects) {
    my_error("RMap: insert into full table");
    return FALSE;
  }
  if (obj_count > 0 && !sorted) {
    my_error("RMap: insert into unsorted table");
    return FALSE;
  }
  RMapObject o;
  o.glob_pos = object_position;
  o.relat_pos = object_position.Global2Relative(glob_origin_pos, glob_origin_ang);
  o.RMap_dist = o.relat_pos.mod();
  o.RMap_angle = o.relat_pos.dir();
  if (o.RMap_angle <= -180) o.RMap_angle = 180;
  o.team = object_team;
  o.conf = object_confidence;

  RMapObject *const end = Tab_obj + obj_count;
  RMapObject *const at = std::upper_bound(
      Tab_obj, end, o.RMap_angle,
      [](float angle, const RMapObject &other) { return angle < other.RMap_angle; });
  std::move_backward(at, end, end + 1);
  *at = o;
  ++obj_count;
  sorted = TRUE;

  switch (object_team) {
    case PT_Teammate: ++count_teammates; break;
    case PT_Opponent: ++count_opponents; break;
    case PT_Teamless: ++count_teamless; break;
  }
  return TRUE;
}

void RMap::ReadPlayersFromMem(const BaseBehaviour &BB) {
  ClearRMap();
  if (BB.MyConf() != 0) InsertObject(BB.MyPos(), PT_Teammate, BB.MyConf());
  const auto insert_list = [&](PlayerObject *const *list, int count, Pteam team) {
    std::for_each(list, list + count, [&](const PlayerObject *player) {
      const float conf = BB.PlayerPositionValid(player);
      if (conf != 0) InsertObject(BB.PlayerAbsolutePosition(player), team, conf);
    });
  };
  insert_list(BB.TeammatePointers(), BB.NumTeammates(), PT_Teammate);
  insert_list(BB.OpponentPointers(), BB.NumOpponents(), PT_Opponent);
  insert_list(BB.TeamlessPlayerPointers(), BB.NumTeamlessPlayers(), PT_Teamless);
}

int RMap::closest_potential_opponent_id() const {
  int closest = -1;
  for (int i = 0; i < obj_count; ++i) {
    if (!is_potential_opponent(Tab_obj[i])) continue;
    if (closest < 0 || Tab_obj[i].RMap_dist < Tab_obj[closest].RMap_dist) closest = i;
  }
  return closest;
}

Vector RMap::ClosestPotentialOpponent() const {
  const int closest = closest_potential_opponent_id();
  return closest < 0 ? Vector(kLargestFloat, kLargestFloat) : Tab_obj[closest].relat_pos;
}

Bool RMap::PlayerDistEqual(float distance, PlayerDist pd) const {
  switch (pd) {
    case Dist_all: return TRUE;
    case Dist_near: return Bool(distance <= PLAYER_DIST_NEAR_MED);
    case Dist_med: return Bool(distance > PLAYER_DIST_NEAR_MED && distance <= PLAYER_DIST_MED_FAR);
    case Dist_far: return Bool(distance > PLAYER_DIST_MED_FAR);
  }
  return FALSE;
}

int RMap::walk_to_opponent(int obj_num, int step, PlayerDist pd, int *teammates_passed) const {
  if (!object_in_range(obj_num)) {
    my_error("RMap: object number out of range");
    return -1;
  }
  const auto wrap = [this](int i) { return (i + obj_count) % obj_count; };
  // obj_num is in the table, so the walk is back at it after obj_count - 1 other objects.
  for (int i = wrap(obj_num + step); i != obj_num; i = wrap(i + step)) {
    const RMapObject &o = Tab_obj[i];
    if (is_potential_opponent(o) && PlayerDistEqual(o.RMap_dist, pd)) return i;
    if (teammates_passed && o.team == PT_Teammate) ++*teammates_passed;
  }
  return obj_num;
}

int RMap::NextOpponent(int obj_num, PlayerDist pd) const {
  return walk_to_opponent(obj_num, +1, pd, nullptr);
}

int RMap::PrevOpponent(int obj_num, PlayerDist pd) const {
  return walk_to_opponent(obj_num, -1, pd, nullptr);
}

int RMap::NextOpponentWithCount(int obj_num, int &teammates_count, PlayerDist pd) const {
  teammates_count = 0;
  return walk_to_opponent(obj_num, +1, pd, &teammates_count);
}

// --- Sectors ---

Bool RMap::InsertSector(const RMapSector &new_sec) {
  if (sec_count >= kRMapMaxSectors) {
    my_error("RMap: insert into full sec. table");
    return FALSE;
  }
  Tab_sec[sec_count++] = new_sec;
  return TRUE;
}

Bool RMap::SectorValid(const RMapSector &sec) const {
  return Bool(sec.sector_width >= MIN_SECTOR_WIDTH);
}

bool RMap::sector_in_range(int sector_num) const {
  if (sector_num >= 0 && sector_num < sec_count) return true;
  my_error("RMap: sector number out of range");
  return false;
}

void RMap::AddDefaultSector() {
  RMapSector s = unbounded_sector();
  s.begin_angle = -MAX_SECTOR_WIDTH / 2;
  s.end_angle = MAX_SECTOR_WIDTH / 2;
  s.begin_dist = s.end_dist = MAX_SECTOR_DIST;
  s.bisector_angle = BisectorAngle(s.begin_angle, s.end_angle);
  s.sector_width = SectorWidth(s.begin_angle, s.end_angle);
  s.sector_dist = std::min(s.begin_dist, s.end_dist);
  InsertSector(s);
}

void RMap::EstimateSectorMaxDist(RMapSector &s) const {
  if (s.sector_width >= 180) {
    s.sector_dist = MAX_SECTOR_DIST;
    return;
  }
  // Wide sectors reach far; narrow ones only as far as their nearer bounding opponent.
  const float a = Sqr(s.sector_width / 180);
  s.sector_dist = a * MAX_SECTOR_DIST + (1 - a) * std::min(s.begin_dist, s.end_dist);
}

RMapSector RMap::sector_between(int begin, int end, int teammates) const {
  RMapSector s;
  s.begin_obj_id = begin;
  s.end_obj_id = end;
  s.begin_angle = Tab_obj[begin].RMap_angle;
  s.begin_dist = Tab_obj[begin].RMap_dist;
  s.end_angle = Tab_obj[end].RMap_angle;
  s.end_dist = Tab_obj[end].RMap_dist;
  s.num_teammates = teammates;
  s.num_opponents = 0;
  // Stepping back to a lower index goes once around the circle, so borders at one angle
  // then bound the whole circle, not an empty sector.
  const bool full_circle = begin == end || (end < begin && s.begin_angle == s.end_angle);
  if (full_circle) {
    s.bisector_angle = opposite(s.begin_angle);
    s.sector_width = MAX_SECTOR_WIDTH;
    s.sector_dist = MAX_SECTOR_DIST;
  } else {
    finish_sector(*this, s);
  }
  return s;
}

void RMap::GenerateSimpleFreeSectors(PlayerDist pd) {
  if (obj_count == 0) return;
  const int first = PrevOpponent(0, pd);
  const RMapObject &start = Tab_obj[first];
  // Only an opponent of the class can start the walk; without one nothing bounds a sector.
  if (!is_potential_opponent(start) || !PlayerDistEqual(start.RMap_dist, pd)) return;
  // From an opponent of the class every step lands on the next one, so the walk is back at
  // first after at most obj_count steps.
  int end = first;
  for (int step = 0; step < obj_count; ++step) {
    const int begin = end;
    int teammates = 0;
    end = NextOpponentWithCount(begin, teammates, pd);
    const RMapSector s = sector_between(begin, end, teammates);
    if (SectorValid(s)) InsertSector(s);
    if (end == first) break;
  }
}

void RMap::GenerateFreeSectors() {
  ClearSectors();
  GenerateSimpleFreeSectors(Dist_med);
  if (sec_count == 0) AddDefaultSector();
}

float RMap::crowded_depth(int obj, float border_angle, float depth, int step, int n,
                          PlayerDist pd) const {
  // Sub-sectors and the default sector have no bounding object to start from.
  if (!object_in_range(obj)) return depth;
  for (int k = 0; k < n; ++k) {
    obj = step < 0 ? PrevOpponent(obj, pd) : NextOpponent(obj, pd);
    const RMapObject &o = Tab_obj[obj];
    const float gap = step < 0 ? SectorWidth(o.RMap_angle, border_angle)
                               : SectorWidth(border_angle, o.RMap_angle);
    if (gap > SECTOR_BORDER_WIDTH) break;
    depth = std::min(depth, o.RMap_dist);
  }
  return depth;
}

void RMap::CorrectSectorBorders(PlayerDist pd) {
  if (sec_count < 2) return;
  const int n = count_opponents + count_teamless;
  std::for_each(Tab_sec, Tab_sec + sec_count, [&](RMapSector &s) {
    s.begin_dist = crowded_depth(s.begin_obj_id, s.begin_angle, s.begin_dist, -1, n, pd);
    s.end_dist = crowded_depth(s.end_obj_id, s.end_angle, s.end_dist, +1, n, pd);
    EstimateSectorMaxDist(s);
  });
}

void RMap::halve(RMapSector current, bool keep_end) {
  for (int i = 0; i < kMaxHalvings; ++i) {
    RMapSector half = unbounded_sector();
    half.begin_angle = keep_end ? current.bisector_angle : current.begin_angle;
    half.begin_dist = keep_end ? current.sector_dist : current.begin_dist;
    half.end_angle = keep_end ? current.end_angle : current.bisector_angle;
    half.end_dist = keep_end ? current.end_dist : current.sector_dist;
    finish_sector(*this, half);
    if (SectorValid(half)) InsertSector(half);
    current = half;
    if (current.sector_width <= MAX_SINGLE_SECTOR_ANGLE) return;
  }
}

void RMap::GenerateSubSectors() {
  // Halves appended here are split by halve itself, not by this loop.
  const int existing = sec_count;
  for (int i = 0; i < existing; ++i) {
    if (Tab_sec[i].sector_width <= MAX_SINGLE_SECTOR_ANGLE) continue;
    const RMapSector whole = Tab_sec[i];
    halve(whole, true);
    halve(whole, false);
  }
}

void RMap::ApproximateFreeSectors(const BasePlayer &BP) {
  std::for_each(Tab_sec, Tab_sec + sec_count, [&](RMapSector &s) {
    float r = 0;
    float centre_dist = 0;
    if (s.sector_width > 180) {
      // No circle inside the borders touches them both: take one through the origin.
      r = centre_dist = s.sector_dist / 2;
    } else {
      // Tangent to both borders and to the arc at sector_dist.
      const float sine = Sin(s.sector_width / 2);
      r = sine / (sine + 1) * s.sector_dist;
      centre_dist = s.sector_dist - r;
    }
    s.local_circle = Circle(Polar2Vector(centre_dist, s.bisector_angle), r);
    s.global_circle =
        Circle(s.local_circle.center.Relative2Global(glob_origin_pos, glob_origin_ang), r);
    s.global_circle.ShrinkToWithinRectangle(BP.FieldRectangle);
  });
}

void RMap::AddCentralApproximation(const BasePlayer &BP) {
  const int closest = closest_potential_opponent_id();
  if (closest < 0) return;
  const RMapObject &opponent = Tab_obj[closest];
  const float d = opponent.RMap_dist;
  if (!(d > 0 && d < kCentralCircleReach)) return;

  RMapSector s = unbounded_sector();
  s.begin_angle = -MAX_SECTOR_WIDTH / 2;
  s.end_angle = MAX_SECTOR_WIDTH / 2;
  s.begin_dist = s.end_dist = MAX_SECTOR_DIST;
  s.bisector_angle = 0;
  s.sector_width = MAX_SECTOR_WIDTH;
  s.sector_dist = MAX_SECTOR_DIST;
  s.local_circle = Circle(Vector(0, 0), d);
  s.global_circle = Circle(glob_origin_pos, d);
  if (d > PLAYER_DIST_NEAR_MED) {
    s.global_circle.center += kCentralNudge;
  } else {
    s.global_circle.radius *= kCentralNearGrowth;
    s.global_circle.ShrinkRelativeToPoint1(opponent.glob_pos, Vector(1, 0));
  }
  s.global_circle.ShrinkToWithinRectangle(BP.FieldRectangle);
  InsertSector(s);
}

// --- Evaluation ---

void RMap::CountPlayersInCircle(const Circle &c, float &teammates, float &opponents,
                                float &teamless) const {
  teammates = opponents = teamless = 0;
  if (c.radius == 0) return;
  std::for_each(Tab_obj, Tab_obj + obj_count, [&](const RMapObject &o) {
    const float d = c.center.dist(o.glob_pos);
    if (d >= c.radius) return;
    const float weight = 1 - Sqr(d / c.radius);
    switch (o.team) {
      case PT_Teammate: teammates += weight; break;
      case PT_Opponent: opponents += weight; break;
      case PT_Teamless: teamless += weight; break;
    }
  });
}

void RMap::EvaluateSector(int sector_num, SEval /*criterion*/) {
  if (!sector_in_range(sector_num)) return;
  RMapSector &s = Tab_sec[sector_num];
  float teammates = 0, opponents = 0, teamless = 0;
  CountPlayersInCircle(s.global_circle, teammates, opponents, teamless);
  s.evaluation = EVAL_POS_COEFF * s.global_circle.center.x +
                 EVAL_SIZE_COEFF * s.global_circle.radius +
                 EVAL_TEAMMATES_COEFF * (teammates - opponents - teamless);
}

Vector RMap::SelectBestSector(SEval criterion) {
  Vector best = glob_origin_pos;
  float best_value = -kLargestFloat;
  for (int i = 0; i < sec_count; ++i) {
    EvaluateSector(i, criterion);
    // On equal scores the later sector wins.
    if (Tab_sec[i].evaluation >= best_value) {
      best_value = Tab_sec[i].evaluation;
      best = Tab_sec[i].global_circle.center;
    }
  }
  return best;
}

void RMap::EvaluateSectorForPlayer(int sector_num, SEval /*criterion*/, Vector formation_pos,
                                   Vector player_pos) {
  if (!sector_in_range(sector_num)) return;
  RMapSector &s = Tab_sec[sector_num];
  const Circle &c = s.global_circle;
  s.evaluation = EVAL_SIZE_COEFF * c.radius - EVAL_POS_COEFF * c.center.dist(player_pos) -
                 EVAL_POS_COEFF * c.center.dist(formation_pos);
}

Vector RMap::SelectBestPlayerPosition(Vector formation_pos, float formation_radius,
                                      Vector curr_pos) {
  Vector best_pos = formation_pos;
  float best_eval = -kLargestFloat;
  for (int i = 0; i < sec_count; ++i) {
    EvaluateSectorForPlayer(i, Eval_pass_to, formation_pos, curr_pos);
    const RMapSector &s = Tab_sec[i];
    const Vector centre = s.global_circle.center;
    const float dist_to_sector_center = curr_pos.dist(centre);
    const bool candidate =
        dist_to_sector_center <
            FORMATION_CIRCLE_OVERLAP_COEFF * s.global_circle.radius + formation_radius &&
        best_eval < s.evaluation;
    if (!candidate) continue;
    // A teammate nearer to the place will take it.
    const bool taken = std::any_of(Tab_obj, Tab_obj + obj_count, [&](const RMapObject &o) {
      return o.team == PT_Teammate && centre.dist(o.glob_pos) < dist_to_sector_center;
    });
    if (taken) continue;
    best_pos = centre;
    best_eval = s.evaluation;
  }
  return best_pos;
}

// --- The behaviour's entry points ---

namespace {

// Free sectors around origin, angle 0 facing toward, with their clipped circles.
void build_free_sectors(RMap &map, const BaseBehaviour &behaviour, Vector origin, Vector toward) {
  map.draw_visualisation = FALSE;
  map.ResetRMap(origin, (toward - origin).dir());
  map.ReadPlayersFromMem(behaviour);
  map.GenerateFreeSectors();
  map.CorrectSectorBorders(Dist_med);
  map.GenerateSubSectors();
  map.ApproximateFreeSectors(*behaviour.PlayerPtr);
}

// The centre of the front line of the opponents' goal area.
Vector their_goal_area_front(const BasePlayer &player) {
  return (player.TheirLeftGoalKickSpot + player.TheirRightGoalKickSpot) / 2;
}

}  // namespace

Vector BaseBehaviour::SelectBallDestinationUsingRMap(Bool add_central_circle) {
  const Vector ball_destination = their_goal_area_front(player());
  if (!BallPositionValid()) return ball_destination;
  RMap map;
  build_free_sectors(map, *this, BallAbsolutePosition(), ball_destination);
  if (add_central_circle) map.AddCentralApproximation(player());
  return map.SelectBestSector(Eval_pass_to);
}

Vector BaseBehaviour::SelectPlayerPositionUsingRMap(Vector formation_pos) {
  if (!BallPositionValid() || !MyConf()) return formation_pos;
  RMap map;
  build_free_sectors(map, *this, BallAbsolutePosition(), their_goal_area_front(player()));
  return map.SelectBestPlayerPosition(formation_pos, FORMATION_CIRCLE_RADIUS, MyPos());
}
