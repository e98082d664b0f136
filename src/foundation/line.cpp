/*
 * Builds lines from points or rays and answers distance, projection, crossing and side queries on
 * them. Building through two points leaves B at 1 or at exactly 0, and get_y, get_x and
 * HalfPlaneTest branch on such exact zeros. The segment queries report end points that are off the
 * line, then decide by where the projection falls. Faulty input is reported through my_error and a
 * value still comes back.
 */
#include "foundation/line.h"

#include <cmath>

#include "foundation/diagnostics.h"

namespace {

constexpr float kSameCoordinate = 0.001f;
constexpr float kSameSlope = 0.001f;
// How far the end points given to the segment queries may be off the line.
constexpr float kEndPointBuffer = 1.0f;

void check_end_points(const Line &line, const Vector &end1, const Vector &end2) {
  if (!line.OnLine(end1, kEndPointBuffer) || !line.OnLine(end2, kEndPointBuffer))
    my_error("Line::InBetween: passed in points that weren't on line");
}

// On a line, a point lies between two ends exactly when it is no farther from either end than they
// are from each other. Squared distances compare the same way without roots, and the ends
// themselves count as between.
bool projection_in_between(const Line &line, const Vector &pt, const Vector &end1,
                           const Vector &end2) {
  const Vector proj = line.ProjectPoint(pt);
  const float span2 = end1.dist2(end2);
  return proj.dist2(end1) <= span2 && proj.dist2(end2) <= span2;
}

}  // namespace

void Line::LineFromTwoPoints(const Vector &pt1, const Vector &pt2) {
  const float dx = pt2.x - pt1.x;
  // A nearly vertical pair would make the slope huge, so it becomes x = constant. Coinciding
  // points are reported and also end up here, as the vertical through pt2.
  if (std::fabs(dx) < kSameCoordinate) {
    if (std::fabs(pt2.y - pt1.y) < kSameCoordinate)
      my_error("LineFromTwoPoints: points can not be the same!");
    A = 1;
    B = 0;
  } else {
    A = -(pt2.y - pt1.y) / dx;
    B = 1;
  }
  // Solved at pt2: for (0, 0) and (2, 4), A = -2, B = 1 and C = -(-4 + 4) = 0.
  C = -(A * pt2.x + B * pt2.y);
}

void Line::LineFromRay(const Ray &r) {
  if (std::fabs(r.direction.y) < kSameCoordinate && std::fabs(r.direction.x) < kSameCoordinate)
    my_error("LineFromRay: dir can not be zero");
  LineFromTwoPoints(r.origin, r.origin + r.direction);
}

float Line::dist(const Vector &pt) const {
  return std::fabs(A * pt.x + B * pt.y + C) / std::sqrt(A * A + B * B);
}

float Line::dist2(const Vector &pt) const { return Sqr(A * pt.x + B * pt.y + C) / (A * A + B * B); }

Bool Line::OnLine(const Vector &pt, float buffer) const {
  return dist2(pt) < Sqr(buffer) ? TRUE : FALSE;
}

Vector Line::ProjectPoint(const Vector &pt) const {
  const float n = A * A + B * B;
  // Dividing by n lets A and B have any common scale. For y = x (A = -1, B = 1, C = 0) the point
  // (2, 0) gives n = 2 and lands on (1, 1).
  return Vector((B * B * pt.x - A * B * pt.y - A * C) / n,
                (A * A * pt.y - A * B * pt.x - B * C) / n);
}

Bool Line::InBetween(const Vector &pt, const Vector &end1, const Vector &end2) const {
  check_end_points(*this, end1, end2);
  return projection_in_between(*this, pt, end1, end2) ? TRUE : FALSE;
}

Vector Line::GetClosestPtInBetween(const Vector &pt, const Vector &end1, const Vector &end2) const {
  // Checked once here: going through InBetween would report the same fault twice.
  check_end_points(*this, end1, end2);
  if (projection_in_between(*this, pt, end1, end2)) return ProjectPoint(pt);
  return end1.dist2(pt) < end2.dist2(pt) ? end1 : end2;
}

float Line::get_y(float x) const {
  if (B == 0) {
    my_error("can't get y");
    return 0;
  }
  return (-A * x - C) / B;
}

float Line::get_x(float y) const {
  if (A == 0) {
    my_error("can't get x");
    return 0;
  }
  return (-B * y - C) / A;
}

Vector Line::intersection(const Line &l) const {
  const float det = l.A * B - A * l.B;
  // With B = 1 in both lines, det is the difference of their slopes; near zero the division below
  // would blow up, so the zero vector is returned instead.
  if (std::fabs(det) < kSameSlope) {
    my_error("Lines have same slope");
    return Vector();
  }
  return Vector((l.B * C - B * l.C) / det, (l.C * A - l.A * C) / det);
}

Bool Line::SameSlope(const Line &l) const {
  return std::fabs(A * l.B - B * l.A) < kSameSlope ? TRUE : FALSE;
}

Bool Line::RayIntersection(const Ray &r, Vector *pt) const {
  const Line ray_line(r);
  // This uses the same tolerance as intersection, so parallel lines leave here without a report
  // and with *pt untouched.
  if (SameSlope(ray_line)) return FALSE;
  *pt = intersection(ray_line);
  return r.InRightDir(*pt);
}

Bool Line::IsPtCloserToPtOnLine(const Vector &pt1, const Vector &pt2, const Vector &targ_pt) const {
  if (!OnLine(targ_pt, kEndPointBuffer)) my_error("IsPtCloserToPtOnLine: targ_pt not on line");
  return ProjectPoint(pt1).dist2(targ_pt) < ProjectPoint(pt2).dist2(targ_pt) ? TRUE : FALSE;
}

Bool Line::HalfPlaneTest(const Vector &pt) const {
  if (B == 0) return pt.x < -C / A ? TRUE : FALSE;
  return pt.y > get_y(pt.x) ? TRUE : FALSE;
}
