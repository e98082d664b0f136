#include "foundation/ray.h"

#include <cmath>
#include <utility>

#include "foundation/angles.h"
#include "foundation/diagnostics.h"

namespace {

constexpr float kZeroLength = 0.001f;
constexpr float kOnRayTolerance = 0.001f;
constexpr AngleDeg kRightDirTolerance = 10;

}  // namespace

Ray::Ray(const Vector &orig, const Vector &vel) : origin(orig), direction(1, 0) {
  if (std::fabs(vel.x) < kZeroLength && std::fabs(vel.y) < kZeroLength) {
    my_error("Ray: dir can not be zero");
  } else {
    direction = vel.Normalize();
  }
}

Bool Ray::OnRay(const Vector &pt) const {
  const Vector d = pt - origin;
  const float offset = Sin(d.dir() - direction.dir()) * d.mod();
  return std::fabs(offset) < kOnRayTolerance ? TRUE : FALSE;
}

Bool Ray::InRightDir(const Vector &pt) const {
  const AngleDeg off = GetNormalizeAngleDeg((pt - origin).dir() - direction.dir());
  return std::fabs(off) < kRightDirTolerance ? TRUE : FALSE;
}

int Ray::CircleIntersect(float rad, const Vector &center, Vector *sol1, Vector *sol2) const {
  // |origin + t * direction - center| = rad, a quadratic in t.
  const Vector rel = origin - center;
  const float a = direction.mod2();
  const float b = 2 * (rel.x * direction.x + rel.y * direction.y);
  const float c = rel.mod2() - rad * rad;
  const float disc = b * b - 4 * a * c;
  if (disc < 0) return 0;

  const float root = std::sqrt(disc);
  float t1 = (root - b) / (2 * a);
  float t2 = (-b - root) / (2 * a);
  if (t1 > t2) std::swap(t1, t2);

  if (t1 > 0) {
    if (t2 > 0) {
      *sol1 = origin + direction * t1;
      *sol2 = origin + direction * t2;
      return 2;
    }
    // Ordered roots disagree in sign only when one is NaN (overflowed input).
    my_error("RayCircleIntersect: weird roots");
    return 0;
  }
  if (t2 > 0) {  // the origin is inside the circle: only the forward crossing
    *sol1 = origin + direction * t2;
    return 1;
  }
  return 0;  // the circle lies behind the ray
}
