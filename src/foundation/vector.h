#pragma once

#include "foundation/angles.h"
#include "foundation/types.h"

// A point or displacement on the field, in metres. Directions are in degrees:
// 0 along +x, +90 along +y.
struct Vector {
  float x = 0;
  float y = 0;

  constexpr Vector() = default;
  constexpr Vector(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector operator-() const { return Vector(-x, -y); }
  constexpr Vector operator+(const Vector &v) const { return Vector(x + v.x, y + v.y); }
  constexpr Vector operator-(const Vector &v) const { return Vector(x - v.x, y - v.y); }
  constexpr Vector operator*(float f) const { return Vector(x * f, y * f); }
  constexpr Vector operator/(float f) const { return Vector(x / f, y / f); }

  // Sets both components.
  constexpr Vector &operator=(float f) {
    x = y = f;
    return *this;
  }
  constexpr Vector &operator+=(const Vector &v) { return *this = *this + v; }
  constexpr Vector &operator-=(const Vector &v) { return *this = *this - v; }
  constexpr Vector &operator*=(float f) { return *this = *this * f; }
  constexpr Vector &operator/=(float f) { return *this = *this / f; }

  // Exact comparison: positions computed along different paths rarely compare equal.
  constexpr bool operator==(const Vector &v) const { return x == v.x && y == v.y; }
  constexpr bool operator!=(const Vector &v) const { return !(*this == v); }

  float mod() const;
  constexpr float mod2() const { return x * x + y * y; }
  float dist(const Vector &v) const { return (*this - v).mod(); }
  constexpr float dist2(const Vector &v) const { return (*this - v).mod2(); }
  AngleDeg dir() const { return ATan2(y, x); }

  // Same direction, the given length; the zero vector stays zero.
  Vector SetLength(float len) const;
  Vector Normalize() const { return SetLength(1); }
  Vector rotate(AngleDeg ang) const;

  // Position in a frame placed at orig and turned by ang, and back.
  Vector Global2Relative(const Vector &orig, AngleDeg ang) const;
  Vector Relative2Global(const Vector &orig, AngleDeg ang) const;

  constexpr Bool InFrontOf(float x0) const { return x > x0 ? TRUE : FALSE; }
  constexpr Bool Behind(float x0) const { return x < x0 ? TRUE : FALSE; }
};

constexpr Vector operator*(float f, const Vector &v) { return v * f; }

Vector Polar2Vector(float mod, AngleDeg ang);
