#pragma once

#include "foundation/rectangle.h"
#include "foundation/types.h"
#include "foundation/vector.h"

class BaseBehaviour;
class BasePlayer;

// The radial map: free space around one origin (normally the ball). All known players are
// sorted by their direction from the origin, the full circle is cut into angular sectors
// between neighbouring opponents, every sector is turned into the largest circle that fits
// in it, clipped to the field, and the circles are scored. A map is built, queried and
// discarded within one call; it lives on the caller's stack and allocates nothing.

enum Pteam { PT_Teammate = 0, PT_Opponent = 1, PT_Teamless = 2 };

// Distance classes from the origin; only opponents of one class bound sectors.
enum PlayerDist { Dist_all = 0, Dist_near = 1, Dist_med = 2, Dist_far = 3 };

enum SEval { Eval_nothing = 0, Eval_pass_to = 1, Eval_dribble_to = 2 };

// Tuning. Angles in degrees, distances in metres.
constexpr float MAX_SECTOR_WIDTH = 360;
constexpr float MIN_SECTOR_WIDTH = 15;
constexpr float SECTOR_BORDER_WIDTH = 30;
constexpr float MAX_SECTOR_DIST = 30;
constexpr float MAX_SINGLE_SECTOR_ANGLE = 90;
constexpr float EVAL_POS_COEFF = 1;
constexpr float EVAL_SIZE_COEFF = 1;
constexpr float EVAL_TEAMMATES_COEFF = 5;
constexpr float PLAYER_DIST_NEAR_MED = 3;
constexpr float PLAYER_DIST_MED_FAR = 30;
constexpr float FORMATION_CIRCLE_RADIUS = 20;
constexpr float FORMATION_CIRCLE_OVERLAP_COEFF = 0.5f;

constexpr int kRMapMaxObjects = 25;
constexpr int kRMapMaxSectors = 50;

// Middle direction and width of the sector running from begin_angle to end_angle in the
// direction of increasing angle; an end below the begin means the sector wraps through 180.
float BisectorAngle(float begin_angle, float end_angle);
float SectorWidth(float begin_angle, float end_angle);

struct Circle {
  Vector center;
  float radius;

  constexpr Circle(Vector center_, float radius_) : center(center_), radius(radius_) {}

  // The largest circle inside this one that keeps point out, on the side away from it;
  // default_direction is the way to move when point is the centre itself.
  void ShrinkRelativeToPoint1(Vector point, Vector default_direction);
  // The largest circle inside this one lying beyond point as seen from the centre.
  void ShrinkRelativeToPoint2(Vector point);
  // Shrinks until the circle lies within rect; one that misses rect entirely collapses to
  // radius 0 at the nearest point of rect.
  void ShrinkToWithinRectangle(const Rectangle &rect);
};

// One player seen from the origin.
struct RMapObject {
  Vector glob_pos;
  Vector relat_pos;      // map frame: origin at the map's origin, its direction at angle 0
  float RMap_angle = 0;  // direction of relat_pos, (-180, 180]
  float RMap_dist = 0;   // length of relat_pos
  Pteam team = PT_Teammate;
  float conf = 0;  // position confidence at insertion
};

// One free angular sector, running from begin_angle to end_angle by increasing angle.
struct RMapSector {
  int begin_obj_id = 0;  // bounding objects in the map's table, -1 when unbounded
  int end_obj_id = 0;
  float begin_angle = 0;
  float begin_dist = 0;  // free depth along the border
  float end_angle = 0;
  float end_dist = 0;
  float bisector_angle = 0;
  float sector_width = 0;                 // (0, 360]
  float sector_dist = 0;                  // estimated free depth
  Circle local_circle{Vector(0, 0), 1};   // map frame
  Circle global_circle{Vector(0, 0), 1};  // field frame, clipped to the field
  float evaluation = 0;
  int num_teammates = 0;  // teammates lying angularly inside the sector
  int num_opponents = 0;
};

class RMap {
 public:
  Vector glob_origin_pos;
  float glob_origin_ang = 0;
  Bool sorted = FALSE;  // Tab_obj is sorted for the current origin
  int count_teammates = 0;
  int count_opponents = 0;
  int count_teamless = 0;
  int obj_count = 0;
  RMapObject Tab_obj[kRMapMaxObjects];  // ascending by RMap_angle
  int sec_count = 0;
  RMapSector Tab_sec[kRMapMaxSectors];  // in insertion order
  int best_dribble_sector_num = -1;
  int best_pass_sector_num = -1;
  int best_strategic_pos_sector_num = -1;
  Bool draw_visualisation = FALSE;

  // An empty map at the field origin, facing +x.
  RMap();

  void ClearObjects();
  void ClearSectors();
  void ClearRMap();
  // A new origin; the objects stay but no longer count as sorted, so insertion fails until
  // the table is cleared.
  void SetMapOrigin(Vector pos, float dir);
  void ResetRMap(Vector origin_pos, float origin_ang);

  // Adds one object in angular order (after any object at the same angle). FALSE, reported,
  // when the table is full or unsorted.
  Bool InsertObject(Vector object_position, Pteam object_team, float object_confidence);
  // Clears the objects and fills them with everybody BB's model knows: the agent itself,
  // then its teammates (the agent again among them), opponents and players of unknown team.
  void ReadPlayersFromMem(const BaseBehaviour &BB);

  // Map-frame position of the nearest opponent or teamless player; the largest float in
  // both coordinates when there is none.
  Vector ClosestPotentialOpponent() const;
  Bool PlayerDistEqual(float distance, PlayerDist pd) const;
  // The neighbouring potential opponent of class pd in angular order, wrapping around the
  // table; obj_num itself when there is no other, -1 (reported) for a bad obj_num.
  int NextOpponent(int obj_num, PlayerDist pd) const;
  int PrevOpponent(int obj_num, PlayerDist pd) const;
  // NextOpponent, also counting the teammates stepped over on the way.
  int NextOpponentWithCount(int obj_num, int &teammates_count, PlayerDist pd) const;

  // Appends a sector; FALSE, reported, when the table is full.
  Bool InsertSector(const RMapSector &new_sec);
  Bool SectorValid(const RMapSector &sec) const;
  void AddDefaultSector();
  void EstimateSectorMaxDist(RMapSector &s) const;

  // The building stages, in this order.
  void GenerateSimpleFreeSectors(PlayerDist pd);
  void GenerateFreeSectors();
  void CorrectSectorBorders(PlayerDist pd);
  void GenerateSubSectors();
  void ApproximateFreeSectors(const BasePlayer &BP);
  void AddCentralApproximation(const BasePlayer &BP);

  // Presence of each team inside c, every player weighted by how deep inside it stands.
  void CountPlayersInCircle(const Circle &c, float &teammates, float &opponents,
                            float &teamless) const;
  void EvaluateSector(int sector_num, SEval criterion);
  // The centre of the best sector's circle; the origin when there is no sector.
  Vector SelectBestSector(SEval criterion);
  void EvaluateSectorForPlayer(int sector_num, SEval criterion, Vector formation_pos,
                               Vector player_pos);
  // The best free circle within reach of the player whose centre no teammate is nearer
  // to; formation_pos when there is none.
  Vector SelectBestPlayerPosition(Vector formation_pos, float formation_radius, Vector curr_pos);

 private:
  bool object_in_range(int obj_num) const { return obj_num >= 0 && obj_num < obj_count; }
  bool sector_in_range(int sector_num) const;
  // The walk behind NextOpponent and PrevOpponent; step is +1 or -1.
  int walk_to_opponent(int obj_num, int step, PlayerDist pd, int *teammates_passed) const;
  int closest_potential_opponent_id() const;
  RMapSector sector_between(int begin, int end, int teammates) const;
  float crowded_depth(int obj, float border_angle, float depth, int step, int n,
                      PlayerDist pd) const;
  void halve(RMapSector current, bool keep_end);
};
