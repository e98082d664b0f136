#include "foundation/angles.h"

#include <cmath>

#include "foundation/diagnostics.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kHugeAngle = 5000;

double deg_to_rad_precise(float deg) { return deg * kPi / 180.0; }

template <typename T>
T fold(T ang, T half_turn, T turn) {
  while (ang > half_turn) ang -= turn;
  while (ang < -half_turn) ang += turn;
  return ang;
}

// Stepping a float like 1e30 by one turn does not change it, so a huge angle is
// first reduced with fmod (exact) or the loop would never end.
AngleDeg fold_deg(AngleDeg ang) {
  if (std::fabs(ang) > kHugeAngle) ang = std::fmod(ang, 360.0f);
  return fold(ang, 180.0f, 360.0f);
}

}  // namespace

float Deg2Rad(float x) { return static_cast<float>(deg_to_rad_precise(x)); }
float Rad2Deg(float x) { return static_cast<float>(x * 180.0 / kPi); }

float Sin(AngleDeg a) { return static_cast<float>(std::sin(deg_to_rad_precise(a))); }
float Cos(AngleDeg a) { return static_cast<float>(std::cos(deg_to_rad_precise(a))); }
float Tan(AngleDeg a) { return static_cast<float>(std::tan(deg_to_rad_precise(a))); }

AngleDeg ATan2(float y, float x) {
  if (x == 0 && y == 0) return 0;
  // Adding +0 turns a negative zero y into +0, so that a vector along -x points at
  // 180 rather than -180 and the result stays in (-180, 180].
  return static_cast<float>(std::atan2(y + 0.0, static_cast<double>(x)) * 180.0 / kPi);
}

float GetDistance(const float *x1, const float *y1, const float *x2, const float *y2) {
  const double dx = *x1 - *x2;
  const double dy = *y1 - *y2;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void NormalizeAngleDeg(AngleDeg *ang) {
  if (std::fabs(*ang) > kHugeAngle) my_error("Huge angle passed to NormalizeAngleDeg");
  *ang = fold_deg(*ang);
}

void NormalizeAngleDeg(int *ang) {
  // Compared without abs(), which overflows on INT_MIN.
  const bool huge = *ang > kHugeAngle || *ang < -kHugeAngle;
  if (huge) my_error("Huge angle passed to NormalizeAngleDeg");
  // Stepping would end here too, but only after millions of turns near INT_MAX;
  // the remainder gives the same result at once.
  *ang = fold(huge ? *ang % 360 : *ang, 180, 360);
}

AngleDeg GetNormalizeAngleDeg(AngleDeg ang) {
  if (std::fabs(ang) > kHugeAngle) my_error("Huge angle passed to GetNormalizeAngleDeg");
  return fold_deg(ang);
}

void NormalizeAngleRad(AngleRad *ang) {
  // Reduce huge values first for the same reason as in degrees.
  AngleRad folded = *ang;
  if (std::fabs(folded) > kHugeAngle) folded = static_cast<float>(std::fmod(folded, 2 * kPi));
  const float pi = static_cast<float>(kPi);
  *ang = fold(folded, pi, 2 * pi);
}

AngleDeg GetNormalizeAngleDegHalfOpen(AngleDeg ang) {
  const AngleDeg norm = GetNormalizeAngleDeg(ang);
  return norm == -180 ? 180 : norm;
}
