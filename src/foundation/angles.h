#pragma once

// Angles and the trigonometry on them. The agent thinks in degrees: every wrapper
// takes or returns degrees so that no caller converts units itself. Transcendental
// functions are evaluated in double precision and rounded to float on return.

using AngleDeg = float;
using AngleRad = float;

constexpr float Sqr(float x) { return x * x; }

float Deg2Rad(float x);
float Rad2Deg(float x);

float Sin(AngleDeg a);
float Cos(AngleDeg a);
float Tan(AngleDeg a);

// Direction of (x, y) in degrees, in (-180, 180]; 0 for the zero vector.
AngleDeg ATan2(float y, float x);

float GetDistance(const float *x1, const float *y1, const float *x2, const float *y2);

// Normalisers to [-180, 180] (or [-pi, pi]); both ends are kept as they are, so
// 180 stays 180 and -180 stays -180.
void NormalizeAngleDeg(AngleDeg *ang);
void NormalizeAngleDeg(int *ang);
AngleDeg GetNormalizeAngleDeg(AngleDeg ang);
// Into (-180, 180]: straight behind is always 180, so commands and turns toward it go one
// known way.
AngleDeg GetNormalizeAngleDegHalfOpen(AngleDeg ang);
void NormalizeAngleRad(AngleRad *ang);
