/*
 * Checks a rectangle given by its four sides, with y growing downwards so that top is the smaller
 * value. The constructor reports a width or height that is not positive but stores the sides
 * unchanged, and the queries work on whatever was stored. Points are compared exactly, since
 * clamping takes over a stored side as it is.
 */
#include "foundation/rectangle.h"

#include <gtest/gtest.h>

#include <string>

#include "support/error_capture.h"

namespace {

const Rectangle kField(-52.5f, 52.5f, -34, 34);

TEST(Rectangle, KeepsItsSidesAndCorners) {
  ErrorCapture capture;
  // The sides go in as left, right, top, bottom, not as two corners.
  const Rectangle r(-1, 3, -2, 5);
  EXPECT_TRUE(capture.reports().empty());
  EXPECT_EQ(r.LeftX(), -1);
  EXPECT_EQ(r.RightX(), 3);
  EXPECT_EQ(r.TopY(), -2);
  EXPECT_EQ(r.BottomY(), 5);
  EXPECT_EQ(r.TopLeftCorner(), Vector(-1, -2));
  EXPECT_EQ(r.TopRightCorner(), Vector(3, -2));
  EXPECT_EQ(r.BottomLeftCorner(), Vector(-1, 5));
  EXPECT_EQ(r.BottomRightCorner(), Vector(3, 5));

  // The reports are not read again after this, so whether an empty rectangle raises one is left
  // open.
  const Rectangle empty;
  EXPECT_EQ(empty.TopLeftCorner(), Vector());
  EXPECT_EQ(empty.BottomRightCorner(), Vector());
}

TEST(Rectangle, FromCentreAndSize) {
  // Half the size goes to either side of the centre: x runs from 1 - 2 to 1 + 2 and y from 2 - 3
  // to 2 + 3.
  const Rectangle r(Vector(1, 2), Vector(4, 6));
  EXPECT_EQ(r.TopLeftCorner(), Vector(-1, -1));
  EXPECT_EQ(r.BottomRightCorner(), Vector(3, 5));
}

TEST(Rectangle, ReportsAnEmptyOrInvertedShapeButKeepsIt) {
  struct Case {
    float left, right, top, bottom;
    Reports reports;
  };
  // Zero counts as not positive. When both are wrong, the width is reported first.
  const Case cases[] = {
      {1, 1, 0, 2, {"width must be positive"}},
      {0, 2, 3, 3, {"height must be positive"}},
      {2, 1, 5, 4, {"width must be positive", "height must be positive"}},
  };
  for (const Case &c : cases) {
    ErrorCapture capture;
    const Rectangle r(c.left, c.right, c.top, c.bottom);
    EXPECT_EQ(capture.reports(), c.reports);
    EXPECT_EQ(r.TopLeftCorner(), Vector(c.left, c.top));
    EXPECT_EQ(r.BottomRightCorner(), Vector(c.right, c.bottom));
  }
}

TEST(Rectangle, IsWithinIncludesTheBorder) {
  struct Case {
    Vector pt;
    Bool within;
  };
  const Case cases[] = {
      {Vector(0, 0), TRUE},       {Vector(52.5f, 0), TRUE},   {Vector(-52.5f, 10), TRUE},
      {Vector(10, -34), TRUE},    {Vector(10, 34), TRUE},     {Vector(52.5f, 34), TRUE},
      {Vector(52.6f, 0), FALSE},  {Vector(-52.6f, 0), FALSE}, {Vector(0, 34.1f), FALSE},
      {Vector(0, -34.1f), FALSE}, {Vector(60, 40), FALSE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(kField.IsWithin(c.pt), c.within) << c.pt.x << "," << c.pt.y;
  }
}

TEST(Rectangle, AdjustToWithinClampsOntoTheNearestBorder) {
  struct Case {
    Vector pt, expected;
  };
  const Case cases[] = {
      {Vector(10, -5), Vector(10, -5)},        {Vector(60, 40), Vector(52.5f, 34)},
      {Vector(-60, -40), Vector(-52.5f, -34)}, {Vector(-60, 40), Vector(-52.5f, 34)},
      {Vector(60, -40), Vector(52.5f, -34)},   {Vector(0, 50), Vector(0, 34)},
      {Vector(0, -50), Vector(0, -34)},        {Vector(70, 3), Vector(52.5f, 3)},
      {Vector(-70, 3), Vector(-52.5f, 3)},     {Vector(52.5f, -34), Vector(52.5f, -34)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(kField.AdjustToWithin(c.pt), c.expected) << c.pt.x << "," << c.pt.y;
  }
}

TEST(Rectangle, AdjustToWithinOnAnInvertedShapeEndsOnBottomAndLeft) {
  // The y clamp to bottom and the x clamp to left come last, so they win.
  ErrorCapture capture;
  const Rectangle inverted(4, -4, 2, -2);
  // x goes to right, -4, and then to left, 4; y goes to top, 2, and then to bottom, -2.
  EXPECT_EQ(inverted.AdjustToWithin(Vector(0, 0)), Vector(4, -2));
}

TEST(Rectangle, PrintsItsExtent) {
  // Print writes to stdout, so the capture must start before it; reading the captured text ends
  // the capture.
  testing::internal::CaptureStdout();
  kField.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "RECTANGLE:  x = -52.5 to 52.5   y = -34.0 to 34.0\n");
}

}  // namespace
