#pragma once

struct HetroPlayer;

// What a dash does on the server. A negative power stands for a dash backwards: the
// server clamps a negative power to 0, so it is sent as its magnitude turned by 180
// degrees, which costs that magnitude in stamina and accelerates at back_dash_rate.

// The stamina the dash spends.
float DashStaminaCost(float power);

// The acceleration along the body per unit of power, for this type at this effort; a
// backward dash accelerates backwards since its power is negative.
float DashAccelerationRate(float power, const HetroPlayer &type, float effort);

// The direction to send with the dash, relative to the body.
float DashDirection(float power);
