/*
 * Checks a line held as A*x + B*y + C = 0, from how it is built to the questions asked of it.
 * Lines built from two points or a ray come out with B = 1, or with A = 1 and B = 0 when vertical,
 * while lines given by their coefficients stay as given. Faulty input is reported and still
 * answered, so where reports matter an ErrorCapture is opened before the call and both the result
 * and the reports are compared.
 */
#include "foundation/line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/error_capture.h"

namespace {

void ExpectNear(const Vector &actual, const Vector &expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

Line Through(const Vector &pt1, const Vector &pt2) {
  Line l;
  l.LineFromTwoPoints(pt1, pt2);
  return l;
}

// Built before the test bodies run and outside their captures, so the points must be far enough
// apart to raise no report.
const Line kDiagonal = Through(Vector(0, 0), Vector(1, 1));  // y = x
const Line kXAxis = Through(Vector(0, 0), Vector(10, 0));
const Line kVertical = Through(Vector(3, -1), Vector(3, 4));  // x = 3

TEST(Line, FromTwoPointsIsNormalised) {
  struct Case {
    const char *name;
    Vector pt1, pt2;
    float A, B, C;
    Reports reports;
  };
  // The sloped case has slope (5 - 1) / (2 - 0) = 2, so y = 2x + 1 becomes -2x + y - 1 = 0. Points
  // that coincide within the tolerance still yield a line, the vertical one through pt2.
  const Case cases[] = {
      {"sloped", Vector(0, 1), Vector(2, 5), -2, 1, -1, {}},
      {"horizontal", Vector(-3, 4), Vector(5, 4), 0, 1, -4, {}},
      // x differs by less than the tolerance: the line is x = pt2.x, and that is no fault.
      {"vertical", Vector(3, 0), Vector(3.0005f, 7), 1, 0, -3.0005f, {}},
      {"same point",
       Vector(2, 2),
       Vector(2.0002f, 1.9995f),
       1,
       0,
       -2.0002f,
       {"LineFromTwoPoints: points can not be the same!"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture capture;
    const Line l = Through(c.pt1, c.pt2);
    EXPECT_FLOAT_EQ(l.A, c.A);
    EXPECT_EQ(l.B, c.B);
    EXPECT_FLOAT_EQ(l.C, c.C);
    EXPECT_EQ(capture.reports(), c.reports);
  }
}

TEST(Line, FromRayRunsAlongTheRay) {
  const Line l(Ray(Vector(1, 1), Vector(2, 2)));
  EXPECT_FLOAT_EQ(l.A, -1);
  EXPECT_FLOAT_EQ(l.B, 1);
  // C is compared with an absolute tolerance because a float comparison in units of the last place
  // leaves next to no room around zero.
  EXPECT_NEAR(l.C, 0, 1e-6);

  const Line explicit_form(2, 3, 4);
  EXPECT_EQ(explicit_form.A, 2);
  EXPECT_EQ(explicit_form.B, 3);
  EXPECT_EQ(explicit_form.C, 4);
}

TEST(Line, FromRayReportsAZeroDirection) {
  // The constructor never leaves a zero direction, but the field is open to change.
  Ray r(Vector(2, 3), Vector(1, 0));
  r.direction = Vector();
  ErrorCapture capture;
  // With no direction, both points of the line fall on the origin (2, 3), so the two-point step
  // reports too and falls back to the vertical line x = 2.
  const Line l(r);
  EXPECT_EQ(capture.reports(), (Reports{"LineFromRay: dir can not be zero",
                                        "LineFromTwoPoints: points can not be the same!"}));
  EXPECT_EQ(l.A, 1);
  EXPECT_EQ(l.B, 0);
  EXPECT_EQ(l.C, -2);
}

TEST(Line, MeasuresDistanceToPoints) {
  EXPECT_FLOAT_EQ(kDiagonal.dist(Vector(2, 0)), std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(kDiagonal.dist2(Vector(2, 0)), 2);
  EXPECT_FLOAT_EQ(kDiagonal.dist(Vector(-1, 1)), std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(kVertical.dist(Vector(-2, 9)), 5);
  EXPECT_EQ(kVertical.dist2(Vector(3, 9)), 0);
  // Not normalised lines measure the same.
  EXPECT_FLOAT_EQ(Line(0, 2, -8).dist(Vector(5, 1)), 3);

  EXPECT_EQ(kDiagonal.OnLine(Vector(2, 0), 1.5f), TRUE);   // 2 < 2.25
  EXPECT_EQ(kDiagonal.OnLine(Vector(2, 0), 1.4f), FALSE);  // 2 >= 1.96
  EXPECT_EQ(kDiagonal.OnLine(Vector(2, 2), 0.01f), TRUE);
}

TEST(Line, ProjectsPointsOntoTheLine) {
  ExpectNear(kDiagonal.ProjectPoint(Vector(2, 0)), Vector(1, 1));
  ExpectNear(kDiagonal.ProjectPoint(Vector(-3, -3)), Vector(-3, -3));
  ExpectNear(kVertical.ProjectPoint(Vector(5, 7)), Vector(3, 7));
  // The line is y = 2 - x/2 and its perpendicular through the origin is y = 2x; they meet where
  // 2.5x = 2, at (0.8, 1.6).
  ExpectNear(Through(Vector(0, 2), Vector(4, 0)).ProjectPoint(Vector(0, 0)), Vector(0.8f, 1.6f));
}

TEST(Line, InBetweenComparesTheProjectionWithTheEnds) {
  const Vector end1(0, 0), end2(10, 0);
  struct Case {
    Vector pt;
    Bool between;
  };
  const Case cases[] = {
      {Vector(5, 3), TRUE}, {Vector(10, -4), TRUE},  // the ends belong to the segment
      {Vector(0, 0), TRUE}, {Vector(-1, 2), FALSE}, {Vector(10.01f, 0), FALSE},
  };
  ErrorCapture capture;
  for (const Case &c : cases) {
    EXPECT_EQ(kXAxis.InBetween(c.pt, end1, end2), c.between) << c.pt.x << "," << c.pt.y;
    // Swapping the ends must not change the answer, so callers need not sort them.
    EXPECT_EQ(kXAxis.InBetween(c.pt, end2, end1), c.between) << c.pt.x << "," << c.pt.y;
  }
  EXPECT_TRUE(capture.reports().empty());
}

TEST(Line, InBetweenReportsEndsOffTheLineAndGoesOn) {
  // One end of each pair lies 1.5 or 2 from the axis, and the answer is still worked out from the
  // pair. The tie case of the next test has ends 0.5 off and expects no report, so the tolerance
  // must stay between 0.5 and 1.5.
  const Vector ends[][2] = {{Vector(0, 1.5f), Vector(10, 0)}, {Vector(0, 0), Vector(10, -2)}};
  for (const auto &e : ends) {
    ErrorCapture capture;
    EXPECT_EQ(kXAxis.InBetween(Vector(5, 0), e[0], e[1]), TRUE);
    EXPECT_EQ(capture.reports(), Reports{"Line::InBetween: passed in points that weren't on line"});
  }
}

TEST(Line, ClosestPointInBetweenIsTheProjectionOrTheNearerEnd) {
  struct Case {
    const char *name;
    Vector pt, end1, end2, expected;
  };
  const Case cases[] = {
      {"between", Vector(5, 3), Vector(0, 0), Vector(10, 0), Vector(5, 0)},
      {"beyond end1", Vector(-3, 1), Vector(0, 0), Vector(10, 0), Vector(0, 0)},
      {"beyond end2", Vector(14, -1), Vector(0, 0), Vector(10, 0), Vector(10, 0)},
      // Both ends equally far and the projection outside them: end2 wins the tie.
      {"tie", Vector(5, 0), Vector(0, 0.5f), Vector(0, -0.5f), Vector(0, -0.5f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture capture;
    ExpectNear(kXAxis.GetClosestPtInBetween(c.pt, c.end1, c.end2), c.expected);
    EXPECT_TRUE(capture.reports().empty());
  }
}

TEST(Line, ClosestPointInBetweenReportsEndsOffTheLineOnce) {
  ErrorCapture capture;
  // The point is about 10.4 from (10, 3) and 20 from (0, 0). The nearer end is returned as given,
  // not moved onto the axis.
  ExpectNear(kXAxis.GetClosestPtInBetween(Vector(20, 0), Vector(0, 0), Vector(10, 3)),
             Vector(10, 3));
  EXPECT_EQ(capture.reports(), Reports{"Line::InBetween: passed in points that weren't on line"});
}

TEST(Line, SolvesForACoordinate) {
  const Line horizontal = Through(Vector(-3, 4), Vector(5, 4));
  ErrorCapture capture;
  EXPECT_FLOAT_EQ(kDiagonal.get_y(3), 3);
  EXPECT_FLOAT_EQ(kDiagonal.get_x(-2), -2);
  EXPECT_FLOAT_EQ(Line(1, 2, -4).get_y(2), 1);
  EXPECT_FLOAT_EQ(kVertical.get_x(100), 3);
  EXPECT_FLOAT_EQ(horizontal.get_y(100), 4);
  EXPECT_TRUE(capture.reports().empty());

  // The 0 could also be a true coordinate, so only the report tells that there is no answer.
  EXPECT_EQ(kVertical.get_y(1), 0);
  EXPECT_EQ(capture.reports(), Reports{"can't get y"});
  capture.clear();
  // The horizontal line holds A = -0, which still has no x to give.
  EXPECT_EQ(horizontal.get_x(1), 0);
  EXPECT_EQ(capture.reports(), Reports{"can't get x"});
}

TEST(Line, IntersectsOtherLines) {
  struct Case {
    const char *name;
    Line l1, l2;
    Vector expected;
  };
  const Case cases[] = {
      {"diagonal and vertical", kDiagonal, kVertical, Vector(3, 3)},
      {"crossing diagonals", kDiagonal, Through(Vector(0, 4), Vector(4, 0)), Vector(2, 2)},
      {"axis and vertical", kXAxis, kVertical, Vector(3, 0)},
      {"general forms", Line(1, 2, -4), Line(3, -1, -5), Vector(2, 1)},
  };
  ErrorCapture capture;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(c.l1.intersection(c.l2), c.expected);
    ExpectNear(c.l2.intersection(c.l1), c.expected);
    EXPECT_EQ(c.l1.SameSlope(c.l2), FALSE);
  }
  EXPECT_TRUE(capture.reports().empty());
}

TEST(Line, ParallelLinesHaveNoIntersection) {
  const Line shifted = Through(Vector(0, 1), Vector(1, 2));  // y = x + 1
  EXPECT_EQ(kDiagonal.SameSlope(shifted), TRUE);
  // 2x + 5 = 0 is as vertical as x = 3 though its A differs, so slopes are compared and not raw
  // coefficients.
  EXPECT_EQ(kVertical.SameSlope(Line(2, 0, 5)), TRUE);
  ErrorCapture capture;
  // Lines can also truly cross at (0, 0), so a caller has to ask SameSlope to tell the two apart.
  EXPECT_EQ(kDiagonal.intersection(shifted), Vector(0, 0));
  EXPECT_EQ(capture.reports(), Reports{"Lines have same slope"});
}

TEST(Line, RayIntersectionTellsWhetherTheCrossingIsAhead) {
  const Vector unset(-99, -99);
  struct Case {
    const char *name;
    Ray r;
    Bool ahead;
    Vector pt;
  };
  // Against the line x = 3.
  const Case cases[] = {
      {"towards", Ray(Vector(0, 0), Vector(1, 0)), TRUE, Vector(3, 0)},
      {"slanted towards", Ray(Vector(0, 0), Vector(1, 1)), TRUE, Vector(3, 3)},
      {"away", Ray(Vector(0, 0), Vector(-1, 0)), FALSE, Vector(3, 0)},
      {"parallel", Ray(Vector(0, 0), Vector(0, 1)), FALSE, unset},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ErrorCapture capture;
    // The point is preset so that the parallel case can show it was not written. In the away case
    // the crossing (3, 0) is written although the answer is FALSE, so a filled point is no sign of
    // a hit.
    Vector pt = unset;
    EXPECT_EQ(kVertical.RayIntersection(c.r, &pt), c.ahead);
    ExpectNear(pt, c.pt);
    EXPECT_TRUE(capture.reports().empty());
  }
}

TEST(Line, ComparesProjectedDistancesToATarget) {
  const Vector targ(0, 0);
  ErrorCapture capture;
  // Projected onto the axis the points are (1, 0) and (-2, 0), at 1 and 2 from the target; their
  // heights of 5 and -1 play no part.
  EXPECT_EQ(kXAxis.IsPtCloserToPtOnLine(Vector(1, 5), Vector(-2, -1), targ), TRUE);
  EXPECT_EQ(kXAxis.IsPtCloserToPtOnLine(Vector(-2, -1), Vector(1, 5), targ), FALSE);
  // Equal projections: not strictly nearer.
  EXPECT_EQ(kXAxis.IsPtCloserToPtOnLine(Vector(1, 5), Vector(1, -3), targ), FALSE);
  EXPECT_TRUE(capture.reports().empty());

  // Off the line the target is reported, and its own projection is not used.
  EXPECT_EQ(kXAxis.IsPtCloserToPtOnLine(Vector(1, 0), Vector(-2, 0), Vector(0, 3)), TRUE);
  EXPECT_EQ(capture.reports(), Reports{"IsPtCloserToPtOnLine: targ_pt not on line"});
}

TEST(Line, HalfPlaneTestTellsTheSides) {
  struct Case {
    Line l;
    Vector pt;
    Bool side;
  };
  // Above the diagonal y - x is positive, but left of the vertical line x - 3 is negative, and
  // both count as TRUE. The sign of the equation alone therefore does not settle the side, and a
  // point on the line is FALSE for both.
  const Case cases[] = {
      {kDiagonal, Vector(0, 1), TRUE},   // above
      {kDiagonal, Vector(1, 0), FALSE},  // below
      {kDiagonal, Vector(2, 2), FALSE},  // on the line
      {kVertical, Vector(2, 0), TRUE},   // left
      {kVertical, Vector(4, 0), FALSE},  // right
      {kVertical, Vector(3, 0), FALSE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.l.HalfPlaneTest(c.pt), c.side) << c.pt.x << "," << c.pt.y;
  }
}

}  // namespace
