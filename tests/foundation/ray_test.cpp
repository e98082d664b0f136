/*
 * Checks a half line that keeps its origin and a direction scaled to length 1. The constructor
 * replaces a direction too short to scale by +x and reports it, so the queries start from a unit
 * vector. Of these, OnRay treats the ray as a full line, while InRightDir and CircleIntersect look
 * only ahead of the origin.
 */
#include "foundation/ray.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/error_capture.h"

namespace {

void ExpectNear(const Vector &actual, const Vector &expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(Ray, KeepsTheOriginAndAUnitDirection) {
  ErrorCapture capture;
  const Ray r(Vector(1, -2), Vector(3, 4));
  EXPECT_EQ(r.origin, Vector(1, -2));
  ExpectNear(r.direction, Vector(0.6f, 0.8f));
  const Ray slow(Vector(), Vector(0.0011f, 0));  // just long enough to have a direction
  ExpectNear(slow.direction, Vector(1, 0));
  EXPECT_TRUE(capture.reports().empty());
}

TEST(Ray, ReplacesATooShortDirectionWithPlusX) {
  // (0.0009, -0.0009) is about 0.00127 long, more than the 0.0011 accepted above, so the limit
  // applies to the coordinates one by one and not to the length.
  const Vector too_short[] = {Vector(), Vector(0.0009f, -0.0009f), Vector(-0.0005f, 0)};
  for (const Vector &vel : too_short) {
    ErrorCapture capture;
    const Ray r(Vector(5, 5), vel);
    EXPECT_EQ(r.direction, Vector(1, 0)) << vel.x << "," << vel.y;
    EXPECT_EQ(r.origin, Vector(5, 5));
    EXPECT_EQ(capture.reports(), Reports{"Ray: dir can not be zero"});
  }
}

TEST(Ray, OnRayAcceptsPointsNearTheSupportingLine) {
  const Ray r(Vector(1, 1), Vector(1, 1));
  struct Case {
    Vector pt;
    Bool on;
  };
  const Case cases[] = {
      {Vector(3, 3), TRUE},       {Vector(-4, -4), TRUE},      // behind the origin still counts
      {Vector(1, 1), TRUE},       {Vector(3.0005f, 3), TRUE},  // 0.00035 off the line
      {Vector(3.002f, 3), FALSE},                              // 0.0014 off
      {Vector(3, 3.1f), FALSE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(r.OnRay(c.pt), c.on) << c.pt.x << "," << c.pt.y;
  }
}

TEST(Ray, InRightDirAcceptsPointsWithinTenDegreesAhead) {
  struct Case {
    Ray r;
    Vector pt;
    Bool ahead;
  };
  // Angles are taken at the origin of the ray: from (1, 0) the point (5, 0.6) lies at atan(0.6 /
  // 4), about 8.5 degrees. In the last case the two angles are about 177.1 and -177.7, whose plain
  // difference must be wrapped to about 5.2.
  const Case cases[] = {
      {Ray(Vector(1, 0), Vector(1, 0)), Vector(5, 0), TRUE},
      {Ray(Vector(1, 0), Vector(1, 0)), Vector(5, 0.6f), TRUE},    // 8.5 degrees
      {Ray(Vector(1, 0), Vector(1, 0)), Vector(5, -0.8f), FALSE},  // 11.3 degrees
      {Ray(Vector(1, 0), Vector(1, 0)), Vector(-5, 0), FALSE},
      // Directions on either side of 180 are close, not 358 degrees apart.
      {Ray(Vector(), Vector(-1, 0.05f)), Vector(-5, -0.2f), TRUE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.r.InRightDir(c.pt), c.ahead) << c.pt.x << "," << c.pt.y;
  }
}

TEST(Ray, CircleIntersectFindsTheCrossingsAhead) {
  const Vector unset(-99, -99);
  struct Case {
    const char *name;
    Vector center;
    float rad;
    int count;
    Vector sol1, sol2;
  };
  // The ray starts at the origin and runs along +x.
  const Case cases[] = {
      {"through", Vector(5, 0), 1, 2, Vector(4, 0), Vector(6, 0)},
      {"negative radius", Vector(5, 0), -1, 2, Vector(4, 0), Vector(6, 0)},
      {"origin inside", Vector(1, 0), 2, 1, Vector(3, 0), unset},
      {"touching ahead", Vector(5, 1), 1, 2, Vector(5, 0), Vector(5, 0)},
      {"entering on the border", Vector(1, 0), 1, 1, Vector(2, 0), unset},
      {"leaving on the border", Vector(-1, 0), 1, 0, unset, unset},
      {"behind", Vector(-5, 0), 1, 0, unset, unset},
      {"beside", Vector(5, 3), 1, 0, unset, unset},
  };
  const Ray r(Vector(), Vector(2, 0));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture capture;
    // Crossings count only when strictly ahead: the circle of radius 1 about (1, 0) meets the line
    // at 0 and 2 and yields just 2. A lone crossing goes into sol1, and outputs without a crossing
    // keep their preset value. Touching counts as two equal crossings, so a count of 2 does not
    // promise distinct points.
    Vector sol1 = unset, sol2 = unset;
    EXPECT_EQ(r.CircleIntersect(c.rad, c.center, &sol1, &sol2), c.count);
    ExpectNear(sol1, c.sol1);
    ExpectNear(sol2, c.sol2);
    EXPECT_TRUE(capture.reports().empty());
  }
}

TEST(Ray, CircleIntersectWorksOffTheAxes) {
  const Ray r(Vector(1, 1), Vector(1, 1));
  Vector sol1, sol2;
  // The centre is on the ray, so the crossings lie 1 before and 1 after it, which is about 0.707
  // in x and in y. The check is fatal because the points mean nothing under a wrong count.
  ASSERT_EQ(r.CircleIntersect(1, Vector(4, 4), &sol1, &sol2), 2);
  const float step = 1 / std::sqrt(2.0f);
  ExpectNear(sol1, Vector(4 - step, 4 - step));
  ExpectNear(sol2, Vector(4 + step, 4 + step));
}

}  // namespace
