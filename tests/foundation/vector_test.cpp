/*
 * Checks Vector and Polar2Vector against small values worked out by hand. Each test builds its own
 * vectors, so none depends on another having run. Results that floats hold exactly are compared
 * with EXPECT_EQ, and those that pick up rounding are given a tolerance. Angles are in degrees,
 * counterclockwise from plus x.
 */
#include "foundation/vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute and applies to each component, so it suits small values; from 128
// upward neighbouring floats already lie further apart than 1e-5.
void ExpectNear(const Vector &actual, const Vector &expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(Vector, DefaultsToTheOrigin) {
  const Vector v;
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
}

TEST(Vector, ArithmeticWorksComponentwise) {
  const Vector a(1, 2);
  const Vector b(3, -5);
  EXPECT_EQ(-a, Vector(-1, -2));
  EXPECT_EQ(a + b, Vector(4, -3));
  EXPECT_EQ(a - b, Vector(-2, 7));
  EXPECT_EQ(a * 2.5f, Vector(2.5f, 5));
  EXPECT_EQ(2.5f * a, Vector(2.5f, 5));
  EXPECT_EQ(b / 2, Vector(1.5f, -2.5f));
  // The operands are untouched.
  EXPECT_EQ(a, Vector(1, 2));
  EXPECT_EQ(b, Vector(3, -5));
}

TEST(Vector, AssignmentFormsChangeOnlyTheTarget) {
  Vector v(1, 2);
  const Vector w(3, -5);
  v += w;
  EXPECT_EQ(v, Vector(4, -3));
  v -= w;
  EXPECT_EQ(v, Vector(1, 2));
  v *= 4;
  EXPECT_EQ(v, Vector(4, 8));
  v /= 8;
  EXPECT_EQ(v, Vector(0.5f, 1));
  // Assigning a scalar fills both components.
  v = 7;
  EXPECT_EQ(v, Vector(7, 7));
  EXPECT_EQ(w, Vector(3, -5));
}

TEST(Vector, EqualityIsExact) {
  const Vector v(1, 2);
  EXPECT_TRUE(v == Vector(1, 2));
  // nextafter gives the adjacent float, so even the smallest tolerance inside the comparison would
  // fail here.
  EXPECT_FALSE(v == Vector(1, std::nextafter(2.0f, 3.0f)));
  EXPECT_FALSE(v == Vector(std::nextafter(1.0f, 0.0f), 2));
  EXPECT_TRUE(v != Vector(2, 1));
}

TEST(Vector, MeasuresLengthAndDistance) {
  const Vector v(3, -4);
  EXPECT_EQ(v.mod(), 5);
  EXPECT_EQ(v.mod2(), 25);
  // The difference is (3, 4), hence length 5 and square 25.
  EXPECT_EQ(Vector(1, 1).dist(Vector(4, 5)), 5);
  EXPECT_EQ(Vector(1, 1).dist2(Vector(4, 5)), 25);
  EXPECT_EQ(Vector().mod(), 0);
  // Squares beyond the float range still give the length.
  EXPECT_FLOAT_EQ(Vector(3e30f, 4e30f).mod(), 5e30f);
}

TEST(Vector, DirectionIsTheAngleFromPlusX) {
  struct Case {
    Vector v;
    AngleDeg dir;
  };
  // Due left must read 180 whichever sign its zero y has: a bare atan2 gives -180 for (-1, -0).
  const Case cases[] = {
      {Vector(1, 0), 0},    {Vector(0, 2), 90},   {Vector(-3, 0), 180},
      {Vector(0, -1), -90}, {Vector(-1, 1), 135}, {Vector(1, -1), -45},
      {Vector(), 0},        {-Vector(1, 0), 180},  // negative zero y
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(c.v.dir(), c.dir) << c.v.x << "," << c.v.y;
  }
}

TEST(Vector, SetLengthKeepsTheDirection) {
  const Vector v(3, 4);
  ExpectNear(v.SetLength(10), Vector(6, 8));
  // A negative length reverses the vector: (3, 4) has length 5, so -5 scales it by -1.
  ExpectNear(v.SetLength(-5), Vector(-3, -4));
  ExpectNear(v.Normalize(), Vector(0.6f, 0.8f));
  EXPECT_FLOAT_EQ(Vector(-7, 0.5f).Normalize().mod(), 1);
  EXPECT_EQ(v, Vector(3, 4));
  // No direction to keep: the zero vector stays zero instead of turning into NaN.
  EXPECT_EQ(Vector().SetLength(3), Vector());
  // NaN compares unequal to everything, so this equality also rules it out.
  EXPECT_EQ(Vector().Normalize(), Vector());
}

TEST(Vector, RotatesCounterclockwiseByDegrees) {
  struct Case {
    Vector v;
    AngleDeg ang;
    Vector expected;
  };
  const Case cases[] = {
      {Vector(1, 0), 90, Vector(0, 1)},
      {Vector(2, 2), -45, Vector(2 * std::sqrt(2.0f), 0)},
      {Vector(3, -1), 180, Vector(-3, 1)},
      {Vector(0, 5), 360, Vector(0, 5)},
      {Vector(), 30, Vector()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ang);
    // In the second row (2, 2) lies at 45 degrees with length 2√2, so turning it by -45 puts it on
    // the x axis.
    ExpectNear(c.v.rotate(c.ang), c.expected);
  }
}

TEST(Vector, ConvertsBetweenFieldAndLocalFrames) {
  struct Case {
    Vector global, orig;
    AngleDeg ang;
    Vector relative;
  };
  const Case cases[] = {
      {Vector(10, 5), Vector(4, 2), 90, Vector(3, -6)},
      {Vector(10, 5), Vector(4, 2), 0, Vector(6, 3)},
      {Vector(-1, -1), Vector(0, 0), -135, Vector(std::sqrt(2.0f), 0)},
      {Vector(0, 0), Vector(1, 0), 180, Vector(1, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ang);
    // Subtracts the origin, then turns by -ang: (10, 5) less (4, 2) is (6, 3), which turned by -90
    // gives (3, -6).
    ExpectNear(c.global.Global2Relative(c.orig, c.ang), c.relative);
    // Starts from the table's value, not from the result above, so matching errors in the two
    // conversions cannot cancel out.
    ExpectNear(c.relative.Relative2Global(c.orig, c.ang), c.global);
  }
}

TEST(Vector, ComparesItsXWithALine) {
  const Vector v(1, 5);
  EXPECT_EQ(v.InFrontOf(0), TRUE);
  // Both comparisons are strict: a point on the line is neither in front of it nor behind it.
  EXPECT_EQ(v.InFrontOf(1), FALSE);
  EXPECT_EQ(v.Behind(1), FALSE);
  EXPECT_EQ(v.Behind(1.5f), TRUE);
}

TEST(Polar2Vector, BuildsFromLengthAndDirection) {
  EXPECT_EQ(Polar2Vector(1, 0), Vector(1, 0));
  ExpectNear(Polar2Vector(2, 90), Vector(0, 2));
  ExpectNear(Polar2Vector(5, -135), Vector(-5 / std::sqrt(2.0f), -5 / std::sqrt(2.0f)));
  const Vector v = Polar2Vector(7, 33);
  EXPECT_FLOAT_EQ(v.mod(), 7);
  EXPECT_FLOAT_EQ(v.dir(), 33);
}

}  // namespace
