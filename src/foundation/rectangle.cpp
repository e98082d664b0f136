/*
 * Tests points against an axis-parallel rectangle and clamps them into it. Both rely on the corner
 * order that the four-number constructor checks, with y growing from top to bottom.
 */
#include "foundation/rectangle.h"

#include <cstdio>

#include "foundation/diagnostics.h"

Rectangle::Rectangle(float left, float right, float top, float bottom)
    : left_x(left), right_x(right), top_y(top), bottom_y(bottom) {
  if (left >= right) my_error("width must be positive");
  if (top >= bottom) my_error("height must be positive");
}

Rectangle::Rectangle(const Vector &center, const Vector &size)
    : left_x(center.x - size.x / 2),
      right_x(center.x + size.x / 2),
      top_y(center.y - size.y / 2),
      bottom_y(center.y + size.y / 2) {}

Bool Rectangle::IsWithin(const Vector &pt) const {
  const bool inside = left_x <= pt.x && pt.x <= right_x && top_y <= pt.y && pt.y <= bottom_y;
  return inside ? TRUE : FALSE;
}

Vector Rectangle::AdjustToWithin(Vector pt) const {
  // The order of the clamps decides the result for an inverted rectangle.
  if (pt.y < top_y) pt.y = top_y;
  if (pt.y > bottom_y) pt.y = bottom_y;
  if (pt.x > right_x) pt.x = right_x;
  // Being the last clamp in x, this makes left_x win when left_x exceeds right_x; in y the later
  // clamp makes bottom_y win.
  if (pt.x < left_x) pt.x = left_x;
  return pt;
}

void Rectangle::Print() const {
  std::printf("RECTANGLE:  x = %.1f to %.1f   y = %.1f to %.1f\n", left_x, right_x, top_y,
              bottom_y);
}
