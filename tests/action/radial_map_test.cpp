// The radial map: players sorted by direction from the ball, free sectors between
// neighbouring opponents, their circles clipped to the field and scored, and the two
// selections the behaviour makes from them.
#include "action/radial_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "action/behaviour_fixture.h"
#include "foundation/angles.h"
#include "foundation/field_geometry.h"
#include "support/error_capture.h"
#include "world/base_model.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The field the behaviour clips its circles to.
const Rectangle kField(-kFieldHalfLength, kFieldHalfLength, -kFieldHalfWidth, kFieldHalfWidth);

// One object by its direction and distance from the map's origin, in the map frame.
struct Placed {
  float angle;
  float dist;
  Pteam team;
};

// Inserts the objects into a map at the field origin facing +x; each must fit.
void fill(RMap &map, std::initializer_list<Placed> objects) {
  map.ResetRMap(Vector(0, 0), 0);
  for (const Placed &o : objects) {
    ASSERT_TRUE(map.InsertObject(Polar2Vector(o.dist, o.angle), o.team, 1)) << o.angle;
  }
}

// A sector as the generation should leave it.
struct SectorShape {
  int begin_id, end_id;
  float begin_angle, end_angle, bisector, width, dist;
  int teammates;
};

void expect_sector(const RMapSector &s, const SectorShape &e, const std::string &what) {
  EXPECT_EQ(s.begin_obj_id, e.begin_id) << what;
  EXPECT_EQ(s.end_obj_id, e.end_id) << what;
  EXPECT_NEAR(s.begin_angle, e.begin_angle, 1e-3) << what;
  EXPECT_NEAR(s.end_angle, e.end_angle, 1e-3) << what;
  EXPECT_NEAR(s.bisector_angle, e.bisector, 1e-3) << what;
  EXPECT_NEAR(s.sector_width, e.width, 1e-3) << what;
  EXPECT_NEAR(s.sector_dist, e.dist, 1e-3) << what;
  EXPECT_EQ(s.num_teammates, e.teammates) << what;
  EXPECT_EQ(s.num_opponents, 0) << what;
}

// A sector whose circle on the field is given, for the evaluation tests.
RMapSector sector_at(Vector centre, float radius) {
  RMapSector s;
  s.global_circle = Circle(centre, radius);
  return s;
}

// Whether the circle lies inside the field, allowing for rounding.
bool within_field(const Circle &c) {
  constexpr float slack = 1e-3f;
  return c.radius >= 0 && c.center.x - c.radius >= kField.LeftX() - slack &&
         c.center.x + c.radius <= kField.RightX() + slack &&
         c.center.y - c.radius >= kField.TopY() - slack &&
         c.center.y + c.radius <= kField.BottomY() + slack;
}

// --- Sector geometry ---

TEST(SectorGeometry, BisectorAndWidthRunFromBeginToEndByIncreasingAngle) {
  struct Case {
    float begin, end, bisector, width;
  };
  const Case cases[] = {
      {10, 50, 30, 40},    {170, -170, 180, 20},  // wraps through 180
      {-170, 170, 0, 340}, {100, -120, 170, 140}, {-10, -170, 90, 200},
      {-180, 180, 0, 360}, {50, 50, 50, 0},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(BisectorAngle(c.begin, c.end), c.bisector) << c.begin << ".." << c.end;
    EXPECT_FLOAT_EQ(SectorWidth(c.begin, c.end), c.width) << c.begin << ".." << c.end;
  }
}

// --- The object table ---

TEST(RMapObjects, InsertionKeepsTheTableInDirectionOrderInTheMapFrame) {
  RMap map;
  // The map frame sits at (10, 5) and turns +y of the field into its direction 0.
  map.ResetRMap(Vector(10, 5), 90);
  ASSERT_TRUE(map.InsertObject(Vector(10, 15), PT_Teammate, 0.9f));  // ahead, 10 m
  ASSERT_TRUE(map.InsertObject(Vector(0, 5), PT_Opponent, 0.8f));    // left, 90
  ASSERT_TRUE(map.InsertObject(Vector(10, -5), PT_Teamless, 0.7f));  // behind, 180
  ASSERT_TRUE(map.InsertObject(Vector(20, 5), PT_Opponent, 0.6f));   // right, -90
  ASSERT_TRUE(map.InsertObject(Vector(10, 25), PT_Teammate, 0.5f));  // ahead, 20 m

  ASSERT_EQ(map.obj_count, 5);
  EXPECT_EQ(map.sorted, TRUE);
  EXPECT_EQ(map.count_teammates, 2);
  EXPECT_EQ(map.count_opponents, 2);
  EXPECT_EQ(map.count_teamless, 1);

  struct Expected {
    Vector glob;
    float angle, dist, conf;
    Pteam team;
  };
  // The object inserted later at an equal direction comes after the earlier one.
  const Expected expected[] = {
      {Vector(20, 5), -90, 10, 0.6f, PT_Opponent},  {Vector(10, 15), 0, 10, 0.9f, PT_Teammate},
      {Vector(10, 25), 0, 20, 0.5f, PT_Teammate},   {Vector(0, 5), 90, 10, 0.8f, PT_Opponent},
      {Vector(10, -5), 180, 10, 0.7f, PT_Teamless},
  };
  for (int i = 0; i < map.obj_count; ++i) {
    const RMapObject &o = map.Tab_obj[i];
    const std::string what = "object " + std::to_string(i);
    expect_near(o.glob_pos, expected[i].glob, what);
    EXPECT_NEAR(o.RMap_angle, expected[i].angle, 1e-3) << what;
    EXPECT_NEAR(o.RMap_dist, expected[i].dist, 1e-4) << what;
    expect_near(o.relat_pos, Polar2Vector(expected[i].dist, expected[i].angle), what);
    EXPECT_FLOAT_EQ(o.conf, expected[i].conf) << what;
    EXPECT_EQ(o.team, expected[i].team) << what;
  }
}

TEST(RMapObjects, FullOrUnsortedTablesRefuseInsertionAndStayAsTheyWere) {
  RMap map;
  {
    ErrorCapture errors;
    for (int i = 0; i < kRMapMaxObjects; ++i) {
      ASSERT_TRUE(map.InsertObject(Polar2Vector(10, i * 10.0f), PT_Opponent, 1)) << i;
    }
    EXPECT_FALSE(map.InsertObject(Vector(1, 1), PT_Teammate, 1));
    EXPECT_THAT(errors.reports(), ElementsAre("RMap: insert into full table"));
    EXPECT_EQ(map.obj_count, kRMapMaxObjects);
    EXPECT_EQ(map.count_teammates, 0);
    EXPECT_EQ(map.count_opponents, kRMapMaxObjects);
  }

  // A new origin without clearing leaves the table sorted for the old one.
  map.ResetRMap(Vector(0, 0), 0);
  ASSERT_TRUE(map.InsertObject(Vector(5, 0), PT_Opponent, 1));
  map.SetMapOrigin(Vector(3, 3), 45);
  {
    ErrorCapture errors;
    EXPECT_FALSE(map.InsertObject(Vector(0, 5), PT_Opponent, 1));
    EXPECT_THAT(errors.reports(), ElementsAre("RMap: insert into unsorted table"));
    EXPECT_EQ(map.obj_count, 1);
    EXPECT_EQ(map.count_opponents, 1);
  }
  map.ClearObjects();
  EXPECT_TRUE(map.InsertObject(Vector(0, 5), PT_Opponent, 1));
  EXPECT_EQ(map.count_opponents, 1);
  // The first object of an empty table is always accepted.
  map.SetMapOrigin(Vector(0, 0), 0);
  map.ClearRMap();
  EXPECT_TRUE(map.InsertObject(Vector(0, 5), PT_Opponent, 1));
}

TEST(RMapObjects, ClearingResetsCountersAndTheBestSectorNumbers) {
  RMap map;
  fill(map, {{0, 10, PT_Opponent}, {90, 10, PT_Teammate}});
  map.AddDefaultSector();
  map.best_pass_sector_num = map.best_dribble_sector_num = map.best_strategic_pos_sector_num = 0;
  map.ClearSectors();
  EXPECT_EQ(map.sec_count, 0);
  EXPECT_EQ(map.obj_count, 2);
  map.AddDefaultSector();
  map.ClearRMap();
  EXPECT_EQ(map.obj_count, 0);
  EXPECT_EQ(map.sec_count, 0);
  EXPECT_EQ(map.count_teammates + map.count_opponents + map.count_teamless, 0);
  EXPECT_EQ(map.best_pass_sector_num, -1);
  EXPECT_EQ(map.best_dribble_sector_num, -1);
  EXPECT_EQ(map.best_strategic_pos_sector_num, -1);
}

// --- Neighbours in angular order ---

TEST(RMapNeighbours, DistanceClassesMeetAtThreeAndThirtyMetres) {
  RMap map;
  struct Case {
    float dist;
    PlayerDist pd;
    Bool expected;
  };
  const Case cases[] = {
      {0, Dist_near, TRUE},      {3, Dist_near, TRUE},    {3.01f, Dist_near, FALSE},
      {3, Dist_med, FALSE},      {3.01f, Dist_med, TRUE}, {30, Dist_med, TRUE},
      {30.01f, Dist_med, FALSE}, {30, Dist_far, FALSE},   {30.01f, Dist_far, TRUE},
      {0, Dist_all, TRUE},       {1000, Dist_all, TRUE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(map.PlayerDistEqual(c.dist, c.pd), c.expected) << c.dist << " class " << c.pd;
  }
}

// Opponent at -90 (10 m), teammate at -45, teamless at 0 (2 m, near), teammate at 45,
// opponent at 90 (40 m, far), teamless at 135 (20 m).
class NeighbourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fill(map, {{-90, 10, PT_Opponent},
               {-45, 10, PT_Teammate},
               {0, 2, PT_Teamless},
               {45, 10, PT_Teammate},
               {90, 40, PT_Opponent},
               {135, 20, PT_Teamless}});
  }
  RMap map;
};

TEST_F(NeighbourTest, WalksFindTheNextPotentialOpponentOfTheClassAroundTheTable) {
  struct Case {
    const char *what;
    int from;
    PlayerDist pd;
    int next, prev, teammates_passed;
  };
  const Case cases[] = {
      {"any distance", 0, Dist_all, 2, 5, 1},
      {"teamless counts as an opponent", 4, Dist_all, 5, 2, 0},
      {"medium wraps past the end", 5, Dist_med, 0, 0, 0},
      {"medium skips near and far", 0, Dist_med, 5, 5, 2},
      {"the only near one finds itself", 2, Dist_near, 2, 2, 2},
      {"far from a teammate", 1, Dist_far, 4, 4, 1},
      {"near from the far one", 4, Dist_near, 2, 2, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(map.NextOpponent(c.from, c.pd), c.next) << c.what;
    EXPECT_EQ(map.PrevOpponent(c.from, c.pd), c.prev) << c.what;
    int teammates = -7;
    EXPECT_EQ(map.NextOpponentWithCount(c.from, teammates, c.pd), c.next) << c.what;
    EXPECT_EQ(teammates, c.teammates_passed) << c.what;
  }
}

TEST_F(NeighbourTest, BadObjectNumbersAreReported) {
  for (const int bad : {-1, 6, 25}) {
    ErrorCapture errors;
    int teammates = 9;
    EXPECT_EQ(map.NextOpponent(bad, Dist_all), -1) << bad;
    EXPECT_EQ(map.PrevOpponent(bad, Dist_all), -1) << bad;
    EXPECT_EQ(map.NextOpponentWithCount(bad, teammates, Dist_all), -1) << bad;
    EXPECT_EQ(teammates, 0) << bad;
    EXPECT_EQ(errors.reports(), Reports(3, "RMap: object number out of range")) << bad;
  }
  RMap empty;
  ErrorCapture errors;
  EXPECT_EQ(empty.NextOpponent(0, Dist_all), -1);
  EXPECT_THAT(errors.reports(), ElementsAre("RMap: object number out of range"));
}

TEST(RMapNeighbours, WithoutOpponentsAWalkComesBackToItsStart) {
  RMap map;
  fill(map, {{-30, 5, PT_Teammate}, {40, 8, PT_Teammate}, {120, 9, PT_Teammate}});
  int teammates = 0;
  EXPECT_EQ(map.NextOpponentWithCount(1, teammates, Dist_all), 1);
  EXPECT_EQ(teammates, 2);
  EXPECT_EQ(map.PrevOpponent(0, Dist_all), 0);
}

TEST(RMapNeighbours, ClosestPotentialOpponentIsInTheMapFrame) {
  RMap map;
  map.ResetRMap(Vector(10, 0), 180);
  EXPECT_EQ(map.ClosestPotentialOpponent(), Vector(FLT_MAX, FLT_MAX));
  ASSERT_TRUE(map.InsertObject(Vector(9, 0), PT_Teammate, 1));
  ASSERT_TRUE(map.InsertObject(Vector(0, 0), PT_Opponent, 1));  // 10 m ahead
  expect_near(map.ClosestPotentialOpponent(), Vector(10, 0));
  ASSERT_TRUE(map.InsertObject(Vector(10, 4), PT_Teamless, 1));   // 4 m, to the right
  ASSERT_TRUE(map.InsertObject(Vector(10, -4), PT_Opponent, 1));  // 4 m, to the left
  // Equally near: the first in the table (the lower direction) stays.
  expect_near(map.ClosestPotentialOpponent(), Vector(0, -4));
}

// --- Sectors ---

TEST(RMapSectors, FullSectorTableRefusesTheFiftyFirst) {
  RMap map;
  ErrorCapture errors;
  for (int i = 0; i < kRMapMaxSectors; ++i) map.AddDefaultSector();
  EXPECT_THAT(errors.reports(), IsEmpty());
  RMapSector extra;
  extra.sector_width = 99;
  EXPECT_FALSE(map.InsertSector(extra));
  EXPECT_THAT(errors.reports(), ElementsAre("RMap: insert into full sec. table"));
  EXPECT_EQ(map.sec_count, kRMapMaxSectors);
  EXPECT_FLOAT_EQ(map.Tab_sec[kRMapMaxSectors - 1].sector_width, 360);

  // Halving a full table: every half is refused, none written past the end.
  errors.clear();
  map.GenerateSubSectors();
  EXPECT_EQ(map.sec_count, kRMapMaxSectors);
  EXPECT_EQ(errors.reports(), Reports(4 * kRMapMaxSectors, "RMap: insert into full sec. table"));
}

TEST(RMapSectors, ValidityAndDepthFollowTheWidth) {
  RMap map;
  RMapSector s;
  s.sector_width = 15;
  EXPECT_EQ(map.SectorValid(s), TRUE);
  s.sector_width = 14.99f;
  EXPECT_EQ(map.SectorValid(s), FALSE);

  struct Case {
    float width, begin_dist, end_dist, expected;
  };
  const Case cases[] = {
      {180, 5, 8, 30},
      {300, 5, 8, 30},
      {90, 10, 20, 0.25f * 30 + 0.75f * 10},
      {120, 25, 12, 4.0f / 9 * 30 + 5.0f / 9 * 12},
      {0, 7, 6, 6},
  };
  for (const Case &c : cases) {
    s.sector_width = c.width;
    s.begin_dist = c.begin_dist;
    s.end_dist = c.end_dist;
    map.EstimateSectorMaxDist(s);
    EXPECT_NEAR(s.sector_dist, c.expected, 1e-4) << c.width;
  }
}

TEST(RMapSectors, DefaultSectorIsTheWholeUnboundedCircle) {
  RMap map;
  map.AddDefaultSector();
  ASSERT_EQ(map.sec_count, 1);
  const RMapSector &s = map.Tab_sec[0];
  expect_sector(s, {-1, -1, -180, 180, 0, 360, 30, 0}, "default");
  EXPECT_FLOAT_EQ(s.begin_dist, 30);
  EXPECT_FLOAT_EQ(s.end_dist, 30);
  EXPECT_EQ(s.local_circle.center, Vector(0, 0));
  EXPECT_FLOAT_EQ(s.local_circle.radius, 1);
  EXPECT_FLOAT_EQ(s.global_circle.radius, 1);
}

TEST(RMapSectors, FreeSectorsLieBetweenNeighbouringMediumOpponents) {
  const float a120 = 4.0f / 9;  // (120 / 180)^2
  const float a20 = 1.0f / 81;  // (20 / 180)^2
  struct Case {
    const char *what;
    std::vector<Placed> objects;
    std::vector<SectorShape> sectors;
  };
  const SectorShape kDefault{-1, -1, -180, 180, 0, 360, 30, 0};
  const Case cases[] = {
      {"empty table", {}, {kDefault}},
      {"teammates only", {{10, 5, PT_Teammate}, {-100, 8, PT_Teammate}}, {kDefault}},
      {"near and far opponents bound nothing",
       {{-100, 2, PT_Opponent}, {50, 40, PT_Opponent}, {80, 2.5f, PT_Teamless}},
       {kDefault}},
      {"single opponent: the sector faces away from it",
       {{0, 5, PT_Teammate}, {60, 10, PT_Opponent}, {100, 5, PT_Teammate}},
       {{1, 1, 60, 60, -120, 360, 30, 2}}},
      {"near and far ones beside a medium opponent",
       {{0, 2, PT_Teamless}, {60, 10, PT_Opponent}, {90, 40, PT_Opponent}},
       {{1, 1, 60, 60, -120, 360, 30, 0}}},
      {"10-degree gap dropped",
       {{0, 10, PT_Opponent}, {10, 20, PT_Opponent}},
       {{1, 0, 10, 0, -175, 350, 30, 0}}},
      {"wrap-around sector",
       {{170, 10, PT_Opponent}, {-170, 20, PT_Opponent}},
       {{1, 0, 170, -170, 180, 20, a20 * 30 + (1 - a20) * 10, 0},
        {0, 1, -170, 170, 0, 340, 30, 0}}},
      {"teamless players bound sectors",
       {{0, 10, PT_Teamless}, {180, 10, PT_Opponent}},
       {{1, 0, 180, 0, -90, 180, 30, 0}, {0, 1, 0, 180, 90, 180, 30, 0}}},
      {"three opponents, teammates between two",
       {{-60, 10, PT_Opponent},
        {0, 5, PT_Teammate},
        {10, 8, PT_Teammate},
        {60, 20, PT_Opponent},
        {180, 25, PT_Opponent}},
       {{4, 0, 180, -60, -120, 120, a120 * 30 + (1 - a120) * 10, 0},
        {0, 3, -60, 60, 0, 120, a120 * 30 + (1 - a120) * 10, 2},
        {3, 4, 60, 180, 120, 120, a120 * 30 + (1 - a120) * 20, 0}}},
      // Once around the circle from the last to the first: the whole circle is free.
      {"everybody in one direction",
       {{30, 10, PT_Opponent}, {30, 5, PT_Teammate}, {30, 20, PT_Opponent}},
       {{2, 0, 30, 30, -150, 360, 30, 0}}},
  };
  for (const Case &c : cases) {
    RMap map;
    map.ResetRMap(Vector(0, 0), 0);
    for (const Placed &o : c.objects) {
      ASSERT_TRUE(map.InsertObject(Polar2Vector(o.dist, o.angle), o.team, 1)) << c.what;
    }
    ErrorCapture errors;
    map.GenerateFreeSectors();
    map.GenerateFreeSectors();  // starts from an empty sector table every time
    EXPECT_THAT(errors.reports(), IsEmpty()) << c.what;
    ASSERT_EQ(map.sec_count, static_cast<int>(c.sectors.size())) << c.what;
    for (int i = 0; i < map.sec_count; ++i) {
      expect_sector(map.Tab_sec[i], c.sectors[i],
                    std::string(c.what) + ", sector " + std::to_string(i));
    }
  }
}

TEST(RMapSectors, FullTableOfOpponentsStillEndsTheWalk) {
  RMap map;
  map.ResetRMap(Vector(0, 0), 0);
  // 25 opponents 14.4 degrees apart: every gap is too narrow to keep.
  for (int i = 0; i < kRMapMaxObjects; ++i) {
    ASSERT_TRUE(map.InsertObject(Polar2Vector(10, -170 + i * 14.4f), PT_Opponent, 1));
  }
  map.GenerateFreeSectors();
  ASSERT_EQ(map.sec_count, 1);
  EXPECT_EQ(map.Tab_sec[0].begin_obj_id, -1);
}

// Opponent X at -20 (8 m), a near teamless player at -10 (2 m), opponent A at 0 (20 m)
// and opponent B at 120 (25 m): sectors B..X, X..A and A..B.
TEST(RMapSectors, BordersAreDrawnInByNearerOpponentsJustOutside) {
  RMap map;
  fill(
      map,
      {{-20, 8, PT_Opponent}, {-10, 2, PT_Teamless}, {0, 20, PT_Opponent}, {120, 25, PT_Opponent}});
  map.GenerateFreeSectors();
  ASSERT_EQ(map.sec_count, 3);
  ErrorCapture errors;
  map.CorrectSectorBorders(Dist_med);
  EXPECT_THAT(errors.reports(), IsEmpty());

  const float a120 = 4.0f / 9;
  const float a20 = 1.0f / 81;
  // Only A..B changes: X, 20 degrees before A and nearer, pulls A's border in; the near
  // teamless player is not of the class.
  const RMapSector &ab = map.Tab_sec[2];
  EXPECT_FLOAT_EQ(ab.begin_dist, 8);
  EXPECT_FLOAT_EQ(ab.end_dist, 25);
  EXPECT_NEAR(ab.sector_dist, a120 * 30 + (1 - a120) * 8, 1e-4);
  const RMapSector &bx = map.Tab_sec[0];
  EXPECT_FLOAT_EQ(bx.begin_dist, 25);
  EXPECT_FLOAT_EQ(bx.end_dist, 8);
  EXPECT_FLOAT_EQ(bx.sector_dist, 30);
  const RMapSector &xa = map.Tab_sec[1];
  EXPECT_FLOAT_EQ(xa.begin_dist, 8);
  EXPECT_FLOAT_EQ(xa.end_dist, 20);
  EXPECT_NEAR(xa.sector_dist, a20 * 30 + (1 - a20) * 8, 1e-4);
}

TEST(RMapSectors, BorderCorrectionLeavesLoneAndUnboundedSectorsAlone) {
  RMap map;
  // One sector: nothing to correct, even with a nearer opponent beside its border.
  fill(map, {{0, 20, PT_Opponent}, {5, 2, PT_Opponent}});
  map.GenerateFreeSectors();
  map.CorrectSectorBorders(Dist_all);
  ASSERT_EQ(map.sec_count, 1);
  EXPECT_FLOAT_EQ(map.Tab_sec[0].begin_dist, 20);

  // Sub-sectors are bounded by no object.
  fill(map, {{0, 20, PT_Opponent}, {150, 10, PT_Opponent}});
  map.GenerateFreeSectors();
  map.GenerateSubSectors();
  ASSERT_GT(map.sec_count, 2);
  std::vector<std::pair<float, float>> depths;
  for (int i = 0; i < map.sec_count; ++i)
    depths.emplace_back(map.Tab_sec[i].begin_dist, map.Tab_sec[i].end_dist);
  ErrorCapture errors;
  map.CorrectSectorBorders(Dist_med);
  EXPECT_THAT(errors.reports(), IsEmpty());
  int unbounded = 0;
  for (int i = 0; i < map.sec_count; ++i) {
    if (map.Tab_sec[i].begin_obj_id >= 0 || map.Tab_sec[i].end_obj_id >= 0) continue;
    ++unbounded;
    EXPECT_FLOAT_EQ(map.Tab_sec[i].begin_dist, depths[i].first) << "sub-sector " << i;
    EXPECT_FLOAT_EQ(map.Tab_sec[i].end_dist, depths[i].second) << "sub-sector " << i;
  }
  EXPECT_GT(unbounded, 0);
}

TEST(RMapSectors, WideSectorsAreHalvedDownToNinetyDegrees) {
  RMap map;
  map.AddDefaultSector();
  map.GenerateSubSectors();
  // Halves appended on the way are split by the halving itself, not visited again.
  ASSERT_EQ(map.sec_count, 5);
  const SectorShape expected[] = {
      {-1, -1, -180, 180, 0, 360, 30, 0},   {-1, -1, 0, 180, 90, 180, 30, 0},
      {-1, -1, 90, 180, 135, 90, 30, 0},    {-1, -1, -180, 0, -90, 180, 30, 0},
      {-1, -1, -180, -90, -135, 90, 30, 0},
  };
  for (int i = 0; i < map.sec_count; ++i) {
    expect_sector(map.Tab_sec[i], expected[i], "sector " + std::to_string(i));
  }

  // A bounded 120-degree sector: one 60-degree half on each side, each taking the depth
  // of the whole on its inner border.
  fill(map, {{-60, 10, PT_Opponent}, {60, 20, PT_Opponent}});
  map.GenerateFreeSectors();
  ASSERT_EQ(map.sec_count, 2);  // 60..-60 (240) and -60..60 (120)
  const float whole_dist = map.Tab_sec[1].sector_dist;
  map.GenerateSubSectors();
  // Two halves on each side of the 240-degree sector, one on each side of the other.
  ASSERT_EQ(map.sec_count, 8);
  const RMapSector &right = map.Tab_sec[map.sec_count - 2];
  const RMapSector &left = map.Tab_sec[map.sec_count - 1];
  EXPECT_FLOAT_EQ(right.begin_angle, 0);
  EXPECT_FLOAT_EQ(right.end_angle, 60);
  EXPECT_FLOAT_EQ(right.begin_dist, whole_dist);
  EXPECT_FLOAT_EQ(right.end_dist, 20);
  EXPECT_FLOAT_EQ(left.begin_angle, -60);
  EXPECT_FLOAT_EQ(left.end_angle, 0);
  EXPECT_FLOAT_EQ(left.begin_dist, 10);
  EXPECT_FLOAT_EQ(left.end_dist, whole_dist);
}

// --- Circles ---

TEST(RMapCircle, ShrinkingAroundAPointKeepsThePointOnTheNewBoundary) {
  struct Case {
    const char *what;
    Vector point;
    bool far_side;  // ShrinkRelativeToPoint2
    Vector centre;
    float radius;
  };
  const Case cases[] = {
      {"away from an inner point", Vector(4, 0), false, Vector(-3, 0), 7},
      {"default direction at the centre", Vector(0, 0), false, Vector(0, 5), 5},
      {"point outside", Vector(0, 12), false, Vector(0, 0), 10},
      {"point on the boundary", Vector(0, -10), false, Vector(0, 0), 10},
      {"beyond an inner point", Vector(4, 0), true, Vector(7, 0), 3},
      {"beyond a diagonal point", Vector(3, 4), true, Vector(4.5f, 6), 2.5f},
      {"beyond an outer point", Vector(20, 0), true, Vector(0, 0), 10},
  };
  for (const Case &c : cases) {
    Circle circle(Vector(0, 0), 10);
    if (c.far_side) {
      circle.ShrinkRelativeToPoint2(c.point);
    } else {
      circle.ShrinkRelativeToPoint1(c.point, Vector(0, 1));
    }
    expect_near(circle.center, c.centre, c.what);
    EXPECT_NEAR(circle.radius, c.radius, kTol) << c.what;
  }
}

TEST(RMapCircle, ClippingToTheFieldKeepsTheLargestCircleInside) {
  struct Case {
    const char *what;
    Circle before;
    Vector centre;
    float radius;
  };
  const Case cases[] = {
      {"inside", Circle(Vector(0, 0), 10), Vector(0, 0), 10},
      {"touching from inside", Circle(Vector(42.5f, 0), 10), Vector(42.5f, 0), 10},
      {"over the left line", Circle(Vector(-50, 0), 5), Vector(-48.75f, 0), 3.75f},
      {"in a corner", Circle(Vector(50, 32), 5), Vector(49.5f, 30.5f), 3},
      {"centre beyond the line", Circle(Vector(55, 0), 5), Vector(51.25f, 0), 1.25f},
      {"missing the field", Circle(Vector(70, 0), 5), Vector(52.5f, 0), 0},
      {"missing beyond a corner", Circle(Vector(60, 40), 2), Vector(52.5f, 34), 0},
      {"touching from outside", Circle(Vector(57.5f, 0), 5), Vector(52.5f, 0), 0},
      {"larger than the field", Circle(Vector(0, 0), 200), Vector(0, 0), 34},
  };
  for (Case c : cases) {
    c.before.ShrinkToWithinRectangle(kField);
    expect_near(c.before.center, c.centre, 1e-3f, c.what);
    EXPECT_NEAR(c.before.radius, c.radius, 1e-3) << c.what;
  }
}

TEST(RMapCircle, EveryClippedCircleEndsInsideTheField) {
  for (float x = -80; x <= 80; x += 7.5f) {
    for (float y = -60; y <= 60; y += 6.5f) {
      for (const float r : {0.0f, 0.4f, 5.0f, 21.0f, 60.0f, 250.0f}) {
        Circle c(Vector(x, y), r);
        c.ShrinkToWithinRectangle(kField);
        const std::string what =
            std::to_string(x) + "," + std::to_string(y) + " r " + std::to_string(r);
        EXPECT_TRUE(within_field(c))
            << what << " -> " << c.center.x << "," << c.center.y << " r " << c.radius;
        EXPECT_LE(c.radius, r) << what;
        EXPECT_EQ(kField.IsWithin(c.center), TRUE) << what;
      }
    }
  }
}

// --- Circles of the sectors and their scores ---

class RMapFieldTest : public BehaviourTest {
 protected:
  const BasePlayer &bp() { return player(); }
};

TEST_F(RMapFieldTest, SectorCirclesFitTheSectorAndMoveToTheField) {
  RMap map;
  map.ResetRMap(Vector(10, 5), 90);
  RMapSector narrow;
  narrow.sector_width = 90;
  narrow.bisector_angle = 0;
  narrow.sector_dist = 20;
  RMapSector wide = narrow;
  wide.sector_width = 200;
  wide.bisector_angle = 90;
  RMapSector at_the_line = wide;
  at_the_line.bisector_angle = 0;  // toward +y of the field, ending over the side line
  for (const RMapSector &s : {narrow, wide, at_the_line}) map.InsertSector(s);
  map.ApproximateFreeSectors(bp());

  // Tangent to both borders at 45 degrees and to the arc at 20 m.
  const float sine = Sin(45);
  const float r = sine / (sine + 1) * 20;
  const RMapSector &n = map.Tab_sec[0];
  expect_near(n.local_circle.center, Vector(20 - r, 0));
  EXPECT_NEAR(n.local_circle.radius, r, kTol);
  EXPECT_NEAR((20 - r) * sine, r, kTol);
  expect_near(n.global_circle.center, Vector(10, 5 + 20 - r));
  EXPECT_NEAR(n.global_circle.radius, r, kTol);

  // Wider than a half circle: through the origin along the bisector.
  const RMapSector &w = map.Tab_sec[1];
  expect_near(w.local_circle.center, Vector(0, 10));
  EXPECT_FLOAT_EQ(w.local_circle.radius, 10);
  expect_near(w.global_circle.center, Vector(0, 5));
  EXPECT_FLOAT_EQ(w.global_circle.radius, 10);

  // Centre (10, 15), radius 10: well inside. The same sector from an origin near the side
  // line reaches over it and is clipped.
  expect_near(map.Tab_sec[2].global_circle.center, Vector(10, 15));
  map.ResetRMap(Vector(10, 30), 90);
  map.InsertSector(at_the_line);
  map.ApproximateFreeSectors(bp());
  EXPECT_TRUE(within_field(map.Tab_sec[0].global_circle));
  EXPECT_LT(map.Tab_sec[0].global_circle.radius, 10);
  EXPECT_FLOAT_EQ(map.Tab_sec[0].local_circle.radius, 10);
}

TEST_F(RMapFieldTest, CentralCircleSurroundsTheOriginUpToTheNearestOpponent) {
  struct Case {
    const char *what;
    Vector origin;
    std::vector<Placed> objects;
    bool added;
    Vector centre;
    float radius;
  };
  const Case cases[] = {
      {"nobody", Vector(0, 0), {}, false, Vector(), 0},
      {"teammates only", Vector(0, 0), {{0, 2, PT_Teammate}}, false, Vector(), 0},
      {"opponent on the origin", Vector(0, 0), {{0, 0, PT_Opponent}}, false, Vector(), 0},
      {"opponent at 10 m, nudged forward",
       Vector(0, 0),
       {{90, 10, PT_Opponent}, {0, 20, PT_Teamless}},
       true,
       Vector(0.05f, 0),
       10},
      // Grown to 3 m, then pulled off the opponent 2 m behind the origin.
      {"near opponent", Vector(0, 0), {{180, 2, PT_Opponent}}, true, Vector(0.5f, 0), 2.5f},
      {"teamless near player", Vector(0, 0), {{0, 1, PT_Teamless}}, true, Vector(-0.25f, 0), 1.25f},
      {"clipped at the goal line",
       Vector(50, 0),
       {{90, 10, PT_Opponent}},
       true,
       Vector(46.275f, 0),
       6.225f},
  };
  for (const Case &c : cases) {
    RMap map;
    map.ResetRMap(c.origin, 0);
    for (const Placed &o : c.objects) {
      ASSERT_TRUE(map.InsertObject(c.origin + Polar2Vector(o.dist, o.angle), o.team, 1));
    }
    map.AddCentralApproximation(bp());
    ASSERT_EQ(map.sec_count, c.added ? 1 : 0) << c.what;
    if (!c.added) continue;
    const RMapSector &s = map.Tab_sec[0];
    expect_sector(s, {-1, -1, -180, 180, 0, 360, 30, 0}, c.what);
    EXPECT_EQ(s.local_circle.center, Vector(0, 0)) << c.what;
    expect_near(s.global_circle.center, c.centre, 1e-3f, c.what);
    EXPECT_NEAR(s.global_circle.radius, c.radius, 1e-3) << c.what;
  }
}

TEST(RMapScores, PresenceWeighsHowDeepInsideThePlayerStands) {
  RMap map;
  map.ResetRMap(Vector(0, 0), 0);
  map.InsertObject(Vector(0, 0), PT_Teammate, 1);    // the centre: 1
  map.InsertObject(Vector(5, 0), PT_Opponent, 1);    // half way: 0.75
  map.InsertObject(Vector(0, 8), PT_Opponent, 1);    // 0.36
  map.InsertObject(Vector(10, 0), PT_Teamless, 1);   // on the boundary: 0
  map.InsertObject(Vector(-20, 0), PT_Teammate, 1);  // outside
  float teammates = -1, opponents = -1, teamless = -1;
  map.CountPlayersInCircle(Circle(Vector(0, 0), 10), teammates, opponents, teamless);
  EXPECT_FLOAT_EQ(teammates, 1);
  EXPECT_NEAR(opponents, 1.11f, 1e-5);
  EXPECT_FLOAT_EQ(teamless, 0);
  map.CountPlayersInCircle(Circle(Vector(0, 0), 0), teammates, opponents, teamless);
  EXPECT_FLOAT_EQ(teammates, 0);
  EXPECT_FLOAT_EQ(opponents, 0);
  EXPECT_FLOAT_EQ(teamless, 0);
}

TEST(RMapScores, BestSectorIsFarForwardLargeAndFreeTheLaterWinningTies) {
  struct Case {
    const char *what;
    std::vector<Circle> circles;
    Vector expected;
  };
  const Case cases[] = {
      {"no sector: the origin", {}, Vector(-3, 4)},
      {"equal scores: the later",
       {Circle(Vector(10, 0), 5), Circle(Vector(5, 10), 10)},
       Vector(5, 10)},
      {"equal scores the other way round",
       {Circle(Vector(5, 10), 10), Circle(Vector(10, 0), 5)},
       Vector(10, 0)},
      {"a better earlier one stays",
       {Circle(Vector(20, 0), 5), Circle(Vector(10, 0), 5), Circle(Vector(-10, 0), 25)},
       Vector(20, 0)},
      // (30, 20) r 4 holds the opponent at its centre: 34 - 5 = 29 against 30.
      {"an opponent inside costs five",
       {Circle(Vector(30, 20), 4), Circle(Vector(20, -20), 10)},
       Vector(20, -20)},
      // (30, -5) r 4 holds the teammate half way out: 34 + 3.75.
      {"a teammate inside adds",
       {Circle(Vector(20, -20), 10), Circle(Vector(30, -5), 4)},
       Vector(30, -5)},
      {"a circle reduced to a point still counts", {Circle(Vector(52.5f, 0), 0)}, Vector(52.5f, 0)},
  };
  for (const Case &c : cases) {
    RMap map;
    map.ResetRMap(Vector(-3, 4), 0);
    map.InsertObject(Vector(30, 20), PT_Opponent, 1);
    map.InsertObject(Vector(32, -5), PT_Teammate, 1);
    for (const Circle &circle : c.circles)
      map.InsertSector(sector_at(circle.center, circle.radius));
    ErrorCapture errors;
    expect_near(map.SelectBestSector(Eval_pass_to), c.expected, c.what);
    expect_near(map.SelectBestSector(Eval_nothing), c.expected, c.what);
    EXPECT_THAT(errors.reports(), IsEmpty()) << c.what;
  }
}

TEST(RMapScores, EvaluationsSetTheScoreAndRefuseBadSectorNumbers) {
  RMap map;
  map.InsertObject(Vector(12, 0), PT_Opponent, 1);
  map.InsertSector(sector_at(Vector(10, 0), 4));
  map.EvaluateSector(0, Eval_dribble_to);
  EXPECT_NEAR(map.Tab_sec[0].evaluation, 10 + 4 - 5 * 0.75f, 1e-5);
  map.EvaluateSectorForPlayer(0, Eval_pass_to, Vector(10, 3), Vector(6, 0));
  EXPECT_NEAR(map.Tab_sec[0].evaluation, 4 - 4 - 3, 1e-5);

  for (const int bad : {-1, 1, 50}) {
    ErrorCapture errors;
    map.EvaluateSector(bad, Eval_pass_to);
    map.EvaluateSectorForPlayer(bad, Eval_pass_to, Vector(), Vector());
    EXPECT_EQ(errors.reports(), Reports(2, "RMap: sector number out of range")) << bad;
  }
  EXPECT_FLOAT_EQ(map.Tab_sec[0].evaluation, -3);
}

TEST(RMapScores, OwnPositionIsTheBestReachableCircleNoTeammateIsNearerTo) {
  const Vector formation(0, 0);
  const Vector me(2, 0);
  struct Case {
    const char *what;
    std::vector<Circle> circles;
    std::vector<Vector> teammates;
    Vector expected;
  };
  const Case cases[] = {
      {"no sector", {}, {}, formation},
      {"out of reach", {Circle(Vector(40, 0), 8)}, {}, formation},  // 38 >= 4 + 20
      {"within reach", {Circle(Vector(20, 0), 8)}, {}, Vector(20, 0)},
      {"nearer and larger wins",
       {Circle(Vector(20, 0), 8), Circle(Vector(5, 5), 6)},
       {},
       Vector(5, 5)},
      {"equal scores: the earlier",
       {Circle(Vector(0, 10), 5), Circle(Vector(0, -10), 5)},
       {},
       Vector(0, 10)},
      {"a teammate nearer takes it", {Circle(Vector(5, 5), 6)}, {Vector(5, 4)}, formation},
      {"a teammate as near does not", {Circle(Vector(5, 5), 6)}, {Vector(8, 10)}, Vector(5, 5)},
      // The blocked circle does not raise the bar for the worse one after it.
      {"the next best free one",
       {Circle(Vector(5, 5), 6), Circle(Vector(-5, -5), 6)},
       {Vector(5, 4)},
       Vector(-5, -5)},
  };
  for (const Case &c : cases) {
    RMap map;
    map.InsertObject(me, PT_Teammate, 1);
    map.InsertObject(Vector(6, 6), PT_Opponent, 1);  // opponents block nothing
    for (const Vector &t : c.teammates) map.InsertObject(t, PT_Teammate, 1);
    for (const Circle &circle : c.circles)
      map.InsertSector(sector_at(circle.center, circle.radius));
    expect_near(map.SelectBestPlayerPosition(formation, FORMATION_CIRCLE_RADIUS, me), c.expected,
                c.what);
  }
}

// --- The behaviour's selections, from the world model ---

class RMapBehaviourTest : public BehaviourTest {
 protected:
  // The map the ball selection builds, without the central circle.
  void Build(RMap &map, Vector ball) {
    map.ResetRMap(ball, (Vector(47, 0) - ball).dir());
    map.ReadPlayersFromMem(behaviour());
    map.GenerateFreeSectors();
    map.CorrectSectorBorders(Dist_med);
    map.GenerateSubSectors();
    map.ApproximateFreeSectors(player());
  }
};

TEST_F(RMapBehaviourTest, EverybodyTheModelKnowsIsReadTheAgentTwice) {
  RMap map;
  Take('l', 7, Vector(5, 5));
  Take('l', 9, Vector(8, 8), 0);  // not known any more
  Take('r', 3, Vector(10, 0));
  Take('?', 0, Vector(0, -8));

  // Not localised: only the others.
  map.InsertObject(Vector(1, 1), PT_Opponent, 1);  // cleared first
  map.ReadPlayersFromMem(behaviour());
  EXPECT_EQ(map.obj_count, 3);
  EXPECT_EQ(map.count_teammates, 1);

  Localise(Vector(-10, 0), 0);
  map.ReadPlayersFromMem(behaviour());
  ASSERT_EQ(map.obj_count, 5);
  EXPECT_EQ(map.count_teammates, 3);
  EXPECT_EQ(map.count_opponents, 1);
  EXPECT_EQ(map.count_teamless, 1);
  std::vector<Vector> teammates;
  for (int i = 0; i < map.obj_count; ++i) {
    const RMapObject &o = map.Tab_obj[i];
    if (o.team == PT_Teammate) teammates.push_back(o.glob_pos);
    if (o.team == PT_Opponent) {
      EXPECT_EQ(o.glob_pos, Vector(10, 0));
    } else if (o.team == PT_Teamless) {
      EXPECT_EQ(o.glob_pos, Vector(0, -8));
    }
    EXPECT_FLOAT_EQ(o.conf, 1);
  }
  EXPECT_THAT(teammates, ElementsAre(Vector(5, 5), Vector(-10, 0), Vector(-10, 0)));
}

TEST_F(RMapBehaviourTest, WithoutTheBallTheSelectionsFallBack) {
  Localise(Vector(-10, 0), 0);
  expect_near(behaviour().SelectBallDestinationUsingRMap(TRUE), Vector(47, 0));
  expect_near(behaviour().SelectPlayerPositionUsingRMap(Vector(-20, 7)), Vector(-20, 7));
  // With the ball but not localised, the own position stays the formation's.
  PlaceBall(Vector(0, 0));
  model().conf = 0;
  expect_near(behaviour().SelectPlayerPositionUsingRMap(Vector(-20, 7)), Vector(-20, 7));
}

TEST_F(RMapBehaviourTest, NoMediumOpponentGivesTheDefaultSectorAheadOfTheBall) {
  Localise(Vector(-10, 0), 0);
  PlaceBall(Vector(0, 0));
  Take('r', 4, Vector(-1, 1));   // near the ball
  Take('r', 5, Vector(40, 20));  // far from it
  RMap map;
  Build(map, Vector(0, 0));
  ASSERT_EQ(map.sec_count, 5);
  const float widths[] = {360, 180, 90, 180, 90};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(map.Tab_sec[i].sector_width, widths[i]) << i;
  expect_near(map.Tab_sec[0].global_circle.center, Vector(15, 0));
  EXPECT_FLOAT_EQ(map.Tab_sec[0].global_circle.radius, 15);
  expect_near(map.Tab_sec[1].global_circle.center, Vector(0, 15), 1e-3f);

  expect_near(behaviour().SelectBallDestinationUsingRMap(FALSE), Vector(15, 0), 1e-3f);
  // The central circle around the near opponent is too small to matter.
  expect_near(behaviour().SelectBallDestinationUsingRMap(TRUE), Vector(15, 0), 1e-3f);
}

TEST_F(RMapBehaviourTest, SingleOpponentSendsTheBallToTheFreeSideOfATeammate) {
  Localise(Vector(-30, 20), 0);
  PlaceBall(Vector(0, 0));
  Take('r', 6, Vector(10, 0));
  Take('l', 8, Vector(0, 12));
  RMap map;
  Build(map, Vector(0, 0));
  ASSERT_GE(map.sec_count, 1);
  // Away from the opponent, toward the own goal.
  EXPECT_FLOAT_EQ(map.Tab_sec[0].bisector_angle, 180);
  EXPECT_FLOAT_EQ(map.Tab_sec[0].sector_width, 360);
  expect_near(map.Tab_sec[0].global_circle.center, Vector(-15, 0), 1e-3f);

  // The half circles at (0, -15) and (0, 15) score 15; the teammate inside the second adds.
  expect_near(behaviour().SelectBallDestinationUsingRMap(FALSE), Vector(0, 15), 1e-3f);
  expect_near(behaviour().SelectBallDestinationUsingRMap(TRUE), Vector(0, 15), 1e-3f);
}

TEST_F(RMapBehaviourTest, OwnPositionIsAFreeCircleNearTheFormationPlace) {
  const Vector formation(-5, 12);
  Localise(Vector(-5, 10), 0);
  PlaceBall(Vector(0, 0));
  // The half circle at (0, 15) is nearest to both.
  expect_near(behaviour().SelectPlayerPositionUsingRMap(formation), Vector(0, 15), 1e-3f);
  // A teammate nearer to it leaves the quarter circle toward the own goal.
  Take('l', 7, Vector(1, 14));
  const float r = 30 * Sin(45) / (Sin(45) + 1);
  const float along = (30 - r) / std::sqrt(2.0f);
  expect_near(behaviour().SelectPlayerPositionUsingRMap(formation), Vector(-along, along), 1e-3f);
}

TEST_F(RMapBehaviourTest, BallDestinationsNeverLeaveTheField) {
  Localise(Vector(0, -20), 90);
  Take('r', 1, Vector(50, 0));
  Take('r', 2, Vector(45, 30));
  Take('r', 3, Vector(-40, -30));
  Take('r', 4, Vector(10, 10));
  Take('?', 0, Vector(-20, 25));
  Take('l', 5, Vector(30, -25));
  for (float x = -55; x <= 55; x += 11) {
    for (float y = -36; y <= 36; y += 9) {
      PlaceBall(Vector(x, y));
      const std::string what = std::to_string(x) + "," + std::to_string(y);
      for (const Bool central : {FALSE, TRUE}) {
        const Vector dest = behaviour().SelectBallDestinationUsingRMap(central);
        EXPECT_EQ(kField.IsWithin(dest), TRUE) << what << " -> " << dest.x << "," << dest.y;
      }
      RMap map;
      Build(map, Vector(x, y));
      map.AddCentralApproximation(player());
      for (int i = 0; i < map.sec_count; ++i) {
        EXPECT_TRUE(within_field(map.Tab_sec[i].global_circle)) << what << " sector " << i;
      }
    }
  }
}

}  // namespace
