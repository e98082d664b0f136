#include "foundation/numeric.h"

#include <climits>
#include <cmath>

#include "foundation/diagnostics.h"

namespace {

// Powers up to this exponent are multiplied out factor by factor, as a decay applied step by
// step is; a larger one (a time gap a leap of the server's clock implies) takes the closed
// form, as exact and at once.
constexpr int kLongestStepwisePower = 100;

}  // namespace

void count_up(int &count) {
  if (count < INT_MAX) ++count;
}

int closest_int(float x) {
  const double rounded = x >= 0 ? std::trunc(double(x) + 0.5) : std::trunc(double(x) - 0.5);
  // A float beyond int's range (or NaN) has no int to convert to; saturate instead.
  if (std::isnan(rounded)) return 0;
  if (rounded >= double(INT_MAX)) return INT_MAX;
  if (rounded <= double(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

float Exp(float base, int n) {
  if (n > kLongestStepwisePower || n < -kLongestStepwisePower)
    return static_cast<float>(std::pow(static_cast<double>(base), n));
  if (n < 0) return 1 / Exp(base, -n);
  float power = 1;
  for (int i = 0; i < n; ++i) power *= base;
  return power;
}

float SumGeomSeries(float first_term, float r, int n) {
  return first_term * (Exp(r, n) - 1) / (r - 1);
}

float SolveForLengthGeomSeries(float first_term, float r, float sum) {
  if (r < 0) my_error("SolveForSumGeomSeries: can't take r < 0");
  const float temp = (r - 1) * sum / first_term + 1;
  if (temp <= 0) return -1;
  return std::log(temp) / std::log(r);
}

float SolveForFirstTermGeomSeries(float r, int n, float sum) {
  return sum * (r - 1) / (Exp(r, n) - 1);
}
