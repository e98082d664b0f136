#pragma once

#include "foundation/types.h"
#include "foundation/vector.h"

// An axis-parallel rectangle. "Top" is the smaller y, so a valid rectangle has
// left < right and top < bottom.
class Rectangle {
 public:
  Rectangle() = default;
  // An empty or inverted rectangle is reported but kept as given.
  Rectangle(float left, float right, float top, float bottom);
  Rectangle(const Vector &center, const Vector &size);

  float LeftX() const { return left_x; }
  float RightX() const { return right_x; }
  float TopY() const { return top_y; }
  float BottomY() const { return bottom_y; }

  Vector TopLeftCorner() const { return Vector(left_x, top_y); }
  Vector TopRightCorner() const { return Vector(right_x, top_y); }
  Vector BottomLeftCorner() const { return Vector(left_x, bottom_y); }
  Vector BottomRightCorner() const { return Vector(right_x, bottom_y); }

  // The border counts as inside.
  Bool IsWithin(const Vector &pt) const;
  // The nearest point of the rectangle to pt.
  Vector AdjustToWithin(Vector pt) const;

  void Print() const;

 private:
  float left_x = 0;
  float right_x = 0;
  float top_y = 0;
  float bottom_y = 0;
};
