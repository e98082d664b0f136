/*
 * Checks the angle helpers: folding into a half turn either way, trigonometry in degrees,
 * conversion to and from radians, direction and distance. Most tests walk a table of inputs and
 * name the failing one in the message. Where oversized angles matter, an ErrorCapture in scope
 * collects the reports, so both the returned value and the complaint are checked. Results that
 * floats hold exactly are compared for equality, the rest within a tolerance.
 */
#include "foundation/angles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "support/error_capture.h"

namespace {

constexpr float kPiF = 3.14159265358979f;

struct NormalizeCase {
  float angle;
  float expected;
  // True where a report is expected as well. The table sets the limit between 5000, folded
  // silently, and 5001, folded to -39 and reported.
  bool huge;
};

// Whole degrees, so every form (float, int, in place, returning) gives exactly these.
constexpr NormalizeCase kNormalizeCases[] = {
    {0, 0, false},       {180, 180, false},  {-180, -180, false}, {190, -170, false},
    {-190, 170, false},  {359, -1, false},   {360, 0, false},     {540, 180, false},
    {-540, -180, false}, {5000, -40, false}, {-5000, 40, false},  {6000, -120, true},
    {-6000, 120, true},  {5001, -39, true},
};

// Both ends of the range stay as they are, so the sign survives at a half turn: 540 gives 180 but
// -540 gives -180.
TEST(NormalizeAngleDeg, EveryFormFoldsIntoTheClosedHalfTurnRange) {
  for (const NormalizeCase &c : kNormalizeCases) {
    SCOPED_TRACE(c.angle);
    ErrorCapture capture;

    EXPECT_EQ(GetNormalizeAngleDeg(c.angle), c.expected);
    EXPECT_EQ(capture.reports(),
              c.huge ? Reports{"Huge angle passed to GetNormalizeAngleDeg"} : Reports{});
    // Without this the report of the returning form would still be in the list when the in-place
    // forms are checked.
    capture.clear();

    AngleDeg in_place = c.angle;
    NormalizeAngleDeg(&in_place);
    EXPECT_EQ(in_place, c.expected);

    int whole = static_cast<int>(c.angle);
    NormalizeAngleDeg(&whole);
    EXPECT_EQ(whole, static_cast<int>(c.expected));

    // The float and the int form use the same text, so a huge angle leaves it twice.
    const std::string huge = "Huge angle passed to NormalizeAngleDeg";
    EXPECT_EQ(capture.reports(), (c.huge ? Reports{huge, huge} : Reports{}));
  }
}

// Both inputs and results are exact in binary, so equality holds: 180.5 - 360 = -179.5.
TEST(NormalizeAngleDeg, KeepsFractionsAcrossTheWrap) {
  EXPECT_EQ(GetNormalizeAngleDeg(180.5f), -179.5f);
  EXPECT_EQ(GetNormalizeAngleDeg(-180.25f), 179.75f);
}

// Differs from the closed form only at -180, which becomes 180; -179.5 is left alone.
TEST(NormalizeAngleDeg, TheHalfOpenFormWritesStraightBehindAs180) {
  const struct {
    AngleDeg angle, expected;
  } cases[] = {{-180, 180}, {180, 180}, {540, 180}, {-540, 180}, {-179.5f, -179.5f}, {190, -170}};
  for (const auto &c : cases)
    EXPECT_EQ(GetNormalizeAngleDegHalfOpen(c.angle), c.expected) << c.angle;
}

TEST(NormalizeAngleDeg, EndsOnAnglesTooLargeToStepThrough) {
  // One turn is below the float spacing at 1e30, so stepping alone would never end.
  ErrorCapture capture;
  // The float nearest 1e30 is 1000000015047466219876688855040, which is 120 modulo 360.
  EXPECT_EQ(GetNormalizeAngleDeg(1e30f), 120);
  // Infinity has no remainder, so the result is NaN, which needs isnan because it equals nothing,
  // itself included.
  EXPECT_TRUE(std::isnan(GetNormalizeAngleDeg(std::numeric_limits<float>::infinity())));

  int largest = INT_MAX;  // 2147483647 = 127 modulo 360
  NormalizeAngleDeg(&largest);
  EXPECT_EQ(largest, 127);
  int smallest = INT_MIN;  // -2147483648 = -128 modulo 360
  NormalizeAngleDeg(&smallest);
  EXPECT_EQ(smallest, -128);
  // One report for each of the four calls: 1e30, infinity and the two int limits.
  EXPECT_EQ(capture.reports().size(), 4u);
}

// Any whole number of turns is taken off: 7 becomes about 0.717 after one, -20 about -1.150 after
// three.
TEST(NormalizeAngleRad, FoldsIntoMinusPiToPi) {
  struct Case {
    float angle;
    float expected;
  };
  const Case cases[] = {
      {0, 0},
      {kPiF, kPiF},
      {-kPiF, -kPiF},
      {1.5f * kPiF, -0.5f * kPiF},
      {-1.5f * kPiF, 0.5f * kPiF},
      {7, 7 - 2 * kPiF},
      {-20, -20 + 6 * kPiF},
  };
  ErrorCapture capture;
  for (const Case &c : cases) {
    AngleRad a = c.angle;
    NormalizeAngleRad(&a);
    EXPECT_NEAR(a, c.expected, 1e-5) << c.angle;
  }
  EXPECT_TRUE(capture.reports().empty());
}

TEST(Trigonometry, WorksInDegrees) {
  struct Case {
    AngleDeg angle;
    float sin, cos, tan;
  };
  const Case cases[] = {
      {0, 0, 1, 0},
      {30, 0.5f, 0.8660254f, 0.5773503f},
      {45, 0.7071068f, 0.7071068f, 1},
      {-60, -0.8660254f, 0.5f, -1.7320508f},
      {180, 0, -1, 0},
      {-135, -0.7071068f, -0.7071068f, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_NEAR(Sin(c.angle), c.sin, 1e-6);
    EXPECT_NEAR(Cos(c.angle), c.cos, 1e-6);
    EXPECT_NEAR(Tan(c.angle), c.tan, 1e-6);
  }
  // Evaluated in double: the right angle is not pushed off by a float-rounded pi.
  EXPECT_NEAR(Cos(90), 0, 1e-12);
  // Exactly 1, with no tolerance.
  EXPECT_EQ(Sin(90), 1);
}

TEST(Trigonometry, ConvertsBetweenDegreesAndRadians) {
  EXPECT_FLOAT_EQ(Deg2Rad(180), kPiF);
  EXPECT_FLOAT_EQ(Deg2Rad(-90), -kPiF / 2);
  EXPECT_FLOAT_EQ(Rad2Deg(kPiF / 4), 45);
  EXPECT_FLOAT_EQ(Rad2Deg(Deg2Rad(37.5f)), 37.5f);
  EXPECT_EQ(Sqr(-3), 9);
}

// The origin has no direction and must give 0, also with negative zeros, for which the standard
// atan2 would give minus a half turn.
TEST(ATan2, GivesTheDirectionInDegrees) {
  struct Case {
    float y, x;
    AngleDeg expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {-0.0f, -0.0f, 0},
      {1, 0, 90},
      {0, 1, 0},
      {0, -1, 180},
      {-1, 0, -90},
      {1, 1, 45},
      {-1, -1, -135},
      {2, -2, 135},
      // A negative zero y still points at 180, never -180.
      {-0.0f, -1, 180},
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(ATan2(c.y, c.x), c.expected) << "y=" << c.y << " x=" << c.x;
  }
  // Exact here, where the table allows a few units of float rounding.
  EXPECT_EQ(ATan2(1, 0), 90);
  EXPECT_EQ(ATan2(0, -1), 180);
}

// The differences are 3 and 4, so the distance is 5 in either order.
TEST(GetDistance, MeasuresBetweenCoordinatesPassedByPointer) {
  float x1 = 1, y1 = -1, x2 = 4, y2 = 3;
  EXPECT_FLOAT_EQ(GetDistance(&x1, &y1, &x2, &y2), 5);
  EXPECT_FLOAT_EQ(GetDistance(&x2, &y2, &x1, &y1), 5);
  EXPECT_EQ(GetDistance(&x1, &y1, &x1, &y1), 0);
}

}  // namespace
