/*
 * Checks rounding to int, integer powers and geometric sums, together with the functions that
 * solve such a sum for its length or first term. Both inverses are tested on a sum made by
 * SumGeomSeries itself, and extreme powers guard the range and the cost of Exp.
 */
#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "support/error_capture.h"

namespace {

TEST(ClosestInt, RoundsHalvesAwayFromZero) {
  const struct {
    float x;
    int expected;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}, {0.4f, 0}, {2.49f, 2}, {-2.51f, -3}, {7.0f, 7}};
  for (const auto &c : cases) EXPECT_EQ(closest_int(c.x), c.expected) << c.x;
}

TEST(ClosestInt, SaturatesOutsideIntRange) {
  // Converting a float outside the range of int, or a NaN, is undefined in C++, so these values
  // must be caught before the cast.
  EXPECT_EQ(closest_int(1e20f), INT_MAX);
  EXPECT_EQ(closest_int(-1e20f), INT_MIN);
  EXPECT_EQ(closest_int(std::numeric_limits<float>::infinity()), INT_MAX);
  EXPECT_EQ(closest_int(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Exp, MultipliesOutIntegerPowers) {
  EXPECT_FLOAT_EQ(Exp(2, -2), 0.25f);
  EXPECT_FLOAT_EQ(Exp(2, 0), 1);
  EXPECT_FLOAT_EQ(Exp(0.94f, 3), 0.94f * 0.94f * 0.94f);
  EXPECT_FLOAT_EQ(Exp(-3, 3), -27);
}

// A damaged message can imply any power: the work stays bounded, and past the factors
// multiplied out the closed form goes on where they stop, to float precision.
TEST(Exp, AnyPowerAtOnce) {
  const struct {
    float base;
    int n;
    float expected;
  } cases[] = {
      {0.94f, INT_MAX, 0}, {1, INT_MAX, 1},      {-1, INT_MAX, -1},          {2, INT_MIN, 0},
      {1, INT_MIN, 1},     {0.9f, 100000000, 0}, {1.0001f, 2000, 1.221431f}, {0.5f, -3, 8}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(Exp(c.base, c.n), c.expected) << c.base << "^" << c.n;
  for (const float base : {0.94f, 0.9f, 0.6f, 1.06f}) {
    // Neighbouring powers must differ by the factor base; if the switch to the closed form falls
    // within this window, a jump there would show up as a wrong ratio.
    for (int n = 95; n <= 105; ++n) {
      EXPECT_NEAR(Exp(base, n + 1) / Exp(base, n), base, base * 1e-5f) << base << "^" << n;
      EXPECT_NEAR(Exp(base, -n - 1) * base / Exp(base, -n), 1, 1e-5f) << base << "^" << -n;
    }
  }
  // The power has vanished by then, leaving the limit 1 / 0.06, about 16.67.
  EXPECT_FLOAT_EQ(SumGeomSeries(1, 0.94f, INT_MAX), 1 / (1 - 0.94f));
}

TEST(GeometricSeries, SumAndItsInverses) {
  EXPECT_FLOAT_EQ(SumGeomSeries(1, 0.5f, 3), 1.75f);
  // A ball kicked at 2.7 decaying by 0.94: the inverse functions undo the sum.
  const float sum = SumGeomSeries(2.7f, 0.94f, 10);
  EXPECT_NEAR(SolveForLengthGeomSeries(2.7f, 0.94f, sum), 10, 1e-3);
  EXPECT_NEAR(SolveForFirstTermGeomSeries(0.94f, 10, sum), 2.7f, 1e-4);
}

TEST(GeometricSeries, UnreachableSumGivesMinusOne) {
  ErrorCapture capture;
  // 1 + 0.5 + 0.25 + ... stays below 2, so no length gives 3. That is an answer and not a fault,
  // hence no report.
  EXPECT_EQ(SolveForLengthGeomSeries(1, 0.5f, 3), -1);
  EXPECT_TRUE(capture.reports().empty());
}

TEST(GeometricSeries, NegativeRatioIsReportedUnderItsOldName) {
  ErrorCapture capture;
  SolveForLengthGeomSeries(1, -0.5f, 0.5f);
  EXPECT_EQ(capture.reports(), std::vector<std::string>{"SolveForSumGeomSeries: can't take r < 0"});
}

}  // namespace
