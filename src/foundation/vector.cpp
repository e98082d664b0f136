#include "foundation/vector.h"

#include <cmath>

float Vector::mod() const {
  // Squares summed in double neither overflow nor lose the small component.
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

Vector Vector::SetLength(float len) const {
  const float length = mod();
  // No direction to keep: stay at zero rather than spread NaN through the model.
  if (length == 0) return Vector();
  return *this * (len / length);
}

Vector Vector::rotate(AngleDeg ang) const {
  const float length = mod();
  const AngleDeg turned = dir() + ang;
  return Vector(length * Cos(turned), length * Sin(turned));
}

Vector Vector::Global2Relative(const Vector &orig, AngleDeg ang) const {
  return (*this - orig).rotate(-ang);
}

Vector Vector::Relative2Global(const Vector &orig, AngleDeg ang) const {
  return rotate(ang) + orig;
}

Vector Polar2Vector(float mod, AngleDeg ang) { return Vector(mod * Cos(ang), mod * Sin(ang)); }
