#pragma once

#include "foundation/types.h"
#include "foundation/vector.h"

// A half-line from origin along a unit direction.
struct Ray {
  Vector origin;
  Vector direction;

  // A direction too short to have one is reported and replaced by +x.
  Ray(const Vector &orig, const Vector &vel);

  // Within 0.001 of the supporting line, on either side of the origin.
  Bool OnRay(const Vector &pt) const;
  // pt lies ahead, within 10 degrees of the direction.
  Bool InRightDir(const Vector &pt) const;

  // Writes the crossings with the circle ahead of the origin, nearer first, and
  // returns how many were written (0 to 2).
  int CircleIntersect(float rad, const Vector &center, Vector *sol1, Vector *sol2) const;
};
