/*
 * Turns a signed dash power into its stamina cost, its acceleration rate and the direction to
 * send, with zero power counted as a forward dash.
 */
#include "world/dash_effect.h"

#include <cmath>

#include "config/hetro_player.h"
#include "config/server_params.h"

namespace {

constexpr float kBackwards = 180;

}  // namespace

float DashStaminaCost(float power) { return std::fabs(power); }

float DashAccelerationRate(float power, const HetroPlayer &type, float effort) {
  const float rate = effort * static_cast<float>(type.dash_power_rate);
  return power < 0 ? rate * SP_back_dash_rate : rate;
}

float DashDirection(float power) { return power < 0 ? kBackwards : 0; }
