#pragma once

#include "foundation/ray.h"
#include "foundation/types.h"
#include "foundation/vector.h"

// The line A*x + B*y + C = 0. Lines built from points have B = 1 (A is minus the
// slope) or, parallel to the y axis, A = 1 and B = 0.
struct Line {
  float A = 0;
  float B = 0;
  float C = 0;

  // A placeholder to be set by LineFromTwoPoints or LineFromRay.
  Line() = default;
  Line(float a, float b, float c) : A(a), B(b), C(c) {}
  explicit Line(const Ray &r) { LineFromRay(r); }

  void LineFromTwoPoints(const Vector &pt1, const Vector &pt2);
  void LineFromRay(const Ray &r);

  float dist(const Vector &pt) const;
  float dist2(const Vector &pt) const;
  Bool OnLine(const Vector &pt, float buffer) const;

  // Foot of the perpendicular from pt.
  Vector ProjectPoint(const Vector &pt) const;
  // The projection of pt falls between the two end points on the line.
  Bool InBetween(const Vector &pt, const Vector &end1, const Vector &end2) const;
  Vector GetClosestPtInBetween(const Vector &pt, const Vector &end1, const Vector &end2) const;

  float get_y(float x) const;
  float get_x(float y) const;

  Vector intersection(const Line &l) const;
  Bool SameSlope(const Line &l) const;
  // Crossing with r's line, written to *pt unless the lines are parallel; TRUE when
  // the crossing lies ahead of the ray.
  Bool RayIntersection(const Ray &r, Vector *pt) const;

  // The projection of pt1 is strictly nearer to targ_pt than that of pt2.
  Bool IsPtCloserToPtOnLine(const Vector &pt1, const Vector &pt2, const Vector &targ_pt) const;
  // Which side of the line pt is on: above it, or left of a line parallel to y.
  Bool HalfPlaneTest(const Vector &pt) const;
};
