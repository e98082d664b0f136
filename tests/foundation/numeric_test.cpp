#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "foundation/error_capture.h"

namespace {

TEST(ClosestInt, RoundsHalvesAwayFromZero) {
  const struct {
    float x;
    int expected;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}, {0.4f, 0}, {2.49f, 2}, {-2.51f, -3}, {7.0f, 7}};
  for (const auto &c : cases) EXPECT_EQ(closest_int(c.x), c.expected) << c.x;
}

TEST(ClosestInt, SaturatesOutsideIntRange) {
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

TEST(GeometricSeries, SumAndItsInverses) {
  EXPECT_FLOAT_EQ(SumGeomSeries(1, 0.5f, 3), 1.75f);
  // A ball kicked at 2.7 decaying by 0.94: the inverse functions undo the sum.
  const float sum = SumGeomSeries(2.7f, 0.94f, 10);
  EXPECT_NEAR(SolveForLengthGeomSeries(2.7f, 0.94f, sum), 10, 1e-3);
  EXPECT_NEAR(SolveForFirstTermGeomSeries(0.94f, 10, sum), 2.7f, 1e-4);
}

TEST(GeometricSeries, UnreachableSumGivesMinusOne) {
  ErrorCapture capture;
  EXPECT_EQ(SolveForLengthGeomSeries(1, 0.5f, 3), -1);
  EXPECT_TRUE(capture.reports().empty());
}

TEST(GeometricSeries, NegativeRatioIsReportedUnderItsOldName) {
  ErrorCapture capture;
  SolveForLengthGeomSeries(1, -0.5f, 0.5f);
  EXPECT_EQ(capture.reports(), std::vector<std::string>{"SolveForSumGeomSeries: can't take r < 0"});
}

}  // namespace
